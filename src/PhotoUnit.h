#pragma once

#include "toolkit/colors.h"
#include "toolkit/shape.h"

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

// The program's one figure. MainUnit makes it with the window and releases
// it when the window closes.
extern TPhoto *Photo;

// A move: the figure steps from where it stands to its target in
// MoveSteps equal steps, MoveSteps + 1 frames with the first at the start,
// and each frame is followed by a pause of MovePauseMs.
constexpr int MoveSteps = 10;
constexpr int MovePauseMs = 90;

// The pause after each frame of a move, in milliseconds. On the desktops it
// blocks the GUI thread; tests may swap it.
using TPause = void (*)(int ms);
extern TPause MovePause;
