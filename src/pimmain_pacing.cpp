// The pace of the display: the speed buttons with their auto-repeat, arming and stopping the
// scroll timer, and the pause between two lines of the character modes, counted in
// half-second ticks of TimerLineDelay while the scroll timer is off.

#include "pimmain.h"

#include "components/mmtimer.h"
#include "settings/inisettings.h"
#include "widgets/speedbutton.h"
#include "widgets/ttimer.h"

#include <algorithm>
#include <limits>

void TFormPimMain::SpeedBtnUpClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    ScrStep += 2;
    if (ScrStep >= 100) {
        ScrStep = 100;
        SpeedBtnUp->setEnabled(false);
    } else if (!SpeedBtnDown->isEnabled()) {
        SpeedBtnDown->setEnabled(true);
    }
    SetSpeedHints();
}

void TFormPimMain::SpeedBtnDownClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    ScrStep -= 2;
    if (ScrStep <= 1) {
        ScrStep = 1;
        SpeedBtnDown->setEnabled(false);
    } else if (!SpeedBtnUp->isEnabled()) {
        SpeedBtnUp->setEnabled(true);
    }
    SetSpeedHints();
}

void TFormPimMain::SetSpeedHints()
{
    SpeedBtnUp->SetHint(QStringLiteral("ｽｸﾛｰﾙ速度を上げる[%1]").arg(ScrStep));
    SpeedBtnDown->SetHint(QStringLiteral("ｽｸﾛｰﾙ速度を下げる[%1]").arg(ScrStep));
}

void TFormPimMain::CheckStepBounds()
{
    if (ScrStep >= 100) {
        ScrStep = 100;
        SpeedBtnUp->setEnabled(false);
    } else {
        SpeedBtnUp->setEnabled(true);
    }
    if (ScrStep <= 1) {
        ScrStep = 1;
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
    if (DelayCount >= 0)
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
    // Two ticks a second; a value too large for the count saturates instead of wrapping.
    const std::int64_t ticks = 2 * std::int64_t(ReadSCRLDELAY());
    DelayTicks = std::int32_t(std::clamp<std::int64_t>(
        ticks, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    DelayCount = -1;
}

void TFormPimMain::EndOfLine()
{
    DelayCount = 0;
    if (DelayTicks > 0) {
        // Runs within the scroll timer's own tick; the timer only drops its later ticks.
        MMTimerScrMsg->SetEnabled(0);
        TimerLineDelay->SetEnabled(true);
    }
}

bool TFormPimMain::TakeLineEnd()
{
    const bool ended = DelayCount >= 0;
    DelayCount = -1;
    return ended;
}

void TFormPimMain::TimerLineDelayTimer(QObject* Sender)
{
    Q_UNUSED(Sender);
    if (DelayCount >= 0) {
        if (DelayCount < std::numeric_limits<std::int32_t>::max())
            ++DelayCount;
        if (DelayCount < DelayTicks)
            return;
        MMTimerScrMsg->SetEnabled(1);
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
    if (DelayCount >= 0 && !TimerLineDelay->Enabled())
        TimerLineDelay->SetEnabled(true);
}
