/*
 * Switches the application to the classic style and paints a check list's items in two passes. The
 * delegate first has the view's style draw the item with its indicator clipped away, then lays its
 * own box over that gap. Boxes come from a small cache shared by paint calls, which is filled on a
 * miss by rendering through a private style instance.
 */
#include "classiclook.h"

#include "pictures.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

void UseClassicLook()
{
    if (QApplication::style()->name().compare(u"windows", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("windows"));
}

TCheckListDelegate::TCheckListDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_boxStyle(QStyleFactory::create(QStringLiteral("Windows")))
{
    // The factory returns null for a style it cannot make, and paint then falls back to the base
    // delegate.
    if (m_boxStyle)
        m_boxStyle->setParent(this);
}

QPixmap TCheckListDelegate::Box(const QPalette &palette, Qt::LayoutDirection direction, QStyle::State state,
                                qreal devicePixelRatio) const
{
    // The palette's cache key does not change with its current colour group, so the group is
    // compared separately.
    for (const TBox &box : std::as_const(m_boxes))
        if (box.palette == palette.cacheKey() && box.group == palette.currentColorGroup() && box.direction == direction
            && box.state == state && box.devicePixelRatio == devicePixelRatio)
            return box.pixmap;
    QStyleOptionButton option;
    option.palette = palette;
    option.direction = direction;
    option.rect = QRect(0, 0, CheckBoxSide, CheckBoxSide);
    option.state = state;
    QImage image(CheckBoxSide, CheckBoxSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&image);
        m_boxStyle->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, nullptr);
    }
    // A handful of looks at most; a palette that changes starts afresh.
    if (m_boxes.size() >= 8)
        m_boxes.clear();
    m_boxes.append({palette.cacheKey(), palette.currentColorGroup(), direction, state, devicePixelRatio,
                    CrispPixmap(image, devicePixelRatio)});
    return m_boxes.last().pixmap;
}

void TCheckListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!m_boxStyle || !(opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
        // The base class gets the untouched option because it runs initStyleOption itself.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *view = opt.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    // Where the style puts the indicator does not hang on the caption: asked
    // without it, the style need not lay the caption out a second time.
    QStyleOptionViewItem bare = opt;
    bare.features &= ~QStyleOptionViewItem::HasDisplay;
    bare.text.clear();
    const QRect place = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &bare, view);

    // The item as the view's style draws it, less its own box.
    QRect rest = opt.rect;
    // QRect::right() is the last column inside: an indicator at 2, 13 wide, ends at 14, so drawing
    // starts at 15.
    rest.setLeft(place.right() + 1);
    painter->save();
    painter->setClipRect(rest, Qt::IntersectClip);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
    painter->restore();

    // Hover, selection and focus are dropped, so they add no cache entries.
    QStyle::State state = opt.state & QStyle::State_Enabled;
    state |= opt.checkState == Qt::Checked          ? QStyle::State_On
             : opt.checkState == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                     : QStyle::State_Off;
    // Centred by height: a 17-pixel row puts the box 2 below its top.
    const QPoint at(place.left(), opt.rect.top() + (opt.rect.height() - CheckBoxSide) / 2);
    painter->drawPixmap(at, Box(opt.palette, opt.direction, state, painter->device()->devicePixelRatioF()));
}
