/*
 * Picks a check list's caption font: a metric-compatible family gets a fixed stretch unmeasured,
 * while any other has its captions fitted to the width CaptionRoom derives from the list's style.
 */
#include "captions.h"

#include "fonts.h"

#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>

int CaptionRoom(const QListWidget *list, QSize itemSize)
{
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    opt.widget = list;
    // Without the check indicator the style would reserve no room for the box, and the result
    // would be too wide.
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.rect = QRect(QPoint(0, 0), itemSize);
    const QStyle *style = list->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, list) + 1;
    // An item 100 wide with text from 20 and a margin of 3 leaves 100 - 20 - 6 = 74.
    return itemSize.width() - style->subElementRect(QStyle::SE_ItemViewItemText, &opt, list).left() - 2 * margin;
}

// The metric-compatible family's stretch that fits the captions in the
// room measured for the design family, which runs a little narrower.
constexpr int MetricCompatibleStretch = 82;

QFont CheckListFont(const QListWidget *list, QSize itemSize)
{
    QFont font = list->font();
    if (MetricCompatible(font.family())) {
        font.setStretch(MetricCompatibleStretch);
        return font;
    }
    QStringList captions;
    for (int i = 0; i < list->count(); ++i)
        captions << list->item(i)->text();
    // With no items the widest caption is 0, so the font comes back unchanged.
    return FittingFont(font, captions, CaptionRoom(list, itemSize));
}
