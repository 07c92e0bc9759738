#include "components/labeltext.h"
#include "components/tilecache.h"

#include "text/cp932.h"
#include "text/sjis.h"
#include "types/font.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

namespace {

// The message font as the settings store keeps it; it is drawn with the IPA Gothic font.
QFont gothic()
{
    TFont font;
    font.SetName(sjis("ＭＳ ゴシック"));
    font.Height = -20;
    return font.toQFont();
}

QByteArray letters(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text.append(char('A' + i % 26));
    return text;
}

// Where the drawing of the line's last piece ends.
qreal lineEnd(const CaptionLayout& layout)
{
    const CaptionLayout::Piece& last = layout.lines.front().pieces.back();
    return last.x + last.width;
}

QList<qreal> pieceStarts(const CaptionLayout& layout)
{
    QList<qreal> starts;
    for (const CaptionLayout::Line& line : layout.lines) {
        for (const CaptionLayout::Piece& piece : line.pieces)
            starts.append(piece.x);
    }
    return starts;
}

constexpr qsizetype kTileBytes = qsizetype(TileCache::TileSize) * TileCache::TileSize * 4;

// Something to render with edges that fall inside tiles and across them.
void paintPattern(QPainter& painter)
{
    painter.fillRect(QRect(3, 5, 700, 90), Qt::darkBlue);
    painter.fillRect(QRect(250, 40, 20, 240), Qt::yellow);
    painter.setPen(Qt::white);
    painter.setFont(gothic());
    painter.drawText(QPoint(200, 60), QStringLiteral("Tiles meet at 256 and 512"));
    painter.fillRect(QRect(500, 250, 30, 30), Qt::green);
}

} // namespace

class TestLabelText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionDifference_data();
    void captionDifference();
    void captionDifferenceSteps();
    void growth_data();
    void growth();
    void noGrowth_data();
    void noGrowth();
    void growingCharByCharShapesOneChunkEach();
    void lineRevealedAgainShapesNothing_data();
    void paintOfACharacterDrawsItsNeighboursOnly_data();
    void paintOfACharacterDrawsItsNeighboursOnly();
    void lineRevealedAgainShapesNothing();
    void rebuildTakesOverChunks_data();
    void rebuildTakesOverChunks();
    void tilesAtPixelRatio_data();
    void tilesAtPixelRatio();
    void tilesOutOfViewGoFirst();
    void areaBeyondLimitStillDraws();
};

void TestLabelText::captionDifference_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<qsizetype>("differsAt");

    QTest::newRow("same") << QByteArray("ABC") << QByteArray("ABC") << qsizetype(3);
    QTest::newRow("both empty") << QByteArray() << QByteArray() << qsizetype(0);
    QTest::newRow("appended") << QByteArray("ABC") << QByteArray("ABCD") << qsizetype(3);
    QTest::newRow("appended to nothing") << QByteArray() << QByteArray("AB") << qsizetype(0);
    QTest::newRow("changed in the middle")
        << QByteArray("ABCDE") << QByteArray("ABxDE") << qsizetype(2);
    QTest::newRow("changed at the start") << QByteArray("ABC") << QByteArray("xBC") << qsizetype(0);
    QTest::newRow("shortened") << QByteArray("ABCD") << QByteArray("AB") << qsizetype(2);
    QTest::newRow("shortened to nothing") << QByteArray("AB") << QByteArray() << qsizetype(0);
    QTest::newRow("double-byte appended") << sjis("あ") << sjis("あい") << qsizetype(2);
    QTest::newRow("trail byte changed starts at its lead byte")
        << sjis("あい") << sjis("あう") << qsizetype(2);
    // 0x83 0x41 and 0x83 0x42 are two katakana whose trail bytes are "A" and "B".
    QTest::newRow("trail byte that looks like ASCII")
        << QByteArray("\x83\x41") << QByteArray("\x83\x42") << qsizetype(0);
    QTest::newRow("ASCII after a double-byte character")
        << QByteArray("\x82\xA0\x41") << QByteArray("\x82\xA0\x42") << qsizetype(2);
    // 0x88 0x9F 0x88 0xA0: two kanji whose every byte is also in the lead-byte range.
    QTest::newRow("trail bytes in the lead-byte range")
        << QByteArray("\x88\x9F\x88\xA0") << QByteArray("\x88\x9F\x88\xA1") << qsizetype(2);
    QTest::newRow("lone lead byte completed")
        << QByteArray("A\x82") << QByteArray("A\x82\xA0") << qsizetype(1);
    QTest::newRow("cut to a lone lead byte")
        << sjis("あい") << sjis("あい").chopped(1) << qsizetype(2);
    QTest::newRow("same lone lead byte at the end")
        << QByteArray("A\x82") << QByteArray("A\x82") << qsizetype(2);
}

void TestLabelText::captionDifference()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(qsizetype, differsAt);
    QCOMPARE(CaptionDifference(before, after), differsAt);
}

// Random captions of single bytes, lead bytes and trail bytes, short and some hundred bytes
// long, the second a changed copy of the first: the difference is where stepping both character
// by character from the start first meets unequal characters.
void TestLabelText::captionDifferenceSteps()
{
    const char bytes[] = {'A', '&', '\x82', '\x88', '\x9F', '\xA0', '\xE0', '\x41'};
    QRandomGenerator random(20261220);
    const auto caption = [&](int length) {
        QByteArray text;
        for (int i = 0; i < length; ++i)
            text.append(bytes[random.bounded(int(sizeof bytes))]);
        return text;
    };
    for (int round = 0; round < 2000; ++round) {
        const QByteArray before = caption(random.bounded(round % 2 ? 200 : 12));
        QByteArray after = before.left(random.bounded(int(before.size()) + 1));
        if (random.bounded(2))
            after += caption(random.bounded(4));
        qsizetype expected = 0;
        while (expected < after.size()) {
            const qsizetype length = IsLeadByte(std::uint8_t(after.at(expected))) ? 2 : 1;
            if (before.mid(expected, length) != after.mid(expected, length))
                break;
            expected += length;
        }
        expected = qMin(expected, before.size());
        QVERIFY2(CaptionDifference(before, after) == expected,
                 qPrintable(before.toHex(' ') + " / " + after.toHex(' ')));
    }
}

void TestLabelText::growth_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("added");
    QTest::addColumn<int>("shaped");

    QTest::newRow("a character into a partial chunk") << letters(40) << QByteArray("x") << 1;
    QTest::newRow("a character after a full chunk") << letters(64) << QByteArray("x") << 1;
    QTest::newRow("the partial chunk filled and two more") << letters(40) << letters(60) << 3;
    QTest::newRow("a double-byte character") << sjis("本日は晴天なり。") << sjis("東") << 1;
    QTest::newRow("the character of a pending accelerator")
        << QByteArray("AB&") << QByteArray("C") << 1;
    QTest::newRow("onto an empty caption") << QByteArray() << QByteArray("A") << 1;
}

// A caption that grows at its end shapes only its last chunk again, and lays out exactly what
// building it afresh would; what lies left of the old end keeps its drawing.
void TestLabelText::growth()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, added);
    QFETCH(int, shaped);

    const QFont font = gothic();
    CaptionLayout layout;
    layout.build(before, DT_EXPANDTABS, -1, font);
    const qsizetype shapedBefore = layout.shapedCount();
    const qreal oldEnd = lineEnd(layout);

    QVERIFY(layout.extend(before + added, font));
    QCOMPARE(layout.shapedCount() - shapedBefore, shaped);
    QCOMPARE(layout.text, before + added);
    QCOMPARE(layout.changedFromX, int(std::floor(oldEnd)));

    CaptionLayout fresh;
    fresh.build(before + added, DT_EXPANDTABS, -1, font);
    QCOMPARE(layout.size, fresh.size);
    QCOMPARE(pieceStarts(layout), pieceStarts(fresh));
    QCOMPARE(lineEnd(layout), lineEnd(fresh));
}

void TestLabelText::noGrowth_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("flags");

    QTest::newRow("same caption") << letters(10) << letters(10) << int(DT_EXPANDTABS);
    QTest::newRow("shortened") << letters(10) << letters(9) << int(DT_EXPANDTABS);
    QTest::newRow("changed in the middle")
        << QByteArray("ABCDEF") << QByteArray("ABxDEFG") << int(DT_EXPANDTABS);
    QTest::newRow("a lone lead byte completed")
        << QByteArray("AB\x82") << QByteArray("AB\x82\xA0") << int(DT_EXPANDTABS);
    QTest::newRow("a tab added") << letters(10) << letters(10) + "\tA" << int(DT_EXPANDTABS);
    QTest::newRow("a line break added") << letters(10) << letters(10) + "\nA" << int(DT_EXPANDTABS);
    QTest::newRow("a caption of two lines")
        << QByteArray("AB\r\nCD") << QByteArray("AB\r\nCDE") << int(DT_EXPANDTABS);
    QTest::newRow("a wrapped caption")
        << letters(10) << letters(11) << int(DT_EXPANDTABS | DT_WORDBREAK);
}

// What is not a caption grown at its end is built afresh, and extend leaves it as it was.
void TestLabelText::noGrowth()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, flags);

    const QFont font = gothic();
    CaptionLayout layout;
    layout.build(before, std::uint16_t(flags), 400, font);
    const qsizetype shaped = layout.shapedCount();
    const QSize size = layout.size;
    QVERIFY(!layout.extend(after, font));
    QCOMPARE(layout.shapedCount(), shaped);
    QCOMPARE(layout.text, before);
    QCOMPARE(layout.size, size);
}

// As the character modes build a line: every step shapes one chunk, whichever chunk the new
// character falls into, and the line keeps the size of one built afresh.
void TestLabelText::growingCharByCharShapesOneChunkEach()
{
    const QFont font = gothic();
    const QByteArray line = sjis("東京駅発の列車は定刻どおり運行しています。") + letters(70);
    CaptionLayout layout;
    layout.build({}, DT_EXPANDTABS, -1, font);
    for (qsizetype at = 0; at < line.size();) {
        at += IsLeadByte(std::uint8_t(line.at(at))) ? 2 : 1;
        const qsizetype shaped = layout.shapedCount();
        QVERIFY2(layout.extend(line.left(at), font), qPrintable(QString::number(at)));
        QCOMPARE(layout.shapedCount() - shaped, 1);
    }
    CaptionLayout fresh;
    fresh.build(line, DT_EXPANDTABS, -1, font);
    QCOMPARE(layout.size, fresh.size);
    QCOMPARE(pieceStarts(layout), pieceStarts(fresh));
}

void TestLabelText::lineRevealedAgainShapesNothing_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("a short line") << QByteArray("News: the quick brown fox jumps over a lazy dog.");
    QTest::newRow("Japanese over a chunk's end")
        << sjis("東京駅発の列車は定刻どおり運行しています。ｱｲｳ ") + letters(20);
}

// The character-by-character mode reveals the same line again when the text is that one line:
// the second time, every step finds its chunk shaped already, and draws what it drew before.
void TestLabelText::lineRevealedAgainShapesNothing()
{
    QFETCH(QByteArray, line);
    const QFont font = gothic();
    CaptionLayout layout;
    std::vector<QList<qreal>> first;
    for (int pass = 0; pass < 2; ++pass) {
        layout.build({}, DT_EXPANDTABS, -1, font); // the next line starts empty
        const qsizetype shaped = layout.shapedCount();
        std::size_t step = 0;
        for (qsizetype at = 0; at < line.size(); ++step) {
            at += IsLeadByte(std::uint8_t(line.at(at))) ? 2 : 1;
            QVERIFY(layout.extend(line.left(at), font));
            if (pass == 0)
                first.push_back(pieceStarts(layout) << lineEnd(layout));
            else
                QCOMPARE(pieceStarts(layout) << lineEnd(layout), first.at(step));
        }
        if (pass == 1)
            QCOMPARE(layout.shapedCount(), shaped);
    }
}

void TestLabelText::paintOfACharacterDrawsItsNeighboursOnly_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("underlined");
    QTest::newRow("Latin, last character of a chunk") << letters(64) << 0;
    QTest::newRow("Latin, in a partial chunk") << letters(50) << 0;
    QTest::newRow("Japanese") << sjis("東京駅発の列車は定刻どおり運行しています。ｱｲｳｴｵ") << 0;
    // Decorations are drawn along the line: that piece goes whole.
    QTest::newRow("an accelerator in the last chunk") << letters(40) + "&x" + letters(8) << 1;
}

// A caption that grew by one character repaints the cells of that character, and the paint
// draws the glyphs that may reach there, not every glyph of the pieces it touches.
void TestLabelText::paintOfACharacterDrawsItsNeighboursOnly()
{
    QFETCH(QByteArray, line);
    QFETCH(int, underlined);
    const QFont font = gothic();
    CaptionLayout layout;
    const QByteArray before
        = line.left(line.size() - (IsLeadByte(std::uint8_t(line.at(line.size() - 2))) ? 2 : 1));
    layout.build(before, DT_EXPANDTABS, -1, font);
    QVERIFY(layout.extend(line, font));
    QImage image(layout.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // What the label repaints of it: from where the drawing changed, less the ink margin.
    const int from = layout.changedFromX - layout.inkMargin();
    painter.setClipRect(QRect(from, 0, layout.size.width() - from, layout.size.height()));
    const qsizetype drawn = layout.drawnGlyphCount();
    layout.draw(painter, QRect(QPoint(), layout.size), DT_LEFT, Qt::black);
    const qsizetype glyphs = layout.drawnGlyphCount() - drawn;
    QVERIFY2(glyphs >= 1, qPrintable(QString::number(glyphs)));
    if (underlined)
        QVERIFY2(glyphs > 8, qPrintable(QString::number(glyphs)));
    else
        QVERIFY2(glyphs <= 4, qPrintable(QString::number(glyphs)));
}

void TestLabelText::rebuildTakesOverChunks_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("shaped");

    const QByteArray first = letters(128); // four chunks
    QTest::newRow("same text") << first << 0;
    QTest::newRow("last character changed") << first.left(127) + "x" << 1;
    QTest::newRow("first character changed") << "x" + first.mid(1) << 1;
    QTest::newRow("a middle chunk changed") << first.left(40) + "x" + first.mid(41) << 1;
    QTest::newRow("an accelerator in a chunk") << first.left(40) + "&" + first.mid(40) << 1;
    QTest::newRow("shifted by one character") << "x" + first << 5;
}

// Building another caption shapes only the chunks whose text (and underlines) it does not share
// with the caption before.
void TestLabelText::rebuildTakesOverChunks()
{
    QFETCH(QByteArray, second);
    QFETCH(int, shaped);

    const QFont font = gothic();
    CaptionLayout layout;
    layout.build(letters(128), DT_EXPANDTABS, -1, font);
    QCOMPARE(layout.shapedCount(), 4);
    layout.build(second, DT_EXPANDTABS, -1, font);
    QCOMPARE(layout.shapedCount() - 4, shaped);
}

void TestLabelText::tilesAtPixelRatio_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
}

// Drawn through the tiles, the picture is the one painted straight at the device's pixel
// ratio, and its tiles hold that many device pixels.
void TestLabelText::tilesAtPixelRatio()
{
    QFETCH(qreal, dpr);

    const QRect bounds(0, 0, 760, 290); // three columns and two rows of tiles, cut at the edges
    const QSize size = bounds.size() * dpr;
    QImage straight(size, QImage::Format_ARGB32_Premultiplied);
    straight.setDevicePixelRatio(dpr);
    straight.fill(Qt::red);
    {
        QPainter painter(&straight);
        painter.setClipRect(bounds);
        paintPattern(painter);
    }

    TileCache cache(kTileBytes * 100);
    QImage tiled(size, QImage::Format_ARGB32_Premultiplied);
    tiled.setDevicePixelRatio(dpr);
    tiled.fill(Qt::red);
    {
        QPainter painter(&tiled);
        cache.draw(painter, bounds, bounds, dpr, paintPattern);
    }
    QCOMPARE(tiled, straight);
    QCOMPARE(cache.count(), 6);
    // Each tile's picture is as wide as the rest of its square, to widen into.
    const QSize held = QSize(3 * TileCache::TileSize, bounds.height()) * dpr;
    QCOMPARE(cache.bytes(), qsizetype(held.width()) * held.height() * 4);
}

// With room for three tiles, tiles that the paint does not show go before any that it shows.
void TestLabelText::tilesOutOfViewGoFirst()
{
    const QRect bounds(0, 0, 6 * TileCache::TileSize, TileCache::TileSize);
    const auto column = [](int first, int count) {
        return QRect(first * TileCache::TileSize, 0, count * TileCache::TileSize,
                     TileCache::TileSize);
    };
    int renders = 0;
    const TileCache::Render render = [&renders](QPainter& painter) {
        ++renders;
        paintPattern(painter);
    };
    TileCache cache(3 * kTileBytes);
    QImage screen(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&screen);

    cache.draw(painter, column(0, 3), bounds, 1, render);
    QCOMPARE(renders, 3);
    QCOMPARE(cache.bytes(), 3 * kTileBytes);
    cache.draw(painter, column(1, 2), bounds, 1, render); // held: copied only
    QCOMPARE(renders, 3);

    cache.draw(painter, column(2, 2), bounds, 1, render); // tiles 0 and 1 make room for 3
    QCOMPARE(renders, 4);
    QCOMPARE(cache.count(), 2);
    QVERIFY(cache.bytes() <= cache.limit());
    cache.draw(painter, column(2, 2), bounds, 1, render);
    QCOMPARE(renders, 4);
    cache.draw(painter, column(0, 1), bounds, 1, render);
    QCOMPARE(renders, 5);
}

// A paint that shows more than the limit holds still draws all of it, holding at most the limit.
void TestLabelText::areaBeyondLimitStillDraws()
{
    const QRect bounds(0, 0, 760, 290);
    QImage straight(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    straight.fill(Qt::red);
    {
        QPainter painter(&straight);
        paintPattern(painter);
    }
    TileCache cache(2 * kTileBytes);
    QImage tiled(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    tiled.fill(Qt::red);
    {
        QPainter painter(&tiled);
        cache.draw(painter, bounds, bounds, 1, paintPattern);
    }
    QCOMPARE(tiled, straight);
    QVERIFY(cache.bytes() > 0);
    QVERIFY(cache.bytes() <= cache.limit());
}

QTEST_MAIN(TestLabelText)
#include "tst_labeltext.moc"
