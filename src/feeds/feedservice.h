// FeedService: the configured feeds fetched in the background on a thread of their own, each
// at its own interval, and the headlines of all of them. Offline at start: what the cache
// kept from the last good fetch is read at once. A failing feed keeps its last headlines and
// says so once per streak of failures (notice), never once per refresh.
#pragma once

#include "feeds/feedlimits.h"
#include "feeds/headlines.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

struct FetchOutcome;

struct FeedOptions {
    QStringList addresses; // FEEDURLS, in order
    int minutes = 30; // FEEDMIN, already clamped
    int itemsPerFeed = 20; // FEEDITEMS, already clamped
    bool withFeedTitle = false; // FEEDTITLE
};

struct FeedStatus {
    QString address; // as shown: without a password
    QDateTime lastFetch; // invalid: not fetched yet in this run
    QString state; // the server's answer or the error, for the user; never holds a password
    bool failing = false;
    QDateTime nextFetch; // when it is fetched next (invalid: while a fetch is under way)
};

class FeedService : public QObject {
    Q_OBJECT
public:
    // cacheFolder: where the last good copy of each feed is kept (FeedCacheFolder()).
    explicit FeedService(const QString& cacheFolder, QObject* parent = nullptr);
    ~FeedService() override;

    // $XDG_CACHE_HOME/pimmsg/feeds (~/.cache/pimmsg/feeds when unset or relative); empty
    // when there is no absolute home folder either.
    static QString FeedCacheFolder();

    void setLimits(const FeedLimits& limits);
    // The feeds to fetch from now on: their cached copies are read at once (headlinesChanged),
    // and each is fetched when due. Empty addresses stop all fetching.
    void setOptions(const FeedOptions& options);
    const FeedOptions& options() const;
    // Fetches every feed now, whatever its schedule.
    void refreshAll();

    const QList<Headline>& headlines() const;
    QList<FeedStatus> statuses() const;

Q_SIGNALS:
    // headlines() changed: a fetch or the cache gave a feed new items.
    void headlinesChanged();
    void statusChanged();
    // A feed began to fail, or is back after failing: one line for the session's log.
    void notice(const QString& text);

private:
    struct Private;
    struct Feed;
    std::unique_ptr<Feed> newFeed(const QString& address);
    void fetch(Feed& feed);
    void arrived(const FetchOutcome& outcome);
    void succeeded(Feed& feed);
    void failed(Feed& feed, qint64 retryAfterMs);
    // The next fetch so many intervals after the last one.
    void schedule(Feed& feed, int intervals);
    void scheduleIn(Feed& feed, qint64 ms);
    void updateHeadlines();

    std::unique_ptr<Private> d;
};
