#pragma once

#include "MainUnit.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>

// One fresh window per test: made as the program makes it (its creation
// handler builds App, the states and the figure) and closed as a person
// closes it. The move's pause is swapped for a recorder while it is open.
class Window
{
public:
    Window();
    ~Window();

    TMainForm *operator->() const { return form.get(); }
    TMainForm *get() const { return form.get(); }

    // Closes the window through its close handler.
    void close();

    // The figure's size, colour (0x00BBGGRR) and mouth; by default as it
    // starts: medium, yellow, lips pressed.
    struct Face
    {
        double size = 0.5;
        quint32 color = 0x0000FFFF;
        double mouth = 0.0;
    };

    // Puts App in the state at position k with the figure on its house,
    // with that face; writes nothing to the journal.
    void enterState(int k, const Face &face);
    void enterState(int k) { enterState(k, Face()); }

    // The journal from line `from` on, with the stamps split off.
    QStringList texts(int from = 0) const;
    int lineCount() const;

    std::unique_ptr<TMainForm> form;
};

// What the swapped pause saw: the figure's centre, whether the control
// panel was enabled at each frame, and how long the pause was asked to be.
struct Frame
{
    QPoint centre;
    bool panelEnabled;
    int ms;
};
extern QList<Frame> Frames;
// Run at each pause with the frame's index, after it is recorded.
extern std::function<void(int frame)> OnPause;

void RecordingPause(int ms);

// The whole journal pane as lines.
QStringList JournalLines();
// The time a line's stamp shows, read in the stamp's own form for the
// system's locale, and the text after it; an invalid time and an empty text
// if the line has no such stamp.
QTime StampedTime(const QString &line, QString *text = nullptr);
// A line with its stamp split off; an empty string if the line has none.
QString StripStamp(const QString &line);

// Whether the test runs as a Windows program under Wine.
bool UnderWine();

// The families a control may show for a font the window was designed with,
// named as the fonts are installed: Liberation Sans and Mono on Linux, or
// DejaVu where the test's font configuration has nothing else
// (TIVLON_TEST_FONTS=dejavu); under Wine also the design family itself and
// its TrueType twin.
QStringList ExpectedFamilies(const QString &designFamily);
