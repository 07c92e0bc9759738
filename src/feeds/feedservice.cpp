#include "feeds/feedservice.h"

#include "desktop/xdgpaths.h"
#include "feeds/feedaddress.h"
#include "feeds/feedcache.h"
#include "feeds/feedreader.h"
#include "feeds/feedworker.h"
#include "platform/filename.h"

#include <QThread>
#include <QTimer>

#include <vector>

namespace {

// A failing feed waits up to this many intervals before the next try.
constexpr int MaxBackoff = 8;

bool sameHeadlines(const QList<Headline>& a, const QList<Headline>& b)
{
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const Headline& x, const Headline& y) { return x.text == y.text && x.link == y.link; });
}

} // namespace

struct FeedService::Feed {
    int id = 0; // names the feed to the worker
    bool fetching = false;
    QString address;
    QUrl url;
    FeedContent content;
    FeedCopy known; // the validators and charset of the copy in hand, without its bytes
    FeedStatus status;
    int failures = 0;
    QTimer due;
};

struct FeedService::Private {
    QThread thread;
    FeedWorker* worker = nullptr; // lives on thread
    int lastId = 0;
    QString cacheFolder;
    FeedLimits limits;
    FeedOptions options;
    QList<Headline> headlines;
    std::vector<std::unique_ptr<Feed>> feeds;

    qint64 intervalMs() const { return qint64(options.minutes) * 60 * 1000; }
};

FeedService::FeedService(const QString& cacheFolder, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->cacheFolder = cacheFolder;
    // The worker's outcomes come back as queued calls on this object, which the destructor
    // outlives: it ends the worker first.
    d->worker = new FeedWorker([this](FetchOutcome outcome) {
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)] { arrived(outcome); }, Qt::QueuedConnection);
    });
    d->worker->moveToThread(&d->thread);
    d->thread.setObjectName(QStringLiteral("feeds"));
    d->thread.start();
}

// The worker goes on its own thread, aborting every transfer at once; a feed being read
// there is read to its end first (a few milliseconds: its bytes are bounded).
FeedService::~FeedService()
{
    FeedWorker* worker = d->worker;
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
}

QString FeedService::FeedCacheFolder()
{
    const QString base = XdgCacheHome(DecodeFileName(qgetenv("XDG_CACHE_HOME")), HomeFolder());
    return base.isEmpty() ? QString() : base + QStringLiteral("/pimmsg/feeds");
}

void FeedService::setLimits(const FeedLimits& limits)
{
    d->limits = limits;
}

void FeedService::setOptions(const FeedOptions& options)
{
    const bool intervalChanged = options.minutes != d->options.minutes;
    d->options = options;
    std::vector<std::unique_ptr<Feed>> kept;
    for (const QString& address : options.addresses) {
        auto same = std::find_if(d->feeds.begin(), d->feeds.end(), [&](const auto& feed) {
            return feed && feed->address == address;
        });
        if (same != d->feeds.end()) {
            kept.push_back(std::move(*same));
            if (intervalChanged && !kept.back()->fetching)
                schedule(*kept.back(), 1);
            continue;
        }
        kept.push_back(newFeed(address));
    }
    for (const auto& gone : d->feeds)
        if (gone && gone->fetching) {
            FeedWorker* worker = d->worker;
            QMetaObject::invokeMethod(
                worker, [worker, id = gone->id] { worker->forget(id); }, Qt::QueuedConnection);
        }
    d->feeds = std::move(kept);
    updateHeadlines();
    Q_EMIT statusChanged();
}

const FeedOptions& FeedService::options() const
{
    return d->options;
}

void FeedService::refreshAll()
{
    for (const auto& feed : d->feeds)
        fetch(*feed);
}

const QList<Headline>& FeedService::headlines() const
{
    return d->headlines;
}

QList<FeedStatus> FeedService::statuses() const
{
    QList<FeedStatus> statuses;
    for (const auto& feed : d->feeds)
        statuses.append(feed->status);
    return statuses;
}

std::unique_ptr<FeedService::Feed> FeedService::newFeed(const QString& address)
{
    auto feed = std::make_unique<Feed>();
    Feed* f = feed.get();
    f->id = ++d->lastId;
    f->address = address;
    f->url = QUrl(address, QUrl::StrictMode);
    f->status.address = ShownFeedAddress(f->url);
    f->due.setSingleShot(true);
    connect(&f->due, &QTimer::timeout, this, [this, f] { fetch(*f); });
    const QString fault = FeedAddressFault(address);
    if (!fault.isEmpty()) {
        // Shown as it reads, a password taken out where it reads as an address at all.
        if (f->status.address.isEmpty())
            f->status.address = ShownFeedAddress(QUrl(address, QUrl::TolerantMode));
        if (f->status.address.isEmpty())
            f->status.address = address.left(200);
        f->status.state = fault;
        f->status.failing = true;
        return feed;
    }
    FeedCopy copy;
    if (ReadFeedCopy(d->cacheFolder, address, d->limits.maxBytes, copy)) {
        FeedRead read = ReadFeed(copy.bytes, copy.charset, FeedWorker::ReadItems);
        if (read.error.isEmpty()) {
            f->content = std::move(read.content);
            copy.bytes.clear();
            f->known = std::move(copy);
            f->status.state = tr("前回の取得分");
        }
    }
    // Fetched in the background as soon as the event loop runs.
    f->due.start(0);
    f->status.nextFetch = QDateTime::currentDateTime();
    return feed;
}

void FeedService::fetch(Feed& feed)
{
    if (feed.fetching || !FeedAddressFault(feed.address).isEmpty())
        return;
    feed.due.stop();
    feed.fetching = true;
    feed.status.nextFetch = QDateTime();
    FetchJob job;
    job.id = feed.id;
    job.address = feed.address;
    job.url = feed.url;
    job.known = feed.known;
    job.limits = d->limits;
    job.cacheFolder = d->cacheFolder;
    FeedWorker* worker = d->worker;
    QMetaObject::invokeMethod(
        worker, [worker, job] { worker->fetch(job); }, Qt::QueuedConnection);
}

void FeedService::arrived(const FetchOutcome& outcome)
{
    const auto found = std::find_if(d->feeds.begin(), d->feeds.end(),
                                    [&](const auto& feed) { return feed->id == outcome.id; });
    if (found == d->feeds.end())
        return; // taken off the list meanwhile
    Feed& feed = **found;
    feed.fetching = false;
    feed.status.lastFetch = QDateTime::currentDateTime();
    feed.status.state = outcome.state;
    if (outcome.changed) {
        feed.content = outcome.content;
        feed.known = outcome.known;
    }
    if (outcome.good)
        succeeded(feed);
    else
        failed(feed, outcome.retryAfterMs);
    updateHeadlines();
    Q_EMIT statusChanged();
}

void FeedService::succeeded(Feed& feed)
{
    if (feed.failures > 0)
        Q_EMIT notice(
            tr("フィード %1: 回復しました (%2)").arg(feed.status.address, feed.status.state));
    feed.failures = 0;
    feed.status.failing = false;
    schedule(feed, 1);
}

void FeedService::failed(Feed& feed, qint64 retryAfterMs)
{
    if (++feed.failures == 1)
        Q_EMIT notice(tr("フィード %1: %2").arg(feed.status.address, feed.status.state));
    feed.status.failing = true;
    if (retryAfterMs >= 0) {
        // Not before the server asked, nor later than the longest back-off.
        const qint64 wait = std::clamp(retryAfterMs, d->intervalMs(), d->intervalMs() * MaxBackoff);
        scheduleIn(feed, wait);
        return;
    }
    schedule(feed, std::min(1 << std::min(feed.failures, 4), MaxBackoff));
}

void FeedService::schedule(Feed& feed, int intervals)
{
    const QDateTime from
        = feed.status.lastFetch.isValid() ? feed.status.lastFetch : QDateTime::currentDateTime();
    const qint64 due
        = QDateTime::currentDateTime().msecsTo(from.addMSecs(d->intervalMs() * intervals));
    scheduleIn(feed, std::max<qint64>(0, due));
}

void FeedService::scheduleIn(Feed& feed, qint64 ms)
{
    feed.status.nextFetch = QDateTime::currentDateTime().addMSecs(ms);
    // QTimer counts in int milliseconds: 8 days at most, far beyond 8 × 1,440 minutes.
    feed.due.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

void FeedService::updateHeadlines()
{
    QList<FeedContent> contents;
    for (const auto& feed : d->feeds)
        contents.append(feed->content);
    QList<Headline> headlines
        = CollectHeadlines(contents, d->options.itemsPerFeed, d->options.withFeedTitle);
    if (sameHeadlines(headlines, d->headlines))
        return;
    d->headlines = std::move(headlines);
    Q_EMIT headlinesChanged();
}
