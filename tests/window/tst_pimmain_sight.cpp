// Ticks nobody can see: while the shown window is minimised, ticks move the engine on but
// nothing in the panel paints; shown again, the labels stand where the engine is and each
// paints once. (A panel without area needs no gate: the engine stands still there.) Left to
// its timers, a minimised window arms none; shown again, it runs the ticks that fell due and
// stands where a window that ticked all along stands.
#include "pimmain_fixture.h"

#include "engine/scrollengine.h"
#include "platform/mmsystem.h"

#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>

using namespace PimMainTesting;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Lets every pending update run: paints come in posted update requests.
void flushUpdates()
{
    for (int n = 0; n < 3; ++n)
        QCoreApplication::processEvents();
}

// What the window shows of the panel now, once the pending paints are done.
QImage shownPanel()
{
    flushUpdates();
    const auto* store = dynamic_cast<QImage*>(FormPimMain->backingStore()->paintDevice());
    if (!store)
        return {};
    const QRect area = panelInWindow();
    const qreal dpr = store->devicePixelRatio();
    return store->copy(QRect(area.topLeft() * dpr, area.size() * dpr))
        .convertToFormat(QImage::Format_RGB32);
}

constexpr std::int64_t Ms = 1'000'000;
constexpr std::int64_t Never = -1;
constexpr std::int64_t PauseMs = 500;

struct CatchUpCase {
    int mode; // -1: the random mode
    std::int32_t period;
};

void startDisplay(const CatchUpCase& run)
{
    WriteSCRINTTIM(run.period);
    WriteSCRLDELAY(1);
    setMessageLines({"Hi, ticker", "\x82\xa0\x82\xa2 ok", "Third line."});
    FormPimMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormPimMain));
    ScrollEngine::SeedRandom(22);
    FormPimMain->Engine.ScrMode = run.mode < 0 ? 0 : run.mode;
    FormPimMain->Engine.RandomMode = run.mode < 0;
    reset();
    startStop();
}

// Where a display stands: the engine, and when its two timers tick next, in milliseconds
// after the display started.
QString standing(std::int64_t scrollNext, std::int64_t pauseNext)
{
    const ScrollEngine& e = FormPimMain->Engine;
    const auto label = [](const EngineLabel& l) {
        return QStringLiteral("%1 %2,%3 %4x%5 %6")
            .arg(QString::fromLatin1(l.Caption.toHex()))
            .arg(l.Rect.x())
            .arg(l.Rect.y())
            .arg(l.Rect.width())
            .arg(l.Rect.height())
            .arg(l.Visible);
    };
    return QStringLiteral("mode %1 line %2 byte %3 chr %4/%5 delay %6 | str %7 | chr %8 | "
                          "scroll %9 pause %10")
        .arg(e.ScrMode)
        .arg(e.LineIndex)
        .arg(e.BytePos)
        .arg(e.ChrShown)
        .arg(e.ChrCount)
        .arg(e.DelayCount)
        .arg(label(e.LabelMsgStr), label(e.LabelMsgChr))
        .arg(scrollNext)
        .arg(pauseNext);
}

// A window that ticks all along: each timer's tick at its deadline, the earlier first, the
// timers switched as the ticks switch them. Runs until three lines were taken, a pause was
// counted (in the character modes) and, in random mode, the mode was drawn anew twice; then three
// ticks more, so that the display stands inside a line. The time of the last tick in `last`.
QString tickAllAlong(const CatchUpCase& run, std::int64_t& last)
{
    // The string modes make no pause between lines.
    const bool stringMode = run.mode == 0 || run.mode == 3;
    std::int64_t scroll = run.period, pause = Never;
    int lines = 0, pauses = 0, draws = 0, after = -1;
    std::int32_t line = FormPimMain->Engine.LineIndex, mode = FormPimMain->Engine.ScrMode;
    for (int n = 0; n < 5000 && after != 0; ++n) {
        const bool byScroll = pause == Never || (scroll != Never && scroll <= pause);
        const std::int64_t t = byScroll ? scroll : pause;
        const bool wasScroll = scrollTimerOn(), wasPause = pauseTimerOn();
        const std::uint32_t id = FormPimMain->MMTimerScrMsg->EventId();
        if (byScroll)
            tick();
        else
            pauseTick();
        last = t;
        if (!scrollTimerOn())
            scroll = Never;
        else if (!wasScroll || FormPimMain->MMTimerScrMsg->EventId() != id)
            scroll = t + run.period;
        else if (byScroll)
            scroll += run.period;
        if (!pauseTimerOn())
            pause = Never;
        else if (!wasPause)
            pause = t + PauseMs;
        else if (!byScroll)
            pause += PauseMs;
        pauses += !byScroll;
        lines
            += FormPimMain->Engine.LineIndex != std::exchange(line, FormPimMain->Engine.LineIndex);
        draws += FormPimMain->Engine.ScrMode != std::exchange(mode, FormPimMain->Engine.ScrMode);
        if (after > 0)
            --after;
        else if (after < 0 && lines >= 3 && (pauses > 0 || stringMode)
                 && (run.mode >= 0 || draws >= 2))
            after = 3;
    }
    if (after != 0)
        return {};
    return standing(scroll, pause);
}

} // namespace

class TstPimMainSight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { createForms(); }
    void cleanup() { destroyForms(); }

    void unseenTicksPaintNothing_data();
    void unseenTicksPaintNothing();
    void seenAgainCatchesUp_data();
    void seenAgainCatchesUp();
    void reloadWhileUnseenComesAtItsTime();
    void stoppedDisplayArmsNothing();
};

void TstPimMainSight::unseenTicksPaintNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("line");
    // Long enough that no line ends during the ticks, so every tick moves something; the long
    // line runs far beyond the panel, the short one ends in it.
    const QByteArray longLine = QByteArray("Hello, ticker ").repeated(20);
    const QByteArray shortLine = "Hi, " + QByteArray(60, 'i');
    for (int mode = 0; mode <= 4; ++mode) {
        QTest::addRow("mode %d", mode) << mode << longLine;
        QTest::addRow("mode %d, short line", mode) << mode << shortLine;
    }
}

void TstPimMainSight::unseenTicksPaintNothing()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, line);
    setMessageLines({line});
    FormPimMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormPimMain));
    startInMode(mode);
    tick(3);
    flushUpdates();

    THSLabel* str = FormPimMain->LabelMsgStr;
    THSLabel* chr = FormPimMain->LabelMsgChr;
    auto* strPaints = new PaintCounter(str);
    auto* chrPaints = new PaintCounter(chr);
    auto* panelPaints = new PaintCounter(FormPimMain->PanelMsg);
    const QRect strBefore = str->geometry();
    const QRect chrBefore = chr->geometry();
    const QRect engineBefore = FormPimMain->Engine.LabelMsgStr.Rect;
    const std::int32_t shownBefore = FormPimMain->Engine.ChrShown;

    FormPimMain->showMinimized();
    QTRY_VERIFY(FormPimMain->isMinimized());
    flushUpdates();
    strPaints->count = chrPaints->count = panelPaints->count = 0;

    tick(40);
    flushUpdates();
    // The engine went on: the string moved, or characters joined or flew.
    const bool moved = FormPimMain->Engine.LabelMsgStr.Rect != engineBefore
        || FormPimMain->Engine.ChrShown != shownBefore
        || FormPimMain->Engine.LabelMsgChr.Rect != chrBefore;
    QVERIFY(moved);
    QCOMPARE(strPaints->count, 0);
    QCOMPARE(chrPaints->count, 0);
    QCOMPARE(panelPaints->count, 0);
    // Only the measure of a caption may size the label; it never moves.
    QCOMPARE(str->pos(), strBefore.topLeft());

    FormPimMain->showNormal();
    QTRY_VERIFY(strPaints->count > 0);
    flushUpdates();
    // One paint of the window; a label whose size the measure changed meanwhile (mode 2) may
    // be painted once more by its own resize.
    const int most = mode == 2 ? 2 : 1;
    QVERIFY2(strPaints->count <= most, QByteArray::number(strPaints->count));
    QVERIFY2(panelPaints->count <= most, QByteArray::number(panelPaints->count));
    QCOMPARE(str->geometry(), FormPimMain->Engine.LabelMsgStr.Rect);
    QCOMPARE(str->Caption(), FormPimMain->Engine.LabelMsgStr.Caption);
    QCOMPARE(chr->geometry(), FormPimMain->Engine.LabelMsgChr.Rect);
    QCOMPARE(chr->isVisible(), FormPimMain->Engine.LabelMsgChr.Visible);
    // The one paint shows what painting the panel anew shows.
    const QImage restored = shownPanel();
    QVERIFY(!restored.isNull());
    QVERIFY(restored == repaintedPanel());

    // And it goes on painting as it ticks: what the tick changes in view, and only that. A
    // label that only moves takes its pixels along, so the panel may be the one that paints
    // what the move uncovered.
    const auto painted = [&] {
        return strPaints->count + chrPaints->count + panelPaints->count;
    };
    const int paintsBefore = painted();
    tick();
    const QImage next = shownPanel();
    QVERIFY(next == repaintedPanel());
    if (next != restored)
        QVERIFY(painted() > paintsBefore);
}

void TstPimMainSight::seenAgainCatchesUp_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("period");
    for (int mode = 0; mode <= 4; ++mode)
        QTest::addRow("mode %d", mode) << mode << 5000;
    QTest::newRow("mode 2, period below the pause's") << 2 << 150;
    QTest::newRow("random mode") << -1 << 5000;
}

void TstPimMainSight::seenAgainCatchesUp()
{
    QFETCH(int, mode);
    QFETCH(int, period);
    const CatchUpCase run {mode, period};

    // What the window that ticked all along shows, ticked by hand; the real timers never
    // come within the test, the clock being far from their deadlines.
    startDisplay(run);
    std::int64_t last = 0;
    const QString expected = tickAllAlong(run, last);
    QVERIFY2(!expected.isEmpty(), "the display never took three lines");
    destroyForms();
    createForms();

    startDisplay(run);
    const std::int64_t start = FormPimMain->MMTimerScrMsg->NextDeadline() - period * Ms;
    FormPimMain->showMinimized();
    QTRY_VERIFY(FormPimMain->isMinimized());
    QVERIFY(FormPimMain->MMTimerScrMsg->Running());
    QVERIFY(!FormPimMain->MMTimerScrMsg->Armed());
    QVERIFY(!FormPimMain->TimerLineDelay->Armed());

    // Just after the last tick, so that the next deadlines are far enough ahead.
    MMSystem::AdvanceClock(start + (last + 1) * Ms - MMSystem::MonotonicNs());
    FormPimMain->showNormal();
    QTRY_VERIFY(FormPimMain->MMTimerScrMsg->Armed() || FormPimMain->TimerLineDelay->Armed());
    const auto since = [start](std::int64_t deadline) {
        return deadline == std::numeric_limits<std::int64_t>::max() ? Never
                                                                    : (deadline - start) / Ms;
    };
    QCOMPARE(standing(since(FormPimMain->MMTimerScrMsg->NextDeadline()),
                      since(FormPimMain->TimerLineDelay->NextDeadline())),
             expected);
    // Painted as the engine stands.
    QCOMPARE(FormPimMain->LabelMsgStr->geometry(), FormPimMain->Engine.LabelMsgStr.Rect);
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), FormPimMain->Engine.LabelMsgStr.Caption);
    QCOMPARE(FormPimMain->LabelMsgChr->geometry(), FormPimMain->Engine.LabelMsgChr.Rect);
    QCOMPARE(FormPimMain->LabelMsgChr->isVisible(), FormPimMain->Engine.LabelMsgChr.Visible);
}

// A followed file that changes while nobody sees the window: the lines taken before the change
// are the old text's, the first line taken after it is the new text's first.
void TstPimMainSight::reloadWhileUnseenComesAtItsTime()
{
    const CatchUpCase run {0, 5000};
    const QByteArray newText = "New one\nNew two";
    const auto reload = [&] {
        FormPimMain->BeginMessageReload();
        setMessages(newText);
    };
    // Mode 0 ticks on one grid from the start: tick n at n periods.
    startDisplay(run);
    int before = 0, lines = 0;
    for (std::int32_t line = FormPimMain->Engine.LineIndex; lines < 2; ++before) {
        tick();
        lines
            += FormPimMain->Engine.LineIndex != std::exchange(line, FormPimMain->Engine.LineIndex);
    }
    reload();
    int after = 0;
    lines = 0;
    for (std::int32_t line = FormPimMain->Engine.LineIndex; lines < 2; ++after) {
        tick();
        lines
            += FormPimMain->Engine.LineIndex != std::exchange(line, FormPimMain->Engine.LineIndex);
    }
    tick(3);
    after += 3;
    const std::int64_t last = std::int64_t(before + after) * run.period;
    const QString expected = standing(last + run.period, Never);
    destroyForms();
    createForms();

    startDisplay(run);
    const std::int64_t start = FormPimMain->MMTimerScrMsg->NextDeadline() - run.period * Ms;
    FormPimMain->showMinimized();
    QTRY_VERIFY(FormPimMain->isMinimized());
    MMSystem::AdvanceClock(start + (before * run.period + 1) * Ms - MMSystem::MonotonicNs());
    reload();
    MMSystem::AdvanceClock(start + (last + 1) * Ms - MMSystem::MonotonicNs());
    FormPimMain->showNormal();
    QTRY_VERIFY(FormPimMain->MMTimerScrMsg->Armed());
    QCOMPARE(standing((FormPimMain->MMTimerScrMsg->NextDeadline() - start) / Ms, Never), expected);
}

void TstPimMainSight::stoppedDisplayArmsNothing()
{
    setMessageLines({"Hi, ticker"});
    FormPimMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormPimMain));
    startInMode(0);
    FormPimMain->showMinimized();
    QTRY_VERIFY(FormPimMain->isMinimized());
    startStop();
    QVERIFY(!running());
    startStop();
    QVERIFY(!FormPimMain->MMTimerScrMsg->Armed());
    startStop();
    FormPimMain->showNormal();
    QTRY_VERIFY(!FormPimMain->isMinimized());
    QCoreApplication::processEvents();
    QVERIFY(!FormPimMain->MMTimerScrMsg->Armed());
    QVERIFY(!FormPimMain->TimerLineDelay->Armed());
}

QTEST_MAIN(TstPimMainSight)
#include "tst_pimmain_sight.moc"
