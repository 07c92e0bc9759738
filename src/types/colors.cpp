// System colours by their index in the low byte, looked up in the application's palette; the
// classic desktop colours stand in when no GUI application is running.
#include "types/colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <iterator>

namespace {

struct SystemColorRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    QRgb classic; // the colour of the classic desktop scheme
};

// Indexed by the system colour's index (0 scroll bar ... 30 menu bar).
constexpr SystemColorRole systemColorRoles[] = {
    {QPalette::Active, QPalette::Button, 0xC0C0C0}, // 0 scroll bar
    {QPalette::Active, QPalette::Dark, 0x008080}, // 1 desktop
    {QPalette::Active, QPalette::Highlight, 0x000080}, // 2 active caption
    {QPalette::Inactive, QPalette::Mid, 0x808080}, // 3 inactive caption
    {QPalette::Active, QPalette::Button, 0xC0C0C0}, // 4 menu
    {QPalette::Active, QPalette::Base, 0xFFFFFF}, // 5 window
    {QPalette::Active, QPalette::Shadow, 0x000000}, // 6 window frame
    {QPalette::Active, QPalette::WindowText, 0x000000}, // 7 menu text
    {QPalette::Active, QPalette::WindowText, 0x000000}, // 8 window text
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF}, // 9 caption text
    {QPalette::Active, QPalette::Button, 0xC0C0C0}, // 10 active border
    {QPalette::Inactive, QPalette::Button, 0xC0C0C0}, // 11 inactive border
    {QPalette::Active, QPalette::Mid, 0x808080}, // 12 application workspace
    {QPalette::Active, QPalette::Highlight, 0x000080}, // 13 highlight
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF}, // 14 highlighted text
    {QPalette::Active, QPalette::Button, 0xC0C0C0}, // 15 button face
    {QPalette::Active, QPalette::Dark, 0x808080}, // 16 button shadow
    {QPalette::Disabled, QPalette::Text, 0x808080}, // 17 grey text
    {QPalette::Active, QPalette::ButtonText, 0x000000}, // 18 button text
    {QPalette::Inactive, QPalette::HighlightedText, 0xC0C0C0}, // 19 inactive caption text
    {QPalette::Active, QPalette::Light, 0xFFFFFF}, // 20 button highlight
    {QPalette::Active, QPalette::Shadow, 0x000000}, // 21 3D dark shadow
    {QPalette::Active, QPalette::Midlight, 0xDFDFDF}, // 22 3D light
    {QPalette::Active, QPalette::ToolTipText, 0x000000}, // 23 info text
    {QPalette::Active, QPalette::ToolTipBase, 0xFFFFE1}, // 24 info background
    {QPalette::Active, QPalette::Button, 0xB5B5B5}, // 25 (unassigned)
    {QPalette::Active, QPalette::Link, 0x0000FF}, // 26 hot light
    {QPalette::Active, QPalette::Highlight, 0x1084D0}, // 27 active caption gradient
    {QPalette::Inactive, QPalette::Mid, 0xB5B5B5}, // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight, 0x000080}, // 29 menu highlight
    {QPalette::Active, QPalette::Button, 0xC0C0C0}, // 30 menu bar
};

} // namespace

QColor ColorToRGB(TColor color)
{
    if (!isSystemColor(color)) {
        const auto value = std::uint32_t(color);
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    }
    const std::uint32_t index = std::uint32_t(color) & 0xFF;
    if (index >= std::size(systemColorRoles))
        return QColor(Qt::black); // no such system colour
    const SystemColorRole& entry = systemColorRoles[index];
    if (!qGuiApp)
        return QColor(entry.classic);
    return QGuiApplication::palette().color(entry.group, entry.role);
}

TColor RGBToColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return TColor(std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8)
                  | (std::uint32_t(rgb.blue()) << 16));
}
