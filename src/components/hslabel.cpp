#include "components/hslabel.h"

#include "text/cp932.h"
#include "text/sjis.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>
#include <QTextLayout>
#include <cmath>
#include <vector>

namespace {

// DrawText's tab stops: every eight average character widths.
constexpr int kTabStopChars = 8;
// A line that is not wrapped is laid out within this width (the layout's fixed-point limit is
// far above; a 4,096-byte caption needs under 100,000 pixels).
constexpr qreal kUnboundedWidth = 8.0e6;
// Characters per shaped chunk of a line that is not wrapped.
constexpr qsizetype kChunkChars = 32;
// Chunks kept for later when a new caption no longer uses them.
constexpr qsizetype kKeptChunks = 64;
// The rendered caption is kept in square tiles of this many pixels, each rendered when a part
// of it is first painted: a 4,096-byte caption is some 40,000 pixels long, and the panel shows
// a few hundred of them.
constexpr int kTileSize = 256;

// One line of the caption as it is drawn: the accelerator prefixes resolved, and the positions
// of the characters that they underline.
struct DisplayLine {
    QString text;
    QList<int> underlined;
};

// Splits the text at CR LF, LF and CR. With prefix processing "&x" draws an underlined x,
// "&&" one ampersand, and an ampersand at the very end nothing.
std::vector<DisplayLine> displayLines(const QString& text, bool prefix)
{
    std::vector<DisplayLine> lines(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            lines.emplace_back();
            continue;
        }
        DisplayLine& line = lines.back();
        if (prefix && c == u'&') {
            if (++i == text.size())
                break;
            if (text.at(i) != u'&')
                line.underlined.append(int(line.text.size()));
            line.text.append(text.at(i));
            continue;
        }
        line.text.append(c);
    }
    return lines;
}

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

// The caption broken into lines, shaped once and kept for measuring and drawing. A line that
// is not wrapped is shaped in short chunks laid side by side: a paint then draws only the
// chunks in view, and a caption that grows by a character (as the engine builds its lines)
// shapes only its last chunk again. Code page 932 has no script whose letters join or reorder,
// so the chunks draw what one piece would.
struct TtesLabel::CaptionLayout {
    struct Piece {
        QTextLine line;
        qreal x = 0; // from the line's start
        qreal width = 0;
    };
    struct Line {
        std::vector<Piece> pieces;
        int width = 0;
    };

    // What it was made from.
    bool valid = false;
    QByteArray text;
    std::uint16_t flags = 0; // DT_WORDBREAK, DT_EXPANDTABS and DT_NOPREFIX only
    int wrapWidth = -1;

    std::vector<Line> lines;
    int lineHeight = 0;
    int ascent = 0;
    QSize size;
    quint64 serial = 0; // changes with every rebuild, so the image knows it is stale

    // The shaped text that the lines refer to; chunks are kept by their text and underlines
    // so that the next rebuild can take them over.
    std::vector<std::shared_ptr<QTextLayout>> blocks;
    QHash<QString, std::shared_ptr<QTextLayout>> chunks;
    QTextOption option;

    // What a caption that grows at its end needs to be laid out from where it was: set when
    // the text is one chunked line (no wrapping, no tab, no line break).
    bool extendable = false;
    QString lineText; // the line as drawn, and the characters that it underlines
    QList<int> lineUnderlined;
    bool pendingPrefix = false; // the text ends in an ampersand that awaits its character
    qsizetype lastCharStart = 0; // byte offset of the text's last character
    // After extend(): the layout it grew from, and where its drawing started to change.
    quint64 extendedFrom = 0;
    int changedFromX = 0;

    void build(const QString& text, std::uint16_t buildFlags, int width, const QFont& font);
    bool extend(const QByteArray& newText, const QFont& font);
    void appendChunks(Line& line, const QString& text, const QList<int>& underlined, qsizetype from,
                      QHash<QString, std::shared_ptr<QTextLayout>>* previous, const QFont& font);
    static QString chunkKey(const QString& text, const QList<int>& underlined, qsizetype start,
                            QList<int>* local);
    static std::shared_ptr<QTextLayout> shapeBlock(const QString& part,
                                                   const QList<int>& underlined,
                                                   const QTextOption& option, qreal lineWidth,
                                                   const QFont& font);

    int lineLeft(const Line& line, const QRect& rect, std::uint16_t drawFlags) const
    {
        if (drawFlags & DT_RIGHT)
            return rect.left() + rect.width() - line.width;
        if (drawFlags & DT_CENTER)
            return rect.left() + (rect.width() - line.width) / 2;
        return rect.left();
    }

    // The box that the lines take when drawn into rect.
    QRect textBox(const QRect& rect, std::uint16_t drawFlags) const
    {
        QRect box;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int top = rect.top() + int(i) * lineHeight;
            box |= QRect(lineLeft(lines[i], rect, drawFlags), top, qMax(lines[i].width, 1),
                         lineHeight);
        }
        return box;
    }

    void draw(QPainter& painter, const QRect& rect, std::uint16_t drawFlags,
              const QColor& color) const
    {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip); // DrawText clips to its rectangle
        painter.setPen(color);
        const QRectF visible = painter.clipBoundingRect();
        const int slack = lineHeight / 2; // for glyphs that stand out of their box
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int top = rect.top() + int(i) * lineHeight;
            if (top + lineHeight + slack < visible.top() || top - slack > visible.bottom())
                continue;
            const int left = lineLeft(lines[i], rect, drawFlags);
            for (const Piece& piece : lines[i].pieces) {
                const qreal x = left + piece.x;
                if (x + piece.width + slack < visible.left() || x - slack > visible.right())
                    continue;
                // Every line sits on the font's own baseline, whatever fallback fonts it uses.
                piece.line.draw(&painter, QPointF(x, top + ascent - piece.line.ascent()));
            }
        }
        painter.restore();
    }
};

void TtesLabel::CaptionLayout::build(const QString& text, std::uint16_t buildFlags, int width,
                                     const QFont& font)
{
    const QFontMetrics metrics(font);
    lineHeight = metrics.height();
    ascent = metrics.ascent();
    const bool wrap = buildFlags & DT_WORDBREAK;
    option = QTextOption();
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    if (buildFlags & DT_EXPANDTABS)
        option.setTabStopDistance(kTabStopChars * metrics.averageCharWidth());

    const auto shape = [&](const QString& part, const QList<int>& underlined) {
        return shapeBlock(part, underlined, option, wrap ? width : kUnboundedWidth, font);
    };

    QHash<QString, std::shared_ptr<QTextLayout>> previous;
    previous.swap(chunks);
    blocks.clear();
    lines.clear();
    extendable = false;
    extendedFrom = 0;
    int widest = 0;
    const std::vector<DisplayLine> sources = displayLines(text, !(buildFlags & DT_NOPREFIX));
    for (const DisplayLine& source : sources) {
        // Tab stops count from the start of the line, so a line with tabs stays whole.
        if (wrap || source.text.contains(u'\t')) {
            const std::shared_ptr<QTextLayout> block = shape(source.text, source.underlined);
            for (int i = 0; i < block->lineCount(); ++i) {
                const QTextLine line = block->lineAt(i);
                const int lineWidth = qCeil(line.naturalTextWidth());
                lines.push_back({{{line, 0, line.naturalTextWidth()}}, lineWidth});
                widest = qMax(widest, lineWidth);
            }
            blocks.push_back(block);
            continue;
        }
        Line line;
        appendChunks(line, source.text, source.underlined, 0, &previous, font);
        widest = qMax(widest, line.width);
        lines.push_back(std::move(line));
    }
    size = QSize(widest, int(lines.size()) * lineHeight);
    // A label whose caption is one character at a time (the moving character) meets the
    // same few characters again and again: a few chunks that left the text stay.
    for (auto chunk = previous.cbegin(); chunk != previous.cend(); ++chunk) {
        if (chunks.size() >= kKeptChunks)
            break;
        chunks.insert(chunk.key(), chunk.value());
    }
    if (sources.size() == 1 && !wrap && !sources.front().text.contains(u'\t')) {
        extendable = true;
        lineText = sources.front().text;
        lineUnderlined = sources.front().underlined;
        // displayLines drops an ampersand at the very end, whatever came before it.
        pendingPrefix = false;
        if (!(buildFlags & DT_NOPREFIX)) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i) == u'&' && ++i == text.size())
                    pendingPrefix = true;
            }
        }
    }
}

std::shared_ptr<QTextLayout>
TtesLabel::CaptionLayout::shapeBlock(const QString& part, const QList<int>& underlined,
                                     const QTextOption& option, qreal lineWidth, const QFont& font)
{
    auto block = std::make_shared<QTextLayout>(part, font);
    block->setTextOption(option);
    block->setCacheEnabled(true);
    QList<QTextLayout::FormatRange> underlines;
    for (int at : underlined) {
        QTextLayout::FormatRange range {at, 1, {}};
        range.format.setFontUnderline(true);
        underlines.append(range);
    }
    block->setFormats(underlines);
    block->beginLayout();
    for (QTextLine line = block->createLine(); line.isValid(); line = block->createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF());
    }
    block->endLayout();
    return block;
}

// The key of a chunk tells its underlines apart; U+FFFF never decodes.
QString TtesLabel::CaptionLayout::chunkKey(const QString& text, const QList<int>& underlined,
                                           qsizetype start, QList<int>* local)
{
    QString key = text.mid(start, kChunkChars);
    for (int at : underlined) {
        if (at >= start && at < start + kChunkChars) {
            key.append(QChar(0xFFFF)).append(QChar(char16_t(at - start)));
            if (local)
                local->append(int(at - start));
        }
    }
    return key;
}

// Shapes the chunks of an unwrapped line from the one that starts at character from (a
// multiple of the chunk length), after the pieces that the line already has.
void TtesLabel::CaptionLayout::appendChunks(Line& line, const QString& text,
                                            const QList<int>& underlined, qsizetype from,
                                            QHash<QString, std::shared_ptr<QTextLayout>>* previous,
                                            const QFont& font)
{
    qreal x = line.pieces.empty() ? 0 : line.pieces.back().x + line.pieces.back().width;
    for (qsizetype start = from; start < qMax<qsizetype>(text.size(), 1); start += kChunkChars) {
        QList<int> local;
        const QString key = chunkKey(text, underlined, start, &local);
        std::shared_ptr<QTextLayout> block = chunks.value(key);
        if (!block && previous)
            block = previous->value(key);
        if (!block)
            block = shapeBlock(text.mid(start, kChunkChars), local, option, kUnboundedWidth, font);
        chunks.insert(key, block);
        blocks.push_back(block);
        const QTextLine shaped = block->lineAt(0);
        line.pieces.push_back({shaped, x, shaped.naturalTextWidth()});
        x += shaped.naturalTextWidth();
    }
    line.width = qCeil(x);
}

// Lays out a text that is this layout's text with more characters at its end, shaping only
// the last chunk again; false when it must be built afresh instead.
bool TtesLabel::CaptionLayout::extend(const QByteArray& newText, const QFont& font)
{
    if (!valid || !extendable || newText.size() <= text.size() || !newText.startsWith(text))
        return false;
    // A lone lead byte at the old end takes the first new byte as its trail.
    qsizetype pos = lastCharStart;
    while (pos < text.size()) {
        const qsizetype length = IsLeadByte(std::uint8_t(text.at(pos))) ? 2 : 1;
        if (pos + length > text.size())
            return false;
        pos += length;
    }
    const QByteArray added = newText.sliced(text.size());
    if (added.contains('\r') || added.contains('\n') || added.contains('\t'))
        return false;

    // Every complete chunk stays; the last one, if partial, is shaped again with what follows.
    const qsizetype oldLength = lineText.size();
    const qsizetype firstChanged = oldLength / kChunkChars;
    Line& line = lines.front();
    for (std::size_t i = firstChanged; i < line.pieces.size(); ++i) {
        // A chunk that no piece uses any more is not kept for later.
        if (blocks[i].use_count() == 2)
            chunks.remove(chunkKey(lineText, lineUnderlined, qsizetype(i) * kChunkChars, nullptr));
    }
    // The partial chunk, to compare with its successor below.
    const std::shared_ptr<QTextLayout> partial
        = oldLength % kChunkChars ? blocks[firstChanged] : nullptr;
    const Piece partialPiece = partial ? line.pieces[firstChanged] : Piece {};
    line.pieces.resize(firstChanged);
    blocks.resize(firstChanged);
    changedFromX = line.pieces.empty()
        ? 0
        : int(std::floor(line.pieces.back().x + line.pieces.back().width));

    const bool prefix = !(flags & DT_NOPREFIX);
    for (const QChar c : decodeCp932(added)) {
        if (pendingPrefix) {
            pendingPrefix = false;
            if (c != u'&')
                lineUnderlined.append(int(lineText.size()));
            lineText.append(c);
        } else if (prefix && c == u'&') {
            pendingPrefix = true;
        } else {
            lineText.append(c);
        }
    }
    for (qsizetype at = pos; at < newText.size();) {
        lastCharStart = at;
        at += IsLeadByte(std::uint8_t(newText.at(at))) ? 2 : 1;
    }

    appendChunks(line, lineText, lineUnderlined, firstChanged * kChunkChars, nullptr, font);
    // Its characters usually keep their glyphs and places; then only what follows changes.
    if (partial && partial != blocks[firstChanged]) {
        const QList<QGlyphRun> before = partialPiece.line.glyphRuns();
        const QTextLine after = line.pieces[firstChanged].line;
        if (before == after.glyphRuns(0, int(oldLength % kChunkChars)))
            changedFromX = int(std::floor(partialPiece.x + partialPiece.width));
    }
    size = QSize(line.width, lineHeight);
    text = newText;
    return true;
}

struct TtesLabel::RenderCache {
    CaptionLayout layout;
    quint64 serials = 0;

    struct ImageKey {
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
    bool imageValid = false;
    ImageKey key;
    QRect inkRect; // what the two passes may cover, in client coordinates
    bool inkStale = false; // the text grew or the label was resized: inkRect is made anew
    QHash<quint64, QImage> tiles; // by row << 32 | column
    qsizetype tileBytes = 0;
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
    // A caption that grew at its end (as the scroll engine builds its lines) repaints only
    // from where its drawing changed; anything else repaints the whole label.
    if (before != 0 && staticContents() && isVisible()) {
        std::uint16_t flags = paintFlags();
        const QByteArray text = preparedText(flags);
        const CaptionLayout& layout = captionLayout(text, flags, width());
        if (layout.serial != before && layout.extendedFrom == before) {
            const int left = layout.changedFromX - inkMargin(layout) - 1; // and the shadow
            update(QRect(left, 0, width() - left, height()));
            return;
        }
    }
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
    setAttribute(Qt::WA_OpaquePaintEvent, m_opaque);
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
    if (!painter)
        return;
    const QColor textColor = ColorToRGB(Enabled() ? m_font.Color : clGrayText);
    if (m_shadow) {
        const int offset = m_shadowDown ? 1 : -1;
        layout.draw(*painter, rect.translated(offset, offset), flags, ColorToRGB(m_shadowColor));
    }
    layout.draw(*painter, rect, flags, textColor);
}

void TtesLabel::FitToCaption()
{
    if (!m_autoSize)
        return;
    // With word wrap the current width is the width within which the lines are broken.
    QRect measured(0, 0, width(), height());
    RenderCaption(measured, DT_EXPANDTABS | DT_CALCRECT | (m_wordWrap ? DT_WORDBREAK : 0));
    int left = Left();
    if (m_alignment == taRightJustify)
        left += width() - measured.width();
    SetBounds(left, Top(), measured.width(), measured.height());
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
    if (m_opaque)
        fillBackground(painter, event->rect());
    drawCaption(painter, event->rect());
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

// The text that RenderCaption draws or measures, and its final flags.
QByteArray TtesLabel::preparedText(std::uint16_t& flags) const
{
    QByteArray text = GetShownText();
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

const TtesLabel::CaptionLayout& TtesLabel::captionLayout(const QByteArray& text,
                                                         std::uint16_t flags, int width)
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
                dropTilesFrom(layout.changedFromX - inkMargin(layout));
            }
            return layout;
        }
    }

    // Chunks shaped with other options or another font cannot be taken over.
    if (layout.flags != layoutFlags || !layout.valid)
        layout.chunks.clear();
    layout.build(decodeCp932(text), layoutFlags, wrapWidth, drawingFont());
    layout.valid = true;
    layout.text = text;
    layout.flags = layoutFlags;
    layout.wrapWidth = wrapWidth;
    layout.serial = ++m_cache->serials;
    layout.lastCharStart = 0;
    for (qsizetype at = 0; at < text.size(); at += IsLeadByte(std::uint8_t(text.at(at))) ? 2 : 1)
        layout.lastCharStart = at;
    return layout;
}

// Glyphs may reach a little beyond their advance box (italics, bearings, underlines).
int TtesLabel::inkMargin(const CaptionLayout& layout)
{
    return layout.lineHeight / 4 + 2;
}

// Drops the tiles that reach x or beyond; the others stay as they are.
void TtesLabel::dropTilesFrom(int x)
{
    RenderCache& cache = *m_cache;
    for (auto tile = cache.tiles.begin(); tile != cache.tiles.end();) {
        const int column = int(quint32(tile.key()));
        if ((column + 1) * kTileSize > x) {
            cache.tileBytes -= tile->sizeInBytes();
            tile = cache.tiles.erase(tile);
        } else {
            ++tile;
        }
    }
    cache.inkStale = true;
}

void TtesLabel::fillBackground(QPainter& painter, const QRect& area)
{
    painter.fillRect(area, ColorToRGB(m_color));
}

// The shadow pass and the text pass, rendered into tiles with alpha as they come into view and
// then only copied, until anything that they depend on changes.
void TtesLabel::drawCaption(QPainter& painter, const QRect& area)
{
    const std::uint16_t flags = paintFlags();
    const QRect client = rect();
    std::uint16_t layoutFlags = flags;
    const QByteArray text = preparedText(layoutFlags);
    const CaptionLayout& layout = captionLayout(text, layoutFlags, client.width());

    RenderCache& cache = *m_cache;
    RenderCache::ImageKey key;
    key.layout = layout.serial;
    key.size = client.size();
    key.dpr = targetPixelRatio(painter);
    key.text = ColorToRGB(Enabled() ? m_font.Color : clGrayText).rgba();
    key.shadow = ColorToRGB(m_shadowColor).rgba();
    key.hasShadow = m_shadow;
    key.down = m_shadowDown;
    key.flags = flags;
    const int margin = inkMargin(layout);
    if (cache.imageValid && !(cache.key == key) && staticContents()) {
        // Left-aligned unwrapped lines do not move when the label is resized: only the
        // tiles at the right edge, which clipping may have cut, change.
        RenderCache::ImageKey sameSize = key;
        sameSize.size = cache.key.size;
        if (sameSize == cache.key && key.size.height() == cache.key.size.height()) {
            dropTilesFrom(qMin(key.size.width(), cache.key.size.width()) - margin);
            cache.key = key;
        }
    }
    if (!cache.imageValid || !(cache.key == key)) {
        cache.imageValid = true;
        cache.key = key;
        cache.tiles.clear();
        cache.tileBytes = 0;
        cache.inkStale = true;
    }
    if (cache.inkStale) {
        cache.inkStale = false;
        QRect box = layout.textBox(client, flags);
        if (m_shadow)
            box |= box.translated(m_shadowDown ? 1 : -1, m_shadowDown ? 1 : -1);
        cache.inkRect = box.adjusted(-margin, -margin, margin, margin) & client;
    }

    const QRect part = area & cache.inkRect;
    if (part.isEmpty())
        return;
    for (int row = part.top() / kTileSize; row <= part.bottom() / kTileSize; ++row) {
        for (int column = part.left() / kTileSize; column <= part.right() / kTileSize; ++column) {
            const QRect tileRect
                = QRect(column * kTileSize, row * kTileSize, kTileSize, kTileSize) & cache.inkRect;
            const quint64 id = quint64(row) << 32 | quint32(column);
            auto tile = cache.tiles.find(id);
            if (tile == cache.tiles.end()) {
                const QSize pixels = tileRect.size() * key.dpr;
                makeRoomForTile(qsizetype(pixels.width()) * pixels.height() * 4, part);
                tile = cache.tiles.insert(id, renderTile(tileRect, key.dpr));
                cache.tileBytes += tile->sizeInBytes();
            }
            const QRect piece = tileRect & part;
            const QPointF source = QPointF(piece.topLeft() - tileRect.topLeft()) * key.dpr;
            painter.drawImage(QRectF(piece), *tile, QRectF(source, QSizeF(piece.size()) * key.dpr));
        }
    }
}

// Keeps the tiles within TileCacheLimit: those out of the paint's area go first (a line that
// has scrolled by), and all of them only when the area alone needs more.
void TtesLabel::makeRoomForTile(qsizetype bytes, const QRect& area)
{
    RenderCache& cache = *m_cache;
    if (cache.tileBytes + bytes <= TileCacheLimit)
        return;
    for (auto tile = cache.tiles.begin(); tile != cache.tiles.end();) {
        const int row = int(tile.key() >> 32);
        const int column = int(quint32(tile.key()));
        if (!QRect(column * kTileSize, row * kTileSize, kTileSize, kTileSize).intersects(area)) {
            cache.tileBytes -= tile->sizeInBytes();
            tile = cache.tiles.erase(tile);
        } else {
            ++tile;
        }
    }
    if (cache.tileBytes + bytes > TileCacheLimit) {
        cache.tiles.clear();
        cache.tileBytes = 0;
    }
}

qsizetype TtesLabel::TileCacheBytes() const
{
    return m_cache->tileBytes;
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

// One tile of the caption: both passes drawn over transparency.
QImage TtesLabel::renderTile(const QRect& tileRect, qreal dpr)
{
    QImage tile(tileRect.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.translate(-tileRect.topLeft());
    painter.setClipRect(tileRect);
    QRect client = rect();
    RenderCaption(client, paintFlags(), &painter);
    return tile;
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
