#include "components/labeltext.h"

#include "text/cp932.h"
#include "text/sjis.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QtMath>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// DrawText's tab stops: every eight average character widths.
constexpr int kTabStopChars = 8;
// A line that is not wrapped is laid out within this width (the layout's fixed-point limit is
// far above; a 4,096-byte caption needs under 100,000 pixels).
constexpr qreal kUnboundedWidth = 8.0e6;
// Rasterising may put a glyph's ink a pixel left of its box, and a raised shadow one more.
constexpr int kInkSlack = 2;
// Chunks kept for later when a new caption no longer uses them.
constexpr qsizetype kKeptChunks = 64;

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

// Whether displayLines drops an ampersand at the very end, whatever came before it.
bool endsInPendingPrefix(const QString& text)
{
    bool pending = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && ++i == text.size())
            pending = true;
    }
    return pending;
}

qreal pieceEnd(const CaptionLayout::Piece& piece)
{
    return piece.x + piece.width;
}

// Whether a character of text starts at offset at. A byte outside the lead-byte range always
// ends a character (it is a single byte or a trail byte), and the lead-range bytes after it pair
// up, so only that run is looked at, not the whole text before at.
bool startsCharacter(const QByteArray& text, qsizetype at)
{
    qsizetype run = 0;
    while (at - run > 0 && IsLeadByte(std::uint8_t(text.at(at - run - 1))))
        ++run;
    return run % 2 == 0;
}

// Whether after draws the glyphs of before as before does, at the same places, and then more.
bool beginsWith(const QList<QGlyphRun>& after, const QList<QGlyphRun>& before)
{
    if (before.size() > after.size())
        return false;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QGlyphRun& grown = after.at(i);
        const QGlyphRun& was = before.at(i);
        if (grown.rawFont() != was.rawFont() || grown.flags() != was.flags())
            return false;
        const QList<quint32> glyphs = grown.glyphIndexes();
        const QList<QPointF> positions = grown.positions();
        const qsizetype count = was.glyphIndexes().size();
        // Only the last run of before may go on with more glyphs.
        if (i + 1 < before.size() ? glyphs.size() != count : glyphs.size() < count)
            return false;
        if (glyphs.first(count) != was.glyphIndexes() || positions.first(count) != was.positions())
            return false;
    }
    return true;
}

} // namespace

qsizetype CaptionDifference(const QByteArray& before, const QByteArray& after)
{
    const qsizetype common = qMin(before.size(), after.size());
    // A grown caption is some 4,096 bytes that are all the same: compare them a block at a time.
    constexpr qsizetype kBlock = 64;
    qsizetype at = 0;
    while (at + kBlock <= common
           && std::memcmp(before.constData() + at, after.constData() + at, kBlock) == 0)
        at += kBlock;
    while (at < common && before.at(at) == after.at(at))
        ++at;
    if (at == common && before.size() == after.size())
        return at;
    // The bytes before at are the same in both, and so are the characters that they make.
    return startsCharacter(after, at) ? at : at - 1;
}

int CaptionLayout::lineLeft(const Line& line, const QRect& rect, std::uint16_t drawFlags) const
{
    if (drawFlags & DT_RIGHT)
        return rect.left() + rect.width() - line.width;
    if (drawFlags & DT_CENTER)
        return rect.left() + (rect.width() - line.width) / 2;
    return rect.left();
}

QRect CaptionLayout::textBox(const QRect& rect, std::uint16_t drawFlags) const
{
    QRect box;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int top = rect.top() + int(i) * lineHeight;
        box |= QRect(lineLeft(lines[i], rect, drawFlags), top, qMax(lines[i].width, 1), lineHeight);
    }
    return box;
}

void CaptionLayout::draw(QPainter& painter, const QRect& rect, std::uint16_t drawFlags,
                         const QColor& color) const
{
    // DrawText clips to its rectangle. A painter clipped within it already (a tile's part being
    // rendered) keeps its clip, and only its pen is set back afterwards.
    QRectF visible = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    const bool within = !visible.isEmpty() && QRectF(rect).contains(visible);
    const QPen pen = within ? painter.pen() : QPen();
    if (!within) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        visible = painter.clipBoundingRect();
    }
    painter.setPen(color);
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
            drawPiece(painter, piece, QPointF(x, top + ascent - piece.line.ascent()), visible);
        }
    }
    if (within)
        painter.setPen(pen);
    else
        painter.restore();
}

const CaptionLayout::Glyphs& CaptionLayout::glyphsOf(const Piece& piece)
{
    Glyphs& glyphs = *piece.glyphs;
    if (!glyphs.made) {
        glyphs.made = true;
        glyphs.runs = piece.line.glyphRuns();
        for (const QGlyphRun& run : std::as_const(glyphs.runs))
            glyphs.whole = glyphs.whole || run.overline() || run.underline() || run.strikeOut();
    }
    return glyphs;
}

std::optional<qreal> CaptionLayout::addedInkLeft(const Line& line, std::size_t first,
                                                 const QList<QGlyphRun>* kept)
{
    std::optional<qreal> left;
    for (std::size_t p = first; p < line.pieces.size(); ++p) {
        const Piece& piece = line.pieces[p];
        const Glyphs& glyphs = glyphsOf(piece);
        if (glyphs.whole)
            return std::nullopt;
        for (qsizetype r = 0; r < glyphs.runs.size(); ++r) {
            const QGlyphRun& run = glyphs.runs.at(r);
            const QRawFont font = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const qsizetype from
                = p == first && kept && r < kept->size() ? kept->at(r).glyphIndexes().size() : 0;
            for (qsizetype i = from; i < indexes.size(); ++i) {
                const QRectF box = font.boundingRect(indexes.at(i));
                if (box.isEmpty())
                    continue;
                const qreal x = piece.x + positions.at(i).x() + box.left();
                left = left ? qMin(*left, x) : x;
            }
        }
    }
    return left.value_or(std::numeric_limits<qreal>::infinity());
}

// Draws the glyphs of a piece that may reach into visible: a paint of a character's cells (a
// caption that grew by one) need not send the other glyphs of its piece through the painter.
// Each glyph is drawn as the line draws it, at the same place from the same shaping.
void CaptionLayout::drawPiece(QPainter& painter, const Piece& piece, const QPointF& origin,
                              const QRectF& visible) const
{
    const Glyphs& glyphs = glyphsOf(piece);
    if (glyphs.whole) {
        for (const QGlyphRun& run : glyphs.runs)
            m_drawnGlyphs += run.glyphIndexes().size();
        piece.line.draw(&painter, origin);
        return;
    }
    // Glyphs stand out of their cells by as much as pieces may stand out of their boxes.
    const int slack = lineHeight / 2;
    const qreal from = visible.left() - slack - origin.x();
    const qreal to = visible.right() + slack - origin.x();
    for (qsizetype r = 0; r < glyphs.runs.size(); ++r) {
        const QGlyphRun& run = glyphs.runs.at(r);
        const QList<QPointF> positions = run.positions();
        // Where the cell of the run's last glyph ends: the next run's first glyph, in the
        // order the line draws them.
        qreal end = piece.width;
        if (r + 1 < glyphs.runs.size() && !glyphs.runs.at(r + 1).positions().isEmpty())
            end = glyphs.runs.at(r + 1).positions().constFirst().x();
        qsizetype first = positions.size();
        qsizetype last = 0;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const qreal left = positions.at(i).x();
            const qreal right = i + 1 < positions.size() ? positions.at(i + 1).x() : end;
            if (right < left) { // not in one direction: the run goes whole
                first = 0;
                last = positions.size();
                break;
            }
            if (right >= from && left <= to) {
                first = qMin(first, i);
                last = i + 1;
            }
        }
        if (first >= last)
            continue;
        m_drawnGlyphs += last - first;
        if (first == 0 && last == positions.size()) {
            painter.drawGlyphRun(origin, run);
            continue;
        }
        QGlyphRun part = run;
        part.setGlyphIndexes(run.glyphIndexes().mid(first, last - first));
        part.setPositions(positions.mid(first, last - first));
        painter.drawGlyphRun(origin, part);
    }
}

void CaptionLayout::build(const QByteArray& newText, std::uint16_t layoutFlags, int width,
                          const QFont& font)
{
    layOut(decodeCp932(newText), layoutFlags, width, font);
    valid = true;
    text = newText;
    flags = layoutFlags;
    wrapWidth = width;
}

void CaptionLayout::layOut(const QString& decoded, std::uint16_t buildFlags, int width,
                           const QFont& font)
{
    const QFontMetrics metrics(font);
    lineHeight = metrics.height();
    ascent = metrics.ascent();
    const bool wrap = buildFlags & DT_WORDBREAK;
    m_option = QTextOption();
    m_option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    if (buildFlags & DT_EXPANDTABS)
        m_option.setTabStopDistance(kTabStopChars * metrics.averageCharWidth());

    ChunkMap previous;
    previous.swap(m_chunks);
    m_blocks.clear();
    lines.clear();
    m_extendable = false;
    extendedFrom = 0;
    int widest = 0;
    const std::vector<DisplayLine> sources = displayLines(decoded, !(buildFlags & DT_NOPREFIX));
    for (const DisplayLine& source : sources) {
        // Tab stops count from the start of the line, so a line with tabs stays whole.
        if (wrap || source.text.contains(u'\t')) {
            widest = qMax(widest, shapeWrapped(source.text, source.underlined, width, font));
            continue;
        }
        Line line;
        appendChunks(line, source.text, source.underlined, 0, &previous, font);
        widest = qMax(widest, line.width);
        lines.push_back(std::move(line));
    }
    size = QSize(widest, int(lines.size()) * lineHeight);
    keepSomeChunks(previous);
    if (sources.size() == 1 && !wrap && !sources.front().text.contains(u'\t')) {
        m_extendable = true;
        m_lineText = sources.front().text;
        m_lineUnderlined = sources.front().underlined;
        m_pendingPrefix = !(buildFlags & DT_NOPREFIX) && endsInPendingPrefix(decoded);
    }
}

// Shapes a line as one block, wrapped within width or (with tabs) not at all; returns the
// width of its widest line.
int CaptionLayout::shapeWrapped(const QString& part, const QList<int>& underlined, int width,
                                const QFont& font)
{
    const bool wrap = m_option.wrapMode() != QTextOption::NoWrap;
    const std::shared_ptr<Block> block
        = shapeBlock(part, underlined, wrap ? width : kUnboundedWidth, font);
    int widest = 0;
    for (int i = 0; i < block->lineCount(); ++i) {
        const QTextLine line = block->lineAt(i);
        const int lineWidth = qCeil(line.naturalTextWidth());
        lines.push_back(
            {{{line, 0, line.naturalTextWidth(), std::make_shared<Glyphs>()}}, lineWidth});
        widest = qMax(widest, lineWidth);
    }
    m_blocks.push_back(block);
    return widest;
}

// A label whose caption is one character at a time (the moving character) meets the same few
// characters again and again: a few chunks that left the text stay.
void CaptionLayout::keepSomeChunks(const ChunkMap& previous)
{
    for (auto chunk = previous.cbegin(); chunk != previous.cend(); ++chunk) {
        if (m_chunks.size() >= kKeptChunks)
            break;
        m_chunks.insert(chunk.key(), chunk.value());
    }
}

std::shared_ptr<CaptionLayout::Block> CaptionLayout::shapeBlock(const QString& part,
                                                                const QList<int>& underlined,
                                                                qreal lineWidth, const QFont& font)
{
    ++m_shaped;
    auto block = std::make_shared<Block>(part, font);
    block->setTextOption(m_option);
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
QString CaptionLayout::chunkKey(const QString& text, const QList<int>& underlined, qsizetype start,
                                QList<int>* local)
{
    QString key = text.mid(start, ChunkChars);
    for (int at : underlined) {
        if (at >= start && at < start + ChunkChars) {
            key.append(QChar(0xFFFF)).append(QChar(char16_t(at - start)));
            if (local)
                local->append(int(at - start));
        }
    }
    return key;
}

// Shapes the chunks of an unwrapped line from the one that starts at character from (a
// multiple of the chunk length), after the pieces that the line already has.
void CaptionLayout::appendChunks(Line& line, const QString& lineText, const QList<int>& underlined,
                                 qsizetype from, const ChunkMap* previous, const QFont& font)
{
    qreal x = line.pieces.empty() ? 0 : pieceEnd(line.pieces.back());
    for (qsizetype start = from; start < qMax<qsizetype>(lineText.size(), 1); start += ChunkChars) {
        QList<int> local;
        const QString key = chunkKey(lineText, underlined, start, &local);
        std::shared_ptr<Block> block = m_chunks.value(key);
        if (!block && previous)
            block = previous->value(key);
        if (!block)
            block = shapeBlock(lineText.mid(start, ChunkChars), local, kUnboundedWidth, font);
        m_chunks.insert(key, block);
        m_blocks.push_back(block);
        const QTextLine shaped = block->lineAt(0);
        line.pieces.push_back({shaped, x, shaped.naturalTextWidth(), block->glyphs});
        x += shaped.naturalTextWidth();
    }
    line.width = qCeil(x);
}

// Adds the decoded characters to the line as drawn, resolving accelerator prefixes as
// displayLines does.
void CaptionLayout::appendLineText(const QByteArray& added)
{
    const bool prefix = !(flags & DT_NOPREFIX);
    for (const QChar c : decodeCp932(added)) {
        if (m_pendingPrefix) {
            m_pendingPrefix = false;
            if (c != u'&')
                m_lineUnderlined.append(int(m_lineText.size()));
            m_lineText.append(c);
        } else if (prefix && c == u'&') {
            m_pendingPrefix = true;
        } else {
            m_lineText.append(c);
        }
    }
}

int CaptionLayout::widthAtLeast(const QByteArray& newText, std::uint16_t layoutFlags,
                                int width) const
{
    if (!valid || flags != layoutFlags || wrapWidth != width)
        return 0;
    if (newText == text)
        return size.width();
    // The same test as extend()'s, with one comparison of the bytes they share.
    if (!m_extendable || newText.size() <= text.size() || !newText.startsWith(text)
        || !startsCharacter(newText, text.size()))
        return 0;
    const QByteArrayView added = QByteArrayView(newText).sliced(text.size());
    if (added.contains('\r') || added.contains('\n') || added.contains('\t'))
        return 0;
    // extend() keeps these chunks as they are and adds pieces of no negative width after them.
    const qsizetype whole = m_lineText.size() / ChunkChars;
    if (whole == 0)
        return 0;
    return qCeil(pieceEnd(lines.front().pieces.at(std::size_t(whole) - 1)));
}

bool CaptionLayout::extend(const QByteArray& newText, const QFont& font)
{
    if (!valid || !m_extendable || newText.size() <= text.size()
        || CaptionDifference(text, newText) != text.size())
        return false;
    const QByteArray added = newText.sliced(text.size());
    if (added.contains('\r') || added.contains('\n') || added.contains('\t'))
        return false;

    // Every complete chunk stays; the last one, if partial, is shaped again with what follows.
    const qsizetype oldLength = m_lineText.size();
    const qsizetype firstChanged = oldLength / ChunkChars;
    Line& line = lines.front();
    for (std::size_t i = firstChanged; i < line.pieces.size(); ++i) {
        // A chunk that no piece uses any more is kept for later only while there is room: a
        // line that is revealed again (a short text shown over and over) then shapes nothing.
        if (m_blocks[i].use_count() == 2 && m_chunks.size() > kKeptChunks)
            m_chunks.remove(
                chunkKey(m_lineText, m_lineUnderlined, qsizetype(i) * ChunkChars, nullptr));
    }
    // The partial chunk, to compare with its successor below.
    const std::shared_ptr<Block> partial
        = oldLength % ChunkChars ? m_blocks[firstChanged] : nullptr;
    const Piece partialPiece = partial ? line.pieces[firstChanged] : Piece {};
    line.pieces.resize(firstChanged);
    m_blocks.resize(firstChanged);
    changedFromX = line.pieces.empty() ? 0 : int(std::floor(pieceEnd(line.pieces.back())));

    appendLineText(added);
    appendChunks(line, m_lineText, m_lineUnderlined, firstChanged * ChunkChars, nullptr, font);
    // Its characters usually keep their glyphs and places; then only what follows changes.
    // The glyphs compared are those that the pieces draw with.
    const bool kept = partial && partial != m_blocks[firstChanged]
        && beginsWith(glyphsOf(line.pieces[firstChanged]).runs, glyphsOf(partialPiece).runs);
    if (kept)
        changedFromX = int(std::floor(pieceEnd(partialPiece)));
    // Only glyphs added after the same glyphs are measured by their boxes; glyphs shaped
    // anew may have left ink anywhere in their piece.
    changedInkFromX = changedFromX - inkMargin();
    if (kept || !partial) {
        const std::optional<qreal> ink
            = addedInkLeft(line, firstChanged, kept ? &glyphsOf(partialPiece).runs : nullptr);
        if (ink)
            changedInkFromX = int(qMin(qreal(changedFromX), std::floor(*ink) - kInkSlack));
    }
    size = QSize(line.width, lineHeight);
    text = newText;
    return true;
}
