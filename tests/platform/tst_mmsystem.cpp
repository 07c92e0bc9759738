/*
 * Checks the multimedia timer calls from the caller's side: limits, counted timer periods, refused
 * events, and events that run a callback on a thread other than the test's. Each event carries the
 * address of a Probe on the test's stack, and its callback reports through the atomics there while
 * the test polls them with the QTRY macros. An event has to be over before its Probe goes out of
 * scope, so the tests kill it or wait for a one-shot to fire. Negative results, such as a stopped
 * event staying silent, are measured against the ticks of a second event and not against a fixed
 * sleep.
 */
#include "platform/mmsystem.h"

#include <QTest>
#include <atomic>
#include <thread>

namespace {

// What a test's callback sees; passed as the event's user value.
struct Probe {
    std::atomic<int> calls {0};
    // Starts at a value other than TIMERR_NOERROR, so a test waiting for success cannot pass
    // before the callback has stored the kill's result.
    std::atomic<std::uint32_t> killResult {0xFFFFFFFF};
    // The three flags form a handshake: the callback sets inside, the test answers with release,
    // and the callback sets finished as its last act.
    std::atomic<bool> inside {false};
    std::atomic<bool> release {false};
    std::atomic<bool> finished {false};
};

void countCall(std::uint32_t, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t)
{
    reinterpret_cast<Probe*>(user)->calls.fetch_add(1);
}

void killSelf(std::uint32_t id, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t)
{
    auto* probe = reinterpret_cast<Probe*>(user);
    // Only the first call kills the event. A tick that came after the kill would still be counted,
    // which is how the test would notice it, and would not overwrite the stored result.
    if (probe->calls.fetch_add(1) == 0)
        probe->killResult.store(timeKillEvent(id));
}

// Stays in the callback until the test lets it go.
void blockUntilReleased(std::uint32_t, std::uint32_t, std::uintptr_t user, std::uintptr_t,
                        std::uintptr_t)
{
    auto* probe = reinterpret_cast<Probe*>(user);
    // Only the first tick blocks; later ticks return at once, so they cannot touch the flags
    // again.
    if (probe->calls.fetch_add(1) != 0)
        return;
    probe->inside.store(true);
    while (!probe->release.load())
        std::this_thread::yield();
    probe->finished.store(true);
}

// Waits until another periodic event has ticked `ticks` times: enough time for a stopped event
// to have shown a tick it should not have made.
void letTimePass(int ticks)
{
    Probe other;
    // A 1 ms event of its own serves as the clock, so a slow machine stretches the wait along with
    // the timer under test.
    const std::uint32_t id
        = timeSetEvent(1, 1, countCall, reinterpret_cast<std::uintptr_t>(&other), TIME_PERIODIC);
    QVERIFY(id != 0);
    QTRY_VERIFY(other.calls.load() >= ticks);
    // The kill also ends the use of the local Probe, which goes out of scope right after.
    QCOMPARE(timeKillEvent(id), TIMERR_NOERROR);
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once for each row of
// its _data partner.
class TestMMSystem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void devCaps();
    void periods_data();
    void periods();
    void refusedEvents_data();
    void refusedEvents();
    void periodicEventTicksUntilKilled();
    void oneShotFiresOnce();
    void killFromOwnCallbackDoesNotWait();
    void killFromOtherThreadWaitsForCallback();
    void nextTickIndex_data();
    void nextTickIndex();
};

void TestMMSystem::devCaps()
{
    TIMECAPS caps {};
    QCOMPARE(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    QCOMPARE(caps.wPeriodMin, 1u);
    QCOMPARE(caps.wPeriodMax, 1000000u);
    // Both ways of passing an unusable buffer get the same refusal: no structure at all, and a
    // size of 4 bytes, too small for the two period fields.
    QCOMPARE(timeGetDevCaps(nullptr, sizeof caps), TIMERR_NOCANDO);
    QCOMPARE(timeGetDevCaps(&caps, 4), TIMERR_NOCANDO);
}

// Each row is a list of calls, "+p" begins period p and "-p" ends it, with their results and
// how many periods of the first value are still open afterwards.
void TestMMSystem::periods_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<uint>>("results");
    QTest::addColumn<int>("openAfter");
    const uint ok = TIMERR_NOERROR, no = TIMERR_NOCANDO;
    QTest::newRow("begin then end") << QStringList {"+7", "-7"} << QList<uint> {ok, ok} << 0;
    QTest::newRow("end never begun") << QStringList {"-7"} << QList<uint> {no} << 0;
    // Traced: two begins make the count for 7 go to 2, two ends bring it back to 0, and the third
    // end finds nothing open and is refused.
    QTest::newRow("counted per value")
        << QStringList {"+7", "+7", "-7", "-7", "-7"} << QList<uint> {ok, ok, ok, ok, no} << 0;
    // Ending 8 must fail without touching the count of 7, which stays at 1.
    QTest::newRow("other value does not end it")
        << QStringList {"+7", "-8"} << QList<uint> {ok, no} << 1;
    QTest::newRow("zero refused") << QStringList {"+0"} << QList<uint> {no} << 0;
    QTest::newRow("above maximum refused") << QStringList {"+1000001"} << QList<uint> {no} << 0;
}

void TestMMSystem::periods()
{
    QFETCH(QStringList, calls);
    QFETCH(QList<uint>, results);
    QFETCH(int, openAfter);
    for (int i = 0; i < calls.size(); ++i) {
        // The first character is the sign and the rest the period, so "-7" ends period 7.
        const auto period = calls[i].mid(1).toUInt();
        const std::uint32_t result
            = calls[i].startsWith('+') ? timeBeginPeriod(period) : timeEndPeriod(period);
        QCOMPARE(result, results[i]);
    }
    // Only the first call's period is counted; in the row that ends 8, this is the 7 still open.
    const auto first = calls.first().mid(1).toUInt();
    QCOMPARE(MMSystem::OpenPeriods(first), openAfter);
    // Open periods outlive the test function, so leftovers are closed here to keep them out of
    // later rows.
    while (MMSystem::OpenPeriods(first) > 0)
        timeEndPeriod(first);
}

void TestMMSystem::refusedEvents_data()
{
    QTest::addColumn<uint>("delay");
    QTest::addColumn<bool>("callback");
    QTest::addColumn<uint>("type");
    // Each row breaks a single rule and keeps the other arguments valid, so a refusal can only
    // come from that rule.
    QTest::newRow("no callback") << 10u << false << TIME_PERIODIC;
    QTest::newRow("zero delay") << 0u << true << TIME_PERIODIC;
    QTest::newRow("delay above maximum") << 1000001u << true << TIME_PERIODIC;
    QTest::newRow("unknown event type") << 10u << true << 0x10u;
}

void TestMMSystem::refusedEvents()
{
    QFETCH(uint, delay);
    QFETCH(bool, callback);
    QFETCH(uint, type);
    Probe probe;
    // An id of 0 means that no event was created, so there is nothing to kill afterwards.
    QCOMPARE(timeSetEvent(delay, 1, callback ? countCall : nullptr,
                          reinterpret_cast<std::uintptr_t>(&probe), type),
             0u);
}

void TestMMSystem::periodicEventTicksUntilKilled()
{
    Probe probe;
    const std::uint32_t id
        = timeSetEvent(5, 5, countCall, reinterpret_cast<std::uintptr_t>(&probe), TIME_PERIODIC);
    QVERIFY(id != 0);
    QTRY_VERIFY(probe.calls.load() >= 3);
    QCOMPARE(timeKillEvent(id), TIMERR_NOERROR);
    // The count is read after the kill has returned; read before it, one more legitimate tick
    // could still raise it and fail the later comparison.
    const int calls = probe.calls.load();
    letTimePass(20);
    QCOMPARE(probe.calls.load(), calls);
    // A killed id is forgotten, so a second kill reports an invalid parameter instead of success.
    QCOMPARE(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

void TestMMSystem::oneShotFiresOnce()
{
    Probe probe;
    const std::uint32_t id
        = timeSetEvent(2, 1, countCall, reinterpret_cast<std::uintptr_t>(&probe), TIME_ONESHOT);
    QVERIFY(id != 0);
    QTRY_COMPARE(probe.calls.load(), 1);
    letTimePass(20);
    // The event was set with a resolution of 1 ms and a delay of 2 ms, so a wrongly repeating one
    // would have fired several times during the 20 ticks.
    QCOMPARE(probe.calls.load(), 1);
}

void TestMMSystem::killFromOwnCallbackDoesNotWait()
{
    Probe probe;
    const std::uint32_t id
        = timeSetEvent(1, 1, killSelf, reinterpret_cast<std::uintptr_t>(&probe), TIME_PERIODIC);
    QVERIFY(id != 0);
    // A kill that waited for the running callback would wait for itself here, and the result would
    // not arrive before the QTRY timeout.
    QTRY_COMPARE(probe.killResult.load(), TIMERR_NOERROR);
    letTimePass(20);
    QCOMPARE(probe.calls.load(), 1);
    QCOMPARE(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

void TestMMSystem::killFromOtherThreadWaitsForCallback()
{
    Probe probe;
    const std::uint32_t id = timeSetEvent(1, 1, blockUntilReleased,
                                          reinterpret_cast<std::uintptr_t>(&probe), TIME_PERIODIC);
    QVERIFY(id != 0);
    // The kill may start only once the callback is known to be running; otherwise there would be
    // nothing for it to wait for.
    QTRY_VERIFY(probe.inside.load());

    std::atomic<bool> killing {false};
    std::atomic<bool> finishedWhenKillReturned {false};
    // The kill needs a thread of its own because it is expected to block until this thread sets
    // release; called from here it would deadlock.
    std::thread killer([&] {
        killing.store(true);
        timeKillEvent(id);
        // Sampled directly after the kill returns: true means that the callback had run to its end
        // by then.
        finishedWhenKillReturned.store(probe.finished.load());
    });
    QTRY_VERIFY(killing.load());
    // Release comes after the killer has announced itself, so the callback is still held while
    // that thread goes into the kill.
    probe.release.store(true);
    killer.join();
    QVERIFY(finishedWhenKillReturned.load());
}

void TestMMSystem::nextTickIndex_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<qint64>("expected");
    const qint64 ms = 1000000;
    // The expected values equal the larger of done + 1 and elapsed / period + 1 in whole numbers.
    // Here 10.2 ms gives 1 + 1 = 2, the deadline at 20 ms.
    QTest::newRow("on time") << qint64(1) << 10 * ms + 200000 << qint64(2);
    QTest::newRow("late within the period") << qint64(4) << 49 * ms << qint64(5);
    // At 53.5 ms the deadlines 3, 4 and 5 have gone by. They are skipped, not made up for, and the
    // next one is 6 at 60 ms.
    QTest::newRow("three deadlines missed") << qint64(2) << 53 * ms + 500000 << qint64(6);
    // A deadline equal to the elapsed time counts as passed: 40 ms gives 4 + 1 = 5.
    QTest::newRow("ended exactly on a deadline") << qint64(2) << 40 * ms << qint64(5);
    // The clock alone would give 2 + 1 = 3, a tick already done, so done + 1 = 4 wins and no index
    // is used twice.
    QTest::newRow("clock behind the deadline") << qint64(3) << 29 * ms << qint64(4);
}

// Deadlines lie on the grid start + k * 10 ms.
void TestMMSystem::nextTickIndex()
{
    QFETCH(qint64, done);
    QFETCH(qint64, elapsed);
    QFETCH(qint64, expected);
    QCOMPARE(MMSystem::NextTickIndex(done, elapsed, 10 * 1000000), expected);
}

// Supplies a main with a QCoreApplication and no GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestMMSystem)
#include "tst_mmsystem.moc"
