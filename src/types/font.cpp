// The font record and its Qt font. Sizes convert as the classic font classes do, with a
// multiply-then-divide that rounds halves away from zero.
#include "types/font.h"

#include "text/cp932.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int DefaultPixelsPerInch = 96;
// Larger pixel sizes only make the glyph caches explode; no screen shows them whole.
constexpr int MaxPixelSize = 4096;

int validPixelsPerInch(int ppi)
{
    return ppi > 0 ? ppi : DefaultPixelsPerInch;
}

// a x b / c, rounded to the nearest integer with halves away from zero, kept within +-INT_MAX
// so that its negation cannot overflow.
int mulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    const std::int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = (std::llabs(product) * 2 + std::llabs(c)) / (std::llabs(c) * 2);
    const std::int64_t result = negative ? -magnitude : magnitude;
    constexpr std::int64_t limit = std::numeric_limits<int>::max();
    return int(std::clamp(result, -limit, limit));
}

struct FaceMapping {
    QStringList names; // stored spellings, compared without regard to Latin case
    QStringList families; // installed families to use, best first
    bool alwaysMap; // use the first family even when none of them is installed
};

const QList<FaceMapping>& faceMappings()
{
    static const QList<FaceMapping> mappings = {
        {{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic")},
         {QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("VL Gothic"),
          QStringLiteral("TakaoGothic"), QStringLiteral("Noto Sans Mono CJK JP")},
         true},
        {{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
          QStringLiteral("MS UI Gothic")},
         {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("VL PGothic"),
          QStringLiteral("TakaoPGothic"), QStringLiteral("Noto Sans CJK JP")},
         true},
        {{QStringLiteral("ＭＳ 明朝"), QStringLiteral("MS Mincho")},
         {QStringLiteral("IPAMincho"), QStringLiteral("IPAexMincho"), QStringLiteral("TakaoMincho"),
          QStringLiteral("Noto Serif CJK JP")},
         false},
        {{QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("MS PMincho")},
         {QStringLiteral("IPAPMincho"), QStringLiteral("IPAexMincho"),
          QStringLiteral("TakaoPMincho"), QStringLiteral("Noto Serif CJK JP")},
         false},
    };
    return mappings;
}

const FaceMapping* findMapping(const QString& faceName)
{
    for (const FaceMapping& mapping : faceMappings()) {
        if (mapping.names.contains(faceName, Qt::CaseInsensitive))
            return &mapping;
    }
    return nullptr;
}

// The font database is asked once per mapped name; a reset of the display maps the face name
// each time, possibly on the timer's thread.
QString resolveMapping(const QString& faceName, const FaceMapping& mapping)
{
    static QMutex mutex;
    static QHash<QString, QString> resolved;
    if (!qGuiApp)
        return mapping.alwaysMap ? mapping.families.first() : faceName;
    QMutexLocker lock(&mutex);
    const auto known = resolved.constFind(faceName);
    if (known != resolved.constEnd())
        return *known;
    QString family = mapping.alwaysMap ? mapping.families.first() : faceName;
    if (QFontDatabase::hasFamily(faceName)) {
        family = faceName; // the real font is installed
    } else {
        for (const QString& candidate : mapping.families) {
            if (QFontDatabase::hasFamily(candidate)) {
                family = candidate;
                break;
            }
        }
    }
    resolved.insert(faceName, family);
    return family;
}

// The em size for a positive height, which gives the character cell (ascent plus descent).
int emFromCellHeight(const QFont& font, int cellHeight)
{
    if (!qGuiApp)
        return cellHeight;
    QFont probe = font;
    probe.setPixelSize(cellHeight);
    const qreal lineHeight = QFontMetricsF(probe).height();
    if (lineHeight <= 0)
        return cellHeight;
    return std::max(1, qRound(cellHeight * cellHeight / lineHeight));
}

} // namespace

TFont::TFont() : TFont(ScreenPixelsPerInch()) { }

TFont::TFont(int pixelsPerInch)
    : PixelsPerInch(validPixelsPerInch(pixelsPerInch)), m_name("MS Sans Serif")
{
    SetSize(8);
}

void TFont::SetName(const QByteArray& name)
{
    m_name = name.left(31);
}

int TFont::Size() const
{
    return -mulDiv(Height, 72, validPixelsPerInch(PixelsPerInch));
}

void TFont::SetSize(int points)
{
    Height = -mulDiv(points, validPixelsPerInch(PixelsPerInch), 72);
}

QFont TFont::toQFont() const
{
    QFont font;
    font.setFamily(MapFaceName(decodeCp932(m_name)));
    font.setBold(Style & fsBold);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    if (Pitch == fpFixed)
        font.setFixedPitch(true);

    int pixels;
    if (Height < 0)
        pixels = int(std::min<std::int64_t>(-std::int64_t(Height), MaxPixelSize));
    else if (Height > 0)
        pixels = emFromCellHeight(font, std::min(Height, MaxPixelSize));
    else
        pixels = mulDiv(8, validPixelsPerInch(PixelsPerInch), 72); // height 0: the default size
    font.setPixelSize(std::clamp(pixels, 1, MaxPixelSize));
    return font;
}

TFont TFont::fromQFont(const QFont& font, TColor color, int pixelsPerInch)
{
    TFont result(pixelsPerInch);
    result.Color = color;
    // A face that the mapping put in place of a stored name is stored under that name again,
    // so confirming the chooser unchanged keeps the file as it was.
    QString family = font.family();
    for (const FaceMapping& mapping : faceMappings()) {
        if (mapping.families.first().compare(family, Qt::CaseInsensitive) == 0
            && resolveMapping(mapping.names.first(), mapping) == mapping.families.first()) {
            family = mapping.names.first();
            break;
        }
    }
    result.SetName(encodeCp932(family));
    if (font.pixelSize() > 0) {
        result.Height = -font.pixelSize();
    } else if (font.pointSizeF() > 0) {
        const double pixels = font.pointSizeF() * result.PixelsPerInch / 72.0;
        result.Height = -int(std::clamp(std::lround(pixels), 1L, long(MaxPixelSize)));
    }
    result.Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0)
        | (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0);
    result.Pitch = font.fixedPitch() ? fpFixed : fpDefault;
    return result;
}

TFont DesignFont(const char* faceUtf8, int height, TFontStyles style)
{
    TFont font;
    font.SetName(sjis(faceUtf8));
    font.Height = height;
    font.Color = clBlack;
    font.Style = style;
    return font;
}

int ScreenPixelsPerInch()
{
    if (!qGuiApp)
        return DefaultPixelsPerInch;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return DefaultPixelsPerInch;
    return validPixelsPerInch(qRound(screen->logicalDotsPerInch()));
}

QString MapFaceName(const QString& faceName)
{
    const FaceMapping* mapping = findMapping(faceName);
    return mapping ? resolveMapping(faceName, *mapping) : faceName;
}
