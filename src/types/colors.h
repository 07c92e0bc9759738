// Colour values as the settings and the controls keep them: a 32-bit value that is
// either 0x00BBGGRR or, with the top bit set, a system colour by its index in the low byte.
// System colours resolve through the application's Qt palette at the moment they are drawn.
#pragma once

#include <QColor>
#include <cstdint>

using TColor = std::int32_t;

constexpr TColor systemColor(std::uint32_t index)
{
    return TColor(0x80000000u | index);
}

constexpr TColor clWindow = systemColor(5); // 0x80000005
constexpr TColor clWindowText = systemColor(8); // 0x80000008, written as -2147483640
constexpr TColor clBtnFace = systemColor(15); // 0x8000000F, written as -2147483633
constexpr TColor clGrayText = systemColor(17); // 0x80000011
constexpr TColor clBtnText = systemColor(18); // 0x80000012
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr bool isSystemColor(TColor color)
{
    return (std::uint32_t(color) & 0x80000000u) != 0;
}

// The RGB value of a colour now; system colours are looked up in the Qt palette.
QColor ColorToRGB(TColor color);

// The colour value of an RGB colour (never a system colour).
TColor RGBToColor(const QColor& color);
