// TTimer: an ordinary window timer. It ticks on the GUI thread while it is enabled and its
// interval is above zero; any change of Enabled or Interval while it runs starts a fresh
// period, as the form library's timer does. An exception thrown by OnTimer is shown in the
// general error box and the timer goes on. Its ticks are due on a fixed schedule from the
// (re)start, tick n at n x Interval.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class QTimer;

class TTimer : public QObject {
public:
    // Created enabled with an interval of 1000 ms, like the form library's timer; owners
    // usually set both before the first tick can arrive.
    explicit TTimer(QObject* owner = nullptr);
    ~TTimer() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    int Interval() const { return m_interval; }
    void SetInterval(int ms);

    std::function<void(QObject* Sender)> OnTimer;

    // While held nothing is armed and the schedule stays; let go, the timer ticks at the next
    // deadline ahead (ticks not run meanwhile are dropped).
    void SetHeld(bool held);
    bool Armed() const;
    // The deadline of the next tick on the program's monotonic clock (platform/mmsystem.h),
    // in nanoseconds; the largest value while the timer does not run.
    std::int64_t NextDeadline() const;
    // Runs the tick of NextDeadline at once, as if it had come on time: what its handler
    // starts counts from that deadline.
    void RunDueTick();

private:
    bool runs() const { return m_enabled && m_interval > 0; }
    std::int64_t dueIndex() const;
    void update();
    void arm();
    void fire();
    void callHandler();

    QTimer* m_timer;
    bool m_enabled = true;
    bool m_held = false;
    int m_interval = 1000;
    std::int64_t m_start = 0; // when the schedule began
    std::int64_t m_done = 0; // the last tick that ran or was dropped
};
