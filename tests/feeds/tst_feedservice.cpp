// The feed service against a server of the test's own on 127.0.0.1: the cache that a start
// without a network reads, conditional requests, the back-off and the one notice per failure
// streak, a failing feed that keeps its headlines, and a destructor that ends every transfer.
#include "desktop/xdgpaths.h"
#include "feeds/feedcache.h"
#include "feeds/feedservice.h"
#include "feeds_fixture.h"
#include "feedserver_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace {

FeedOptions optionsFor(const QStringList& addresses)
{
    FeedOptions options;
    options.addresses = addresses;
    options.minutes = 5;
    return options;
}

QStringList texts(const QList<Headline>& headlines)
{
    QStringList texts;
    for (const Headline& headline : headlines)
        texts.append(headline.text);
    return texts;
}

int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestFeedService : public QObject {
    Q_OBJECT

    std::unique_ptr<FeedServer> m_server;
    Answer m_answer; // what the server answers every request with
    QString m_cache;

    std::unique_ptr<FeedService> newService()
    {
        auto service = std::make_unique<FeedService>(m_cache);
        service->setLimits(smallLimits());
        return service;
    }
    QString address() const { return QString::fromLatin1(m_server->url("/feed.xml")); }

    // Fetches the service's only feed once more and waits for the end of the fetch.
    static bool refresh(FeedService& service)
    {
        QSignalSpy ended(&service, &FeedService::statusChanged);
        service.refreshAll();
        return ended.wait(10000);
    }

private Q_SLOTS:
    void init()
    {
        m_cache = FeedService::FeedCacheFolder();
        QVERIFY(!m_cache.isEmpty());
        QDir(m_cache).removeRecursively();
        m_answer = Answer::feed(fixture("net-feed.xml"));
        m_server = std::make_unique<FeedServer>();
        m_server->script = [this](const ServedRequest&) {
            return m_answer;
        };
        QVERIFY(m_server->listen());
    }

    void cacheFolderRule_data()
    {
        QTest::addColumn<QString>("xdgCacheHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("folder");
        QTest::newRow("XDG_CACHE_HOME") << "/var/c/"
                                        << "/home/u"
                                        << "/var/c";
        QTest::newRow("relative ignored") << "c"
                                          << "/home/u"
                                          << "/home/u/.cache";
        QTest::newRow("unset") << ""
                               << "/home/u/"
                               << "/home/u/.cache";
        QTest::newRow("no home") << ""
                                 << ""
                                 << "";
    }
    void cacheFolderRule()
    {
        QFETCH(QString, xdgCacheHome);
        QFETCH(QString, home);
        QFETCH(QString, folder);
        QCOMPARE(XdgCacheHome(xdgCacheHome, home), folder);
    }

    // What one run fetched, the next run shows at once without a network, before any fetch,
    // and keeps when its fetch fails.
    void startsFromTheCache()
    {
        const QString feed = address(); // the server closes below
        QStringList fetched;
        {
            auto service = newService();
            service->setOptions(optionsFor({feed}));
            QTRY_VERIFY(!service->headlines().isEmpty());
            fetched = texts(service->headlines());
            QCOMPARE(service->statuses().value(0).state, QStringLiteral("HTTP 200"));
        }
        QCOMPARE(modeOf(m_cache), 0700);
        QCOMPARE(modeOf(QFileInfo(m_cache).path()), 0700);
        QVERIFY(QFile::exists(FeedCacheFile(m_cache, feed)));
        m_server->close();

        auto service = newService();
        QSignalSpy changed(service.get(), &FeedService::headlinesChanged);
        QSignalSpy notices(service.get(), &FeedService::notice);
        service->setOptions(optionsFor({feed}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(texts(service->headlines()), fetched);
        QCOMPARE(service->statuses().value(0).state, QString::fromUtf8("前回の取得分"));
        QVERIFY(!service->statuses().value(0).lastFetch.isValid());

        QTRY_VERIFY(service->statuses().value(0).failing);
        QCOMPARE(service->statuses().value(0).state, QString::fromUtf8("接続を拒否されました"));
        QCOMPARE(texts(service->headlines()), fetched);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(notices.count(), 1);
    }

    // A copy that is not a file of our own making in a folder of our own is never read.
    void cacheRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder others may write") << "open folder";
        QTest::newRow("link in the copy's place") << "link";
        QTest::newRow("not a copy") << "foreign bytes";
    }
    void cacheRefused()
    {
        QFETCH(QString, how);
        const QString feed = address(); // the server closes below
        {
            auto service = newService();
            service->setOptions(optionsFor({feed}));
            QTRY_VERIFY(!service->headlines().isEmpty());
        }
        const QString copy = FeedCacheFile(m_cache, feed);
        if (how == QLatin1String("open folder")) {
            QCOMPARE(::chmod(QFile::encodeName(m_cache).constData(), 0777), 0);
        } else if (how == QLatin1String("link")) {
            QVERIFY(QFile::rename(copy, copy + QStringLiteral(".real")));
            QVERIFY(QFile::link(copy + QStringLiteral(".real"), copy));
        } else {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(fixture("net-feed.xml"));
        }
        m_server->close();
        auto service = newService();
        service->setOptions(optionsFor({feed}));
        QVERIFY(service->headlines().isEmpty());
    }

    // A feed whose cache cannot be written still shows its headlines, and says why.
    void cacheUnwritable()
    {
        QVERIFY(QDir().mkpath(m_cache));
        QCOMPARE(::chmod(QFile::encodeName(m_cache).constData(), 0777), 0);
        auto service = newService();
        service->setOptions(optionsFor({address()}));
        QTRY_VERIFY(!service->headlines().isEmpty());
        QVERIFY2(service->statuses().value(0).state.contains(
                     QString::fromUtf8("他のユーザーも書き込めます")),
                 qPrintable(service->statuses().value(0).state));
        QVERIFY(!QFile::exists(FeedCacheFile(m_cache, address())));
    }

    // The validators go out with the next request; a 304 changes nothing, and the same
    // headlines again are no change either.
    void changesOnlyWhenChanged()
    {
        m_answer = m_answer.with("ETag", "\"v1\"");
        auto service = newService();
        QSignalSpy changed(service.get(), &FeedService::headlinesChanged);
        service->setOptions(optionsFor({address()}));
        QTRY_COMPARE(changed.count(), 1);

        m_answer = Answer::status_(304);
        QVERIFY(refresh(*service));
        QCOMPARE(m_server->requests.last().headers.value("if-none-match"), QByteArray("\"v1\""));
        QCOMPARE(service->statuses().value(0).state, QString::fromUtf8("304 変更なし"));
        QCOMPARE(service->statuses().value(0).failing, false);

        m_answer = Answer::feed(fixture("net-feed.xml"));
        QVERIFY(refresh(*service));
        QCOMPARE(service->statuses().value(0).state, QStringLiteral("HTTP 200"));
        QCOMPARE(changed.count(), 1);

        m_answer = Answer::feed(fixture("net-feed-changed.xml"));
        QVERIFY(refresh(*service));
        QCOMPARE(changed.count(), 2);
        QVERIFY(texts(service->headlines()).contains(QString::fromUtf8("新しい見出し")));
    }

    // Whatever a server does wrong, the feed keeps its headlines, and says so once per streak.
    void failureKeepsHeadlines_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("state");
        QTest::newRow("500") << Answer::status_(500) << "HTTP 500";
        QTest::newRow("404") << Answer::status_(404) << "HTTP 404";
        QTest::newRow("never answers") << Answer::feed("").behaving(Answer::Silent)
                                       << QString::fromUtf8("0.3 秒間応答がありません");
        QTest::newRow("closes in the body")
            << Answer::feed(fixture("net-feed-changed.xml")).behaving(Answer::CloseMidBody)
            << QString::fromUtf8("接続が途中で切れました");
        QTest::newRow("gzip bomb")
            << Answer::feed(DeflateBomb(qint64(64) << 20)).with("Content-Encoding", "deflate")
            << QString::fromUtf8("65536 バイトを超えています");
        QTest::newRow("HTML page")
            << Answer::feed("<html><body><p>Hello</p></body></html>", "text/html") << "HTTP 200: ";
        QTest::newRow("empty body") << Answer::feed("") << "HTTP 200: ";
        QTest::newRow("malformed XML")
            << Answer::feed("<?xml version=\"1.0\"?><rss><channel><item><title>a</channel>")
            << "HTTP 200: ";
        QTest::newRow("entity expansion")
            << Answer::feed("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                            "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                            "<rss><channel><item><title>&f;&f;&f;&f;&f;&f;&f;</title></item>"
                            "</channel></rss>")
            << "HTTP 200: ";
    }
    void failureKeepsHeadlines()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, state);
        auto service = newService();
        QSignalSpy notices(service.get(), &FeedService::notice);
        service->setOptions(optionsFor({address()}));
        QTRY_VERIFY(!service->headlines().isEmpty());
        const QStringList before = texts(service->headlines());

        m_answer = answer;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(refresh(*service));
            const FeedStatus status = service->statuses().value(0);
            QVERIFY2(status.state.startsWith(state), qPrintable(status.state));
            QVERIFY(status.failing);
            QCOMPARE(texts(service->headlines()), before);
        }
        QCOMPARE(notices.count(), 1);
        QVERIFY(notices.first().first().toString().contains(service->statuses().value(0).state));

        m_answer = Answer::feed(fixture("net-feed.xml"));
        QVERIFY(refresh(*service));
        QCOMPARE(service->statuses().value(0).failing, false);
        QCOMPARE(notices.count(), 2);
        QVERIFY(notices.last().first().toString().contains(QString::fromUtf8("回復しました")));
    }

    // A failing feed waits twice, four times, then eight times the interval; a 429 or 503
    // waits as long as Retry-After asks, at least the interval and at most eight of them.
    void backOff_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QList<int>>("waits"); // seconds, after each of three failures
        const Answer tooMany = Answer::status_(429);
        QTest::newRow("500 doubles") << Answer::status_(500) << QList<int> {600, 1200, 2400};
        QTest::newRow("Retry-After 900")
            << tooMany.with("Retry-After", "900") << QList<int> {900, 900, 900};
        QTest::newRow("Retry-After beyond 8 intervals")
            << Answer::status_(503).with("Retry-After", "86400") << QList<int> {2400, 2400, 2400};
        QTest::newRow("Retry-After before the interval")
            << tooMany.with("Retry-After", "10") << QList<int> {300, 300, 300};
    }
    void backOff()
    {
        QFETCH(Answer, answer);
        QFETCH(QList<int>, waits);
        auto service = newService();
        service->setOptions(optionsFor({address()}));
        QTRY_VERIFY(!service->headlines().isEmpty());
        const FeedStatus fetched = service->statuses().value(0);
        QVERIFY(qAbs(fetched.lastFetch.secsTo(fetched.nextFetch) - 300) <= 1);
        m_answer = answer;
        for (int wait : waits) {
            QVERIFY(refresh(*service));
            const FeedStatus status = service->statuses().value(0);
            QVERIFY(qAbs(status.lastFetch.secsTo(status.nextFetch) - wait) <= 1);
        }
    }

    // Leaving ends every transfer at once, even one that has waited for nothing so far.
    void destructorAbortsTransfers()
    {
        m_answer = m_answer.behaving(Answer::Silent);
        auto service = std::make_unique<FeedService>(m_cache); // with the default 30 s bounds
        service->setOptions(optionsFor({address(), address() + QStringLiteral("?2")}));
        QTRY_COMPARE(m_server->openConnections(), 2);
        service.reset();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 2000);
    }

    // The password of an address is in no status and no notice.
    void passwordNeverShown()
    {
        m_answer = Answer::status_(401);
        QUrl secret(address());
        secret.setUserName(QStringLiteral("reader"));
        secret.setPassword(QStringLiteral("s3cret"));
        auto service = newService();
        QSignalSpy notices(service.get(), &FeedService::notice);
        service->setOptions(optionsFor({secret.toString()}));
        QTRY_COMPARE(notices.count(), 1);
        const FeedStatus status = service->statuses().value(0);
        QCOMPARE(status.state, QStringLiteral("HTTP 401"));
        QVERIFY(status.address.contains(QLatin1String("reader@127.0.0.1")));
        for (const QString& text :
             {status.address, status.state, notices.first().first().toString()})
            QVERIFY2(!text.contains(QLatin1String("s3cret")), qPrintable(text));
    }

    // An address that cannot be a feed's says why in its status and is never fetched.
    void badAddressNotFetched()
    {
        auto service = newService();
        service->setOptions(optionsFor({QStringLiteral("ftp://127.0.0.1/feed"), address(),
                                        QStringLiteral("http://reader:s3cret@127.0.0.1/a b")}));
        QTRY_VERIFY(!service->headlines().isEmpty());
        const FeedStatus status = service->statuses().value(0);
        QVERIFY(status.failing);
        QCOMPARE(status.state, QString::fromUtf8("http、https、file のアドレスだけが使えます"));
        QCOMPARE(m_server->requests.size(), 1);
        const FeedStatus spaced = service->statuses().value(2);
        QCOMPARE(spaced.state, QString::fromUtf8("空白は使えません"));
        QVERIFY2(!spaced.address.contains(QLatin1String("s3cret")), qPrintable(spaced.address));
    }
};

QTEST_GUILESS_MAIN(TestFeedService)
#include "tst_feedservice.moc"
