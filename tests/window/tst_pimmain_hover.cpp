// The pointer on the main window: resting on the message panel holds a running display while
// HOVERSTOP is 1 (the scroll timer's and the pause timer's ticks counted with the real timers),
// with starts, stops, resets, the pause between lines, the popup menu and minimising in
// between; and the mouse wheel stepping the speed as the speed buttons do. The settings dialog
// opened over a held display is the dialog tests' (tst_pimset_other).
#include "pimmain_fixture.h"
#include "window/pimmain_hover.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QWheelEvent>

using namespace PimMainTesting;

namespace {

// The handlers of both display timers wrapped to count their ticks; the scroll timer takes the
// wrapped handler at its next start.
struct TickCounter {
    int scroll = 0;
    int pause = 0;
    int total() const { return scroll + pause; }
};

void countTicks(TickCounter& counter)
{
    TNotifyTimerEvent scroll = FormPimMain->MMTimerScrMsg->OnTimer();
    FormPimMain->MMTimerScrMsg->SetOnTimer([&counter, scroll](QObject* sender, std::int32_t t) {
        ++counter.scroll;
        scroll(sender, t);
    });
    auto pause = FormPimMain->TimerLineDelay->OnTimer;
    FormPimMain->TimerLineDelay->OnTimer = [&counter, pause](QObject* sender) {
        ++counter.pause;
        pause(sender);
    };
}

// Waits until an independent 10 ms timer has ticked the given number of times: a span in
// which a running display at 10 ms would have ticked as often.
void letTicksPass(int ticks)
{
    int clock = 0;
    TMMTimer reference;
    reference.SetOnTimer([&clock](QObject*, std::int32_t) { ++clock; });
    reference.SetInterval(10);
    reference.SetResolution(10);
    QTRY_VERIFY_WITH_TIMEOUT(clock >= ticks, 10000);
}

void enterPanel()
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(FormPimMain->PanelMsg, &enter);
}

void leavePanel()
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(FormPimMain->PanelMsg, &leave);
}

bool held()
{
    return FormPimMain->Pointer->Held();
}

// Running as far as the user can see: the button, the title.
void verifyShownRunning(bool expected)
{
    QCOMPARE(running(), expected);
    QCOMPARE(Application::Title(),
             expected ? FormPimMain->SavedTitle + QStringLiteral(" [実行中]")
                      : FormPimMain->SavedTitle);
}

void wheel(QWidget* target, int delta)
{
    QWheelEvent event(QPointF(5, 5), QPointF(target->mapToGlobal(QPoint(5, 5))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class TstPimMainHover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        createForms();
        WriteHOVERSTOP(1);
        setMessageLines({"ABCDEFGHIJ", "KLMNOPQRST"});
    }
    void cleanup() { destroyForms(); }

    void holdStopsEveryTick_data();
    void holdStopsEveryTick();
    void goesOnWhereItStopped();
    void holdDuringPauseBetweenLines();
    void startStopWhileHeld_data();
    void startStopWhileHeld();
    void resetAndModeChangeWhileHeld();
    void popupMenuOverHeldPanel_data();
    void popupMenuOverHeldPanel();
    void minimisedWhileHeld();
    void wheelSteps_data();
    void wheelSteps();
};

void TstPimMainHover::holdStopsEveryTick_data()
{
    QTest::addColumn<int>("hoverStop");
    QTest::addColumn<bool>("holds");
    QTest::newRow("HOVERSTOP 1") << 1 << true;
    QTest::newRow("HOVERSTOP 0") << 0 << false;
    QTest::newRow("HOVERSTOP 2 is not on") << 2 << false;
}

// With the real 10 ms scroll timer: while held no tick at all comes, the display still reads
// as running, and once the pointer leaves the ticks come again.
void TstPimMainHover::holdStopsEveryTick()
{
    QFETCH(int, hoverStop);
    QFETCH(bool, holds);
    WriteHOVERSTOP(hoverStop);
    WriteSCRINTTIM(10);
    TickCounter ticks;
    countTicks(ticks);
    startInMode(0);
    QTRY_VERIFY(ticks.scroll > 0);

    enterPanel();
    QCOMPARE(held(), holds);
    const int before = ticks.total();
    letTicksPass(30);
    verifyShownRunning(true);
    if (!holds) {
        QVERIFY(ticks.total() > before);
        return;
    }
    QCOMPARE(ticks.total(), before);
    QVERIFY(!scrollTimerOn());
    QVERIFY(!FormPimMain->MMTimerScrMsg->Running());

    // Moving onto a label inside the panel is no leaving.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(FormPimMain->LabelMsgStr, &enter);
    QVERIFY(held());

    leavePanel();
    QVERIFY(!held());
    QTRY_VERIFY(ticks.total() > before);
    verifyShownRunning(true);
}

// The held line keeps its place, and the first tick after the pointer leaves moves it on
// from there by one step.
void TstPimMainHover::goesOnWhereItStopped()
{
    startInMode(0);
    tick(3);
    const int left = FormPimMain->LabelMsgStr->Left();
    enterPanel();
    QVERIFY(held());
    QCOMPARE(FormPimMain->LabelMsgStr->Left(), left);
    leavePanel();
    QVERIFY(scrollTimerOn());
    QCOMPARE(FormPimMain->MMTimerScrMsg->Interval(), 5000); // the interval it had
    tick();
    QCOMPARE(FormPimMain->LabelMsgStr->Left(), left - FormPimMain->Engine.ScrStep);
}

// Held in the middle of a pause between lines: the pause timer stops with the count it had
// reached and goes on from there; after the pause the scroll timer takes over as usual.
void TstPimMainHover::holdDuringPauseBetweenLines()
{
    WriteSCRLDELAY(1);
    setMessageLines({"A", "BC"});
    startInMode(2);
    tick();
    QVERIFY(pauseTimerOn());
    pauseTick();
    QCOMPARE(FormPimMain->Engine.DelayCount, 1);

    enterPanel();
    QVERIFY(!pauseTimerOn());
    QVERIFY(!scrollTimerOn());
    QCOMPARE(FormPimMain->Engine.DelayCount, 1);
    verifyShownRunning(true);

    leavePanel();
    QVERIFY(pauseTimerOn());
    QVERIFY(!scrollTimerOn());
    QCOMPARE(FormPimMain->Engine.DelayCount, 1);
    pauseTick();
    QVERIFY(scrollTimerOn());
    QVERIFY(!pauseTimerOn());
    tick();
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("B"));

    // Held again after the pause was over: the scroll timer is what comes back.
    enterPanel();
    QVERIFY(!scrollTimerOn());
    leavePanel();
    QVERIFY(scrollTimerOn());
    QVERIFY(!pauseTimerOn());
}

void TstPimMainHover::startStopWhileHeld_data()
{
    QTest::addColumn<bool>("viaMenu");
    QTest::newRow("button's handler") << false;
    QTest::newRow("menu item") << true;
}

// Stop while held stops for good: the pointer leaving starts nothing. Start while the pointer
// rests on the panel shows the display running and holds it at once.
void TstPimMainHover::startStopWhileHeld()
{
    QFETCH(bool, viaMenu);
    const auto startStopCommand = [viaMenu] {
        if (viaMenu)
            FormPimMain->ItemScrStartStopClick(nullptr);
        else
            FormPimMain->SpeedBtnStartStopClic(FormPimMain->SpeedBtnStartStop);
    };
    FormPimMain->show();
    startInMode(1);
    enterPanel();
    QVERIFY(held());

    startStopCommand();
    verifyShownRunning(false);
    QVERIFY(!held());
    leavePanel();
    QVERIFY(!scrollTimerOn());
    QVERIFY(!pauseTimerOn());

    enterPanel();
    QVERIFY(!held());
    startStopCommand();
    verifyShownRunning(true);
    QVERIFY(held());
    QVERIFY(!scrollTimerOn());
    leavePanel();
    QVERIFY(scrollTimerOn());
    verifyShownRunning(true);
}

// A reset while held leaves the display reset; a mode change restarts it, held again since
// the pointer is still there.
void TstPimMainHover::resetAndModeChangeWhileHeld()
{
    startInMode(0);
    enterPanel();
    FormPimMain->ItemScrH3Click(nullptr);
    QCOMPARE(FormPimMain->Engine.ScrMode, 2);
    verifyShownRunning(true);
    QVERIFY(held());
    QVERIFY(!scrollTimerOn());

    FormPimMain->ItemScrResetClick(nullptr);
    verifyShownRunning(false);
    QVERIFY(!held());
    leavePanel();
    QVERIFY(!scrollTimerOn());
    QVERIFY(!pauseTimerOn());
}

void TstPimMainHover::popupMenuOverHeldPanel_data()
{
    QTest::addColumn<bool>("closesOverPanel");
    QTest::newRow("closed with the pointer on the panel") << true;
    QTest::newRow("closed with the pointer elsewhere") << false;
}

// The menu takes the pointer: the leave that its opening brings keeps the display held; where
// the pointer is when the menu closes decides.
void TstPimMainHover::popupMenuOverHeldPanel()
{
    QFETCH(bool, closesOverPanel);
    FormPimMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormPimMain));
    const QPoint onPanel = FormPimMain->PanelMsg->mapToGlobal(QPoint(10, 10));
    QCursor::setPos(onPanel);
    startInMode(0);
    enterPanel();
    QVERIFY(held());

    FormPimMain->PopupMenu1->popup(onPanel);
    QVERIFY(FormPimMain->PopupMenu1->isVisible());
    leavePanel();
    QVERIFY(held());
    QCursor::setPos(closesOverPanel ? onPanel : FormPimMain->mapToGlobal(QPoint(-50, -50)));
    FormPimMain->PopupMenu1->hide();
    QCOMPARE(held(), closesOverPanel);
    QCOMPARE(scrollTimerOn(), !closesOverPanel);
    verifyShownRunning(true);
}

// A minimised window has no panel under the pointer: the display goes on, and after the
// restore it stays running until the pointer comes back.
void TstPimMainHover::minimisedWhileHeld()
{
    FormPimMain->show();
    startInMode(0);
    enterPanel();
    QVERIFY(held());
    FormPimMain->ItemMinClick(nullptr);
    QTRY_VERIFY(FormPimMain->isMinimized());
    QVERIFY(!held());
    QVERIFY(scrollTimerOn());
    verifyShownRunning(true);
    FormPimMain->ItemNormalClick(nullptr);
    QTRY_VERIFY(!FormPimMain->isMinimized());
    QVERIFY(scrollTimerOn());
    enterPanel();
    QVERIFY(held());
}

void TstPimMainHover::wheelSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QList<int>>("steps"); // the step after each event
    QTest::newRow("one notch up") << 8 << QList<int> {120} << QList<int> {10};
    QTest::newRow("one notch down") << 8 << QList<int> {-120} << QList<int> {6};
    QTest::newRow("two notches in one event") << 8 << QList<int> {240} << QList<int> {12};
    QTest::newRow("high resolution, parts of a notch")
        << 8 << QList<int> {40, 40, 40, 60} << QList<int> {8, 8, 10, 10};
    QTest::newRow("part of a notch dropped when turning back")
        << 8 << QList<int> {90, -60, -60} << QList<int> {8, 8, 6};
    QTest::newRow("up at the upper bound") << 100 << QList<int> {120} << QList<int> {100};
    QTest::newRow("up to the bound from 99")
        << 99 << QList<int> {120, 120} << QList<int> {100, 100};
    QTest::newRow("down at the lower bound") << 1 << QList<int> {-120} << QList<int> {1};
    QTest::newRow("down to the bound and back")
        << 3 << QList<int> {-120, -120, 120} << QList<int> {1, 1, 3};
}

// Each whole notch is one click of a speed button: the same steps, bounds, disabled buttons
// and hints, and no INI write; the wheel works over the panel's labels too.
void TstPimMainHover::wheelSteps()
{
    QFETCH(int, from);
    QFETCH(QList<int>, deltas);
    QFETCH(QList<int>, steps);
    WriteSCRINTDOT(from);
    reset();
    for (qsizetype i = 0; i < deltas.size(); ++i) {
        wheel(i % 2 ? static_cast<QWidget*>(FormPimMain->LabelMsgStr) : FormPimMain->PanelMsg,
              deltas.at(i));
        const int step = steps.at(i);
        QCOMPARE(FormPimMain->Engine.ScrStep, step);
        QCOMPARE(FormPimMain->SpeedBtnUp->isEnabled(), step < 100);
        QCOMPARE(FormPimMain->SpeedBtnDown->isEnabled(), step > 1);
        QCOMPARE(FormPimMain->SpeedBtnUp->Hint(),
                 QStringLiteral("ｽｸﾛｰﾙ速度を上げる[%1]").arg(step));
        QCOMPARE(FormPimMain->SpeedBtnDown->Hint(),
                 QStringLiteral("ｽｸﾛｰﾙ速度を下げる[%1]").arg(step));
    }
    QCOMPARE(ReadSCRINTDOT(), from);
}

QTEST_MAIN(TstPimMainHover)
#include "tst_pimmain_hover.moc"
