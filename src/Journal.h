#pragma once

// The journal: the one channel through which the automaton, the chart and
// the figure tell what they do. Each line is the time of day, one blank
// and the text, written only if its category is ticked in the window's
// filter. MainUnit defines the writer, since its window holds both the
// filter and the pane.

#include <QString>
#include <QTime>

// Journal categories: the index of each one's item in the filter list.
enum TLogCategory {
    lcEvents = 0,
    lcProcedures = 1,
    lcMoves = 2,
    lcStateManagement = 3,
    lcStateChange = 4,
};

// Appends "time text" to the journal if the category is ticked. Callers
// never look at the filter themselves.
void WriteLog(int category, const QString &text);

// The clock a line's stamp reads: the local time of day. Tests may swap it.
using TClock = QTime (*)();
extern TClock JournalClock;
