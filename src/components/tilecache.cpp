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

// The pixels of a tile's picture for rect, its part in view: as wide as the rest of its square,
// so that a caption that grows a character at a time widens its last tile without a new picture.
QSize TileCache::imageSize(quint64 id, const QRect& rect, qreal dpr)
{
    return QSize(tileRect(id).right() + 1 - rect.left(), rect.height()) * dpr;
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
            const QSize pixels = imageSize(id, rect, dpr);
            const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4;
            auto tile = m_tiles.find(id);
            if (tile != m_tiles.end() && tile->validTo <= rect.right()) {
                const qsizetype before = tile->image.sizeInBytes();
                if (m_bytes - before + bytes <= m_limit) {
                    renderRest(*tile, id, rect, dpr, render);
                    m_bytes += tile->image.sizeInBytes() - before;
                } else {
                    // No room to grow it in place: it is made anew once room is made.
                    m_bytes -= before;
                    m_tiles.erase(tile);
                    tile = m_tiles.end();
                }
            }
            if (tile == m_tiles.end()) {
                makeRoom(bytes, part);
                tile = m_tiles.insert(id, renderTile(id, rect, dpr, render));
                m_bytes += tile->image.sizeInBytes();
                m_extent |= tileRect(id);
            }
            const QRect piece = rect & part;
            const QPointF source = QPointF(piece.topLeft() - tile->rect.topLeft()) * dpr;
            painter.drawImage(QRectF(piece), tile->image,
                              QRectF(source, QSizeF(piece.size()) * dpr));
        }
    }
}

// One tile: what render paints, over transparency.
TileCache::Tile TileCache::renderTile(quint64 id, const QRect& rect, qreal dpr,
                                      const Render& render) const
{
    Tile tile {QImage(imageSize(id, rect, dpr), QImage::Format_ARGB32_Premultiplied), rect,
               rect.right() + 1};
    tile.image.setDevicePixelRatio(dpr);
    tile.image.fill(Qt::transparent);
    QPainter painter(&tile.image);
    painter.translate(-rect.topLeft());
    painter.setClipRect(rect);
    render(painter);
    return tile;
}

// Renders a tile's stale part from validTo on, at the size the tile now has; what lies left
// of it is kept. A tile whose top or height changed is rendered whole.
void TileCache::renderRest(Tile& tile, quint64 id, const QRect& rect, qreal dpr,
                           const Render& render) const
{
    if (rect.top() != tile.rect.top() || rect.height() != tile.rect.height()
        || rect.left() != tile.rect.left()) {
        tile = renderTile(id, rect, dpr, render);
        return;
    }
    if (rect.width() != tile.rect.width()) {
        // A caption that grows a character at a time widens its last tile at every step, within
        // the picture: what lies beyond the old edge is rendered below.
        tile.validTo = qMin(tile.validTo, tile.rect.right() + 1);
        tile.rect = rect;
    }
    const QRect stale(tile.validTo, rect.top(), rect.right() + 1 - tile.validTo, rect.height());
    QPainter painter(&tile.image);
    painter.translate(-rect.topLeft());
    painter.setClipRect(stale);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(stale, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    render(painter);
    tile.validTo = rect.right() + 1;
}

void TileCache::dropFrom(int x)
{
    if (m_extent.isEmpty() || x > m_extent.right())
        return;
    // Only the columns from x on, in the rows that hold tiles: a caption that grows drops a
    // tile or two at its end, whatever the number of tiles held.
    const int firstColumn = qMax(x, m_extent.left()) / TileSize;
    for (int row = m_extent.top() / TileSize; row <= m_extent.bottom() / TileSize; ++row) {
        for (int column = firstColumn; column <= m_extent.right() / TileSize; ++column) {
            const auto tile = m_tiles.find(tileId(row, column));
            if (tile == m_tiles.end())
                continue;
            if (tileRect(tile.key()).left() >= x) {
                m_bytes -= tile->image.sizeInBytes();
                m_tiles.erase(tile);
            } else {
                tile->validTo = qMin(tile->validTo, x);
            }
        }
    }
}

void TileCache::clear()
{
    m_tiles.clear();
    m_bytes = 0;
    m_extent = QRect();
}

// Keeps the tiles within the limit: those out of the paint's area go first (a line that has
// scrolled by), and all of them only when the area alone needs more.
void TileCache::makeRoom(qsizetype bytes, const QRect& area)
{
    if (m_bytes + bytes <= m_limit)
        return;
    for (auto tile = m_tiles.begin(); tile != m_tiles.end();) {
        if (!tileRect(tile.key()).intersects(area)) {
            m_bytes -= tile->image.sizeInBytes();
            tile = m_tiles.erase(tile);
        } else {
            ++tile;
        }
    }
    if (m_bytes + bytes > m_limit)
        clear();
}
