#pragma once
// The seven colours of the colour tags (COLORREF 0x00BBGGRR). A colour tag t
// shows entry t mod 7, in the tree, on the tabs and in link lists.
#include <array>
#include <cstdint>

inline constexpr std::array<uint32_t, 7> kTagPalette = {0xF2D4C5, 0xA1A0F0, 0xA1CEBE, 0xD7C2A5,
                                                       0x78DCFF, 0xE1A8BC, 0x86B8F7};

inline uint32_t TagPaletteColor(int colorTag)
{
    const int n = int(kTagPalette.size());
    return kTagPalette[size_t(((colorTag % n) + n) % n)];
}
