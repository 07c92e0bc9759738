// The shadow label's 3-D lettering as a plain value: whether the letters have a shadow, its
// colour, and whether they look sunken (shadow down-right) rather than raised (up-left). The
// settings store reads and writes it without knowing the label; the label takes it whole.
#pragma once

#include "types/colors.h"

struct ShadowLettering {
    bool Shadow = true;
    TColor ShadowColor = clWhite;
    bool Shadowdown = false;

    friend bool operator==(const ShadowLettering&, const ShadowLettering&) = default;
};
