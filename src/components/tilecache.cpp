#include "components/tilecache.h"

#include <QPainter>

namespace {

quint64 tileId(int row, int column)
{
    return quint64(row) << 32 | quint32(column);
}

} // namespace

QRect TileCache::tileRect(quint64 id)
{
    const int row = int(id >> 32);
    const int column = int(quint32(id));
    return {column * TileSize, row * TileSize, TileSize, TileSize};
}

void TileCache::draw(QPainter& painter, const QRect& area, const QRect& bounds, qreal dpr,
                     const Render& render)
{
    if (dpr != m_dpr) {
        clear();
        m_dpr = dpr;
    }
    const QRect part = area & bounds;
    if (part.isEmpty())
        return;
    for (int row = part.top() / TileSize; row <= part.bottom() / TileSize; ++row) {
        for (int column = part.left() / TileSize; column <= part.right() / TileSize; ++column) {
            const quint64 id = tileId(row, column);
            const QRect rect = tileRect(id) & bounds;
            auto tile = m_tiles.find(id);
            if (tile == m_tiles.end()) {
                const QSize pixels = rect.size() * dpr;
                makeRoom(qsizetype(pixels.width()) * pixels.height() * 4, part);
                tile = m_tiles.insert(id, renderTile(rect, dpr, render));
                m_bytes += tile->sizeInBytes();
            }
            const QRect piece = rect & part;
            const QPointF source = QPointF(piece.topLeft() - rect.topLeft()) * dpr;
            painter.drawImage(QRectF(piece), *tile, QRectF(source, QSizeF(piece.size()) * dpr));
        }
    }
}

// One tile: what render paints, over transparency.
QImage TileCache::renderTile(const QRect& rect, qreal dpr, const Render& render) const
{
    QImage tile(rect.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.translate(-rect.topLeft());
    painter.setClipRect(rect);
    render(painter);
    return tile;
}

void TileCache::dropFrom(int x)
{
    for (auto tile = m_tiles.begin(); tile != m_tiles.end();) {
        if (tileRect(tile.key()).left() + TileSize > x) {
            m_bytes -= tile->sizeInBytes();
            tile = m_tiles.erase(tile);
        } else {
            ++tile;
        }
    }
}

void TileCache::clear()
{
    m_tiles.clear();
    m_bytes = 0;
}

// Keeps the tiles within the limit: those out of the paint's area go first (a line that has
// scrolled by), and all of them only when the area alone needs more.
void TileCache::makeRoom(qsizetype bytes, const QRect& area)
{
    if (m_bytes + bytes <= m_limit)
        return;
    for (auto tile = m_tiles.begin(); tile != m_tiles.end();) {
        if (!tileRect(tile.key()).intersects(area)) {
            m_bytes -= tile->sizeInBytes();
            tile = m_tiles.erase(tile);
        } else {
            ++tile;
        }
    }
    if (m_bytes + bytes > m_limit)
        clear();
}
