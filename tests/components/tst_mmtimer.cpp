/*
 * Drives TMMTimer through its setters and checks the stored values, the event id, the periods left
 * open in MMSystem and the ticks that reach the handler. Ticks are queued by the timer service and
 * run when the timer's thread handles events, so a test decides when they arrive: QTRY_VERIFY runs
 * events until its condition holds, while waitForPendingTick followed by sendPostedEvents holds a
 * tick back and then lets it through. The error sink, the open-period counts and TimerLock are
 * shared by the whole process, so init and cleanup set and reset the sink around each test.
 */
#include "components/mmtimer.h"

#include "platform/mmsystem.h"
#include "widgets/application.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

QStringList g_errors;
void collectError(const QString& message)
{
    g_errors.append(message);
}

// Applies writes written as "I5" (Interval 5), "R0" (Resolution 0), "E5" (Enabled 5), "L"
// (the after-loading hook).
void apply(TMMTimer& timer, const QStringList& writes)
{
    for (const QString& write : writes) {
        const int value = write.mid(1).toInt();
        switch (write.at(0).toLatin1()) {
        case 'I':
            timer.SetInterval(value);
            break;
        case 'R':
            timer.SetResolution(value);
            break;
        case 'E':
            timer.SetEnabled(value);
            break;
        case 'L':
            timer.Loaded();
            break;
        default:
            QFAIL("unknown write");
        }
    }
}

// Waits for the service to queue a tick while this thread handles no events, so the tick is
// still waiting when the test acts.
bool waitForPendingTick(const TMMTimer& timer)
{
    QDeadlineTimer deadline(5000);
    while (!timer.TickPending()) {
        if (deadline.hasExpired())
            return false;
        // Yielding instead of processing events matters: an event loop here would deliver the
        // tick, and it would no longer be pending.
        std::this_thread::yield();
    }
    return true;
}

// Keeps a handler busy long enough that an overlap with another one would be seen.
void busyFor(int microseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Compared in nanoseconds: 1500 microseconds become 1,500,000. The LL makes the product
    // 64-bit, as an int would overflow above 2,147,483 microseconds.
    while (elapsed.nsecsElapsed() < microseconds * 1000LL)
        std::this_thread::yield();
}

// Runs a timer in an event loop of its own. The thread ends its loop itself, on a tick after
// stop(), so that no other thread has to wake its event dispatcher.
class TimerThread : public QThread {
public:
    explicit TimerThread(TNotifyTimerEvent handler) : m_handler(std::move(handler)) { }
    // Sets a flag and no more: the loop ends at the next tick, so the timer must still be running,
    // and the caller has to wait() before it destroys the thread object.
    void stop() { m_stop.store(true); }

protected:
    void run() override
    {
        // Local to run(), so the timer belongs to the worker thread and is destroyed there once
        // exec() returns.
        TMMTimer timer;
        // Set before SetInterval starts the timer, because a handler written to a running timer
        // waits for the next restart. The stop flag is read after the handler has run, so the last
        // tick is handled in full.
        timer.SetOnTimer([this](QObject* sender, std::int32_t tickCount) {
            m_handler(sender, tickCount);
            if (m_stop.load())
                exit();
        });
        timer.SetInterval(10);
        exec();
    }

private:
    TNotifyTimerEvent m_handler;
    std::atomic<bool> m_stop {false};
};

} // namespace

class TestMMTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void writes_data();
    void writes();
    void restarts_data();
    void restarts();
    void createdInCodeWaitsForAChange();
    void ticksCarrySenderAndTickCount();
    void handlerWrittenWhileRunningTakesEffectAtRestart();
    void handlerProcessingEventsGetsNoNestedTick();
    void handlersOfTimersOnTwoThreadsNeverOverlap();
    void busyThreadGetsOneTickNotABurst();
    void queuedTickIsDropped_data();
    void queuedTickIsDropped();
    void destroyingWhileTicksAreDelivered();
    void throwingHandlerLeavesLockFree();
};

void TestMMTimer::init()
{
    g_errors.clear();
    Application::SetErrorSink(collectError);
}

void TestMMTimer::cleanup()
{
    Application::SetErrorSink(nullptr);
    // Every period a timer began has been ended by the time it is gone.
    for (std::uint32_t period : {1u, 10u, 100u, 150u, 1000u, 1000000u})
        QCOMPARE(MMSystem::OpenPeriods(period), 0);
}

void TestMMTimer::writes_data()
{
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<int>("enabled");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("resolution");
    QTest::newRow("initial values") << QStringList {} << 1 << 1000 << 1000;
    // 5 is raised to 10, and the resolution follows from 1000 down to 10 because it may not exceed
    // the interval.
    QTest::newRow("interval below 10") << QStringList {"I5"} << 1 << 10 << 10;
    QTest::newRow("interval 10 lowers resolution 150")
        << QStringList {"I150", "I10"} << 1 << 10 << 10;
    // The interval is only a ceiling: 150 pulls the resolution from 1000 to 150, and the later 500
    // does not raise it again.
    QTest::newRow("larger interval leaves resolution")
        << QStringList {"I150", "I500"} << 1 << 500 << 150;
    QTest::newRow("resolution above interval")
        << QStringList {"I150", "R100", "R2000"} << 1 << 150 << 150;
    QTest::newRow("resolution 0 takes device minimum") << QStringList {"R0"} << 1 << 1000 << 1;
    // Two limits apply: 3000000 exceeds the interval of 2000000 and also the device maximum, and
    // the lower one, 1000000, wins.
    QTest::newRow("resolution above device maximum")
        << QStringList {"I2000000", "R3000000"} << 1 << 2000000 << 1000000;
    QTest::newRow("interval lowering is not clamped to the device")
        << QStringList {"R0", "I10"} << 1 << 10 << 1;
    // Passing through 0 makes -7 a real change, so it is stored as given. The next row goes from 1
    // to 5, both nonzero, which counts as no change and leaves 1.
    QTest::newRow("enabled value stored unchanged")
        << QStringList {"E0", "E-7"} << -7 << 1000 << 1000;
    QTest::newRow("enabled 5 over 1 keeps 1") << QStringList {"E5"} << 1 << 1000 << 1000;
}

void TestMMTimer::writes()
{
    QFETCH(QStringList, writes);
    QFETCH(int, enabled);
    QFETCH(int, interval);
    QFETCH(int, resolution);
    TMMTimer timer;
    apply(timer, writes);
    QCOMPARE(timer.Enabled(), enabled);
    QCOMPARE(timer.Interval(), interval);
    QCOMPARE(timer.Resolution(), resolution);
}

// A running timer at Interval 150, Resolution 150 gets one more write.
void TestMMTimer::restarts_data()
{
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("period"); // the one period open afterwards
    QTest::newRow("equal interval") << QStringList {"I150"} << false << true << 150;
    QTest::newRow("equal resolution") << QStringList {"R150"} << false << true << 150;
    QTest::newRow("resolution clamped to the same")
        << QStringList {"R2000"} << false << true << 150;
    QTest::newRow("enabled 5 over 1") << QStringList {"E5"} << false << true << 150;
    QTest::newRow("new interval") << QStringList {"I200"} << true << true << 150;
    QTest::newRow("new resolution") << QStringList {"R100"} << true << true << 100;
    // The restarted column only says that the event id changed, which a stop does too; period 0
    // means that neither checked period is open.
    QTest::newRow("disabled") << QStringList {"E0"} << true << false << 0;
    QTest::newRow("disabled then enabled") << QStringList {"E0", "E3"} << true << true << 150;
    QTest::newRow("after-loading hook") << QStringList {"L"} << true << true << 150;
}

void TestMMTimer::restarts()
{
    QFETCH(QStringList, writes);
    QFETCH(bool, restarted);
    QFETCH(bool, running);
    QFETCH(int, period);
    TMMTimer timer;
    // Moves away from the initial 1000, which starts the timer and pulls the resolution, and with
    // it the open period, down to 150.
    timer.SetInterval(150);
    QVERIFY(timer.Running());
    const std::uint32_t id = timer.EventId();
    QCOMPARE(MMSystem::OpenPeriods(150), 1);

    apply(timer, writes);
    QCOMPARE(timer.Running(), running);
    // Running() reads true with or without a restart, so the id taken before the write is what
    // tells the two apart.
    QCOMPARE(timer.EventId() != id, restarted);
    for (int value : {100, 150})
        QCOMPARE(MMSystem::OpenPeriods(value), value == period ? 1 : 0);
}

void TestMMTimer::createdInCodeWaitsForAChange()
{
    int ticks = 0;
    TMMTimer timer;
    timer.SetOnTimer([&](QObject*, std::int32_t) { ++ticks; });
    QVERIFY(!timer.Running());
    // 1 is already the initial value, so this write is no change and starts nothing;
    // SetInterval(10) below is one.
    timer.SetEnabled(1);
    QVERIFY(!timer.Running());
    timer.SetInterval(10);
    QVERIFY(timer.Running());
    QTRY_VERIFY(ticks >= 2);
}

void TestMMTimer::ticksCarrySenderAndTickCount()
{
    QObject* sender = nullptr;
    // Unsigned so that differences wrap: with before at 0xFFFFFFF0 and tick at 5, tick - before is
    // 21. The handler's signed argument is cast back for the same reason.
    std::uint32_t before = 0, tick = 0;
    bool ticked = false;
    TMMTimer timer;
    timer.SetOnTimer([&](QObject* Sender, std::int32_t dwTickCount) {
        sender = Sender;
        tick = std::uint32_t(dwTickCount);
        ticked = true;
    });
    before = GetTickCount();
    timer.SetInterval(10);
    QTRY_VERIFY(ticked);
    QCOMPARE(sender, &timer);
    // Read after the start, before this check; wrapping arithmetic as GetTickCount wraps.
    QVERIFY(tick - before <= GetTickCount() - before);
}

void TestMMTimer::handlerWrittenWhileRunningTakesEffectAtRestart()
{
    int first = 0, second = 0;
    TMMTimer timer;
    timer.SetOnTimer([&](QObject*, std::int32_t) { ++first; });
    timer.SetInterval(10);
    QTRY_VERIFY(first >= 1);

    timer.SetOnTimer([&](QObject*, std::int32_t) { ++second; });
    int seen = first;
    QTRY_VERIFY(first >= seen + 2);
    timer.SetOnTimer({});
    seen = first;
    QTRY_VERIFY(first >= seen + 2);
    QCOMPARE(second, 0);

    timer.SetOnTimer([&](QObject*, std::int32_t) { ++second; });
    // 11 differs from 10, so this restarts the timer and puts the second handler in force. No
    // events run before seen is read, so the final check proves that the first handler got nothing
    // after the restart.
    timer.SetInterval(11);
    seen = first;
    QTRY_VERIFY(second >= 3);
    QCOMPARE(first, seen);
}

// A handler that processes events (as a reset does) must not have another tick run inside it.
void TestMMTimer::handlerProcessingEventsGetsNoNestedTick()
{
    int inside = 0, overlaps = 0, ticksB = 0;
    bool sawPendingTick = false;
    TMMTimer a, b;
    b.SetOnTimer([&](QObject*, std::int32_t) {
        // inside is 1 while the other handler runs, so a tick nested in it adds 1 here.
        overlaps += inside;
        ++ticksB;
    });
    a.SetOnTimer([&](QObject*, std::int32_t) {
        if (sawPendingTick)
            return;
        ++inside;
        sawPendingTick = waitForPendingTick(b);
        // As a modal box would: a nested loop that runs until the waiting tick was handled.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        --inside;
    });
    a.SetInterval(10);
    b.SetInterval(10);
    QTRY_VERIFY(sawPendingTick);
    const int seen = ticksB;
    QTRY_VERIFY(ticksB >= seen + 2);
    QCOMPARE(overlaps, 0);
}

void TestMMTimer::handlersOfTimersOnTwoThreadsNeverOverlap()
{
    std::atomic<int> inside {0}, overlaps {0}, ticksGui {0}, ticksWorker {0};
    auto handler = [&](std::atomic<int>& ticks) {
        return [&](QObject*, std::int32_t) {
            // fetch_add returns the count before it: 0 means that this handler is alone, 1 that
            // the other thread's handler is inside too.
            if (inside.fetch_add(1) != 0)
                overlaps.fetch_add(1);
            busyFor(1500);
            inside.fetch_sub(1);
            ticks.fetch_add(1);
        };
    };

    // The worker's timer lives and dies inside the worker's event loop.
    TimerThread worker(handler(ticksWorker));
    worker.start();
    TMMTimer onGui;
    onGui.SetOnTimer(handler(ticksGui));
    onGui.SetInterval(10);
    QTRY_VERIFY(ticksGui.load() >= 40 && ticksWorker.load() >= 40);
    onGui.SetEnabled(0);
    // stop() has to come before wait(), which blocks until a worker tick has seen the flag and
    // ended the loop.
    worker.stop();
    worker.wait();
    QCOMPARE(overlaps.load(), 0);
}

void TestMMTimer::busyThreadGetsOneTickNotABurst()
{
    int ticks = 0;
    TMMTimer timer;
    timer.SetOnTimer([&](QObject*, std::int32_t) { ++ticks; });
    timer.SetInterval(10);
    QVERIFY(waitForPendingTick(timer));
    // Stay busy for many more periods of the service, then let the queue run.
    const std::uint32_t start = GetTickCount();
    // 100 ms cover ten intervals of 10 ms, during which one tick is already waiting. The unsigned
    // difference stays right when the count wraps.
    while (GetTickCount() - start < 100)
        std::this_thread::yield();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ticks, 1);
}

void TestMMTimer::queuedTickIsDropped_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("disabled") << "disable";
    QTest::newRow("restarted by interval") << "interval";
    QTest::newRow("restarted by resolution") << "resolution";
    QTest::newRow("destroyed") << "destroy";
}

void TestMMTimer::queuedTickIsDropped()
{
    QFETCH(QString, action);
    auto ticks = std::make_shared<int>(0);
    auto* timer = new TMMTimer;
    timer->SetOnTimer([ticks](QObject*, std::int32_t) { ++*ticks; });
    timer->SetInterval(10);
    QVERIFY(waitForPendingTick(*timer));

    // No events have run since the tick was queued, so each action meets it still waiting. 5000
    // and 5 differ from the current interval and resolution, both 10, so either write restarts the
    // timer.
    if (action == "disable")
        timer->SetEnabled(0);
    else if (action == "interval")
        timer->SetInterval(5000);
    else if (action == "resolution")
        timer->SetResolution(5);
    else
        delete std::exchange(timer, nullptr);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(*ticks, 0);
    delete timer;
}

// Timers destroyed from outside and from inside their own handlers, at every stage of a
// tick's way: sanitizer builds catch any tick that reaches freed memory.
void TestMMTimer::destroyingWhileTicksAreDelivered()
{
    int selfDestroyed = 0;
    for (int round = 0; round < 40; ++round) {
        TMMTimer* timers[3] = {};
        for (TMMTimer*& timer : timers) {
            timer = new TMMTimer;
            const bool destroysItself = &timer == &timers[round % 3];
            timer->SetOnTimer([&timer, &selfDestroyed, destroysItself](QObject*, std::int32_t) {
                if (!destroysItself)
                    return;
                // The slot is null before the destructor starts, so the loop below cannot delete
                // this timer a second time.
                delete std::exchange(timer, nullptr);
                ++selfDestroyed;
            });
            timer->SetInterval(10);
        }
        // Slot (round + 1) % 3 is never the self-destroying one, and no event runs during the
        // wait, so the pointer is valid.
        QVERIFY(waitForPendingTick(*timers[(round + 1) % 3]));
        QTRY_VERIFY(timers[round % 3] == nullptr);
        for (TMMTimer*& timer : timers)
            delete std::exchange(timer, nullptr);
        QCoreApplication::sendPostedEvents();
    }
    QCOMPARE(selfDestroyed, 40);
}

void TestMMTimer::throwingHandlerLeavesLockFree()
{
    int ticksOther = 0;
    TMMTimer throwing, other;
    throwing.SetOnTimer([](QObject*, std::int32_t) { throw std::runtime_error("tick failed"); });
    other.SetOnTimer([&](QObject*, std::int32_t) { ++ticksOther; });
    throwing.SetInterval(10);
    other.SetInterval(10);
    QTRY_VERIFY(g_errors.size() >= 3);
    QCOMPARE(g_errors.first(), QString("tick failed"));
    QVERIFY(throwing.Running());
    // Asked from another thread: on this one, try_lock on a lock left held would be undefined for
    // a plain mutex or succeed for a recursive one, and so prove nothing.
    const bool lockFree = std::async(std::launch::async, [] {
                              if (!TMMTimer::TimerLock().try_lock())
                                  return false;
                              TMMTimer::TimerLock().unlock();
                              return true;
                          }).get();
    QVERIFY(lockFree);
    const int seen = ticksOther;
    QTRY_VERIFY(ticksOther >= seen + 2);
}

QTEST_GUILESS_MAIN(TestMMTimer)
#include "tst_mmtimer.moc"
