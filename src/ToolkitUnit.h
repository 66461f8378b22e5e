#pragma once

// The small layer between the program and Qt: the few things that the
// window, the automaton and the figure take from a desktop class library
// and that Qt does not have in the same form. Each piece says what it
// stands in for. Nothing here knows the automaton, the journal or the
// window; the four units hold all of that.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

class QLocale;
class QPixmap;
class QTime;

// Colours as the class library writes them: 0x00BBGGRR, red in the low byte.
using TColor = quint32;
constexpr TColor clYellow = 0x0000FFFF;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clGreen = 0x0000FF00; // clLime, full-intensity green
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clRed = 0x000000FF;

QColor ToQColor(TColor c);

// Round: to the nearest integer, an exact half to the even neighbour
// (12.5 gives 12, 1.5 gives 2). Not qRound, which takes halves away from 0.
int Round(double v);

// The ellipse shape: an ellipse inscribed in the widget's box, a 1-pixel
// black outline and a solid fill. The outline is set pixel by pixel as an
// integer ellipse rasteriser sets it, so it is closed and symmetric in
// every box, however flat; at other densities its pixels are repeated,
// never blended. Outside the ellipse the widget paints nothing, and it
// takes no mouse input.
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

// The check boxes of a check list box, drawn three-dimensional: the classic
// sunken box, dark on its upper and left edges and light on its lower and
// right ones, as the Windows style draws a plain check box. Item views get
// a flat square from Fusion and the Windows style alike. The box stands
// where the view's own style puts its indicator, so a click there still
// toggles it; the caption, selection and focus are the view's style's.
// The box is drawn at its 13-pixel design size and its pixels repeated at
// other densities, so that every edge keeps its width.
class TCheckListDelegate : public QStyledItemDelegate
{
public:
    explicit TCheckListDelegate(QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QStyle *m_boxStyle;
};

// A picture with a see-through colour: drawn without the pixels of the
// exact colour of its lower-left pixel. Nearly equal colours stay opaque.
// At a device pixel ratio other than 1 its pixels are repeated, never
// blended, so that no new colour appears.
QPixmap KeyedPixmap(const QImage &picture, qreal devicePixelRatio = 1.0);

// A picture at the screen's density, its pixels repeated, never blended.
QPixmap CrispPixmap(const QImage &picture, qreal devicePixelRatio);

// One of the window's pictures, from its BMP file. 24-bit uncompressed
// files are read directly into the screen's pixel format; anything else
// goes to Qt's general image reader.
QImage LoadPicture(const QString &path);

// The installed stand-in for a font family the window was designed with
// ("MS Sans Serif", "Arial", "Courier New"): on Windows the family itself
// where it is installed; else a metric-compatible family where one is
// installed, else Qt's general or fixed system font. It never asks Qt for a
// family that is not installed.
QString InstalledFamily(const QString &designFamily);

// Whether a family is one of those metric-compatible stand-ins, so that
// texts measure in it as the window was laid out for.
bool MetricCompatible(const QString &family);

// Qt's own texts (the context menu of a text pane, a scroll bar's menu) in
// Russian, as the class library's resources are, whatever the user's locale.
// Installed once for the application; later calls do nothing.
void UseRussianToolkitTexts();

// The class library's look: group boxes framed by an etched line, flat
// buttons that rise under the mouse, the list's sunken frame, classic
// scroll bars. It becomes the application's style; Qt's Windows style draws
// all of it from lines and fills, with no pictures to read.
void UseClassicLook();

// A font that keeps each of the texts whole in width pixels: the font
// itself where they fit, else its face narrowed, by its stretch, just
// enough that they do.
QFont FittingFont(const QFont &font, const QStringList &texts, int width);

// TimeToStr: the time of day in the locale's long time format without its
// time zone. The hour keeps the format's padding and 12- or 24-hour clock,
// minutes and seconds have two digits, the three are joined by the
// format's separator (a colon where it has none that is plain punctuation),
// and the AM/PM designator stands before or after, one blank away, where
// the format has one.
QString StampFormat(const QLocale &locale);
QString TimeStamp(const QLocale &locale, QTime time);

// poDesktopCenter: places a window that is about to be shown for the first
// time so that the whole of it, frame included, is centred on its screen's
// available area. Under X11 the window manager is asked what frame it will
// put around the window before the window is mapped; without a window
// manager, or with one that does not say, the frame is taken as none.
void CentreOnDesktop(QWidget *window);

// Sleep: blocks the calling (GUI) thread for ms milliseconds.
void BlockingPause(int ms);
