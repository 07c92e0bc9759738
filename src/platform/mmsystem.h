// A periodic timer service in place of the Windows multimedia timer. Each event ticks on a
// thread of its own, on absolute deadlines of the monotonic clock (tick n at start + n x delay;
// a late tick is not made up by a burst), with the resolution as the thread's timer slack.
// timeKillEvent from another thread returns only when no callback of the event runs any more;
// from inside the event's own callback it does not wait for itself.
#pragma once

#include <cstdint>

struct TIMECAPS {
    std::uint32_t wPeriodMin;
    std::uint32_t wPeriodMax;
};

using LPTIMECALLBACK = void (*)(std::uint32_t uTimerID, std::uint32_t uMsg, std::uintptr_t dwUser,
                                std::uintptr_t dw1, std::uintptr_t dw2);

constexpr std::uint32_t TIMERR_NOERROR = 0;
constexpr std::uint32_t TIMERR_NOCANDO = 97;
constexpr std::uint32_t TIME_ONESHOT = 0;
constexpr std::uint32_t TIME_PERIODIC = 1;

std::uint32_t timeGetDevCaps(TIMECAPS* caps, std::uint32_t size);
std::uint32_t timeBeginPeriod(std::uint32_t period);
std::uint32_t timeEndPeriod(std::uint32_t period);
// Returns the event's identifier (never 0), or 0 when the event cannot be created.
std::uint32_t timeSetEvent(std::uint32_t delay, std::uint32_t resolution, LPTIMECALLBACK callback,
                           std::uintptr_t user, std::uint32_t eventType);
std::uint32_t timeKillEvent(std::uint32_t timerId);

// Milliseconds since the system started, wrapping at 2^32.
std::uint32_t GetTickCount();
