#include "widgets/directstrip.h"

#include "widgets/sightwatch.h"
#include "widgets/windowsystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegion>
#include <QSysInfo>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#ifdef PIMMSG_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

// One line per move drawn straight, beside Qt's own log of its paints (qt.widgets.painting);
// off unless asked for (pimmsg.painting.info=true).
Q_LOGGING_CATEGORY(lcDirect, "pimmsg.painting", QtWarningMsg)

namespace {

// A piece of the picture holds at most this many pixels (1 MiB), drawn ahead along the move: a
// line wider than the strip is drawn some thousand pixels at a time, never whole.
constexpr int PicturePixels = 256 * 1024;
// What a move may bring into view at once; more is a jump, which Qt paints better.
constexpr int RevealedPixels = 64 * 1024;
// Pixels per PutImage, well below the least request size that X allows (256 KiB).
constexpr int PutPixels = 16 * 1024;

// What is left of a rectangle when another is cut out of it: at most four rectangles, the band
// above the cut, the one below it and the two beside it. (QRegion would do, at a few allocations
// per tick.)
struct Rects {
    std::array<QRect, 4> items;
    int count = 0;

    const QRect* begin() const { return items.data(); }
    const QRect* end() const { return items.data() + count; }
    bool isEmpty() const { return count == 0; }
    void add(const QRect& rect)
    {
        if (!rect.isEmpty())
            items[std::size_t(count++)] = rect;
    }
    int pixels() const
    {
        int sum = 0;
        for (const QRect& rect : *this)
            sum += rect.width() * rect.height();
        return sum;
    }
    QRect bounds() const
    {
        QRect all;
        for (const QRect& rect : *this)
            all |= rect;
        return all;
    }
};

Rects minus(const QRect& whole, const QRect& cut)
{
    Rects left;
    const QRect inside = whole & cut;
    if (inside.isEmpty()) {
        left.add(whole);
        return left;
    }
    left.add(QRect(whole.left(), whole.top(), whole.width(), inside.top() - whole.top()));
    left.add(
        QRect(whole.left(), inside.bottom() + 1, whole.width(), whole.bottom() - inside.bottom()));
    left.add(QRect(whole.left(), inside.top(), inside.left() - whole.left(), inside.height()));
    left.add(
        QRect(inside.right() + 1, inside.top(), whole.right() - inside.right(), inside.height()));
    return left;
}

#ifdef PIMMSG_HAVE_XCB
// The depth of a true-colour visual with 8 bits each of red, green and blue (in that order from
// the top), or 0 for any other.
std::uint8_t rgbDepthOf(const xcb_setup_t* setup, xcb_visualid_t visual)
{
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                const xcb_visualtype_t* const type = v.data;
                if (type->visual_id != visual)
                    continue;
                const bool rgb = type->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                    && type->red_mask == 0xff0000 && type->green_mask == 0xff00
                    && type->blue_mask == 0xff;
                return rgb ? d.data->depth : 0;
            }
        }
    }
    return 0;
}

// Whether an image of that depth takes one 32-bit word per pixel, rows unpadded.
bool wordPerPixel(const xcb_setup_t* setup, std::uint8_t depth)
{
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth)
            return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    }
    return false;
}
#endif

} // namespace

// The X side: the connection, the window that was checked and the graphics context made for it.
struct DirectStrip::Native {
#ifdef PIMMSG_HAVE_XCB
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    bool fit = false; // the window's visual takes QImage::Format_RGB32 pixels as they are
    std::uint8_t depth = 0;
    xcb_gcontext_t gc = 0;
    std::uint8_t gcDepth = 0;
    std::uint32_t foreground = 0;
    std::vector<std::uint32_t> packed; // the rows of one PutImage

    ~Native()
    {
        freeGc();
    }

    bool alive() const
    {
        return connection && !xcb_connection_has_error(connection);
    }

    void freeGc()
    {
        // The connection goes with the application, after its windows.
        if (gc != 0 && qGuiApp && alive())
            xcb_free_gc(connection, gc);
        gc = 0;
    }

    // Whether the window's pixels are 32-bit words 0x00RRGGBB in the client's byte order, as
    // the pictures are; asked once per window.
    bool takes(xcb_window_t id)
    {
        if (id == window)
            return fit;
        window = id;
        fit = readVisual(id);
        if (fit && (gc == 0 || gcDepth != depth)) {
            freeGc();
            gc = xcb_generate_id(connection);
            const std::uint32_t noExposures = 0;
            // No GraphicsExpose: a copy within a window that nothing covers loses nothing, and
            // an event per tick would wake the program once more.
            xcb_create_gc(connection, gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
            gcDepth = depth;
            foreground = 0;
        }
        return fit;
    }

    bool readVisual(xcb_window_t id)
    {
        xcb_get_window_attributes_reply_t* const attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, id), nullptr);
        if (!attributes)
            return false;
        const xcb_visualid_t visual = attributes->visual;
        std::free(attributes);
        const xcb_setup_t* const setup = xcb_get_setup(connection);
        if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
            return false;
        depth = rgbDepthOf(setup, visual);
        return (depth == 24 || depth == 32) && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST
            && wordPerPixel(setup, depth);
    }

    void copy(const QRect& from, const QPoint& to)
    {
        xcb_copy_area(connection, window, window, gc, std::int16_t(from.x()),
                      std::int16_t(from.y()), std::int16_t(to.x()), std::int16_t(to.y()),
                      std::uint16_t(from.width()), std::uint16_t(from.height()));
    }

    void fill(const Rects& area, const QPoint& offset, QRgb colour)
    {
        const std::uint32_t pixel = depth == 32 ? colour | 0xff000000U : colour & 0xffffffU;
        if (pixel != foreground) {
            xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, &pixel);
            foreground = pixel;
        }
        std::array<xcb_rectangle_t, 4> rects {};
        std::uint32_t count = 0;
        for (const QRect& r : area)
            rects[count++] = {std::int16_t(r.x() + offset.x()), std::int16_t(r.y() + offset.y()),
                              std::uint16_t(r.width()), std::uint16_t(r.height())};
        xcb_poly_fill_rectangle(connection, window, gc, count, rects.data());
    }

    // The part of image at source, put at the window's `at`, in bands of whole rows.
    void put(const QImage& image, const QRect& source, const QPoint& at)
    {
        const int width = source.width();
        const int rowsPerPut = std::max(1, PutPixels / width);
        for (int row = 0; row < source.height(); row += rowsPerPut) {
            const int rows = std::min(rowsPerPut, source.height() - row);
            packed.resize(std::size_t(width) * std::size_t(rows));
            for (int y = 0; y < rows; ++y) {
                const auto* line = reinterpret_cast<const std::uint32_t*>(
                    image.constScanLine(source.y() + row + y));
                std::memcpy(packed.data() + std::size_t(y) * std::size_t(width), line + source.x(),
                            std::size_t(width) * sizeof(std::uint32_t));
            }
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, std::uint16_t(width),
                          std::uint16_t(rows), std::int16_t(at.x()), std::int16_t(at.y() + row), 0,
                          depth, std::uint32_t(packed.size() * sizeof(std::uint32_t)),
                          reinterpret_cast<const std::uint8_t*>(packed.data()));
        }
    }

    void flush()
    {
        xcb_flush(connection);
    }
#endif
};

DirectStrip::DirectStrip(QWidget* window, QWidget* area, const SightWatch* sight)
    : QObject(window), m_window(window), m_area(area), m_sight(sight),
      m_native(std::make_unique<Native>())
{
#ifdef PIMMSG_HAVE_XCB
    m_native->connection = X11Connection();
#endif
    window->installEventFilter(this);
    watchWindowHandle();
}

DirectStrip::~DirectStrip() = default;

DirectStrip::Quiet::Quiet(QWidget* child)
    : m_child(child), m_updatesDisabled(child->testAttribute(Qt::WA_UpdatesDisabled)),
      m_outside(child->testAttribute(Qt::WA_OutsideWSRange))
{
    // Updates off drops the child's own repaints; outside the window system's range, a new place
    // or size is taken without Qt copying or marking anything. Neither is passed to children.
    child->setAttribute(Qt::WA_UpdatesDisabled, true);
    child->setAttribute(Qt::WA_OutsideWSRange, true);
}

DirectStrip::Quiet::~Quiet()
{
    m_child->setAttribute(Qt::WA_OutsideWSRange, m_outside);
    m_child->setAttribute(Qt::WA_UpdatesDisabled, m_updatesDisabled);
}

void DirectStrip::watchWindowHandle()
{
    // The exposures come to the window's QWindow, which Qt makes when the window is first
    // shown and may make anew.
    if (QWindow* handle = m_window ? m_window->windowHandle() : nullptr)
        handle->installEventFilter(this);
}

bool DirectStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            watchWindowHandle();
    } else if (event->type() == QEvent::Expose && m_window && watched == m_window->windowHandle()) {
        // Qt shows an exposed part from its backing store: those pixels must be current.
        Resync();
    }
    return QObject::eventFilter(watched, event);
}

void DirectStrip::Resync()
{
    if (!m_stale)
        return;
    m_stale = false;
    const QRect stale = m_staleRect;
    m_staleRect = QRect();
    markForQt(stale);
}

// Qt paints an opaque child only where the child itself is marked, never for its parent.
void DirectStrip::markForQt(const QRect& inArea)
{
    if (!m_area)
        return;
    m_area->update(inArea);
    for (QObject* object : m_area->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->geometry().intersects(inArea))
            child->update(inArea.translated(-child->pos()) & child->rect());
    }
}

void DirectStrip::MarkForQt(QWidget* child, const QRect& part, const QRect& before)
{
    if (!part.isEmpty())
        child->update(part);
    else
        markForQt(before | child->geometry());
}

void DirectStrip::markStale(const QRect& inArea)
{
    m_stale = true;
    m_staleRect |= inArea;
}

bool DirectStrip::OnX11() const
{
#ifdef PIMMSG_HAVE_XCB
    return m_native->alive();
#else
    return false;
#endif
}

bool DirectStrip::usable(const QWidget* child) const
{
#ifdef PIMMSG_HAVE_XCB
    if (!m_native->alive() || !m_window || !m_area || !m_sight || !m_sight->Seen()
        || !m_sight->Unobscured() || child->parentWidget() != m_area || !child->isVisible()
        || !m_window->updatesEnabled() || !m_area->updatesEnabled()
        || !qFuzzyCompare(m_window->devicePixelRatio(), 1.0))
        return false;
    const QWindow* const handle = m_window->windowHandle();
    return handle && handle->handle() && m_native->takes(xcb_window_t(handle->winId()));
#else
    Q_UNUSED(child);
    return false;
#endif
}

// Just uncovered: the window is painted whole the Qt way first, whether or not its exposure has
// come, so that what is drawn straight afterwards lies among the pixels that belong there.
bool DirectStrip::caughtUp()
{
    if (m_sight->Uncoverings() == m_uncoverings)
        return true;
    m_uncoverings = m_sight->Uncoverings();
    m_stale = false;
    m_staleRect = QRect();
    markForQt(m_area->rect());
    return false;
}

// The area's rectangle cut by each ancestor's up to the window, in the area's coordinates.
QRect DirectStrip::reachableArea() const
{
    QRect reach = m_area->rect();
    QPoint offset;
    for (const QWidget* w = m_area; w != m_window && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        reach &= w->parentWidget()->rect().translated(-offset);
    }
    return reach;
}

// Whether a widget that Qt stacks above the area (or above one of its ancestors) lies over rect.
bool DirectStrip::overlapped(const QRect& inArea) const
{
    QRect rect = inArea;
    for (const QWidget* w = m_area; w != m_window; w = w->parentWidget()) {
        const QWidget* const parent = w->parentWidget();
        if (!parent)
            return true;
        rect.translate(w->pos());
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size();
             ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
            if (sibling && !sibling->isWindow() && sibling->isVisible()
                && sibling->geometry().intersects(rect))
                return true;
        }
    }
    return false;
}

// The child as Qt paints it over backdrop, at least its part `part` (in its coordinates). A new
// piece reaches from there along the way that the move brings the child into view.
const QImage& DirectStrip::pictureOf(QWidget* child, const QRect& part, const QPoint& delta,
                                     const QColor& backdrop, quint64 looks)
{
    Picture& picture = m_picture;
    if (picture.child == child && picture.looks == looks && picture.rect.contains(part))
        return picture.image;
    // Across the move it spans what this move brings into view: a wide line that moves up
    // needs only the columns the strip shows of it.
    QRect rect = part;
    if (delta.x() != 0) {
        const int reach = std::max(part.width(), PicturePixels / std::max(1, part.height()));
        rect = delta.x() < 0 ? QRect(part.left(), part.top(), reach, part.height())
                             : QRect(part.right() + 1 - reach, part.top(), reach, part.height());
    } else {
        const int reach = std::max(part.height(), PicturePixels / std::max(1, part.width()));
        rect = delta.y() < 0 ? QRect(part.left(), part.top(), part.width(), reach)
                             : QRect(part.left(), part.bottom() + 1 - reach, part.width(), reach);
    }
    rect = (rect & child->rect()) | part;
    picture.child = child;
    picture.looks = looks;
    picture.rect = rect;
    picture.image = QImage(rect.size(), QImage::Format_RGB32);
    picture.image.fill(backdrop);
    child->render(&picture.image, QPoint(), QRegion(rect), QWidget::RenderFlags());
    return picture.image;
}

bool DirectStrip::Shift(QWidget* child, const QPoint& to, const QColor& backdrop, quint64 looks)
{
#ifdef PIMMSG_HAVE_XCB
    if (!usable(child) || !caughtUp())
        return false;
    const QRect from = child->geometry();
    const QRect next(to, from.size());
    const QPoint delta = to - from.topLeft();
    const QRect reach = reachableArea();
    if (delta.isNull() || reach.isEmpty() || overlapped(reach & (from | next)))
        return false;
    // What the copy takes along, where it lands; what the move brings into view; what it leaves.
    const QRect landed = (from & reach).translated(delta) & reach;
    const Rects revealed = minus(next & reach, landed);
    const Rects cleared = minus(from & reach, next);
    if (revealed.pixels() > RevealedPixels)
        return false;
    const QImage* picture = nullptr;
    if (!revealed.isEmpty())
        picture = &pictureOf(child, revealed.bounds().translated(-to), delta, backdrop, looks);

    {
        // Qt takes the new place without painting or copying anything: the window shows it below.
        const Quiet quiet(child);
        child->move(to);
    }

    const QPoint offset = m_area->mapTo(m_window, QPoint());
    if (!landed.isEmpty())
        m_native->copy(landed.translated(offset - delta), landed.topLeft() + offset);
    if (!cleared.isEmpty())
        m_native->fill(cleared, offset, backdrop.rgb());
    for (const QRect& rect : revealed)
        m_native->put(*picture, rect.translated(-to - m_picture.rect.topLeft()),
                      rect.topLeft() + offset);
    m_unflushed = true;
    qCInfo(lcDirect) << "Shifting" << child << "to" << to << "straight onto the window";
    markStale((from | next) & reach);
    ++m_drawn;
    return true;
#else
    Q_UNUSED(child);
    Q_UNUSED(to);
    Q_UNUSED(backdrop);
    Q_UNUSED(looks);
    return false;
#endif
}

void DirectStrip::Flush()
{
#ifdef PIMMSG_HAVE_XCB
    if (std::exchange(m_unflushed, false) && m_native->alive())
        m_native->flush();
#endif
}

bool DirectStrip::MayDraw(const QWidget* child, const QRect& within)
{
    if (!usable(child) || !caughtUp())
        return false;
    const QRect reach = reachableArea();
    return !reach.isEmpty() && !overlapped(reach & within);
}

bool DirectStrip::Draw(QWidget* child, const QRect& part, const QColor& backdrop,
                       const PaintPart& paint)
{
#ifdef PIMMSG_HAVE_XCB
    if (!usable(child))
        return false;
    const QRect shown = (part & child->rect()).translated(child->pos()) & reachableArea();
    // Out of view (a line grown past the panel's edge) there is nothing to draw.
    if (shown.isEmpty())
        return true;
    if (shown.width() * shown.height() > RevealedPixels || overlapped(shown))
        return false;
    // One picture, grown as needed, and a painter kept on it from tick to tick: beginning a
    // paint costs more than the character's cells.
    if (m_part.width() < shown.width() || m_part.height() < shown.height()) {
        m_partPainter.reset();
        m_part = QImage(m_part.size().expandedTo(shown.size()), QImage::Format_RGB32);
    }
    if (!m_partPainter)
        m_partPainter = std::make_unique<QPainter>(&m_part);
    const QRect used(QPoint(), shown.size());
    // Not QWidget::render, which first sends every pending move and resize of the child's
    // family: several times what painting a character costs.
    QPainter& painter = *m_partPainter;
    painter.resetTransform();
    painter.fillRect(used, backdrop);
    painter.translate(-(shown.topLeft() - child->pos()));
    paint(painter, shown.translated(-child->pos()));
    m_native->put(m_part, used, shown.topLeft() + m_area->mapTo(m_window, QPoint()));
    m_unflushed = true;
    qCInfo(lcDirect) << "Drawing" << shown << "of" << child << "straight onto the window";
    markStale(shown);
    ++m_drawn;
    return true;
#else
    Q_UNUSED(child);
    Q_UNUSED(part);
    Q_UNUSED(backdrop);
    Q_UNUSED(paint);
    return false;
#endif
}
