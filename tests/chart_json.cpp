// Prints the chart the tests check, ChartTable.h, as JSON, so that the
// browser edition's tests read the very same table:
// [{"state", "event", "lines": [{"text", "category"}], "after", "size",
//   "color": "#rrggbb", "mouth"}, ...] in the order of Chart().

#include "ChartTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>

int main()
{
    QJsonArray chart;
    for (const Step &step : Chart()) {
        QJsonArray lines;
        for (const QString &text : step.texts)
            lines.append(QJsonObject{{"text", text}, {"category", Category(text)}});
        chart.append(QJsonObject{
            {"state", step.state},
            {"event", step.event},
            {"lines", lines},
            {"after", step.after},
            {"size", step.size},
            {"color", QString::asprintf("#%02x%02x%02x", step.color & 0xff, (step.color >> 8) & 0xff, (step.color >> 16) & 0xff)},
            {"mouth", step.mouth},
        });
    }
    const QByteArray json = QJsonDocument(chart).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
