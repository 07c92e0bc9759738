// File names that are not UTF-8 come back from a QString byte for byte, and are shown readably.
#include "platform/filename.h"

#include <QTest>

// Each data row gives a name as bytes and the text to show for it; an empty text stands for valid
// UTF-8, so one column both picks the branch in roundTrip() and sets what HoldsRawBytes must
// answer.
class TstFileName : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
};

void TstFileName::roundTrip_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("printable"); // empty: the name is UTF-8 and shown as it is
    QTest::newRow("ASCII") << QByteArray("/usr/bin/pimmsg") << QString();
    QTest::newRow("Japanese") << QByteArray("/ホーム/pimmsg") << QString();
    // F0 90 82 80 is U+10080, in UTF-16 the pair D800 DC80: a low surrogate inside a valid pair
    // must not count as a raw byte.
    QTest::newRow("a character outside the BMP whose second half is U+DC80")
        << QByteArray("/\xf0\x90\x82\x80/x") << QString();
    // E9 would open a three-byte sequence, but the slash after it cannot continue one, so only E9
    // is escaped and the slash stays a separator.
    QTest::newRow("Latin-1 byte") << QByteArray("/tmp/caf\xe9/pimmsg")
                                  << QStringLiteral("/tmp/caf\\xE9/pimmsg");
    QTest::newRow("cut sequence at the end")
        << QByteArray("/a\xe3\x81") << QStringLiteral("/a\\xE3\\x81");
    // C0 AF would decode to 2F, a plain slash, if overlong forms were accepted; the name would
    // then encode back as different bytes.
    QTest::newRow("overlong slash") << QByteArray("/a\xc0\xaf") << QStringLiteral("/a\\xC0\\xAF");
    // ED B2 80 would be U+DC80 alone, which UTF-8 forbids, so its three bytes are escaped one by
    // one.
    QTest::newRow("an encoded surrogate")
        << QByteArray("/\xed\xb2\x80") << QStringLiteral("/\\xED\\xB2\\x80");
    QTest::newRow("above U+10FFFF")
        << QByteArray("/\xf4\x90\x80\x80") << QStringLiteral("/\\xF4\\x90\\x80\\x80");
    // fromUtf8 because in a QStringLiteral each \x escape would become a UTF-16 unit of its own,
    // not a byte of the emoji.
    QTest::newRow("emoji then a stray byte")
        << QByteArray("/\xf0\x9f\x98\x80\xff") << QString::fromUtf8("/\xf0\x9f\x98\x80\\xFF");
}

void TstFileName::roundTrip()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, printable);
    const QString decoded = DecodeFileName(name);
    // Holds for every row, valid UTF-8 or not.
    QCOMPARE(EncodeFileName(decoded), name);
    QCOMPARE(HoldsRawBytes(decoded), !printable.isEmpty());
    if (printable.isEmpty()) {
        QCOMPARE(decoded, QString::fromUtf8(name));
        QCOMPARE(PrintableFileName(decoded), decoded);
    } else {
        QCOMPARE(PrintableFileName(decoded), printable);
    }
}

QTEST_APPLESS_MAIN(TstFileName)
#include "tst_filename.moc"
