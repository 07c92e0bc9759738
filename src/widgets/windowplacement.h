// A window placement record in place of the Windows one: flags, show state, the minimised and
// maximised positions and the restored rectangle in screen coordinates of the outer frame.
// Applying a record keeps the window reachable: a restored rectangle entirely outside every
// screen is moved onto the nearest one; a partly visible one is left as it is.
#pragma once

#include <cstdint>

class QWidget;

constexpr std::uint32_t SW_SHOWNORMAL = 1;
constexpr std::uint32_t SW_SHOWMINIMIZED = 2;
constexpr std::uint32_t SW_SHOWMAXIMIZED = 3;

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct WINDOWPLACEMENT {
    std::uint32_t length = 44;
    std::uint32_t flags = 0;
    std::uint32_t showCmd = SW_SHOWNORMAL;
    POINT ptMinPosition {-1, -1};
    POINT ptMaxPosition {-1, -1};
    RECT rcNormalPosition;
};

bool GetWindowPlacement(const QWidget* window, WINDOWPLACEMENT* placement);
bool SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT* placement);

// Where the window system reports no position (native Wayland), the record is what the user
// chose, not what the window has: the record applied last, with its position as it was given,
// changed only by the user's own resizing (NoteUserSize, while the user drags the frame) and
// show commands (NoteUserShowCmd). A size or state that the compositor gives the window by
// itself (tiled, maximised, full screen) is nobody's choice and stays out of the record. A
// minimised record is not applied there: the program could not tell that the window is gone.
void NoteUserSize(QWidget* window);
void NoteUserShowCmd(QWidget* window, std::uint32_t showCmd);
// Whether the user changed the record there since it was applied.
bool UserChangedPlacement(const QWidget* window);
