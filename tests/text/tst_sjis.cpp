/*
 * Pins down how Shift-JIS bytes are divided into characters: which bytes open a pair, how many
 * characters a string holds, and what stands at a given byte position. Positions count bytes from
 * 1, and a result of length 0 means there is no character there. Tables of rows feed the first
 * three checks one case at a time. The last check joins counting and stepping over a large
 * generated set of strings, so that the two cannot drift apart on malformed input.
 */
#include "text/sjis.h"

#include <QTest>

class TestSjis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countChars_data();
    void countChars();
    void charAt_data();
    void charAt();
    void isLeadByte_data();
    void isLeadByte();
    void steppingAgreesWithCount();
};

// 61 62 63 are a b c; 82 A0 is the hiragana あ; B1 the half-width katakana ｱ.
void TestSjis::countChars_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("kana then ascii") << QByteArray::fromHex("82a061") << 2;
    QTest::newRow("final lead byte counts alone") << QByteArray::fromHex("6182") << 2;
    QTest::newRow("lone lead byte") << QByteArray::fromHex("82") << 1;
    // The byte after a lead byte is taken whatever it is, so 82 61 is one character and the letter
    // is swallowed.
    QTest::newRow("ascii taken as trail") << QByteArray::fromHex("8261") << 1;
    // Pairs are formed from the left: 81 81 is the first character, and the third 81 has no
    // partner left.
    QTest::newRow("lead as trail, then lead alone") << QByteArray::fromHex("818181") << 2;
    QTest::newRow("half-width katakana") << QByteArray::fromHex("b1") << 1;
}

void TestSjis::countChars()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QCOMPARE(CountChars(text), count);
}

void TestSjis::charAt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("chr");
    QTest::addColumn<int>("length");
    const QByteArray abc = QByteArray::fromHex("616263");
    const QByteArray kanaA = QByteArray::fromHex("82a061");
    QTest::newRow("empty string") << QByteArray() << 1 << QByteArray() << 0;
    QTest::newRow("position 0") << abc << 0 << QByteArray() << 0;
    QTest::newRow("position -1") << abc << -1 << QByteArray() << 0;
    QTest::newRow("past the end") << abc << 4 << QByteArray() << 0;
    QTest::newRow("ascii in the middle") << abc << 2 << QByteArray("b") << 1;
    QTest::newRow("double-byte at start") << kanaA << 1 << QByteArray::fromHex("82a0") << 2;
    // CharAt judges only the byte it is pointed at. A0 is no lead byte, so it comes back alone
    // although it belongs to the pair before it.
    QTest::newRow("trail byte asked directly") << kanaA << 2 << QByteArray::fromHex("a0") << 1;
    QTest::newRow("ascii after double-byte") << kanaA << 3 << QByteArray("a") << 1;
    QTest::newRow("final lead byte")
        << QByteArray::fromHex("6182") << 2 << QByteArray::fromHex("82") << 1;
    QTest::newRow("trail in lead range joins next")
        << QByteArray::fromHex("818181") << 2 << QByteArray::fromHex("8181") << 2;
}

void TestSjis::charAt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, position);
    QFETCH(QByteArray, chr);
    QFETCH(int, length);
    const CharAtResult result = CharAt(text, position);
    QCOMPARE(result.chr, chr);
    QCOMPARE(result.length, length);
}

void TestSjis::isLeadByte_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("lead");
    // Both tables take the values on either side of each range edge: 81 to 9F and E0 to FC lead,
    // their neighbours do not.
    for (int byte : {0x80, 0xA0, 0xDF, 0xFD, 0xFF})
        QTest::addRow("0x%02X single", byte) << byte << false;
    for (int byte : {0x81, 0x9F, 0xE0, 0xFC})
        QTest::addRow("0x%02X lead", byte) << byte << true;
}

void TestSjis::isLeadByte()
{
    QFETCH(int, byte);
    QFETCH(bool, lead);
    QCOMPARE(IsLeadByte(static_cast<std::uint8_t>(byte)), lead);
}

// Walking a string with CharAt from position 1 must yield exactly CountChars characters and
// then the empty result; the scroll engine ends a line on that count.
void TestSjis::steppingAgreesWithCount()
{
    const QByteArray alphabet = QByteArray::fromHex("0061808182a09fa0b1dfe0fcfdff");
    // Every string of up to four bytes over an alphabet that covers each byte class.
    QList<QByteArray> strings {QByteArray()};
    for (int length = 1; length <= 4; ++length) {
        QList<QByteArray> longer;
        // The new strings are gathered in a second list because appending to the one being walked
        // would invalidate the loop. With 14 bytes in the alphabet, the four rounds end at 41371
        // entries, the empty string included.
        for (const QByteArray& prefix : std::as_const(strings))
            if (prefix.size() == length - 1)
                for (char byte : alphabet)
                    longer.append(prefix + byte);
        strings += longer;
    }
    for (const QByteArray& text : std::as_const(strings)) {
        std::int32_t position = 1;
        std::int32_t chars = 0;
        QByteArray rebuilt;
        // For 82 A0 61 the positions are 1, 3 and 4: two bytes, one byte, then the empty result,
        // which makes two characters.
        for (;;) {
            const CharAtResult result = CharAt(text, position);
            QCOMPARE(result.chr.size(), result.length);
            if (result.length == 0)
                break;
            rebuilt += result.chr;
            position += result.length;
            ++chars;
        }
        QCOMPARE(chars, CountChars(text));
        QCOMPARE(rebuilt, text);
    }
}

QTEST_APPLESS_MAIN(TestSjis)
#include "tst_sjis.moc"
