// Reading feeds: the three formats, the encodings Japanese sites serve, what a hostile or broken
// server may send, and the titles made plain.
#include "feeds/feeddate.h"
#include "feeds/feedreader.h"
#include "feeds/feedtext.h"

#include "text/cp932.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace {

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(PIMMSG_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

QString isoOf(const QDateTime& date)
{
    return date.isValid() ? date.toUTC().toString(Qt::ISODate) : QString();
}

// A RSS 2.0 feed of these item titles (markup as given), in UTF-8.
QByteArray rssOf(const QStringList& titles, const QByteArray& head = {})
{
    QByteArray bytes = head + "<rss version=\"2.0\"><channel><title>T</title>";
    for (const QString& title : titles)
        bytes += "<item><title>" + title.toUtf8() + "</title></item>";
    return bytes + "</channel></rss>";
}

} // namespace

class TestFeedReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsEachFormat_data();
    void readsEachFormat();
    void refusesWhatIsNoFeed_data();
    void refusesWhatIsNoFeed();
    void plainTitle_data();
    void plainTitle();
    void takesAtMostMaxItemsInTheFeedsOrder();
};

void TestFeedReader::readsEachFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("feedTitle");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("dates");

    QTest::newRow("rss 2.0") << "reader-rss2.xml" << QString::fromUtf8("ニュース & 話題")
                             << QStringList {QString::fromUtf8("東京で初雪 観測"),
                                             QString::fromUtf8("太字 の見出し"),
                                             QString::fromUtf8("Escaped markup & more")}
                             << QStringList {"https://example.test/a/1", "https://example.test/a/2",
                                             ""}
                             << QStringList {"2026-12-21T01:00:00Z", "2026-12-20T08:30:00Z", ""};
    QTest::newRow("atom 1.0") << "reader-atom.xml" << QString::fromUtf8("Atom の例")
                              << QStringList {QString::fromUtf8("強調された見出し"),
                                              "a <b> is text here", "XHTML bold"}
                              << QStringList {"https://example.test/e/1",
                                              "https://example.test/e/2", ""}
                              << QStringList {"2026-12-21T01:00:00Z", "2026-12-19T00:00:00Z", ""};
    QTest::newRow("rss 1.0 rdf") << "reader-rdf.xml" << QString::fromUtf8("RDF のチャンネル")
                                 << QStringList {QString::fromUtf8("一件目"),
                                                 QString::fromUtf8("二件目\u3000全角空白")}
                                 << QStringList {"https://example.test/r/1",
                                                 "https://example.test/r/2"}
                                 << QStringList {"2026-12-21T00:00:00Z", ""};
}

void TestFeedReader::readsEachFormat()
{
    QFETCH(QString, file);
    QFETCH(QString, feedTitle);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, links);
    QFETCH(QStringList, dates);

    const FeedRead read = ReadFeed(fixture(file), {}, 20);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.content.title, feedTitle);
    QStringList gotTitles, gotLinks, gotDates;
    for (const FeedItem& item : read.content.items) {
        gotTitles << item.title;
        gotLinks << item.link;
        gotDates << isoOf(item.date);
    }
    QCOMPARE(gotTitles, titles);
    QCOMPARE(gotLinks, links);
    QCOMPARE(gotDates, dates);
}

void TestFeedReader::refusesWhatIsNoFeed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << QByteArray() << QString::fromUtf8("フィードが空です");
    QTest::newRow("blanks only") << QByteArray(" \r\n\t") << QString::fromUtf8("フィードが空です");
    QTest::newRow("html page") << QByteArray(
        "<!doctype html>\n<html><head><meta charset=utf-8><title>x</title>")
                               << QString::fromUtf8("フィードではありません (HTML)");
    QTest::newRow("xhtml page") << QByteArray("<html xmlns=\"http://www.w3.org/1999/xhtml\"/>")
                                << QString::fromUtf8("フィードではありません (HTML)");
    QTest::newRow("other xml") << QByteArray("<?xml version=\"1.0\"?><opml/>")
                               << QString::fromUtf8("フィードではありません");
    QTest::newRow("mismatched tag on line 3")
        << QByteArray("<rss>\n<channel><title>T</title>\n<item><title>a</titel></item>")
        << QString::fromUtf8("XMLが壊れています (行 3)");
    QTest::newRow("cut in the middle") << QByteArray("<rss><channel><title>T</title><item><title>a")
                                       << QString::fromUtf8("XMLが壊れています (行 1)");
    QTest::newRow("undeclared entity")
        << QByteArray("<rss><channel><title>&bogus;</title><item/></channel></rss>")
        << QString::fromUtf8("XMLが壊れています (行 1)");
    QTest::newRow("channel without items")
        << QByteArray("<rss><channel><title>T</title></channel></rss>")
        << QString::fromUtf8("記事がありません");
}

void TestFeedReader::refusesWhatIsNoFeed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const FeedRead read = ReadFeed(bytes, {}, 20);
    QCOMPARE(read.error, error);
    QVERIFY(read.content.items.isEmpty());
}

void TestFeedReader::plainTitle_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("plain");

    QTest::newRow("plain") << "Hello"
                           << "Hello";
    QTest::newRow("tags dropped") << "<b>bold</b> and <a href=\"x\">link</a>"
                                  << "bold and link";
    QTest::newRow("line break tag is a space") << "one<br/>two<p>three"
                                               << "one two three";
    QTest::newRow("escaped markup dropped") << "&lt;b&gt;x&lt;/b&gt;"
                                            << "x";
    QTest::newRow("escaped reference stays text") << "&amp;lt;"
                                                  << "&lt;";
    QTest::newRow("cdata unwrapped, its tags dropped") << "<![CDATA[x <b>y</b>]]> z"
                                                       << "x y z";
    QTest::newRow("cdata never closed") << "a <![CDATA[b"
                                        << "a b";
    QTest::newRow("lone less-than is text") << "1 < 2 and 3<4"
                                            << "1 < 2 and 3<4";
    QTest::newRow("unclosed tag is text") << "a <b c"
                                          << "a <b c";
    QTest::newRow("named entities")
        << "&quot;caf&eacute;&quot; &hellip; &euro;&copy;" << QString::fromUtf8("\"café\" … €©");
    QTest::newRow("unknown entity stays") << "&bogus; &amp"
                                          << "&bogus; &amp";
    QTest::newRow("decimal and hex") << "&#26085;&#x672C;&#X8A9E;" << QString::fromUtf8("日本語");
    QTest::newRow("astral by hex") << "&#x1F600;" << QString::fromUtf8("😀");
    QTest::newRow("surrogate code point") << "&#xD800;" << QString(QChar(0xFFFD));
    QTest::newRow("beyond unicode") << "&#x110000;" << QString(QChar(0xFFFD));
    QTest::newRow("zero") << "&#0;" << QString(QChar(0xFFFD));
    QTest::newRow("control") << "a&#1;b" << QString::fromUtf8("a\uFFFDb");
    QTest::newRow("too many digits") << "&#0000000065;"
                                     << "&#0000000065;";
    QTest::newRow("blanks and breaks collapse") << "  a \t\r\n b\n"
                                                << "a b";
    QTest::newRow("nbsp is a space") << "a&nbsp;&nbsp;b\u00A0"
                                     << "a b";
    QTest::newRow("ideographic space is text")
        << QString::fromUtf8("\u3000a\u3000\u3000b") << QString::fromUtf8("\u3000a\u3000\u3000b");
    QTest::newRow("tab reference is a blank") << "a&#9;&#10;b"
                                              << "a b";
    QTest::newRow("raw control dropped") << QString("a\x01"
                                                    "b")
                                         << "ab";
    QTest::newRow("lone surrogate") << QString("a") + QChar(0xDC8A) << QString::fromUtf8("a\uFFFD");
}

void TestFeedReader::plainTitle()
{
    QFETCH(QString, markup);
    QFETCH(QString, plain);
    QCOMPARE(PlainTitle(markup), plain);
}

void TestFeedReader::takesAtMostMaxItemsInTheFeedsOrder()
{
    QStringList titles;
    for (int i = 0; i < 100000; ++i)
        titles << QString::number(i);
    // Broken after the items it takes: what is never read cannot fail it.
    const FeedRead read = ReadFeed(rssOf(titles).chopped(20) + "</broken>", {}, 20);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.content.title, QStringLiteral("T"));
    QCOMPARE(read.content.items.size(), 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(read.content.items[i].title, QString::number(i));
}

QTEST_GUILESS_MAIN(TestFeedReader)
#include "tst_feedreader.moc"
