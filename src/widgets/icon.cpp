// The program's icon, 32 x 32 in the 16 colours of the standard palette: the ticker strip with
// its button bar and a message flying into place. It is also the icon of every window.

#include "widgets/icon.h"

#include <QColor>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// clang-format off
const char* const iconXpm[] = {
    "32 32 11 1",
    "  c None",
    "k c #000000",
    "g c #008000",
    "b c #000080",
    "c c #008080",
    "l c #C0C0C0",
    "d c #808080",
    "R c #FF0000",
    "Y c #FFFF00",
    "C c #00FFFF",
    "w c #FFFFFF",
    "                                ",
    "                                ",
    "                                ",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
    "wllllllllllllllllllllllllllllldk",
    "wllllllllllllllllllllllllllllldk",
    "wllwwwwwwdwwwwwwdwwwwwwdwwwwdldk",
    "wllwllllldwllllldwllklldwkkkdldk",
    "wllwlRRRldwlgggldwlkkkldwlkldldk",
    "wllwllllldwllllldwllllldwllldldk",
    "wllwddddddwddddddwddddddwddddldk",
    "wllllllllllllllllllllllllllllldk",
    "wlldddddddddddddddddddddddddwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbYYYbYYYbYbYbbbbbbbYbYbbwldk",
    "wlldbYbYbbYbbYYYbbbbbbbYYYbbwldk",
    "wlldbYYYbbYbbYYYbbCcCcbYYYbbwldk",
    "wlldbYbbbbYbbYbYbbbbbbbYbYbbwldk",
    "wlldbYbbbYYYbYbYbbbbbbbYbYbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldwwwwwwwwwwwwwwwwwwwwwwwwwldk",
    "wllllllllllllllllllllllllllllldk",
    "wldddddddddddddddddddddddddddddk",
    "wkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "                                ",
    "                                ",
    "                                "
};
// clang-format on

// How much of the pixel [index, index + 1) of a row of SIZE pixels covers the design's pixel
// SOURCE, in design pixels (the design being 32 wide).
double coverage(int index, int size, int source, int designSize)
{
    // Scale is the number of design pixels per output pixel. At size 48 it is 32/48, about 0.667,
    // so output pixel 1 spans 0.667 to 1.333 and covers a third of design pixel 0 and a third of
    // design pixel 1.
    const double scale = double(designSize) / size;
    const double from = std::max(index * scale, double(source));
    const double to = std::min((index + 1) * scale, double(source + 1));
    // Without an overlap the end lies before the start; the clamp turns that negative length into
    // no weight.
    return std::max(0.0, to - from);
}

// One pixel of the picture at SIZE: the average, by covered area, of the design's pixels under
// it, in premultiplied colour so that the transparent ones do not darken the edge.
QRgb averagedPixel(const QImage& design, int x, int y, int size)
{
    // The sums are kept in the order alpha, red, green, blue; the final qRgba call takes them with
    // alpha last.
    double sum[4] = {0, 0, 0, 0};
    const double scale = double(design.width()) / size;
    const int firstX = int(x * scale);
    const int firstY = int(y * scale);
    // The test against the design's height keeps a rounding error in the scaled end from reading a
    // row past the picture; the inner loop does the same for columns.
    for (int sy = firstY; sy < design.height() && sy < (y + 1) * scale; ++sy) {
        const double high = coverage(y, size, sy, design.height());
        for (int sx = firstX; sx < design.width() && sx < (x + 1) * scale; ++sx) {
            const double weight = high * coverage(x, size, sx, design.width());
            // For a premultiplied image pixel() returns the stored values as they are, so the
            // colours are already weighted by their alpha here.
            const QRgb pixel = design.pixel(sx, sy);
            sum[0] += weight * qAlpha(pixel);
            sum[1] += weight * qRed(pixel);
            sum[2] += weight * qGreen(pixel);
            sum[3] += weight * qBlue(pixel);
        }
    }
    // The divisor is the whole area of the output pixel, transparent parts included. At size 16 it
    // is 4, and each of the four design pixels underneath weighs 1.
    const double area = scale * scale;
    auto channel = [area](double value) {
        return std::clamp(int(std::lround(value / area)), 0, 255);
    };
    return qRgba(channel(sum[1]), channel(sum[2]), channel(sum[3]), channel(sum[0]));
}

} // namespace

QImage ProgramIconImage()
{
    // The XPM is parsed once, on the first call; later callers get copies that share its pixels
    // until one of them is changed.
    static const QImage image(iconXpm);
    return image;
}

QImage ProgramIconImage(int size)
{
    const QImage design = ProgramIconImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A size of zero or less gives a null image, before the size is used as a divisor.
    if (size <= 0)
        return {};
    // At 64 each design pixel becomes a 2 x 2 block with no blending. Sizes such as 16 or 48 fail
    // this test and are averaged below.
    if (size % design.width() == 0)
        return design.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_ARGB32);
    // The format must be premultiplied because setPixel stores the averaged values unconverted.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, averagedPixel(design, x, y, size));
    }
    // This divides the alpha back out of the colours. At size 16, pixel (0, 1) covers two
    // transparent and two white design pixels: all four channels average to 128, which becomes
    // pure white at alpha 128.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray ProgramIconSvg()
{
    const QImage design = ProgramIconImage().convertToFormat(QImage::Format_ARGB32);
    // The viewBox is in design pixels, so the rectangles below need no scaling, and crispEdges
    // keeps seams from showing between neighbouring ones.
    QByteArray svg = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
        + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(design.width())
        + "\" height=\"" + QByteArray::number(design.height()) + "\" viewBox=\"0 0 "
        + QByteArray::number(design.width()) + ' ' + QByteArray::number(design.height())
        + "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < design.height(); ++y) {
        // The loop has no step of its own: x jumps to the end of each run.
        for (int x = 0; x < design.width();) {
            const QRgb colour = design.pixel(x, y);
            int end = x + 1;
            // The end is exclusive. The first row that is not transparent gives a run of 31 white
            // pixels from x = 0 and a black one of width 1 at x = 31.
            while (end < design.width() && design.pixel(end, y) == colour)
                ++end;
            // Transparent runs write no rectangle, which leaves the background showing. The name
            // written for the others carries no alpha, so it suits only opaque colours, the only
            // other kind in this design.
            if (qAlpha(colour) != 0) {
                svg += "<rect x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y)
                    + "\" width=\"" + QByteArray::number(end - x) + "\" height=\"1\" fill=\""
                    + QColor(colour).name().toLatin1() + "\"/>\n";
            }
            x = end;
        }
    }
    return svg + "</svg>\n";
}

QIcon ProgramIcon()
{
    return QIcon(QPixmap::fromImage(ProgramIconImage()));
}
