// Reading feeds: the three formats, the encodings Japanese sites serve, what a hostile or broken
// server may send, and the titles made plain.
#include "feeds/feeddate.h"
#include "feeds/feedmarkup.h"
#include "feeds/feedreader.h"
#include "feeds/feedtext.h"

#include "text/cp932.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

// The file name is joined to a directory that the build must supply as a string literal in
// PIMMSG_FIXTURES, since it is concatenated with "/" at compile time.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(PIMMSG_FIXTURES "/") + name);
    // qFatal ends the whole run, so a missing file cannot pass on as empty bytes and show up later
    // as a puzzling "empty feed" mismatch.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

// An invalid date becomes the empty string, which lets a data row write "" for "no date".
// Qt::ISODate prints whole seconds, so milliseconds never take part in a comparison.
QString isoOf(const QDateTime& date)
{
    return date.isValid() ? date.toUTC().toString(Qt::ISODate) : QString();
}

// A RSS 2.0 feed of these item titles (markup as given), in UTF-8.
QByteArray rssOf(const QStringList& titles, const QByteArray& head = {})
{
    QByteArray bytes = head + "<rss version=\"2.0\"><channel><title>T</title>";
    // Titles are inserted without escaping: a title holding a less-than sign or an ampersand
    // becomes markup of the feed itself.
    for (const QString& title : titles)
        bytes += "<item><title>" + title.toUtf8() + "</title></item>";
    return bytes + "</channel></rss>";
}

} // namespace

// Qt Test runs the private slots as tests and pairs them by name: a slot ending in _data fills the
// table, and the slot of the same name without that ending runs once per row. Renaming one means
// renaming the other.
class TestFeedReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsEachFormat_data();
    void readsEachFormat();
    void readsEachEncoding_data();
    void readsEachEncoding();
    void decodesJapaneseBytes_data();
    void decodesJapaneseBytes();
    void refusesWhatIsNoFeed_data();
    void refusesWhatIsNoFeed();
    void survivesHostileXml_data();
    void survivesHostileXml();
    void neverFetchesWhatTheDtdNames();
    void cutsAHugeTitle_data();
    void cutsAHugeTitle();
    void plainTitle_data();
    void plainTitle();
    void readsDates_data();
    void readsDates();
    void takesAtMostMaxItemsInTheFeedsOrder();
};

void TestFeedReader::readsEachFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("feedTitle");
    // The three lists run in parallel, one entry per item in feed order. An item without a link or
    // date still needs its "" entry, or the later entries would line up with the wrong item.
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
    // U+3000 in the second title must come through unchanged; unlike the ASCII blanks it is not
    // collapsed or turned into a plain space.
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

    // The empty charset stands for a server that named none, and 20 is above the item count of
    // each row, so the limit cuts nothing here.
    const FeedRead read = ReadFeed(fixture(file), {}, 20);
    // A failed QCOMPARE returns from the slot at once. Checking the error first makes a refused
    // feed report the reader's own message instead of a list difference.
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

void TestFeedReader::readsEachEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QStringList>("titles"); // the feed's, then its items'

    // This text uses characters outside JIS X 0208: half-width katakana, the circled digits and
    // 髙﨑. They tell a decoder that knows the vendor extensions from one that knows just the basic
    // set.
    const QStringList full
        = {QString::fromUtf8("日本語のフィード"), QString::fromUtf8("ｶﾀｶﾅの見出し：東京・大阪"),
           QString::fromUtf8("全角ＡＢＣと①②、髙﨑")};
    // ISO-2022-JP in its basic form has no codes for those characters, so its fixture is expected
    // to give full-width katakana, 〇 and 高崎 instead.
    const QStringList plain
        = {QString::fromUtf8("日本語のフィード"), QString::fromUtf8("カタカナの見出し：東京・大阪"),
           QString::fromUtf8("全角ＡＢＣと〇、高崎")};
    QTest::newRow("utf-8 with mark") << fixture("reader-utf8-bom.xml") << QByteArray() << full;
    QTest::newRow("utf-16le with mark") << fixture("reader-utf16le.xml") << QByteArray() << full;
    QTest::newRow("utf-16be with mark") << fixture("reader-utf16be.xml") << QByteArray() << full;
    QTest::newRow("unordered utf-16 from the server takes the mark")
        << fixture("reader-utf16le.xml") << QByteArray("UTF-16") << full;
    // sliced(2) removes the two-byte mark. With no server charset either, the byte order has to be
    // worked out from the first bytes of the markup.
    QTest::newRow("utf-16le without a mark")
        << fixture("reader-utf16le.xml").sliced(2) << QByteArray() << full;
    QTest::newRow("shift_jis declared") << fixture("reader-sjis.xml") << QByteArray() << full;
    QTest::newRow("euc-jp declared (eucJP-ms, with NEC and IBM rows)")
        << fixture("reader-eucjp.xml") << QByteArray() << full;
    QTest::newRow("iso-2022-jp declared")
        << fixture("reader-iso2022jp.xml") << QByteArray() << plain;
    // Just the name in the declaration is swapped, which works on raw bytes because it is ASCII;
    // the text stays Shift_JIS. Believing the declaration would therefore yield replacement
    // characters, and the row passes only if the server's name wins.
    QTest::newRow("server's charset beats the declaration")
        << fixture("reader-sjis.xml").replace("Shift_JIS", "UTF-8") << QByteArray("Shift_JIS")
        << full;
    // Both the quotes around the header value and the x- alias have to be understood, since the
    // declaration now wrongly says UTF-8 and cannot rescue the row.
    QTest::newRow("server's charset in quotes, another name")
        << fixture("reader-eucjp.xml").replace("EUC-JP", "UTF-8") << QByteArray("\"x-euc-jp\"")
        << full;
    // A name the reader doesn't know must not end the search: the declaration in the bytes is
    // still right and has to be used next.
    QTest::newRow("unknown server charset passed over")
        << fixture("reader-sjis.xml") << QByteArray("x-no-such-charset") << full;
    QTest::newRow("byte order mark beats the declaration")
        << fixture("reader-utf8-bom.xml").replace("UTF-8", "Shift_JIS") << QByteArray() << full;
    // Together with the rows above this fixes the precedence: byte order mark, then a known server
    // charset, then the declaration, then UTF-8.
    QTest::newRow("byte order mark beats the server's charset")
        << fixture("reader-utf16le.xml") << QByteArray("Shift_JIS") << full;
    QTest::newRow("unordered utf-16 from the server, little-endian by its first character")
        << fixture("reader-utf16le.xml").sliced(2) << QByteArray("utf-16") << full;
    QTest::newRow("big-endian utf-16 from the server, without a mark")
        << fixture("reader-utf16be.xml").sliced(2) << QByteArray("UTF-16BE") << full;
    // Cuts the 3 bytes of the UTF-8 mark and 39 of declaration: a version 1.0 declaration naming
    // UTF-8 is 38 characters, and its line feed makes 39. Any edit to the first line of the
    // fixture must change this number too.
    QTest::newRow("no declaration is utf-8")
        << fixture("reader-utf8-bom.xml").sliced(3 + 39) << QByteArray() << full;
}

void TestFeedReader::readsEachEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, charset);
    QFETCH(QStringList, titles);
    const FeedRead read = ReadFeed(bytes, charset, 20);
    QCOMPARE(read.error, QString());
    // The feed's title goes first so that one list comparison covers it and the item titles,
    // matching the layout of the titles column.
    QStringList got = {read.content.title};
    for (const FeedItem& item : read.content.items)
        got << item.title;
    QCOMPARE(got, titles);
}

void TestFeedReader::decodesJapaneseBytes_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // U+FFFD marks undecodable input. The rows count these marks exactly, because how many bytes
    // one mark swallows decides whether the text after it survives.
    const QString bad = QString(QChar(0xFFFD));
    // EUC-JP stores row and cell each plus A0 hex: b4 c1 is row 20, cell 33, which is 漢.
    QTest::newRow("euc-jp kana and kanji")
        << QByteArray("EUC-JP") << QByteArray::fromHex("a4a2b4c1bbfa")
        << QString::fromUtf8("あ漢字");
    // The byte 8e shifts a single character into half-width katakana, so each pair gives one
    // character: b1 is ｱ and df is the separate mark ﾟ.
    QTest::newRow("euc-jp half-width katakana")
        << QByteArray("EUC-JP") << QByteArray::fromHex("8eb18edf") << QString::fromUtf8("ｱﾟ");
    // The expected character is the full-width tilde U+FF5E, the Windows reading of this code, not
    // the wave dash U+301C. Both encodings must agree, or the same title would differ by the
    // encoding it came in.
    QTest::newRow("euc-jp wave dash reads as shift_jis reads it")
        << QByteArray("EUC-JP") << QByteArray::fromHex("a1c1") << QString::fromUtf8("～");
    QTest::newRow("euc-jp nec row 13")
        << QByteArray("EUC-JP") << QByteArray::fromHex("ada1adf0") << QString::fromUtf8("①≒");
    // f9 minus a0 is 89 and fc minus a0 is 92, so these two codes test both ends of the range.
    QTest::newRow("euc-jp windows rows 89-92")
        << QByteArray("EUC-JP") << QByteArray::fromHex("f9a1fcee") << QString::fromUtf8("纊黑");
    // The prefix 8f selects JIS X 0212 and makes the code three bytes long: b0 a1 is row 16, cell
    // 1 of that set.
    QTest::newRow("euc-jp jis x 0212")
        << QByteArray("EUC-JP") << QByteArray::fromHex("8fb0a1") << QString::fromUtf8("丂");
    QTest::newRow("euc-jp ibm rows of eucjp-ms")
        << QByteArray("EUC-JP") << QByteArray::fromHex("8ff4fb8ff4bd") << QString::fromUtf8("髙﨑");
    QTest::newRow("euc-jp lone lead byte at the end")
        << QByteArray("EUC-JP") << QByteArray::fromHex("41a4") << "A" + bad;
    // 41 cannot be a second byte in EUC-JP, so the lead byte alone is replaced and the A is kept.
    // Swallowing it could, in a real feed, eat the less-than sign of a tag.
    QTest::newRow("euc-jp lead byte before ascii")
        << QByteArray("EUC-JP") << QByteArray::fromHex("a441") << bad + "A";
    // Windows Shift_JIS gives some characters more than one code. These three must decode to the
    // ordinary characters rather than be taken for undefined.
    QTest::newRow("shift_jis duplicate codes read as their characters")
        << QByteArray("Shift_JIS") << QByteArray::fromHex("ed40fa548790")
        << QString::fromUtf8("纊￢≒");
    // Here 40 is a valid second byte, so 85 40 is consumed as one unknown character and 41 is read
    // afresh as A. Compare the EUC-JP lead byte before ASCII, where one byte is consumed.
    QTest::newRow("shift_jis undefined code is one replacement")
        << QByteArray("Shift_JIS") << QByteArray::fromHex("854041") << bad + "A";
    QTest::newRow("shift_jis stray bytes")
        << QByteArray("Shift_JIS") << QByteArray::fromHex("80a0ff") << bad + bad + bad;
    // ISO-2022-JP uses the same rows and cells without the high bit: "4A" is 34 41 hex, again row
    // 20, cell 33.
    QTest::newRow("iso-2022-jp kanji")
        << QByteArray("ISO-2022-JP") << QByteArray("\x1B$B4A;z\x1B(Bok")
        << QString::fromUtf8("漢字ok");
    QTest::newRow("iso-2022-jp old jis and roman")
        << QByteArray("ISO-2022-JP") << QByteArray("\x1B$@$\"\x1B(Ja") << QString::fromUtf8("あa");
    // Katakana 1, 2 and 3 arrive by three routes: the escape to the katakana set, shift-out up to
    // shift-in, and a byte with the high bit set. The literal is split because in C++ a hex escape
    // runs on over following hex digits, so 0E followed by 2 would become one oversized escape.
    QTest::newRow("iso-2022-jp katakana by escape, shift and eight bits")
        << QByteArray("ISO-2022-JP")
        << QByteArray("\x1B(I1\x1B(B\x0E"
                      "2\x0F"
                      "a\xB3")
        << QString::fromUtf8("ｱｲaｳ");
    QTest::newRow("iso-2022-jp jis x 0212")
        << QByteArray("ISO-2022-JP") << QByteArray("\x1B$(D0!\x1B(B") << QString::fromUtf8("丂");
    // The line feed passes through as itself and does not end the double-byte mode: the two bytes
    // after it still decode as あ without a new escape.
    QTest::newRow("iso-2022-jp line end inside a double-byte run")
        << QByteArray("ISO-2022-JP") << QByteArray("\x1B$B$\"\n$\"") << QString::fromUtf8("あ\nあ");
    // The Chinese set is selected but not decoded. Its two bytes count as one character, giving a
    // single replacement, and the escape back to ASCII is honoured.
    QTest::newRow("iso-2022-jp-2 chinese set")
        << QByteArray("ISO-2022-JP-2") << QByteArray("\x1B$A0!\x1B(Ba") << bad + "a";
    // Only the escape byte itself is replaced when the sequence is unknown; the x after it stays
    // as text.
    QTest::newRow("iso-2022-jp unknown escape and eight-bit byte")
        << QByteArray("ISO-2022-JP") << QByteArray("\x1Bx\xFF") << bad + "x" + bad;
    QTest::newRow("utf-8 broken sequence") << QByteArray("utf-8")
                                           << QByteArray("a\xFF"
                                                         "b")
                                           << "a" + bad + "b";
    QTest::newRow("iso-8859-1") << QByteArray("ISO-8859-1") << QByteArray("caf\xE9")
                                << QString::fromUtf8("café");
}

void TestFeedReader::decodesJapaneseBytes()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Works below ReadFeed, with no XML parsing in between, so byte runs that could never form a
    // feed can be checked. Detection takes the bytes as well as the charset name.
    QCOMPARE(DecodeFeedBytes(bytes, DetectFeedCharset(bytes, charset)), text);
}

void TestFeedReader::refusesWhatIsNoFeed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << QByteArray() << QString::fromUtf8("フィードが空です");
    QTest::newRow("blanks only") << QByteArray(" \r\n\t") << QString::fromUtf8("フィードが空です");
    QTest::newRow("declaration and comment only")
        << QByteArray("<?xml version=\"1.0\"?>\n<!-- nothing -->\n")
        << QString::fromUtf8("フィードが空です");
    // This page is not well-formed XML, with its unquoted attribute and unclosed elements, yet it
    // must be named as HTML and not reported as broken XML.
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
    // The test asks for two items, and the fault lies in the second, after its title is already
    // known. An item counts only once it is read to its end, so the whole read fails.
    QTest::newRow("broken inside the last item asked for")
        << QByteArray("<rss><channel><title>T</title><item><title>a</title></item><item><title>b"
                      "</title><link>x</lnk></item></channel></rss>")
        << QString::fromUtf8("XMLが壊れています (行 1)");
    QTest::newRow("channel without items")
        << QByteArray("<rss><channel><title>T</title></channel></rss>")
        << QString::fromUtf8("記事がありません");
}

void TestFeedReader::refusesWhatIsNoFeed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    // The limit of 2 matters to the row whose second item is broken; with 1 that item need not be
    // read.
    const FeedRead read = ReadFeed(bytes, {}, 2);
    QCOMPARE(read.error, error);
    // An error must come with no items at all, not with those read before the fault.
    QVERIFY(read.content.items.isEmpty());
}

void TestFeedReader::survivesHostileXml_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("firstTitle");

    const QString refused = QString::fromUtf8("エンティティ宣言があるため読みません");
    // Each entity from l1 to l9 holds ten references to the one before, so l9 stands for 10 to the
    // 9th copies of "lol", about 3 GB of text. The refusal has to come from the declarations,
    // before anything is expanded.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n<!ENTITY l0 \"lol\">\n";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \""
            + ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    QTest::newRow("billion laughs") << laughs
            + "]>\n<rss><channel><title>&l9;</title><item><title>&l9;</title></item>"
              "</channel></rss>" << refused
                                    << QString();
    // Within any limit on one expansion, but a million references to it.
    QTest::newRow("quadratic blow-up") << "<!DOCTYPE rss [<!ENTITY x \"" + QByteArray(4000, 'x')
            + "\">]><rss><channel><item><title>" + QByteArray("&x;").repeated(1000000)
            + "</title></item></channel></rss>"
                                       << refused << QString();
    QTest::newRow("parameter entities")
        << QByteArray("<!DOCTYPE rss [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]><rss/>") << refused
        << QString();
    QTest::newRow("external entity")
        << QByteArray("<!DOCTYPE rss [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                      "<rss><channel><item><title>&e;</title></item></channel></rss>")
        << refused << QString();
    // Merely naming a DTD is accepted, unlike declaring an entity inside the document. HTML's
    // names such as eacute and nbsp are known without it, and the no-break spaces come out as
    // plain ones.
    QTest::newRow("public dtd and html's entities, tolerated")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<!DOCTYPE rss PUBLIC \"-//Netscape Communications//"
               "DTD RSS 0.91//EN\" \"http://my.netscape.com/publish/formats/rss-0.91.dtd\">\n"
               "<rss version=\"0.91\"><channel><title>T</title><item>"
               "<title>caf&eacute;&nbsp;&amp;&nbsp;bar</title></item></channel></rss>")
        << QString() << QString::fromUtf8("café & bar");
    // The comment splits the title into two pieces of text, which must be joined without a gap.
    QTest::newRow("processing instruction and comments")
        << QByteArray("<?xml-stylesheet href=\"s.xsl\"?><!-- c --><rss><channel><!-- c -->"
                      "<item><title>a<!-- c -->b</title></item></channel></rss>")
        << QString() << "ab";
    // The inner title must neither replace the outer one nor be appended to it.
    QTest::newRow("item nested in an item is not one")
        << QByteArray("<rss><channel><item><title>outer</title><item><title>inner</title></item>"
                      "</item></channel></rss>")
        << QString() << "outer";
    // The elements nest 100,001 deep, so code that skipped them by calling itself once per level
    // could run out of stack.
    QTest::newRow("deeply nested elements")
        << "<rss><channel><item><title>t</title><x>" + QByteArray("<x>").repeated(100000)
            + QByteArray("</x>").repeated(100000) + "</x></item></channel></rss>"
        << QString() << "t";
    // The length 61 is passed because the constructor would otherwise stop at the NUL: 27 bytes of
    // opening tags, 3 of title and 31 of closing tags. Changing the markup means recounting it.
    QTest::newRow("nul character")
        << QByteArray("<rss><channel><item><title>a\0b</title></item></channel></rss>", 61)
        << QString::fromUtf8("XMLが壊れています (行 1)") << QString();
}

void TestFeedReader::survivesHostileXml()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(QString, firstTitle);
    const FeedRead read = ReadFeed(bytes, {}, 20);
    QCOMPARE(read.error, error);
    // first() may not be called on an empty list, so a refused feed is compared as an empty title.
    QCOMPARE(read.content.items.isEmpty() ? QString() : read.content.items.first().title,
             firstTitle);
}

void TestFeedReader::neverFetchesWhatTheDtdNames()
{
    // Listens on the loopback address at a port the system picks, so the address written into the
    // DTD would really answer if it were contacted.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QByteArray address
        = "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/x.dtd";
    const QByteArray bytes = "<!DOCTYPE rss SYSTEM \"" + address
        + "\"><rss><channel><item><title>ok&unknown;</title></item></channel></rss>";
    // What the external subset would declare is left out.
    const FeedRead read = ReadFeed(bytes, {}, 20);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.content.items.first().title, QStringLiteral("ok"));
    // This time the address belongs to an entity declared inside the document, the case refused
    // outright instead of tolerated.
    const QByteArray declared = "<!DOCTYPE rss [<!ENTITY e SYSTEM \"" + address
        + "\">]><rss><channel><item><title>&e;</title></item></channel></rss>";
    QCOMPARE(ReadFeed(declared, {}, 20).error,
             QString::fromUtf8("エンティティ宣言があるため読みません"));
    // The reader has no event loop: a fetch would have connected before it returned.
    QVERIFY(!server.waitForNewConnection(0));
    QVERIFY(!server.hasPendingConnections());
}

void TestFeedReader::cutsAHugeTitle_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("start");

    const qsizetype mega = 1024 * 1024;
    QTest::newRow("1 MB of text") << QByteArray(mega, 'a') << QString(MaxTitleUnits, 'a');
    // 漢 takes three bytes in UTF-8 but one UTF-16 unit, and the limit counts units, so
    // MaxTitleUnits whole characters remain.
    QTest::newRow("1 MB of double-byte text") << QString::fromUtf8("漢").repeated(mega / 3).toUtf8()
                                              << QString::fromUtf8("漢").repeated(MaxTitleUnits);
    // An emoji is four bytes in UTF-8 and a pair of UTF-16 units, hence half as many characters. A
    // cut inside a pair would leave a lone surrogate at the end.
    QTest::newRow("1 MB of emoji, no pair split")
        << QString::fromUtf8("😀").repeated(mega / 4).toUtf8() + "b"
        << QString::fromUtf8("😀").repeated(MaxTitleUnits / 2);
    // The XML layer turns each five-byte piece into "<a", which stays text because no tag is ever
    // closed. Searching to the end for a closing bracket from each of the 209,715 starts would
    // take quadratic time.
    QTest::newRow("1 MB of tags never closed")
        << QByteArray("&lt;a").repeated(mega / 5) << QString("<a").repeated(MaxTitleUnits / 2);
    // Each ten-byte piece leaves a single x once its tag is dropped. The limit has to apply to the
    // plain text: cutting the markup at that length first would leave far too few.
    QTest::newRow("1 MB of tags") << QByteArray("&lt;b&gt;x").repeated(mega / 10)
                                  << QString(MaxTitleUnits, 'x');
    // Cutting before the blanks are trimmed would leave nothing, since the word comes after a
    // megabyte of them.
    QTest::newRow("1 MB of blanks around a word")
        << QByteArray(mega, ' ') + "w" + QByteArray(mega, '\n') << QString("w");
}

void TestFeedReader::cutsAHugeTitle()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, start);
    // The same title serves the feed and its item, so both are shown to be cut alike.
    const FeedRead read = ReadFeed("<rss><channel><title>" + title + "</title><item><title>" + title
                                       + "</title></item></channel></rss>",
                                   {}, 20);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.content.title, start);
    QCOMPARE(read.content.items.first().title, start);
}

void TestFeedReader::plainTitle_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("plain");

    QTest::newRow("plain") << "Hello"
                           << "Hello";
    QTest::newRow("tags dropped") << "<b>bold</b> and <a href=\"x\">link</a>"
                                  << "bold and link";
    // Tags that break a line or paragraph leave a space so that words don't run together, while
    // inline tags such as b vanish without one.
    QTest::newRow("line break tag is a space") << "one<br/>two<p>three"
                                               << "one two three";
    // References are resolved before tags are dropped, so markup that was escaped once more
    // disappears too.
    QTest::newRow("escaped markup dropped") << "&lt;b&gt;x&lt;/b&gt;"
                                            << "x";
    // One pass of decoding only: the ampersand is resolved, but the reference this forms is not
    // resolved again.
    QTest::newRow("escaped reference stays text") << "&amp;lt;"
                                                  << "&lt;";
    QTest::newRow("cdata unwrapped, its tags dropped") << "<![CDATA[x <b>y</b>]]> z"
                                                       << "x y z";
    QTest::newRow("cdata never closed") << "a <![CDATA[b"
                                        << "a b";
    // A less-than sign followed by a blank or a digit does not open a tag, so comparisons survive.
    QTest::newRow("lone less-than is text") << "1 < 2 and 3<4"
                                            << "1 < 2 and 3<4";
    QTest::newRow("unclosed tag is text") << "a <b c"
                                          << "a <b c";
    QTest::newRow("named entities")
        << "&quot;caf&eacute;&quot; &hellip; &euro;&copy;" << QString::fromUtf8("\"café\" … €©");
    // A reference needs its semicolon: "&amp" without one is kept as written, as is an unknown
    // name.
    QTest::newRow("unknown entity stays") << "&bogus; &amp"
                                          << "&bogus; &amp";
    // 26085 is 65E5 hex, 日. The other two show that the x may be in either case.
    QTest::newRow("decimal and hex") << "&#26085;&#x672C;&#X8A9E;" << QString::fromUtf8("日本語");
    QTest::newRow("astral by hex") << "&#x1F600;" << QString::fromUtf8("😀");
    // References to code points that are no characters become U+FFFD instead of failing:
    // surrogates, values above 10FFFF, zero and control codes.
    QTest::newRow("surrogate code point") << "&#xD800;" << QString(QChar(0xFFFD));
    QTest::newRow("beyond unicode") << "&#x110000;" << QString(QChar(0xFFFD));
    QTest::newRow("zero") << "&#0;" << QString(QChar(0xFFFD));
    QTest::newRow("control") << "a&#1;b" << QString::fromUtf8("a\uFFFDb");
    // The value would be 65, an A, but ten digits are over what is accepted, so the reference
    // stays as text.
    QTest::newRow("too many digits") << "&#0000000065;"
                                     << "&#0000000065;";
    QTest::newRow("blanks and breaks collapse") << "  a \t\r\n b\n"
                                                << "a b";
    QTest::newRow("nbsp is a space") << "a&nbsp;&nbsp;b\u00A0"
                                     << "a b";
    // Ideographic spaces are kept even at the start and when doubled, unlike the ASCII blanks and
    // the no-break space.
    QTest::newRow("ideographic space is text")
        << QString::fromUtf8("\u3000a\u3000\u3000b") << QString::fromUtf8("\u3000a\u3000\u3000b");
    // Blanks are collapsed after references are resolved, so a tab or line feed written as a
    // number counts as a blank and not as a bad control code.
    QTest::newRow("tab reference is a blank") << "a&#9;&#10;b"
                                              << "a b";
    // A control character present as such is dropped, whereas a reference to one gives U+FFFD. The
    // literal is split because b is a hex digit and would join the escape.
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
    // A feed without a title is read on for one, but what breaks then refuses nothing.
    const FeedRead untitled = ReadFeed(
        "<rss><channel><item><title>a</title></item><item><title>b</title></item><broken>", {}, 1);
    QCOMPARE(untitled.error, QString());
    QCOMPARE(untitled.content.items.size(), 1);

    // The feed ends in 16 bytes of closing tags for channel and rss, so chopping 20 also cuts the
    // last item's closing tag, which then runs into a stray one. The fault thus sits at item
    // 99,999, far behind the 20 taken.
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

void TestFeedReader::readsDates_data()
{
    // Chooses the parser in readsDates: true for the RFC 822 form, false for ISO 8601.
    QTest::addColumn<bool>("rfc822");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");

    QTest::newRow("rfc 822 with weekday and offset") << true << "Mon, 21 Dec 2026 10:00:00 +0900"
                                                     << "2026-12-21T01:00:00Z";
    QTest::newRow("rfc 822 without weekday, gmt") << true << "21 Dec 2026 10:00:00 GMT"
                                                  << "2026-12-21T10:00:00Z";
    QTest::newRow("rfc 822 jst") << true << "Mon, 21 Dec 2026 10:00:00 JST"
                                 << "2026-12-21T01:00:00Z";
    // The year 26 is read as 2026, missing seconds as zero, and EST as five hours behind UTC, so
    // 10:00 becomes 15:00.
    QTest::newRow("rfc 822 two-digit year, no seconds, est") << true << "Mon, 21 Dec 26 10:00 EST"
                                                             << "2026-12-21T15:00:00Z";
    // Subtracting an offset of minus 1:30 adds it: 23:30 becomes 01:00 on the next day.
    QTest::newRow("rfc 822 full month name, negative offset")
        << true << "1 December 1999 23:30:00 -0130"
        << "1999-12-02T01:00:00Z";
    QTest::newRow("rfc 822 unknown zone reads as utc") << true << "21 Dec 2026 10:00:00 XYZ"
                                                       << "2026-12-21T10:00:00Z";
    QTest::newRow("rfc 822 no zone") << true << "21 Dec 2026 10:00:00"
                                     << "2026-12-21T10:00:00Z";
    QTest::newRow("rfc 822 bad month") << true << "21 Foo 2026 10:00:00 GMT"
                                       << "";
    // 99 minutes is out of range. A malformed offset voids the whole date, while an unknown zone
    // name is merely read as UTC.
    QTest::newRow("rfc 822 bad offset") << true << "21 Dec 2026 10:00:00 +0999"
                                        << "";
    // A day the month doesn't have is refused, not rolled over into March.
    QTest::newRow("rfc 822 no such day") << true << "31 Feb 2026 10:00:00 GMT"
                                         << "";
    QTest::newRow("rfc 822 no time") << true << "21 Dec 2026"
                                     << "";
    QTest::newRow("iso with offset") << false << "2026-12-21T10:00:00+09:00"
                                     << "2026-12-21T01:00:00Z";
    // isoOf prints no fraction, so this shows that one is accepted, not that its value is kept.
    QTest::newRow("iso with fraction") << false << "2026-12-21T10:00:00.123Z"
                                       << "2026-12-21T10:00:00Z";
    QTest::newRow("iso without seconds") << false << "2026-12-21T10:00-05:00"
                                         << "2026-12-21T15:00:00Z";
    // Without a zone the time is taken as UTC, never as local time, so the result doesn't depend
    // on the machine's setting.
    QTest::newRow("iso without zone is utc") << false << "2026-12-21T10:00:00"
                                             << "2026-12-21T10:00:00Z";
    QTest::newRow("iso date") << false << " 2026-12-21 "
                              << "2026-12-21T00:00:00Z";
    // Missing parts default to the first month, the first day and midnight. The RFC 822 form is
    // stricter and yields no date when the time is absent.
    QTest::newRow("iso year and month") << false << "2026-12"
                                        << "2026-12-01T00:00:00Z";
    QTest::newRow("iso year") << false << "2026"
                              << "2026-01-01T00:00:00Z";
    QTest::newRow("iso garbage") << false << "yesterday"
                                 << "";
    QTest::newRow("iso bad month") << false << "2026-13-01"
                                   << "";
}

void TestFeedReader::readsDates()
{
    QFETCH(bool, rfc822);
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const QDateTime date = rfc822 ? FeedDateFromRfc822(text) : FeedDateFromIso8601(text);
    QCOMPARE(isoOf(date), utc);
    // isoOf converts to UTC itself and would hide a date still held in local time or with an
    // offset, so the time spec is checked separately.
    if (date.isValid())
        QCOMPARE(date.timeSpec(), Qt::UTC);
}

// Runs on a core application without a GUI, so no display is needed. The moc file has to be
// included after the class, because a Q_OBJECT class defined in a source file has its generated
// code compiled here.
QTEST_GUILESS_MAIN(TestFeedReader)
#include "tst_feedreader.moc"
