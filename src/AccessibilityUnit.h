#pragma once

#include <QAccessible>

class QWidget;

// What a screen reader meets in the window. Qt's own interfaces expose a
// plain widget as a filler, name every unnamed child of a group box after
// the box's title, and let a screen reader's toggle on a list item select
// it rather than tick it. Here:
// - the main window is a window, named by its title;
// - a widget given a role with SetAccessibleRole has that role and only
//   its own accessible name, so that pictures and shapes are not taken for
//   the group box they lie in;
// - a list widget's items are check boxes: their tick is their checked
//   state, a change of it is announced, and the toggle action ticks or
//   unticks them as a click on the box does, while the list takes input.
// - each step, the lines it wrote into the read-only journal and then the
//   state, is told to a screen reader as one text once its move is over
//   (toolkit/desktop.h's TellScreenReader, in the platform's own way), so
//   that it is heard whole and in order while the keyboard stays put.
// The interfaces are made on demand, when an assistive technology or a
// test asks for them.
void InstallAccessibility();

// What a scene, a group with a description, says: its description, then
// each described part's name and description.
QString SceneText(QAccessibleInterface *scene);

// Gives the widget its role and name for a screen reader.
void SetAccessibleRole(QWidget *widget, QAccessible::Role role, const QString &name = QString());
