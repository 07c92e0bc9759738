// Following a message file: the wake-ups an idle followed file costs (context switches of all
// the process's threads while its event loop waits, with no watch and with one), and how long
// a change takes to be reported (the quiet interval included).
//
//   bench_msgwatch [seconds]      idle time of each of the two runs, default 30
#include "messages/msgwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Voluntary and involuntary context switches of every thread of this process so far.
long contextSwitches()
{
    long total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")
                || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return total;
}

// The event loop left alone for the given time; the one timer that ends it is one wake-up.
long idleWakeUps(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const long before = contextSwitches();
    loop.exec();
    return contextSwitches() - before;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("msg.txt"));
    if (!dir.isValid() || !writeFile(path, "idle\r\n"))
        return 1;

    const long without = idleWakeUps(seconds);
    MessageFileWatch watch;
    watch.watch(path, "idle\r\n");
    const long with = idleWakeUps(seconds);

    std::vector<qint64> latencies;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(&watch, &MessageFileWatch::contentChanged, &loop, [&] {
        latencies.push_back(clock.elapsed());
        loop.quit();
    });
    for (int i = 0; i < 20; ++i) {
        clock.start();
        if (!writeFile(path, QByteArray::number(i) + "\r\n"))
            return 1;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::sort(latencies.begin(), latencies.end());

    std::printf("idle event loop, %d s, no watch:            %ld wake-ups\n", seconds, without);
    std::printf("idle event loop, %d s, idle file followed:  %ld wake-ups"
                "   (target: no more than without)\n",
                seconds, with);
    std::printf("change reported after (median of %zu):      %lld ms"
                "   (quiet interval %d ms)\n",
                latencies.size(),
                latencies.empty() ? -1LL : static_cast<long long>(latencies[latencies.size() / 2]),
                MessageFileWatch::QuietMs);
    return 0;
}
