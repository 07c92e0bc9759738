// Telling a message file's encoding from its bytes, and reading and writing it without loss.
#include "text/cp932.h"
#include "text/msgencoding.h"

#include <QRandomGenerator>
#include <QTest>

Q_DECLARE_METATYPE(MessageEncoding)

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
    // The same bytes are "cafﾃｩ" in Shift-JIS: a file valid in both stays Shift-JIS.
    QTest::newRow("utf-8 that is also valid shift-jis") << utf8("caf\xC3\xA9") << sj << u"cafﾃｩ"_qs;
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
    // A lone surrogate that no decoding made cannot be UTF-8: it is written as U+FFFD.
    QCOMPARE(encodeMessageText(QString(QChar(char16_t(0xD800))), MessageEncoding::Utf8),
             QByteArray("\xEF\xBF\xBD"));
}

QTEST_APPLESS_MAIN(TestMsgEncoding)
#include "tst_msgencoding.moc"
