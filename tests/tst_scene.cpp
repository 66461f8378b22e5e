// The scene: the figure's layout, its move frame by frame with the panel
// locked, the state markers, and what a grab of the view shows.

#include "AutomataUnit.h"
#include "Fixture.h"
#include "PhotoUnit.h"
#include "toolkit/desktop.h"
#include "toolkit/pictures.h"
#include "toolkit/shape.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QSet>
#include <QTest>

// Checks the figure, its walk and the state markers by driving the globals Photo and App and
// reading back widget geometry, recorded Frames or a grab of the view. Each test builds its Window
// before it touches either global. The data tables hold expected boxes, centres and pixels.
// OnPause runs inside MoveTo, at a frame's pause, and is where a test looks at or disturbs a
// half-finished move, while event filters record what was painted. The metatype lets a list of
// points be a column of test data.
Q_DECLARE_METATYPE(QList<QPoint>)

class TestScene : public QObject
{
    Q_OBJECT

private slots:
    void figureBoxes_data();
    void figureBoxes();
    void settersLayOutAgain();
    void newFigure();
    void moveFrames_data();
    void moveFrames();
    void closedOutlines_data();
    void closedOutlines();
    void moveKeepsLooks();
    void realMove();
    void frameRepaintsOnlyTheFigure();
    void clicksDuringMoveSendNothing_data();
    void clicksDuringMoveSendNothing();
    void markers_data();
    void markers();
    void stacking();
    void keyedByExactColour();
    void grabbedScene_data();
    void grabbedScene();
    void housesStayCrisp();
};

// In these rows the face's box starts half its side, cut to a whole number, left of and above the
// centre: 25 gives -12, 37 gives -18, 50 gives -25. So the odd sides have their middle pixel on
// the centre, while 50 runs from -25 to 24. The sides fit 25 + 25 * size cut down (0.5 gives 37.5,
// so 37). The mouth keeps its top edge and grows downwards, 4 + 8 * mouth pixels high.
void TestScene::figureBoxes_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("mouth");
    QTest::addColumn<QRect>("face");
    QTest::addColumn<QPoint>("leftEye");
    QTest::addColumn<QPoint>("rightEye");
    QTest::addColumn<QRect>("lips");
    // Boxes relative to the centre.
    QTest::newRow("min, closed") << 0.0 << 0.0 << QRect(-12, -12, 25, 25) << QPoint(-8, -8) << QPoint(2, -8) << QRect(-8, 2, 16, 4);
    QTest::newRow("min, open") << 0.0 << 1.0 << QRect(-12, -12, 25, 25) << QPoint(-8, -8) << QPoint(2, -8) << QRect(-8, 2, 16, 12);
    QTest::newRow("medium, closed") << 0.5 << 0.0 << QRect(-18, -18, 37, 37) << QPoint(-10, -12) << QPoint(4, -12) << QRect(-8, 2, 16, 4);
    QTest::newRow("medium, open") << 0.5 << 1.0 << QRect(-18, -18, 37, 37) << QPoint(-10, -12) << QPoint(4, -12) << QRect(-8, 2, 16, 12);
    QTest::newRow("max, closed") << 1.0 << 0.0 << QRect(-25, -25, 50, 50) << QPoint(-13, -16) << QPoint(7, -16) << QRect(-8, 2, 16, 4);
    QTest::newRow("max, open") << 1.0 << 1.0 << QRect(-25, -25, 50, 50) << QPoint(-13, -16) << QPoint(7, -16) << QRect(-8, 2, 16, 12);
    QTest::newRow("max, half open") << 1.0 << 0.5 << QRect(-25, -25, 50, 50) << QPoint(-13, -16) << QPoint(7, -16) << QRect(-8, 2, 16, 8);
}

// Sets place, size and mouth one after another and checks only the final layout, so a setter that
// lost an earlier value would show. The centre turns the table's offsets into places: the medium
// face at (-18, -18) is expected at (232, 152).
void TestScene::figureBoxes()
{
    QFETCH(double, size);
    QFETCH(double, mouth);
    QFETCH(QRect, face);
    QFETCH(QPoint, leftEye);
    QFETCH(QPoint, rightEye);
    QFETCH(QRect, lips);
    Window w;
    const QPoint c(250, 170);
    Photo->SetX(c.x());
    Photo->SetY(c.y());
    Photo->SetSize(size);
    Photo->SetMouth(mouth);
    QCOMPARE(Photo->Face->geometry(), face.translated(c));
    QCOMPARE(Photo->Eyes[0]->geometry(), QRect(leftEye + c, QSize(6, 6)));
    QCOMPARE(Photo->Eyes[1]->geometry(), QRect(rightEye + c, QSize(6, 6)));
    QCOMPARE(Photo->Lips->geometry(), lips.translated(c));
    // Colours as 0x00BBGGRR: a yellow face, blue eyes, red lips.
    QCOMPARE(Photo->Face->BrushColor(), 0x0000FFFFu);
    QCOMPARE(Photo->Eyes[0]->BrushColor(), 0x00FF0000u);
    QCOMPARE(Photo->Lips->BrushColor(), 0x000000FFu);
    // Changing the size or the mouth must leave the centre where SetX and SetY put it.
    QCOMPARE(Photo->X, c.x());
    QCOMPARE(Photo->Y, c.y());
}

void TestScene::settersLayOutAgain()
{
    // Setting the value the figure already has still lays it out.
    Window w;
    using Setter = std::function<void()>;
    // Each setter is handed the figure's own current value, so a shortcut that returns early on an
    // equal value would fail here.
    const QList<Setter> setters{
        [] { Photo->SetX(Photo->X); }, [] { Photo->SetY(Photo->Y); },
        [] { Photo->SetSize(Photo->Size); }, [] { Photo->SetMouth(Photo->Mouth); },
        [] { Photo->SetColor(Photo->Color); },
    };
    const QRect face = Photo->Face->geometry();
    const QRect lips = Photo->Lips->geometry();
    for (const Setter &set : setters) {
        // The shapes are displaced without the figure knowing, so only a new layout can bring them
        // back. move() keeps their size, so the full geometry can be compared afterwards.
        Photo->Face->move(0, 0);
        Photo->Lips->move(0, 0);
        set();
        QCOMPARE(Photo->Face->geometry(), face);
        QCOMPARE(Photo->Lips->geometry(), lips);
    }
}

void TestScene::newFigure()
{
    Window w;
    // Declared after the Window and therefore destroyed before it. Its centre is (0, 0), which
    // puts the medium face at (-18, -18).
    TPhoto fresh;
    QCOMPARE(fresh.X, 0);
    QCOMPARE(fresh.Y, 0);
    QCOMPARE(fresh.Size, 0.5);
    QCOMPARE(fresh.Mouth, 0.0);
    QCOMPARE(fresh.Color, 0x0000FFFFu);
    QCOMPARE(fresh.Face->geometry(), QRect(-18, -18, 37, 37));
    Photo->SetColor(clGreen);
    QCOMPARE(ToQColor(Photo->Color), QColor(0, 255, 0));
}

void TestScene::moveFrames_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QList<QPoint>>("frames");

    // Eleven centres, the start included, at tenths of the way and rounded. From 70 to 188 a step
    // is 11.8, so the second x is 81.8, hence 82, and the fourth 105.4, hence 105. From 130 to 88
    // a step is -4.2: 125.8 gives 126. No value here falls on a half, so the way back visits the
    // same pixels in reverse.
    const QList<int> xs{70, 82, 94, 105, 117, 129, 141, 153, 164, 176, 188};
    const QList<int> ys{130, 126, 122, 117, 113, 109, 105, 101, 96, 92, 88};
    QList<QPoint> forward, backward, plus5, minus5, still;
    for (int i = 0; i <= 10; ++i) {
        forward << QPoint(xs[i], ys[i]);
        backward.prepend(QPoint(xs[i], ys[i]));
        still << QPoint(250, 270);
    }
    // Steps of 0.5 rounded with halves to even: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2, 3.5 gives
    // 4, 4.5 gives 4. The same offsets serve all four directions only because the starts, 100 and
    // 200, are even: 100.5 gives 100 and 99.5 gives 100 too.
    const QList<int> halves{0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5};
    for (int h : halves) {
        plus5 << QPoint(100 + h, 200 - h);
        minus5 << QPoint(100 - h, 200 + h);
    }
    QTest::newRow("state 1 to state 2") << QPoint(70, 130) << QPoint(188, 88) << forward;
    QTest::newRow("state 2 to state 1") << QPoint(188, 88) << QPoint(70, 130) << backward;
    QTest::newRow("+5, halves to even") << QPoint(100, 200) << QPoint(105, 195) << plus5;
    QTest::newRow("-5, halves to even") << QPoint(100, 200) << QPoint(95, 205) << minus5;
    // A move to the place where the figure already stands is not cut short: it still takes all
    // eleven frames.
    QTest::newRow("where it stands") << QPoint(250, 270) << QPoint(250, 270) << still;
}

namespace {

// Where the face stood when it was last painted.
class PaintedAt : public QObject
{
public:
    // Runs before the widget handles the event, and returns false so that the widget still paints
    // itself. The cast relies on the filter being installed on widgets only.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            where = static_cast<QWidget *>(o)->geometry();
        return false;
    }
    QRect where;
};

} // namespace

// Compares three records of one walk: the centres and panel state in Frames, the face's geometry
// at each pause, and the place where the face was last painted by then.
void TestScene::moveFrames()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QList<QPoint>, frames);
    Window w;
    PaintedAt painted;
    // A face that already stands at its first frame may get no paint event, so the record needs a
    // starting value. The row from state 1 begins like that.
    painted.where = Photo->Face->geometry(); // as the shown window painted it
    Photo->Face->installEventFilter(&painted);
    Photo->SetX(from.x());
    Photo->SetY(from.y());
    QList<QRect> faces, shown;
    // Both values are taken during the pause. If a frame were painted only after its pause, the
    // painted place would lag one step behind the geometry.
    OnPause = [&](int) {
        faces << Photo->Face->geometry();
        shown << painted.where;
    };
    // Leaves only this walk's pauses in the list, so its length can be compared too.
    Frames.clear();

    Photo->MoveTo(to.x(), to.y());

    QList<QPoint> centres;
    for (const Frame &f : std::as_const(Frames)) {
        centres << f.centre;
        QVERIFY(!f.panelEnabled);
        QCOMPARE(f.ms, 90);
    }
    QCOMPARE(centres, frames);
    // Each frame was laid out, and painted where it stands, before its pause.
    for (qsizetype i = 0; i < faces.size(); ++i) {
        // The figure has its medium size here, so the face's corner lies 18 pixels left of and
        // above the centre.
        QCOMPARE(faces[i].topLeft(), frames[i] - QPoint(18, 18));
        QCOMPARE(shown[i], faces[i]);
    }
    QVERIFY(w->ControlPanel->isEnabled());
    QCOMPARE(QPoint(Photo->X, Photo->Y), to);
}

void TestScene::closedOutlines_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("mouth");
    // An index into the list of shapes that closedOutlines() builds, so the two orders must agree.
    QTest::addColumn<int>("shape"); // 0 face, 1 eye, 2 mouth
    QTest::addColumn<QSize>("box");
    // Every box the figure uses, the flat closed mouth first.
    QTest::newRow("mouth 16 x 4") << 0.5 << 0.0 << 2 << QSize(16, 4);
    QTest::newRow("mouth 16 x 8") << 0.5 << 0.5 << 2 << QSize(16, 8);
    QTest::newRow("mouth 16 x 12") << 0.5 << 1.0 << 2 << QSize(16, 12);
    QTest::newRow("eye 6 x 6") << 0.5 << 0.0 << 1 << QSize(6, 6);
    QTest::newRow("face 25 x 25") << 0.0 << 0.0 << 0 << QSize(25, 25);
    QTest::newRow("face 37 x 37") << 0.5 << 0.0 << 0 << QSize(37, 37);
    QTest::newRow("face 50 x 50") << 1.0 << 0.0 << 0 << QSize(50, 50);
}

void TestScene::closedOutlines()
{
    // A grab of the shape: its black outline is one pixel thin, touches all
    // four sides of the box, is symmetric, and shuts the fill in, so that
    // nothing of the fill can be reached from outside without crossing it.
    QFETCH(double, size);
    QFETCH(double, mouth);
    QFETCH(int, shape);
    QFETCH(QSize, box);
    Window w;
    Photo->SetSize(size);
    Photo->SetMouth(mouth);
    TShape *s = QList<TShape *>{Photo->Face, Photo->Eyes[0], Photo->Lips}[shape];
    QCOMPARE(s->size(), box);
    const QPixmap grabbed = s->grab();
    // The alpha channel has to survive: a see-through pixel may carry black colour values, and
    // only its alpha then tells it from the opaque black of the outline.
    const QImage grab = grabbed.toImage().convertToFormat(QImage::Format_ARGB32);
    // The cast needs a whole scale factor. At 1.5 it would give 1, and the size check below would
    // stop the test before wrong pixels are read.
    const int dpr = int(grabbed.devicePixelRatio());
    QCOMPARE(grab.size(), box * dpr);
    const QRgb fill = ToQColor(s->BrushColor()).rgb();

    // One scene pixel is a square of device pixels of one colour. The grid
    // holds the scene pixels with a free ring around the box.
    enum Kind { Outside, Outline, Fill, Other };
    // Box pixel (x, y) sits at grid[y + 1][x + 1], so a 16 x 4 mouth gets 6 rows of 18. The ring
    // joins all ground outside the shape, and lets later code look at any neighbour of a box pixel
    // without a range check.
    QList<QList<Kind>> grid(box.height() + 2, QList<Kind>(box.width() + 2, Outside));
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            const QRgb p = grab.pixel(x * dpr, y * dpr);
            for (int dy = 0; dy < dpr; ++dy)
                for (int dx = 0; dx < dpr; ++dx)
                    QCOMPARE(grab.pixel(x * dpr + dx, y * dpr + dy), p);
            grid[y + 1][x + 1] = p == qRgb(0, 0, 0) ? Outline : p == fill ? Fill : Other;
        }
    // The grid as text, for a failing check only: it is built where one
    // fails, not on every check that passes.
    auto dump = [&] {
        QString text;
        // The characters follow the order of Kind: '.' outside, '#' outline, 'o' fill, '?' other.
        // A change to the enum needs the same change here.
        for (const QList<Kind> &row : std::as_const(grid)) {
            for (Kind k : row)
                text += QStringLiteral(".#o?")[int(k)];
            text += u'\n';
        }
        return text;
    };
// A macro, because QFAIL returns from the function it stands in and a lambda would only leave
// itself. It uses x, y and dump from the place where it is expanded.
#define VERIFY_GRID(condition) \
    do { \
        if (!(condition)) \
            QFAIL(qPrintable(QStringLiteral(#condition " at (%1, %2)\n").arg(x).arg(y) + dump())); \
    } while (false)

    // What can be reached from the ring without crossing the outline.
    QList<QList<bool>> outside(grid.size(), QList<bool>(grid[0].size(), false));
    QList<QPoint> todo{QPoint(0, 0)};
    outside[0][0] = true;
    while (!todo.isEmpty()) {
        const QPoint q = todo.takeLast();
        // Only the four straight neighbours are followed. An outline one pixel thin may step
        // diagonally, and a search that also went diagonally would slip through such a step.
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = q + d;
            // The range tests come first, since the lookups after them would otherwise read beyond
            // the grid.
            if (n.x() < 0 || n.y() < 0 || n.y() >= grid.size() || n.x() >= grid[0].size()
                || outside[n.y()][n.x()] || grid[n.y()][n.x()] == Outline)
                continue;
            // Marked when added, not when taken out, so no cell enters the list twice.
            outside[n.y()][n.x()] = true;
            todo.append(n);
        }
    }
    bool top = false, bottom = false, left = false, right = false;
    int filled = 0;
    for (int y = 1; y <= box.height(); ++y)
        for (int x = 1; x <= box.width(); ++x) {
            const Kind k = grid[y][x];
            // For a pixel off the outline, being reached and being fill exclude each other:
            // reached fill means a gap, and an unreached pixel of another colour means a hole in
            // the fill.
            VERIFY_GRID(k == Outline || outside[y][x] == (k != Fill)); // a gap lets the fill out
            VERIFY_GRID(k != Other || outside[y][x]);
            filled += k == Fill;
            if (k != Outline)
                continue;
            top |= y == 1;
            bottom |= y == box.height();
            left |= x == 1;
            right |= x == box.width();
            // Diagonal neighbours count as touching, so the inner corner of a diagonal step still
            // passes, while the inner layer of a two-pixel outline does not.
            bool byOutside = false; // one pixel thin: every outline pixel touches the outside
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    byOutside |= outside[y + dy][x + dx];
            VERIFY_GRID(byOutside);
            // Grid columns in the box run from 1 to its width, so x mirrors to width + 1 - x: in a
            // box 16 wide, column 1 pairs with 16 and 8 with 9. Rows mirror alike.
            VERIFY_GRID(grid[y][box.width() + 1 - x] == Outline && grid[box.height() + 1 - y][x] == Outline);
        }
#undef VERIFY_GRID
    if (!(top && bottom && left && right))
        QFAIL(qPrintable(QStringLiteral("the outline misses a side of the box\n") + dump()));
    // An open line with no fill at all could satisfy the pixel checks, so some fill has to be
    // counted.
    if (filled == 0)
        QFAIL(qPrintable(QStringLiteral("nothing filled\n") + dump()));
}

// Walks with none of the looks at its starting value, so a move that reset one would show. The
// large face's box starts 25 pixels before the centre: 350 - 25 = 325 and 140 - 25 = 115.
void TestScene::moveKeepsLooks()
{
    Window w;
    Photo->SetSize(1.0);
    Photo->SetColor(clWhite);
    Photo->SetMouth(1.0);
    Photo->MoveTo(350, 140);
    QCOMPARE(Photo->Size, 1.0);
    QCOMPARE(Photo->Color, clWhite);
    QCOMPARE(Photo->Mouth, 1.0);
    QCOMPARE(Photo->Face->geometry(), QRect(325, 115, 50, 50));
}

void TestScene::realMove()
{
    // The real pause, once: the figure arrives and the panel opens again.
    Window w;
    MovePause = BlockingPause;
    Photo->MoveTo(188, 88);
    QCOMPARE(QPoint(Photo->X, Photo->Y), QPoint(188, 88));
    QVERIFY(w->ControlPanel->isEnabled());
}

namespace {

// Collects the regions that the scene's background repaints.
class RepaintLog : public QObject
{
public:
    // The event type is checked before the cast, as the filter sees every event of the widget.
    // Returning false lets the background paint as usual.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(e)->region();
        return false;
    }
    QList<QRegion> regions;
};

} // namespace

void TestScene::frameRepaintsOnlyTheFigure()
{
    // Each frame repaints what the figure covered and covers, never the
    // whole scene.
    Window w;
    // Lets pending paint events of the newly shown window run first. Logged later, a repaint of
    // the whole scene would fail the test.
    QCoreApplication::processEvents();
    RepaintLog log;
    w->ViewImage->installEventFilter(&log);
    // The largest face is used, and the log already runs, so the repaint caused by the change of
    // size must stay within the limits too.
    Photo->SetSize(1.0);
    Photo->MoveTo(188, 88);
    w->ViewImage->removeEventFilter(&log);
    QVERIFY(!log.regions.isEmpty());
    // The face's boxes along the walk, in the background's coordinates.
    QRect walked;
    // The walk is a straight line, so the boxes at its two ends span every box between them: x
    // from 45 to 212 and y from 63 to 154, before the shift from the panel's coordinates to the
    // background's.
    for (const QPoint c : {QPoint(70, 130), QPoint(188, 88)})
        walked |= QRect(c - QPoint(25, 25), QSize(50, 50)).translated(-w->ViewImage->pos());
    for (const QRegion &r : std::as_const(log.regions)) {
        QVERIFY2(walked.contains(r.boundingRect()), qPrintable(QStringLiteral("repainted %1,%2 %3x%4")
            .arg(r.boundingRect().x()).arg(r.boundingRect().y()).arg(r.boundingRect().width()).arg(r.boundingRect().height())));
        QVERIFY(r.boundingRect().width() * r.boundingRect().height() < 513 * 313 / 8);
    }
}

namespace {

// A click as the window system delivers it: in the next pass of the event loop.
void PostClick(QWidget *widget, QPoint at)
{
    const QPoint global = widget->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(widget, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                             : Qt::NoButton,
                                                            Qt::NoModifier));
}

} // namespace

void TestScene::clicksDuringMoveSendNothing_data()
{
    // The pauses in which a button and a check box are clicked (pause 10 is
    // the last, after the last frame), and whether the clicks are handled
    // there or only arrive there and wait for the event loop.
    QTest::addColumn<QList<int>>("pauses");
    QTest::addColumn<bool>("queued");
    QTest::newRow("handled in the middle and in the last pause") << QList<int>{5, 10} << false;
    QTest::newRow("arriving in the middle") << QList<int>{5} << true;
    // The pass of the event loop before the panel opens meets them locked.
    QTest::newRow("arriving in the last pause") << QList<int>{10} << true;
}

void TestScene::clicksDuringMoveSendNothing()
{
    QFETCH(QList<int>, pauses);
    QFETCH(bool, queued);
    Window w;
    const QPoint box(8, w->Checks->visualItemRect(w->Checks->item(lcEvents)).center().y());
    OnPause = [&](int frame) {
        if (!pauses.contains(frame))
            return;
        if (queued) {
            PostClick(w->Sig1Btn, w->Sig1Btn->rect().center());
            PostClick(w->Checks->viewport(), box);
        } else {
            QTest::mouseClick(w->Sig1Btn, Qt::LeftButton);
            QTest::mouseClick(w->Checks->viewport(), Qt::LeftButton, {}, box);
        }
    };
    const int before = w.lineCount();
    Photo->MoveTo(188, 88);
    // The event loop's next pass, where a click still waiting would arrive.
    QCoreApplication::processEvents();
    const QStringList written = w.texts(before);
    QVERIFY2(written.isEmpty(), qPrintable(QStringLiteral("a click reached the panel: \"%1\"")
                                               .arg(written.join(QStringLiteral("\", \"")))));
    QCOMPARE(w->Checks->item(lcEvents)->checkState(), Qt::Checked);
    QCOMPARE(App->Current, App->GetState(1));
}

// Both places follow from a state's centre: the house's corner is 32 pixels left and up, the
// number 25 right and 30 up. State 1 at (70, 130) gives (38, 98) and (95, 100).
void TestScene::markers_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QPoint>("house");
    QTest::addColumn<QPoint>("number");
    QTest::newRow("1") << 1 << QPoint(38, 98) << QPoint(95, 100);
    QTest::newRow("2") << 2 << QPoint(156, 56) << QPoint(213, 58);
    QTest::newRow("3") << 3 << QPoint(318, 108) << QPoint(375, 110);
    QTest::newRow("4") << 4 << QPoint(218, 238) << QPoint(275, 240);
    QTest::newRow("5") << 5 << QPoint(388, 198) << QPoint(445, 200);
}

void TestScene::markers()
{
    QFETCH(int, state);
    QFETCH(QPoint, house);
    QFETCH(QPoint, number);
    Window w;
    const TState *s = App->GetState(state);
    QCOMPARE(s->House->parentWidget(), w->ViewPanel);
    QCOMPARE(s->House->geometry(), QRect(house, QSize(64, 64)));
    // Measured in scene pixels, so the check holds at any scale factor.
    QCOMPARE(s->House->pixmap().deviceIndependentSize(), QSizeF(64, 64));
    QCOMPARE(s->NumberLabel->parentWidget(), w->ViewPanel);
    QCOMPARE(s->NumberLabel->pos(), number);
    QCOMPARE(s->NumberLabel->text(), QString::number(s->Number));
    QVERIFY2(ExpectedFamilies(QStringLiteral("Arial")).contains(s->NumberLabel->font().family()), qPrintable(s->NumberLabel->font().family()));
    QCOMPARE(s->NumberLabel->font().pointSize(), 12);
    QVERIFY(!s->NumberLabel->font().bold());
    QVERIFY(!s->NumberLabel->autoFillBackground());
    QCOMPARE(s->NumberLabel->palette().color(QPalette::WindowText), QColor(Qt::black));
    QVERIFY(s->House->isVisible() && s->NumberLabel->isVisible());
}

void TestScene::stacking()
{
    // Bottom to top: background, house and number of states 1 to 5, then
    // the face, the eyes and the mouth.
    Window w;
    QList<QWidget *> expected{w->ViewImage};
    for (int k = 1; k <= 5; ++k)
        expected << App->GetState(k)->House << App->GetState(k)->NumberLabel;
    expected << Photo->Face << Photo->Eyes[0] << Photo->Eyes[1] << Photo->Lips;
    QList<QWidget *> shown;
    // Qt keeps child widgets in stacking order, the lowest first, so this list can be compared
    // directly. Hidden widgets and children that are not widgets are left out.
    for (QObject *o : w->ViewPanel->children())
        if (auto *c = qobject_cast<QWidget *>(o); c && c->isVisible())
            shown << c;
    QCOMPARE(shown, expected);
}

void TestScene::keyedByExactColour()
{
    // Only the lower-left pixel's exact colour becomes see-through.
    QImage img(4, 2, QImage::Format_RGB32);
    // The key is pixel (0, 1), white at first. Pixel (0, 0) shares its colour and must vanish,
    // while neighbours that differ by 1 in a channel must stay opaque.
    img.fill(qRgb(255, 255, 255));
    img.setPixel(1, 0, qRgb(254, 254, 254));
    img.setPixel(2, 0, qRgb(255, 255, 254));
    img.setPixel(3, 0, qRgb(10, 20, 30));
    const QImage keyed = KeyedPixmap(img).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(keyed.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(keyed.pixel(0, 1)), 0);
    QCOMPARE(keyed.pixel(1, 0), qRgba(254, 254, 254, 255));
    QCOMPARE(keyed.pixel(2, 0), qRgba(255, 255, 254, 255));
    QCOMPARE(keyed.pixel(3, 0), qRgba(10, 20, 30, 255));

    // With another key colour the roles swap: (3, 0) vanishes and white becomes opaque, so white
    // is not treated specially.
    img.setPixel(0, 1, qRgb(10, 20, 30));
    const QImage byOther = KeyedPixmap(img).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(byOther.pixel(3, 0)), 0);
    QCOMPARE(qAlpha(byOther.pixel(0, 0)), 255);
}

void TestScene::grabbedScene_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("shows");
    // House 3 covers (318, 108) to (381, 171); house 1 carries the face.
    QTest::newRow("house 3 ground, upper left") << QPoint(319, 109) << "background";
    QTest::newRow("house 3 ground, lower right") << QPoint(380, 170) << "background";
    QTest::newRow("house 3 ornament spot") << QPoint(318 + 27, 108 + 15) << "background";
    QTest::newRow("house 3 window spot") << QPoint(318 + 31, 108 + 37) << "background";
    QTest::newRow("house 3 window spot, last") << QPoint(318 + 32, 108 + 39) << "background";
    QTest::newRow("house 3 wall") << QPoint(318 + 12, 108 + 44) << "house";
    QTest::newRow("house 3 near-white edge") << QPoint(318 + 9, 108 + 40) << "house";
    QTest::newRow("house 3 roof") << QPoint(318 + 27, 108 + 5) << "house";
    QTest::newRow("house 3 glass by the spot") << QPoint(318 + 28, 108 + 37) << "house";
    QTest::newRow("face over house 1") << QPoint(70 - 12, 130 + 8) << "face";
    QTest::newRow("left eye over the face") << QPoint(70 - 10 + 3, 130 - 12 + 3) << "eye";
    QTest::newRow("right eye over the face") << QPoint(70 + 4 + 3, 130 - 12 + 3) << "eye";
    // The closed mouth covers rows 132 to 135, the first and last of them outline, so row 133 is
    // red.
    QTest::newRow("mouth over the face") << QPoint(70, 130 + 3) << "mouth";
}

void TestScene::grabbedScene()
{
    QFETCH(QPoint, at);
    QFETCH(QString, shows);
    Window w;
    // A magenta background tells see-through pixels from white ones.
    QPixmap magenta(513, 313);
    magenta.fill(QColor(255, 0, 255));
    w->ViewImage->setPixmap(magenta);
    const QPixmap grabbed = w->ViewPanel->grab();
    const QImage grab = grabbed.toImage();
    // At any whole scale factor each scene pixel is a square of device pixels.
    const int dpr = int(grabbed.devicePixelRatio());
    // The panel is larger than its 513 x 313 background. A fractional scale factor, cut to a whole
    // one above, fails here.
    QCOMPARE(grab.size(), QSize(532, 340) * dpr);
    const QImage house = QImage(QStringLiteral(":/images/house.bmp")).convertToFormat(QImage::Format_RGB32);

    // The names match the data rows; anything not listed falls through to the mouth's red.
    QColor expected;
    if (shows == u"background")
        expected = QColor(255, 0, 255);
    else if (shows == u"house")
        expected = house.pixel(at - QPoint(318, 108));
    else if (shows == u"face")
        expected = QColor(255, 255, 0);
    else if (shows == u"eye")
        expected = QColor(0, 0, 255);
    else
        expected = QColor(255, 0, 0);
    for (int dy = 0; dy < dpr; ++dy)
        for (int dx = 0; dx < dpr; ++dx)
            QCOMPARE(QColor(grab.pixel(at * dpr + QPoint(dx, dy))), expected);
}

void TestScene::housesStayCrisp()
{
    // Every device pixel of a house shows one of its picture's colours or
    // the background: nothing blended, so nothing new turns near-white.
    Window w;
    QPixmap magenta(513, 313);
    magenta.fill(QColor(255, 0, 255));
    w->ViewImage->setPixmap(magenta);
    const QPixmap grabbed = w->ViewPanel->grab();
    // Both images get the same format without alpha, so their raw pixel values can be looked up in
    // one set.
    const QImage grab = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    // Kept fractional, unlike in grabbedScene(): the test asks only whether a colour is known, not
    // which scene pixel it belongs to.
    const qreal dpr = grabbed.devicePixelRatio();
    const QImage house = QImage(QStringLiteral(":/images/house.bmp")).convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours{qRgb(255, 0, 255)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            colours.insert(house.pixel(x, y));
    // The area takes 50 of the house's 64 columns. The number starts 25 right of the centre, which
    // is column 57, so its smoothed edges stay out.
    const TState *s = App->GetState(3);
    // Inside house 3, clear of its number label.
    const QRect area(QPoint(s->X - 32, s->Y - 32) * dpr, QSize(50, 64) * dpr);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!colours.contains(grab.pixel(x, y)))
                QFAIL(qPrintable(QStringLiteral("(%1, %2) shows %3").arg(x).arg(y).arg(grab.pixel(x, y), 0, 16)));
}

// Supplies main() with an application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestScene)
#include "tst_scene.moc"
