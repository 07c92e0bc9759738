/*
 * Runs feed transfers, at most one per job id, and hands each result to the deliver callback as an
 * outcome. fetch keeps a transfer in m_fetches until it finishes or forget drops it; a forgotten
 * one delivers nothing. Outcome parses a new body and writes the cache before delivery.
 */
#include "feeds/feedworker.h"

#include "feeds/feedproxy.h"
#include "feeds/feedreader.h"

#include <QNetworkAccessManager>

FeedWorker::FeedWorker(std::function<void(FetchOutcome)> deliver)
    : m_deliver(std::move(deliver)) { }

// Runs on the worker's thread: each transfer is aborted at once, then the manager goes.
FeedWorker::~FeedWorker()
{
    for (const auto& [id, fetch] : m_fetches)
        delete fetch;
    delete m_manager;
}

void FeedWorker::fetch(const FetchJob& job)
{
    if (m_fetches.count(job.id))
        return;
    if (!m_manager) {
        // Made here, so that it belongs to this thread.
        m_manager = new QNetworkAccessManager;
        m_manager->setProxyFactory(new EnvironmentProxyFactory);
    }
    auto* fetch = new FeedFetch(m_manager, job.url, job.known, job.limits);
    m_fetches[job.id] = fetch;
    connect(fetch, &FeedFetch::finished, this, [this, job, fetch](const FetchResult& result) {
        m_fetches.erase(job.id);
        // The fetch is still emitting finished here, so a plain delete would destroy the sender
        // inside its own signal.
        fetch->deleteLater();
        m_deliver(Outcome(job, result));
    });
    fetch->start();
}

void FeedWorker::forget(int id)
{
    const auto found = m_fetches.find(id);
    if (found == m_fetches.end())
        return;
    delete found->second;
    m_fetches.erase(found);
}

FetchOutcome FeedWorker::Outcome(const FetchJob& job, const FetchResult& result)
{
    FetchOutcome outcome;
    outcome.id = job.id;
    outcome.state = result.state;
    outcome.retryAfterMs = result.retryAfterMs;
    outcome.good = result.kind == FetchResult::NotModified;
    if (result.kind != FetchResult::Fetched)
        return outcome;
    FeedRead read = ReadFeed(result.copy.bytes, result.copy.charset, ReadItems);
    // A body that does not parse returns before WriteFeedCopy, so it never replaces the cached
    // copy.
    if (!read.error.isEmpty()) {
        outcome.state = QString::fromUtf8("%1: %2").arg(result.state, read.error);
        return outcome;
    }
    outcome.good = true;
    outcome.changed = true;
    outcome.content = std::move(read.content);
    // A failed write only adds to state: the outcome stays good and still carries the new content.
    const QString unkept = WriteFeedCopy(job.cacheFolder, job.address, result.copy);
    if (!unkept.isEmpty())
        outcome.state = tr("%1 (キャッシュに書けません: %2)").arg(outcome.state, unkept);
    outcome.known = result.copy;
    outcome.known.bytes.clear();
    return outcome;
}
