// The pace of the display: the speed buttons and their auto-repeat, arming the scroll timer,
// and the pause between lines, driven by calling the timers' handlers directly.
#include "pimmain_fixture.h"

#include <limits>

using namespace PimMainTesting;

class TstPimMainPacing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { createForms(); }
    void cleanup() { destroyForms(); }

    void stepBounds_data();
    void stepBounds();
    void backFromBound_data();
    void backFromBound();
    void autoRepeat_data();
    void autoRepeat();
    void pointerLeavesButton_data();
    void pointerLeavesButton();
    void moveWithoutRepeatChangesNothing();
    void stepChangeDuringFlight();
    void intervalBelowTen();
    void pauseBetweenLines_data();
    void pauseBetweenLines();
    void hugePauseSaturates();
    void stringModeHasNoPause();
    void stopAndStartDuringPause();
    void resetDuringPause();
    void stopAndStartWithoutPause();
    void resetEndsWithTimersOff_data();
    void resetEndsWithTimersOff();
    void realTimerPausesItself();
};

void TstPimMainPacing::stepBounds_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QList<int>>("steps");
    QList<int> upFrom8, upFrom7;
    for (int s = 10; s <= 100; s += 2)
        upFrom8 << s;
    for (int s = 9; s <= 99; s += 2)
        upFrom7 << s;
    upFrom8 << 100;
    upFrom7 << 100 << 100;
    QTest::newRow("up from 8") << 8 << true << upFrom8;
    QTest::newRow("up from 7") << 7 << true << upFrom7;
    QTest::newRow("down from 8") << 8 << false << QList<int> {6, 4, 2, 1, 1};
    QTest::newRow("down from 7") << 7 << false << QList<int> {5, 3, 1, 1};
    QTest::newRow("down from 3") << 3 << false << QList<int> {1};
    QTest::newRow("down from 2") << 2 << false << QList<int> {1};
    QTest::newRow("up from 98") << 98 << true << QList<int> {100};
    QTest::newRow("up from 99") << 99 << true << QList<int> {100};
}

// Each click moves the step by two, clamped to 1..100; the button at its bound is disabled,
// and both hints always carry the current step.
void TstPimMainPacing::stepBounds()
{
    QFETCH(int, from);
    QFETCH(bool, up);
    QFETCH(QList<int>, steps);
    WriteSCRINTDOT(from);
    reset();
    TSpeedButton* button = up ? FormPimMain->SpeedBtnUp : FormPimMain->SpeedBtnDown;
    TSpeedButton* other = up ? FormPimMain->SpeedBtnDown : FormPimMain->SpeedBtnUp;
    for (int expected : steps) {
        if (up)
            FormPimMain->SpeedBtnUpClick(nullptr);
        else
            FormPimMain->SpeedBtnDownClick(nullptr);
        QCOMPARE(FormPimMain->Engine.ScrStep, expected);
        QCOMPARE(FormPimMain->SpeedBtnUp->Hint(),
                 QStringLiteral("ｽｸﾛｰﾙ速度を上げる[%1]").arg(expected));
        QCOMPARE(FormPimMain->SpeedBtnDown->Hint(),
                 QStringLiteral("ｽｸﾛｰﾙ速度を下げる[%1]").arg(expected));
        QCOMPARE(button->isEnabled(), expected != (up ? 100 : 1));
        QVERIFY(other->isEnabled());
    }
    QCOMPARE(ReadSCRINTDOT(), from); // the buttons never write the step
}

void TstPimMainPacing::backFromBound_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("back");
    QTest::newRow("from 100 down") << 100 << true << 98;
    QTest::newRow("from 1 up") << 1 << false << 3;
}

void TstPimMainPacing::backFromBound()
{
    QFETCH(int, from);
    QFETCH(bool, up);
    QFETCH(int, back);
    WriteSCRINTDOT(from);
    reset();
    TSpeedButton* bound = up ? FormPimMain->SpeedBtnUp : FormPimMain->SpeedBtnDown;
    QVERIFY(!bound->isEnabled());
    if (up)
        FormPimMain->SpeedBtnDownClick(nullptr);
    else
        FormPimMain->SpeedBtnUpClick(nullptr);
    QCOMPARE(FormPimMain->Engine.ScrStep, back);
    QVERIFY(bound->isEnabled());
}

void TstPimMainPacing::autoRepeat_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("afterClick");
    QTest::newRow("holding up from 8") << false << 8 << QList<int> {10, 12, 14, 16, 18} << 20;
    QTest::newRow("holding down from 20") << true << 20 << QList<int> {18, 16, 14, 12} << 10;
    QTest::newRow("holding up into the bound")
        << false << 94 << QList<int> {96, 98, 100, 100, 100} << 100;
}

// A held button changes the step 500 ms after the press, again 500 ms later and then every
// 55 ms; the release ends the repeat and its click changes the step once more.
void TstPimMainPacing::autoRepeat()
{
    QFETCH(bool, down);
    QFETCH(int, from);
    QFETCH(QList<int>, steps);
    QFETCH(int, afterClick);
    WriteSCRINTDOT(from);
    reset();
    TTimer* repeat = FormPimMain->TimerUpDn;
    if (down)
        FormPimMain->SpeedBtnDownMouseDown(nullptr);
    else
        FormPimMain->SpeedBtnUpMouseDown(nullptr);
    QVERIFY(repeat->Enabled());
    QCOMPARE(repeat->Interval(), 500);
    QCOMPARE(FormPimMain->RepeatDown, down);
    QCOMPARE(FormPimMain->RepeatCount, 0);
    QCOMPARE(FormPimMain->Engine.ScrStep, from);

    const QList<int> intervals {500, 55, 55, 55, 55};
    for (int n = 0; n < steps.size(); ++n) {
        FormPimMain->TimerUpDnTimer(nullptr);
        QCOMPARE(FormPimMain->Engine.ScrStep, steps.at(n));
        QCOMPARE(repeat->Interval(), intervals.at(n));
        QCOMPARE(FormPimMain->RepeatCount, n + 1);
        QVERIFY(repeat->Enabled());
    }

    if (down) {
        FormPimMain->SpeedBtnDownMouseUp(nullptr);
        QVERIFY(!repeat->Enabled());
        QCOMPARE(repeat->Interval(), 0);
        FormPimMain->SpeedBtnDownClick(nullptr);
    } else {
        FormPimMain->SpeedBtnUpMouseUp(nullptr);
        QVERIFY(!repeat->Enabled());
        QCOMPARE(repeat->Interval(), 0);
        FormPimMain->SpeedBtnUpClick(nullptr);
    }
    QCOMPARE(FormPimMain->Engine.ScrStep, afterClick);
}

void TstPimMainPacing::pointerLeavesButton_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<QPoint>("offset"); // from the button's bottom right corner, or absolute
    QTest::addColumn<bool>("fromCorner");
    QTest::addColumn<bool>("ends");
    for (bool down : {false, true}) {
        const char* name = down ? "down" : "up";
        QTest::addRow("%s, top left corner", name) << down << QPoint(0, 0) << false << false;
        QTest::addRow("%s, bottom right corner", name) << down << QPoint(0, 0) << true << false;
        QTest::addRow("%s, left of it", name) << down << QPoint(-1, 5) << false << true;
        QTest::addRow("%s, above it", name) << down << QPoint(5, -1) << false << true;
        QTest::addRow("%s, right of it", name) << down << QPoint(1, 0) << true << true;
        QTest::addRow("%s, below it", name) << down << QPoint(0, 1) << true << true;
    }
}

// A point on the edges counts as inside; leaving the button ends the repeat for good.
void TstPimMainPacing::pointerLeavesButton()
{
    QFETCH(bool, down);
    QFETCH(QPoint, offset);
    QFETCH(bool, fromCorner);
    QFETCH(bool, ends);
    reset();
    TSpeedButton* button = down ? FormPimMain->SpeedBtnDown : FormPimMain->SpeedBtnUp;
    QVERIFY(button->width() > 0 && button->height() > 0);
    const QPoint at = fromCorner ? QPoint(button->width(), button->height()) + offset : offset;
    auto move = [&](QPoint p) {
        if (down)
            FormPimMain->SpeedBtnDownMouseMove(nullptr, p.x(), p.y());
        else
            FormPimMain->SpeedBtnUpMouseMove(nullptr, p.x(), p.y());
    };
    if (down)
        FormPimMain->SpeedBtnDownMouseDown(nullptr);
    else
        FormPimMain->SpeedBtnUpMouseDown(nullptr);
    move(at);
    QCOMPARE(FormPimMain->TimerUpDn->Enabled(), !ends);
    QCOMPARE(FormPimMain->TimerUpDn->Interval(), ends ? 0 : 500);
    move(QPoint(1, 1)); // coming back does not resume it
    QCOMPARE(FormPimMain->TimerUpDn->Enabled(), !ends);
}

void TstPimMainPacing::moveWithoutRepeatChangesNothing()
{
    reset();
    TTimer* repeat = FormPimMain->TimerUpDn;
    repeat->SetEnabled(false);
    repeat->SetInterval(1000);
    FormPimMain->SpeedBtnUpMouseMove(nullptr, -10, -10);
    FormPimMain->SpeedBtnDownMouseMove(nullptr, 1000, 1000);
    QCOMPARE(repeat->Interval(), 1000);
    QVERIFY(!repeat->Enabled());
}

// The next tick after a click moves by the new step.
void TstPimMainPacing::stepChangeDuringFlight()
{
    setMessageLines({"AB"});
    startInMode(1);
    THSLabel* chr = FormPimMain->LabelMsgChr;
    const int right = panel().right;
    tick();
    QCOMPARE(chr->Left(), right - 8);
    FormPimMain->SpeedBtnUpClick(nullptr);
    tick();
    QCOMPARE(chr->Left(), right - 18);
    FormPimMain->SpeedBtnDownClick(nullptr);
    FormPimMain->SpeedBtnDownClick(nullptr);
    tick();
    QCOMPARE(chr->Left(), right - 24);

    // Stop and Start keep the changed step; the reset brings back SCRINTDOT.
    startStop();
    startStop();
    QCOMPARE(FormPimMain->Engine.ScrStep, 6);
    reset();
    QCOMPARE(FormPimMain->Engine.ScrStep, 8);
}

void TstPimMainPacing::intervalBelowTen()
{
    WriteSCRINTTIM(3);
    setMessageLines({"A"});
    reset();
    startStop();
    QVERIFY(scrollTimerOn());
    QCOMPARE(FormPimMain->MMTimerScrMsg->Interval(), 10);
    startStop();
    QVERIFY(!scrollTimerOn());
}

void TstPimMainPacing::pauseBetweenLines_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scrldelay");
    QTest::addColumn<int>("delayTicks");
    for (int mode : {1, 2, 4}) {
        QTest::addRow("mode %d, SCRLDELAY 0", mode) << mode << 0 << 0;
        QTest::addRow("mode %d, SCRLDELAY 2", mode) << mode << 2 << 4;
        QTest::addRow("mode %d, SCRLDELAY 3", mode) << mode << 3 << 6;
        QTest::addRow("mode %d, SCRLDELAY -1", mode) << mode << -1 << -2;
    }
}

// The scroll timer stops in the tick that completes a line; the pause timer then counts
// DelayTicks half-second ticks and at the last one switches the scroll timer on again; the
// tick after that starts the next line.
void TstPimMainPacing::pauseBetweenLines()
{
    QFETCH(int, mode);
    QFETCH(int, scrldelay);
    QFETCH(int, delayTicks);
    WriteSCRLDELAY(scrldelay);
    setMessageLines({"A", "BC"});
    startInMode(mode);
    QCOMPARE(FormPimMain->Engine.DelayTicks, delayTicks);
    QCOMPARE(FormPimMain->Engine.DelayCount, -1);
    QCOMPARE(FormPimMain->TimerLineDelay->Interval(), 500);
    QVERIFY(!pauseTimerOn());

    for (int n = 0; n < 1000 && FormPimMain->Engine.DelayCount < 0; ++n)
        tick();
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("A"));
    QCOMPARE(FormPimMain->Engine.DelayCount, 0);
    if (delayTicks > 0) {
        QVERIFY(!scrollTimerOn());
        QVERIFY(pauseTimerOn());
        for (int n = 1; n < delayTicks; ++n) {
            pauseTick();
            QCOMPARE(FormPimMain->Engine.DelayCount, n);
            QVERIFY(!scrollTimerOn());
            QVERIFY(pauseTimerOn());
        }
        pauseTick();
        QCOMPARE(FormPimMain->Engine.DelayCount, delayTicks);
        QCOMPARE(FormPimMain->MMTimerScrMsg->Interval(), 5000);
    }
    QVERIFY(scrollTimerOn());
    QVERIFY(!pauseTimerOn());
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("A"));

    tick();
    QCOMPARE(FormPimMain->Engine.DelayCount, -1);
    QCOMPARE(FormPimMain->Engine.LineIndex, 1);
    QCOMPARE(FormPimMain->Engine.ChrCount, 2);
    if (mode == 2)
        QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("B"));
    else
        QCOMPARE(FormPimMain->LabelMsgChr->Caption(), QByteArray("B"));
}

void TstPimMainPacing::hugePauseSaturates()
{
    WriteSCRLDELAY(std::numeric_limits<std::int32_t>::max());
    reset();
    QCOMPARE(FormPimMain->Engine.DelayTicks, std::numeric_limits<std::int32_t>::max());
    WriteSCRLDELAY(std::numeric_limits<std::int32_t>::min());
    reset();
    QCOMPARE(FormPimMain->Engine.DelayTicks, std::numeric_limits<std::int32_t>::min());
}

void TstPimMainPacing::stringModeHasNoPause()
{
    WriteSCRLDELAY(3);
    setMessageLines({"A", "B"});
    startInMode(0);
    for (int n = 0; n < 200; ++n) {
        tick();
        QCOMPARE(FormPimMain->Engine.DelayCount, -1);
        QVERIFY(scrollTimerOn());
        QVERIFY(!pauseTimerOn());
    }
}

// Stopped during a pause, the display keeps the count; Start resumes the pause timer without
// arming the scroll timer (nor reading SCRINTTIM), and the pause ends as usual.
void TstPimMainPacing::stopAndStartDuringPause()
{
    WriteSCRLDELAY(2);
    setMessageLines({"A", "B"});
    startInMode(2);
    tick();
    QCOMPARE(FormPimMain->Engine.DelayCount, 0);
    pauseTick(2);
    QCOMPARE(FormPimMain->Engine.DelayCount, 2);

    startStop();
    QVERIFY(!running());
    QVERIFY(!scrollTimerOn());
    QVERIFY(!pauseTimerOn());
    QCOMPARE(FormPimMain->Engine.DelayCount, 2);

    WriteSCRINTTIM(700);
    startStop();
    QVERIFY(running());
    QVERIFY(pauseTimerOn());
    QVERIFY(!scrollTimerOn());
    QCOMPARE(FormPimMain->Engine.DelayCount, 2);

    pauseTick();
    QVERIFY(!scrollTimerOn());
    pauseTick();
    QVERIFY(scrollTimerOn());
    QVERIFY(!pauseTimerOn());
    QCOMPARE(FormPimMain->MMTimerScrMsg->Interval(), 5000);
    tick();
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("B"));
}

void TstPimMainPacing::resetDuringPause()
{
    WriteSCRLDELAY(2);
    setMessageLines({"A", "B"});
    startInMode(2);
    tick();
    pauseTick();
    QCOMPARE(FormPimMain->Engine.DelayCount, 1);
    reset();
    QCOMPARE(FormPimMain->Engine.DelayCount, -1);
    QVERIFY(!pauseTimerOn());
    QVERIFY(!scrollTimerOn());
    QCOMPARE(FormPimMain->Engine.LineIndex, 0);
    startStop();
    QVERIFY(scrollTimerOn());
    QVERIFY(!pauseTimerOn());
    tick();
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("A"));
}

// With no pause, Stop and Start between the completing tick and the next one go through the
// pause timer: one pause tick switches the scroll timer on again, with its old interval.
void TstPimMainPacing::stopAndStartWithoutPause()
{
    setMessageLines({"A", "B"});
    startInMode(2);
    tick();
    QCOMPARE(FormPimMain->Engine.DelayCount, 0);
    QVERIFY(scrollTimerOn());
    startStop();
    WriteSCRINTTIM(700);
    startStop();
    QVERIFY(!scrollTimerOn());
    QVERIFY(pauseTimerOn());
    pauseTick();
    QVERIFY(scrollTimerOn());
    QVERIFY(!pauseTimerOn());
    QCOMPARE(FormPimMain->MMTimerScrMsg->Interval(), 5000);
    tick();
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("B"));
}

void TstPimMainPacing::resetEndsWithTimersOff_data()
{
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<bool>("resetFirst");
    QTest::addColumn<bool>("queueStart");
    QTest::addColumn<bool>("queuePause");
    QTest::newRow("running, the last pause tick waiting") << false << false << false << true;
    QTest::newRow("reset, a click on Start waiting") << true << true << true << false;
    QTest::newRow("stopped in a pause, Start and the last pause tick waiting")
        << true << false << true << true;
}

// Whatever the reset's processing of waiting events handles, it ends stopped, with both the
// scroll and the pause timer off.
void TstPimMainPacing::resetEndsWithTimersOff()
{
    QFETCH(bool, stopFirst);
    QFETCH(bool, resetFirst);
    QFETCH(bool, queueStart);
    QFETCH(bool, queuePause);
    WriteSCRLDELAY(1);
    setMessageLines({"A", "B"});
    startInMode(2);
    tick();
    pauseTick();
    QCOMPARE(FormPimMain->Engine.DelayCount, 1); // one pause tick left
    if (stopFirst)
        startStop();
    if (resetFirst)
        reset();

    TFormPimMain* f = FormPimMain;
    int handled = 0;
    if (queueStart) {
        QMetaObject::invokeMethod(
            f,
            [&handled, f] {
                f->SpeedBtnStartStopClic(nullptr);
                ++handled;
            },
            Qt::QueuedConnection);
    }
    bool armedByPause = false;
    if (queuePause) {
        QMetaObject::invokeMethod(
            f,
            [&handled, &armedByPause, f] {
                f->TimerLineDelayTimer(nullptr);
                armedByPause = f->MMTimerScrMsg->Enabled() != 0;
                ++handled;
            },
            Qt::QueuedConnection);
    }
    reset();
    QCOMPARE(handled, int(queueStart) + int(queuePause));
    QCOMPARE(armedByPause, queuePause); // the waiting pause tick did arm the scroll timer
    QVERIFY(!scrollTimerOn());
    QVERIFY(!pauseTimerOn());
    QCOMPARE(FormPimMain->Engine.DelayCount, -1);
    QCOMPARE(FormPimMain->SpeedBtnStartStop->Caption(), QStringLiteral("S&TART"));
    QVERIFY(!FormPimMain->SpeedBtnReset->isEnabled());
    QCOMPARE(Application::Title(), FormPimMain->SavedTitle);
}

// With the real timers: the tick that completes a line switches its own timer off and the
// pause timer on without waiting for itself; the pause then restarts the scroll timer.
void TstPimMainPacing::realTimerPausesItself()
{
    WriteSCRINTTIM(10);
    WriteSCRLDELAY(1);
    setMessageLines({"A", "B"});
    startInMode(2);
    // Each line pauses a second, so the pause is seen however the polling falls.
    QTRY_VERIFY(pauseTimerOn());
    QVERIFY(!scrollTimerOn());
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("A"));
    QTRY_COMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("B"));
    startStop();
    QVERIFY(!scrollTimerOn());
    QVERIFY(!pauseTimerOn());
}

QTEST_MAIN(TstPimMainPacing)
#include "tst_pimmain_pacing.moc"
