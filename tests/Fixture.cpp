#include "Fixture.h"

#include "AutomataUnit.h"
#include "PhotoUnit.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

QList<Frame> Frames;
void (*OnPause)(int frame) = nullptr;

void RecordingPause(int ms)
{
    Frames.append({QPoint(Photo ? Photo->X : 0, Photo ? Photo->Y : 0), MainForm->ControlPanel->isEnabled(), ms});
    if (OnPause)
        OnPause(int(Frames.size()) - 1);
}

Window::Window()
{
    Frames.clear();
    OnPause = nullptr;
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
    if (form && form->isVisible())
        form->close();
}

void Window::enterState(int k)
{
    App->Current = App->GetState(k);
    Photo->Size = 0.5;
    Photo->Color = clYellow;
    Photo->Mouth = 0.0;
    Photo->X = App->Current->X;
    Photo->Y = App->Current->Y;
    Photo->Redraw();
}

QStringList Window::texts(int from) const
{
    QStringList out;
    const QTextDocument *doc = form->LogMemo->document();
    for (QTextBlock b = doc->findBlockByNumber(from); b.isValid() && from < lineCount(); b = b.next())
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

QString StripStamp(const QString &line)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d "));
    const QRegularExpressionMatch m = stamp.match(line);
    return m.hasMatch() ? line.mid(m.capturedLength()) : QString();
}
