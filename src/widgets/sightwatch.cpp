/*
 * Keeps two facts about the window, minimised and fully covered, current from Qt's widget events
 * and the X server's raw ones, and lets recheck() act on them. There the sight of window and panel
 * is worked out afresh and compared with m_seen; the callbacks run only when the answer changes,
 * while the update switches are aligned on every pass. The X11 side works only once
 * selectVisibilityEvents() has succeeded for the current native window; until then m_nativeId is 0
 * and raw events are ignored.
 */
#include "widgets/sightwatch.h"

#include "widgets/windowsystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#ifdef PIMMSG_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#endif

SightWatch::SightWatch(QWidget* window, QWidget* panel, std::function<void()> seenAgain)
    : QObject(window), m_window(window), m_panel(panel), m_seenAgain(std::move(seenAgain))
{
    window->installEventFilter(this);
    panel->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Asking for winId() would create the native window early, so a window without one waits for
    // its WinIdChange or Show event.
    if (window->testAttribute(Qt::WA_WState_Created))
        selectVisibilityEvents();
    readMinimized();
    m_seen = windowSeen() && panelSeen();
}

SightWatch::~SightWatch()
{
    // At shutdown the application object may already be gone.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool SightWatch::windowSeen() const
{
    return !m_window || !m_window->isVisible() || (!m_minimized && !m_covered);
}

bool SightWatch::panelSeen() const
{
    // isEmpty() holds when either side is zero or less, so a panel squeezed to 300 x 0 is out of
    // sight.
    return !m_window || !m_panel || !m_window->isVisible() || !m_panel->size().isEmpty();
}

void SightWatch::readMinimized()
{
    m_minimized = m_window && WindowSystemMinimized(m_window);
}

void SightWatch::recheck()
{
    const bool window = windowSeen();
    const bool panel = panelSeen();
    const bool seen = window && panel;
    const bool wasSeen = m_seen;
    // Stored before either callback runs, so a callback that asks Seen() gets the new answer.
    m_seen = seen;
    if (!seen && wasSeen && m_goneFromSight)
        m_goneFromSight();
    // A window out of sight paints nothing at all (its buttons neither); turning updates on
    // again repaints what they cover once. The panel's own switch is its forced flag, which
    // the window's switch leaves alone.
    if (!m_window || !m_panel)
        return;
    // The window goes first: Qt keeps a child's updates off while its parent's are off.
    if (window && !m_window->updatesEnabled())
        m_window->setUpdatesEnabled(true);
    const bool panelForcedOff = m_panel->testAttribute(Qt::WA_ForceUpdatesDisabled);
    if (!panel && !panelForcedOff)
        m_panel->setUpdatesEnabled(false);
    else if (panel && panelForcedOff && window)
        m_panel->setUpdatesEnabled(true);
    else if (panel && panelForcedOff)
        m_panel->setAttribute(Qt::WA_ForceUpdatesDisabled, false); // on with the window
    if (!window && m_window->updatesEnabled())
        m_window->setUpdatesEnabled(false);
    // The update just asked for paints once, after the contents have caught up.
    if (seen && !wasSeen && m_seenAgain)
        m_seenAgain();
}

bool SightWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
        if (watched == m_window)
            selectVisibilityEvents();
        break;
    case QEvent::Show:
        // No native window has been selected on so far, so try again now that the window is shown.
        if (watched == m_window && m_nativeId == 0)
            selectVisibilityEvents();
        readMinimized();
        recheck();
        break;
    case QEvent::Hide:
        // A window shown again starts uncovered; the server reports otherwise once it maps.
        if (watched == m_window) {
            m_covered = false;
            // Cleared too, so that the first unobscured report after the next show counts as a new
            // uncovering.
            m_unobscured = false;
        }
        recheck();
        break;
    case QEvent::WindowStateChange:
        if (watched == m_window)
            readMinimized();
        recheck();
        break;
    case QEvent::Resize:
        recheck();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void SightWatch::selectVisibilityEvents()
{
#ifdef PIMMSG_HAVE_XCB
    // Stays zero until the selection is made, so an early return leaves the native filter idle
    // instead of matching an old window.
    m_nativeId = 0;
    m_unobscured = false;
    xcb_connection_t* const connection = X11Connection();
    if (!connection || !m_window)
        return;
    const auto id = xcb_window_t(m_window->winId());
    // The mask is the window's whole selection: what Qt chose is kept, ours added.
    xcb_get_window_attributes_reply_t* const attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr);
    if (!attributes)
        return;
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    m_nativeId = id;
#endif
}

// Only listens: every path returns false, so Qt still handles the event itself.
bool SightWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
#ifdef PIMMSG_HAVE_XCB
    if (m_nativeId == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by a client: 0x9c & 0x7f gives 28, a property change.
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        // The window manager's word on whether the window is an icon.
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window == m_nativeId && IsMinimizedStateProperty(change->atom)) {
            readMinimized();
            recheck();
        }
        return false;
    }
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    if (visibility->window != m_nativeId)
        return false;
    // A partly covered window still counts as seen.
    m_covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    const bool unobscured = visibility->state == XCB_VISIBILITY_UNOBSCURED;
    // Adds 1 only on the step to unobscured: after a show, the reports unobscured, unobscured,
    // partial, unobscured add 2. m_unobscured must therefore change after this line.
    m_uncoverings += unobscured && !m_unobscured;
    m_unobscured = unobscured;
    recheck();
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}
