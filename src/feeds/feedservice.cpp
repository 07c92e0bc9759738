#include "feeds/feedservice.h"

struct FeedService::Private {
    QString cacheFolder;
    FeedLimits limits;
    FeedOptions options;
    QList<Headline> headlines;
};

FeedService::FeedService(const QString& cacheFolder, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->cacheFolder = cacheFolder;
}

FeedService::~FeedService() = default;

QString FeedService::FeedCacheFolder()
{
    return {};
}

void FeedService::setLimits(const FeedLimits& limits)
{
    d->limits = limits;
}

void FeedService::setOptions(const FeedOptions& options)
{
    d->options = options;
}

const FeedOptions& FeedService::options() const
{
    return d->options;
}

void FeedService::refreshAll() { }

const QList<Headline>& FeedService::headlines() const
{
    return d->headlines;
}

QList<FeedStatus> FeedService::statuses() const
{
    return {};
}
