// The program's own icon: one 32 x 32 picture in 16 colours, shown in the About box and used as
// the icon of the program's windows.
#pragma once

#include <QIcon>
#include <QImage>

// The picture itself (transparent around the strip).
QImage ProgramIconImage();
// The picture as a window icon; needs the GUI application.
QIcon ProgramIcon();
