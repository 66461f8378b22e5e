#include "MainUnit.h"

#include "AccessibilityUnit.h"
#include "AutomataUnit.h"
#include "Lifetime.h"
#include "PhotoUnit.h"
#include "StateUnit.h"
#include "WindowParts.h"
#include "toolkit/captions.h"
#include "toolkit/classiclook.h"
#include "toolkit/desktop.h"
#include "toolkit/fonts.h"
#include "toolkit/pictures.h"
#include "toolkit/placement.h"
#include "toolkit/russiantexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QShowEvent>
#include <QTextDocument>
#include <QTextOption>

#include <utility>

TMainForm *MainForm = nullptr;
TApp *App = nullptr;
TPhoto *Photo = nullptr;

namespace {

void ReleaseObjects()
{
    delete std::exchange(Photo, nullptr);
    delete std::exchange(App, nullptr);
}

// The house icon at the sizes a task bar, a dock and a switcher show, for
// every window of the program. Each PNG is read as PNG: the general reader
// would first ask every image plug-in whether it knows the file.
void GiveProgramIcon()
{
    if (!QGuiApplication::windowIcon().isNull())
        return;
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/icons/tivlon-%1.png").arg(size), "PNG")));
    QGuiApplication::setWindowIcon(icon);
}

} // namespace

QWidget *MainView()
{
    return MainForm ? MainForm->ViewPanel : nullptr;
}

QWidget *MainControlPanel()
{
    return MainForm ? MainForm->ControlPanel : nullptr;
}

const QLabel *MainHouseTemplate()
{
    return MainForm ? MainForm->HouseImage : nullptr;
}

const QListWidget *MainJournalFilter()
{
    return MainForm ? MainForm->Checks : nullptr;
}

QPlainTextEdit *MainJournalPane()
{
    return MainForm ? MainForm->LogMemo : nullptr;
}

void SendEvent(int e)
{
    if (!App)
        return;
    const Lifetime::Transition transition;
    App->HandleEvent(e);
}

TMainForm::TMainForm(QWidget *parent) : QWidget(parent)
{
    MainForm = this;
    Lifetime::Open();
    UseRussianToolkitTexts();
    UseClassicLook();
    // Qt makes a control's accessible interface as soon as the control is
    // named, so this comes before the form's controls exist.
    InstallAccessibility();
    // The window's role too: the form's title makes its interface.
    SetAccessibleRole(this, QAccessible::Window);
    BuildForm();
    NameForScreenReaders();
    ShowScene();
    SetUpJournal();
    FitCaptions();
    SetUpFrame();
    for (QAbstractButton *button : {Sig1Btn, Sig2Btn, Sig3Btn, Sig4Btn})
        connect(button, &QAbstractButton::clicked, this, &TMainForm::Sig3BtnClick);
    FormCreate();
}

void TMainForm::BuildForm()
{
    QFont windowFont = font();
    windowFont.setFamily(InstalledFamily(QStringLiteral("MS Sans Serif")));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    // The journal's text control lays its empty document out once in the
    // application's font before it takes the window's: with the window's
    // font as the application's meanwhile, no face is loaded that the window
    // never shows.
    const QFont applicationFont = QApplication::font();
    QApplication::setFont(font());
    setupUi(this);
    QApplication::setFont(applicationFont);
}

void TMainForm::NameForScreenReaders()
{
    // The bevel only frames the list's caption: a screen reader passes it by.
    SetAccessibleRole(Bevel1, QAccessible::Client);
    SetAccessibleRole(ViewImage, QAccessible::Graphic, QStringLiteral("Диаграмма состояний"));
    SetAccessibleRole(HouseImage, QAccessible::Graphic, QStringLiteral("Домик"));
}

void TMainForm::ShowScene()
{
    FollowDensity();
    // Where the picture covers its control, the group box behind it need not
    // paint when the figure moves over it.
    ViewImage->setAttribute(Qt::WA_OpaquePaintEvent,
                            QRect(QPoint(), ViewImage->pixmap().deviceIndependentSize().toSize()).contains(ViewImage->rect()));
    HouseImage->setPixmap(QPixmap::fromImage(LoadPicture(QStringLiteral(":/images/house.bmp"))));
}

void TMainForm::SetUpJournal()
{
    QFont logFont(InstalledFamily(QStringLiteral("Courier New")));
    logFont.setPixelSize(12);
    logFont.setBold(true);
    // A fixed-pitch face has no kerning or ligatures for shaping to place:
    // glyphs mapped straight from the characters stand where shaping would
    // put them, for less work on every new line.
    logFont.setStyleStrategy(QFont::PreferNoShaping);
    LogMemo->setFont(logFont);
    // A stamp with a right-to-left designator, as Arabic's, would otherwise
    // turn its line and stand at the far end of the Russian text. Set on the
    // document, not as marks in the lines, so that a copy is the line itself.
    QTextOption lineOption = LogMemo->document()->defaultTextOption();
    lineOption.setTextDirection(Qt::LeftToRight);
    LogMemo->document()->setDefaultTextOption(lineOption);
}

void TMainForm::FitCaptions()
{
    // The label was measured for the metric-compatible family; in another
    // its lines are narrowed to stay whole, as the list's captions are.
    const QSize itemSize(Checks->width() - 2 * Checks->frameWidth(), CheckBoxSide);
    for (int i = 0; i < Checks->count(); ++i)
        Checks->item(i)->setSizeHint(itemSize);
    const QFont checksFont = CheckListFont(Checks, itemSize);
    if (!MetricCompatible(Checks->font().family()))
        Label1->setFont(FittingFont(Label1->font(), Label1->text().split(u'\n'), Label1->contentsRect().width()));
    Checks->setFont(checksFont);
    Checks->setItemDelegate(new TCheckListDelegate(Checks));
}

void TMainForm::SetUpFrame()
{
    // A fixed dialog frame: close box and system menu, no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
}

TMainForm::~TMainForm()
{
    // A window destroyed without being closed still releases what it made.
    Lifetime::Close(ReleaseObjects);
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::FormCreate()
{
    for (int i = 0; i < Checks->count(); ++i)
        Checks->item(i)->setCheckState(Qt::Checked);

    // Each line is stamped and filtered by WriteLog as it is written; the
    // pane takes them together, in their order, once the states are made.
    TJournalHold hold;

    App = new TApp;
    App->AddState(new TState1(App, 70, 130));
    App->AddState(new TState2(App, 188, 88));
    App->AddState(new TState3(App, 350, 140));
    App->AddState(new TState4(App, 250, 270));
    App->AddState(new TState5(App, 420, 230));

    Photo = new TPhoto;
    Photo->SetX(App->Current->X);
    Photo->SetY(App->Current->Y);

    if (const QString held = hold.Release(); !held.isEmpty())
        LogMemo->appendPlainText(held);
}

void TMainForm::Sig3BtnClick()
{
    const int n = sender()->property("Tag").toInt();
    WriteLog(lcEvents, QStringLiteral("Отправлено событие ") + QString::number(n));
    SendEvent(n);
}

void TMainForm::FormClose()
{
    // Inside a move this runs from the move's pass of the event loop, with
    // the transition, the figure and App on the stack: the walk ends, and
    // they are released once the transition has unwound.
    Lifetime::Close(ReleaseObjects);
}

void TMainForm::showEvent(QShowEvent *event)
{
    // Centred when first shown, not when it comes back from an icon.
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        CentreOnDesktop(this);
    }
    QWidget::showEvent(event);
}

bool TMainForm::event(QEvent *event)
{
    // Qt 6.4 has no QEvent::DevicePixelRatioChange, and a density that
    // changes under the window (a system's scale setting, a browser's zoom)
    // tells no widget. Every paint starts with this request, before anything
    // is drawn.
    if (event->type() == QEvent::UpdateRequest)
        FollowDensity();
    return QWidget::event(event);
}

void TMainForm::FollowDensity()
{
    const qreal density = devicePixelRatioF();
    if (density == m_density)
        return;
    m_density = density;
    ViewImage->setPixmap(CrispPixmap(LoadPicture(QStringLiteral(":/images/background.bmp")), density));
    if (!App)
        return;
    const QPixmap house = KeyedPixmap(HouseImage->pixmap().toImage(), density);
    for (TState *state : std::as_const(App->States))
        state->House->setPixmap(house);
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    // Decoding the icon would hold up the first sight of the window; the
    // window manager takes it whenever it is set.
    if (!m_painted) {
        m_painted = true;
        AfterFirstFrame(this, GiveProgramIcon);
    }
    QWidget::paintEvent(event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}
