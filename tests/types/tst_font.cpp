// The font record: sizes and heights with their rounding, the Qt font it draws with, the face
// names that are mapped onto installed Japanese fonts, and the way back from a chosen Qt font.
#include "types/font.h"

#include "text/cp932.h"

#include <QFontDatabase>
#include <QTest>

#include <climits>

class TestFont : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshFont();
    void size_data();
    void size();
    void setSize_data();
    void setSize();
    void mapFaceName_data();
    void mapFaceName();
    void toQFont_data();
    void toQFont();
    void positiveHeightIsTheCell();
    void fromQFont();
};

// A fresh font is 8 points high at the density it is given: 8 * 96 / 72 = 10.67 gives -11, and 8 *
// 120 / 72 = 13.33 gives -13. Without an argument the density is that of the screen.
void TestFont::freshFont()
{
    const TFont font(96);
    QCOMPARE(font.Name(), QByteArray("MS Sans Serif"));
    QCOMPARE(font.Height, -11);
    QCOMPARE(font.Size(), 8);
    QCOMPARE(font.Color, clWindowText);
    QCOMPARE(font.Pitch, fpDefault);
    QCOMPARE(font.Style, TFontStyles(0));
    QCOMPARE(TFont(120).Height, -13);
    QCOMPARE(TFont().PixelsPerInch, ScreenPixelsPerInch());
}

// Size is -Height * 72 / PixelsPerInch, with halves rounded away from zero. Reading a size and
// setting it again may therefore change the height: at 96, -22 reads as 17, and 17 sets -23.
void TestFont::size_data()
{
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");
    QTest::newRow("-22 at 96: 16.5 rounds away from zero") << 96 << -22 << 17;
    QTest::newRow("-20 at 96") << 96 << -20 << 15;
    QTest::newRow("-14 at 96: 10.5") << 96 << -14 << 11;
    QTest::newRow("-13 at 96: 9.75") << 96 << -13 << 10;
    QTest::newRow("positive height gives a negative size") << 96 << 14 << -11;
    QTest::newRow("-40 at 120") << 120 << -40 << 24;
    // Negating INT_MIN does not fit in an int, so the calculation must be wider: 2147483648 * 72 /
    // 96 = 1610612736.
    QTest::newRow("lowest height") << 96 << INT_MIN << 1610612736;
}

void TestFont::size()
{
    QFETCH(int, ppi);
    QFETCH(int, height);
    QFETCH(int, size);
    TFont font(ppi);
    font.Height = height;
    QCOMPARE(font.Size(), size);
}

// The height is -size * PixelsPerInch / 72 under the same rounding, so 20 at 96 is 26.67 and
// becomes -27.
void TestFont::setSize_data()
{
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("height");
    QTest::newRow("20 at 96") << 96 << 20 << -27;
    QTest::newRow("17 at 96") << 96 << 17 << -23;
    QTest::newRow("15 at 96") << 96 << 15 << -20;
    QTest::newRow("9 at 96: 12.0") << 96 << 9 << -12;
    QTest::newRow("negative size gives a positive height") << 96 << -8 << 11;
    QTest::newRow("3 at 60: 2.5 rounds away from zero") << 60 << 3 << -3;
    QTest::newRow("-3 at 60: -2.5") << 60 << -3 << 3;
    // INT_MAX * 96 / 72 is beyond the int range. The result stops at -INT_MAX, and at INT_MAX for
    // the lowest size, so that a stored height can be negated again.
    QTest::newRow("huge size stays in range") << 96 << INT_MAX << -INT_MAX;
    QTest::newRow("lowest size stays in range") << 96 << INT_MIN << INT_MAX;
}

void TestFont::setSize()
{
    QFETCH(int, ppi);
    QFETCH(int, size);
    QFETCH(int, height);
    TFont font(ppi);
    font.SetSize(size);
    QCOMPARE(font.Height, height);
}

// The Japanese and the English name of a face lead to the same family, and the English one is
// matched without regard to case. The fixed and the proportional face stay apart.
void TestFont::mapFaceName_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("family");
    QTest::newRow("ＭＳ ゴシック")
        << QStringLiteral("ＭＳ ゴシック") << QStringLiteral("IPAGothic");
    QTest::newRow("decoded from Shift-JIS")
        << decodeCp932("\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E")
        << QStringLiteral("IPAGothic");
    QTest::newRow("MS Gothic") << QStringLiteral("MS Gothic") << QStringLiteral("IPAGothic");
    QTest::newRow("ms gothic") << QStringLiteral("ms gothic") << QStringLiteral("IPAGothic");
    QTest::newRow("ＭＳ Ｐゴシック")
        << QStringLiteral("ＭＳ Ｐゴシック") << QStringLiteral("IPAPGothic");
    QTest::newRow("MS PGothic") << QStringLiteral("MS PGothic") << QStringLiteral("IPAPGothic");
    QTest::newRow("other faces as they are")
        << QStringLiteral("DejaVu Sans") << QStringLiteral("DejaVu Sans");
    QTest::newRow("a face that is nowhere")
        << QStringLiteral("No Such Face") << QStringLiteral("No Such Face");
}

void TestFont::mapFaceName()
{
    QFETCH(QString, face);
    QFETCH(QString, family);
    // Only the rows that expect an IPA family depend on the installed fonts. The skip ends the
    // current row, and the others still run.
    if (!QFontDatabase::hasFamily(family) && family.startsWith(QLatin1String("IPA")))
        QSKIP("the IPA fonts are not installed");
    QCOMPARE(MapFaceName(face), family);
}

void TestFont::toQFont_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("-27: 27 pixels") << -27 << 0 << int(fpDefault) << 27;
    // Height 0 asks for the default and gives the 11 pixels of a fresh font at 96, not an empty
    // font.
    QTest::newRow("0: the default size") << 0 << 0 << int(fpDefault) << 11;
    // The pixel size is limited to 4096, so even a height that cannot be negated as an int yields
    // a font Qt can use.
    QTest::newRow("lowest height is capped") << INT_MIN << 0 << int(fpDefault) << 4096;
    QTest::newRow("all styles") << -20 << int(fsBold | fsItalic | fsUnderline | fsStrikeOut)
                                << int(fpFixed) << 20;
}

void TestFont::toQFont()
{
    QFETCH(int, height);
    QFETCH(int, style);
    QFETCH(int, pitch);
    QFETCH(int, pixelSize);
    TFont font(96);
    font.SetName(sjis("ＭＳ ゴシック"));
    font.Height = height;
    font.Style = style;
    font.Pitch = TFontPitch(pitch);
    const QFont qfont = font.toQFont();
    // The expected family is asked of MapFaceName and not written out, so the check does not
    // depend on which fonts are installed.
    QCOMPARE(qfont.family(), MapFaceName(QStringLiteral("ＭＳ ゴシック")));
    QCOMPARE(qfont.pixelSize(), pixelSize);
    QCOMPARE(qfont.bold(), bool(style & fsBold));
    QCOMPARE(qfont.italic(), bool(style & fsItalic));
    QCOMPARE(qfont.underline(), bool(style & fsUnderline));
    QCOMPARE(qfont.strikeOut(), bool(style & fsStrikeOut));
    QCOMPARE(qfont.fixedPitch(), pitch == fpFixed);
    QCOMPARE(font.Name(), sjis("ＭＳ ゴシック")); // the record keeps the stored bytes
}

// A positive height is the whole cell, so the characters come out smaller than with -height.
void TestFont::positiveHeightIsTheCell()
{
    TFont font(96);
    font.SetName(sjis("ＭＳ ゴシック"));
    font.Height = 30;
    // The exact pixel size depends on the metrics of the face in use, so only a range is checked:
    // above half the cell and below the whole.
    const int pixels = font.toQFont().pixelSize();
    QVERIFY2(pixels > 15 && pixels < 30, qPrintable(QString::number(pixels)));
}

// Both ways a QFont can carry its size are covered. 20 points at 96 are 26.67 pixels, hence height
// -27, which reads back as 20.25 and so as 20 points.
void TestFont::fromQFont()
{
    QFont chosen(MapFaceName(QStringLiteral("ＭＳ ゴシック")));
    chosen.setPointSize(20);
    chosen.setBold(true);
    chosen.setUnderline(true);
    const TFont font = TFont::fromQFont(chosen, clBtnFace, 96);
    QCOMPARE(font.Height, -27);
    QCOMPARE(font.Size(), 20);
    QCOMPARE(font.Style, TFontStyles(fsBold | fsUnderline));
    QCOMPARE(font.Color, clBtnFace);
    QCOMPARE(font.PixelsPerInch, 96);
    // The mapped family goes back to the name it stands for.
    if (MapFaceName(QStringLiteral("ＭＳ ゴシック")) == QLatin1String("IPAGothic"))
        QCOMPARE(font.Name(), sjis("ＭＳ ゴシック"));

    QFont other(QStringLiteral("DejaVu Sans"));
    // Setting a pixel size leaves the QFont without a point size, so the height must come straight
    // from the pixels, negated.
    other.setPixelSize(15);
    const TFont plain = TFont::fromQFont(other, clBlack, 96);
    QCOMPARE(plain.Name(), QByteArray("DejaVu Sans"));
    QCOMPARE(plain.Height, -15);
}

// The font database can be asked only once a GUI application object exists.
QTEST_MAIN(TestFont)
#include "tst_font.moc"
