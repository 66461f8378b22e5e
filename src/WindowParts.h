#pragma once

// What the units reach of the main window without its form: the scene the
// markers and the figure stand on, the panel a move locks, the template
// house the markers copy, and the journal's filter and pane. MainUnit
// answers them from MainForm; each is null while there is no window.

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QWidget;

QWidget *MainView();
QWidget *MainControlPanel();
const QLabel *MainHouseTemplate();
const QListWidget *MainJournalFilter(); // one item a category, in its order
QPlainTextEdit *MainJournalPane();
