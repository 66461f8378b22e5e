/*
 * Turns an event into journal lines, changes of the figure and a new state. A handler runs its
 * arrow's action first, if there is one, and then names the target to ChangeState; the entry and
 * exit procedures call the same kind of z functions. These use App and Photo unasked: SendEvent's
 * transition keeps both until the handler has unwound, even if the window closes in mid-walk.
 */
#include "StateUnit.h"

#include "Journal.h"
#include "PhotoUnit.h"

void TGroup1State::HandleEvent(int e)
{
    if (e == e3) {
        z31();
        Automaton->ChangeState(4);
        return;
    }
    TState::HandleEvent(e);
}

void TState1::HandleEvent(int e)
{
    if (e == e1) {
        Automaton->ChangeState(2);
        return;
    }
    // Of the rest the group takes only e3; e2 and e4 pass through it to TState.
    TGroup1State::HandleEvent(e);
}

void TState1::EntryProc() { z1(); }
void TState1::ExitProc() { z11(); }

void TState2::HandleEvent(int e)
{
    if (e == e1) {
        Automaton->ChangeState(1);
        return;
    }
    if (e == e2) {
        // Set before the change, so the face is already large when state 3's entry walks it there.
        z13();
        Automaton->ChangeState(3);
        return;
    }
    TGroup1State::HandleEvent(e);
}

void TState2::EntryProc() { z2(); }

void TState3::HandleEvent(int e)
{
    if (e == e4) {
        z32();
        Automaton->ChangeState(2);
        return;
    }
    TState::HandleEvent(e);
}

void TState3::EntryProc() { z3(); }

void TGroup2State::HandleEvent(int e)
{
    if (e == e2) {
        z21();
        Automaton->ChangeState(2);
        return;
    }
    TState::HandleEvent(e);
}

void TState4::HandleEvent(int e)
{
    if (e == e1) {
        Automaton->ChangeState(5);
        return;
    }
    if (e == e3) {
        z23();
        Automaton->ChangeState(3);
        return;
    }
    // Only e2 is left for the group: it leads to state 2 from state 4 and state 5 alike.
    TGroup2State::HandleEvent(e);
}

void TState4::EntryProc() { z4(); }
void TState4::ExitProc() { z12(); }

void TState5::HandleEvent(int e)
{
    if (e == e4) {
        z22();
        Automaton->ChangeState(3);
        return;
    }
    TGroup2State::HandleEvent(e);
}

void TState5::EntryProc() { z5(); }

// The moves look their target up by position, whichever state runs them.
static void MoveToHouse(int k)
{
    const TState *s = App->GetState(k);
    Q_ASSERT_X(s, "MoveToHouse", "a move to a state that does not exist");
    // Where assertions are compiled out, a missing state leaves the figure standing.
    if (s)
        Photo->MoveTo(s->X, s->Y);
}

void z1()
{
    // Written before the walk, which takes 11 frames of 90 ms, about a second.
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура перемещения к домику 1 (z1)"));
    MoveToHouse(1);
}

void z2()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура перемещения к домику 2 (z2)"));
    MoveToHouse(2);
}

void z3()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура перемещения к домику 3 (z3)"));
    MoveToHouse(3);
}

void z4()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура перемещения к домику 4 (z4)"));
    MoveToHouse(4);
}

void z5()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура перемещения к домику 5 (z5)"));
    MoveToHouse(5);
}

void z11()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z11 - уменьшение до минимального размера"));
    Photo->SetSize(0.0);
}

void z12()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z12 - уставнока среднего размера"));
    // Round takes 12.5 to the even 12: the face is 37 pixels wide, between 25 and 50.
    Photo->SetSize(0.5);
}

void z13()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z13 - увеличение до максимального размера"));
    Photo->SetSize(1.0);
}

void z21()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z21 - установка желтого цвета"));
    // Looks has words for just these three colours; another would be told in hexadecimal.
    Photo->SetColor(clYellow);
}

void z22()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z22 - установка белого цвета"));
    Photo->SetColor(clWhite);
}

void z23()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z23 - установка зеленого цвета"));
    Photo->SetColor(clGreen);
}

void z31()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z31 - \"губы сжаты\""));
    Photo->SetMouth(0.0);
}

void z32()
{
    WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z32 - \"рот широко открыт\""));
    // The lips grow from 4 to 12 pixels, downwards, as their top stays at Y + 2.
    Photo->SetMouth(1.0);
}
