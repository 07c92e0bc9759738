// Fetching feeds from a server on 127.0.0.1: the time of a 4 MiB feed (the largest a fetch
// takes), and the peak memory while a deflate body of 1 GiB of zeros (the bomb) is cut off at
// that limit, above the process's size before it.
#include "../tests/feeds/feedserver_fixture.h"
#include "feeds/feedfetch.h"
#include "feeds/feedreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr qint64 BombSize = qint64(1) << 30;

// A field of /proc/self/status in kB.
long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Makes the peak (VmHWM) the present size again.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

FetchResult fetch(const QByteArray& url)
{
    QNetworkAccessManager manager;
    FeedFetch fetch(&manager, QUrl(QString::fromLatin1(url)), {}, FeedLimits());
    std::optional<FetchResult> result;
    QObject::connect(&fetch, &FeedFetch::finished, [&](const FetchResult& r) { result = r; });
    fetch.start();
    while (!result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *result;
}

// An RSS 2.0 feed of just under bytes.
QByteArray largeFeed(qsizetype bytes)
{
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                      "<title>bench</title>\n";
    const QByteArray end = "</channel></rss>\n";
    for (int i = 0;; ++i) {
        const QByteArray item = "<item><title>見出し " + QByteArray::number(i)
            + " の本文はここにありますが、長さを稼ぐために少し続きます。</title><link>"
              "http://127.0.0.1/items/"
            + QByteArray::number(i) + "</link></item>\n";
        if (feed.size() + item.size() + end.size() > bytes)
            break;
        feed += item;
    }
    return feed + end;
}

} // namespace

// The server runs in a process of its own, so that its buffers (it sends the bomb in one
// write) are not counted with the fetch's memory.
int serve(QCoreApplication& app)
{
    FeedServer server;
    if (!server.listen())
        return 1;
    server.serve("/large.xml", Answer::feed(largeFeed(qsizetype(FeedLimits().maxBytes))));
    server.serve("/bomb.xml",
                 Answer::feed(DeflateBomb(BombSize)).with("Content-Encoding", "deflate"));
    std::printf("%d\n", int(server.port()));
    std::fflush(stdout);
    return app.exec();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serve(app);
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(60000)) {
        std::fprintf(stderr, "bench_feedfetch: no server on 127.0.0.1\n");
        return 1;
    }
    const QByteArray origin = "http://127.0.0.1:" + server.readLine().trimmed();
    const FeedLimits limits;

    std::vector<double> fetchMs;
    std::vector<double> readMs;
    FetchResult result;
    int items = 0;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        result = fetch(origin + "/large.xml");
        fetchMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const FeedRead read = ReadFeed(result.copy.bytes, result.copy.charset, 200);
        readMs.push_back(timer.nsecsElapsed() / 1e6);
        items = int(read.content.items.size());
    }
    std::sort(fetchMs.begin(), fetchMs.end());
    std::sort(readMs.begin(), readMs.end());
    std::printf("a feed of %.2f MiB from 127.0.0.1 (median of 7):\n",
                result.copy.bytes.size() / 1048576.0);
    std::printf("  fetch: %7.2f ms   (%s)\n", fetchMs[3], qPrintable(result.state));
    std::printf("  read:  %7.2f ms   (%d items kept)\n", readMs[3], items);
    result = {};

    resetPeak();
    const long idleKb = statusKb("VmHWM:");
    // A timer of 5 ms beside the fetch, as the ticker's own: its longest wait between ticks.
    QTimer tick;
    QElapsedTimer sinceTick;
    double longestGapMs = 0;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, sinceTick.nsecsElapsed() / 1e6);
        ++ticks;
        sinceTick.restart();
    });
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(5);
    sinceTick.start();
    QElapsedTimer timer;
    timer.start();
    result = fetch(origin + "/bomb.xml");
    const double bombMs = timer.nsecsElapsed() / 1e6;
    tick.stop();
    const long peakKb = statusKb("VmHWM:");
    std::printf("deflate bomb: %.1f MiB that inflate to 1 GiB of zeros, limit %lld MiB\n",
                DeflateBomb(BombSize).size() / 1048576.0, (long long)(limits.maxBytes >> 20));
    std::printf("  cut off after %.1f ms: %s\n", bombMs, qPrintable(result.state));
    std::printf("  a 5 ms timer beside it waited at most %.1f ms between two ticks (%d ticks)\n",
                longestGapMs, ticks);
    std::printf(
        "  peak memory %.1f MB above the size before it (%.1f MB)   (target: under 20 MB)\n",
        (peakKb - idleKb) / 1000.0, idleKb / 1000.0);
    server.kill();
    server.waitForFinished();
    return 0;
}
