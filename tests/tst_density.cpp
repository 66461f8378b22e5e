// The window moved to a screen of another density: what it drew for the
// old one is drawn anew for the new one, as a window started there draws it.

#include "Fixture.h"
#include "toolkit/classiclook.h"

#include <QScreen>
#include <QTest>
#include <QWindow>

class TestDensity : public QObject
{
    Q_OBJECT

private slots:
    void checkBoxesFollowTheScreen_data();
    void checkBoxesFollowTheScreen();
};

namespace {

// Moves the window to the screen and waits until its widgets paint there.
void MoveTo(const Window &w, QScreen *screen)
{
    w->windowHandle()->setScreen(screen);
    QTRY_VERIFY2(w->Checks->devicePixelRatioF() == screen->devicePixelRatio(),
                 qPrintable(QStringLiteral("the list is at density %1 on a screen at %2")
                                .arg(w->Checks->devicePixelRatioF())
                                .arg(screen->devicePixelRatio())));
}

} // namespace

void TestDensity::checkBoxesFollowTheScreen_data()
{
    // The screens of two-screens.json: the first at density 1, the second at 2.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("1 to 2") << 0 << 1;
    QTest::newRow("2 to 1") << 1 << 0;
}

void TestDensity::checkBoxesFollowTheScreen()
{
    QFETCH(int, from);
    QFETCH(int, to);
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens[0]->devicePixelRatio(), 1.0);
    QCOMPARE(screens[1]->devicePixelRatio(), 2.0);
    Window w;
    MoveTo(w, screens[from]);
    // The boxes drawn at the first density only.
    w->Checks->setItemDelegate(new TCheckListDelegate(w->Checks));
    w->Checks->grab();
    MoveTo(w, screens[to]);
    const QImage moved = w->Checks->grab().toImage();
    w->Checks->setItemDelegate(new TCheckListDelegate(w->Checks));
    const QImage fresh = w->Checks->grab().toImage();
    QCOMPARE(moved.size(), fresh.size());
    QVERIFY2(moved == fresh, "the list draws other boxes after the move than a list that starts at that density");
}

QTEST_MAIN(TestDensity)
#include "tst_density.moc"
