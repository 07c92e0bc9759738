// The program's icon, 32 x 32 in the 16 colours of the standard palette: the ticker strip with
// its button bar and a message flying into place. It is also the icon of every window.

#include "widgets/icon.h"

#include <QPixmap>

namespace {

// clang-format off
const char* const iconXpm[] = {
    "32 32 11 1",
    "  c None",
    "k c #000000",
    "g c #008000",
    "b c #000080",
    "c c #008080",
    "l c #C0C0C0",
    "d c #808080",
    "R c #FF0000",
    "Y c #FFFF00",
    "C c #00FFFF",
    "w c #FFFFFF",
    "                                ",
    "                                ",
    "                                ",
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwk",
    "wllllllllllllllllllllllllllllldk",
    "wllllllllllllllllllllllllllllldk",
    "wllwwwwwwdwwwwwwdwwwwwwdwwwwdldk",
    "wllwllllldwllllldwllklldwkkkdldk",
    "wllwlRRRldwlgggldwlkkkldwlkldldk",
    "wllwllllldwllllldwllllldwllldldk",
    "wllwddddddwddddddwddddddwddddldk",
    "wllllllllllllllllllllllllllllldk",
    "wlldddddddddddddddddddddddddwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbYYYbYYYbYbYbbbbbbbYbYbbwldk",
    "wlldbYbYbbYbbYYYbbbbbbbYYYbbwldk",
    "wlldbYYYbbYbbYYYbbCcCcbYYYbbwldk",
    "wlldbYbbbbYbbYbYbbbbbbbYbYbbwldk",
    "wlldbYbbbYYYbYbYbbbbbbbYbYbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldbbbbbbbbbbbbbbbbbbbbbbbbwldk",
    "wlldwwwwwwwwwwwwwwwwwwwwwwwwwldk",
    "wllllllllllllllllllllllllllllldk",
    "wldddddddddddddddddddddddddddddk",
    "wkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "                                ",
    "                                ",
    "                                "
};
// clang-format on

} // namespace

QImage ProgramIconImage()
{
    static const QImage image(iconXpm);
    return image;
}

QIcon ProgramIcon()
{
    return QIcon(QPixmap::fromImage(ProgramIconImage()));
}
