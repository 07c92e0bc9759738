// TMMTimer calls its OnTimer handler every Interval milliseconds, on absolute deadlines of the
// monotonic clock (tick n at start + n x Interval), rather than by window-message timers.
//
// The deadlines are a timer file descriptor (platform/mmsystem.h) that the event loop of the
// thread the component lives in (the GUI thread) watches: that thread alone wakes at each
// deadline and runs the handler, under the process-wide timer lock that serialises the handlers
// of all instances. A tick that fell due before the timer was disabled, restarted or destroyed
// is dropped, and the ticks a busy thread missed come as one, not as a burst. A tick that comes
// while a handler is running on the same thread (a handler that processes events) is dropped
// too, so that every tick runs to completion on its own. An exception from a handler is shown
// by Application::ShowCurrentException, and the timer goes on.
//
// A held timer keeps its schedule but arms nothing, so nothing wakes for it; its owner may run
// the ticks that fell due meanwhile with RunDueTick and then let go.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;
namespace MMSystem {
class TickFd;
}

using TNotifyTimerEvent = std::function<void(QObject* Sender, std::int32_t dwTickCount)>;

class TMMTimer : public QObject {
    Q_OBJECT
public:
    explicit TMMTimer(QObject* owner = nullptr);
    ~TMMTimer() override;

    // Longbool: 0 is false, any other value true; the written value is stored unchanged.
    std::int32_t Enabled() const { return m_enabled; }
    void SetEnabled(std::int32_t value);
    std::int32_t Interval() const { return m_interval; }
    void SetInterval(std::int32_t value);
    std::int32_t Resolution() const { return m_resolution; }
    void SetResolution(std::int32_t value);
    const TNotifyTimerEvent& OnTimer() const { return m_onTimer; }
    void SetOnTimer(TNotifyTimerEvent handler); // plain store; takes effect at the next start

    // Run once a form has set all of the component's properties.
    void Loaded();
    virtual void ApplyTimerState();

    bool Running() const { return m_eventId != 0; }
    // The running event's identifier; a new one at every start, 0 when stopped.
    std::uint32_t EventId() const { return m_eventId; }
    // True while a tick of the running event waits to be delivered. A caller that asks waits
    // outside the event loop: the waiting tick is handed to the posted-event queue, so that
    // sending the posted events delivers it.
    bool TickPending() const;

    // While held nothing is armed; a running timer keeps its deadlines. Let go, it ticks at the
    // next deadline ahead: ticks not run meanwhile are dropped, as for a late thread.
    void SetHeld(bool held);
    bool Held() const { return m_held; }
    // Whether a deadline is armed with the system (a running timer that is not held).
    bool Armed() const;
    // The deadline of the next tick on the program's monotonic clock, in nanoseconds; none
    // (the largest value) while stopped.
    std::int64_t NextDeadline() const;
    // Runs the tick of NextDeadline at once, as if it had come on time: the timers its handler
    // starts count from that deadline. Nothing when stopped; dropped inside a handler.
    void RunDueTick();

    // The lock held around every handler call. Created on first use and never destroyed.
    static std::mutex& TimerLock();

protected:
    bool event(QEvent* event) override;

private:
    struct TickRecord;
    void deliverTick(std::uint64_t generation);
    void deliverDue();
    void runHandler();
    void arm();
    void stopEvent();
    std::int64_t dueIndex() const;

    std::uint32_t m_eventId = 0;
    std::int32_t m_enabled = 1;
    std::int32_t m_interval = 1000;
    std::int32_t m_resolution = 1000;
    TNotifyTimerEvent m_onTimer;
    // Replaced, never changed, at each start: a handler that restarts its own timer keeps
    // running on the record it was called from.
    std::shared_ptr<TickRecord> m_tick;
    std::uint32_t m_period = 0; // the value timeBeginPeriod was given for the running event
    std::uint64_t m_generation = 0; // changes at every start and stop
    std::unique_ptr<MMSystem::TickFd> m_fd; // made at the first start
    QSocketNotifier* m_notifier = nullptr;
    std::int64_t m_start = 0; // ScheduleNow() at the start; tick n is due n intervals later
    std::int64_t m_done = 0; // the last tick that ran or was dropped
    bool m_held = false;
    mutable bool m_posted = false; // a tick waits in the posted-event queue
};
