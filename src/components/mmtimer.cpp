#include "components/mmtimer.h"

#include "platform/mmsystem.h"
#include "widgets/application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <atomic>
#include <exception>
#include <limits>

// Written by ApplyTimerState at each start and only read while the timer runs.
struct TMMTimer::TickRecord {
    TNotifyTimerEvent handler;
    TMMTimer* sender = nullptr;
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

// A tick handed to the posted-event queue (see TickPending).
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

constexpr std::int64_t NsPerMs = 1'000'000;

// A new identifier at every start, never 0, shared by the timers of all threads.
std::uint32_t nextEventId()
{
    static std::atomic<std::uint32_t> last {0};
    std::uint32_t id = 0;
    do
        id = last.fetch_add(1, std::memory_order_relaxed) + 1;
    while (id == 0);
    return id;
}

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

// The number of the last tick whose deadline has passed.
std::int64_t TMMTimer::dueIndex() const
{
    return (MMSystem::MonotonicNs() - m_start) / (std::int64_t(m_interval) * NsPerMs);
}

bool TMMTimer::TickPending() const
{
    if (m_eventId == 0 || m_held || !m_tick || !m_tick->handler || dueIndex() <= m_done)
        return false;
    if (!m_posted) {
        m_posted = true;
        QCoreApplication::postEvent(const_cast<TMMTimer*>(this), new TickEvent(m_generation));
    }
    return true;
}

bool TMMTimer::Armed() const
{
    return m_eventId != 0 && !m_held && m_notifier && m_notifier->isEnabled();
}

std::int64_t TMMTimer::NextDeadline() const
{
    if (m_eventId == 0)
        return std::numeric_limits<std::int64_t>::max();
    return m_start + (m_done + 1) * std::int64_t(m_interval) * NsPerMs;
}

void TMMTimer::SetHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (m_eventId == 0)
        return;
    if (held) {
        m_notifier->setEnabled(false);
        m_fd->Disarm();
        return;
    }
    m_done = std::max(m_done, dueIndex());
    arm();
}

void TMMTimer::arm()
{
    const std::int64_t delay = std::int64_t(m_interval) * NsPerMs;
    if (!m_fd->Arm(m_start + (m_done + 1) * delay, delay))
        return;
    m_notifier->setEnabled(true);
}

void TMMTimer::stopEvent()
{
    if (m_eventId == 0)
        return;
    // A tick already due is dropped: the descriptor is disarmed, and a posted one fails the
    // generation check.
    m_notifier->setEnabled(false);
    m_fd->Disarm();
    timeEndPeriod(m_period);
    m_eventId = 0;
    m_posted = false;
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
    m_tick = record;
    ++m_generation;

    const auto period = static_cast<std::uint32_t>(m_resolution);
    if (timeBeginPeriod(period) != TIMERR_NOERROR)
        return;
    if (!m_fd) {
        m_fd = std::make_unique<MMSystem::TickFd>();
        if (m_fd->Fd() >= 0) {
            // The notifier lives in the component's thread, whose event loop wakes for it.
            m_notifier = new QSocketNotifier(m_fd->Fd(), QSocketNotifier::Read, this);
            m_notifier->setEnabled(false);
            connect(m_notifier, &QSocketNotifier::activated, this, [this] {
                m_fd->Drain();
                deliverDue();
            });
        }
    }
    if (!m_notifier) {
        // No event will end this period later.
        timeEndPeriod(period);
        return;
    }
    m_eventId = nextEventId();
    m_period = period;
    m_start = MMSystem::ScheduleNow();
    m_done = 0;
    if (!m_held)
        arm();
}

bool TMMTimer::event(QEvent* event)
{
    if (event->type() != TickEvent::eventType())
        return QObject::event(event);
    deliverTick(static_cast<TickEvent*>(event)->generation);
    return true;
}

void TMMTimer::deliverTick(std::uint64_t generation)
{
    if (generation != m_generation || m_eventId == 0)
        return;
    m_posted = false;
    m_fd->Drain();
    deliverDue();
}

void TMMTimer::deliverDue()
{
    if (m_eventId == 0 || m_held)
        return;
    const std::int64_t due = dueIndex();
    // Woken a little early or a second time for one deadline: nothing is due yet.
    if (due <= m_done)
        return;
    // One tick for all that fell due: a busy thread gets no burst afterwards.
    m_done = due;
    if (!m_tick->handler || t_inHandler)
        return;
    runHandler();
}

void TMMTimer::RunDueTick()
{
    if (m_eventId == 0)
        return;
    const std::int64_t deadline = NextDeadline();
    ++m_done;
    if (!m_tick->handler || t_inHandler)
        return;
    const MMSystem::ScheduleTime at(deadline);
    runHandler();
}

void TMMTimer::runHandler()
{
    // The handler may destroy this timer or restart it with a new record: only locals from here.
    const std::shared_ptr<TickRecord> record = m_tick;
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
