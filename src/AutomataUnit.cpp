#include "AutomataUnit.h"

#include "AccessibilityUnit.h"
#include "MainUnit.h"
#include "ToolkitUnit.h"

#include <QImage>
#include <QLabel>

int NextStateNumber = 1;

// The scene tells a screen reader which state is current.
static void ShowCurrent(const TState *s)
{
    if (MainForm)
        MainForm->ViewPanel->setAccessibleDescription(
            s ? QStringLiteral("Текущее состояние ") + QString::number(s->Number) : QString());
}

TState::TState(TApp *automaton, int x, int y)
    : X(x), Y(y), Number(NextStateNumber++), House(nullptr), NumberLabel(nullptr),
      Automaton(automaton)
{
    WriteLog(lcStateManagement, QStringLiteral("Создается обьект состояния номер ") + QString::number(Number));

    // The marker: a copy of the template house centred on (X, Y), and the
    // number near its upper right corner. Both belong to the window.
    House = new QLabel(MainForm->ViewPanel);
    const QImage picture = MainForm->HouseImage->pixmap().toImage();
    House->setPixmap(KeyedPixmap(picture, MainForm->devicePixelRatioF()));
    const int w = picture.width();
    const int h = picture.height();
    House->setGeometry(X - w / 2, Y - h / 2, w, h);
    SetAccessibleRole(House, QAccessible::Graphic, QStringLiteral("Домик ") + QString::number(Number));
    House->show();

    NumberLabel = new QLabel(MainForm->ViewPanel);
    NumberLabel->setText(QString::number(Number));
    NumberLabel->move(X + 25, Y - 30);
    QFont font = NumberLabel->font();
    font.setFamily(InstalledFamily(QStringLiteral("Arial")));
    font.setPointSize(12);
    NumberLabel->setFont(font);
    QPalette palette = NumberLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    NumberLabel->setPalette(palette);
    NumberLabel->adjustSize();
    NumberLabel->show();
}

TState::~TState()
{
    WriteLog(lcStateManagement, QStringLiteral("Уничтожается обьект состояния номер ") + QString::number(Number));
}

void TState::HandleEvent(int) {}
void TState::EntryProc() {}
void TState::ExitProc() {}

TApp::~TApp()
{
    // Position 1 first; releasing a state runs no exit procedure.
    for (TState *s : std::as_const(States))
        delete s;
    States.clear();
    ShowCurrent(nullptr);
}

void TApp::AddState(TState *s)
{
    WriteLog(lcStateManagement,
             QStringLiteral("Регистрация в обьекте App состояния с номером ") + QString::number(s->Number));
    States.append(s);
    if (States.size() == 1) {
        Current = s;
        ShowCurrent(Current);
    }
}

TState *TApp::GetState(int n) const
{
    if (n < 1 || n > States.size())
        return nullptr;
    return States.at(n - 1);
}

void TApp::HandleEvent(int e)
{
    if (Current)
        Current->HandleEvent(e);
}

void TApp::ChangeState(int n)
{
    TState *next = GetState(n);
    if (!Current || !next)
        return;
    WriteLog(lcProcedures, QStringLiteral("Выполняем выходную процедуру:"));
    Current->ExitProc();
    Current = next;
    ShowCurrent(Current);
    WriteLog(lcStateChange, QStringLiteral("Автомат App изменил состояние на состояние ") + QString::number(n));
    WriteLog(lcProcedures, QStringLiteral("Выполняем входную процедуру:"));
    Current->EntryProc();
}
