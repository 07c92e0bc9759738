// The window timer: it ticks only while enabled with an interval above zero, and an exception
// from its handler is shown once and does not stop it.
#include "types/errors.h"
#include "widgets/application.h"
#include "widgets/ttimer.h"

#include <QStringList>
#include <QTest>

namespace {
QStringList g_errors;
void collectError(const QString& message)
{
    g_errors << message;
}
} // namespace

class TstTTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        g_errors.clear();
        Application::SetErrorSink(collectError);
    }
    void cleanup() { Application::SetErrorSink(nullptr); }

    void ticksOnlyWhenEnabledWithInterval_data();
    void ticksOnlyWhenEnabledWithInterval();
    void restartsWhenIntervalChanges();
    void exceptionIsShownAndTimerGoesOn();
};

void TstTTimer::ticksOnlyWhenEnabledWithInterval_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("ticks");
    QTest::newRow("enabled, 1 ms") << true << 1 << true;
    QTest::newRow("disabled, 1 ms") << false << 1 << false;
    QTest::newRow("enabled, 0 ms") << true << 0 << false;
    QTest::newRow("enabled, negative") << true << -5 << false;
}

void TstTTimer::ticksOnlyWhenEnabledWithInterval()
{
    QFETCH(bool, enabled);
    QFETCH(int, interval);
    QFETCH(bool, ticks);

    TTimer timer;
    QCOMPARE(timer.Enabled(), true);
    QCOMPARE(timer.Interval(), 1000);
    int count = 0;
    timer.OnTimer = [&](QObject* sender) {
        QCOMPARE(sender, &timer);
        ++count;
    };
    timer.SetInterval(interval);
    timer.SetEnabled(enabled);
    QCOMPARE(timer.Enabled(), enabled);
    QCOMPARE(timer.Interval(), interval);

    // A reference timer of 1 ms ticks twenty times meanwhile.
    TTimer reference;
    reference.SetInterval(1);
    int referenceCount = 0;
    reference.OnTimer = [&](QObject*) {
        ++referenceCount;
    };
    QTRY_VERIFY(referenceCount >= 20);
    QCOMPARE(count > 0, ticks);
}

void TstTTimer::restartsWhenIntervalChanges()
{
    // A long period replaced by a short one ticks at the short one's pace.
    TTimer timer;
    int count = 0;
    timer.OnTimer = [&](QObject*) {
        ++count;
    };
    timer.SetInterval(1000000);
    timer.SetInterval(1);
    QTRY_VERIFY(count >= 3);

    // Disabled and enabled again: it goes on.
    timer.SetEnabled(false);
    const int stopped = count;
    timer.SetEnabled(true);
    QTRY_VERIFY(count > stopped);
}

void TstTTimer::exceptionIsShownAndTimerGoesOn()
{
    TTimer timer;
    timer.SetInterval(1);
    int count = 0;
    timer.OnTimer = [&](QObject*) {
        ++count;
        throw EFileError(QStringLiteral("broken %1").arg(count));
    };
    QTRY_VERIFY(count >= 2);
    QVERIFY(g_errors.size() >= 2);
    QCOMPARE(g_errors.at(0), QStringLiteral("broken 1"));
    QCOMPARE(g_errors.at(1), QStringLiteral("broken 2"));
}

QTEST_MAIN(TstTTimer)
#include "tst_ttimer.moc"
