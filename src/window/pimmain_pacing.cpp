// The pace of the display: the speed buttons with their auto-repeat, arming and stopping the
// scroll timer, and the pause between two lines of the character modes, counted in
// half-second ticks of TimerLineDelay while the scroll timer is off.

#include "window/pimmain.h"

#include "components/mmtimer.h"
#include "platform/mmsystem.h"
#include "settings/inisettings.h"
#include "widgets/speedbutton.h"
#include "widgets/ttimer.h"

#include <QScopedValueRollback>
#include <algorithm>

void TFormPimMain::SpeedBtnUpClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    Engine.ScrStep += 2;
    if (Engine.ScrStep >= 100) {
        Engine.ScrStep = 100;
        SpeedBtnUp->setEnabled(false);
    } else if (!SpeedBtnDown->isEnabled()) {
        SpeedBtnDown->setEnabled(true);
    }
    SetSpeedHints();
}

void TFormPimMain::SpeedBtnDownClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    Engine.ScrStep -= 2;
    if (Engine.ScrStep <= 1) {
        Engine.ScrStep = 1;
        SpeedBtnDown->setEnabled(false);
    } else if (!SpeedBtnUp->isEnabled()) {
        SpeedBtnUp->setEnabled(true);
    }
    SetSpeedHints();
}

void TFormPimMain::SetSpeedHints()
{
    SpeedBtnUp->SetHint(tr("ｽｸﾛｰﾙ速度を上げる[%1]").arg(Engine.ScrStep));
    SpeedBtnDown->SetHint(tr("ｽｸﾛｰﾙ速度を下げる[%1]").arg(Engine.ScrStep));
}

void TFormPimMain::CheckStepBounds()
{
    if (Engine.ScrStep >= 100) {
        Engine.ScrStep = 100;
        SpeedBtnUp->setEnabled(false);
    } else {
        SpeedBtnUp->setEnabled(true);
    }
    if (Engine.ScrStep <= 1) {
        Engine.ScrStep = 1;
        SpeedBtnDown->setEnabled(false);
    } else {
        SpeedBtnDown->setEnabled(true);
    }
}

// Auto-repeat: the first change 500 ms after the press, the second 500 ms later, then one
// every 55 ms until the button is released or the pointer leaves it.
void TFormPimMain::SpeedBtnUpMouseDown(QObject* Sender)
{
    Q_UNUSED(Sender);
    RepeatDown = false;
    RepeatCount = 0;
    TimerUpDn->SetInterval(500);
    TimerUpDn->SetEnabled(true);
}

void TFormPimMain::SpeedBtnDownMouseDown(QObject* Sender)
{
    Q_UNUSED(Sender);
    RepeatDown = true;
    RepeatCount = 0;
    TimerUpDn->SetInterval(500);
    TimerUpDn->SetEnabled(true);
}

void TFormPimMain::SpeedBtnUpMouseUp(QObject* Sender)
{
    Q_UNUSED(Sender);
    TimerUpDn->SetEnabled(false);
    TimerUpDn->SetInterval(0);
}

void TFormPimMain::SpeedBtnDownMouseUp(QObject* Sender)
{
    Q_UNUSED(Sender);
    TimerUpDn->SetEnabled(false);
    TimerUpDn->SetInterval(0);
}

static bool outsideButton(const QWidget* button, int X, int Y)
{
    // The edges, both ends included, count as inside.
    return X < 0 || X > button->width() || Y < 0 || Y > button->height();
}

void TFormPimMain::SpeedBtnUpMouseMove(QObject* Sender, int X, int Y)
{
    Q_UNUSED(Sender);
    if (TimerUpDn->Enabled() && outsideButton(SpeedBtnUp, X, Y)) {
        TimerUpDn->SetEnabled(false);
        TimerUpDn->SetInterval(0);
    }
}

void TFormPimMain::SpeedBtnDownMouseMove(QObject* Sender, int X, int Y)
{
    Q_UNUSED(Sender);
    if (TimerUpDn->Enabled() && outsideButton(SpeedBtnDown, X, Y)) {
        TimerUpDn->SetEnabled(false);
        TimerUpDn->SetInterval(0);
    }
}

void TFormPimMain::TimerUpDnTimer(QObject* Sender)
{
    Q_UNUSED(Sender);
    if (RepeatDown)
        SpeedBtnDownClick(this);
    else
        SpeedBtnUpClick(this);
    if (RepeatCount == 1)
        TimerUpDn->SetInterval(55);
    ++RepeatCount;
}

void TFormPimMain::StartScrTimer()
{
    // With a line end pending the pause timer, resumed just before, restarts the scroll
    // timer when the pause is over.
    if (Engine.LineEndPending())
        return;
    MMTimerScrMsg->SetInterval(ReadSCRINTTIM());
    MMTimerScrMsg->SetEnabled(1);
}

void TFormPimMain::StopScrTimer()
{
    MMTimerScrMsg->SetEnabled(0);
}

void TFormPimMain::InitLineDelay()
{
    TimerLineDelay->SetEnabled(false);
    TimerLineDelay->SetInterval(500);
    Engine.InitLineDelay(ReadSCRLDELAY());
}

void TFormPimMain::BeginLinePause()
{
    // Runs within the scroll timer's own tick; the timer only drops its later ticks.
    MMTimerScrMsg->SetEnabled(0);
    TimerLineDelay->SetEnabled(true);
}

void TFormPimMain::TimerLineDelayTimer(QObject* Sender)
{
    Q_UNUSED(Sender);
    switch (Engine.PauseTick()) {
    case PauseTickResult::Waiting:
        return;
    case PauseTickResult::Over:
        MMTimerScrMsg->SetEnabled(1);
        break;
    case PauseTickResult::Idle:
        break;
    }
    TimerLineDelay->SetEnabled(false);
}

void TFormPimMain::PauseLineDelay()
{
    if (TimerLineDelay->Enabled())
        TimerLineDelay->SetEnabled(false);
}

void TFormPimMain::ResumeLineDelay()
{
    if (Engine.LineEndPending() && !TimerLineDelay->Enabled())
        TimerLineDelay->SetEnabled(true);
}

void TFormPimMain::HoldTicks()
{
    MMTimerScrMsg->SetHeld(true);
    TimerLineDelay->SetHeld(true);
}

void TFormPimMain::RunDueTicks()
{
    const std::int64_t now = MMSystem::MonotonicNs();
    const QScopedValueRollback catchingUp(m_catchingUp, true);
    for (int ran = 0; ran < MaxCatchUpTicks; ++ran) {
        // A tick switches the timers as it would have: a line end starts the pause, the
        // pause's end the scroll timer, each counting from the tick that did it.
        const std::int64_t scroll = MMTimerScrMsg->NextDeadline();
        const std::int64_t pause = TimerLineDelay->NextDeadline();
        if (std::min(scroll, pause) > now)
            break;
        if (scroll <= pause)
            MMTimerScrMsg->RunDueTick();
        else
            TimerLineDelay->RunDueTick();
    }
}

void TFormPimMain::CatchUpTicks()
{
    RunDueTicks();
    MMTimerScrMsg->SetHeld(false);
    TimerLineDelay->SetHeld(false);
    UpdateMsgAccessible();
}
