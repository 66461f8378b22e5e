#pragma once

// What the states' markers and the figure reach of the main window, without
// the window's form: the scene they stand on, the panel a move locks, and
// the template house the markers copy. MainUnit answers them from MainForm;
// each is null while there is no window.

class QLabel;
class QWidget;

QWidget *MainView();
QWidget *MainControlPanel();
const QLabel *MainHouseTemplate();
