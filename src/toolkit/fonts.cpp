#include "fonts.h"

#include "desktop.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

bool MetricCompatible(const QString &family)
{
    return family == u"Liberation Sans" || family == u"Liberation Mono";
}

QString InstalledFamily(const QString &designFamily)
{
    // Metric-compatible stand-ins for the fonts the window was designed with.
    const bool fixed = designFamily == u"Courier New";
    const QString standIn = fixed ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans");
    // families() lists what is installed; hasFamily() would also run
    // fontconfig's substitution rules on the name, some milliseconds at start.
    static const QStringList installed = QFontDatabase::families();
    // A face without Cyrillic of its own (a bitmap "MS Sans Serif" for a
    // Western code page, or Wine's, which lists Cyrillic yet leaves it to
    // another face) has the Russian letters drawn from some other, often
    // serif, face; and a bitmap face comes in a few sizes only.
    auto usable = [](const QString &family) {
        return installed.contains(family) && QFontDatabase::isSmoothlyScalable(family)
               && QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic);
    };
    for (const QString &family : PlatformFamilies(designFamily))
        if (usable(family))
            return family;
    if (usable(standIn))
        return standIn;
    // The system font may be named by an alias ("Sans Serif", "monospace"):
    // the family it comes out as is the installed one.
    return QFontInfo(QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont))
        .family();
}

QFont FittingFont(const QFont &font, const QStringList &texts, int width)
{
    auto widest = [&texts](const QFont &f) {
        const QFontMetrics metrics(f);
        int widest = 0;
        for (const QString &t : texts)
            widest = qMax(widest, metrics.horizontalAdvance(t));
        return widest;
    };
    const int natural = widest(font);
    if (natural <= width || width <= 0)
        return font;
    // The advance shrinks about in step with the stretch; the steps below
    // the estimate make up for each glyph's rounding.
    const int from = font.stretch() > 0 ? font.stretch() : 100;
    QFont narrowed = font;
    for (int stretch = from * width / natural; stretch >= QFont::UltraCondensed; --stretch) {
        narrowed.setStretch(stretch);
        if (widest(narrowed) <= width)
            break;
    }
    return narrowed;
}
