// The message list of the file's lines and the feeds' headlines.
#include "feeds/headlines.h"

#include "text/cp932.h"

#include <QTest>

namespace {

// A file list of fixed lines that counts how often a line is asked for.
class FixedLines : public MessageList {
public:
    explicit FixedLines(QList<QByteArray> lines) : m_lines(std::move(lines)) { }
    int MessageCount() const override { return int(m_lines.size()); }
    QByteArray MessageLine(int index) const override
    {
        return index >= 0 && index < m_lines.size() ? m_lines[index] : QByteArray();
    }

private:
    QList<QByteArray> m_lines;
};

FeedContent feedOf(const QString& title, const QList<QPair<QString, QString>>& items)
{
    FeedContent feed;
    feed.title = title;
    for (const auto& [itemTitle, link] : items)
        feed.items.append({itemTitle, link, {}});
    return feed;
}

QStringList textsOf(const QList<Headline>& headlines)
{
    QStringList texts;
    for (const Headline& headline : headlines)
        texts << headline.text + QStringLiteral(" | ") + headline.link;
    return texts;
}

std::unique_ptr<SourcedMessageList> listOf(MessageSource source)
{
    auto list = std::make_unique<SourcedMessageList>(
        std::make_unique<FixedLines>(QList<QByteArray> {"file one", "file two"}));
    list->setSource(source);
    list->setHeadlines({{QStringLiteral("news one"), QStringLiteral("https://example.test/1")},
                        {QStringLiteral("news two"), QString()}});
    return list;
}

} // namespace

class TestHeadlines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sourceReadsAsTheKeySays_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("source");
        QTest::newRow("0 file") << 0 << int(MessageSource::File);
        QTest::newRow("1 feeds") << 1 << int(MessageSource::Feeds);
        QTest::newRow("2 both") << 2 << int(MessageSource::Both);
        QTest::newRow("3 file") << 3 << int(MessageSource::File);
        QTest::newRow("-1 file") << -1 << int(MessageSource::File);
    }
    void sourceReadsAsTheKeySays()
    {
        QFETCH(int, value);
        QFETCH(int, source);
        QCOMPARE(int(MessageSourceFrom(value)), source);
    }

    void collectsHeadlines_data();
    void collectsHeadlines();
    void listShowsTheChosenSource_data();
    void listShowsTheChosenSource();
    void headlineLineIsCp932_data();
    void headlineLineIsCp932();
    void newHeadlinesReplaceTheKeptLine();
};

void TestHeadlines::collectsHeadlines_data()
{
    QTest::addColumn<QList<FeedContent>>("feeds");
    QTest::addColumn<int>("perFeed");
    QTest::addColumn<bool>("withTitle");
    QTest::addColumn<QStringList>("expected");

    const FeedContent a
        = feedOf("A", {{"a1", "https://a/1"}, {"a2", "https://a/2"}, {"a3", "https://a/3"}});
    const FeedContent b = feedOf("B",
                                 {{"b1", "https://b/1"},
                                  {"a2", "https://b/2"},
                                  {"b3", "https://a/1"},
                                  {"b4", ""},
                                  {"b4", ""},
                                  {"", "https://b/5"},
                                  {"b6", ""}});
    QTest::newRow("feeds in order, all items")
        << QList<FeedContent> {a, feedOf("C", {{"c1", ""}})} << 20 << false
        << QStringList {"a1 | https://a/1", "a2 | https://a/2", "a3 | https://a/3", "c1 | "};
    QTest::newRow("at most per feed")
        << QList<FeedContent> {a, b} << 2 << false
        << QStringList {"a1 | https://a/1", "a2 | https://a/2", "b1 | https://b/1", "b4 | "};
    QTest::newRow("same title, same link, empty title left out")
        << QList<FeedContent> {a, b} << 20 << false << QStringList {"a1 | https://a/1",
                                                                    "a2 | https://a/2",
                                                                    "a3 | https://a/3",
                                                                    "b1 | https://b/1",
                                                                    "b4 | ",
                                                                    "b6 | "};
    QTest::newRow("feed title before each")
        << QList<FeedContent> {feedOf("A", {{"a1", ""}}), feedOf("", {{"x", ""}})} << 20 << true
        << QStringList {"[A] a1 | ", "x | "};
    QTest::newRow("same title in two feeds is one headline, prefix or not")
        << QList<FeedContent> {feedOf("A", {{"t", ""}}), feedOf("B", {{"t", ""}})} << 20 << true
        << QStringList {"[A] t | "};
    QTest::newRow("no feeds") << QList<FeedContent> {} << 20 << true << QStringList {};
}

void TestHeadlines::collectsHeadlines()
{
    QFETCH(QList<FeedContent>, feeds);
    QFETCH(int, perFeed);
    QFETCH(bool, withTitle);
    QFETCH(QStringList, expected);
    QCOMPARE(textsOf(CollectHeadlines(feeds, perFeed, withTitle)), expected);
}

void TestHeadlines::listShowsTheChosenSource_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QStringList>("links");

    QTest::newRow("file") << int(MessageSource::File) << QList<QByteArray> {"file one", "file two"}
                          << QStringList {"", ""};
    QTest::newRow("feeds") << int(MessageSource::Feeds)
                           << QList<QByteArray> {"news one", "news two"}
                           << QStringList {"https://example.test/1", ""};
    QTest::newRow("both, file first")
        << int(MessageSource::Both)
        << QList<QByteArray> {"file one", "file two", "news one", "news two"}
        << QStringList {"", "", "https://example.test/1", ""};
}

void TestHeadlines::listShowsTheChosenSource()
{
    QFETCH(int, source);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QStringList, links);
    const auto list = listOf(MessageSource(source));
    QCOMPARE(list->MessageCount(), lines.size());
    QList<QByteArray> gotLines;
    QStringList gotLinks;
    for (int i = 0; i < list->MessageCount(); ++i) {
        gotLines << list->MessageLine(i);
        gotLinks << list->MessageLink(i);
    }
    QCOMPARE(gotLines, lines);
    QCOMPARE(gotLinks, links);
    // Outside the list: nothing.
    for (const int outside : {-1, int(lines.size()), int(lines.size()) + 5}) {
        QCOMPARE(list->MessageLine(outside), QByteArray());
        QCOMPARE(list->MessageLink(outside), QString());
    }
}

void TestHeadlines::headlineLineIsCp932_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("japanese") << QString::fromUtf8("東京 ①") << sjis("東京 ①");
    QTest::newRow("emoji as one ?") << QString::fromUtf8("a😀b") << QByteArray("a?b");
    QTest::newRow("hangul as ?") << QString::fromUtf8("한") << QByteArray("?");
    QTest::newRow("e acute as ?") << QString::fromUtf8("café") << QByteArray("caf?");
    QTest::newRow("replacement character as ?") << QString::fromUtf8("x\uFFFD") << QByteArray("x?");
    QTest::newRow("escape of a byte is no byte")
        << QString("a") + QChar(0xDC8A) + "b" << QByteArray("a?b");
    QTest::newRow("line break is a space") << QString("a\r\nb") << QByteArray("a  b");
    QTest::newRow("long ascii cut at 4096") << QString(5000, 'x') << QByteArray(4096, 'x');
    QTest::newRow("long double-byte cut at 4096 bytes")
        << QString(3000, QChar(0x3042)) << sjis("あ").repeated(2048);
    QTest::newRow("long emoji cut at 4096 bytes")
        << QString::fromUtf8("😀").repeated(5000) << QByteArray(4096, '?');
}

void TestHeadlines::headlineLineIsCp932()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, line);
    SourcedMessageList list(std::make_unique<FixedLines>(QList<QByteArray> {}));
    list.setSource(MessageSource::Feeds);
    list.setHeadlines({{text, QString()}});
    QCOMPARE(list.MessageLine(0), line);
    // The headline itself keeps what CP932 cannot hold.
    QCOMPARE(list.headlines().first().text, text);
}

void TestHeadlines::newHeadlinesReplaceTheKeptLine()
{
    const auto list = listOf(MessageSource::Feeds);
    QCOMPARE(list->MessageLine(0), QByteArray("news one"));
    list->setHeadlines({{QStringLiteral("changed"), QString()}});
    QCOMPARE(list->MessageLine(0), QByteArray("changed"));
    QCOMPARE(list->MessageCount(), 1);
    list->setSource(MessageSource::Both);
    QCOMPARE(list->MessageLine(2), QByteArray("changed"));
    QCOMPARE(list->MessageLine(0), QByteArray("file one"));
}

QTEST_GUILESS_MAIN(TestHeadlines)
#include "tst_headlines.moc"
