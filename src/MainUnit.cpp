#include "MainUnit.h"

#include "AutomataUnit.h"
#include "PhotoUnit.h"
#include "StateUnit.h"

#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <QtEndian>

#include <utility>

TMainForm *MainForm = nullptr;
TApp *App = nullptr;
TPhoto *Photo = nullptr;

namespace {

// How many transitions are running. A close that comes inside one (from the
// move's pass of the event loop) must not release what is on the stack.
int TransitionDepth = 0;

void ReleaseObjects()
{
    delete std::exchange(Photo, nullptr);
    delete std::exchange(App, nullptr);
}

struct Token
{
    QString text;
    bool field;
};

// Splits a Qt time format into fields (h, mm, ss, AP, t, ...) and literals.
QList<Token> Tokenize(const QString &format)
{
    static const QString fieldChars = QStringLiteral("hHmszapAPt");
    QList<Token> tokens;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            QString literal;
            qsizetype j = i + 1;
            if (j < format.size() && format.at(j) == u'\'') {
                tokens.append({QStringLiteral("'"), false});
                i = j + 1;
                continue;
            }
            while (j < format.size()) {
                if (format.at(j) == u'\'') {
                    if (j + 1 < format.size() && format.at(j + 1) == u'\'') {
                        literal += u'\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                literal += format.at(j++);
            }
            tokens.append({literal, false});
            i = j;
        } else if (fieldChars.contains(c)) {
            qsizetype j = i + 1;
            if (c.toLower() == u'a' && j < format.size() && format.at(j).toLower() == u'p')
                ++j;
            else
                while (j < format.size() && format.at(j) == c)
                    ++j;
            tokens.append({format.mid(i, j - i), true});
            i = j;
        } else {
            tokens.append({QString(c), false});
            ++i;
        }
    }
    return tokens;
}

qsizetype FindField(const QList<Token> &tokens, const QString &firstChars)
{
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (tokens[i].field && firstChars.contains(tokens[i].text.at(0)))
            return i;
    return -1;
}

// The literal between the hour and the minutes, if it is a plain separator.
QString Separator(const QString &format)
{
    const QList<Token> tokens = Tokenize(format);
    const qsizetype hour = FindField(tokens, QStringLiteral("hH"));
    const qsizetype minute = FindField(tokens, QStringLiteral("m"));
    if (hour < 0 || minute <= hour)
        return {};
    QString sep;
    for (qsizetype i = hour + 1; i < minute; ++i) {
        if (tokens[i].field)
            return {};
        sep += tokens[i].text;
    }
    for (QChar c : std::as_const(sep))
        if (c.isLetter())
            return {};
    return sep.trimmed().isEmpty() ? QString() : sep;
}

QString Quoted(const QString &literal)
{
    QString q = literal;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

} // namespace

QString StampFormat(const QLocale &locale)
{
    const QString longFormat = locale.timeFormat(QLocale::LongFormat);
    const QList<Token> tokens = Tokenize(longFormat);
    const qsizetype hourAt = FindField(tokens, QStringLiteral("hH"));
    const qsizetype apAt = FindField(tokens, QStringLiteral("aA"));
    const bool padded = hourAt >= 0 && tokens[hourAt].text.size() >= 2;
    const bool twelveHour = apAt >= 0;

    QString sep = Separator(longFormat);
    if (sep.isEmpty())
        sep = Separator(locale.timeFormat(QLocale::ShortFormat));
    if (sep.isEmpty())
        sep = QStringLiteral(":");

    QString hour = QString(twelveHour ? u'h' : u'H').repeated(padded ? 2 : 1);
    QString format = hour + Quoted(sep) + QStringLiteral("mm") + Quoted(sep) + QStringLiteral("ss");
    if (twelveHour) {
        const QString ap = tokens[apAt].text;
        format = apAt < hourAt ? ap + QStringLiteral(" ") + format : format + QStringLiteral(" ") + ap;
    }
    return format;
}

QString TimeStamp(const QLocale &locale, QTime time)
{
    return locale.toString(time, StampFormat(locale));
}

void WriteLog(int category, const QString &text)
{
    if (!MainForm)
        return;
    const QListWidgetItem *item = MainForm->Checks->item(category);
    if (!item || item->checkState() != Qt::Checked)
        return;
    // Qt's system locale is fixed for the process, so its format is too.
    static const QLocale locale = QLocale::system();
    static const QString format = StampFormat(locale);
    MainForm->LogMemo->appendPlainText(locale.toString(QTime::currentTime(), format) + u' ' + text);
}

void SendEvent(int e)
{
    if (!App)
        return;
    ++TransitionDepth;
    App->HandleEvent(e);
    --TransitionDepth;
    if (TransitionDepth == 0 && MainForm && MainForm->Closing())
        ReleaseObjects();
}

QImage LoadPicture(const QString &path)
{
    // The pictures are 24-bit uncompressed BMPs: their rows are read here
    // directly, which saves the general reader's work at every start.
    // Anything else goes to the general reader.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    if (bytes.size() < 54 || d[0] != 'B' || d[1] != 'M' || qFromLittleEndian<quint32>(d + 14) < 40
        || qFromLittleEndian<quint16>(d + 28) != 24 || qFromLittleEndian<quint32>(d + 30) != 0)
        return QImage::fromData(bytes);
    const qint32 width = qFromLittleEndian<qint32>(d + 18);
    const qint32 height = qFromLittleEndian<qint32>(d + 22);
    const quint32 offset = qFromLittleEndian<quint32>(d + 10);
    const qint64 rowLength = (qint64(width) * 3 + 3) & ~qint64(3);
    const qint64 rows = qAbs(qint64(height));
    if (width <= 0 || rows == 0 || width > 32768 || rows > 32768 || qint64(offset) + rowLength * rows > bytes.size())
        return QImage::fromData(bytes);
    // Straight into the screen's own pixel format, so that making the
    // pixmap needs no conversion.
    QImage image(width, int(rows), QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        const qint64 stored = height > 0 ? rows - 1 - y : y; // positive height: bottom-up
        const uchar *bgr = d + offset + stored * rowLength;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x, bgr += 3)
            out[x] = qRgb(bgr[2], bgr[1], bgr[0]);
    }
    return image;
}

QString InstalledFamily(const QString &designFamily)
{
    // Metric-compatible stand-ins for the fonts the window was designed with.
    const bool fixed = designFamily == u"Courier New";
    const QString standIn = fixed ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans");
    // families() lists what fontconfig found; hasFamily() would also run
    // fontconfig's substitution rules on the name, some milliseconds at start.
    static const QStringList installed = QFontDatabase::families();
    if (installed.contains(standIn))
        return standIn;
    return QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family();
}

TMainForm::TMainForm(QWidget *parent) : QWidget(parent)
{
    MainForm = this;

    QFont windowFont = font();
    windowFont.setFamily(InstalledFamily(QStringLiteral("MS Sans Serif")));
    windowFont.setPixelSize(11);
    setFont(windowFont);

    setupUi(this);
    ViewImage->setPixmap(CrispPixmap(LoadPicture(QStringLiteral(":/images/background.bmp")), devicePixelRatioF()));
    HouseImage->setPixmap(QPixmap::fromImage(LoadPicture(QStringLiteral(":/images/house.bmp"))));

    QFont logFont(InstalledFamily(QStringLiteral("Courier New")));
    logFont.setPixelSize(12);
    logFont.setBold(true);
    LogMemo->setFont(logFont);

    // The stand-in family runs wider than the one the list was laid out for;
    // a slightly narrower face keeps every caption whole in its 141 pixels.
    QFont checksFont = Checks->font();
    checksFont.setStretch(82);
    Checks->setFont(checksFont);
    for (int i = 0; i < Checks->count(); ++i)
        Checks->item(i)->setSizeHint(QSize(Checks->width() - 2 * Checks->frameWidth(), 13));

    // A fixed dialog frame: close box and system menu, no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(692, 473);
    if (const QScreen *desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());

    for (QAbstractButton *button : {Sig1Btn, Sig2Btn, Sig3Btn, Sig4Btn})
        connect(button, &QAbstractButton::clicked, this, &TMainForm::Sig3BtnClick);

    FormCreate();
}

TMainForm::~TMainForm()
{
    // A window destroyed without being closed still releases what it made.
    if (TransitionDepth == 0)
        ReleaseObjects();
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::FormCreate()
{
    for (int i = 0; i < Checks->count(); ++i)
        Checks->item(i)->setCheckState(Qt::Checked);

    App = new TApp;
    App->AddState(new TState1(App, 70, 130));
    App->AddState(new TState2(App, 188, 88));
    App->AddState(new TState3(App, 350, 140));
    App->AddState(new TState4(App, 250, 270));
    App->AddState(new TState5(App, 420, 230));

    Photo = new TPhoto;
    Photo->SetX(App->Current->X);
    Photo->SetY(App->Current->Y);
}

void TMainForm::Sig3BtnClick()
{
    const int n = sender()->property("Tag").toInt();
    WriteLog(lcEvents, QStringLiteral("Отправлено событие ") + QString::number(n));
    SendEvent(n);
}

void TMainForm::FormClose()
{
    m_closing = true;
    // Inside a move this runs from the move's pass of the event loop, with
    // the transition, the figure and App on the stack. The move sees
    // Closing() and ends; SendEvent releases them once the transition has
    // unwound.
    if (TransitionDepth == 0)
        ReleaseObjects();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}
