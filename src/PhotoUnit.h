#pragma once

#include <QColor>
#include <QWidget>

// A colour laid out 0x00BBGGRR, red in the low byte.
using TColor = quint32;
constexpr TColor clYellow = 0x0000FFFF;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clGreen = 0x0000FF00;
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clRed = 0x000000FF;

QColor ToQColor(TColor c);

// Rounds to the nearest integer, an exact half to the even neighbour.
int Round(double v);

// An ellipse inscribed in the widget's box: a 1-pixel black outline and a
// solid fill. Outside the ellipse the widget paints nothing.
class TShape : public QWidget
{
public:
    explicit TShape(QWidget *parent);
    void SetBrushColor(TColor c);
    TColor BrushColor() const { return m_brush; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TColor m_brush = clWhite;
};

// The walking face: centre, size, colour and mouth, and the four shapes
// that show them. Every setter lays the shapes out again, even when the
// value is unchanged. The shapes belong to the main window and outlive
// the figure.
class TPhoto
{
public:
    TPhoto();

    void SetX(int value);
    void SetY(int value);
    void SetMouth(double value);
    void SetSize(double value);
    void SetColor(TColor value);
    void Redraw();
    void MoveTo(int tx, int ty);

    int X = 0;
    int Y = 0;
    double Mouth = 0.0;
    double Size = 0.5;
    TColor Color = clYellow;
    TShape *Face;
    TShape *Eyes[2];
    TShape *Lips;

private:
    Q_DISABLE_COPY_MOVE(TPhoto)
};

// The pause after each frame of a move, in milliseconds. It blocks the GUI
// thread; tests may swap it.
using TPause = void (*)(int ms);
extern TPause MovePause;
void BlockingPause(int ms);
