// One transfer of one feed: an http or https address through the network access manager, on
// its thread's event loop and never blocking it, or a local file read at once. Everything a
// server sends is bounded: the redirects it asks for, the bytes of the body after
// decompression, the time between two bytes and the whole transfer's time.
#pragma once

#include "feeds/feedcache.h"
#include "feeds/feedlimits.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

struct FetchResult {
    enum Kind { Fetched, NotModified, Failed };
    Kind kind = Failed;
    // What the status says: "HTTP 200", "304 変更なし" or why it failed; never a password.
    QString state;
    // Fetched: the body and what the cache keeps with it.
    FeedCopy copy;
    // A 429 or 503 that said when to come back: in so many milliseconds; otherwise -1.
    qint64 retryAfterMs = -1;
};

class FeedFetch : public QObject {
    Q_OBJECT
public:
    // known: the validators of the copy in hand, sent as a conditional request.
    FeedFetch(QNetworkAccessManager* manager, const QUrl& address, const FeedCopy& known,
              const FeedLimits& limits, QObject* parent = nullptr);
    // Aborts a transfer still under way, without finished.
    ~FeedFetch() override;

    void start();

    // The user agent sent with every request: "pimmsg/<version>".
    static QByteArray UserAgent();
    // A Retry-After value (seconds, or an HTTP date) as milliseconds from now; -1 when it does
    // not read.
    static qint64 RetryAfterMs(const QByteArray& value, const QDateTime& now);

Q_SIGNALS:
    // Once, at the end; the fetch may be deleted then.
    void finished(const FetchResult& result);

private:
    void request(const QUrl& url);
    void readBody();
    void replyFinished();
    bool followRedirect(const QUrl& target);
    void readFile();
    void fail(const QString& state, qint64 retryAfterMs = -1);
    void end(const FetchResult& result);
    void dropReply();
    QString networkFault() const;
    QString hostNotFound() const;

    QNetworkAccessManager* m_manager;
    QUrl m_address;
    FeedCopy m_known;
    FeedLimits m_limits;
    QPointer<QNetworkReply> m_reply;
    QUrl m_current;
    int m_redirects = 0;
    QByteArray m_body;
    QString m_sslFault;
    QTimer m_stall;
    QTimer m_whole;
    bool m_ended = false;
};
