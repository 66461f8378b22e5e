#include "PhotoUnit.h"

#include "AccessibilityUnit.h"
#include "Lifetime.h"
#include "WindowParts.h"
#include "toolkit/desktop.h"
#include "toolkit/rounding.h"

#include <QCoreApplication>
#include <QPointer>

TPause MovePause = BlockingPause;

namespace {

// The figure's measures in pixels. The face's size and the mouth's opening
// run between these as Size and Mouth run from 0 to 1.
constexpr int FaceSmallest = 25;
constexpr int FaceLargest = 50;
constexpr int EyeSide = 6;
constexpr int MouthWidth = 16;
constexpr int MouthShut = 4;
constexpr int MouthOpen = 12;
constexpr int MouthBelowCentre = 2; // its top edge

} // namespace

// The face as a screen reader tells it: its size, colour and mouth, in the
// words of the output actions that set them.
static QString Looks(double size, TColor color, double mouth)
{
    const QString sizeWord = size < 0.25 ? QStringLiteral("маленькое")
                             : size < 0.75 ? QStringLiteral("среднее")
                                           : QStringLiteral("большое");
    QString colorWord;
    switch (color) {
    case clYellow: colorWord = QStringLiteral("желтое"); break;
    case clWhite: colorWord = QStringLiteral("белое"); break;
    case clGreen: colorWord = QStringLiteral("зеленое"); break;
    default: colorWord = QStringLiteral("цвета %1").arg(color, 6, 16, QLatin1Char('0')); break;
    }
    const QString mouthWords = mouth < 0.5 ? QStringLiteral("губы сжаты") : QStringLiteral("рот широко открыт");
    return sizeWord + QStringLiteral(", ") + colorWord + QStringLiteral(", ") + mouthWords;
}

TPhoto::TPhoto()
{
    QWidget *view = MainView();
    Face = new TShape(view);
    for (TShape *&eye : Eyes) {
        eye = new TShape(view);
        eye->resize(EyeSide, EyeSide);
        eye->SetBrushColor(clBlue);
    }
    Lips = new TShape(view);
    Lips->SetBrushColor(clRed);
    Lips->resize(MouthWidth, Lips->height());
    SetAccessibleRole(Face, QAccessible::Graphic, QStringLiteral("Лицо"));
    SetAccessibleRole(Eyes[0], QAccessible::Graphic, QStringLiteral("Левый глаз"));
    SetAccessibleRole(Eyes[1], QAccessible::Graphic, QStringLiteral("Правый глаз"));
    SetAccessibleRole(Lips, QAccessible::Graphic, QStringLiteral("Рот"));
    Redraw();
    Face->show();
    for (TShape *eye : Eyes)
        eye->show();
    Lips->show();
}

void TPhoto::SetX(int value) { X = value; Redraw(); }
void TPhoto::SetY(int value) { Y = value; Redraw(); }
void TPhoto::SetMouth(double value) { Mouth = value; Redraw(); }
void TPhoto::SetSize(double value) { Size = value; Redraw(); }
void TPhoto::SetColor(TColor value) { Color = value; Redraw(); }

void TPhoto::Redraw()
{
    Face->SetBrushColor(Color);
    const int w = Round(Size * (FaceLargest - FaceSmallest)) + FaceSmallest;
    const int h = w;
    Face->setGeometry(X - w / 2, Y - h / 2, w, h);
    // The eyes' centres a fifth of the face's width either side of its
    // centre, their tops a third of it above; both from the width.
    Eyes[0]->move(X - EyeSide / 2 - w / 5, Y - w / 3);
    Eyes[1]->move(X - EyeSide / 2 + w / 5, Y - w / 3);
    const int lipsWidth = Lips->width();
    Lips->setGeometry(X - lipsWidth / 2, Y + MouthBelowCentre, lipsWidth,
                      Round(Mouth * (MouthOpen - MouthShut)) + MouthShut);
    // Told only when it changes: every frame of a move redraws the face.
    const QString looks = Looks(Size, Color, Mouth);
    if (Face->accessibleDescription() != looks)
        Face->setAccessibleDescription(looks);
}

// One step of a move: start + (target - start) * i / MoveSteps, rounded. The
// distance and its product with i are taken in 64 bits, where they cannot
// overflow.
static int Step(int start, int target, int i)
{
    return start + Round(static_cast<double>((static_cast<qint64>(target) - start) * i) / MoveSteps);
}

void TPhoto::MoveTo(int tx, int ty)
{
    // The panel goes with the window, which may go during the walk.
    const QPointer<QWidget> panel = MainControlPanel();
    panel->setEnabled(false);
    const int x0 = X;
    const int y0 = Y;
    PlayFrames(
        MoveSteps + 1, MovePauseMs, MovePause,
        [this, x0, y0, tx, ty](int i) {
            // Where the walk outlives its transition, a close between two
            // frames has released the figure: it is not touched again.
            if (Lifetime::Closing())
                return false;
            X = Step(x0, tx, i);
            Y = Step(y0, ty, i);
            Redraw();
            QCoreApplication::processEvents();
            // A close asked for inside this frame ends the walk at once; the
            // figure is released only after the transition has unwound.
            if (Lifetime::Closing()) {
                X = tx;
                Y = ty;
                return false;
            }
            return true;
        },
        [panel] {
            // Input that arrived during the last pause still meets a locked
            // panel.
            if (!Lifetime::Closing())
                QCoreApplication::processEvents();
            if (panel)
                panel->setEnabled(true);
        });
}
