/*
 * Takes copied journal lines apart at the first Cyrillic letter or "..", and reads what stands
 * before it as a time of day on a 24-hour or a 12-hour clock.
 */
#include "CopiedJournal.h"

#include <QLocale>
#include <QRegularExpression>

QPair<QString, QString> SplitStamp(const QString &line)
{
    qsizetype at = 0;
    // A line with neither mark is all stamp, and its text is empty.
    while (at < line.size() && !(line[at].script() == QChar::Script_Cyrillic || line.mid(at, 2) == u".."))
        ++at;
    return {line.left(at).trimmed(), line.mid(at)};
}

QStringList Texts(const QStringList &lines)
{
    QStringList texts;
    for (const QString &l : lines)
        texts << SplitStamp(l).second;
    return texts;
}

QString Quoted(const QStringList &lines)
{
    QString text = QStringLiteral("%1 lines:").arg(lines.size());
    for (const QString &l : lines)
        text += QStringLiteral("\n  \"%1\"").arg(l);
    return text;
}

QTime StampTime(const QString &stamp)
{
    static const QRegularExpression fields(QStringLiteral("(\\d{1,2})\\D+(\\d\\d)\\D+(\\d\\d)"));
    const QRegularExpressionMatch m = fields.match(stamp);
    if (!m.hasMatch())
        return {};
    int hour = m.captured(1).toInt();
    const QString rest = QString(stamp).remove(m.capturedStart(), m.capturedLength()).trimmed();
    const QLocale c = QLocale::c();
    // What is left beside the digits must be one of these two designators, or the time is invalid.
    if (!rest.isEmpty()) {
        const bool pm = rest.compare(c.pmText(), Qt::CaseInsensitive) == 0;
        if (!pm && rest.compare(c.amText(), Qt::CaseInsensitive) != 0)
            return {};
        // 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    return QTime(hour, m.captured(2).toInt(), m.captured(3).toInt());
}
