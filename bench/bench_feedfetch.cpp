// Fetching feeds from a server on 127.0.0.1: the time of a 4 MiB feed (the largest a fetch
// takes), and the peak memory while a gzip body of 1 GiB of zeros (the bomb) is cut off at
// that limit, above the process's size before it.
#include "../tests/feeds/feedserver_fixture.h"
#include "feeds/feedfetch.h"
#include "feeds/feedreader.h"
#include "feeds/feedservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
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

struct Run {
    double ms = 0;
    double longestGapMs = 0;
    QString state;
};

// One feed through the service, from setOptions to its status, with a timer of 5 ms ticking
// beside it on this thread as the ticker's would: how long, and the timer's longest wait.
Run throughService(const QString& cache, const QByteArray& url)
{
    Run run;
    QTimer tick;
    QElapsedTimer sinceTick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        run.longestGapMs = std::max(run.longestGapMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    tick.setTimerType(Qt::PreciseTimer);
    FeedService service(cache);
    FeedOptions options;
    options.addresses = {QString::fromLatin1(url)};
    QElapsedTimer timer;
    timer.start();
    tick.start(5);
    sinceTick.start();
    service.setOptions(options);
    while (!service.statuses().value(0).lastFetch.isValid())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.ms = timer.nsecsElapsed() / 1e6;
    run.state = service.statuses().value(0).state;
    return run;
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
    server.serve("/bomb.xml", Answer::feed(GzipBomb(BombSize)).with("Content-Encoding", "gzip"));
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
    QTemporaryDir cache;

    std::vector<double> fetchMs;
    std::vector<double> readMs;
    std::vector<double> serviceMs;
    std::vector<double> gapMs;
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
        QDir(cache.path()).removeRecursively();
        const Run run = throughService(cache.path(), origin + "/large.xml");
        serviceMs.push_back(run.ms);
        gapMs.push_back(run.longestGapMs);
    }
    std::sort(fetchMs.begin(), fetchMs.end());
    std::sort(readMs.begin(), readMs.end());
    std::sort(serviceMs.begin(), serviceMs.end());
    std::sort(gapMs.begin(), gapMs.end());
    std::printf("a feed of %.2f MiB from 127.0.0.1 (median of 7):\n",
                result.copy.bytes.size() / 1048576.0);
    std::printf("  fetch:   %7.2f ms   (%s)\n", fetchMs[3], qPrintable(result.state));
    std::printf("  read:    %7.2f ms   (%d items kept)\n", readMs[3], items);
    std::printf("  service: %7.2f ms   fetched, read and cached on its thread; a 5 ms timer on "
                "the caller's waited at most %.1f ms\n",
                serviceMs[3], gapMs[3]);
    result = {};

    QDir(cache.path()).removeRecursively();
    resetPeak();
    const long idleKb = statusKb("VmHWM:");
    const Run bomb = throughService(cache.path(), origin + "/bomb.xml");
    const long peakKb = statusKb("VmHWM:");
    std::printf("gzip bomb: %.1f MiB that inflate to 1 GiB of zeros, limit %lld MiB\n",
                GzipBomb(BombSize).size() / 1048576.0, (long long)(limits.maxBytes >> 20));
    std::printf("  cut off after %.1f ms: %s\n", bomb.ms, qPrintable(bomb.state));
    std::printf("  a 5 ms timer on the caller's thread waited at most %.1f ms\n",
                bomb.longestGapMs);
    std::printf(
        "  peak memory %.1f MB above the size before it (%.1f MB)   (target: under 20 MB)\n",
        (peakKb - idleKb) / 1000.0, idleKb / 1000.0);
    server.kill();
    server.waitForFinished();
    return 0;
}
