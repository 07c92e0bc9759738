// The placement record over a Qt top-level widget. Qt keeps the restored geometry of a
// maximised or minimised window as its client rectangle (normalGeometry); the record holds the
// outer frame, so the frame margins are added and taken off again. Before a window is shown
// there is no frame yet, and a borderless window never has one: the margins are then zero.
#include "widgets/windowplacement.h"

#include "widgets/windowsystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint32_t WPF_RESTORETOMAXIMIZED = 0x2;

// The record's minimised and maximised positions have no counterpart here; the window keeps
// what it was given, so that reading the record back gives the same values.
constexpr char MinPositionProperty[] = "pimmsgPlacementMinPosition";
constexpr char MaxPositionProperty[] = "pimmsgPlacementMaxPosition";
// The user's record where the window system reports no position: the restored frame, the show
// command and flags, and whether the user changed them.
constexpr char UserFrameProperty[] = "pimmsgPlacementUserFrame";
constexpr char UserShowProperty[] = "pimmsgPlacementUserShow";
constexpr char UserFlagsProperty[] = "pimmsgPlacementUserFlags";
constexpr char UserChangedProperty[] = "pimmsgPlacementUserChanged";

// Where the window manager put the window in place of the position applied (a compositor's
// X11 window manager that places every new window itself), and the position applied.
constexpr char PlacedByManagerProperty[] = "pimmsgPlacementPlacedByManager";
constexpr char AppliedPositionProperty[] = "pimmsgPlacementAppliedPosition";

// Coordinates beyond this are no position on any screen; keeping within it avoids overflow.
constexpr std::int64_t CoordinateLimit = 1 << 24;

constexpr Qt::WindowStates SizeStates
    = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

QMargins frameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        return QMargins();
    return margins;
}

POINT storedPoint(const QWidget* window, const char* property)
{
    const QVariant value = window->property(property);
    if (!value.canConvert<QPoint>())
        return POINT {-1, -1};
    const QPoint point = value.toPoint();
    return POINT {point.x(), point.y()};
}

int clampCoordinate(std::int64_t value)
{
    return int(std::clamp(value, -CoordinateLimit, CoordinateLimit));
}

QRect virtualDesktop()
{
    QRect desktop;
    if (qGuiApp) {
        for (const QScreen* screen : QGuiApplication::screens())
            desktop |= screen->geometry();
    }
    return desktop;
}

std::int64_t distance(const QRect& a, const QRect& b)
{
    const std::int64_t dx = std::max<std::int64_t>(
        {0, std::int64_t(b.left()) - a.right(), std::int64_t(a.left()) - b.right()});
    const std::int64_t dy = std::max<std::int64_t>(
        {0, std::int64_t(b.top()) - a.bottom(), std::int64_t(a.top()) - b.bottom()});
    return dx * dx + dy * dy;
}

// A frame that lies wholly outside every screen (a monitor that is gone) is moved onto the
// nearest one, within its available area as far as it fits.
QRect keepReachable(QRect frame)
{
    if (!qGuiApp)
        return frame;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* nearest = nullptr;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const QScreen* screen : screens) {
        if (screen->geometry().intersects(frame))
            return frame;
        const std::int64_t d = distance(screen->geometry(), frame);
        if (d < best) {
            best = d;
            nearest = screen;
        }
    }
    if (!nearest)
        return frame;
    const QRect area = nearest->availableGeometry();
    const int x = frame.width() >= area.width()
        ? area.left()
        : std::clamp(frame.left(), area.left(), area.left() + area.width() - frame.width());
    const int y = frame.height() >= area.height()
        ? area.top()
        : std::clamp(frame.top(), area.top(), area.top() + area.height() - frame.height());
    frame.moveTo(x, y);
    return frame;
}

Qt::WindowStates sizeStateOf(const WINDOWPLACEMENT& placement)
{
    switch (placement.showCmd) {
    case 2: // SW_SHOWMINIMIZED
    case 6: // SW_MINIMIZE
    case 7: // SW_SHOWMINNOACTIVE
    case 11: // SW_FORCEMINIMIZE
        if (placement.flags & WPF_RESTORETOMAXIMIZED)
            return Qt::WindowMinimized | Qt::WindowMaximized;
        return Qt::WindowMinimized;
    case SW_SHOWMAXIMIZED:
        return Qt::WindowMaximized;
    default:
        // Normal, and also "hidden": a stored record must not make the window vanish.
        return Qt::WindowNoState;
    }
}

// The user's record, where one was applied and the window system reports no position.
bool userPlacement(const QWidget* window, WINDOWPLACEMENT* placement)
{
    const QVariant frame = window->property(UserFrameProperty);
    if (WindowSystemReportsPosition() || !frame.canConvert<QRect>())
        return false;
    const QRect rect = frame.toRect();
    placement->flags = window->property(UserFlagsProperty).toUInt();
    placement->showCmd = window->property(UserShowProperty).toUInt();
    placement->ptMinPosition = storedPoint(window, MinPositionProperty);
    placement->ptMaxPosition = storedPoint(window, MaxPositionProperty);
    placement->rcNormalPosition
        = RECT {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    return true;
}

// Watches a window whose record was applied, until it is placed: a window manager that puts it
// somewhere else than asked does so as it maps the window, before the window is first exposed
// and painted. That place is the manager's, not the user's: while the window stays there, the
// record keeps the position applied. Once the window moves again, anywhere, the record follows
// it; a move after the first paint is never taken for the manager's.
class ManagerPlacementWatch : public QObject {
    static constexpr const char* WatchName = "pimmsgManagerPlacementWatch";

public:
    ManagerPlacementWatch(QWidget* window, const QPoint& applied)
        : QObject(window), m_window(window)
    {
        // One watch a window: the record applied last is the one that counts.
        delete window->findChild<QObject*>(WatchName, Qt::FindDirectChildrenOnly);
        setObjectName(WatchName);
        window->setProperty(AppliedPositionProperty, applied);
        window->setProperty(PlacedByManagerProperty, QVariant());
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            deleteLater();
        } else if (event->type() == QEvent::Move && m_window->isVisible()) {
            const QPoint at = m_window->frameGeometry().topLeft();
            if (at != m_window->property(AppliedPositionProperty).toPoint()) {
                m_window->setProperty(PlacedByManagerProperty, at);
                m_window->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }

private:
    QWidget* m_window;
};

// The position the record holds for a window in its normal state at this frame.
QPoint recordedPosition(const QWidget* window, const QRect& frame)
{
    const QVariant placed = window->property(PlacedByManagerProperty);
    if (placed.canConvert<QPoint>() && placed.toPoint() == frame.topLeft())
        return window->property(AppliedPositionProperty).toPoint();
    return frame.topLeft();
}

} // namespace

void NoteUserSize(QWidget* window)
{
    const QVariant frame = window ? window->property(UserFrameProperty) : QVariant();
    if (!frame.canConvert<QRect>() || (window->windowState() & SizeStates))
        return;
    const QRect rect(frame.toRect().topLeft(), window->frameGeometry().size());
    if (rect == frame.toRect())
        return;
    window->setProperty(UserFrameProperty, rect);
    window->setProperty(UserChangedProperty, true);
}

void NoteUserShowCmd(QWidget* window, std::uint32_t showCmd)
{
    if (!window || !window->property(UserFrameProperty).canConvert<QRect>())
        return;
    if (window->property(UserShowProperty).toUInt() == showCmd
        && window->property(UserFlagsProperty).toUInt() == 0)
        return;
    window->setProperty(UserShowProperty, showCmd);
    window->setProperty(UserFlagsProperty, 0U);
    window->setProperty(UserChangedProperty, true);
}

bool UserChangedPlacement(const QWidget* window)
{
    return window && window->property(UserChangedProperty).toBool();
}

bool GetWindowPlacement(const QWidget* window, WINDOWPLACEMENT* placement)
{
    if (!window || !placement || !window->isWindow())
        return false;
    if (userPlacement(window, placement))
        return true;
    Qt::WindowStates state = window->windowState();
    // A request to minimise that the window manager ignored left the window on the screen.
    if ((state & Qt::WindowMinimized) && !LastSeenMinimized(window))
        state &= ~Qt::WindowMinimized;
    placement->flags = (state & Qt::WindowMinimized) && (state & Qt::WindowMaximized)
        ? WPF_RESTORETOMAXIMIZED
        : 0;
    if (state & Qt::WindowMinimized)
        placement->showCmd = SW_SHOWMINIMIZED;
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        placement->showCmd = SW_SHOWMAXIMIZED;
    else
        placement->showCmd = SW_SHOWNORMAL;
    placement->ptMinPosition = storedPoint(window, MinPositionProperty);
    placement->ptMaxPosition = storedPoint(window, MaxPositionProperty);

    QRect frame;
    if (state & SizeStates) {
        QRect normal = window->normalGeometry();
        if (!normal.isValid())
            normal = window->geometry();
        frame = normal.marginsAdded(frameMargins(window));
    } else {
        frame = window->frameGeometry();
        frame.moveTopLeft(recordedPosition(window, frame));
    }
    // Right and bottom are exclusive, as in the record's rectangle.
    placement->rcNormalPosition = RECT {frame.left(), frame.top(), frame.left() + frame.width(),
                                        frame.top() + frame.height()};
    return true;
}

bool SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT* placement)
{
    if (!window || !placement || !window->isWindow())
        return false;
    window->setProperty(MinPositionProperty,
                        QPoint(placement->ptMinPosition.x, placement->ptMinPosition.y));
    window->setProperty(MaxPositionProperty,
                        QPoint(placement->ptMaxPosition.x, placement->ptMaxPosition.y));

    const QMargins margins = frameMargins(window);
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const RECT& rc = placement->rcNormalPosition;

    // Sizes within what the widget allows (at least one pixel of client) and what the screens
    // can show; computed in 64 bits, since the stored values may be anything.
    const QSize minimum = window->minimumSize().expandedTo(QSize(1, 1)) + frameExtra;
    QSize maximum
        = window->maximumSize().boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) + frameExtra;
    const QRect desktop = virtualDesktop();
    if (desktop.isValid())
        maximum = maximum.boundedTo(desktop.size().expandedTo(minimum));
    const int width = int(std::clamp(std::int64_t(rc.right) - rc.left,
                                     std::int64_t(minimum.width()), std::int64_t(maximum.width())));
    const int height
        = int(std::clamp(std::int64_t(rc.bottom) - rc.top, std::int64_t(minimum.height()),
                         std::int64_t(maximum.height())));
    const QRect frame
        = keepReachable(QRect(clampCoordinate(rc.left), clampCoordinate(rc.top), width, height));

    const Qt::WindowStates current = window->windowState();
    Qt::WindowStates target = sizeStateOf(*placement);
    if (!WindowSystemReportsPosition()) {
        // The position as it was given, whatever the screens: it is the user's, and only
        // another window system can make use of it.
        window->setProperty(
            UserFrameProperty,
            QRect(clampCoordinate(rc.left), clampCoordinate(rc.top), width, height));
        window->setProperty(UserShowProperty, placement->showCmd);
        window->setProperty(UserFlagsProperty, placement->flags);
        window->setProperty(UserChangedProperty, false);
        target &= ~Qt::WindowMinimized;
    }
    const bool geometryChanges = frame != window->frameGeometry() || (current & SizeStates);
    if (geometryChanges) {
        // The rectangle is the restored one: apply it to the window in its normal state.
        if (current & SizeStates)
            window->setWindowState(current & ~SizeStates);
        // move() places the frame of a top-level window; resize() sizes its client area.
        window->resize(frame.size() - frameExtra);
        window->move(frame.topLeft());
    }
    if (WindowSystemReportsPosition())
        new ManagerPlacementWatch(window, frame.topLeft());
    if (window->windowState() != ((current & ~SizeStates) | target))
        window->setWindowState((current & ~SizeStates) | target);
    return true;
}
