// Telling a message file's encoding from its bytes, and reading and writing it without loss.
#include "text/cp932.h"
#include "text/msgencoding.h"

#include <QRandomGenerator>
#include <QTest>

Q_DECLARE_METATYPE(MessageEncoding)
Q_DECLARE_METATYPE(MessageEncodingChoice)

namespace {

const QByteArray Bom("\xEF\xBB\xBF", 3);

QByteArray utf8(const char* text)
{
    return QByteArray(text);
}

QChar esc(int byte)
{
    return QChar(char16_t(0xDC80 + byte));
}

} // namespace

class TestMsgEncoding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detectDecodeAndWriteBack_data();
    void detectDecodeAndWriteBack();
    void followedFileKeepsItsEncoding_data();
    void followedFileKeepsItsEncoding();
    void choiceOverridesTheRules_data();
    void choiceOverridesTheRules();
    void randomBytesStayShiftJis();
    void utf8HoldsWhatShiftJisCannot();
};

void TestMsgEncoding::detectDecodeAndWriteBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MessageEncoding>("encoding");
    QTest::addColumn<QString>("text");

    const auto sj = MessageEncoding::ShiftJis;
    const auto u8 = MessageEncoding::Utf8;
    const auto bom = MessageEncoding::Utf8Bom;
    QTest::newRow("empty") << QByteArray() << sj << QString();
    QTest::newRow("ascii only") << utf8("Hello\r\nworld\n") << sj << u"Hello\r\nworld\n"_qs;
    QTest::newRow("shift-jis kanji and kana")
        << sjis("日本語のﾃｷｽﾄです\r\n") << sj << u"日本語のﾃｷｽﾄです\r\n"_qs;
    QTest::newRow("shift-jis with a stray byte")
        << QByteArray("\x82\xa0\x80") << sj << QString(u"あ"_qs + esc(0x80));
    QTest::newRow("utf-8 japanese")
        << utf8("今日の天気は晴れです\n") << u8 << u"今日の天気は晴れです\n"_qs;
    QTest::newRow("utf-8 with a character beyond the bmp")
        << utf8("絵文字\xF0\x9F\x98\x80です") << u8 << u"絵文字😀です"_qs;
    QTest::newRow("utf-8 with a byte order mark") << Bom + utf8("あいう") << bom << u"あいう"_qs;
    QTest::newRow("byte order mark before ascii") << Bom + "abc" << bom << u"abc"_qs;
    QTest::newRow("byte order mark alone") << Bom << bom << QString();
    QTest::newRow("a second byte order mark is text")
        << Bom + Bom + "a" << bom << QString(QChar(char16_t(0xFEFF)) + u"a"_qs);
    // The same bytes are "cafﾃｩ" in Shift-JIS: a file valid in both reads as the more
    // plausible text, a letter rather than two half-width katakana beside ASCII.
    QTest::newRow("utf-8 that is also valid shift-jis") << utf8("caf\xC3\xA9") << u8 << u"café"_qs;
    // Short Japanese UTF-8 is valid CP932 too, read as rare kanji mixed with half-width
    // katakana ("縺薙ｓ縺ｫ縺｡縺ｯ"); the UTF-8 reading gives kana and common kanji.
    QTest::newRow("short utf-8 greeting")
        << utf8("こんにちは、世界") << u8 << u"こんにちは、世界"_qs;
    QTest::newRow("short utf-8 with a final line end")
        << utf8("お疲れさまでした\n") << u8 << u"お疲れさまでした\n"_qs;
    QTest::newRow("short utf-8 notice") << utf8("本日のお知らせ") << u8 << u"本日のお知らせ"_qs;
    QTest::newRow("three utf-8 characters") << utf8("今日は") << u8 << u"今日は"_qs;
    QTest::newRow("utf-8 latin letter beside ascii")
        << utf8("Kai M\xC3\xA4kisara") << u8 << u"Kai Mäkisara"_qs;
    QTest::newRow("utf-8 sign before a kanji's trail byte")
        << utf8("ndbm@\xC3\x97@index") << u8 << u"ndbm@×@index"_qs;
    // "ﾊｲ" is valid UTF-8 too (U+02B2, a phonetic modifier): half-width katakana alone reads.
    QTest::newRow("half-width katakana valid as utf-8") << sjis("ﾊｲ\r\n") << sj << u"ﾊｲ\r\n"_qs;
    QTest::newRow("broken utf-8 without a mark is shift-jis")
        << utf8("日本\xE8\xAA") << sj << decodeCp932(utf8("日本\xE8\xAA"));
    QTest::newRow("overlong form is no utf-8")
        << utf8("\xC0\xAF\xE3\x81\x82") << sj << decodeCp932(utf8("\xC0\xAF\xE3\x81\x82"));
    QTest::newRow("encoded surrogate is no utf-8")
        << utf8("\xED\xA0\x80\xE3\x81\x82") << sj << decodeCp932(utf8("\xED\xA0\x80\xE3\x81\x82"));
    // With the mark, a broken sequence keeps its bytes as escapes and the rest reads right.
    QTest::newRow("byte order mark, broken sequences")
        << Bom
            + utf8("A\xFF"
                   "B\xE3\x81"
                   "C\xF4\x90\x80\x80")
        << bom
        << QString(u"A"_qs + esc(0xFF) + u"B"_qs + esc(0xE3) + esc(0x81) + u"C"_qs + esc(0xF4)
                   + esc(0x90) + esc(0x80) + esc(0x80));
    // Characters that the editor's document cannot hold are kept as the escapes of their bytes.
    QTest::newRow("utf-8 line separator and noncharacter")
        << utf8("前\u2028後\uFDD1") << u8
        << QString(u"前"_qs + esc(0xE2) + esc(0x80) + esc(0xA8) + u"後"_qs + esc(0xEF) + esc(0xB7)
                   + esc(0x91));
    QTest::newRow("byte order mark, next line and paragraph separator")
        << Bom + utf8("a\u0085\u2029") << bom
        << QString(u"a"_qs + esc(0xC2) + esc(0x85) + esc(0xE2) + esc(0x80) + esc(0xA9));
    QTest::newRow("byte order mark, sequence cut at the end")
        << Bom + utf8("あ\xE3\x81") << bom << QString(u"あ"_qs + esc(0xE3) + esc(0x81));
}

// Each file is read in the encoding the rules give, and written back byte for byte.
void TestMsgEncoding::detectDecodeAndWriteBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(MessageEncoding, encoding);
    QFETCH(QString, text);
    QCOMPARE(detectMessageEncoding(bytes), encoding);
    const QString decoded = decodeMessageBytes(bytes, encoding);
    QCOMPARE(decoded, text);
    QCOMPARE(encodeMessageText(decoded, encoding), bytes);
}

void TestMsgEncoding::followedFileKeepsItsEncoding_data()
{
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<MessageEncoding>("current");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MessageEncoding>("encoding");

    const auto sj = MessageEncoding::ShiftJis;
    const auto u8 = MessageEncoding::Utf8;
    const auto bom = MessageEncoding::Utf8Bom;
    // CA B2 alone reads as Shift-JIS "ﾊｲ"; in a file that was UTF-8 it stays UTF-8.
    QTest::newRow("utf-8 stays though the new bytes look like shift-jis")
        << utf8("日本語\n") << u8 << utf8("\xCA\xB2\n") << u8;
    QTest::newRow("shift-jis stays though the new bytes look like utf-8")
        << sjis("日本語\r\n") << sj << utf8("今日は") << sj;
    QTest::newRow("shift-jis that can no longer be read so")
        << sjis("日本語\r\n") << sj << utf8("新しい行です\n") << u8;
    QTest::newRow("utf-8 that can no longer be read so")
        << utf8("日本語\n") << u8 << sjis("三度目\r\n") << sj;
    QTest::newRow("ascii told nothing") << utf8("abc\n") << sj << utf8("今日は") << u8;
    QTest::newRow("mark taken away") << Bom + "日本語" << bom << utf8("caf\xC3\xA9") << u8;
    QTest::newRow("mark put in front") << utf8("日本語") << u8 << Bom + "abc" << bom;
}

// A followed file is read in the encoding it had while its bytes can be read so: a short
// change does not turn a file that read right into mojibake.
void TestMsgEncoding::followedFileKeepsItsEncoding()
{
    QFETCH(QByteArray, previous);
    QFETCH(MessageEncoding, current);
    QFETCH(QByteArray, bytes);
    QFETCH(MessageEncoding, encoding);
    QCOMPARE(followedMessageEncoding(bytes, previous, current), encoding);
}

void TestMsgEncoding::choiceOverridesTheRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MessageEncodingChoice>("choice");
    QTest::addColumn<MessageEncoding>("encoding");

    const auto sj = MessageEncoding::ShiftJis;
    const auto u8 = MessageEncoding::Utf8;
    QTest::newRow("automatic") << utf8("\xCA\xB2") << MessageEncodingChoice::Automatic << sj;
    QTest::newRow("utf-8 chosen") << utf8("\xCA\xB2") << MessageEncodingChoice::Utf8 << u8;
    QTest::newRow("utf-8 chosen for a file with the mark")
        << Bom + "a" << MessageEncodingChoice::Utf8 << MessageEncoding::Utf8Bom;
    QTest::newRow("shift-jis chosen")
        << utf8("こんにちは、世界") << MessageEncodingChoice::ShiftJis << sj;
    QTest::newRow("utf-8 chosen for broken bytes")
        << utf8("\xFF\xFE") << MessageEncodingChoice::Utf8 << u8;
}

void TestMsgEncoding::choiceOverridesTheRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(MessageEncodingChoice, choice);
    QFETCH(MessageEncoding, encoding);
    QCOMPARE(chooseMessageEncoding(bytes, choice), encoding);
    // Whatever the choice, the bytes come back.
    QCOMPARE(encodeMessageText(decodeMessageBytes(bytes, encoding), encoding), bytes);
}

// Bytes that are no text are never taken for UTF-8 and come back unchanged.
void TestMsgEncoding::randomBytesStayShiftJis()
{
    QRandomGenerator random(8);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(1 + random.bounded(64), Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random.bounded(128, 256));
        if (bytes.startsWith(Bom) || isValidUtf8(bytes))
            continue;
        QCOMPARE(detectMessageEncoding(bytes), MessageEncoding::ShiftJis);
        QCOMPARE(encodeMessageText(decodeMessageBytes(bytes, MessageEncoding::ShiftJis),
                                   MessageEncoding::ShiftJis),
                 bytes);
    }
    // And with the mark in front, as broken UTF-8.
    const QByteArray broken = Bom + QByteArray("\x80\xBF\xC2\xF5\xFE\xFF");
    QCOMPARE(encodeMessageText(decodeMessageBytes(broken, MessageEncoding::Utf8Bom),
                               MessageEncoding::Utf8Bom),
             broken);
    QCOMPARE(countEscapedBytes(decodeMessageBytes(broken, MessageEncoding::Utf8Bom)), 6);
}

// What Shift-JIS writes as "?" a UTF-8 file keeps.
void TestMsgEncoding::utf8HoldsWhatShiftJisCannot()
{
    const QString text = u"é 😀 한국어 〜"_qs;
    QCOMPARE(
        decodeMessageBytes(encodeMessageText(text, MessageEncoding::Utf8), MessageEncoding::Utf8),
        text);
    QCOMPARE(encodeMessageText(text, MessageEncoding::Utf8Bom), Bom + text.toUtf8());
    QVERIFY(encodeMessageText(text, MessageEncoding::ShiftJis).contains('?'));
    QCOMPARE(countEscapedBytes(text), 0);
    // Characters kept as the escapes of their bytes are no broken bytes.
    const QString held
        = decodeMessageBytes(utf8("\u2028\u2029\u0085\uFDD0\uFDD1\xFF"), MessageEncoding::Utf8);
    QCOMPARE(held.size(), 15);
    QCOMPARE(countEscapedBytes(held), 1);
    // A lone surrogate that no decoding made cannot be UTF-8: it is written as U+FFFD.
    QCOMPARE(encodeMessageText(QString(QChar(char16_t(0xD800))), MessageEncoding::Utf8),
             QByteArray("\xEF\xBF\xBD"));
}

QTEST_APPLESS_MAIN(TestMsgEncoding)
#include "tst_msgencoding.moc"
