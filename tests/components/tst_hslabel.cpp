/*
 * Checks THSLabel mainly by its pixels and its size: a label is painted into an image or shown on
 * screen, and the result is compared with sizes from Qt's font metrics, with single colours, or
 * with a reference picture drawn another way. Most tests share Stage, which puts one label at a
 * known place on a red parent, and the helpers that render it and find its ink. The cache tests
 * compare a label that went through a history of changes and paints with one given the final state
 * directly. Order matters in many of them, since writing the caption refits an auto-size label
 * while several other setters leave its size alone.
 */
#include "components/hslabel.h"
#include "components/labeltext.h"

#include "text/cp932.h"
#include "text/sjis.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QtMath>
#include <functional>

namespace {

// The message font as the settings store keeps it; it is drawn with the IPA Gothic font.
TFont gothic()
{
    // A fresh copy for each caller, so a test may edit its own font. The expected sizes, the
    // reference drawings and the labels must all start from this one font, or the pixel
    // comparisons mean nothing.
    TFont font;
    font.SetName(sjis("ＭＳ ゴシック"));
    font.Height = -20;
    font.Color = clBlack;
    return font;
}

// Width in whole pixels of the text shaped as one string. A fractional advance is rounded up,
// since a label rounded down would cut the last column of its text.
int advance(const QString& text)
{
    return qCeil(QFontMetricsF(gothic().toQFont()).horizontalAdvance(text));
}
// The height that one text line adds to a label; a caption of four lines is expected to be four
// times this.
int lineHeight()
{
    return QFontMetrics(gothic().toQFont()).height();
}

// The same blue as kBlue below in the other byte order: this one goes into the label's setters,
// kBlue is compared with the pixels read back.
constexpr TColor kBlueColor = 0xFF0000; // colour values are 0x00BBGGRR
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// Paints the widget with its children into an image of the same size. The image starts green, a
// colour that no test gives to a label or its parent, so a place that nobody painted shows up in a
// comparison.
QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A parent with a red background and one label on it at (10, 10).
struct Stage {
    // The parent is a member declared before the label pointer, so it exists when the constructor
    // makes the label its child. Qt deletes the label together with the parent; nobody else may
    // delete it.
    QWidget parent;
    THSLabel* label;

    Stage() : label(new THSLabel(&parent))
    {
        // Larger than the captions that are checked pixel by pixel, so that a test can also read
        // the parent's columns just outside the label.
        parent.resize(160, 60);
        QPalette palette;
        palette.setColor(QPalette::Window, kRed);
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
        label->SetFont(gothic());
        label->SetLeft(10);
        label->SetTop(10);
    }
    // Takes label coordinates, so (0, 0) is the label's top left pixel and x = -1 is the parent's
    // column beside it. The offset of 10 is fixed: after a test has moved the label this reads the
    // wrong place.
    QRgb at(const QImage& image, int x, int y) const { return image.pixel(10 + x, 10 + y); }
};

// Glyphs are antialiased: the line used below covers most of its pixel row, not all of it.
bool dark(QRgb pixel)
{
    // The strongest channel decides, so that only blackish ink counts. Pure blue (0, 0, 255) and
    // the parent's red each have a channel of 255 and are not dark, though their average
    // brightness is low.
    return qMax(qMax(qRed(pixel), qGreen(pixel)), qBlue(pixel)) < 128;
}

// The colour expected where an antialiased glyph covers part of a pixel. Coverage 1 gives over and
// 0 gives under; white over blue at 0.8 gives 204 in red and green and leaves blue at 255.
QRgb blend(QRgb over, QRgb under, double coverage)
{
    const auto mix = [coverage](int a, int b) {
        return qRound(a * coverage + b * (1 - coverage));
    };
    return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                mix(qBlue(over), qBlue(under)));
}

// Equal but for 3 steps in a channel, which absorbs the rounding of a coverage that was itself
// read back from 8-bit pixels.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3
        && qAbs(qBlue(a) - qBlue(b)) <= 3;
}

// The first row of the label that its text inks at the middle column.
int inkRow(Stage& stage)
{
    const QImage image = render(stage.parent);
    for (int y = 0; y < stage.label->Height(); ++y) {
        if (dark(stage.at(image, stage.label->Width() / 2, y)))
            return y;
    }
    // No ink found. Callers go on to use the row as a coordinate, so one that needs a neighbouring
    // row has to check the result first.
    return -1;
}

} // namespace

using LabelChange = std::function<void(THSLabel&)>;
// Lets a std::function travel through a QTest data column, so that a row of
// changeRepaintsFromFreshCache can carry the change itself. It has to stand at namespace scope,
// before the first use as a column type.
Q_DECLARE_METATYPE(LabelChange)

class TestHSLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the private slots as tests; a slot with a partner named with _data runs once
    // for each row that the partner adds.
    void constructorDefaults();
    void geometrySetters();
    void measuredSize_data();
    void measuredSize();
    void refitKeepsEdge_data();
    void refitKeepsEdge();
    void wordWrapFitsLines_data();
    void wordWrapFitsLines();
    void showAccelCharRepaintsWithoutRefit();
    void acceleratorUnderlinesOnly();
    void longLineDrawsAsOneText();
    void shadowPass_data();
    void shadowPass();
    void background_data();
    void background();
    void alignmentWithinWidth_data();
    void alignmentWithinWidth();
    void changeRepaintsFromFreshCache_data();
    void changeRepaintsFromFreshCache();
    void dialogChar_data();
    void dialogChar();
    void destroyedFocusControlIsDropped();
    void altKeyReachesTheAccelerator();
    void anyCaptionDrawsAndMeasures_data();
    void anyCaptionDrawsAndMeasures();
    void growingCaptionOnScreen_data();
    void growingCaptionOnScreen();
    void growingLineDrawsAsShapedAfresh_data();
    void growingLineDrawsAsShapedAfresh();
    void drawsAtDevicePixelRatio_data();
    void drawsAtDevicePixelRatio();
    void tileCacheWithinLimit_data();
    void tileCacheWithinLimit();
    void captionSizeWithoutTakingIt_data();
    void captionSizeWithoutTakingIt();
};

void TestHSLabel::constructorDefaults()
{
    THSLabel label;
    // Nothing is measured yet: an empty auto-size caption would otherwise be one space wide.
    QCOMPARE(label.Width(), 65);
    QCOMPARE(label.Height(), 17);
    QVERIFY(label.AutoSize());
    QVERIFY(label.ShowAccelChar());
    QCOMPARE(label.ShadowColor(), TColor(0xFFFFFF));
    QCOMPARE(label.Font().Color, clBlack);
    QVERIFY(!label.Transparent());
    QCOMPARE(label.Color(), clWindow);
    QCOMPARE(label.Alignment(), taLeftJustify);
    QVERIFY(!label.WordWrap());
    QVERIFY(!label.Shadow());
    QVERIFY(!label.Shadowdown());
    QVERIFY(label.Enabled());
    QCOMPARE(label.FocusControl(), nullptr);
    // Qt is not to fill the background by itself; an opaque label paints its Color in its own
    // paint, as the background test shows.
    QVERIFY(!label.autoFillBackground());
}

void TestHSLabel::geometrySetters()
{
    Stage stage;
    THSLabel& label = *stage.label;
    label.SetCaption("AB");
    // Zero sizes and negative positions are taken as given, not clamped, although auto-size is
    // still on.
    label.SetBounds(-5, -3, 0, 0);
    QCOMPARE(label.geometry(), QRect(-5, -3, 0, 0));
    // Painting a label without any area must simply get through; there is nothing to compare.
    render(stage.parent);
    label.SetLeft(-700);
    label.SetTop(30);
    label.SetWidth(40);
    label.SetHeight(12);
    QCOMPARE(label.geometry(), QRect(-700, 30, 40, 12));
    // The caption is not written, so the label keeps the size it was given.
    QCOMPARE(label.Caption(), QByteArray("AB"));
}

void TestHSLabel::measuredSize_data()
{
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<bool>("showAccelChar");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");

    // A tab moves to the next multiple of this. In "A\tB" the A ends before the first stop, so B
    // starts at tabStop and the line is tabStop plus the width of B.
    const int tabStop = 8 * QFontMetrics(gothic().toQFont()).averageCharWidth();
    QTest::newRow("empty is one space") << QByteArray() << true << advance(" ") << 1;
    QTest::newRow("empty without accelerators") << QByteArray() << false << advance(" ") << 1;
    // The ampersand has no letter to mark, and the caption measures as the empty one does: one
    // space.
    QTest::newRow("lone ampersand is an underlined space")
        << QByteArray("&") << true << advance(" ") << 1;
    QTest::newRow("lone ampersand drawn plain") << QByteArray("&") << false << advance("&") << 1;
    QTest::newRow("A&B with accelerators") << QByteArray("A&B") << true << advance("AB") << 1;
    QTest::newRow("A&B drawn plain") << QByteArray("A&B") << false << advance("A&B") << 1;
    QTest::newRow("doubled ampersand draws one")
        << QByteArray("A&&B") << true << advance("A&B") << 1;
    QTest::newRow("trailing ampersand draws nothing")
        << QByteArray("AB&") << true << advance("AB") << 1;
    QTest::newRow("trailing space counts") << QByteArray("AB ") << true << advance("AB ") << 1;
    QTest::newRow("tab to eight average widths")
        << QByteArray("A\tB") << true << tabStop + advance("B") << 1;
    QTest::newRow("double-byte text")
        << sjis("日本語のテキスト") << true << advance(QString::fromUtf8("日本語のテキスト")) << 1;
    const QString longLine = QString::fromUtf8("本日は晴天なり。Message 12:34 ").repeated(6);
    QTest::newRow("long line with an accelerator near its end")
        << sjis(qPrintable(longLine.left(150) + "&" + longLine.mid(150))) << true
        << advance(longLine) << 1;
    // CR LF together is one break, and a lone LF or CR is one too. The caption splits into ABC, A,
    // AB and A: four lines, with ABC the widest.
    QTest::newRow("line breaks of each kind")
        << QByteArray("ABC\r\nA\nAB\rA") << true << advance("ABC") << 4;
}

void TestHSLabel::measuredSize()
{
    QFETCH(QByteArray, caption);
    QFETCH(bool, showAccelChar);
    QFETCH(int, width);
    QFETCH(int, lines);

    THSLabel label;
    // Set before the caption, because this setter does not measure again; only a caption written
    // afterwards is sized by the new rule.
    label.SetShowAccelChar(showAccelChar);
    label.SetFont(gothic());
    label.SetCaption("x"); // so that an empty caption below is a change
    label.SetCaption(caption);
    QCOMPARE(label.Width(), width);
    QCOMPARE(label.Height(), lines * lineHeight());
}

void TestHSLabel::refitKeepsEdge_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("right-justified grows")
        << int(taRightJustify) << QByteArray("AB") << QByteArray("ABCDEF");
    QTest::newRow("right-justified shrinks")
        << int(taRightJustify) << sjis("日本語") << QByteArray("A");
    QTest::newRow("right-justified empties")
        << int(taRightJustify) << QByteArray("ABC") << QByteArray();
    QTest::newRow("centred grows") << int(taCenter) << QByteArray("AB") << QByteArray("ABCDEF");
    QTest::newRow("centred shrinks") << int(taCenter) << QByteArray("ABCDEF") << QByteArray("A");
    QTest::newRow("left-justified shrinks")
        << int(taLeftJustify) << QByteArray("ABCDEF") << QByteArray("A");
}

void TestHSLabel::refitKeepsEdge()
{
    // Only a right-justified label holds its right edge when it is refitted. A centred one holds
    // the left edge, just as a left-justified one does, and does not grow to both sides.
    QFETCH(int, alignment);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    Stage stage;
    THSLabel& label = *stage.label;
    label.SetAlignment(TAlignment(alignment));
    // This first refit is allowed to move the label. The edges are recorded only after SetLeft, so
    // the check covers the second caption alone.
    label.SetCaption(before);
    label.SetLeft(100);
    const int left = label.Left();
    const int right = label.Left() + label.Width();

    // With letters 10 pixels wide, "AB" at 100 ends at 120. A right-justified "ABCDEF" is 60 wide,
    // so its left edge has to move to 60 for the right edge to stay at 120.
    label.SetCaption(after);
    // An empty caption is measured as one space, so a right-justified label that empties still has
    // a width to place against its edge.
    QCOMPARE(label.Width(), advance(after.isEmpty() ? QStringLiteral(" ") : decodeCp932(after)));
    if (alignment == taRightJustify)
        QCOMPARE(label.Left() + label.Width(), right);
    else
        QCOMPARE(label.Left(), left);
    QCOMPARE(label.Top(), 10);
}

void TestHSLabel::wordWrapFitsLines_data()
{
    QTest::addColumn<QString>("wrapWidth"); // the text whose width the label has before
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<QStringList>("lines");

    // With letters 10 pixels wide the label wraps at 81. "AAA BBB" takes 70 and fits, adding "
    // CCC" makes 110 and does not, so the fitted label is 70 wide; the space at the break does not
    // count.
    QTest::newRow("breaks at spaces")
        << "AAAAAAAA" << QByteArray("AAA BBB CCC") << QStringList {"AAA BBB", "CCC"};
    // The wrapping width is 31 but the word needs 60. The word is not split, and the label grows
    // beyond its former width to hold it.
    QTest::newRow("a long word stays whole")
        << "AAA" << QByteArray("AAAAAA BB") << QStringList {"AAAAAA", "BB"};
    QTest::newRow("fits on one line")
        << "AAAAAAAAAAAAAAAA" << QByteArray("AAA BBB") << QStringList {"AAA BBB"};
    // Characters 20 pixels wide wrap at 61, three to a line, although the caption has no space to
    // break at.
    QTest::newRow("double-byte text breaks between characters")
        << QString::fromUtf8("日本語") << sjis("日本語の文章です")
        << QString::fromUtf8("日本語|の文章|です").split('|');
}

void TestHSLabel::wordWrapFitsLines()
{
    QFETCH(QString, wrapWidth);
    QFETCH(QByteArray, caption);
    QFETCH(QStringList, lines);

    THSLabel label;
    label.SetFont(gothic());
    // Auto-size stays off while the width and the caption are set, otherwise the caption would
    // refit the label and the chosen wrapping width would be lost. Switching it on below makes the
    // one measurement under test.
    label.SetAutoSize(false);
    label.SetWordWrap(true);
    // One pixel more than the sample text, so that a line of exactly that text surely fits.
    label.SetWidth(advance(wrapWidth) + 1);
    label.SetCaption(caption);
    label.SetAutoSize(true);

    int widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, advance(line));
    QCOMPARE(label.Width(), widest);
    QCOMPARE(label.Height(), int(lines.size()) * lineHeight());

    // The measured width is the next wrapping width, and the same lines fit it.
    const QSize fitted = label.size();
    // Off and on again forces a second measurement, this time with the tight width. A rounding
    // error there would push the last word or character to a new line and the label would grow
    // taller at each refit.
    label.SetAutoSize(false);
    label.SetAutoSize(true);
    QCOMPARE(label.size(), fitted);
}

void TestHSLabel::showAccelCharRepaintsWithoutRefit()
{
    Stage stage;
    THSLabel& label = *stage.label;
    label.SetCaption("A&B");
    const QSize fitted = label.size();
    QCOMPARE(fitted.width(), advance("AB"));
    const QImage before = render(stage.parent);

    label.SetShowAccelChar(false);
    // The setter only repaints: the label keeps the width of "AB" although it now draws "A&B",
    // which is wider.
    QCOMPARE(label.size(), fitted);
    QVERIFY(render(stage.parent) != before);

    // The next caption brings the size up to date, measured with the ampersand as an ordinary
    // character.
    label.SetCaption("A&BC");
    QCOMPARE(label.Width(), advance("A&BC"));
}

void TestHSLabel::acceleratorUnderlinesOnly()
{
    Stage accel;
    accel.label->SetCaption("A&B");
    Stage plain;
    plain.label->SetCaption("AB");
    // Equal sizes also make the loop below valid for both images, since it takes its limits from
    // one label only.
    QCOMPARE(accel.label->size(), plain.label->size());

    const QImage withUnderline = render(accel.parent);
    const QImage without = render(plain.parent);
    // Where the marked letter begins. Left of it the two pictures must agree in each pixel; from
    // here on a difference is the underline, and at least one is required.
    const int split = advance("A");
    bool underlineSeen = false;
    for (int y = 0; y < accel.label->Height(); ++y) {
        for (int x = 0; x < accel.label->Width(); ++x) {
            const bool same = accel.at(withUnderline, x, y) == plain.at(without, x, y);
            if (x < split)
                QVERIFY2(same, qPrintable(QString("A differs at %1,%2").arg(x).arg(y)));
            else if (!same)
                underlineSeen = true;
        }
    }
    QVERIFY(underlineSeen);
}

// A long line is drawn exactly as one piece of text would be.
void TestHSLabel::longLineDrawsAsOneText()
{
    const QString text
        = QString::fromUtf8("東京駅発の列車は定刻どおり運行しています。Message 12:34 ").repeated(5);
    QWidget parent;
    auto* label = new THSLabel(&parent);
    label->SetColor(clWhite);
    label->SetFont(gothic());
    label->SetCaption(sjis(qPrintable(text)));
    // The label stays at (0, 0) and fills its parent, so the rendered image holds nothing but the
    // label and can be compared as a whole.
    parent.resize(label->size());

    QImage expected(label->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setFont(gothic().toQFont());
    painter.setPen(Qt::black);
    // drawText takes the baseline, not the top of the line, so the text is put one ascent below
    // the upper edge, where the label has its first line.
    painter.drawText(QPointF(0, QFontMetrics(gothic().toQFont()).ascent()), text);
    painter.end();
    QCOMPARE(render(parent), expected);
}

void TestHSLabel::shadowPass_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("sunken: down and right") << true << true;
    QTest::newRow("raised: up and left") << false << true;
    QTest::newRow("disabled sunken: grey text, white shadow") << true << false;
    QTest::newRow("disabled raised") << false << false;
}

// A box-drawing line that spans the whole advance, one pixel row high, shows where the white
// copy lies and that an auto-size label cuts it off at its own edges.
void TestHSLabel::shadowPass()
{
    QFETCH(bool, down);
    QFETCH(bool, enabled);

    Stage stage;
    THSLabel& label = *stage.label;
    label.SetColor(kBlueColor);
    label.SetCaption(sjis("─"));
    // Taken while the label is enabled and without a shadow: the search looks for dark pixels, and
    // grey text or a white copy could mislead it.
    const int row = inkRow(stage);
    // The raised shadow is read one row higher, so that row must still lie inside the label.
    QVERIFY(row > 0);
    // How much of each pixel of the row the black line covers over the blue background.
    const QImage plain = render(stage.parent);
    // Black over blue lowers only the blue channel, which makes it a measure of the ink: a value
    // of 51 out of 255 means that the line covers 0.8 of the pixel.
    const auto coverage = [&](int x) {
        return 1 - qBlue(stage.at(plain, x, row)) / 255.0;
    };
    const QSize fitted = label.size();

    label.SetEnabled(enabled);
    label.SetShadow(true);
    label.SetShadowdown(down);
    QCOMPARE(label.size(), fitted); // the measured size is the text's own
    const QImage image = render(stage.parent);
    const int w = label.Width();
    // A disabled label changes the colour of its text only; the shadow is expected to stay white.
    const QRgb text = ColorToRGB(enabled ? clBlack : clGrayText).rgb();

    const auto check = [&](int x, int y, QRgb expected) {
        const QRgb actual = stage.at(image, x, y);
        QVERIFY2(near(actual, expected),
                 qPrintable(QString("at %1,%2: %3 instead of %4")
                                .arg(x)
                                .arg(y)
                                .arg(actual, 8, 16)
                                .arg(expected, 8, 16)));
    };
    // The text's own row shows no trace of the shadow, which is moved by one row and lies under
    // the text in the drawing order.
    for (int x = 0; x < w; ++x)
        check(x, row, blend(text, kBlue, coverage(x)));
    // The copy moves by the same step in both directions. In a label 20 wide the sunken copy fills
    // columns 1 to 19 and the raised one 0 to 18, and the column that would fall outside is cut
    // off.
    const int offset = down ? 1 : -1;
    const int first = down ? 1 : 0;
    const int last = down ? w - 1 : w - 2;
    // Column x of the copy comes from column x - offset of the text, so the coverage is looked up
    // there. The ends of the line are often covered less than its middle, and a lookup at x would
    // miss that.
    for (int x = first; x <= last; ++x)
        check(x, row + offset, blend(kWhite, kBlue, coverage(x - offset)));
    // The copy moved sideways by one pixel: it leaves one column of the label bare, and the
    // column beyond the label's edge stays the parent's.
    check(down ? 0 : w - 1, row + offset, kBlue);
    check(down ? w : -1, row + offset, kRed);
    // The row on the other side of the text must stay bare, which catches a shadow drawn in both
    // directions or in the wrong one.
    check(w / 2, row - offset, kBlue);
}

void TestHSLabel::background_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::newRow("transparent paints no background") << true;
    QTest::newRow("opaque fills with Color") << false;
}

void TestHSLabel::background()
{
    QFETCH(bool, transparent);

    Stage stage;
    THSLabel& label = *stage.label;
    label.SetColor(kBlueColor);
    label.SetCaption(sjis("─"));
    label.SetTransparent(transparent);
    QCOMPARE(label.Transparent(), transparent);
    const QImage image = render(stage.parent);
    const QRgb expected = transparent ? kRed : kBlue;
    // The line runs across the middle of the label, so the two opposite corners show background
    // only.
    for (QPoint corner : {QPoint(0, 0), QPoint(label.Width() - 1, label.Height() - 1)})
        QCOMPARE(stage.at(image, corner.x(), corner.y()), expected);
    // Text must be there in both cases. Had inkRow found nothing, its -1 would address the
    // parent's red above the label, which is not dark, and the check would fail.
    QVERIFY(dark(stage.at(image, label.Width() / 2, inkRow(stage))));
}

void TestHSLabel::alignmentWithinWidth_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("inkLeft"); // in units of the label width minus the text width, /2

    QTest::newRow("left") << int(taLeftJustify) << 0;
    QTest::newRow("centre") << int(taCenter) << 1;
    QTest::newRow("right") << int(taRightJustify) << 2;
}

void TestHSLabel::alignmentWithinWidth()
{
    QFETCH(int, alignment);
    QFETCH(int, inkLeft);

    Stage stage;
    THSLabel& label = *stage.label;
    label.SetCaption(sjis("─"));
    // Found while the label still fits its text; widening it and changing the alignment move the
    // ink sideways only.
    const int row = inkRow(stage);
    const int textWidth = label.Width();
    // Auto-size goes off first, so that the label keeps a width larger than its text and there is
    // room to align in.
    label.SetAutoSize(false);
    label.SetWidth(textWidth + 40);
    label.SetAlignment(TAlignment(alignment));

    const QImage image = render(stage.parent);
    int firstInk = -1;
    int lastInk = -1;
    for (int x = 0; x < label.Width(); ++x) {
        if (dark(stage.at(image, x, row))) {
            lastInk = x;
            if (firstInk < 0)
                firstInk = x;
        }
    }
    // The 40 spare pixels put the text at 0, 20 or 40. Centred, a text 20 wide has its first ink
    // at 20 and its last at 39.
    QCOMPARE(firstInk, inkLeft * 20);
    QCOMPARE(lastInk, inkLeft * 20 + textWidth - 1);
}

void TestHSLabel::changeRepaintsFromFreshCache_data()
{
    QTest::addColumn<LabelChange>("change");

    // Wraps an edit of the font into a change of the label: it copies the current font, alters one
    // property and sets it back. The edit is captured by value, because the returned function runs
    // long after this function has ended.
    const auto font = [](auto edit) {
        return [edit](THSLabel& label) {
            TFont changed = label.Font();
            edit(changed);
            label.SetFont(changed);
        };
    };
    // Only the last letter differs, so a picture kept from the part that is the same must not
    // stand for the whole caption.
    QTest::newRow("caption") << LabelChange([](THSLabel& l) { l.SetCaption("A&B CDE FGX"); });
    QTest::newRow("accelerator moves to another letter")
        << LabelChange([](THSLabel& l) { l.SetCaption("AB &CDE FGH"); });
    QTest::newRow("font colour") << LabelChange(font([](TFont& f) { f.Color = 0x0000FF; }));
    QTest::newRow("font height") << LabelChange(font([](TFont& f) { f.Height = -16; }));
    QTest::newRow("shadow colour") << LabelChange([](THSLabel& l) { l.SetShadowColor(0x00FF00); });
    QTest::newRow("shadow off") << LabelChange([](THSLabel& l) { l.SetShadow(false); });
    QTest::newRow("shadow direction") << LabelChange([](THSLabel& l) { l.SetShadowdown(true); });
    QTest::newRow("alignment") << LabelChange([](THSLabel& l) { l.SetAlignment(taRightJustify); });
    // At width 70 "AB CDE" takes 60 and fits, while the whole text takes 100, so FGH goes to the
    // second line; setUp makes the label two lines high for this.
    QTest::newRow("word wrap") << LabelChange([](THSLabel& l) {
        l.SetWordWrap(true);
        l.SetWidth(70);
    });
    QTest::newRow("disabled") << LabelChange([](THSLabel& l) { l.SetEnabled(false); });
    QTest::newRow("accelerator display")
        << LabelChange([](THSLabel& l) { l.SetShowAccelChar(false); });
    QTest::newRow("size") << LabelChange([](THSLabel& l) { l.SetWidth(50); });
    // The right edge cuts through a letter and its raised shadow, one way and the other.
    for (const int width : {31, 37, 43, 57}) {
        QTest::addRow("narrower, to %d", width)
            << LabelChange([width](THSLabel& l) { l.SetWidth(width); });
        // The paint in between leaves a picture whose last letter was cut off at the edge. The
        // three columns gained afterwards must be drawn anew, with their part of the letter and of
        // its shadow.
        QTest::addRow("narrower, painted, wider again from %d", width)
            << LabelChange([width](THSLabel& l) {
                   l.SetWidth(width);
                   render(*l.parentWidget());
                   l.SetWidth(width + 3);
               });
    }
    QTest::newRow("background colour") << LabelChange([](THSLabel& l) { l.SetColor(0x00FFFF); });
}

// Each change must reach the screen: a paint after the change draws what a label that was
// given the final settings from the start draws, not a cached picture of the old ones.
void TestHSLabel::changeRepaintsFromFreshCache()
{
    QFETCH(LabelChange, change);

    const auto setUp = [](THSLabel& label) {
        label.SetColor(kBlueColor);
        label.SetShadow(true);
        // With auto-size off both labels keep exactly these bounds, whatever the change does to
        // caption or font, and the pictures stay comparable.
        label.SetAutoSize(false);
        label.SetBounds(10, 10, 120, 2 * lineHeight());
        label.SetCaption("A&B CDE FGH");
    };

    Stage changed;
    setUp(*changed.label);
    // This paint fills whatever the label keeps between paints. Without it the changed label would
    // be as new as the fresh one and the comparison would prove nothing.
    const QImage before = render(changed.parent);
    change(*changed.label);
    changed.label->SetLeft(30); // a move alone changes nothing in the picture
    const QImage after = render(changed.parent);

    Stage fresh;
    setUp(*fresh.label);
    change(*fresh.label);
    fresh.label->SetLeft(30);
    QVERIFY(after != before);
    QCOMPARE(after, render(fresh.parent));
}

void TestHSLabel::dialogChar_data()
{
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("handled");

    QTest::newRow("s moves the focus") << QByteArray("&Send") << "s"
                                       << "" << true;
    QTest::newRow("S moves the focus") << QByteArray("&Send") << "S"
                                       << "" << true;
    QTest::newRow("accelerator inside the caption") << QByteArray("Re&set") << "S"
                                                    << "" << true;
    QTest::newRow("another letter") << QByteArray("&Send") << "e"
                                    << "" << false;
    // The first ampersand is paired with the second, which makes "&" the key. The third one, in
    // front of the S, marks nothing, as the next row confirms from the other side.
    QTest::newRow("only the first ampersand counts") << QByteArray("&&&Send") << "s"
                                                     << "" << false;
    QTest::newRow("doubled ampersand is the key") << QByteArray("&&&Send") << "&"
                                                  << "" << true;
    QTest::newRow("ampersand at the end") << QByteArray("Send&") << "s"
                                          << "" << false;
    QTest::newRow("label disabled") << QByteArray("&Send") << "s"
                                    << "label disabled" << false;
    QTest::newRow("accelerators not shown") << QByteArray("&Send") << "s"
                                            << "no accelerators" << false;
    QTest::newRow("no focus control") << QByteArray("&Send") << "s"
                                      << "no focus control" << false;
    QTest::newRow("control hidden") << QByteArray("&Send") << "s"
                                    << "control hidden" << false;
    QTest::newRow("control disabled") << QByteArray("&Send") << "s"
                                      << "control disabled" << false;
    QTest::newRow("control's container hidden") << QByteArray("&Send") << "s"
                                                << "container hidden" << false;
    QTest::newRow("control's container disabled") << QByteArray("&Send") << "s"
                                                  << "container disabled" << false;
}

void TestHSLabel::dialogChar()
{
    QFETCH(QByteArray, caption);
    QFETCH(QString, key);
    QFETCH(QString, setting);
    QFETCH(bool, handled);

    // The window is never shown, so isVisible() is false for each of its children, yet the first
    // rows expect the key to work. Whether a control counts as hidden must therefore depend on it
    // or its container being hidden explicitly.
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* container = new QWidget(&window);
    // Put into a container of its own, so that the container rows can hide or disable the target
    // through its parent while the target's own settings stay untouched.
    auto* target = new QLineEdit(container);
    auto* label = new THSLabel(&window);
    other->setFocus();
    label->SetCaption(caption);
    label->SetFocusControl(target);
    if (setting == "label disabled")
        label->SetEnabled(false);
    else if (setting == "no accelerators")
        label->SetShowAccelChar(false);
    else if (setting == "no focus control")
        label->SetFocusControl(nullptr);
    else if (setting == "control hidden")
        target->hide();
    else if (setting == "control disabled")
        target->setEnabled(false);
    else if (setting == "container hidden")
        container->hide();
    else if (setting == "container disabled")
        container->setEnabled(false);

    QCOMPARE(label->DialogChar(key.at(0)), handled);
    // focusWidget() names the child that would have the focus within this window, so the check
    // works without an active window. An unhandled key must leave the focus where it was.
    QCOMPARE(window.focusWidget(), handled ? static_cast<QWidget*>(target) : other);
}

void TestHSLabel::destroyedFocusControlIsDropped()
{
    QWidget window;
    auto* target = new QLineEdit(&window);
    auto* label = new THSLabel(&window);
    label->SetCaption("&Send");
    label->SetFocusControl(target);
    QCOMPARE(label->FocusControl(), target);
    // The label refers to the control without owning it. Once the control is gone the reference
    // has to read as null, or the next accelerator key would work on freed memory.
    delete target;
    QCOMPARE(label->FocusControl(), nullptr);
    QVERIFY(!label->DialogChar(u's'));
}

void TestHSLabel::altKeyReachesTheAccelerator()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    auto* label = new THSLabel;
    auto* target = new QLineEdit;
    // The widgets were made without a parent; adding them to the layout makes the window their
    // parent, which then deletes them.
    layout->addWidget(other);
    layout->addWidget(label);
    layout->addWidget(target);
    label->SetCaption("&Send");
    label->SetFocusControl(target);
    window.show();
    window.activateWindow();
    // hasFocus() is true only in the active window, so the focus checks below cannot begin before
    // the window system has activated this one.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());

    // The key goes to the window, not to the label, so this covers the whole way of a real Alt+S,
    // where dialogChar calls the label's method directly.
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(target->hasFocus());

    // Without the accelerator display the key is not the label's any more.
    other->setFocus();
    label->SetShowAccelChar(false);
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QVERIFY(other->hasFocus());
}

void TestHSLabel::anyCaptionDrawsAndMeasures_data()
{
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<bool>("wordWrap");

    QByteArray kanji;
    while (kanji.size() < 4096)
        kanji += sjis("漢字かなカナ　");
    // One round of the text is 14 bytes, all of it double-byte, and 4,096 is even, so the cut
    // falls between two characters and this row holds whole characters only.
    kanji.truncate(4096);
    QByteArray random(4096, '\0');
    // The fixed seed yields the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(4096);
    for (char& byte : random)
        byte = char(generator.bounded(256));
    QByteArray breaks(4096, '\n');
    QByteArray ampersands(4096, '&');
    // Far too large to keep as one picture (20,000 by 44,000 pixels).
    const QByteArray wideAndTall = QByteArray(2000, 'A') + QByteArray(2000, '\n');

    QTest::newRow("4,096 bytes of double-byte text") << kanji << false;
    QTest::newRow("4,096 random bytes") << random << false;
    QTest::newRow("4,096 random bytes, wrapped") << random << true;
    QTest::newRow("4,096 line breaks") << breaks << false;
    QTest::newRow("4,096 ampersands") << ampersands << false;
    QTest::newRow("a long line over many lines") << wideAndTall << false;
    // Ends in the first half of a double-byte character with no second half to read: looking for
    // it must not run past the end of the caption.
    QTest::newRow("lead byte at the end") << QByteArray("AB\x82") << false;
    QTest::newRow("stray trail bytes") << QByteArray("\x80\xA0\xFD\xFE\xFF") << false;
    // The length is passed because the literal alone would end at its first nul byte and leave
    // just "A".
    QTest::newRow("nul bytes") << QByteArray("A\0B", 3) << false;
}

void TestHSLabel::anyCaptionDrawsAndMeasures()
{
    QFETCH(QByteArray, caption);
    QFETCH(bool, wordWrap);

    Stage stage;
    THSLabel& label = *stage.label;
    label.SetShadow(true);
    label.SetWordWrap(wordWrap);
    label.SetCaption(caption);
    QVERIFY(label.Height() >= lineHeight());
    // True only for the row of line breaks. 4,096 breaks make 4,097 empty lines and a width of 0,
    // unlike the empty caption, which is given the width of a space.
    if (caption.count('\n') == caption.size())
        QCOMPARE(label.size(), QSize(0, (int(caption.size()) + 1) * lineHeight()));
    else
        QVERIFY(label.Width() > 0);
    render(stage.parent);
    // Leaves the last 20 columns and rows of the label in the parent's top left corner. Since
    // stage.at() counts on the old position, it cannot be used from here on.
    label.SetLeft(-label.Width() + 20); // the end of the caption in view
    label.SetTop(-label.Height() + 20);
    render(stage.parent);
}

void TestHSLabel::growingCaptionOnScreen_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArrayList>("added");
    QTest::addColumn<int>("shadow"); // 0 none, 1 down, -1 up

    const QByteArray thirty(30, 'W');
    // With chunks of 32 characters, "i" and "j" fill the first chunk and the next "W" opens the
    // second, so the steps cover the last additions to one chunk and the start of another.
    QTest::newRow("over a chunk's end") << thirty << QByteArrayList {"i", "j", "W", "f", "i"} << 1;
    QTest::newRow("from empty") << QByteArray() << QByteArrayList {"A", "B"} << -1;
    // The ampersand at the end draws nothing yet. When C arrives it becomes the accelerator and is
    // underlined, so a character already in the caption changes how the new one looks.
    QTest::newRow("after an ampersand") << QByteArray("AB&") << QByteArrayList {"C", "D"} << 1;
    QTest::newRow("ampersand on a chunk's end")
        << QByteArray(31, 'x') + '&' << QByteArrayList {"y", "&", "&", "z"} << 0;
    // The lone lead byte is already on screen as something of its own. The byte added next joins
    // it into one character, so the old ending has to be replaced and not merely extended.
    QTest::newRow("trail byte after a lone lead byte")
        << QByteArray("AB\x82") << QByteArrayList {"\xA0", "C"} << -1;
    QTest::newRow("double-byte characters")
        << sjis("東京駅発") << QByteArrayList {sjis("の"), sjis("　"), sjis("列")} << 1;
    // The LF completes the CR that came one step earlier: the two are one break, and the final
    // caption has two lines, AB and CD.
    QTest::newRow("a line break ends growing")
        << QByteArray("AB") << QByteArrayList {"\r", "\nC", "D"} << 0;
}

// A caption that grows a character at a time, as the scroll engine builds its lines, must
// leave on screen what a label that was given the final caption at once shows.
void TestHSLabel::growingCaptionOnScreen()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArrayList, added);
    QFETCH(int, shadow);

    // The size is set before the window is shown and is wide enough for the longest row, 35
    // characters of 10 pixels, so that the end that grows stays in view.
    const auto setUp = [shadow](Stage& stage, const QByteArray& caption) {
        stage.parent.resize(420, 70);
        stage.label->SetTransparent(true);
        stage.label->SetShadow(shadow != 0);
        stage.label->SetShadowdown(shadow > 0);
        stage.label->SetShadowColor(kBlueColor);
        stage.label->SetCaption(caption);
        stage.parent.show();
        return QTest::qWaitForWindowExposed(&stage.parent);
    };
    // Reads what really stands on the screen. render() would paint the whole widget anew and hide
    // a mistake in an update that repaints only part of it.
    const auto onScreen = [](Stage& stage) {
        QCoreApplication::processEvents();
        return stage.parent.screen()
            ->grabWindow(stage.parent.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };

    Stage grown;
    QVERIFY(setUp(grown, start));
    QByteArray caption = start;
    // The starting caption must have been painted once, so that each later caption is an addition
    // to something already on screen.
    onScreen(grown);
    for (const QByteArray& part : added) {
        caption += part;
        grown.label->SetCaption(caption);
        onScreen(grown);
    }

    Stage blank;
    QVERIFY(setUp(blank, {}));
    Stage fresh;
    QVERIFY(setUp(fresh, caption));
    QVERIFY(!onScreen(fresh).isNull());
    // Guards the last comparison: if grabbing the screen gave empty pictures, grown and fresh
    // would be equal for no good reason.
    QVERIFY(onScreen(fresh) != onScreen(blank));
    QCOMPARE(grown.label->size(), fresh.label->size());
    // Tried repeatedly, because the window system may show the last paint a little later.
    QTRY_COMPARE(onScreen(grown), onScreen(fresh));
}

void TestHSLabel::growingLineDrawsAsShapedAfresh_data()
{
    QTest::addColumn<QByteArray>("face");
    QTest::addColumn<int>("style");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qreal>("dpr");

    // Kerning pairs on both sides of the chunks' ends (characters 32 and 64) and ligatures.
    const QByteArray kerned = QByteArray("AVAWTo").repeated(6) + "Ta Yo LT P. V, fi ffl AVAWTo";
    // Full-width, half-width kana and Latin, which a Latin face draws with fallback fonts.
    const QByteArray japanese
        = sjis("東京駅発の列車は「定刻」どおり、ｱｲｳｴｵ ﾊﾝｶｸｶﾀｶﾅ To AV。本日は晴天なり。W.A.V.");
    // Hides the function gothic() within this function; here the name stands for the face name
    // only.
    const QByteArray gothic = sjis("ＭＳ ゴシック");
    QTest::newRow("gothic, kerned Latin") << gothic << 0 << kerned << 1.0;
    QTest::newRow("gothic, Japanese") << gothic << 0 << japanese << 1.0;
    QTest::newRow("gothic, Japanese, 2x") << gothic << 0 << japanese << 2.0;
    QTest::newRow("gothic, made bold and italic")
        << gothic << int(fsBold | fsItalic) << japanese + kerned << 1.0;
    QTest::newRow("proportional gothic, Japanese")
        << QByteArray("IPAPGothic") << 0 << japanese << 1.0;
    QTest::newRow("serif, kerned Latin") << QByteArray("DejaVu Serif") << 0 << kerned << 1.0;
    QTest::newRow("serif, kerned Latin, 1.5x") << QByteArray("DejaVu Serif") << 0 << kerned << 1.5;
    QTest::newRow("serif, Japanese") << QByteArray("DejaVu Serif") << 0 << japanese << 1.0;
    QTest::newRow("serif, tab stops")
        << QByteArray("DejaVu Serif") << 0 << "To\tAV" + japanese + "\tWa\tfi" << 1.0;
    QTest::newRow("roman, kerned Latin, italic")
        << QByteArray("Nimbus Roman") << int(fsItalic) << kerned << 1.0;
    QTest::newRow("roman, Japanese, bold")
        << QByteArray("Nimbus Roman") << int(fsBold) << japanese << 2.0;
    QTest::newRow("script face, kerned Latin") << QByteArray("Z003") << 0 << kerned << 1.0;
    QTest::newRow("underlined, kerned Latin")
        << QByteArray("DejaVu Sans") << int(fsUnderline) << kerned << 1.0;
}

// A line that grows a character at a time, as the scroll engine reveals it, shows at every step
// exactly what its caption shaped afresh shows with each piece drawn whole by Qt's own line
// drawing: neither the shaping of the growing chunk alone nor the paint of only the glyphs near
// the new character moves a pixel, at a chunk's end, across kerning pairs or fallback fonts.
void TestHSLabel::growingLineDrawsAsShapedAfresh()
{
    QFETCH(QByteArray, face);
    QFETCH(int, style);
    QFETCH(QByteArray, line);
    QFETCH(qreal, dpr);

    TFont font = gothic();
    font.SetName(face);
    font.Style = style;
    font.Height = -17;
    font.Color = clBlack;
    THSLabel label;
    label.SetFont(font);
    // The value 0x00FFFF is read as blue 0, green 255, red 255, the same yellow as the background
    // that drawnWhole lays under its text.
    label.SetColor(0x00FFFF); // yellow
    label.SetShadow(true);
    label.SetShadowdown(true);
    label.SetShadowColor(kBlueColor);
    // Ampersands are drawn as they are, which matches DT_NOPREFIX in the reference layout below;
    // the two must be changed together.
    label.SetShowAccelChar(false);
    const QColor background = qRgb(255, 255, 0);

    // The label is painted alone, at the device resolution of the row: at 1.5x an image for 100 by
    // 20 logical pixels has 150 by 30 real ones.
    const auto rendered = [dpr](QWidget& widget) {
        QImage image(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::green);
        widget.render(&image, QPoint(), QRegion(), {});
        return image;
    };
    // The caption shaped afresh, its pieces drawn whole over transparency (as the label keeps
    // its rendered caption): the shadow one pixel down and right, then the text, each clipped
    // to its own box within the label, as DrawText clips; then laid on the background.
    const auto drawnWhole = [&](const QByteArray& caption, QSize size) {
        CaptionLayout layout;
        layout.build(caption, DT_EXPANDTABS | DT_NOPREFIX, -1, font.toQFont());
        QImage text(size * dpr, QImage::Format_ARGB32_Premultiplied);
        text.setDevicePixelRatio(dpr);
        text.fill(Qt::transparent);
        QPainter painter(&text);
        // The shadow comes first, so that the text covers it where the two overlap.
        for (const auto& [offset, colour] :
             {std::pair {1, QColor(kBlue)}, std::pair {0, QColor(Qt::black)}}) {
            // The shadow's box is the label's moved by one pixel and cut at the label's edge: in a
            // label of 100 by 20 it runs from (1, 1) and is 99 by 19.
            painter.setClipRect(QRect(QPoint(offset, offset), size) & QRect(QPoint(), size));
            painter.setPen(colour);
            // One line is enough, since none of the rows contains a line break.
            for (const CaptionLayout::Piece& piece : layout.lines.front().pieces) {
                // Pieces can have different ascents when fallback fonts come in. Taking each
                // piece's own ascent from that of the layout puts them all on one baseline.
                piece.line.draw(
                    &painter,
                    QPointF(offset + piece.x, offset + layout.ascent - piece.line.ascent()));
            }
        }
        painter.end();
        QImage image(text.size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(background);
        painter.begin(&image);
        // Text and shadow are first blended with each other over transparency and only then with
        // the yellow. Drawing them straight onto the yellow could round antialiased pixels
        // differently, and the comparison is exact.
        painter.drawImage(QPoint(), text);
        return image;
    };

    for (qsizetype at = 1; at <= line.size();
         at += IsLeadByte(std::uint8_t(line[at - 1])) ? 2 : 1) {
        const QByteArray caption = line.left(at);
        // The same label is used for all the steps, so whatever it kept from shaping and painting
        // the last caption is put to the test by the next one.
        label.SetCaption(caption);
        const QImage grown = rendered(label);
        QVERIFY2(grown == drawnWhole(caption, label.size()), caption.constData());
    }
}

void TestHSLabel::drawsAtDevicePixelRatio_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<int>("shadow"); // 0 none, 1 down, -1 up
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<bool>("grown"); // the caption grew a character at a time, as mode 1 builds it

    QTest::newRow("2x, sunken shadow") << 2.0 << 1 << false << false;
    QTest::newRow("2x, raised shadow, opaque") << 2.0 << -1 << true << false;
    QTest::newRow("2x, grown a character at a time") << 2.0 << 1 << false << true;
    QTest::newRow("3x, no shadow") << 3.0 << 0 << false << false;
}

// What a label paints on a device of a higher pixel ratio (a backing store with
// QT_SCALE_FACTOR=2, a screen of 192 pixels per inch) is its text drawn at that resolution,
// pixel for pixel what drawing it straight onto the device gives, not its picture at 1x
// scaled up.
void TestHSLabel::drawsAtDevicePixelRatio()
{
    QFETCH(qreal, dpr);
    QFETCH(int, shadow);
    QFETCH(bool, opaque);
    QFETCH(bool, grown);

    const QByteArray caption = sjis("Ag東京&x駅 W,i");
    Stage stage;
    THSLabel& label = *stage.label;
    label.SetTransparent(!opaque);
    label.SetColor(kBlueColor);
    label.SetShadow(shadow != 0);
    label.SetShadowdown(shadow > 0);
    label.SetShadowColor(clWhite);
    // Gives the image ratio times as many pixels but keeps logical coordinates for the painter, as
    // a high-resolution backing store does.
    const auto renderAt = [](QWidget& widget, qreal ratio) {
        QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::green);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    if (grown) {
        for (qsizetype at = 1; at <= caption.size();
             at += IsLeadByte(std::uint8_t(caption[at - 1])) ? 2 : 1) {
            label.SetCaption(caption.left(at));
            // Painting after each step makes the label build up its picture at this ratio piece by
            // piece, so the last paint does not start from nothing.
            renderAt(stage.parent, dpr);
        }
    }
    label.SetCaption(caption);
    const QImage image = renderAt(stage.parent, dpr);

    // With the label hidden the image holds the parent alone; the expected text is then drawn over
    // it where the label stands.
    label.hide();
    QImage expected = renderAt(stage.parent, dpr);
    label.show();
    QPainter painter(&expected);
    // From here the painter uses the label's own coordinates. The clip that follows takes over the
    // cutting at the label's edges, which a widget gets from Qt but a direct drawing does not.
    painter.translate(label.pos());
    painter.setClipRect(label.rect());
    if (opaque)
        painter.fillRect(label.rect(), kBlue);
    QRect client = label.rect();
    // Without DT_NOPREFIX the ampersand works as a prefix, as it does in the label, so the x is
    // underlined in both pictures.
    label.RenderCaption(client, DT_EXPANDTABS, &painter);
    painter.end();
    QCOMPARE(image, expected);

    // The finer picture really is finer: a 1x picture scaled up misses many of its pixels.
    const QImage upscaled = renderAt(stage.parent, 1).scaled(image.size());
    int differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            differing += image.pixel(x, y) != upscaled.pixel(x, y);
    }
    // Without this the exact comparison above could also pass if both ways of drawing worked at 1x
    // and were scaled.
    QVERIFY2(differing > 200, qPrintable(QString::number(differing)));
}

void TestHSLabel::tileCacheWithinLimit_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
}

// A 4,096-byte line in the largest font that the settings dialog offers, moving through a
// message panel as mode 0 moves it: the rendered tiles never take more than the stated bound.
void TestHSLabel::tileCacheWithinLimit()
{
    QFETCH(qreal, dpr);

    QByteArray caption;
    while (caption.size() < 4096)
        caption += sjis("本日は晴天なり。Message 12:34 ");
    // One round is 30 bytes, so 4,096 holds 136 rounds and 16 bytes more, which are the eight
    // double-byte characters at the start of the next; no character is cut in half.
    caption.truncate(4096);
    TFont font = gothic();
    font.SetSize(9999);
    QWidget panel;
    panel.resize(1280, 60);
    auto* label = new THSLabel(&panel);
    label->SetFont(font);
    label->SetShadow(true);
    label->SetTransparent(true);
    label->SetCaption(caption);
    QVERIFY(label->Height() > 4096); // the font is drawn at its largest pixel size

    QImage screen(panel.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(dpr);
    qsizetype most = 0;
    for (int step = 0; step < 40; ++step) {
        label->SetBounds(-step * 1000, -label->Height() / 3, label->Width(), label->Height());
        panel.render(&screen, QPoint(), QRegion(), QWidget::DrawChildren);
        // An empty cache would satisfy the upper bound without showing anything, so tiles must
        // really be kept after each paint.
        QVERIFY(label->TileCacheBytes() > 0);
        QVERIFY2(label->TileCacheBytes() <= TtesLabel::TileCacheLimit,
                 qPrintable(QString::number(label->TileCacheBytes())));
        most = qMax(most, label->TileCacheBytes());
    }
    // The bound was reached, so the tiles of the line that has gone by were let go.
    QVERIFY(most > TtesLabel::TileCacheLimit / 2);
}

void TestHSLabel::captionSizeWithoutTakingIt_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("known"); // the width of the whole chunks of before is a lower bound
    // 37 characters, more than one chunk of 32, so a label that has measured this line knows the
    // width of one whole chunk.
    const QByteArray line = "Pimmsg " + sjis("メッセージの表示 ") + "scrolls along, and on";
    QTest::newRow("empty") << QByteArray("AB") << QByteArray() << false;
    QTest::newRow("ampersand alone") << QByteArray("A") << QByteArray("&") << false;
    QTest::newRow("the same") << line << line << true;
    QTest::newRow("grown by a character") << line << line + "x" << true;
    QTest::newRow("grown by a double-byte character") << line << line + sjis("字") << true;
    // "Pim" does not fill a chunk, so it leaves no width to build on, although the new caption
    // does begin with it.
    QTest::newRow("grown from a short one") << QByteArray("Pim") << line << false;
    QTest::newRow("grown after an ampersand") << line + "&" << line + "&a" << true;
    QTest::newRow("grown by a tab") << line << line + "\tx" << false;
    QTest::newRow("grown by a line") << line << line + "\r\nx" << false;
    // The old text is still inside the new one but no longer at its start, so the width measured
    // for it says nothing.
    QTest::newRow("another text") << line << "Q" + line << false;
    QTest::newRow("shortened") << line + "xyz" << line << false;
}

// The size that a caption would give the label, measured without giving it: the label keeps
// its caption, size and place, and taking the caption afterwards gives that size. The width it
// takes at least, known from what was measured before, is never above the real one.
void TestHSLabel::captionSizeWithoutTakingIt()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, known);
    Stage stage;
    THSLabel& label = *stage.label;
    label.SetFont(gothic());
    label.SetCaption(before);
    const QRect geometry = label.geometry();

    // Asked before CaptionSize, so that the answer can only come from what was measured for the
    // old caption.
    const int atLeast = label.CaptionWidthAtLeast(after);
    const QSize measured = label.CaptionSize(after);
    QCOMPARE(label.Caption(), before);
    QCOMPARE(label.geometry(), geometry);
    QVERIFY2(atLeast <= measured.width(), qPrintable(QString::number(atLeast)));
    // Zero means that nothing is known. The rows state when a positive bound is expected, so a
    // bound that is given up without need fails here as well.
    QCOMPARE(atLeast > 0, known);

    label.SetCaption(after);
    QCOMPARE(label.size(), measured);
    // A label without any earlier caption has to arrive at the same size, which shows that the
    // measurement did not depend on the text before it.
    THSLabel fresh;
    fresh.SetFont(gothic());
    fresh.SetCaption(after);
    QCOMPARE(fresh.size(), measured);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestHSLabel)
#include "tst_hslabel.moc"
