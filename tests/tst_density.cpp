// The window moved to a screen of another density: what it drew for the
// old one is drawn anew for the new one, as a window started there draws it.
// The screens of screens.json, at density 1, 2 and 1.5 by Qt's own scaling
// (QT_SCREEN_SCALE_FACTORS), as on X11: Qt 6.8's offscreen platform gives
// its windows density 1 whatever its screens say.

#include "AutomataUnit.h"
#include "Fixture.h"
#include "PhotoUnit.h"
#include "toolkit/classiclook.h"
#include "toolkit/pictures.h"

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>

class TestDensity : public QObject
{
    Q_OBJECT

private slots:
    void checkBoxesFollowTheScreen_data();
    void checkBoxesFollowTheScreen();
    void sceneFollowsTheScreen_data();
    void sceneFollowsTheScreen();
};

namespace {

// Moves the window to the same place on the screen, and waits until its
// widgets paint there.
void MoveTo(const Window &w, QScreen *screen)
{
    const QPoint place = w->pos() - w->screen()->geometry().topLeft();
    w->windowHandle()->setScreen(screen);
    w->move(screen->geometry().topLeft() + place);
    QTRY_VERIFY2(w->Checks->devicePixelRatioF() == screen->devicePixelRatio(),
                 qPrintable(QStringLiteral("the list is at density %1 on a screen at %2")
                                .arg(w->Checks->devicePixelRatioF())
                                .arg(screen->devicePixelRatio())));
}

// The screen at that density.
QScreen *ScreenAt(qreal density)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->devicePixelRatio() == density)
            return screen;
    return nullptr;
}

} // namespace

void TestDensity::checkBoxesFollowTheScreen_data()
{
    QTest::addColumn<qreal>("from");
    QTest::addColumn<qreal>("to");
    QTest::newRow("1 to 2") << 1.0 << 2.0;
    QTest::newRow("2 to 1") << 2.0 << 1.0;
    QTest::newRow("1.5 to 1") << 1.5 << 1.0;
}

void TestDensity::checkBoxesFollowTheScreen()
{
    QFETCH(qreal, from);
    QFETCH(qreal, to);
    QCOMPARE(QGuiApplication::screens().size(), 3);
    QVERIFY(ScreenAt(from) && ScreenAt(to));
    Window w;
    MoveTo(w, ScreenAt(from));
    // The boxes drawn at the first density only.
    w->Checks->setItemDelegate(new TCheckListDelegate(w->Checks));
    w->Checks->grab();
    MoveTo(w, ScreenAt(to));
    const QImage moved = w->Checks->grab().toImage();
    w->Checks->setItemDelegate(new TCheckListDelegate(w->Checks));
    const QImage fresh = w->Checks->grab().toImage();
    QCOMPARE(moved.size(), fresh.size());
    QVERIFY2(moved == fresh, "the list draws other boxes after the move than a list that starts at that density");
}

void TestDensity::sceneFollowsTheScreen_data()
{
    // A picture drawn for another density shows where the ratio between
    // the two is not whole.
    QTest::addColumn<QString>("part");
    QTest::addColumn<QList<qreal>>("path");
    for (const char *part : {"diagram", "house 3", "face"}) {
        QTest::addRow("%s, 1 to 1.5", part) << QString::fromLatin1(part) << QList<qreal>{1, 1.5};
        QTest::addRow("%s, 1.5 to 1", part) << QString::fromLatin1(part) << QList<qreal>{1.5, 1};
        QTest::addRow("%s, 2 to 1.5", part) << QString::fromLatin1(part) << QList<qreal>{2, 1.5};
        QTest::addRow("%s, 1.5 to 2", part) << QString::fromLatin1(part) << QList<qreal>{1.5, 2};
    }
}

void TestDensity::sceneFollowsTheScreen()
{
    QFETCH(QString, part);
    QFETCH(QList<qreal>, path);
    QCOMPARE(QGuiApplication::screens().size(), 3);
    Window w;
    for (qreal density : path) {
        QVERIFY2(ScreenAt(density), qPrintable(QStringLiteral("no screen at density %1").arg(density)));
        MoveTo(w, ScreenAt(density));
    }
    const qreal density = path.last();
    QWidget *control = nullptr;
    // What the window makes at start, made for this density.
    std::function<void()> makeAfresh;
    if (part == u"diagram") {
        control = w->ViewImage;
        makeAfresh = [&] {
            w->ViewImage->setPixmap(CrispPixmap(LoadPicture(QStringLiteral(":/images/background.bmp")), density));
        };
    } else if (part == u"house 3") {
        QLabel *house = App->GetState(3)->House;
        control = house;
        makeAfresh = [&, house] { house->setPixmap(KeyedPixmap(w->HouseImage->pixmap().toImage(), density)); };
    } else {
        control = Photo->Face;
        // A new colour and back: the ellipse is drawn anew.
        makeAfresh = [] {
            const TColor color = Photo->Color;
            Photo->SetColor(color ^ 0xffffff);
            Photo->SetColor(color);
        };
    }
    const QImage moved = control->grab().toImage();
    makeAfresh();
    const QImage fresh = control->grab().toImage();
    QCOMPARE(moved.size(), fresh.size());
    QVERIFY2(moved == fresh,
             qPrintable(QStringLiteral("the %1 moved to density %2 is not drawn as a window started there draws it")
                            .arg(part)
                            .arg(density)));
}

QTEST_MAIN(TestDensity)
#include "tst_density.moc"
