// The shadow label's rendered caption, kept in square tiles at the pixel ratio of the device
// painted on, so text and shadow are drawn at the device's resolution, never scaled up. A tile
// is rendered when a part of it is first painted and then only copied (a caption that grew at
// its end renders only what changed); all of them together stay within a byte limit, those out of
// the painted area going first. The cache does not know what it renders: the label hands it a
// function that paints the caption.
#pragma once

#include <QHash>
#include <QImage>
#include <QRect>
#include <functional>

class QPainter;

class TileCache {
public:
    // Tiles are squares of this many pixels: a 4,096-byte caption is some 40,000 pixels long,
    // and the panel shows a few hundred of them.
    static constexpr int TileSize = 256;
    // Paints what a tile shows, in the label's coordinates; the painter is clipped to the tile.
    using Render = std::function<void(QPainter&)>;

    explicit TileCache(qsizetype limit) : m_limit(limit) { }

    qsizetype limit() const { return m_limit; }
    // Bytes of rendered tiles held, never above limit().
    qsizetype bytes() const { return m_bytes; }
    qsizetype count() const { return m_tiles.size(); }

    // Copies the part of bounds within area onto the painter, rendering the tiles that are not
    // held yet at the pixel ratio dpr (tiles of another ratio are dropped first).
    void draw(QPainter& painter, const QRect& area, const QRect& bounds, qreal dpr,
              const Render& render);
    // Drops what the tiles show from x on: tiles that start there or beyond go, and a tile
    // across x keeps its pixels left of it and renders only the rest when next drawn (a
    // caption that grew at its end, a character at a time).
    void dropFrom(int x);
    void clear();

private:
    struct Tile {
        QImage image;
        QRect rect; // what image shows, in the label's coordinates, from its left edge
        int validTo = 0; // the pixels left of this x are current
    };

    static QRect tileRect(quint64 id);
    static QSize imageSize(quint64 id, const QRect& rect, qreal dpr);
    Tile renderTile(quint64 id, const QRect& rect, qreal dpr, const Render& render) const;
    void renderRest(Tile& tile, quint64 id, const QRect& rect, qreal dpr,
                    const Render& render) const;
    void makeRoom(qsizetype bytes, const QRect& area);

    QHash<quint64, Tile> m_tiles; // by row << 32 | column
    QRect m_extent; // the squares of the tiles made since the last clear
    qsizetype m_bytes = 0;
    qsizetype m_limit;
    qreal m_dpr = 0;
};
