// TMMTimer calls its OnTimer handler every Interval milliseconds, paced by the periodic timer
// service (platform/mmsystem.h) rather than by window-message timers.
//
// The service's thread only posts each tick to the thread the component lives in (the GUI
// thread); the handler runs there, under the process-wide timer lock that serialises the
// handlers of all instances. A tick handed over before the timer was disabled, restarted or
// destroyed is dropped, and while one tick waits to be delivered further ones are not queued.
// A tick that comes while a handler is running on the same thread (a handler that processes
// events) is dropped too, so that every tick runs to completion on its own. An exception from
// a handler is shown by Application::ShowCurrentException, and the timer goes on.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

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
    // The service's identifier of the running event; a new one at every start, 0 when stopped.
    std::uint32_t EventId() const { return m_eventId; }
    // True while a tick of the running event waits to be delivered.
    bool TickPending() const;

    // The lock held around every handler call. Created on first use and never destroyed.
    static std::mutex& TimerLock();

protected:
    bool event(QEvent* event) override;

private:
    struct TickRecord;
    static void TimerTickProc(std::uint32_t uTimerID, std::uint32_t uMsg, std::uintptr_t dwUser,
                              std::uintptr_t dw1, std::uintptr_t dw2);
    void deliverTick(std::uint64_t generation);
    void stopEvent();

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
};
