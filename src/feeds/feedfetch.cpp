#include "feeds/feedfetch.h"

#include "platform/filename.h"
#include "platform/filewrite.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one read takes from the reply; the reply's own buffer is kept as small, so a body never
// sits in memory beyond the limit, however well it compresses.
constexpr qint64 ChunkBytes = qint64(16) * 1024;

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// A name under "invalid" is never a host (RFC 6761): the answer is known without asking the
// resolver, and no query about it leaves the machine.
bool neverResolves(const QString& host)
{
    const QString name = host.toLower();
    return name == QLatin1String("invalid") || name.endsWith(QLatin1String(".invalid"))
        || name.endsWith(QLatin1String(".invalid."));
}

// Whether the request goes to the host itself rather than to a proxy, which resolves the name.
bool goesDirect(QNetworkAccessManager& manager, const QUrl& url)
{
    QNetworkProxyFactory* factory = manager.proxyFactory();
    if (!factory)
        return false; // Qt's own choice, which only Qt knows
    const QList<QNetworkProxy> proxies = factory->queryProxy(QNetworkProxyQuery(url));
    return proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort) == b.port(defaultPort);
}

// The body's limit, passed: "4 MiB を超えています".
QString overLimit(qint64 bytes)
{
    constexpr qint64 MiB = qint64(1) << 20;
    if (bytes >= MiB && bytes % MiB == 0)
        return QCoreApplication::translate("FeedFetch", "%1 MiB を超えています").arg(bytes / MiB);
    return QCoreApplication::translate("FeedFetch", "%1 バイトを超えています").arg(bytes);
}

QString secondsText(int ms)
{
    return QCoreApplication::translate("FeedFetch", "%1 秒")
        .arg(ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1));
}

// The charset parameter of a Content-Type, as a plain name or nothing.
QByteArray charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray parameter = part.trimmed();
        if (!parameter.toLower().startsWith("charset="))
            continue;
        QByteArray name = parameter.mid(8).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        const bool plain
            = name.size() <= 40 && std::all_of(name.begin(), name.end(), [](char c) {
                  return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_.:", c);
              });
        return plain ? name : QByteArray();
    }
    return QByteArray();
}

// The certificate authorities of the system's store: Qt's own reading of it, and the ones
// SSL_CERT_FILE and SSL_CERT_DIR name, as OpenSSL's tools take them, which Qt leaves aside.
QSslConfiguration feedSslConfiguration()
{
    static const QSslConfiguration configuration = [] {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        const QString file = qEnvironmentVariable("SSL_CERT_FILE");
        const QString folder = qEnvironmentVariable("SSL_CERT_DIR");
        if (file.isEmpty() && folder.isEmpty())
            return c;
        QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
        if (!file.isEmpty())
            authorities += QSslCertificate::fromPath(file, QSsl::Pem);
        for (const QString& each : folder.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            authorities += QSslCertificate::fromPath(each + QStringLiteral("/*"), QSsl::Pem,
                                                     QSslCertificate::PatternSyntax::Wildcard);
        c.setCaCertificates(authorities);
        return c;
    }();
    return configuration;
}

} // namespace

FeedFetch::FeedFetch(QNetworkAccessManager* manager, const QUrl& address, const FeedCopy& known,
                     const FeedLimits& limits, QObject* parent)
    : QObject(parent), m_manager(manager), m_address(address), m_known(known), m_limits(limits)
{
    m_known.bytes.clear();
    m_stall.setSingleShot(true);
    m_whole.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this,
            [this] { fail(tr("%1間応答がありません").arg(secondsText(m_limits.stallMs))); });
    connect(&m_whole, &QTimer::timeout, this,
            [this] { fail(tr("%1で終わりませんでした").arg(secondsText(m_limits.transferMs))); });
}

FeedFetch::~FeedFetch()
{
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        delete m_reply;
    }
}

QByteArray FeedFetch::UserAgent()
{
    return QByteArrayLiteral("pimmsg/" PIMMSG_VERSION);
}

qint64 FeedFetch::RetryAfterMs(const QByteArray& value, const QDateTime& now)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return -1;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return text.size() > 9 ? qint64(999'999'999) * 1000 : text.toLongLong() * 1000;
    // An HTTP date ("Mon, 21 Dec 2026 10:05:00 GMT") is an RFC 2822 date whose zone Qt reads
    // only as an offset.
    QString date822 = QString::fromLatin1(text);
    if (date822.endsWith(QLatin1String(" GMT")))
        date822.replace(date822.size() - 3, 3, QStringLiteral("+0000"));
    const QDateTime date = QDateTime::fromString(date822, Qt::RFC2822Date);
    if (!date.isValid())
        return -1;
    return std::max<qint64>(0, now.msecsTo(date));
}

void FeedFetch::start()
{
    if (m_address.scheme() == QLatin1String("file")) {
        // Queued, so that finished comes after start returns, as for a transfer.
        QTimer::singleShot(0, this, &FeedFetch::readFile);
        return;
    }
    m_whole.start(m_limits.transferMs);
    request(m_address);
}

void FeedFetch::request(const QUrl& url)
{
    m_current = url;
    m_body.clear();
    m_sslFault.clear();
    QUrl bare = url;
    bare.setUserInfo(QString()); // the password goes only in the header below, never in a text
    QNetworkRequest request(bare);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 only: a feed gains nothing from HTTP/2, and the bounds above are the ones
    // tested on HTTP/1.1.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
    request.setRawHeader("Accept",
                         "application/rss+xml, application/atom+xml, application/rdf+xml, "
                         "application/xml;q=0.9, text/xml;q=0.9, */*;q=0.1");
    if (!m_known.etag.isEmpty())
        request.setRawHeader("If-None-Match", m_known.etag);
    if (!m_known.lastModified.isEmpty())
        request.setRawHeader("If-Modified-Since", m_known.lastModified);
    // The address's own user and password, sent to its own origin only, not where it redirects.
    if (!m_address.userName().isEmpty() && sameOrigin(url, m_address))
        request.setRawHeader("Authorization",
                             "Basic "
                                 + (m_address.userName(QUrl::FullyDecoded) + QLatin1Char(':')
                                    + m_address.password(QUrl::FullyDecoded))
                                       .toUtf8()
                                       .toBase64());
    request.setTransferTimeout(m_limits.stallMs);
    if (url.scheme() == QLatin1String("https"))
        request.setSslConfiguration(feedSslConfiguration());

    if (neverResolves(url.host()) && goesDirect(*m_manager, url)) {
        // Queued, so that finished comes after start returns, as for a transfer.
        QTimer::singleShot(0, this, [this] { fail(hostNotFound()); });
        return;
    }
    m_reply = m_manager->get(request);
    m_reply->setReadBufferSize(ChunkBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &FeedFetch::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &FeedFetch::replyFinished);
    connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        if (!errors.isEmpty())
            m_sslFault = errors.first().errorString();
    });
    m_stall.start(m_limits.stallMs);
}

void FeedFetch::readBody()
{
    m_stall.start(m_limits.stallMs);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a feed's body is kept; a redirect's or an error page's is read and dropped, within
    // the same bound.
    const bool keep = status >= 200 && status < 300;
    qint64 dropped = 0;
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(ChunkBytes);
        if (keep)
            m_body += chunk;
        else
            dropped += chunk.size();
        if (m_body.size() + dropped > m_limits.maxBytes) {
            fail(overLimit(m_limits.maxBytes));
            return;
        }
    }
}

void FeedFetch::replyFinished()
{
    if (m_ended || !m_reply)
        return;
    readBody();
    if (m_ended)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400 && status != 304) {
        const QUrl target = QUrl::fromEncoded(m_reply->rawHeader("Location"));
        if (target.isEmpty() || !target.isValid())
            fail(tr("HTTP %1 (転送先がありません)").arg(status));
        else
            followRedirect(m_current.resolved(target));
        return;
    }
    if (status == 304) {
        FetchResult result;
        result.kind = FetchResult::NotModified;
        result.state = tr("304 変更なし");
        end(result);
        return;
    }
    if (status >= 200 && status < 300 && m_reply->error() == QNetworkReply::NoError) {
        FetchResult result;
        result.kind = FetchResult::Fetched;
        result.state = QStringLiteral("HTTP %1").arg(status);
        result.copy.bytes = std::move(m_body);
        result.copy.etag = m_reply->rawHeader("ETag");
        result.copy.lastModified = m_reply->rawHeader("Last-Modified");
        result.copy.charset = charsetOf(m_reply->rawHeader("Content-Type"));
        end(result);
        return;
    }
    if (status >= 400) {
        qint64 retryAfter = -1;
        if (status == 429 || status == 503)
            retryAfter
                = RetryAfterMs(m_reply->rawHeader("Retry-After"), QDateTime::currentDateTimeUtc());
        fail(QStringLiteral("HTTP %1").arg(status), retryAfter);
        return;
    }
    fail(networkFault());
}

bool FeedFetch::followRedirect(const QUrl& target)
{
    const QString scheme = target.scheme();
    if (++m_redirects > m_limits.maxRedirects)
        fail(tr("転送が %1 回を超えました").arg(m_limits.maxRedirects));
    else if (!isWebScheme(scheme))
        fail(tr("%1: への転送は拒否しました").arg(scheme.left(20)));
    else if (m_current.scheme() == QLatin1String("https") && scheme == QLatin1String("http"))
        fail(tr("https から http への転送は拒否しました"));
    else {
        dropReply();
        request(target);
        return true;
    }
    return false;
}

QString FeedFetch::networkFault() const
{
    switch (m_reply->error()) {
    case QNetworkReply::HostNotFoundError:
        return hostNotFound();
    case QNetworkReply::ConnectionRefusedError:
        return tr("接続を拒否されました");
    case QNetworkReply::RemoteHostClosedError:
        return tr("接続が途中で切れました");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout: we abort only by fail
        return tr("%1間応答がありません").arg(secondsText(m_limits.stallMs));
    case QNetworkReply::SslHandshakeFailedError:
        return m_sslFault.isEmpty() ? tr("TLS の接続に失敗しました: %1").arg(m_reply->errorString())
                                    : tr("証明書を検証できません: %1").arg(m_sslFault);
    case QNetworkReply::UnknownContentError:
        // Qt's own check against compression bombs, which fires only beyond 10 MiB inflated
        // (past our limit) and gives no reason, unlike a body that does not inflate.
        if (!m_reply->rawHeader("Content-Encoding").isEmpty()
            && m_reply->errorString().endsWith(QLatin1String(": ")))
            return overLimit(m_limits.maxBytes);
        return m_reply->errorString();
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return tr("プロキシ: %1").arg(m_reply->errorString());
    default:
        return m_reply->errorString();
    }
}

void FeedFetch::readFile()
{
    const QByteArray path = EncodeFileName(m_address.toLocalFile());
    const int fd = FileWrite::openRegularForReading(path);
    if (fd < 0) {
        fail(errno == EINVAL ? tr("通常のファイルではありません")
                             : QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    FetchResult result;
    struct stat st;
    const bool read = FileWrite::readWhole(fd, qsizetype(m_limits.maxBytes), result.copy.bytes);
    const int error = errno;
    const bool tooLarge = !read && ::fstat(fd, &st) == 0 && st.st_size > m_limits.maxBytes;
    ::close(fd);
    if (!read) {
        fail(tooLarge ? overLimit(m_limits.maxBytes)
                      : QString::fromLocal8Bit(std::strerror(error)));
        return;
    }
    result.kind = FetchResult::Fetched;
    result.state = tr("ファイルを読みました");
    end(result);
}

void FeedFetch::fail(const QString& state, qint64 retryAfterMs)
{
    FetchResult result;
    result.state = state;
    result.retryAfterMs = retryAfterMs;
    end(result);
}

void FeedFetch::end(const FetchResult& result)
{
    if (m_ended)
        return;
    m_ended = true;
    m_stall.stop();
    m_whole.stop();
    dropReply();
    Q_EMIT finished(result);
}

void FeedFetch::dropReply()
{
    if (!m_reply)
        return;
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
}

QString FeedFetch::hostNotFound() const
{
    return tr("ホスト %1 が見つかりません").arg(m_current.host().left(80));
}
