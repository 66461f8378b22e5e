#include "AutomataUnit.h"

#include "AccessibilityUnit.h"
#include "Journal.h"
#include "WindowParts.h"
#include "toolkit/fonts.h"
#include "toolkit/pictures.h"

#include <QImage>
#include <QLabel>

int NextStateNumber = 1;

namespace {

// The number's upper left corner from the house's centre: inside the
// 64-pixel house, 2 pixels below its top edge.
constexpr QPoint NumberFromCentre(25, -30);
constexpr int NumberPointSize = 12;

} // namespace

// The scene tells a screen reader which state is current.
static void ShowCurrent(const TState *s)
{
    if (QWidget *view = MainView())
        view->setAccessibleDescription(
            s ? QStringLiteral("Текущее состояние ") + QString::number(s->Number) : QString());
}

TState::TState(TApp *automaton, int x, int y)
    : X(x), Y(y), Number(NextStateNumber++), House(nullptr), NumberLabel(nullptr),
      Automaton(automaton)
{
    WriteLog(lcStateManagement, QStringLiteral("Создается обьект состояния номер ") + QString::number(Number));

    // The marker: a copy of the template house centred on (X, Y), and the
    // number near its upper right corner. Both belong to the window.
    QWidget *view = MainView();
    const QImage picture = MainHouseTemplate()->pixmap().toImage();
    House = new QLabel(view);
    House->setPixmap(KeyedPixmap(picture, view->devicePixelRatioF()));
    const int w = picture.width();
    const int h = picture.height();
    House->setGeometry(X - w / 2, Y - h / 2, w, h);
    SetAccessibleRole(House, QAccessible::Graphic, QStringLiteral("Домик ") + QString::number(Number));
    House->show();

    NumberLabel = new QLabel(view);
    NumberLabel->setText(QString::number(Number));
    NumberLabel->move(QPoint(X, Y) + NumberFromCentre);
    QFont font = NumberLabel->font();
    font.setFamily(InstalledFamily(QStringLiteral("Arial")));
    font.setPointSize(NumberPointSize);
    // One digit: no pair to kern, nothing to shape. Mapped straight to its
    // glyph, it stands where full shaping would put it.
    font.setStyleStrategy(QFont::PreferNoShaping);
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
    // The chart and the moves name positions 1 to 5 only: any other is a
    // wiring fault, told where assertions are on, and answered with no
    // state where they are not.
    Q_ASSERT_X(n >= 1 && n <= States.size(), "TApp::GetState", "a position outside the list");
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
    if (!Current)
        return;
    TState *next = GetState(n);
    if (!next)
        return;
    WriteLog(lcProcedures, QStringLiteral("Выполняем выходную процедуру:"));
    Current->ExitProc();
    Current = next;
    ShowCurrent(Current);
    WriteLog(lcStateChange, QStringLiteral("Автомат App изменил состояние на состояние ") + QString::number(n));
    WriteLog(lcProcedures, QStringLiteral("Выполняем входную процедуру:"));
    Current->EntryProc();
}
