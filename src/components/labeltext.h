// The shadow label's text layout: a caption broken into lines, shaped once and kept for
// measuring and drawing. It knows nothing of widgets; the label asks it for sizes and hands it
// a painter.
//
// A line that is not wrapped is shaped in short chunks laid side by side: a paint then draws
// only the glyphs in view, and a caption that grows by a character (as the scroll engine builds
// its lines) shapes only its last chunk again, or none when it meets a chunk it shaped before (a
// line revealed again). Code page 932 has no script whose letters join or reorder, so the chunks
// draw what one piece would.
#pragma once

#include <QByteArray>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QColor;
class QFont;
class QPainter;

// DrawText format flags used by RenderCaption.
constexpr std::uint16_t DT_LEFT = 0x0;
constexpr std::uint16_t DT_CENTER = 0x1;
constexpr std::uint16_t DT_RIGHT = 0x2;
constexpr std::uint16_t DT_WORDBREAK = 0x10;
constexpr std::uint16_t DT_EXPANDTABS = 0x40;
constexpr std::uint16_t DT_CALCRECT = 0x400;
constexpr std::uint16_t DT_NOPREFIX = 0x800;

// Where two Shift-JIS captions start to differ: the byte offset of the first character of
// after that is not the same character of before, or the size of the shorter one when one
// begins with the other. Characters are stepped by their lead bytes, so a change in a trail
// byte starts at its lead byte, and a lone lead byte at the end of before that after completes
// counts as changed.
qsizetype CaptionDifference(const QByteArray& before, const QByteArray& after);

class CaptionLayout {
public:
    // Characters per shaped chunk of a line that is not wrapped.
    static constexpr qsizetype ChunkChars = 32;

    // A piece's glyphs, taken from its line when it is first drawn, so that a paint of a few
    // pixels draws only the glyphs there; a chunk keeps them for every piece that shows it.
    // whole: the line must be drawn whole, as text decorations are drawn along its items.
    struct Glyphs {
        QList<QGlyphRun> runs;
        bool whole = false;
        bool made = false;
    };
    struct Piece {
        QTextLine line;
        qreal x = 0; // from the line's start
        qreal width = 0;
        std::shared_ptr<Glyphs> glyphs;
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
    quint64 serial = 0; // changes with every rebuild, so the rendered caption knows it is stale

    // After extend(): the layout it grew from, where its cells started to change, and where
    // its drawing may have (the new glyphs' ink and shadow reach left of their cells).
    quint64 extendedFrom = 0;
    int changedFromX = 0;
    int changedInkFromX = 0;

    // Lays out the Shift-JIS text anew with layoutFlags (DT_WORDBREAK, DT_EXPANDTABS and
    // DT_NOPREFIX), wrapped within width with DT_WORDBREAK. Chunks of the text before that
    // the new one also has are taken over, not shaped again.
    void build(const QByteArray& newText, std::uint16_t layoutFlags, int width, const QFont& font);
    // Lays out newText, this layout's text with more characters at its end, shaping only the
    // last chunk again; false when it must be built afresh instead.
    bool extend(const QByteArray& newText, const QFont& font);
    // A width that newText, this layout's text with more characters at its end, takes at
    // least, found without shaping anything: that of the chunks it keeps whole. 0 when the
    // layout cannot tell (another text, wrapped or tabbed lines, other options).
    int widthAtLeast(const QByteArray& newText, std::uint16_t layoutFlags, int width) const;
    // Forgets the shaped chunks, as for another font.
    void dropChunks() { m_chunks.clear(); }

    // Chunks and blocks shaped so far, and glyphs handed to a painter (a piece drawn whole by
    // its line counts all of its glyphs), for telling what a change or a paint cost.
    qsizetype shapedCount() const { return m_shaped; }
    qsizetype drawnGlyphCount() const { return m_drawnGlyphs; }
    // Glyphs may reach a little beyond their advance box (italics, bearings, underlines).
    int inkMargin() const { return lineHeight / 4 + 2; }

    int lineLeft(const Line& line, const QRect& rect, std::uint16_t drawFlags) const;
    // The box that the lines take when drawn into rect.
    QRect textBox(const QRect& rect, std::uint16_t drawFlags) const;
    // Draws the lines in view into rect, clipped to it, in one colour.
    void draw(QPainter& painter, const QRect& rect, std::uint16_t drawFlags,
              const QColor& color) const;

private:
    // Shaped text and the glyphs of its one line when it is a chunk.
    class Block : public QTextLayout {
    public:
        using QTextLayout::QTextLayout;
        std::shared_ptr<Glyphs> glyphs = std::make_shared<Glyphs>();
    };
    using ChunkMap = QHash<QString, std::shared_ptr<Block>>;

    int shapeWrapped(const QString& part, const QList<int>& underlined, int width,
                     const QFont& font);
    void keepSomeChunks(const ChunkMap& previous);
    void layOut(const QString& decoded, std::uint16_t buildFlags, int width, const QFont& font);
    void appendChunks(Line& line, const QString& lineText, const QList<int>& underlined,
                      qsizetype from, const ChunkMap* previous, const QFont& font);
    void appendLineText(const QByteArray& added);
    static const Glyphs& glyphsOf(const Piece& piece);
    // How far left the glyphs of the pieces from first on may draw, by their font's boxes,
    // leaving out those that kept (the runs the first piece began with) already drew: infinity
    // for glyphs without ink, nothing when a run draws lines across its glyphs, which no box
    // holds.
    static std::optional<qreal> addedInkLeft(const Line& line, std::size_t first,
                                             const QList<QGlyphRun>* kept);
    void drawPiece(QPainter& painter, const Piece& piece, const QPointF& origin,
                   const QRectF& visible) const;
    std::shared_ptr<Block> shapeBlock(const QString& part, const QList<int>& underlined,
                                      qreal lineWidth, const QFont& font);
    static QString chunkKey(const QString& text, const QList<int>& underlined, qsizetype start,
                            QList<int>* local);

    // The shaped text that the lines refer to; chunks are kept by their text and underlines so
    // that the next rebuild can take them over.
    std::vector<std::shared_ptr<Block>> m_blocks;
    ChunkMap m_chunks;
    QTextOption m_option;
    qsizetype m_shaped = 0;
    mutable qsizetype m_drawnGlyphs = 0;

    // What a caption that grows at its end needs to be laid out from where it was: set when
    // the text is one chunked line (no wrapping, no tab, no line break).
    bool m_extendable = false;
    QString m_lineText; // the line as drawn, and the characters that it underlines
    QList<int> m_lineUnderlined;
    bool m_pendingPrefix = false; // the text ends in an ampersand that awaits its character
};
