// What the program needs from its surroundings before the application object exists: a UTF-8
// character type, window updates sent the way that suits a ticker, and a display it can open.
// None of them touches Qt, which is not running yet.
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

// Why the window system cannot be opened, as one line for the user, or empty when it can (or
// when the platform chosen is not X11, which then reports for itself). Looks at the platform
// named by -platform or QT_QPA_PLATFORM, and at the display named by -display or DISPLAY.
std::string DisplayProblem(int argc, char** argv);
