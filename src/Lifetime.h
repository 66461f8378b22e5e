#pragma once

// The close during a move, as one rule: nothing on the stack is released
// before the outermost transition has unwound.
//
// A move runs the event loop between its frames, so the window can close
// with the state, App and the figure on the stack. Lifetime::Close releases
// at once where no transition runs, else at the end of the outermost one;
// the walk sees Lifetime::Closing() and ends. Where the walk's later frames
// come from the event loop (the browser), the transition has unwound after
// the first: a close releases at once, and the next frame sees Closing()
// before it touches anything.

#include <QtGlobal>

namespace Lifetime {

// One transition, from the event handed to App until it has unwound, the
// figure's walk included where the walk blocks. Transitions may nest.
class Transition
{
public:
    Transition();
    ~Transition(); // the outermost one runs a release asked for meanwhile

private:
    Q_DISABLE_COPY_MOVE(Transition)
};

// A window has opened: no close is asked for.
void Open();

// The window closes or goes: release() runs now if no transition is on the
// stack, else once the outermost has unwound. Closing() is true from here on.
void Close(void (*release)());

// True from the close on, until a window opens again.
bool Closing();

} // namespace Lifetime
