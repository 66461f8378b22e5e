#pragma once

#include "AutomataUnit.h"

// The chart. Group 1 holds states 1 and 2, group 2 holds states 4 and 5,
// state 3 stands alone. A state tries its own events first and then hands
// the event to its group's HandleEvent; an event that neither takes is
// ignored. Targets are positions in the automaton's list, which are the
// state numbers because start-up registers TState1 to TState5 in order.

// The events, as the diagram names them; the buttons send them by number.
constexpr int e1 = 1;
constexpr int e2 = 2;
constexpr int e3 = 3;
constexpr int e4 = 4;

class TGroup1State : public TState
{
public:
    using TState::TState;
    void HandleEvent(int e) override;
};

class TState1 : public TGroup1State
{
public:
    using TGroup1State::TGroup1State;
    void HandleEvent(int e) override;
    void EntryProc() override;
    void ExitProc() override;
};

class TState2 : public TGroup1State
{
public:
    using TGroup1State::TGroup1State;
    void HandleEvent(int e) override;
    void EntryProc() override;
};

class TState3 : public TState
{
public:
    using TState::TState;
    void HandleEvent(int e) override;
    void EntryProc() override;
};

class TGroup2State : public TState
{
public:
    using TState::TState;
    void HandleEvent(int e) override;
};

class TState4 : public TGroup2State
{
public:
    using TGroup2State::TGroup2State;
    void HandleEvent(int e) override;
    void EntryProc() override;
    void ExitProc() override;
};

class TState5 : public TGroup2State
{
public:
    using TGroup2State::TGroup2State;
    void HandleEvent(int e) override;
    void EntryProc() override;
};

// The output actions: each writes its line, then acts on the figure.
// z1 to z5 walk to the house of state 1 to 5.
void z1();
void z2();
void z3();
void z4();
void z5();
// Size: minimum, medium, maximum.
void z11();
void z12();
void z13();
// Colour: yellow, white, green.
void z21();
void z22();
void z23();
// Mouth: lips pressed, wide open.
void z31();
void z32();
