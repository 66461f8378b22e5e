#pragma once

// The ellipse shape of the class library: an ellipse inscribed in the
// widget's box, a 1-pixel black outline and a solid fill. The outline is
// set pixel by pixel as an integer ellipse rasteriser sets it, so it is
// closed and symmetric in every box, however flat; at other densities its
// pixels are repeated, never blended. Outside the ellipse the widget paints
// nothing, and it takes no mouse input.

#include "colors.h"

#include <QImage>
#include <QWidget>

class TShape : public QWidget
{
public:
    explicit TShape(QWidget *parent);
    void SetBrushColor(TColor c);
    TColor BrushColor() const { return m_brush; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    TColor m_brush = clWhite;
    QImage m_picture; // the ellipse at the box's size; made again after a change
};
