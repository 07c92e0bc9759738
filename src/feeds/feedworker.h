// The thread that fetches the feeds: the transfers (inflating a compressed body included), the
// reading of the fetched bytes and the cache's writes (which wait for the disk) happen there,
// so that none of it holds up the ticker's event loop. The service hands it jobs and takes
// back outcomes, both as queued calls.
#pragma once

#include "feeds/feedcache.h"
#include "feeds/feedfetch.h"
#include "feeds/feeditem.h"
#include "feeds/feedlimits.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <map>

class QNetworkAccessManager;

struct FetchJob {
    int id = 0;
    QString address; // as configured: the cache file's name comes from it
    QUrl url;
    FeedCopy known; // validators only
    FeedLimits limits;
    QString cacheFolder;
};

struct FetchOutcome {
    int id = 0;
    bool good = false; // a 304, or a body that reads as a feed
    bool changed = false; // content and known are new
    QString state;
    FeedContent content;
    FeedCopy known;
    qint64 retryAfterMs = -1;
};

class FeedWorker : public QObject {
    Q_OBJECT
public:
    // deliver: called on the worker's thread with each outcome; it queues it to the service.
    explicit FeedWorker(std::function<void(FetchOutcome)> deliver);
    ~FeedWorker() override;

    // On the worker's thread.
    void fetch(const FetchJob& job);
    void forget(int id);

    // Every feed is read with as many items as FEEDITEMS allows, so that a change of it needs
    // no new read.
    static constexpr int ReadItems = 200;
    // A fetch's result as the service takes it: the body read as a feed and kept in the cache.
    static FetchOutcome Outcome(const FetchJob& job, const FetchResult& result);

private:
    std::function<void(FetchOutcome)> m_deliver;
    QNetworkAccessManager* m_manager = nullptr;
    std::map<int, FeedFetch*> m_fetches;
};
