/*
 * Sorts Qt's platform name into X11, Wayland or other, and picks a fixed answer, Qt's own or one
 * read from X11 properties. The X11 path runs from X11Connection through the interned atoms to
 * property32 and holds; a failed request on the way becomes a null, an XCB_ATOM_NONE or an empty
 * list, so callers get a plain answer and no error. The atoms are shared by the whole process,
 * while the last minimised answer is stored on the widget itself. Built without PIMMSG_HAVE_XCB,
 * the X11 cases of both switches answer like other platforms.
 */
#include "widgets/windowsystem.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>

#ifdef PIMMSG_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#endif

namespace {

#ifdef PIMMSG_HAVE_XCB

// The ICCCM's WM_STATE value of an icon.
constexpr std::uint32_t IconicState = 3;

// The values index both the name table and the interned atoms, so their order must match the names
// in atoms(); AtomCount stays last because it sizes the arrays.
enum Atom { WmState, NetWmState, NetWmStateHidden, NetSupported, NetWmStateAbove, AtomCount };

// xcb replies are allocated with malloc and belong to the caller, so they need free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template<typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Interned once: the program has one connection for its whole run.
const std::array<xcb_atom_t, AtomCount>& atoms(xcb_connection_t* connection)
{
    // Runs on the first call only, with that call's connection, which must not be null.
    static const std::array<xcb_atom_t, AtomCount> interned = [connection] {
        static constexpr std::array<const char*, AtomCount> names
            = {"WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_SUPPORTED",
               "_NET_WM_STATE_ABOVE"};
        std::array<xcb_intern_atom_cookie_t, AtomCount> cookies {};
        // Every request is sent before the first reply is awaited, so five names cost about one
        // round trip instead of five.
        for (int i = 0; i < AtomCount; ++i)
            cookies[i]
                = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(names[i])), names[i]);
        std::array<xcb_atom_t, AtomCount> result {};
        for (int i = 0; i < AtomCount; ++i) {
            const Reply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(connection, cookies[i], nullptr));
            result[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        return result;
    }();
    return interned;
}

// The 32-bit values of a window's property; empty when it is missing. At most a few hundred
// values are read: more is no property a window manager sets for these.
std::vector<std::uint32_t> property32(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE)
        return {};
    // The length 1024 counts 32-bit units, so at most 4096 bytes come back.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    // A missing property still brings a reply, with format 0, so this test covers it too.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 20 bytes are 5 values.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    // Copied out, because the values lie inside the reply, which is freed on return.
    return std::vector<std::uint32_t>(values, values + count);
}

bool holds(const std::vector<std::uint32_t>& values, xcb_atom_t atom)
{
    // Without the first test, an atom that failed to intern would match a zero in the list.
    return atom != XCB_ATOM_NONE && std::find(values.begin(), values.end(), atom) != values.end();
}

#endif

} // namespace

WindowSystem CurrentWindowSystem()
{
    if (!qGuiApp)
        return WindowSystem::Other;
    const QString name = QGuiApplication::platformName();
    if (name == QLatin1String("xcb"))
        return WindowSystem::X11;
    if (name.startsWith(QLatin1String("wayland")))
        return WindowSystem::Wayland;
    return WindowSystem::Other;
}

xcb_connection_t* X11Connection()
{
#ifdef PIMMSG_HAVE_XCB
    // An X11 answer also proves that qGuiApp is not null, which the next step relies on.
    if (CurrentWindowSystem() != WindowSystem::X11)
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
#else
    return nullptr;
#endif
}

bool WindowSystemReportsPosition()
{
    return CurrentWindowSystem() != WindowSystem::Wayland;
}

bool WindowSystemKeepsAbove()
{
    switch (CurrentWindowSystem()) {
    case WindowSystem::Wayland:
        return false;
    case WindowSystem::Other:
        return true;
    case WindowSystem::X11:
        break;
    }
#ifdef PIMMSG_HAVE_XCB
    xcb_connection_t* const connection = X11Connection();
    if (!connection)
        return true;
    const xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return true;
    const auto& atom = atoms(connection);
    return holds(property32(connection, screen->root, atom[NetSupported]), atom[NetWmStateAbove]);
#else
    return true;
#endif
}

namespace {

constexpr char LastSeenMinimizedProperty[] = "pimmsgLastSeenMinimized";

bool askMinimized(const QWidget* window);

} // namespace

bool WindowSystemMinimized(QWidget* window)
{
    if (!window)
        return false;
    const bool minimized = askMinimized(window);
    // Qt counts a minimised window as visible, so minimising is recorded, while an answer for a
    // hidden window leaves the stored one alone.
    if (window->isVisible())
        window->setProperty(LastSeenMinimizedProperty, minimized);
    return minimized;
}

bool LastSeenMinimized(const QWidget* window)
{
    if (!window)
        return false;
    // An invalid value means nothing was recorded yet, which differs from a recorded false.
    const QVariant seen = window->property(LastSeenMinimizedProperty);
    return seen.isValid() ? seen.toBool() : window->isMinimized();
}

namespace {

bool askMinimized(const QWidget* window)
{
    switch (CurrentWindowSystem()) {
    case WindowSystem::Wayland:
        return false;
    case WindowSystem::Other:
        return window->isMinimized();
    case WindowSystem::X11:
        break;
    }
#ifdef PIMMSG_HAVE_XCB
    xcb_connection_t* const connection = X11Connection();
    // Before the native window exists there is no id to ask about; internalWinId, unlike winId,
    // does not create one.
    if (!connection || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    const auto id = xcb_window_t(window->internalWinId());
    const auto& atom = atoms(connection);
    const std::vector<std::uint32_t> state = property32(connection, id, atom[WmState]);
    // Only the first value is the state: {3, 0} returns true here, while {1, 0} goes on to the
    // hidden test.
    if (!state.empty() && state.front() == IconicState)
        return true;
    return holds(property32(connection, id, atom[NetWmState]), atom[NetWmStateHidden]);
#else
    return window->isMinimized();
#endif
}

} // namespace

bool IsMinimizedStateProperty(unsigned atom)
{
#ifdef PIMMSG_HAVE_XCB
    xcb_connection_t* const connection = X11Connection();
    if (!connection)
        return false;
    const auto& known = atoms(connection);
    // Atoms that failed to intern are XCB_ATOM_NONE as well, so a zero argument must be ruled out
    // before comparing.
    return atom != XCB_ATOM_NONE && (atom == known[WmState] || atom == known[NetWmState]);
#else
    Q_UNUSED(atom);
    return false;
#endif
}

QString NativeWaylandNote()
{
    if (CurrentWindowSystem() != WindowSystem::Wayland)
        return {};
    return QStringLiteral("running natively on Wayland, where a window can neither be placed "
                          "where it was nor kept above others: the stored position and "
                          "stay-on-top are kept as they are (XWayland, through DISPLAY, has both)");
}
