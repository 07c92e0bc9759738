#include "components/mmtimer.h"

#include "platform/mmsystem.h"
#include "widgets/application.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <exception>

// Written by ApplyTimerState before its event starts and read-only while the event runs, so the
// service thread reads it without a lock; only the pending flag is shared both ways.
struct TMMTimer::TickRecord {
    TNotifyTimerEvent handler;
    TMMTimer* sender = nullptr;
    std::uint64_t generation = 0;
    std::atomic<bool> pending {false};
};

namespace {

// Set while a handler runs on this thread; a tick delivered inside it is skipped.
thread_local bool t_inHandler = false;

struct InHandlerScope {
    InHandlerScope() { t_inHandler = true; }
    ~InHandlerScope() { t_inHandler = false; }
    InHandlerScope(const InHandlerScope&) = delete;
    InHandlerScope& operator=(const InHandlerScope&) = delete;
};

// A tick handed to the timer's thread. A posted event rather than a queued functor, so that
// its contents are read only after the acquire on g_handOff.
struct TickEvent : QEvent {
    explicit TickEvent(std::uint64_t tickGeneration)
        : QEvent(eventType()), generation(tickGeneration)
    {
    }
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    const std::uint64_t generation;
};

// Released by the service thread after it built a tick event, acquired before the event is
// read. Qt's event queue already orders the two, but through locks that race detectors do not
// see; this states the same order where they can.
std::atomic<std::uint64_t> g_handOff {0};

} // namespace

TMMTimer::TMMTimer(QObject* owner) : QObject(owner)
{
    TimerLock();
}

TMMTimer::~TMMTimer()
{
    m_enabled = 0;
    TMMTimer::ApplyTimerState();
}

std::mutex& TMMTimer::TimerLock()
{
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

void TMMTimer::SetEnabled(std::int32_t value)
{
    if ((value != 0) == (m_enabled != 0))
        return;
    m_enabled = value;
    ApplyTimerState();
}

void TMMTimer::SetInterval(std::int32_t value)
{
    if (value < 10)
        value = 10;
    if (value < m_resolution)
        m_resolution = value;
    if (value == m_interval)
        return;
    m_interval = value;
    ApplyTimerState();
}

void TMMTimer::SetResolution(std::int32_t value)
{
    TIMECAPS caps {};
    // Without device capabilities only the interval bounds the resolution.
    if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
        if (value > std::int64_t(caps.wPeriodMax))
            value = std::int32_t(caps.wPeriodMax);
        if (value < std::int64_t(caps.wPeriodMin))
            value = std::int32_t(caps.wPeriodMin);
    }
    if (value > m_interval)
        value = m_interval;
    if (value == m_resolution)
        return;
    m_resolution = value;
    ApplyTimerState();
}

void TMMTimer::SetOnTimer(TNotifyTimerEvent handler)
{
    m_onTimer = std::move(handler);
}

void TMMTimer::Loaded()
{
    ApplyTimerState();
}

bool TMMTimer::TickPending() const
{
    return m_eventId != 0 && m_tick && m_tick->pending.load(std::memory_order_acquire);
}

void TMMTimer::stopEvent()
{
    if (m_eventId == 0)
        return;
    // Returns once no callback of the event runs; ticks it already queued are dropped by the
    // generation check.
    timeKillEvent(m_eventId);
    timeEndPeriod(m_period);
    m_eventId = 0;
    ++m_generation;
}

void TMMTimer::ApplyTimerState()
{
    stopEvent();
    if (m_enabled == 0)
        return;

    auto record = std::make_shared<TickRecord>();
    record->handler = m_onTimer;
    record->sender = this;
    record->generation = ++m_generation;
    m_tick = record;

    const auto period = static_cast<std::uint32_t>(m_resolution);
    if (timeBeginPeriod(period) != TIMERR_NOERROR)
        return;
    m_eventId = timeSetEvent(static_cast<std::uint32_t>(m_interval), period, TimerTickProc,
                             reinterpret_cast<std::uintptr_t>(record.get()), TIME_PERIODIC);
    if (m_eventId == 0) {
        // No event will end this period later.
        timeEndPeriod(period);
        return;
    }
    m_period = period;
}

void TMMTimer::TimerTickProc(std::uint32_t, std::uint32_t, std::uintptr_t dwUser, std::uintptr_t,
                             std::uintptr_t)
{
    // The timer service hands back the record's address as the integer it was given.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    auto* record = reinterpret_cast<TickRecord*>(dwUser);
    if (!record->handler)
        return;
    // One tick in the queue is enough: a busy GUI thread gets no burst afterwards.
    if (record->pending.exchange(true, std::memory_order_acq_rel))
        return;
    auto* tick = new TickEvent(record->generation);
    g_handOff.fetch_add(1, std::memory_order_release);
    // Posted events of a destroyed object are discarded, and the destructor kills the event
    // before the object goes, so no tick reaches a destroyed timer.
    QCoreApplication::postEvent(record->sender, tick);
}

bool TMMTimer::event(QEvent* event)
{
    g_handOff.load(std::memory_order_acquire);
    if (event->type() != TickEvent::eventType())
        return QObject::event(event);
    deliverTick(static_cast<TickEvent*>(event)->generation);
    return true;
}

void TMMTimer::deliverTick(std::uint64_t generation)
{
    if (generation != m_generation || !m_tick)
        return;
    const std::shared_ptr<TickRecord> record = m_tick;
    record->pending.store(false, std::memory_order_release);
    if (t_inHandler)
        return;

    // From here on the handler may destroy this timer: use only locals.
    const InHandlerScope inHandler;
    std::exception_ptr error;
    {
        const std::lock_guard lock(TimerLock());
        try {
            record->handler(record->sender, static_cast<std::int32_t>(GetTickCount()));
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) {
        // Shown with the lock free; ticks that come while the error box is open are skipped.
        try {
            std::rethrow_exception(error);
        } catch (...) {
            Application::ShowCurrentException();
        }
    }
}
