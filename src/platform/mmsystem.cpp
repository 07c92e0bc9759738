#include "platform/mmsystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t PeriodMin = 1;
constexpr std::uint32_t PeriodMax = 1000000;
constexpr unsigned long MaxSlackNs = 50000;

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC

struct Event {
    std::uint32_t id = 0;
    std::chrono::nanoseconds delay {};
    unsigned long slackNs = 0;
    LPTIMECALLBACK callback = nullptr;
    std::uintptr_t user = 0;
    bool periodic = false;
    Clock::time_point start;

    // Set once to end the event; the thread sleeps on it as a futex word, so that one system
    // call both waits for the deadline and hears the stop (a condition variable costs a second
    // call at every tick, and a tick is all this thread does).
    std::atomic<std::uint32_t> stop {0};
    std::atomic<bool> finished {false};
    std::thread thread;
};

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t)
              && std::atomic<std::uint32_t>::is_always_lock_free);

std::uint32_t* futexWord(std::atomic<std::uint32_t>& word)
{
    return reinterpret_cast<std::uint32_t*>(&word);
}

// Sleeps until the deadline of the monotonic clock or the stop; true when stopped.
bool sleepUntil(Event& event, Clock::time_point deadline)
{
    const auto ns
        = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    const timespec at {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    for (;;) {
        if (event.stop.load(std::memory_order_acquire))
            return true;
        // An absolute wait on CLOCK_MONOTONIC; woken early by a stop, a signal or a word that
        // changed before the call, all of which the loop checks again.
        if (syscall(SYS_futex, futexWord(event.stop), FUTEX_WAIT_BITSET_PRIVATE, 0, &at, nullptr,
                    FUTEX_BITSET_MATCH_ANY)
                == -1
            && errno == ETIMEDOUT)
            return event.stop.load(std::memory_order_acquire);
    }
}

void runEvent(Event* event)
{
    prctl(PR_SET_TIMERSLACK, event->slackNs, 0, 0, 0);
    pthread_setname_np(pthread_self(), "mmtimer");
    std::int64_t index = 1;
    for (;;) {
        // Deadlines are absolute, so time spent in callbacks never adds up to a drift.
        if (sleepUntil(*event, event->start + index * event->delay))
            break;
        event->callback(event->id, 0, event->user, 0, 0);
        if (!event->periodic)
            break;
        const auto elapsed
            = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - event->start);
        index = MMSystem::NextTickIndex(index, elapsed.count(), event->delay.count());
    }
    event->finished.store(true, std::memory_order_release);
}

class Service {
public:
    ~Service()
    {
        // At exit no event may call back into code that is being torn down.
        std::vector<std::unique_ptr<Event>> all;
        {
            std::lock_guard lock(m_mutex);
            for (auto& [id, event] : m_events)
                all.push_back(std::move(event));
            m_events.clear();
            for (auto& event : m_zombies)
                all.push_back(std::move(event));
            m_zombies.clear();
        }
        for (auto& event : all)
            stopAndJoin(*event);
    }

    std::uint32_t beginPeriod(std::uint32_t period)
    {
        if (period < PeriodMin || period > PeriodMax)
            return TIMERR_NOCANDO;
        std::lock_guard lock(m_mutex);
        ++m_periods[period];
        return TIMERR_NOERROR;
    }

    std::uint32_t endPeriod(std::uint32_t period)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_periods.find(period);
        if (it == m_periods.end())
            return TIMERR_NOCANDO;
        if (--it->second == 0)
            m_periods.erase(it);
        return TIMERR_NOERROR;
    }

    int openPeriods(std::uint32_t period)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_periods.find(period);
        return it == m_periods.end() ? 0 : it->second;
    }

    std::uint32_t setEvent(std::uint32_t delay, std::uint32_t resolution, LPTIMECALLBACK callback,
                           std::uintptr_t user, std::uint32_t eventType)
    {
        if (!callback || delay < PeriodMin || delay > PeriodMax
            || (eventType != TIME_ONESHOT && eventType != TIME_PERIODIC))
            return 0;
        auto event = std::make_unique<Event>();
        event->delay = std::chrono::milliseconds(delay);
        event->slackNs = std::clamp<unsigned long>(resolution * 1000ul, 1000, MaxSlackNs);
        event->callback = callback;
        event->user = user;
        event->periodic = eventType == TIME_PERIODIC;
        event->start = Clock::now();

        std::lock_guard lock(m_mutex);
        reapLocked();
        do
            event->id = ++m_lastId;
        while (event->id == 0 || m_events.count(event->id));
        // The map owns the event before its thread starts: a thread is never left running on
        // an event that a failed insertion would destroy. The service lock is held throughout,
        // so no one sees the entry before its thread exists.
        const std::uint32_t id = event->id;
        Event* raw = event.get();
        const auto slot = m_events.emplace(id, std::move(event)).first;
        try {
            raw->thread = std::thread(runEvent, raw);
        } catch (const std::system_error&) {
            m_events.erase(slot);
            return 0;
        }
        return id;
    }

    std::uint32_t killEvent(std::uint32_t id)
    {
        std::unique_ptr<Event> event;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_events.find(id);
            if (it == m_events.end())
                return MMSYSERR_INVALPARAM;
            event = std::move(it->second);
            m_events.erase(it);
            if (event->thread.get_id() == std::this_thread::get_id()) {
                // Called from the event's own callback: stop it, and let a later call join
                // the thread once it has left the callback.
                event->stop.store(1, std::memory_order_release);
                m_zombies.push_back(std::move(event));
                return TIMERR_NOERROR;
            }
            reapLocked();
        }
        // Joined outside the service lock: the callback may still be calling the service.
        stopAndJoin(*event);
        return TIMERR_NOERROR;
    }

private:
    static void stopAndJoin(Event& event)
    {
        event.stop.store(1, std::memory_order_release);
        syscall(SYS_futex, futexWord(event.stop), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
        if (event.thread.joinable())
            event.thread.join();
    }

    // Joins threads that have ended: one-shot events that fired, events killed from their own
    // callback. Their threads have left runEvent, so joining them does not block.
    void reapLocked()
    {
        auto done = [](const std::unique_ptr<Event>& event) {
            return event->finished.load(std::memory_order_acquire)
                && event->thread.get_id() != std::this_thread::get_id();
        };
        for (auto it = m_zombies.begin(); it != m_zombies.end();) {
            if (done(*it)) {
                (*it)->thread.join();
                it = m_zombies.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = m_events.begin(); it != m_events.end();) {
            if (!it->second->periodic && done(it->second)) {
                it->second->thread.join();
                it = m_events.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex m_mutex;
    std::map<std::uint32_t, std::unique_ptr<Event>> m_events;
    std::vector<std::unique_ptr<Event>> m_zombies;
    std::map<std::uint32_t, int> m_periods;
    std::uint32_t m_lastId = 0;
};

Service& service()
{
    static Service instance;
    return instance;
}

} // namespace

std::uint32_t timeGetDevCaps(TIMECAPS* caps, std::uint32_t size)
{
    if (!caps || size < sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    caps->wPeriodMin = PeriodMin;
    caps->wPeriodMax = PeriodMax;
    return TIMERR_NOERROR;
}

std::uint32_t timeBeginPeriod(std::uint32_t period)
{
    return service().beginPeriod(period);
}

std::uint32_t timeEndPeriod(std::uint32_t period)
{
    return service().endPeriod(period);
}

std::uint32_t timeSetEvent(std::uint32_t delay, std::uint32_t resolution, LPTIMECALLBACK callback,
                           std::uintptr_t user, std::uint32_t eventType)
{
    return service().setEvent(delay, resolution, callback, user, eventType);
}

std::uint32_t timeKillEvent(std::uint32_t timerId)
{
    return service().killEvent(timerId);
}

std::uint32_t GetTickCount()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms
        = std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

namespace MMSystem {

int OpenPeriods(std::uint32_t period)
{
    return service().openPeriods(period);
}

std::int64_t NextTickIndex(std::int64_t done, std::int64_t elapsed, std::int64_t delay)
{
    // Deadline of tick k is k * delay; the first one strictly after `elapsed`.
    const std::int64_t firstAhead = elapsed / delay + 1;
    return std::max(done + 1, firstAhead);
}

namespace {

std::atomic<std::int64_t> g_clockAhead {0};
thread_local std::int64_t t_scheduleTime = -1;

std::int64_t kernelNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

timespec timespecOf(std::int64_t ns)
{
    return {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
}

} // namespace

std::int64_t MonotonicNs()
{
    return kernelNs() + g_clockAhead.load(std::memory_order_relaxed);
}

void AdvanceClock(std::int64_t ns)
{
    if (ns > 0)
        g_clockAhead.fetch_add(ns, std::memory_order_relaxed);
}

std::int64_t ScheduleNow()
{
    return t_scheduleTime >= 0 ? t_scheduleTime : MonotonicNs();
}

ScheduleTime::ScheduleTime(std::int64_t ns) : m_previous(t_scheduleTime)
{
    t_scheduleTime = ns;
}

ScheduleTime::~ScheduleTime()
{
    t_scheduleTime = m_previous;
}

TickFd::TickFd() : m_fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) { }

TickFd::~TickFd()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool TickFd::Arm(std::int64_t first, std::int64_t delay)
{
    if (m_fd < 0)
        return false;
    // The program's clock may run ahead of the kernel's; the kernel wants its own. A first
    // deadline already past fires at once (0 would disarm).
    const std::int64_t at
        = std::max<std::int64_t>(first - g_clockAhead.load(std::memory_order_relaxed), 1);
    const itimerspec schedule {timespecOf(delay), timespecOf(at)};
    return timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &schedule, nullptr) == 0;
}

void TickFd::Disarm()
{
    if (m_fd < 0)
        return;
    const itimerspec off {};
    timerfd_settime(m_fd, 0, &off, nullptr);
}

std::uint64_t TickFd::Drain()
{
    std::uint64_t expirations = 0;
    if (m_fd < 0 || read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
        return 0;
    return expirations;
}

} // namespace MMSystem
