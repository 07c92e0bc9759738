#include "components/hslabel.h"

#include "components/tilecache.h"
#include "text/cp932.h"

#include <QEvent>
#include <QImage>
#include <QKeySequence>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>

namespace {

// The character after the caption's first ampersand, or a null character.
QChar accelChar(const QByteArray& caption)
{
    const qsizetype amp = caption.indexOf('&');
    if (amp < 0 || amp + 1 >= caption.size())
        return {};
    return decodeCp932(caption.mid(amp, 3)).at(1); // the ampersand and one character
}

// Whether the control and every parent up to its window are visible and enabled; the window
// itself is not asked.
bool canTakeFocus(const QWidget* control)
{
    const QWidget* window = control->window();
    for (const QWidget* w = control; w && w != window; w = w->parentWidget()) {
        if (w->isHidden() || w->testAttribute(Qt::WA_ForceDisabled))
            return false;
    }
    return true;
}

} // namespace

// What the rendered tiles were drawn from: when any of it changes, they are stale.
struct TtesLabel::ImageKey {
    quint64 layout = 0;
    QSize size;
    qreal dpr = 0;
    QRgb text = 0;
    QRgb shadow = 0;
    bool hasShadow = false;
    bool down = false;
    std::uint16_t flags = 0;
    bool operator==(const ImageKey&) const = default;
};

struct TtesLabel::RenderCache {
    CaptionLayout layout;
    quint64 serials = 0;

    bool imageValid = false;
    ImageKey key;
    QRect inkRect; // what the two passes may cover, in client coordinates
    bool inkStale = false; // the text grew or the label was resized: inkRect is made anew
    TileCache tiles {TileCacheLimit};
};

TtesLabel::TtesLabel(QWidget* parent) : QWidget(parent), m_cache(std::make_unique<RenderCache>())
{
    m_font.Color = clBlack;
    setAttribute(Qt::WA_OpaquePaintEvent, m_opaque);
    setAttribute(Qt::WA_StaticContents, staticContents());
    setAutoFillBackground(false);
    resize(65, 17);
}

TtesLabel::~TtesLabel() = default;

void TtesLabel::SetCaption(const QByteArray& caption)
{
    if (caption == m_caption)
        return;
    const quint64 before = m_cache->layout.serial;
    m_caption = caption;
    updateAccelShortcut();
    FitToCaption();
    if (!repaintGrownCaption(before))
        repaintCaption();
}

void TtesLabel::SetFont(const TFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    m_qfontValid = false;
    m_cache->layout.valid = false;
    repaintCaption();
    FitToCaption();
}

void TtesLabel::SetAlignment(TAlignment value)
{
    if (value == m_alignment)
        return;
    m_alignment = value;
    repaintCaption();
}

void TtesLabel::SetAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    FitToCaption();
}

void TtesLabel::SetWordWrap(bool value)
{
    if (value == m_wordWrap)
        return;
    m_wordWrap = value;
    FitToCaption();
    // A label that does not size itself would otherwise show the new wrapping only when
    // something else repaints it.
    repaintCaption();
}

void TtesLabel::SetShowAccelChar(bool value)
{
    if (value == m_showAccelChar)
        return;
    m_showAccelChar = value;
    repaintCaption();
    updateAccelShortcut();
}

void TtesLabel::SetShadow(bool value)
{
    if (value == m_shadow)
        return;
    m_shadow = value;
    repaintCaption();
}

void TtesLabel::SetShadowdown(bool value)
{
    if (value == m_shadowDown)
        return;
    m_shadowDown = value;
    repaintCaption();
}

void TtesLabel::SetShadowColor(TColor value)
{
    if (value == m_shadowColor)
        return;
    m_shadowColor = value;
    repaintCaption();
}

void TtesLabel::SetTransparent(bool value)
{
    if (value == Transparent())
        return;
    m_opaque = !value;
    // An opaque label paints every pixel, so Qt need not paint the parent behind it first.
    setAttribute(Qt::WA_OpaquePaintEvent, paintsEveryPixel());
    repaintCaption();
}

void TtesLabel::SetColor(TColor value)
{
    if (value == m_color)
        return;
    m_color = value;
    if (m_opaque)
        repaintCaption();
}

void TtesLabel::SetFocusControl(QWidget* control)
{
    disconnect(m_focusDestroyed);
    m_focusControl = control;
    if (control) {
        m_focusDestroyed
            = connect(control, &QObject::destroyed, this, [this] { updateAccelShortcut(); });
    }
    updateAccelShortcut();
}

void TtesLabel::SetLeft(int left)
{
    move(left, y());
}

void TtesLabel::SetTop(int top)
{
    move(x(), top);
}

void TtesLabel::SetWidth(int width)
{
    resize(qMax(width, 0), height());
}

void TtesLabel::SetHeight(int height)
{
    resize(width(), qMax(height, 0));
}

void TtesLabel::SetBounds(int left, int top, int width, int height)
{
    setGeometry(left, top, qMax(width, 0), qMax(height, 0));
}

void TtesLabel::ShiftTo(const QPoint& to)
{
    // Qt shifts the pixels of a widget that paints all of them; a transparent one it repaints
    // with its parent, old place and new.
    const bool transparent = !paintsEveryPixel();
    if (transparent)
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    move(to);
    if (transparent)
        setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TtesLabel::SetBackdrop(const QColor& colour)
{
    if (colour == m_backdrop)
        return;
    // The pixels shown stay as they are: the colour is the one already under the label.
    m_backdrop = colour;
    setAttribute(Qt::WA_OpaquePaintEvent, paintsEveryPixel());
}

bool TtesLabel::paintsEveryPixel() const
{
    return m_opaque || m_backdrop.isValid();
}

QByteArray TtesLabel::GetShownText() const
{
    return m_caption;
}

void TtesLabel::RenderCaption(QRect& rect, std::uint16_t flags, QPainter* painter)
{
    const QByteArray text = preparedText(flags);
    const CaptionLayout& layout = captionLayout(text, flags, rect.width());
    if (flags & DT_CALCRECT) {
        rect.setSize(layout.size);
        return;
    }
    if (painter)
        drawLayout(layout, rect, flags, *painter);
}

// The shadow pass and the text pass of layout into rect.
void TtesLabel::drawLayout(const CaptionLayout& layout, const QRect& rect, std::uint16_t flags,
                           QPainter& painter) const
{
    const QColor textColor = ColorToRGB(Enabled() ? m_font.Color : clGrayText);
    if (m_shadow) {
        const int offset = m_shadowDown ? 1 : -1;
        layout.draw(painter, rect.translated(offset, offset), flags, ColorToRGB(m_shadowColor));
    }
    layout.draw(painter, rect, flags, textColor);
}

void TtesLabel::FitToCaption()
{
    if (!m_autoSize)
        return;
    // With word wrap the current width is the width within which the lines are broken.
    QRect measured(0, 0, width(), height());
    RenderCaption(measured, measureFlags());
    int left = Left();
    if (m_alignment == taRightJustify)
        left += width() - measured.width();
    SetBounds(left, Top(), measured.width(), measured.height());
}

QSize TtesLabel::CaptionSize(const QByteArray& caption)
{
    if (!m_autoSize)
        return size();
    std::uint16_t flags = measureFlags();
    return captionLayout(preparedText(caption, flags), flags, width()).size;
}

int TtesLabel::CaptionWidthAtLeast(const QByteArray& caption) const
{
    if (!m_autoSize)
        return width();
    std::uint16_t flags = measureFlags();
    const QByteArray text = preparedText(caption, flags);
    const std::uint16_t layoutFlags = flags & (DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    return m_cache->layout.widthAtLeast(text, layoutFlags,
                                        (flags & DT_WORDBREAK) ? qMax(width(), 0) : -1);
}

bool TtesLabel::DialogChar(QChar key)
{
    if (!m_focusControl || !Enabled() || !m_showAccelChar)
        return false;
    const QChar accel = accelChar(m_caption);
    if (accel.isNull() || accel.toCaseFolded() != key.toCaseFolded())
        return false;
    if (!canTakeFocus(m_focusControl))
        return false;
    m_focusControl->setFocus(Qt::ShortcutFocusReason);
    return true;
}

void TtesLabel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    Paint(painter, event->rect());
}

void TtesLabel::Paint(QPainter& painter, const QRect& area)
{
    if (m_opaque)
        fillBackground(painter, area);
    else if (m_backdrop.isValid())
        painter.fillRect(area, m_backdrop);
    drawCaption(painter, area);
}

void TtesLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        // The grey text and the system colours are resolved when the caption is rendered.
        repaintCaption();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

std::uint16_t TtesLabel::paintFlags() const
{
    static constexpr std::uint16_t alignmentFlags[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    return DT_EXPANDTABS | (m_wordWrap ? DT_WORDBREAK : 0) | alignmentFlags[m_alignment % 3];
}

std::uint16_t TtesLabel::measureFlags() const
{
    return DT_EXPANDTABS | DT_CALCRECT | (m_wordWrap ? DT_WORDBREAK : 0);
}

// The text that RenderCaption draws or measures, and its final flags.
QByteArray TtesLabel::preparedText(QByteArray text, std::uint16_t& flags) const
{
    // An empty label measures one space; "&" alone would underline nothing and measure
    // nothing, so it becomes an underlined space.
    if (((flags & DT_CALCRECT) && text.isEmpty()) || (m_showAccelChar && text == "&"))
        text.append(' ');
    if (!m_showAccelChar)
        flags |= DT_NOPREFIX;
    return text;
}

const QFont& TtesLabel::drawingFont()
{
    if (!m_qfontValid) {
        m_qfont = m_font.toQFont();
        m_qfontValid = true;
    }
    return m_qfont;
}

const CaptionLayout& TtesLabel::captionLayout(const QByteArray& text, std::uint16_t flags,
                                              int width)
{
    CaptionLayout& layout = m_cache->layout;
    const std::uint16_t layoutFlags = flags & (DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    const int wrapWidth = (flags & DT_WORDBREAK) ? qMax(width, 0) : -1;
    if (layout.valid && layout.flags == layoutFlags && layout.wrapWidth == wrapWidth) {
        if (layout.text == text)
            return layout;
        const quint64 before = layout.serial;
        if (layout.extend(text, drawingFont())) {
            layout.extendedFrom = before;
            layout.serial = ++m_cache->serials;
            // The tiles left of the change still show what the grown text draws there.
            RenderCache& cache = *m_cache;
            if (cache.imageValid && cache.key.layout == before) {
                cache.key.layout = layout.serial;
                dropTilesFrom(layout.changedInkFromX);
            }
            return layout;
        }
    }

    // Chunks shaped with other options or another font cannot be taken over.
    if (layout.flags != layoutFlags || !layout.valid)
        layout.dropChunks();
    layout.build(text, layoutFlags, wrapWidth, drawingFont());
    layout.serial = ++m_cache->serials;
    return layout;
}

// The layout that a paint draws.
const CaptionLayout& TtesLabel::paintLayout()
{
    std::uint16_t flags = paintFlags();
    const QByteArray text = preparedText(flags);
    return captionLayout(text, flags, width());
}

// A caption that grew at its end (as the scroll engine builds its lines) repaints only from
// where its drawing changed; false when the whole label must be repainted.
bool TtesLabel::repaintGrownCaption(quint64 before)
{
    m_grownArea = QRect();
    if (before == 0 || !staticContents() || !isVisible())
        return false;
    const CaptionLayout& layout = paintLayout();
    if (layout.serial == before || layout.extendedFrom != before)
        return false;
    const int left = layout.changedInkFromX - 1;
    m_grownArea = QRect(left, 0, width() - left, height());
    update(m_grownArea);
    return true;
}

void TtesLabel::dropTilesFrom(int x)
{
    m_cache->tiles.dropFrom(x);
    m_cache->inkStale = true;
}

void TtesLabel::fillBackground(QPainter& painter, const QRect& area)
{
    painter.fillRect(area, ColorToRGB(m_color));
}

// The shadow pass and the text pass, rendered into tiles with alpha as they come into view and
// then only copied, until anything that they depend on changes.
void TtesLabel::drawCaption(QPainter& painter, const QRect& area)
{
    const CaptionLayout& layout = paintLayout();
    const ImageKey key = imageKey(layout, painter);
    keepTilesFor(key);
    refreshInkRect(layout);
    // The layout just made is drawn as it is; only alignment matters to the drawing's flags.
    m_cache->tiles.draw(painter, area, m_cache->inkRect, key.dpr, [this, &layout](QPainter& tile) {
        drawLayout(layout, rect(), paintFlags(), tile);
    });
}

TtesLabel::ImageKey TtesLabel::imageKey(const CaptionLayout& layout, QPainter& painter)
{
    ImageKey key;
    key.layout = layout.serial;
    key.size = size();
    key.dpr = targetPixelRatio(painter);
    key.text = ColorToRGB(Enabled() ? m_font.Color : clGrayText).rgba();
    key.shadow = ColorToRGB(m_shadowColor).rgba();
    key.hasShadow = m_shadow;
    key.down = m_shadowDown;
    key.flags = paintFlags();
    return key;
}

// Drops the tiles that key no longer shows.
void TtesLabel::keepTilesFor(const ImageKey& key)
{
    RenderCache& cache = *m_cache;
    if (cache.imageValid && !(cache.key == key) && staticContents()) {
        // Left-aligned unwrapped lines do not move when the label is resized: only what the
        // right edge clipped changes, and a raised shadow's pass is clipped a pixel left of it.
        ImageKey sameSize = key;
        sameSize.size = cache.key.size;
        if (sameSize == cache.key && key.size.height() == cache.key.size.height()) {
            dropTilesFrom(qMin(key.size.width(), cache.key.size.width()) - 1);
            cache.key = key;
        }
    }
    if (!cache.imageValid || !(cache.key == key)) {
        cache.imageValid = true;
        cache.key = key;
        cache.tiles.clear();
        cache.inkStale = true;
    }
}

// What the two passes may cover, made anew when the text grew or the label was resized.
void TtesLabel::refreshInkRect(const CaptionLayout& layout)
{
    RenderCache& cache = *m_cache;
    if (!cache.inkStale)
        return;
    cache.inkStale = false;
    const QRect client = rect();
    QRect box = layout.textBox(client, paintFlags());
    if (m_shadow)
        box |= box.translated(m_shadowDown ? 1 : -1, m_shadowDown ? 1 : -1);
    const int margin = layout.inkMargin();
    cache.inkRect = box.adjusted(-margin, -margin, margin, margin) & client;
}

qsizetype TtesLabel::TileCacheBytes() const
{
    return m_cache->tiles.bytes();
}

// The pixel ratio of what the painter really draws on: the backing store of a widget on a
// high-density screen, or the picture that render() fills, whatever the widget's screen is.
qreal TtesLabel::targetPixelRatio(QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device
        = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return device->devicePixelRatioF();
}

// Left-aligned unwrapped text stays where it is when the label is resized, so Qt need only
// paint the area that a resize uncovers.
bool TtesLabel::staticContents() const
{
    return m_alignment == taLeftJustify && !m_wordWrap;
}

void TtesLabel::repaintCaption()
{
    setAttribute(Qt::WA_StaticContents, staticContents());
    update();
}

void TtesLabel::updateAccelShortcut()
{
    const QChar accel = (m_focusControl && m_showAccelChar) ? accelChar(m_caption) : QChar();
    if (accel.isNull()) {
        delete m_accelShortcut;
        m_accelShortcut = nullptr;
        return;
    }
    if (!m_accelShortcut) {
        m_accelShortcut = new QShortcut(this);
        const auto offer = [this] {
            DialogChar(accelChar(m_caption));
        };
        connect(m_accelShortcut, &QShortcut::activated, this, offer);
        connect(m_accelShortcut, &QShortcut::activatedAmbiguously, this, offer);
    }
    m_accelShortcut->setKey(QKeyCombination(Qt::AltModifier, Qt::Key(accel.toUpper().unicode())));
}
