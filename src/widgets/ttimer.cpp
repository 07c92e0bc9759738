/*
 * Drives a single-shot QTimer along a schedule held in m_start and m_done: each deadline is
 * computed from the start, not from the previous tick, so lateness does not add up. update()
 * restarts the schedule, arm() waits for the next deadline, and fire() advances m_done, re-arms
 * and calls the handler.
 */
#include "widgets/ttimer.h"

#include "platform/mmsystem.h"
#include "widgets/application.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t NsPerMs = 1'000'000;

} // namespace

TTimer::TTimer(QObject* owner) : QObject(owner), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    // Each tick arms the next one on the schedule, so that the ticks keep to it.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TTimer::fire);
    update();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

void TTimer::SetInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = ms;
    update();
}

void TTimer::SetHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held) {
        m_timer->stop();
    } else if (runs()) {
        // Never steps back: m_done may already be ahead if RunDueTick ran meanwhile.
        m_done = std::max(m_done, dueIndex());
        arm();
    }
}

bool TTimer::Armed() const
{
    return m_timer->isActive();
}

std::int64_t TTimer::NextDeadline() const
{
    if (!runs())
        return std::numeric_limits<std::int64_t>::max();
    return m_start + (m_done + 1) * std::int64_t(m_interval) * NsPerMs;
}

std::int64_t TTimer::dueIndex() const
{
    // Divides by the interval, so call it only while runs() holds.
    return (MMSystem::MonotonicNs() - m_start) / (std::int64_t(m_interval) * NsPerMs);
}

void TTimer::update()
{
    m_timer->stop();
    m_start = MMSystem::ScheduleNow();
    m_done = 0;
    if (runs())
        arm();
}

void TTimer::arm()
{
    if (m_held)
        return;
    const std::int64_t left = NextDeadline() - MMSystem::MonotonicNs();
    // Rounded up so as not to wake before the deadline: 1.2 ms left waits 2 ms, a passed deadline
    // 0.
    m_timer->start(int(std::max<std::int64_t>(0, (left + NsPerMs - 1) / NsPerMs)));
}

void TTimer::fire()
{
    // Late ticks merge: with m_done at 1 and 3.4 intervals gone it becomes 3, and the handler runs
    // once.
    m_done = std::max(m_done + 1, dueIndex());
    // Armed before the handler runs, so a handler that disables the timer has the last word.
    arm();
    callHandler();
}

void TTimer::RunDueTick()
{
    if (!runs())
        return;
    const std::int64_t deadline = NextDeadline();
    // Counted before the handler, which may restart the schedule and reset m_done.
    ++m_done;
    const MMSystem::ScheduleTime at(deadline);
    callHandler();
}

void TTimer::callHandler()
{
    if (!OnTimer)
        return;
    try {
        OnTimer(this);
    } catch (...) {
        Application::ShowCurrentException();
    }
}
