#pragma once

#include <QList>
#include <QtGlobal>

class QLabel;
class TApp;

// The base of every state: a serial number, the centre of its house on the
// scene, its marker (house and number) and the automaton it belongs to.
// HandleEvent, EntryProc and ExitProc do nothing here; the chart's classes
// override them. A state does not register itself and does not release its
// marker, which belongs to the main window.
class TState
{
public:
    TState(TApp *automaton, int x, int y);
    virtual ~TState();

    virtual void HandleEvent(int e);
    virtual void EntryProc();
    virtual void ExitProc();

    int X;
    int Y;
    int Number;
    QLabel *House;
    QLabel *NumberLabel;
    TApp *Automaton;

private:
    Q_DISABLE_COPY_MOVE(TState)
};

// Serial numbers of states: 1 for the first state made in the process,
// never reset, shared by every automaton.
extern int NextStateNumber;

// The automaton: the registered states, in order, and the current one.
// It owns its states. Positions count from 1; a position outside the list,
// or an automaton without states, makes GetState return nullptr and
// HandleEvent and ChangeState do nothing.
class TApp
{
public:
    TApp() = default;
    ~TApp();

    void AddState(TState *s);
    TState *GetState(int n) const;
    void HandleEvent(int e);
    void ChangeState(int n);

    QList<TState *> States;
    TState *Current = nullptr;

private:
    Q_DISABLE_COPY_MOVE(TApp)
};

// The program's one automaton. MainUnit makes it with the window and
// releases it when the window closes.
extern TApp *App;
