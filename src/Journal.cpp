/*
 * Filters each message by its category's tick, stamps it, and sends it to the pane or, while
 * HeldLines is set, into that hold's buffer.
 */
#include "Journal.h"

#include "WindowParts.h"
#include "toolkit/timeofday.h"

#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>

#include <utility>

TClock JournalClock = QTime::currentTime;

namespace {

// The lines of the hold that lives, if one does.
QString *HeldLines = nullptr;

} // namespace

TJournalHold::TJournalHold()
{
    // Holds do not nest: a second takes the lines over, and the end of either clears the pointer.
    HeldLines = &m_lines;
}

TJournalHold::~TJournalHold()
{
    // Lines never released are dropped with the hold.
    HeldLines = nullptr;
}

QString TJournalHold::Release()
{
    HeldLines = nullptr;
    return std::exchange(m_lines, QString());
}

void WriteLog(int category, const QString &text)
{
    const QListWidget *filter = MainJournalFilter();
    QPlainTextEdit *pane = MainJournalPane();
    if (!filter || !pane)
        return;
    const QListWidgetItem *item = filter->item(category);
    if (!item || item->checkState() != Qt::Checked)
        return;
    // Qt's system locale is fixed for the process.
    static const QLocale locale = QLocale::system();
    const QString line = TimeStamp(locale, JournalClock()) + u' ' + text;
    if (HeldLines) {
        // The break goes before each line but the first, so "a" and "b" give "a\nb" with no empty
        // last line.
        if (!HeldLines->isEmpty())
            *HeldLines += u'\n';
        *HeldLines += line;
        return;
    }
    pane->appendPlainText(line);
}
