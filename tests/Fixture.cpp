/*
 * Gives a test a real main window whose pauses go to a recorder, and reads the journal back with
 * its stamps taken off. The recorder, its frames and the pause are globals, so one Window at a
 * time can use them: making another clears the frames. Lines come from the pane's own document,
 * and one counts as stamped when its first words parse as a time in the system locale's stamp
 * format.
 */
#include "Fixture.h"

#include "AutomataUnit.h"
#include "PhotoUnit.h"
#include "toolkit/desktop.h"
#include "toolkit/timeofday.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

QList<Frame> Frames;
std::function<void(int frame)> OnPause;

void RecordingPause(int ms)
{
    // Without a figure the centre is recorded as 0, 0; the main form, though, has to exist by the
    // first pause.
    Frames.append({QPoint(Photo ? Photo->X : 0, Photo ? Photo->Y : 0), MainForm->ControlPanel->isEnabled(), ms});
    if (OnPause)
        OnPause(int(Frames.size()) - 1);
}

Window::Window()
{
    Frames.clear();
    OnPause = nullptr;
    // In place before the form is made, so a pause asked for during its creation or showing is
    // recorded too.
    MovePause = RecordingPause;
    form = std::make_unique<TMainForm>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

Window::~Window()
{
    close();
    form.reset();
    MovePause = BlockingPause;
    OnPause = nullptr;
}

void Window::close()
{
    // After a test has closed the window itself, the destructor's call finds it hidden and does
    // nothing.
    if (form && form->isVisible())
        form->close();
}

void Window::enterState(int k, const Face &face)
{
    App->Current = App->GetState(k);
    Photo->Size = face.size;
    Photo->Color = face.color;
    Photo->Mouth = face.mouth;
    Photo->X = App->Current->X;
    Photo->Y = App->Current->Y;
    Photo->Redraw();
}

QStringList Window::texts(int from) const
{
    QStringList out;
    // An empty pane is still one empty block: it has no line to give.
    if (from >= lineCount())
        return out;
    const QTextDocument *doc = form->LogMemo->document();
    for (QTextBlock b = doc->findBlockByNumber(from); b.isValid(); b = b.next())
        out.append(StripStamp(b.text()));
    return out;
}

int Window::lineCount() const
{
    const QTextDocument *doc = form->LogMemo->document();
    return doc->isEmpty() ? 0 : doc->blockCount();
}

QStringList JournalLines()
{
    const QString text = MainForm->LogMemo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QTime StampedTime(const QString &line, QString *text)
{
    // The stamp has as many words as the system's own stamp of any time.
    const QLocale locale = QLocale::system();
    const QString format = StampFormat(locale);
    // Blanks plus one: 13:05:07 is one word, 1:05:07 PM is two.
    static const qsizetype words = TimeStamp(locale, QTime(13, 5, 7)).count(u' ') + 1;
    const QString stamp = line.section(u' ', 0, int(words) - 1);
    const QTime time = locale.toTime(stamp, format);
    // A line that is only a stamp gives a valid time and no text; otherwise the blank after the
    // stamp is skipped.
    if (text)
        *text = time.isValid() && line.size() > stamp.size() ? line.mid(stamp.size() + 1) : QString();
    return time;
}

QString StripStamp(const QString &line)
{
    QString text;
    StampedTime(line, &text);
    return text;
}

#ifdef Q_OS_WIN
#include <windows.h>

bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#else
bool UnderWine()
{
    return false;
}
#endif

QStringList ExpectedFamilies(const QString &designFamily)
{
    const bool fixed = designFamily == u"Courier New";
    // This setting wins over the check for Wine.
    if (qEnvironmentVariable("TIVLON_TEST_FONTS") == u"dejavu")
        return {fixed ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans")};
    QStringList families;
    if (UnderWine()) {
        families << designFamily;
        if (designFamily == u"MS Sans Serif")
            families << QStringLiteral("Microsoft Sans Serif");
    }
    families << (fixed ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans"));
    return families;
}
