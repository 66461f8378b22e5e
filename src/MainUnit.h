#pragma once

#include "ui_MainUnit.h"

#include <QWidget>

class TApp;
class TPhoto;

// Journal categories: the index of each one's item in the filter list.
enum TLogCategory {
    lcEvents = 0,
    lcProcedures = 1,
    lcMoves = 2,
    lcStateManagement = 3,
    lcStateChange = 4,
};

// The main window. The form holds the control tree; this class binds the
// window's three handlers: creation builds the automaton, its states and
// the figure, the four event buttons share one click handler, and closing
// releases the figure and the automaton.
class TMainForm : public QWidget, public Ui::TMainForm
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    void FormCreate();
    void FormClose();
    void Sig3BtnClick();

    // True from the moment the window is asked to close.
    bool Closing() const { return m_closing; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_closing = false;
    bool m_placed = false;
};

// The single window, automaton and figure. MainForm is set as soon as the
// window's construction starts.
extern TMainForm *MainForm;
extern TApp *App;
extern TPhoto *Photo;

// Appends "time text" to the journal if the category is ticked.
void WriteLog(int category, const QString &text);

// Hands an event to the automaton.
void SendEvent(int e);
