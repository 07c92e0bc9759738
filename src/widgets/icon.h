// The program's own icon: one 32 x 32 picture in 16 colours, shown in the About box and used as
// the icon of the program's windows.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

// The picture itself (transparent around the strip).
QImage ProgramIconImage();
// The picture at SIZE x SIZE pixels, each of its pixels a square of the design: whole multiples
// of 32 stay crisp, other sizes take for each pixel the average of the squares it covers.
QImage ProgramIconImage(int size);
// The same design as a scalable picture (SVG): one rectangle per run of a colour in a row.
QByteArray ProgramIconSvg();
// The picture as a window icon; needs the GUI application.
QIcon ProgramIcon();
