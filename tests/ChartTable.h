#pragma once

// The chart as a person sees it in the journal: for every pair of state and
// event, the lines from the event line on, the state after, and the face's
// size, colour and mouth after, when the step starts with the face medium,
// yellow and with its lips pressed. Colours are written out 0x00BBGGRR, as
// a person reads them off the diagram, not taken from the code under test.

#include "Journal.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace {

constexpr quint32 Yellow = 0x0000FFFF;
constexpr quint32 White = 0x00FFFFFF;
constexpr quint32 Lime = 0x0000FF00;

inline QString EV(int n) { return QStringLiteral("Отправлено событие %1").arg(n); }
inline QString CH(int n) { return QStringLiteral("Автомат App изменил состояние на состояние %1").arg(n); }
const QString OUT = QStringLiteral("Выполняем выходную процедуру:");
const QString IN = QStringLiteral("Выполняем входную процедуру:");
inline QString Z(int k) { return QStringLiteral("..Выполняется процедура перемещения к домику %1 (z%1)").arg(k); }
const QString z11 = QStringLiteral("..Выполняется процедура z11 - уменьшение до минимального размера");
const QString z12 = QStringLiteral("..Выполняется процедура z12 - уставнока среднего размера");
const QString z13 = QStringLiteral("..Выполняется процедура z13 - увеличение до максимального размера");
const QString z21 = QStringLiteral("..Выполняется процедура z21 - установка желтого цвета");
const QString z22 = QStringLiteral("..Выполняется процедура z22 - установка белого цвета");
const QString z23 = QStringLiteral("..Выполняется процедура z23 - установка зеленого цвета");
const QString z31 = QStringLiteral("..Выполняется процедура z31 - \"губы сжаты\"");
const QString z32 = QStringLiteral("..Выполняется процедура z32 - \"рот широко открыт\"");

struct Step
{
    int state;
    int event;
    QStringList texts; // from the event line on
    int after;
    double size;
    quint32 color;
    double mouth;
};

// Each step starts in its state with the figure on its house, medium,
// yellow, lips pressed.
inline const QList<Step> &Chart()
{
    static const QList<Step> chart{
        {1, 1, {EV(1), OUT, z11, CH(2), IN, Z(2)}, 2, 0.0, Yellow, 0.0},
        {1, 2, {EV(2)}, 1, 0.5, Yellow, 0.0},
        {1, 3, {EV(3), z31, OUT, z11, CH(4), IN, Z(4)}, 4, 0.0, Yellow, 0.0},
        {1, 4, {EV(4)}, 1, 0.5, Yellow, 0.0},
        {2, 1, {EV(1), OUT, CH(1), IN, Z(1)}, 1, 0.5, Yellow, 0.0},
        {2, 2, {EV(2), z13, OUT, CH(3), IN, Z(3)}, 3, 1.0, Yellow, 0.0},
        {2, 3, {EV(3), z31, OUT, CH(4), IN, Z(4)}, 4, 0.5, Yellow, 0.0},
        {2, 4, {EV(4)}, 2, 0.5, Yellow, 0.0},
        {3, 1, {EV(1)}, 3, 0.5, Yellow, 0.0},
        {3, 2, {EV(2)}, 3, 0.5, Yellow, 0.0},
        {3, 3, {EV(3)}, 3, 0.5, Yellow, 0.0},
        {3, 4, {EV(4), z32, OUT, CH(2), IN, Z(2)}, 2, 0.5, Yellow, 1.0},
        {4, 1, {EV(1), OUT, z12, CH(5), IN, Z(5)}, 5, 0.5, Yellow, 0.0},
        {4, 2, {EV(2), z21, OUT, z12, CH(2), IN, Z(2)}, 2, 0.5, Yellow, 0.0},
        {4, 3, {EV(3), z23, OUT, z12, CH(3), IN, Z(3)}, 3, 0.5, Lime, 0.0},
        {4, 4, {EV(4)}, 4, 0.5, Yellow, 0.0},
        {5, 1, {EV(1)}, 5, 0.5, Yellow, 0.0},
        {5, 2, {EV(2), z21, OUT, CH(2), IN, Z(2)}, 2, 0.5, Yellow, 0.0},
        {5, 3, {EV(3)}, 5, 0.5, Yellow, 0.0},
        {5, 4, {EV(4), z22, OUT, CH(3), IN, Z(3)}, 3, 0.5, White, 0.0},
    };
    return chart;
}

inline const Step &ChartStep(int state, int event)
{
    return Chart()[(state - 1) * 4 + (event - 1)];
}

// Presses that, from state 1, meet every pair of state and event once at least.
inline const QList<int> &EveryPairWalk()
{
    static const QList<int> walk{2, 4, 1, 4, 1, 3, 4, 1, 1, 3, 4, 1, 2, 3, 4, 3, 2, 2, 4, 3, 3, 4, 3, 1, 2};
    return walk;
}

// The face as the journal tells it: each size, colour and mouth action's
// line sets its part, and every other line leaves the face as it is. It
// starts as the program starts it: medium, yellow, lips pressed.
struct Looks
{
    double size = 0.5;
    quint32 color = Yellow;
    double mouth = 0.0;

    void follow(const QStringList &texts)
    {
        for (const QString &t : texts) {
            if (t == z11) size = 0.0;
            if (t == z12) size = 0.5;
            if (t == z13) size = 1.0;
            if (t == z21) color = Yellow;
            if (t == z22) color = White;
            if (t == z23) color = Lime;
            if (t == z31) mouth = 0.0;
            if (t == z32) mouth = 1.0;
        }
    }
};

// The journal category each line of a step is written under: the event
// line under events, the state-change line under state changes, the two
// procedure lines and every output action's line, the moves' included,
// under procedures. Nothing of a step goes under moves or state management.
inline int Category(const QString &text)
{
    if (text.startsWith(QStringLiteral("Отправлено событие ")))
        return lcEvents;
    if (text.startsWith(QStringLiteral("Автомат App изменил состояние на состояние ")))
        return lcStateChange;
    return lcProcedures;
}

} // namespace
