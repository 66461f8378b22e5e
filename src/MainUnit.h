#pragma once

#include "Journal.h"
#include "ui_MainUnit.h"

#include <QWidget>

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

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The constructor's steps, in their order.
    void BuildForm(); // the window's font, then the form's controls
    void NameForScreenReaders();
    void ShowScene();
    void SetUpJournal(); // its face and its lines' direction
    void FitCaptions();  // the check list's and its label's, in whatever family draws them
    void SetUpFrame();

    // The scene's pictures made again when the window's density is no
    // longer the one they were made for, as a window started there makes
    // them; the check list's boxes see to it themselves.
    void FollowDensity();

    qreal m_density = 0.0; // that of the pictures made; none yet
    bool m_placed = false;
    bool m_painted = false;
};

// The single window, set as soon as its construction starts. App and Photo,
// which it makes and releases, are declared beside their classes.
extern TMainForm *MainForm;

// Hands an event to the automaton.
void SendEvent(int e);
