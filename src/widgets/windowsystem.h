// What the window system tells the program about its window and what it does for it: whether
// it reports where the window is, whether it can keep a window above the others, and whether it
// has made the window an icon. On X11 the answers are the properties that the window manager
// keeps (read through xcb, as Qt's own X11 support reads them), not Qt's idea of them: a window
// manager may ignore a request to minimise, and the window then stays on the screen. Native
// Wayland tells a client neither its position nor whether it is minimised, and keeps no window
// above by request. Other platforms (offscreen in the tests) answer as Qt sees them.
#pragma once

#include <QString>

class QWidget;
struct xcb_connection_t;

enum class WindowSystem { X11, Wayland, Other };
WindowSystem CurrentWindowSystem();
// The X11 platform's own connection; null on any other platform (or a build without libxcb).
xcb_connection_t* X11Connection();

// False on native Wayland, where the position Qt reports (0, 0) is no position at all.
bool WindowSystemReportsPosition();

// On X11: the window manager lists _NET_WM_STATE_ABOVE in the root window's _NET_SUPPORTED (no
// window manager, none). False on Wayland, true elsewhere.
bool WindowSystemKeepsAbove();

// On X11: WM_STATE is Iconic, or _NET_WM_STATE holds _NET_WM_STATE_HIDDEN. Never on Wayland,
// which does not tell; elsewhere Qt's own state.
bool WindowSystemMinimized(QWidget* window);
// The last answer of WindowSystemMinimized while the window was shown (a window that closes is
// withdrawn, which says nothing of how it was left); Qt's own state before there was one.
bool LastSeenMinimized(const QWidget* window);

// True for the X11 properties that WindowSystemMinimized reads: a change of one of them may
// change its answer.
bool IsMinimizedStateProperty(unsigned atom);

// The one line that says what a window lacks on native Wayland; empty elsewhere.
QString NativeWaylandNote();
