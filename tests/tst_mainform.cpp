// The main window as a person meets it: where each control is, what it
// says, which fonts and colours it shows, where the keyboard goes, that a
// locked control panel drops clicks and the scene takes none, and what a
// screen reader finds.

#include "AutomataUnit.h"
#include "ChartTable.h"
#include "Fixture.h"
#include "PhotoUnit.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void window();
    void controls_data();
    void controls();
    void buttons();
    void filterList();
    void checkBoxesSunken();
    void checkBoxesFollowChanges();
    void labelWhole();
    void captionsInTheirOwnFace();
    void journalPane();
    void journalCopiesAndWraps();
    void journalMenuInRussian();
    void journalSelectsByKeyboard_data();
    void journalSelectsByKeyboard();
    void journalCaret();
    void keyboardFocus();
    void sceneIgnoresClicks_data();
    void sceneIgnoresClicks();
    void accessibleNames_data();
    void accessibleNames();
    void accessibleCheckList();
    void accessibleCurrentState();
    void tellsEachStep_data();
    void tellsEachStep();
    void followsDarkPalette();
};

void TestMainForm::window()
{
    Window w;
    QCOMPARE(w->windowTitle(), QStringLiteral("Тивлон"));
    QCOMPARE(w->size(), QSize(692, 473));
    QCOMPARE(w->minimumSize(), QSize(692, 473));
    QCOMPARE(w->maximumSize(), QSize(692, 473));
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    // The whole window, frame included, in the middle of the available area:
    // as much room on the left as on the right, above as below.
    const QRect area = w->screen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    if (UnderWine())
        QEXPECT_FAIL("", "Wine gives the frame's sides 1 px inside the window", Continue);
    QVERIFY(frame.contains(w->geometry()));
    const int dx = (frame.left() - area.left()) - (area.right() - frame.right());
    const int dy = (frame.top() - area.top()) - (area.bottom() - frame.bottom());
    // A pixel of rounding; at other densities the frame's and the area's
    // edges round to device pixels too.
    const int slack = w->devicePixelRatioF() == 1.0 ? 1 : 3;
    QVERIFY2(qAbs(dx) <= slack && qAbs(dy) <= slack, qPrintable(QStringLiteral("%1, %2").arg(dx).arg(dy)));
    QVERIFY2(ExpectedFamilies(QStringLiteral("MS Sans Serif")).contains(w->font().family()), qPrintable(w->font().family()));
    QCOMPARE(w->font().pixelSize(), 11);
}

void TestMainForm::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");

    QTest::newRow("ControlPanel") << "ControlPanel" << QRect(532, 0, 160, 340) << " Управление ";
    QTest::newRow("Bevel1") << "Bevel1" << QRect(540, 124, 141, 37) << "";
    QTest::newRow("Sig1Btn") << "Sig1Btn" << QRect(540, 20, 141, 22) << "Событие 1";
    QTest::newRow("Sig2Btn") << "Sig2Btn" << QRect(540, 44, 141, 22) << "Событие 2";
    QTest::newRow("Sig3Btn") << "Sig3Btn" << QRect(540, 68, 141, 22) << "Событие 3";
    QTest::newRow("Sig4Btn") << "Sig4Btn" << QRect(540, 92, 141, 22) << "Событие 4";
    QTest::newRow("Label1") << "Label1" << QRect(580, 128, 62, 26) << "Управление\n журналом";
    QTest::newRow("Checks") << "Checks" << QRect(540, 168, 141, 159) << "";
    QTest::newRow("LogPanel") << "LogPanel" << QRect(0, 340, 692, 133) << " Журнал работы ";
    QTest::newRow("LogMemo") << "LogMemo" << QRect(8, 356, 677, 109) << "";
    QTest::newRow("ViewPanel") << "ViewPanel" << QRect(0, 0, 532, 340) << " Главное окно ";
    QTest::newRow("ViewImage") << "ViewImage" << QRect(8, 16, 513, 313) << "";
    QTest::newRow("HouseImage") << "HouseImage" << QRect(384, 104, 105, 105) << "";
}

void TestMainForm::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, text);
    Window w;
    auto *c = w->findChild<QWidget *>(name);
    QVERIFY(c);
    QCOMPARE(QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size()), rect);
    if (auto *box = qobject_cast<QGroupBox *>(c))
        QCOMPARE(box->title(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(c))
        QCOMPARE(button->text(), text);
    else if (auto *label = qobject_cast<QLabel *>(c); label && !text.isEmpty())
        QCOMPARE(label->text(), text);
    QCOMPARE(c->isVisibleTo(w.get()), name != u"HouseImage");
}

void TestMainForm::buttons()
{
    Window w;
    const QList<QAbstractButton *> buttons{w->Sig1Btn, w->Sig2Btn, w->Sig3Btn, w->Sig4Btn};
    for (int i = 0; i < buttons.size(); ++i) {
        QAbstractButton *b = buttons[i];
        QCOMPARE(b->property("Tag").toInt(), i + 1);
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(!b->text().contains(u'&'));
        QVERIFY(b->shortcut().isEmpty());
        const int before = w.lineCount();
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(w.texts(before).value(0), QStringLiteral("Отправлено событие %1").arg(i + 1));
        w.enterState(1);
    }
}

void TestMainForm::filterList()
{
    Window w;
    const QStringList captions{"события", "входн./выходн. процедуры", "перемещения",
                               "менеджмент состояний", "смена состояний"};
    QCOMPARE(w->Checks->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(w->Checks->item(i)->text(), captions[i]);
        QCOMPARE(w->Checks->item(i)->checkState(), Qt::Checked);
        QCOMPARE(w->Checks->visualItemRect(w->Checks->item(i)).height(), 13);
    }
    // Each caption is drawn whole, neither elided nor cut: the list draws
    // the same pixels as a list wide enough for any caption, with nothing
    // of that one past its own width.
    QListWidget *list = w->Checks;
    const QImage drawn = list->viewport()->grab().toImage();
    const QSize size = list->size();
    list->resize(1000, size.height());
    const QImage wide = list->viewport()->grab().toImage();
    list->resize(size);
    const int width = drawn.width();
    const QRgb ground = list->palette().color(QPalette::Base).rgb();
    const qreal dpr = drawn.devicePixelRatio();
    for (int i = 0; i < captions.size(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        for (int y = qCeil(row.top() * dpr); y < qFloor((row.bottom() + 1) * dpr); ++y) {
            for (int x = 0; x < wide.width(); ++x) {
                const bool same = x < width ? wide.pixel(x, y) == drawn.pixel(x, y) : wide.pixel(x, y) == ground;
                if (!same)
                    QFAIL(qPrintable(QStringLiteral("\"%1\" is not whole: pixel %2, %3 of a row %4 across")
                                         .arg(captions[i]).arg(x).arg(y).arg(width)));
            }
        }
    }
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(w->Sig1Btn), static_cast<QAbstractButton *>(w->Sig4Btn)})
        QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) < b->width() - 8);
    // A person unticks an item with the mouse.
    const QRect first = w->Checks->visualItemRect(w->Checks->item(lcEvents));
    QTest::mouseClick(w->Checks->viewport(), Qt::LeftButton, {}, QPoint(8, first.center().y()));
    QCOMPARE(w->Checks->item(lcEvents)->checkState(), Qt::Unchecked);
}

void TestMainForm::captionsInTheirOwnFace()
{
    // Every caption, and a journal line, drawn by the face its control asks
    // for: a face without Cyrillic would leave each Russian letter to a
    // fallback face, a serif one as often as not, wider and taller than the
    // room the window gives it.
    Window w;
    QList<QPair<QFont, QString>> texts;
    for (const QGroupBox *box : w->findChildren<QGroupBox *>())
        texts.append({box->font(), box->title()});
    for (const QAbstractButton *button : w->findChildren<QAbstractButton *>())
        texts.append({button->font(), button->text()});
    texts.append({w->Label1->font(), w->Label1->text()});
    for (int i = 0; i < w->Checks->count(); ++i)
        texts.append({w->Checks->font(), w->Checks->item(i)->text()});
    texts.append({w->LogMemo->font(), QStringLiteral("Регистрация в обьекте App состояния с номером 5")});
    for (const auto &[font, text] : std::as_const(texts)) {
        // The face the family resolves to (a system font's name may be an alias).
        const QString family = QFontInfo(font).family();
        QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic), qPrintable(family));
        // A bitmap face, which Wine's "MS Sans Serif" is, lists Cyrillic under
        // a Russian code page and still has it drawn by a serif fallback.
        QVERIFY2(QFontDatabase::isSmoothlyScalable(family), qPrintable(family));
        const QRawFont face = QRawFont::fromFont(font);
        for (const QChar c : text)
            if (!c.isSpace())
                QVERIFY2(face.supportsCharacter(c), qPrintable(QStringLiteral("%1 in %2").arg(c).arg(family)));
    }
}

void TestMainForm::labelWhole()
{
    // Both lines of "Управление журналом" within the label's fixed box.
    Window w;
    const QLabel *label = w->Label1;
    const QFontMetrics metrics(label->font());
    const QStringList lines = label->text().split(u'\n');
    QCOMPARE(lines.size(), 2);
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
    QVERIFY(metrics.lineSpacing() * (lines.size() - 1) + metrics.height() <= label->contentsRect().height());
    for (const QGroupBox *box : {w->ControlPanel, w->LogPanel, w->ViewPanel})
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->title()) < box->width() - 16, qPrintable(box->title()));
}

void TestMainForm::checkBoxesSunken()
{
    Window w;
    QListWidget *list = w->Checks;
    list->item(lcMoves)->setCheckState(Qt::Unchecked);
    const QPixmap grabbed = list->viewport()->grab();
    const QImage shot = grabbed.toImage();
    const qreal dpr = grabbed.devicePixelRatio();
    if (dpr != std::floor(dpr))
        QSKIP("the box's pixels repeat unevenly between whole densities; it is read at 1 and 2");
    auto grey = [&](int x, int y) { // the middle of a pixel at any density
        return qGray(shot.pixel(int((x + 0.5) * dpr), int((y + 0.5) * dpr)));
    };
    const int ground = qGray(list->palette().color(QPalette::Base).rgb());
    for (int i = 0; i < list->count(); ++i) {
        // The box's outer corner: the first pixel off the list's ground along
        // the row's middle, then up its left edge to the row's top.
        const QRect row = list->visualItemRect(list->item(i));
        int left = row.left();
        while (left < row.left() + 20 && grey(left, row.center().y()) == ground)
            ++left;
        QVERIFY2(left < row.left() + 20, "no box");
        int top = row.center().y();
        while (top > 0 && grey(left, top - 1) != ground)
            --top;
        QCOMPARE(top, row.top());
        // A 13-pixel box with a frame two pixels wide, dark above and to the
        // left, light below and to the right.
        for (int k = 2; k <= 10; ++k) {
            QVERIFY(grey(left + k, top) + grey(left + k, top + 1) < grey(left + k, top + 11) + grey(left + k, top + 12));
            QVERIFY(grey(left, top + k) + grey(left + 1, top + k) < grey(left + 11, top + k) + grey(left + 12, top + k));
        }
        int marked = 0;
        for (int y = top + 3; y <= top + 9; ++y)
            for (int x = left + 3; x <= left + 9; ++x)
                marked += grey(x, y) < 100;
        QCOMPARE(marked > 0, i != lcMoves);
    }
}

// Each look of a box is drawn once and kept: the kept look must still
// follow the item's tick, the list's enabled state and its palette.
void TestMainForm::checkBoxesFollowChanges()
{
    Window w;
    QListWidget *list = w->Checks;
    const QRect row = list->visualItemRect(list->item(lcEvents));
    QImage shot;
    qreal dpr = 1;
    auto grabList = [&] {
        const QPixmap grabbed = list->viewport()->grab();
        shot = grabbed.toImage();
        dpr = grabbed.devicePixelRatio();
    };
    auto at = [&](int x, int y) { return QColor(shot.pixel(int((x + 0.5) * dpr), int((y + 0.5) * dpr))); };
    grabList();
    if (dpr != std::floor(dpr))
        QSKIP("the box's pixels repeat unevenly between whole densities; it is read at 1 and 2");
    // The box's outer corner, found as the first pixel off the ground.
    const QColor ground = list->palette().color(QPalette::Base);
    int left = row.left();
    while (left < row.left() + 20 && at(left, row.center().y()) == ground)
        ++left;
    QVERIFY2(left < row.left() + 20, "no box");
    const int top = row.top();
    // Inside the two-pixel frame, the box's own ground, and whether a mark
    // stands on it.
    auto inside = [&] { return at(left + 2, top + 2); };
    auto ticked = [&] {
        int marked = 0;
        for (int y = top + 3; y <= top + 9; ++y)
            for (int x = left + 3; x <= left + 9; ++x)
                marked += at(x, y) != inside();
        return marked > 0;
    };

    QVERIFY(ticked());
    QCOMPARE(inside(), ground);
    list->item(lcEvents)->setCheckState(Qt::Unchecked);
    grabList();
    QVERIFY(!ticked());
    list->item(lcEvents)->setCheckState(Qt::Checked);
    grabList();
    QVERIFY(ticked());

    // Disabled, the box is filled with the window's colour, not the base.
    list->setEnabled(false);
    grabList();
    QVERIFY(ticked());
    QCOMPARE(inside(), list->palette().color(QPalette::Disabled, QPalette::Window));
    list->setEnabled(true);

    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, QColor(200, 230, 200));
    list->setPalette(palette);
    grabList();
    QCOMPARE(inside(), QColor(200, 230, 200));
}

void TestMainForm::journalPane()
{
    Window w;
    QPlainTextEdit *m = w->LogMemo;
    QVERIFY(m->isReadOnly());
    QVERIFY(!m->isUndoRedoEnabled());
    QCOMPARE(m->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(m->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(m->frameShape(), QFrame::NoFrame);
    QCOMPARE(m->palette().color(QPalette::Active, QPalette::Base), QColor(0, 0, 128));
    QCOMPARE(m->palette().color(QPalette::Active, QPalette::Text), QColor(0, 255, 0));
    QVERIFY2(ExpectedFamilies(QStringLiteral("Courier New")).contains(m->font().family()), qPrintable(m->font().family()));
    QCOMPARE(m->font().pixelSize(), 12);
    QVERIFY(m->font().bold());
    QVERIFY(QFontInfo(m->font()).fixedPitch());

    // Typing changes nothing.
    const QString before = m->toPlainText();
    m->setFocus();
    QTest::keyClicks(m, "abc");
    QTest::keyClick(m, Qt::Key_Backspace);
    QTest::keyClick(m, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m->toPlainText(), before);
}

void TestMainForm::journalCopiesAndWraps()
{
    Window w;
    QPlainTextEdit *m = w->LogMemo;
    m->setFocus();
    QTest::keyClick(m, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), m->toPlainText());

    WriteLog(lcEvents, QString(400, u'ж'));
    const QTextBlock last = m->document()->lastBlock();
    QVERIFY(last.layout()->lineCount() > 1);
}

void TestMainForm::journalMenuInRussian()
{
    // The tests run in the C locale: the texts are Russian all the same.
    Window w;
    w->LogMemo->selectAll();
    const std::unique_ptr<QMenu> menu(w->LogMemo->createStandardContextMenu());
    QStringList texts;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().section(u'\t', 0, 0).remove(u'&');
    QCOMPARE(texts, (QStringList{QStringLiteral("Копировать"), QStringLiteral("Выделить всё")}));
    // The scroll bars' menus take their texts from the same place.
    QCOMPARE(QCoreApplication::translate("QScrollBar", "Scroll here"), QStringLiteral("Прокрутить сюда"));
}

void TestMainForm::journalSelectsByKeyboard_data()
{
    // From the start of the journal (Ctrl+Home): the keys, and the copied
    // text as its first and last line and column (-1: the line's end).
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QList<int>>("span");
    QTestEventList e;
    e.addKeyClick(Qt::Key_End, Qt::ShiftModifier);
    QTest::newRow("Shift+End") << e << QList<int>{0, 0, 0, -1};
    e.clear();
    for (int i = 0; i < 3; ++i)
        e.addKeyClick(Qt::Key_Right, Qt::ShiftModifier);
    QTest::newRow("Shift+Right three times") << e << QList<int>{0, 0, 0, 3};
    e.clear();
    e.addKeyClick(Qt::Key_Down, Qt::ShiftModifier);
    e.addKeyClick(Qt::Key_Down, Qt::ShiftModifier);
    QTest::newRow("Shift+Down twice") << e << QList<int>{0, 0, 2, 0};
    e.clear();
    e.addKeyClick(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Shift+End") << e << QList<int>{0, 0, 9, -1};
    e.clear();
    e.addKeyClick(Qt::Key_End, Qt::ControlModifier);
    e.addKeyClick(Qt::Key_Home, Qt::ShiftModifier);
    QTest::newRow("Ctrl+End, Shift+Home") << e << QList<int>{9, 0, 9, -1};
    e.clear();
    e.addKeyClick(Qt::Key_End, Qt::ControlModifier);
    e.addKeyClick(Qt::Key_Up, Qt::ShiftModifier);
    e.addKeyClick(Qt::Key_Home, Qt::ShiftModifier);
    e.addKeyClick(Qt::Key_Left, Qt::ShiftModifier);
    QTest::newRow("Ctrl+End, Shift+Up, Shift+Home, Shift+Left") << e << QList<int>{7, -1, 9, -1};
}

void TestMainForm::journalSelectsByKeyboard()
{
    QFETCH(QTestEventList, keys);
    QFETCH(QList<int>, span);
    Window w;
    QPlainTextEdit *m = w->LogMemo;
    w->activateWindow();
    m->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    const QStringList lines = JournalLines();
    QCOMPARE(lines.size(), 10);
    auto offset = [&](int line, int column) {
        qsizetype at = 0;
        for (int i = 0; i < line; ++i)
            at += lines[i].size() + 1;
        return at + (column < 0 ? lines[line].size() : column);
    };
    const QString all = lines.join(u'\n');
    const QString expected = all.mid(offset(span[0], span[1]), offset(span[2], span[3]) - offset(span[0], span[1]));

    QTest::keyClick(m, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(m, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(!m->textCursor().hasSelection());
    keys.simulate(m);
    QTest::keyClick(m, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QCOMPARE(m->toPlainText(), all);
}

void TestMainForm::journalCaret()
{
    Window w;
    QPlainTextEdit *m = w->LogMemo;
    w->activateWindow();
    m->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(m, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // The caret stands still: nothing in the pane runs a timer to blink it,
    // so a focused journal costs no wakeups.
    QList<QObject *> pane = m->findChildren<QObject *>();
    pane << m;
    for (QObject *o : std::as_const(pane))
        QVERIFY2(QAbstractEventDispatcher::instance()->registeredTimers(o).isEmpty(), o->metaObject()->className());
    // It shows where the keyboard is: with the focus the pane differs from
    // the pane without it in the caret's place alone.
    const QPixmap on = m->viewport()->grab();
    m->clearFocus();
    const QPixmap off = m->viewport()->grab();
    const qreal dpr = on.devicePixelRatio();
    const QRect caret = m->cursorRect();
    const QRect place(QPoint(int(caret.left() * dpr) - 1, int(caret.top() * dpr) - 1),
                      QPoint(int((caret.right() + 1) * dpr) + 1, int((caret.bottom() + 1) * dpr) + 1));
    const QImage a = on.toImage(), b = off.toImage();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                QVERIFY2(place.contains(x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
                ++differing;
            }
    QVERIFY(differing >= caret.height() * dpr);
}

void TestMainForm::keyboardFocus()
{
    Window w;
    QList<QWidget *> tabbable;
    for (QWidget *c : w->findChildren<QWidget *>())
        if (c->focusPolicy() & Qt::TabFocus && c->isVisibleTo(w.get()) && !qobject_cast<QScrollBar *>(c))
            tabbable << c;
    QCOMPARE(tabbable, QList<QWidget *>{w->LogMemo});
    QVERIFY(!(w->Checks->focusPolicy() & Qt::TabFocus));

    w->activateWindow();
    w->LogMemo->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->LogMemo);
    QTest::mouseClick(w->Sig1Btn, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), w->LogMemo);
}

namespace {

// What the window looks like and holds, to tell whether anything changed.
struct Scene
{
    QImage picture;
    QStringList journal;
    TState *current;
    QList<double> figure;
    QList<Qt::CheckState> ticks;
    QWidget *focus;

    explicit Scene(const Window &w)
        : picture(w->ViewPanel->grab().toImage()), journal(w.texts()), current(App->Current),
          figure{double(Photo->X), double(Photo->Y), Photo->Size, double(Photo->Color), Photo->Mouth},
          focus(QApplication::focusWidget())
    {
        for (int i = 0; i < w->Checks->count(); ++i)
            ticks << w->Checks->item(i)->checkState();
    }
};

} // namespace

void TestMainForm::sceneIgnoresClicks_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("click");
    // Window coordinates: the scene starts at the window's top-left corner.
    const QList<QPair<const char *, QPoint>> places{
        {"the diagram", {480, 300}}, {"house 3", {350, 150}}, {"the face", {70, 130}},
        {"number 2", {218, 66}},     {"the frame's title", {40, 5}}};
    for (const auto &[place, at] : places)
        for (const char *click : {"single", "double", "right"})
            QTest::addRow("%s, %s", click, place) << at << QString::fromLatin1(click);
}

void TestMainForm::sceneIgnoresClicks()
{
    QFETCH(QPoint, at);
    QFETCH(QString, click);
    Window w;
    w->activateWindow();
    w->LogMemo->setFocus();
    QTRY_VERIFY(w->isActiveWindow());
    const Scene before(w);
    // Through the window, as the platform delivers a click: Qt finds the
    // control under the point, makes double clicks and context menu events.
    QWindow *window = w->windowHandle();
    if (click == u"single")
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
    else if (click == u"double")
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(window, Qt::RightButton, {}, at);
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QApplication::topLevelWidgets().size(), 1);
    const Scene after(w);
    QCOMPARE(after.journal, before.journal);
    QCOMPARE(after.current, before.current);
    QCOMPARE(after.figure, before.figure);
    QCOMPARE(after.ticks, before.ticks);
    QCOMPARE(after.focus, before.focus);
    QCOMPARE(after.picture, before.picture);
}

namespace {

void Walk(QAccessibleInterface *node, QMultiHash<QString, QAccessible::Role> &found)
{
    if (!node)
        return;
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty())
        found.insert(name, node->role());
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), found);
}

const QStringList Captions{"события", "входн./выходн. процедуры", "перемещения", "менеджмент состояний",
                           "смена состояний"};

} // namespace

void TestMainForm::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("house"); // the house whose state's number fills in the name
    QTest::addColumn<QAccessible::Role>("role");
    QTest::newRow("window") << "Тивлон" << 0 << QAccessible::Window;
    for (int n = 1; n <= 4; ++n)
        QTest::addRow("button %d", n) << QStringLiteral("Событие %1").arg(n) << 0 << QAccessible::Button;
    QTest::newRow("filter") << "Управление журналом" << 0 << QAccessible::List;
    for (const QString &caption : Captions)
        QTest::newRow(qPrintable(caption)) << caption << 0 << QAccessible::CheckBox;
    QTest::newRow("journal") << "Журнал работы" << 0 << QAccessible::EditableText;
    QTest::newRow("scene") << "Главное окно" << 0 << QAccessible::Grouping;
    QTest::newRow("diagram") << "Диаграмма состояний" << 0 << QAccessible::Graphic;
    for (int k = 1; k <= 5; ++k)
        QTest::addRow("house %d", k) << "Домик %1" << k << QAccessible::Graphic;
    for (const char *part : {"Лицо", "Левый глаз", "Правый глаз", "Рот"})
        QTest::newRow(part) << QString::fromUtf8(part) << 0 << QAccessible::Graphic;
}

void TestMainForm::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(int, house);
    QFETCH(QAccessible::Role, role);
    Window w;
    if (house)
        name = name.arg(App->GetState(house)->Number);
    QMultiHash<QString, QAccessible::Role> found;
    Walk(QAccessible::queryAccessibleInterface(w.get()), found);
    // Once, in its role.
    QCOMPARE(found.values(name), QList<QAccessible::Role>{role});
    // Nothing but a group box goes by a group box's title.
    for (const QGroupBox *box : w->findChildren<QGroupBox *>()) {
        const QList<QAccessible::Role> roles = found.values(box->title());
        QCOMPARE(roles.count(QAccessible::Grouping), roles.size());
    }
}

void TestMainForm::accessibleCheckList()
{
    Window w;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w->Checks);
    QVERIFY(list);
    QCOMPARE(list->childCount(), Captions.size());
    for (int i = 0; i < Captions.size(); ++i) {
        QAccessibleInterface *item = list->child(i);
        QVERIFY(item);
        QCOMPARE(item->text(QAccessible::Name), Captions[i]);
        QCOMPARE(item->parent(), list);
        QCOMPARE(list->indexOfChild(item), i);
        QVERIFY(item->state().checkable);
        QVERIFY(item->state().checked);
        // Where the item is on screen.
        const QRect r = w->Checks->visualItemRect(w->Checks->item(i));
        QCOMPARE(item->rect(), QRect(w->Checks->viewport()->mapToGlobal(r.topLeft()), r.size()));
        QCOMPARE(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
    }

    // A tick taken off with the mouse is reported.
    const QRect third = w->Checks->visualItemRect(w->Checks->item(lcMoves));
    QTest::mouseClick(w->Checks->viewport(), Qt::LeftButton, {}, QPoint(8, third.center().y()));
    QCOMPARE(w->Checks->item(lcMoves)->checkState(), Qt::Unchecked);
    QVERIFY(list->child(lcMoves)->state().checkable);
    QVERIFY(!list->child(lcMoves)->state().checked);

    // A screen reader's toggle ticks and unticks as the mouse does, and the
    // journal follows it.
    QAccessibleActionInterface *events = list->child(lcEvents)->actionInterface();
    QVERIFY(events);
    QCOMPARE(events->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
    events->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(w->Checks->item(lcEvents)->checkState(), Qt::Unchecked);
    QVERIFY(!w->Checks->item(lcEvents)->isSelected());
    const int before = w.lineCount();
    QTest::mouseClick(w->Sig4Btn, Qt::LeftButton); // ignored in state 1: only its event line, now left out
    QCOMPARE(w.lineCount(), before);
    events->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(w->Checks->item(lcEvents)->checkState(), Qt::Checked);

    // While the panel is locked the items say so and keep their ticks.
    w->ControlPanel->setEnabled(false);
    QVERIFY(list->child(lcEvents)->state().disabled);
    QVERIFY(events->actionNames().isEmpty());
    events->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(w->Checks->item(lcEvents)->checkState(), Qt::Checked);
    w->ControlPanel->setEnabled(true);
}

void TestMainForm::accessibleCurrentState()
{
    Window w;
    auto described = [&] { return w->ViewPanel->accessibleDescription(); };
    QCOMPARE(described(), QStringLiteral("Текущее состояние %1").arg(App->GetState(1)->Number));
    // The walk starts after the state has changed: its first frame is told.
    QString atFirstFrame;
    OnPause = [&](int frame) {
        if (frame == 0)
            atFirstFrame = MainForm->ViewPanel->accessibleDescription();
    };
    // The face is told by its size, colour and mouth, as the chart's steps
    // leave them.
    const auto told = [](const Looks &l) {
        const QString size = l.size == 0.0 ? QStringLiteral("маленькое")
                             : l.size == 0.5 ? QStringLiteral("среднее")
                                             : QStringLiteral("большое");
        const QString color = l.color == Yellow ? QStringLiteral("желтое")
                              : l.color == White ? QStringLiteral("белое")
                                                 : QStringLiteral("зеленое");
        const QString mouth = l.mouth == 0.0 ? QStringLiteral("губы сжаты") : QStringLiteral("рот широко открыт");
        return size + QStringLiteral(", ") + color + QStringLiteral(", ") + mouth;
    };
    const auto face = [] { return QAccessible::queryAccessibleInterface(Photo->Face)->text(QAccessible::Description); };
    Looks looks;
    QCOMPARE(face(), told(looks));
    QAbstractButton *const buttons[] = {w->Sig1Btn, w->Sig2Btn, w->Sig3Btn, w->Sig4Btn};
    for (int e : EveryPairWalk()) {
        const TState *from = App->Current;
        looks.follow(ChartStep(int(App->States.indexOf(from)) + 1, e).texts);
        atFirstFrame.clear();
        Frames.clear();
        QTest::mouseClick(buttons[e - 1], Qt::LeftButton);
        const bool changed = App->Current != from;
        const QString now = QStringLiteral("Текущее состояние %1").arg(App->Current->Number);
        QCOMPARE(described(), now);
        QCOMPARE(atFirstFrame, changed ? now : QString());
        QCOMPARE(face(), told(looks));
    }
}

namespace {

// What the window has a screen reader speak, each text as its notification
// shows.
class TToldRecorder : public QObject
{
public:
    TToldRecorder() { qApp->installEventFilter(this); }
    ~TToldRecorder() override { qApp->removeEventFilter(this); }

    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(watched);
            if (shown && shown->role() == QAccessible::Notification)
                texts.append(shown->text(QAccessible::Name));
        }
        return false;
    }
};

} // namespace

void TestMainForm::tellsEachStep_data()
{
    // What is done once the start is told, by a person's mouse or a screen
    // reader's toggle, and what a screen reader is told of each press: the
    // lines written since the last, in the journal's order, and the state
    // after them, as one text; the state alone where no line is written; or,
    // for what is done besides, nothing, which a press of "Событие 4" after
    // it shows, being told alone.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("told");
    QTest::newRow("the start") << QStringList() << "the lines and the state";
    QTest::newRow("a step with a move, told once it is over") << QStringList{"press 1"} << "the lines and the state";
    QTest::newRow("a step without a move") << QStringList{"press 4"} << "the lines and the state";
    QTest::newRow("two steps") << QStringList{"press 1", "press 1"} << "the lines and the state";
    QTest::newRow("a tick and back") << QStringList{"toggle 0", "toggle 0"} << "nothing";
    QTest::newRow("the events unticked, then a step") << QStringList{"toggle 0", "press 1"} << "the lines and the state";
    QTest::newRow("every kind unticked, then a step")
        << QStringList{"toggle 0", "toggle 1", "toggle 2", "toggle 3", "toggle 4", "press 1"} << "the state alone";
    QTest::newRow("a line typed into an editable pane") << QStringList{"type"} << "nothing";
}

void TestMainForm::tellsEachStep()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, told);
    TToldRecorder heard;
    Window w;
    const auto state = [&] {
        return w->ViewPanel->accessibleDescription() + QStringLiteral(". Лицо: ")
               + QAccessible::queryAccessibleInterface(Photo->Face)->text(QAccessible::Description);
    };
    // As a screen reader first asks for the journal.
    QVERIFY(QAccessible::queryAccessibleInterface(w->LogMemo));
    QTRY_COMPARE(heard.texts.size(), 1);
    QCOMPARE(heard.texts[0], (JournalLines() << state()).join(u'\n'));
    if (actions.isEmpty())
        return;
    heard.texts.clear();
    QStringList each;
    bool toldDuringMove = false;
    OnPause = [&](int) { toldDuringMove = toldDuringMove || heard.texts.size() > each.size(); };
    QAbstractButton *const buttons[] = {w->Sig1Btn, w->Sig2Btn, w->Sig3Btn, w->Sig4Btn};
    QAccessibleInterface *filter = QAccessible::queryAccessibleInterface(w->Checks);
    qsizetype from = JournalLines().size();
    const auto pressed = [&](int n) {
        QTest::mouseClick(buttons[n - 1], Qt::LeftButton);
        const QStringList written = JournalLines().mid(from);
        from += written.size();
        each.append((written + QStringList{state()}).join(u'\n'));
        return !written.isEmpty();
    };
    for (const QString &action : std::as_const(actions)) {
        const int n = action.section(u' ', 1).toInt();
        if (action.startsWith(u"press")) {
            QCOMPARE(pressed(n), told != u"the state alone");
            QTRY_VERIFY2(heard.texts.size() == each.size(), qPrintable(heard.texts.join(u'|')));
        } else if (action.startsWith(u"toggle")) {
            filter->child(n)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        } else {
            auto *pane = new QPlainTextEdit(w.get());
            QVERIFY(QAccessible::queryAccessibleInterface(pane));
            pane->appendPlainText(QStringLiteral("a line typed"));
        }
    }
    if (told == u"nothing") {
        QVERIFY(pressed(4));
        QTRY_VERIFY2(!heard.texts.isEmpty(), "the press of \"Событие 4\" was not told");
    }
    QVERIFY(!toldDuringMove);
    QCOMPARE(heard.texts, each);
}

void TestMainForm::followsDarkPalette()
{
    Window w;
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(50, 50, 54));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents(); // the change reaches widgets as posted events
    for (QGroupBox *box : {w->ControlPanel, w->LogPanel, w->ViewPanel}) {
        QCOMPARE(box->palette().color(QPalette::Window), QColor(40, 40, 44));
        QCOMPARE(box->palette().color(QPalette::WindowText), QColor(230, 230, 230));
    }
    QCOMPARE(w->Label1->palette().color(QPalette::Window), QColor(40, 40, 44));
    QCOMPARE(w->LogMemo->palette().color(QPalette::Base), QColor(0, 0, 128));
    QCOMPARE(w->LogMemo->palette().color(QPalette::Text), QColor(0, 255, 0));
    // And on screen: the panel's ground turns dark, the journal stays navy.
    const QPixmap grabbed = w->grab();
    const QImage shot = grabbed.toImage();
    auto at = [&](QPoint p) { return QColor(shot.pixel(((QPointF(p) + QPointF(0.5, 0.5)) * grabbed.devicePixelRatio()).toPoint())); };
    QCOMPARE(at(w->Label1->geometry().bottomLeft() + w->ControlPanel->pos() + QPoint(1, -1)), QColor(40, 40, 44));
    QCOMPARE(at(QPoint(640, 430)), QColor(0, 0, 128));
    QApplication::setPalette(light);
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
