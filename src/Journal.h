#pragma once

// The journal: the one channel through which the automaton, the chart and
// the figure tell what they do. Each line is the time of day, one blank
// and the text, written only if its category is ticked in the window's
// filter. The writer asks for both, the filter and the pane, at every call
// (WindowParts.h): nothing is written while there is no window.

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

// While a hold lives, the journal's lines gather in it instead of going to
// the pane, each stamped and filtered as it is written. The window holds
// them while it makes its states and gives them to the pane in one edit:
// one layout pass and one scroll-bar update instead of one for each line.
class TJournalHold
{
public:
    TJournalHold();
    ~TJournalHold();
    TJournalHold(const TJournalHold &) = delete;
    TJournalHold &operator=(const TJournalHold &) = delete;
    // The lines held so far, one a line, and the hold ended.
    QString Release();

private:
    QString m_lines;
};
