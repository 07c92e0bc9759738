// What the program needs from its surroundings before the application object exists: a UTF-8
// character type, and a display it can open. Neither touches Qt, which is not running yet.
#pragma once

#include <string>

// Where the C library's locale (from LC_ALL, LC_CTYPE and LANG) has no UTF-8 character set,
// as in the C locale of a minimal system with LANG unset, LC_CTYPE becomes C.UTF-8 in the
// environment and in the C library; the other categories keep what the user chose.
void UseUtf8CharacterType();

// Why the window system cannot be opened, as one line for the user, or empty when it can (or
// when the platform chosen is not X11, which then reports for itself). Looks at the platform
// named by -platform or QT_QPA_PLATFORM, and at the display named by -display or DISPLAY.
std::string DisplayProblem(int argc, char** argv);
