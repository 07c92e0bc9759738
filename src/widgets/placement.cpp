// The placement store: ten integer keys in a section named after the window's class, read with
// the window's own values as defaults, so a missing or garbled key leaves that field alone.
#include "widgets/placement.h"

#include "settings/inisettings.h"
#include "widgets/windowplacement.h"
#include "widgets/windowsystem.h"

#include <QWidget>

#include <array>
#include <cstring>
#include <utility>

namespace {

// The keys in the order in which both operations go through them.
std::array<std::pair<const char*, std::int32_t*>, 10> placementFields(WINDOWPLACEMENT& wp)
{
    // flags and showCmd are stored as the signed value of their 32 bits.
    return {{
        {"PlaceFlags", reinterpret_cast<std::int32_t*>(&wp.flags)},
        {"PlaceShowCmd", reinterpret_cast<std::int32_t*>(&wp.showCmd)},
        {"PlaceMinPos.X", &wp.ptMinPosition.x},
        {"PlaceMinPos.Y", &wp.ptMinPosition.y},
        {"PlaceMaxPos.X", &wp.ptMaxPosition.x},
        {"PlaceMaxPos.Y", &wp.ptMaxPosition.y},
        {"PlaceNormalPos.Left", &wp.rcNormalPosition.left},
        {"PlaceNormalPos.Top", &wp.rcNormalPosition.top},
        {"PlaceNormalPos.Right", &wp.rcNormalPosition.right},
        {"PlaceNormalPos.Bottom", &wp.rcNormalPosition.bottom},
    }};
}

QByteArray sectionOf(const QWidget* form)
{
    return QByteArray(form->metaObject()->className());
}

bool currentPlacement(const QWidget* form, WINDOWPLACEMENT& wp)
{
    wp.length = sizeof(WINDOWPLACEMENT);
    return GetWindowPlacement(form, &wp);
}

} // namespace

void LoadWindowPlacement(QWidget* form)
{
    WINDOWPLACEMENT wp;
    if (!currentPlacement(form, wp))
        return;
    const QByteArray section = sectionOf(form);
    const TIniFile ini(IniFileName());
    for (const auto& [key, field] : placementFields(wp))
        *field = ini.ReadInteger(section, key, *field);
    SetWindowPlacement(form, &wp);
}

// Where the window system reports no position, the stored one stays as it is, and the rest of
// the record is written only when the user changed it: what the window has there may be the
// compositor's choice (widgets/windowplacement.h).
void SaveWindowPlacement(QWidget* form)
{
    WINDOWPLACEMENT wp;
    if (!currentPlacement(form, wp))
        return;
    const bool positionKnown = WindowSystemReportsPosition();
    if (!positionKnown && !UserChangedPlacement(form))
        return;
    const QByteArray section = sectionOf(form);
    const TIniFile ini(IniFileName());
    for (const auto& [key, field] : placementFields(wp)) {
        const bool position = std::strcmp(key, "PlaceNormalPos.Left") == 0
            || std::strcmp(key, "PlaceNormalPos.Top") == 0;
        if (positionKnown || !position)
            ini.WriteInteger(section, key, *field);
    }
}
