// The end signals reach the event loop as a call on the GUI thread, and the previous handlers
// come back when the watcher goes.
#include "platform/unixsignals.h"

#include <QTest>

#include <csignal>
#include <unistd.h>

class TstUnixSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void delivered_data();
    void delivered();
    void previousHandlerRestored();
};

void TstUnixSignals::delivered_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TstUnixSignals::delivered()
{
    QFETCH(int, signal);
    QList<int> received;
    Qt::HANDLE thread = nullptr;
    UnixSignalWatcher watcher([&](int number) {
        received << number;
        thread = QThread::currentThreadId();
    });
    QCOMPARE(::kill(::getpid(), signal), 0);
    QCOMPARE(::kill(::getpid(), signal), 0);
    QTRY_COMPARE(received, (QList<int> {signal, signal}));
    QCOMPARE(thread, QThread::currentThreadId());
}

namespace {
volatile sig_atomic_t previousCalls = 0;
extern "C" void previousHandler(int)
{
    previousCalls = previousCalls + 1;
}
} // namespace

void TstUnixSignals::previousHandlerRestored()
{
    struct sigaction action = {};
    action.sa_handler = previousHandler;
    sigemptyset(&action.sa_mask);
    struct sigaction saved;
    sigaction(SIGHUP, &action, &saved);
    {
        int calls = 0;
        UnixSignalWatcher watcher([&](int) { ++calls; });
        ::kill(::getpid(), SIGHUP);
        QTRY_COMPARE(calls, 1);
        QCOMPARE(int(previousCalls), 0);
    }
    ::kill(::getpid(), SIGHUP);
    QCOMPARE(int(previousCalls), 1);
    sigaction(SIGHUP, &saved, nullptr);
}

QTEST_MAIN(TstUnixSignals)
#include "tst_unixsignals.moc"
