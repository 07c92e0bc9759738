// A periodic timer service in place of the Windows multimedia timer. Each event ticks on a
// thread of its own, on absolute deadlines of the monotonic clock (tick n at start + n x delay;
// a late tick is not made up by a burst: the next one is the first deadline still ahead).
// The thread's timer slack follows the resolution, one microsecond per millisecond, at most
// 50 microseconds, so that a coarse resolution never makes ticks visibly late.
// timeKillEvent from another thread returns only when no callback of the event runs any more;
// from inside the event's own callback it does not wait for itself. Timer periods are only
// counted: Linux has no system-wide timer resolution to raise.
//
// TickFd is the same schedule without a thread: a timer file descriptor that an event loop
// watches, so that the thread which runs the ticks is the one woken at the deadline.
#pragma once

#include <cstdint>

struct TIMECAPS {
    std::uint32_t wPeriodMin;
    std::uint32_t wPeriodMax;
};

using LPTIMECALLBACK = void (*)(std::uint32_t uTimerID, std::uint32_t uMsg, std::uintptr_t dwUser,
                                std::uintptr_t dw1, std::uintptr_t dw2);

constexpr std::uint32_t TIMERR_NOERROR = 0;
constexpr std::uint32_t MMSYSERR_INVALPARAM = 11;
constexpr std::uint32_t TIMERR_NOCANDO = 97;
constexpr std::uint32_t TIME_ONESHOT = 0;
constexpr std::uint32_t TIME_PERIODIC = 1;

// wPeriodMin 1, wPeriodMax 1000000; TIMERR_NOCANDO when caps is null or size too small.
std::uint32_t timeGetDevCaps(TIMECAPS* caps, std::uint32_t size);
// TIMERR_NOCANDO for a period outside the device range, or when ending one never begun.
std::uint32_t timeBeginPeriod(std::uint32_t period);
std::uint32_t timeEndPeriod(std::uint32_t period);
// Returns the event's identifier (never 0), or 0 when the event cannot be created: no
// callback, a delay outside the device range, or an event type other than one-shot/periodic.
std::uint32_t timeSetEvent(std::uint32_t delay, std::uint32_t resolution, LPTIMECALLBACK callback,
                           std::uintptr_t user, std::uint32_t eventType);
// MMSYSERR_INVALPARAM for an identifier that names no event (a one-shot event that has fired
// may already be gone).
std::uint32_t timeKillEvent(std::uint32_t timerId);

// Milliseconds since the system started, wrapping at 2^32.
std::uint32_t GetTickCount();

namespace MMSystem {

// How many timeBeginPeriod calls for this value have not been ended yet.
int OpenPeriods(std::uint32_t period);

// The index of the tick to wait for next, after tick `done` ran at `elapsed` nanoseconds
// after the start: done + 1, or the first later tick whose deadline is still ahead.
std::int64_t NextTickIndex(std::int64_t done, std::int64_t elapsed, std::int64_t delay);

// The monotonic clock in nanoseconds as the program's schedules see it: moved ahead by
// AdvanceClock. Deadlines given to TickFd are on this clock.
std::int64_t MonotonicNs();
// Moves the program's monotonic clock ahead, for tests that drive time; never back.
void AdvanceClock(std::int64_t ns);

// The moment a schedule that starts now starts at: MonotonicNs(), or, on this thread while a
// ScheduleTime lives, the moment it names (a catch-up running ticks that fell due earlier, so
// that the timers they switch on count from when the tick was due).
std::int64_t ScheduleNow();

class ScheduleTime {
public:
    explicit ScheduleTime(std::int64_t ns);
    ~ScheduleTime();
    ScheduleTime(const ScheduleTime&) = delete;
    ScheduleTime& operator=(const ScheduleTime&) = delete;

private:
    std::int64_t m_previous;
};

// A periodic timer file descriptor (CLOCK_MONOTONIC, absolute deadlines, non-blocking): it
// becomes readable at first, first + delay, ... with no drift, however late it is read.
class TickFd {
public:
    TickFd();
    ~TickFd();
    TickFd(const TickFd&) = delete;
    TickFd& operator=(const TickFd&) = delete;

    // -1 when the system gave no descriptor.
    int Fd() const { return m_fd; }
    bool Arm(std::int64_t first, std::int64_t delay);
    void Disarm();
    // Makes the descriptor unreadable until the next deadline; the expirations it had read.
    std::uint64_t Drain();

private:
    int m_fd = -1;
};

} // namespace MMSystem
