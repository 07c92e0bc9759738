// One feed's transfer against servers of the test's own on 127.0.0.1: what a good, a polite and
// a hostile server get from it, over http, https, a proxy and from a local file.
#include "feeds/feedaddress.h"
#include "feeds/feedfetch.h"
#include "feeds/feedproxy.h"
#include "feeds_fixture.h"
#include "feedserver_fixture.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

// Scripts a loopback server once in initTestCase, then drives FeedFetch against it row by row and
// compares the state text, the kind and the body that come back. Transfers go through run(), whose
// wait runs the event loop that also serves the FeedServer objects, so client and server share one
// thread. The retryAfter, addressFault and two of the proxy tests call the parsing functions
// directly and need no transfer. Two things outlive a single test: the request list of m_site, and
// the process environment, which the proxy tests have to leave without proxy variables.
Q_DECLARE_METATYPE(FetchResult::Kind)

namespace {

// Takes the proxy variables out of the process environment in both spellings. It runs before the
// first fetch, so that a proxy configured on the machine has no say in the results, and again
// after each test that sets such variables. Removing a variable that is not set does no harm.
void unsetProxies()
{
    // A variable that proxyChoice_data() sets has to be in this list too, or its value would leak
    // from one row into the next.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                             "all_proxy", "ALL_PROXY", "HTTP_PROXY"})
        qunsetenv(name);
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, initTestCase() first, and
// runs a test once for each row its _data slot made. The members are therefore set up once and
// shared by all rows.
class TestFeedFetch : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Lives for the whole run and keeps collecting requests, so a test that counts them has to
    // clear the list first.
    FeedServer m_site;
    // Signs itself and is the certificate SSL_CERT_FILE names, so it is at once what the server
    // shows and the authority that vouches for it.
    QSslCertificate m_trusted;
    QSslKey m_trustedKey;
    // Made in the same way and for the same address as m_trusted, but never named in
    // SSL_CERT_FILE: the missing trust is the difference that the https rows test.
    QSslCertificate m_untrusted;
    QSslKey m_untrustedKey;
    // True once both pairs exist. Without openssl it stays false, and the https rows are the ones
    // that fail for it.
    bool m_certificates = false;

    // Runs one fetch to its end; false when it never ended.
    static bool run(const QUrl& address, FetchResult& result, const FeedLimits& limits,
                    const FeedCopy& known = {})
    {
        // Declared before the fetch and so destroyed after it, since the fetch holds a pointer to
        // it. The manager owns the factory it is given. Both are new for each run, made after a
        // test has set its proxy variables.
        QNetworkAccessManager manager;
        manager.setProxyFactory(new EnvironmentProxyFactory);
        FeedFetch fetch(&manager, address, known, limits);
        std::optional<FetchResult> got;
        // Connected before start(), so that a result delivered at once would not be missed. The
        // result is copied out, because the reference need not outlive the signal.
        connect(&fetch, &FeedFetch::finished, &fetch, [&](const FetchResult& r) { got = r; });
        fetch.start();
        // The 20 seconds are only a guard against a fetch that never reports; with smallLimits() a
        // transfer is cut off after 1.5 seconds. On false, result keeps what the caller had in it.
        if (!QTest::qWaitFor([&] { return got.has_value(); }, 20000))
            return false;
        result = *got;
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        unsetProxies();
        QVERIFY(m_folder.isValid());
        // Made before the first TLS connection: the system's store is read once.
        m_certificates
            = MakeCertificate(m_folder.path(), QStringLiteral("trusted"), m_trusted, m_trustedKey)
            && MakeCertificate(m_folder.path(), QStringLiteral("untrusted"), m_untrusted,
                               m_untrustedKey);
        // Set only when both pairs were made, so the store never names a file that is missing. The
        // certificate signs itself, so its own file is enough as the list of authorities.
        if (m_certificates)
            qputenv("SSL_CERT_FILE", QFile::encodeName(m_folder.filePath("trusted.pem")));

        const QByteArray feed = fixture("net-feed.xml");
        // fixture() gives an empty array when the file cannot be opened. Without this check, the
        // later comparisons of a fetched body with the fixture could hold with both sides empty.
        QVERIFY(!feed.isEmpty());
        QVERIFY(m_site.listen());
        // These two validators are what conditionalRequest() expects to get back in place of the
        // older ones it sends.
        m_site.serve("/feed.xml",
                     Answer::feed(feed)
                         .with("ETag", "\"v1\"")
                         .with("Last-Modified", "Mon, 21 Dec 2026 09:00:00 GMT"));
        // qCompress() puts 4 bytes with the unpacked length before the zlib stream; mid(4) drops
        // them, as a client expects the bare stream.
        m_site.serve("/deflated.xml",
                     Answer::feed(qCompress(feed).mid(4)).with("Content-Encoding", "deflate"));
        m_site.serve("/gzipped.xml", Answer::feed(Gzip(feed)).with("Content-Encoding", "gzip"));
        // 64 MiB of zeros travel as about 420 kB: some 260111 copies of 13 bits each, and a few
        // literals. The CRC in the trailer is wrong, so the expected message about the size also
        // shows that the client stopped before it got there.
        m_site.serve("/gzip-bomb",
                     Answer::feed(GzipBomb(qint64(64) << 20)).with("Content-Encoding", "gzip"));
        // The Location is a bare path, so the client has to resolve it against the address it
        // asked for.
        m_site.serve("/moved", Answer::redirect(301, "/feed.xml"));
        // /chain0 leads to /chain1 and so on up to /chain5, which leads to the feed. Starting at
        // /chain1 takes 5 redirects, the most that are followed; starting at /chain0 takes 6.
        for (int i = 0; i < 6; ++i)
            m_site.serve(
                "/chain" + QByteArray::number(i),
                Answer::redirect(302, i == 5 ? "/feed.xml" : "/chain" + QByteArray::number(i + 1)));
        // Leads to itself, so nothing but the count of redirects can end it.
        m_site.serve("/loop", Answer::redirect(307, "/loop"));
        m_site.serve("/to-file", Answer::redirect(302, "file:///etc/passwd"));
        m_site.serve("/not-modified", Answer::status_(304));
        m_site.serve("/500", Answer::status_(500));
        m_site.serve("/429", Answer::status_(429).with("Retry-After", "120"));
        // Neither a number of seconds nor a date, so no waiting time can be taken from it.
        m_site.serve("/503", Answer::status_(503).with("Retry-After", "soon"));
        m_site.serve("/silent", Answer::feed(feed).behaving(Answer::Silent));
        // One byte every 20 ms never leaves the 300 ms pause that counts as a stall, so the limit
        // on the whole transfer has to end it: after 1500 ms, at most about 75 bytes have come.
        m_site.serve("/trickle", Answer::feed(feed).behaving(Answer::Trickle));
        // The head names the full length while half the body follows, which is how the client can
        // tell a cut body from a finished one.
        m_site.serve("/cut", Answer::feed(feed).behaving(Answer::CloseMidBody));
        // One byte over the limit, 65537, so an error of one in the comparison would show.
        m_site.serve("/large", Answer::feed(QByteArray(smallLimits().maxBytes + 1, 'x')));
        m_site.serve(
            "/bomb",
            Answer::feed(DeflateBomb(qint64(64) << 20)).with("Content-Encoding", "deflate"));
    }

    // Each server's answer gives its status, and a failure says why in a few words.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<FetchResult::Kind>("kind");
        QTest::addColumn<QString>("state");
        // -1 stands for no usable Retry-After. The values carry LL because Qt Test checks each one
        // against the type of its column, and a plain int is not a qint64.
        QTest::addColumn<qint64>("retryAfterMs");
        const auto fetched = FetchResult::Fetched;
        const auto failed = FetchResult::Failed;
        QTest::newRow("200") << QByteArray("/feed.xml") << fetched << "HTTP 200" << -1LL;
        QTest::newRow("deflated") << QByteArray("/deflated.xml") << fetched << "HTTP 200" << -1LL;
        QTest::newRow("gzipped") << QByteArray("/gzipped.xml") << fetched << "HTTP 200" << -1LL;
        QTest::newRow("301 followed") << QByteArray("/moved") << fetched << "HTTP 200" << -1LL;
        QTest::newRow("5 redirects followed")
            << QByteArray("/chain1") << fetched << "HTTP 200" << -1LL;
        QTest::newRow("6 redirects refused")
            << QByteArray("/chain0") << failed << "転送が 5 回を超えました" << -1LL;
        QTest::newRow("redirect loop")
            << QByteArray("/loop") << failed << "転送が 5 回を超えました" << -1LL;
        QTest::newRow("redirect to file:")
            << QByteArray("/to-file") << failed << "file: への転送は拒否しました" << -1LL;
        QTest::newRow("304") << QByteArray("/not-modified") << FetchResult::NotModified
                             << "304 変更なし" << -1LL;
        QTest::newRow("404") << QByteArray("/nothing-here") << failed << "HTTP 404" << -1LL;
        QTest::newRow("500") << QByteArray("/500") << failed << "HTTP 500" << -1LL;
        QTest::newRow("429 Retry-After seconds")
            << QByteArray("/429") << failed << "HTTP 429" << 120000LL;
        QTest::newRow("503 Retry-After unreadable")
            << QByteArray("/503") << failed << "HTTP 503" << -1LL;
        // The numbers in this and the next texts come from smallLimits(): 300 ms reads as 0.3,
        // 1500 ms as 1.5, and 64 * 1024 as 65536. Changing a limit there means changing the text
        // here.
        QTest::newRow("accepts and never answers")
            << QByteArray("/silent") << failed << "0.3 秒間応答がありません" << -1LL;
        QTest::newRow("a byte at a time")
            << QByteArray("/trickle") << failed << "1.5 秒で終わりませんでした" << -1LL;
        QTest::newRow("closes in the body")
            << QByteArray("/cut") << failed << "接続が途中で切れました" << -1LL;
        QTest::newRow("body over the limit")
            << QByteArray("/large") << failed << "65536 バイトを超えています" << -1LL;
        QTest::newRow("deflate bomb")
            << QByteArray("/bomb") << failed << "65536 バイトを超えています" << -1LL;
        QTest::newRow("gzip bomb")
            << QByteArray("/gzip-bomb") << failed << "65536 バイトを超えています" << -1LL;
    }
    void answers()
    {
        QFETCH(QByteArray, path);
        QFETCH(FetchResult::Kind, kind);
        QFETCH(QString, state);
        QFETCH(qint64, retryAfterMs);
        FetchResult result;
        QVERIFY(run(QUrl(m_site.url(path)), result, smallLimits()));
        // A failed comparison leaves the test, so comparing the text first lets the log show the
        // reason a fetch gave instead of just its kind.
        QCOMPARE(result.state, state);
        QCOMPARE(result.kind, kind);
        QCOMPARE(result.retryAfterMs, retryAfterMs);
        if (kind == FetchResult::Fetched) {
            // The deflated and gzipped rows have to give the same bytes as the plain one, so this
            // also checks that the body was unpacked. The charset comes from the Content-Type that
            // Answer::feed() sends.
            QCOMPARE(result.copy.bytes, fixture("net-feed.xml"));
            QCOMPARE(result.copy.charset, QByteArray("utf-8"));
        }
    }

    // Where nothing answers at all.
    void unreachable_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("state");
        // The top-level name .invalid is reserved and never resolves, so the row does not depend
        // on the network it runs in.
        QTest::newRow("unresolvable host")
            << "http://feed.invalid/rss"
            << QString::fromUtf8("ホスト feed.invalid が見つかりません");
        // Listening without a port number lets the system pick a free one; once closed, a
        // connection to it is refused. The row relies on no other program taking that port before
        // the fetch.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:%1/").arg(port)
                                     << QString::fromUtf8("接続を拒否されました");
    }
    void unreachable()
    {
        QFETCH(QString, address);
        QFETCH(QString, state);
        FetchResult result;
        QVERIFY(run(QUrl(address), result, smallLimits()));
        QCOMPARE(result.kind, FetchResult::Failed);
        QCOMPARE(result.state, state);
    }

    // The validators of the copy in hand go out as a conditional request, with the program's
    // name and version, and come back with a new body.
    void conditionalRequest()
    {
        // Earlier tests left their requests in the shared server, and the count below has to be of
        // this fetch alone.
        m_site.requests.clear();
        FeedCopy known;
        // The quotation marks belong to the ETag and have to go back unchanged. The server does
        // not look at the validators and answers 200 either way, so the copy must end up with v1
        // in place of v0.
        known.etag = "\"v0\"";
        known.lastModified = "Sun, 20 Dec 2026 09:00:00 GMT";
        FetchResult result;
        QVERIFY(run(QUrl(m_site.url("/feed.xml")), result, smallLimits(), known));
        QCOMPARE(m_site.requests.size(), 1);
        const ServedRequest& sent = m_site.requests.first();
        QCOMPARE(sent.headers.value("if-none-match"), known.etag);
        QCOMPARE(sent.headers.value("if-modified-since"), known.lastModified);
        // The header names are looked up in lower case, as FeedServer stores them. The version is
        // written out here, so it has to be changed along with the program's.
        QCOMPARE(sent.headers.value("user-agent"), QByteArray("pimmsg/1.00"));
        QCOMPARE(result.copy.etag, QByteArray("\"v1\""));
        QCOMPARE(result.copy.lastModified, QByteArray("Mon, 21 Dec 2026 09:00:00 GMT"));
    }

    // The address's user and password go to its own origin as basic authentication, not to
    // another host it redirects to, and never into a text.
    void basicAuthentication()
    {
        FeedServer other;
        QVERIFY(other.listen());
        other.serve("/feed.xml", Answer::feed(fixture("net-feed.xml")));
        FeedServer own;
        QVERIFY(own.listen());
        own.serve("/private.xml", Answer::feed(fixture("net-feed.xml")));
        // Another port is another origin (a host name would need the machine's resolver, which
        // a bare system may lack: no name but the loopback address itself).
        own.serve("/elsewhere",
                  Answer::redirect(
                      302, "http://127.0.0.1:" + QByteArray::number(other.port()) + "/feed.xml"));
        const QByteArray expected = "Basic " + QByteArray("reader:s3cret").toBase64();

        QUrl address(own.url("/private.xml"));
        address.setUserName(QStringLiteral("reader"));
        address.setPassword(QStringLiteral("s3cret"));
        FetchResult result;
        QVERIFY(run(address, result, smallLimits()));
        QCOMPARE(result.kind, FetchResult::Fetched);
        // The server never asks for credentials with a 401, so the header is there only if the
        // client sends it unprompted.
        QCOMPARE(own.requests.last().headers.value("authorization"), expected);

        // Changing the path keeps the user and password in the address, so this fetch starts out
        // with credentials as well.
        address.setPath(QStringLiteral("/elsewhere"));
        QVERIFY(run(address, result, smallLimits()));
        QCOMPARE(result.kind, FetchResult::Fetched);
        QCOMPARE(own.requests.last().headers.value("authorization"), expected);
        QCOMPARE(other.requests.size(), 1);
        // Checks for the header itself and not its value, so that an empty one would fail too.
        QVERIFY(!other.requests.last().headers.contains("authorization"));

        // Nothing is scripted for this path, so the 404 gives a failure text, the place where an
        // address with its password could slip in.
        address.setPath(QStringLiteral("/missing"));
        QVERIFY(run(address, result, smallLimits()));
        QVERIFY(!result.state.contains(QLatin1String("s3cret")));
        QVERIFY(!ShownFeedAddress(address).contains(QLatin1String("s3cret")));
    }

    // Certificates are checked against the system's store (here: SSL_CERT_FILE, as OpenSSL's
    // tools take it), and a failure says which check failed.
    void https_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("state");
        QTest::newRow("trusted") << true << QByteArray("/feed.xml") << "HTTP 200";
        // Only the start of the text: the reason after the colon comes from the TLS library, and
        // https() checks just that there is one.
        QTest::newRow("untrusted")
            << false << QByteArray("/feed.xml") << QString::fromUtf8("証明書を検証できません: ");
        QTest::newRow("https to http refused")
            << true << QByteArray("/down")
            << QString::fromUtf8("https から http への転送は拒否しました");
    }
    void https()
    {
        QFETCH(bool, trusted);
        QFETCH(QByteArray, path);
        QFETCH(QString, state);
        // A failure and not a skip, so a machine without openssl cannot pass with TLS untested.
        if (!m_certificates)
            QFAIL("openssl could not make the test's certificates");
        FeedServer server(trusted ? m_trusted : m_untrusted,
                          trusted ? m_trustedKey : m_untrustedKey);
        QVERIFY(server.listen());
        server.serve("/feed.xml", Answer::feed(fixture("net-feed.xml")));
        // The target is an address that m_site does answer with the feed, so the fetch can fail
        // only because the step down to http is refused.
        server.serve("/down", Answer::redirect(301, m_site.url("/feed.xml")));
        FetchResult result;
        QVERIFY(run(QUrl(server.url(path)), result, smallLimits()));
        QVERIFY2(result.state.startsWith(state), qPrintable(result.state));
        QCOMPARE(result.kind,
                 trusted && path == "/feed.xml" ? FetchResult::Fetched : FetchResult::Failed);
        if (!trusted)
            QVERIFY(result.state.size() > state.size()); // names the failed check
    }

    // http_proxy sends the request to the proxy, with the whole address, for a host that only
    // the proxy knows; no_proxy names hosts reached directly.
    void proxyFromEnvironment_data()
    {
        // An empty value means that no_proxy is not set at all.
        QTest::addColumn<QByteArray>("noProxy");
        QTest::addColumn<bool>("proxied");
        QTest::newRow("through the proxy") << QByteArray() << true;
        QTest::newRow("no_proxy other hosts") << QByteArray("example.org,.lan") << true;
        QTest::newRow("no_proxy the host") << QByteArray("example.org,feed.invalid") << false;
        QTest::newRow("no_proxy its domain") << QByteArray(".invalid") << false;
        QTest::newRow("no_proxy all") << QByteArray("*") << false;
    }
    void proxyFromEnvironment()
    {
        QFETCH(QByteArray, noProxy);
        QFETCH(bool, proxied);
        FeedServer proxy;
        QVERIFY(proxy.listen());
        // A proxy is sent the absolute address as the request's target, so the answer is stored
        // under the whole address.
        proxy.serve("http://feed.invalid/rss.xml", Answer::feed(fixture("net-feed.xml")));
        qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.port()));
        if (!noProxy.isEmpty())
            qputenv("no_proxy", noProxy);
        FetchResult result;
        const bool ran
            = run(QUrl(QStringLiteral("http://feed.invalid/rss.xml")), result, smallLimits());
        // Before the first check, because a failing QVERIFY returns at once and would leave the
        // proxy set for the tests that follow.
        unsetProxies();
        QVERIFY(ran);
        if (proxied) {
            QCOMPARE(result.state, QStringLiteral("HTTP 200"));
            QCOMPARE(proxy.requests.size(), 1);
            QCOMPARE(proxy.requests.first().target, QByteArray("http://feed.invalid/rss.xml"));
        } else {
            // Reached directly, the host cannot be resolved; that failure and the proxy's empty
            // request list together show that the proxy was passed by.
            QCOMPARE(result.state, QString::fromUtf8("ホスト feed.invalid が見つかりません"));
            QCOMPARE(proxy.requests.size(), 0);
        }
    }

    // Which variable names the proxy of an address.
    void proxyChoice_data()
    {
        QTest::addColumn<QByteArray>("variables"); // name=value, separated by blanks
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("proxy"); // its host, empty for none
        QTest::newRow("http_proxy for http")
            << QByteArray("http_proxy=a:1 https_proxy=b:2") << "http://feed.example/"
            << "a";
        QTest::newRow("https_proxy for https")
            << QByteArray("http_proxy=a:1 https_proxy=b:2") << "https://feed.example/"
            << "b";
        QTest::newRow("HTTPS_PROXY") << QByteArray("HTTPS_PROXY=c:3") << "https://feed.example/"
                                     << "c";
        QTest::newRow("http_proxy not for https")
            << QByteArray("http_proxy=a:1") << "https://feed.example/"
            << "";
        // In a CGI environment this name is filled from a request's Proxy header, so the
        // upper-case form is not taken as a setting, unlike HTTPS_PROXY.
        QTest::newRow("HTTP_PROXY never") << QByteArray("HTTP_PROXY=d:4") << "http://feed.example/"
                                          << "";
        // An entry without a leading dot also covers the hosts below it: example matches
        // feed.example.
        QTest::newRow("NO_PROXY") << QByteArray("https_proxy=b:2 NO_PROXY=example")
                                  << "https://feed.example/"
                                  << "";
        // The entry names port 8080 and the address uses 80, yet the host is reached directly: the
        // port does not narrow the entry.
        QTest::newRow("no_proxy with a port")
            << QByteArray("http_proxy=a:1 no_proxy=feed.example:8080") << "http://feed.example/"
            << "";
        // The host name does end in these letters, but an entry matches only whole labels between
        // dots, so the proxy is used.
        QTest::newRow("no_proxy not a part of a name")
            << QByteArray("http_proxy=a:1 no_proxy=ample") << "http://feed.example/"
            << "a";
    }
    void proxyChoice()
    {
        QFETCH(QByteArray, variables);
        QFETCH(QString, address);
        QFETCH(QString, proxy);
        for (const QByteArray& each : variables.split(' ')) {
            // Split at the first equals sign, so a value may hold further ones. It may not hold a
            // blank, which separates the variables.
            const qsizetype equals = each.indexOf('=');
            qputenv(each.left(equals).constData(), each.mid(equals + 1));
        }
        EnvironmentProxyFactory factory;
        const QList<QNetworkProxy> chosen = factory.queryProxy(QNetworkProxyQuery(QUrl(address)));
        unsetProxies();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().hostName(), proxy);
        // An empty host name alone does not prove a direct connection, as a default-constructed
        // proxy has none either; the type has to say NoProxy.
        QCOMPARE(chosen.first().type() == QNetworkProxy::NoProxy, proxy.isEmpty());
    }

    // What ProxyFromVariable() makes of one variable's value: a value without a scheme is an HTTP
    // proxy, one without a port gets port 80, and a scheme it does not know gives no proxy at all.
    void proxyVariables_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("address") << "http://proxy.lan:3128/" << int(QNetworkProxy::HttpProxy)
                                 << "proxy.lan" << 3128;
        QTest::newRow("host and port")
            << "proxy.lan:8080" << int(QNetworkProxy::HttpProxy) << "proxy.lan" << 8080;
        QTest::newRow("no port") << "http://proxy.lan" << int(QNetworkProxy::HttpProxy)
                                 << "proxy.lan" << 80;
        QTest::newRow("socks5") << "socks5://127.0.0.1:1080" << int(QNetworkProxy::Socks5Proxy)
                                << "127.0.0.1" << 1080;
        QTest::newRow("empty") << "" << int(QNetworkProxy::NoProxy) << "" << 0;
        QTest::newRow("unknown scheme")
            << "ftp://proxy.lan:21" << int(QNetworkProxy::NoProxy) << "" << 0;
    }
    void proxyVariables()
    {
        QFETCH(QString, value);
        QFETCH(int, type);
        QFETCH(QString, host);
        QFETCH(int, port);
        const QNetworkProxy proxy = ProxyFromVariable(value);
        QCOMPARE(int(proxy.type()), type);
        QCOMPARE(proxy.hostName(), host);
        // Without a proxy the port has no meaning, so the 0 in those rows is not compared.
        if (type != QNetworkProxy::NoProxy)
            QCOMPARE(int(proxy.port()), port);
    }

    // A local feed file is read through the bounded reading of regular files: a FIFO is never
    // waited on, a file larger than the limit is never read whole.
    void localFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::newRow("feed file") << "feed" << QString::fromUtf8("ファイルを読みました");
        QTest::newRow("FIFO") << "fifo" << QString::fromUtf8("通常のファイルではありません");
        QTest::newRow("too large") << "large" << QString::fromUtf8("65536 バイトを超えています");
        // The expected text is the system's own for ENOENT, taken at run time, so the row holds in
        // whatever language the system gives it.
        QTest::newRow("missing") << "missing" << QString::fromLocal8Bit(std::strerror(ENOENT));
    }
    void localFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        // The file is named after its row, so no row finds what another left behind; mkfifo()
        // would fail on a name that exists.
        const QString path = m_folder.filePath(kind);
        QFile file(path);
        // Nothing ever opens the FIFO for writing, so a plain blocking open for reading would hang
        // here and no timer could end it.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind != QLatin1String("missing")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(kind == QLatin1String("large") ? QByteArray(smallLimits().maxBytes + 1, 'x')
                                                      : fixture("net-feed.xml"));
            // Writes out what QFile still buffers, before the fetch reads the file by its path.
            file.close();
        }
        FetchResult result;
        QVERIFY(run(QUrl::fromLocalFile(path), result, smallLimits()));
        QCOMPARE(result.state, state);
        if (kind == QLatin1String("feed"))
            QCOMPARE(result.copy.bytes, fixture("net-feed.xml"));
    }

    // Seconds or an HTTP date become milliseconds from now, and -1 means that the value says
    // nothing usable.
    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("seconds") << QByteArray("120") << 120000LL;
        QTest::newRow("zero") << QByteArray("0") << 0LL;
        // Five minutes after the test's fixed 10:00, so 300 seconds or 300000 ms. The date in the
        // next row is an hour gone and gives 0, not a negative wait that could be taken for -1.
        QTest::newRow("HTTP date") << QByteArray("Mon, 21 Dec 2026 10:05:00 GMT") << 300000LL;
        QTest::newRow("date passed") << QByteArray("Mon, 21 Dec 2026 09:00:00 GMT") << 0LL;
        // Twenty digits do not fit a qint64; the result is held at 999999999 seconds, which still
        // fits once multiplied by 1000.
        QTest::newRow("huge") << QByteArray("99999999999999999999") << 999999999000LL;
        QTest::newRow("negative") << QByteArray("-5") << -1LL;
        QTest::newRow("words") << QByteArray("soon") << -1LL;
        QTest::newRow("empty") << QByteArray() << -1LL;
    }
    void retryAfter()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, ms);
        // The time is handed in rather than read from the clock, so the rows with dates give the
        // same result on any day.
        const QDateTime now(QDate(2026, 12, 21), QTime(10, 0), Qt::UTC);
        QCOMPARE(FeedFetch::RetryAfterMs(value, now), ms);
    }

    // An address is refused with its reason when it is entered.
    void addressFault_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        // An empty text means that the address is accepted; QString compares null and empty as
        // equal.
        const QString good;
        QTest::newRow("http") << "http://example.org/rss.xml" << good;
        QTest::newRow("https with user") << "https://u:p@example.org:8443/atom" << good;
        QTest::newRow("file") << "file:///home/u/feed.xml" << good;
        QTest::newRow("empty") << "" << QString::fromUtf8("アドレスがありません");
        QTest::newRow("space") << "http://example.org/a b" << QString::fromUtf8("空白は使えません");
        QTest::newRow("tab") << "http://example.org/\tb" << QString::fromUtf8("空白は使えません");
        QTest::newRow("no scheme")
            << "example.org/rss.xml" << QString::fromUtf8("アドレスではありません");
        QTest::newRow("words") << "ニュース" << QString::fromUtf8("アドレスではありません");
        QTest::newRow("ftp") << "ftp://example.org/rss"
                             << QString::fromUtf8("http、https、file のアドレスだけが使えます");
        // It parses as an address with a scheme, so it is the list of allowed schemes that turns
        // it away, not the check for a malformed address.
        QTest::newRow("javascript")
            << "javascript:alert(1)"
            << QString::fromUtf8("http、https、file のアドレスだけが使えます");
        QTest::newRow("no host") << "http:///rss" << QString::fromUtf8("ホスト名がありません");
        // Two slashes make "server" the host. The accepted file row has three, so its host is
        // empty and the path is local.
        QTest::newRow("file on another host")
            << "file://server/feed.xml"
            << QString::fromUtf8("他のコンピュータのファイルは使えません");
    }
    void addressFault()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        QCOMPARE(FeedAddressFault(text), fault);
    }
};

// Runs with a QCoreApplication: the event loop that sockets and timers need, but no display. The
// .moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestFeedFetch)
#include "tst_feedfetch.moc"
