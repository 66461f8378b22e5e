/*
 * Counts the transitions on the stack and keeps at most one release waiting until the count is
 * back at zero.
 */
#include "Lifetime.h"

#include <utility>

namespace {

int depth = 0;
bool closing = false;
void (*pending)() = nullptr;

} // namespace

namespace Lifetime {

Transition::Transition()
{
    ++depth;
}

Transition::~Transition()
{
    // Emptied before the call, so one request runs once.
    if (--depth == 0 && pending)
        std::exchange(pending, nullptr)();
}

void Open()
{
    closing = false;
}

void Close(void (*release)())
{
    closing = true;
    if (depth == 0)
        release();
    else
        pending = release;
}

bool Closing()
{
    return closing;
}

} // namespace Lifetime
