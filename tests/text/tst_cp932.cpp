/*
 * Checks that CP932 bytes decode to Unicode and encode back unchanged, even where they are not
 * valid text. Bytes without a usable character become lone low surrogates, which the encoder turns
 * back into the same bytes. Fixed tables pin down single cases in both directions, exhaustive and
 * random input checks only the round trip, and the last test passes decoded text through a real
 * editor widget. Each function ending in _data supplies the rows on which Qt Test runs the
 * function of the same name.
 */
#include "text/cp932.h"

#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Builds text from raw UTF-16 units, so that a test can hold NUL or unpaired surrogates.
QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (char16_t unit : list)
        text.append(QChar(unit));
    return text;
}

// The escape that stands for a byte that is not part of a valid character.
char16_t esc(int byte)
{
    // Bytes 0x00 to 0xFF map to U+DC80 to U+DD7F: 0x82 gives U+DD02.
    return char16_t(0xDC80 + byte);
}

} // namespace

class TestCp932 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void encodeOnly_data();
    void encodeOnly();
    void everyTwoByteStringRoundTrips();
    void randomBytesRoundTrip();
    void escapesSurviveTheEditor();
};

void TestCp932::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii with backslash and tilde") << QByteArray("a\\~z") << QString("a\\~z");
    // The length is explicit because a plain C string would end at the leading NUL.
    QTest::newRow("nul bytes") << QByteArray("\0a\0", 3) << units({0, 'a', 0});
    QTest::newRow("half-width katakana") << QByteArray::fromHex("b1df") << units({0xFF71, 0xFF9F});
    QTest::newRow("hiragana and kanji")
        << QByteArray::fromHex("82a0889f") << units({0x3042, 0x4E9C});
    QTest::newRow("nec row 13 circled one") << QByteArray::fromHex("8740") << units({0x2460});
    QTest::newRow("ibm extension small roman one")
        << QByteArray::fromHex("fa40") << units({0x2170});
    QTest::newRow("user-defined first") << QByteArray::fromHex("f040") << units({0xE000});
    // Lead bytes F0 to F9 with 188 trail bytes each give 1880 codes, U+E000 to U+E757.
    QTest::newRow("user-defined last") << QByteArray::fromHex("f9fc") << units({0xE757});
    // Duplicates whose character encodes to another code stay bytes.
    QTest::newRow("nec-selected ibm duplicate")
        << QByteArray::fromHex("ed40") << units({esc(0xED), esc(0x40)});
    // The not sign also has the code 81 CA; decoding FA 54 to it would write back different bytes.
    QTest::newRow("ibm duplicate of not sign")
        << QByteArray::fromHex("fa54") << units({esc(0xFA), esc(0x54)});
    QTest::newRow("nec duplicate of approx equal")
        << QByteArray::fromHex("8790") << units({esc(0x87), esc(0x90)});
    // 40 alone would be "@", but as the trail byte of an undefined pair it is escaped too.
    QTest::newRow("undefined code")
        << QByteArray::fromHex("854061") << units({esc(0x85), esc(0x40), 'a'});
    QTest::newRow("stray trail byte")
        << QByteArray::fromHex("618061") << units({'a', esc(0x80), 'a'});
    QTest::newRow("bytes never valid alone")
        << QByteArray::fromHex("a0fdfeff") << units({esc(0xA0), esc(0xFD), esc(0xFE), esc(0xFF)});
    QTest::newRow("lead byte at end") << QByteArray::fromHex("6182") << units({'a', esc(0x82)});
    // A line feed cannot be a trail byte, so only 82 is escaped and the line break survives.
    QTest::newRow("lead byte before line feed")
        << QByteArray::fromHex("820a61") << units({esc(0x82), '\n', 'a'});
    // 82 is taken as the trail byte of 81, which leaves A0 alone; pairing runs strictly from the
    // left.
    QTest::newRow("lead byte before kana")
        << QByteArray::fromHex("8182a0") << units({0x2260, esc(0xA0)});
}

void TestCp932::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeCp932(bytes), text);
    // Rows must therefore hold in both directions; text that encodes to bytes which decode
    // differently belongs in encodeOnly_data.
    QCOMPARE(encodeCp932(text), bytes);
}

void TestCp932::encodeOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<char32_t>>("lost");
    using Lost = QList<char32_t>;
    QTest::newRow("euro sign") << units({'a', 0x20AC, 'b'}) << QByteArray("a?b") << Lost {0x20AC};
    QTest::newRow("character beyond the bmp") << QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                                   "b")
                                              << QByteArray("a?b") << Lost {0x1F600};
    QTest::newRow("lone high surrogate")
        << units({0xD800, 'b'}) << QByteArray("?b") << Lost {0xD800};
    // These two lie just outside the escape range, below U+DC80 and above U+DD7F.
    QTest::newRow("lone low surrogate that is no escape")
        << units({0xDC00, 0xDD80}) << QByteArray("??") << Lost {0xDC00, 0xDD80};
    // Six characters give six "?", a surrogate pair counting as one, while the list holds three
    // distinct code points.
    QTest::newRow("each lost character named once, in order")
        << QString::fromUtf8("é😀é\xC3\xA9ø😀") << QByteArray("??????") << Lost {0xE9, 0x1F600, 0xF8};
    QTest::newRow("escaped bytes are not lost")
        << units({esc(0x82), esc(0xFF), 'a'}) << QByteArray::fromHex("82ff61") << Lost {};
    // 81 60 decodes to U+FF5E, so this mapping works in one direction only.
    QTest::newRow("wave dash as full-width tilde")
        << units({0x301C}) << QByteArray::fromHex("8160") << Lost {};
    QTest::newRow("yen sign as backslash") << units({0xA5}) << QByteArray("\\") << Lost {};
    QTest::newRow("japanese text")
        << QString::fromUtf8("終了(&C)") << QByteArray::fromHex("8f4997b928264329") << Lost {};
}

// The characters named as lost are exactly those that the encoding writes as "?".
void TestCp932::encodeOnly()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<char32_t>, lost);
    QCOMPARE(encodeCp932(text), bytes);
    QCOMPARE(unencodableCp932(text), lost);
}

void TestCp932::everyTwoByteStringRoundTrips()
{
    QByteArray bytes(2, 0);
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            bytes[0] = char(first);
            bytes[1] = char(second);
            const QString text = decodeCp932(bytes);
            // A plain comparison builds the message only on failure, and QFAIL then ends the test
            // at the first bad pair.
            if (encodeCp932(text) != bytes)
                QFAIL(qPrintable(QString("%1 does not round-trip").arg(QString(bytes.toHex()))));
        }
    }
}

void TestCp932::randomBytesRoundTrip()
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(932);
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    // The generator fills whole 32-bit words; the size must stay a multiple of four or the last
    // bytes remain uninitialized.
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    QCOMPARE(encodeCp932(decodeCp932(bytes)), bytes);
}

// The editor holds decoded lines; escapes must come back from it untouched, or a file with
// invalid bytes would change when saved.
void TestCp932::escapesSurviveTheEditor()
{
    QByteArray line;
    for (int byte = 0x80; byte < 0x100; ++byte)
        line += char(byte);
    // Adds a NUL, an escaped duplicate pair, both ends of the user-defined range and a NEC row 13
    // character.
    line += QByteArray::fromHex("00ed40f040f9fc8782");
    const QByteArray file = line + "\r\nabc\r\n" + line;
    // The editor returns "\n" between lines, so the expected text must use it too.
    const QString text = decodeCp932(file).replace("\r\n", "\n");

    QPlainTextEdit editor;
    editor.setPlainText(text);
    QCOMPARE(editor.toPlainText(), text);
    // A character taken for a line separator would raise this count and split the line.
    QCOMPARE(editor.document()->blockCount(), 3);
    const QTextBlock first = editor.document()->firstBlock();
    QCOMPARE(encodeCp932(first.text()), line);
    QCOMPARE(encodeCp932(first.next().next().text()), line);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Compared again once the window is exposed, in case showing the text alters it.
    QCOMPARE(encodeCp932(editor.toPlainText()), QByteArray(file).replace("\r\n", "\n"));
}

QTEST_MAIN(TestCp932)
#include "tst_cp932.moc"
