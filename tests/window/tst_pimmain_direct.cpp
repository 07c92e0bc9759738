// On a real X server, where a label that only moves or only grows is drawn straight onto the
// window: what the X server shows of the message panel after each tick, against a full repaint
// of it, through line ends, pauses and line changes (where the window goes the Qt way again), an
// exposure and a window laid over part of it. Run by the test x11_direct
// (tests/e2e/tools/x11-run.sh); on another platform it skips.
#include "pimmain_fixture.h"

#include "text/sjis.h"
#include "types/lettering.h"
#include "widgets/directstrip.h"
#include "widgets/sightwatch.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

using namespace PimMainTesting;

namespace {

// What the X server shows of the panel, once the pending paints are done.
QImage shownPanel()
{
    QCoreApplication::sendPostedEvents();
    const QRect area = panelInWindow();
    const QPixmap shot = FormPimMain->screen()->grabWindow(
        FormPimMain->windowHandle()->winId(), area.x(), area.y(), area.width(), area.height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

// The first tick whose picture differs, or -1; at most `ticks`, through `lineChanges` lines.
int firstWrongTick(int ticks, int lineChanges, int* changes = nullptr)
{
    int changed = 0;
    for (int n = 0; n < ticks && changed < lineChanges; ++n) {
        const int line = FormPimMain->Engine.LineIndex;
        if (FormPimMain->Engine.LineEndPending())
            pauseTick(FormPimMain->Engine.DelayTicks + 1);
        tick();
        changed += FormPimMain->Engine.LineIndex != line;
        if (shownPanel() != repaintedPanel())
            return n;
    }
    if (changes)
        *changes = changed;
    return -1;
}

// The window shown with lines and nothing over it, the display running in mode at step pixels
// a tick; false when the window was not shown so.
bool showRunning(const QList<QByteArray>& lines, int mode, int step)
{
    setMessageLines(lines);
    FormPimMain->show();
    if (!QTest::qWaitForWindowExposed(FormPimMain)
        || !QTest::qWaitFor([] { return FormPimMain->Sight->Unobscured(); }))
        return false;
    startInMode(mode);
    FormPimMain->Engine.ScrStep = step;
    return true;
}

// A row that moves a label (mode 0, at moveStep pixels a tick) and one that reveals characters
// in place (mode 2).
void addStraightRows(int moveStep)
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("step");
    QTest::addRow("moves") << 0 << moveStep;
    QTest::addRow("characters revealed in place") << 2 << 1;
}

} // namespace

class TstPimMainDirect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server: the test x11_direct runs this on one");
    }
    void init() { createForms(); }
    void cleanup() { destroyForms(); }

    void tickShowsFullRepaint_data();
    void tickShowsFullRepaint();
    void exposedPartShowsCurrentPixels_data();
    void exposedPartShowsCurrentPixels();
    void partlyCoveredGoesTheQtWay_data();
    void partlyCoveredGoesTheQtWay();
};

void TstPimMainDirect::tickShowsFullRepaint_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<bool>("transparent");
    // Longer than the panel is wide, with double-byte characters and an empty line after it.
    const QByteArray longLine = "Pimmsg " + sjis("メッセージの表示 ") + "scrolls along, "
        + sjis("漢字とかな ") + "and on and on, far beyond the right edge of the panel, "
        + "to the very end of the line.";
    const QList<QByteArray> shortLines {"Ab C", "", sjis("あい")};
    const QList<QByteArray> longLines {longLine, "", "x"};
    for (int mode = 0; mode <= 4; ++mode) {
        QTest::addRow("mode %d, short lines", mode) << mode << shortLines << 5 << false << true;
        QTest::addRow("mode %d, long line, shadow", mode) << mode << longLines << 3 << true << true;
        QTest::addRow("mode %d, opaque label", mode) << mode << shortLines << 7 << true << false;
    }
}

// After every tick the X server shows exactly what painting the panel anew shows; the moves are
// drawn straight onto the window where a label only moves.
void TstPimMainDirect::tickShowsFullRepaint()
{
    QFETCH(int, mode);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, step);
    QFETCH(bool, shadow);
    QFETCH(bool, transparent);
    Save3DLabel({shadow, TColor(0x0000C0), false}); // dark red
    QVERIFY(showRunning(lines, mode, step));
    FormPimMain->LabelMsgStr->SetTransparent(transparent);
    FormPimMain->LabelMsgChr->SetTransparent(transparent);

    int lineChanges = 0;
    QCOMPARE(firstWrongTick(3000, 3, &lineChanges), -1);
    QCOMPARE(lineChanges, 3);
    // Where the label is transparent, the moves and the characters revealed in place are drawn
    // straight (an opaque label always goes the Qt way).
    if (transparent)
        QVERIFY(FormPimMain->Direct->DrawnStraight() > 0);
    if (!transparent)
        QCOMPARE(FormPimMain->Direct->DrawnStraight(), 0);
}

// Qt shows an exposed part from its backing store, which the straight-drawn ticks passed by: it
// is painted anew first. Without that, the part shows the text as it was before those ticks.
void TstPimMainDirect::exposedPartShowsCurrentPixels_data()
{
    addStraightRows(4);
}

void TstPimMainDirect::exposedPartShowsCurrentPixels()
{
    QFETCH(int, mode);
    QFETCH(int, step);
    QVERIFY(showRunning({"Exposed after straight ticks"}, mode, step));
    // The start is painted the Qt way; the ticks after it are drawn straight, within the line
    // (its end repaints it the Qt way).
    tick();
    QCoreApplication::sendPostedEvents();
    tick(20);
    QVERIFY(FormPimMain->Direct->DrawnStraight() >= 15);

    QWindow* const handle = FormPimMain->windowHandle();
    QExposeEvent expose(QRegion(QRect(QPoint(), FormPimMain->size())));
    QCoreApplication::sendEvent(handle, &expose);
    QCOMPARE(shownPanel(), repaintedPanel());
}

// A window over part of the strip: a copy within the window would take pixels that are not
// there, and a character drawn there would show over it, so the ticks go the Qt way (from its
// backing store) until nothing covers it again.
void TstPimMainDirect::partlyCoveredGoesTheQtWay_data()
{
    addStraightRows(2);
}

void TstPimMainDirect::partlyCoveredGoesTheQtWay()
{
    QFETCH(int, mode);
    QFETCH(int, step);
    FormPimMain->move(0, 0);
    QVERIFY(showRunning({"Partly covered by another window, then uncovered again"}, mode, step));
    tick(20);

    QWidget cover;
    cover.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    const QRect panel = panelInWindow().translated(FormPimMain->geometry().topLeft());
    cover.setGeometry(panel.center().x(), panel.top() - 10, 60, panel.height() + 20);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QTRY_VERIFY(!FormPimMain->Sight->Unobscured());
    QVERIFY(FormPimMain->Sight->Seen());
    const qint64 covered = FormPimMain->Direct->DrawnStraight();
    tick(30);
    QCOMPARE(FormPimMain->Direct->DrawnStraight(), covered);

    cover.hide();
    QTRY_VERIFY(FormPimMain->Sight->Unobscured());
    QCOMPARE(firstWrongTick(40, 1), -1);
    QVERIFY(FormPimMain->Direct->DrawnStraight() > covered);
}

QTEST_MAIN(TstPimMainDirect)
#include "tst_pimmain_direct.moc"
