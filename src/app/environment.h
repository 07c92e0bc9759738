// What the program needs from its surroundings before the application object exists: a UTF-8
// character type, window updates sent the way that suits a ticker, the window system, and a
// display it can open. Qt is not running yet: only its installation's paths are looked at.
#pragma once

#include <string>

// Where the C library's locale (from LC_ALL, LC_CTYPE and LANG) has no UTF-8 character set,
// as in the C locale of a minimal system with LANG unset, LC_CTYPE becomes C.UTF-8 in the
// environment and in the C library; the other categories keep what the user chose.
void UseUtf8CharacterType();

// Unless the user chose otherwise (QT_XCB_NO_MITSHM set to anything), Qt's X11 backing store
// sends window updates through the connection instead of shared memory. A tick changes a strip
// of a few kilobytes; through shared memory Qt must wait for the X server's answer at every
// tick before it may draw into the segment again, which costs more than the bytes themselves.
void PreferUpdatesThroughConnection();

// In a Wayland session where the user chose no platform (QT_QPA_PLATFORM unset, no -platform),
// X11 through XWayland when DISPLAY (or -display) names a server that answers, because only
// there can a window be placed where it was and stay on top of others; native Wayland
// otherwise, with X11 after it. Sets QT_QPA_PLATFORM accordingly. Returns why XWayland is not
// used although DISPLAY is set ("the X display :0 does not answer"), else empty.
std::string ChooseWindowSystem(int argc, char** argv);

// Why the window system cannot be opened, as one line for the user, or empty when it can (or
// when a platform is chosen that reports for itself). Looks at the platforms named by -platform
// or QT_QPA_PLATFORM (or Qt's own choice when none is: Wayland first where WAYLAND_DISPLAY is
// set, then X11), at the display named by -display or DISPLAY, at whether Qt's Wayland
// platform plugin is installed and at whether a compositor's socket is there.
std::string DisplayProblem(int argc, char** argv);
