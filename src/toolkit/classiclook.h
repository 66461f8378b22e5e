#pragma once

// The class library's look, as far as Qt does not have it by default: the
// classic style and the check list's three-dimensional boxes.

#include <QList>
#include <QPixmap>
#include <QStyle>
#include <QStyledItemDelegate>

// Group boxes framed by an etched line, flat buttons that rise under the
// mouse, the list's sunken frame, classic scroll bars. It becomes the
// application's style; Qt's Windows style draws all of it from lines and
// fills, with no pictures to read.
void UseClassicLook();

// The check list's box, square, at its design size. An item of the list is
// as high as its box.
constexpr int CheckBoxSide = 13;

// The check boxes of a check list box, drawn three-dimensional, as the
// Windows style draws a plain check box: item views get a flat square from
// Fusion and the Windows style alike. The box stands where the view's own
// style puts its indicator, so a click there still toggles it; the caption,
// selection and focus are the view's style's. The box is drawn at
// CheckBoxSide and its pixels repeated at other densities, so that every
// edge keeps its width. Each look of the box (ticked or not, enabled or
// not, in its palette and density) is drawn once and kept.
class TCheckListDelegate : public QStyledItemDelegate
{
public:
    explicit TCheckListDelegate(QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPixmap Box(const QPalette &palette, Qt::LayoutDirection direction, QStyle::State state,
               qreal devicePixelRatio) const;

    struct TBox
    {
        qint64 palette;
        QPalette::ColorGroup group;
        Qt::LayoutDirection direction;
        QStyle::State state;
        qreal devicePixelRatio;
        QPixmap pixmap;
    };
    QStyle *m_boxStyle;
    mutable QList<TBox> m_boxes;
};
