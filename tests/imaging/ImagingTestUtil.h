#pragma once
// Fixture pictures for the image engine tests.
#include <cstdint>
#include <random>
#include <string>

#include "imaging/ISImageEx.h"

namespace imgtest {

// A picture whose every byte depends on its position (so crops and flips show).
inline void MakePattern(CISImageEx& img, unsigned w, unsigned h, int bpp)
{
    ASSERT_EQ(img.Create(w, h, bpp), IMG_OK);
    uint8_t* p = img.Pixels();
    for (size_t i = 0; i < img.ByteSize(); ++i)
        p[i] = uint8_t((i * 7 + i / 13) & 0xFF);
    if (bpp <= 8)
        for (int i = 0; i < 256; ++i)
            img.Palette()[i] = ImagePaletteEntry{uint8_t(255 - i), uint8_t(i), uint8_t(i / 2), 0};
}

inline void MakeNoise(CISImageEx& img, unsigned w, unsigned h, int bpp, unsigned seed = 7)
{
    ASSERT_EQ(img.Create(w, h, bpp), IMG_OK);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < img.ByteSize(); ++i)
        img.Pixels()[i] = uint8_t(rng());
}

inline std::string Bytes(const CISImageEx& img)
{
    return std::string(reinterpret_cast<const char*>(img.Pixels()), img.ByteSize());
}

inline std::string Le32(int32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char(uint32_t(v) >> (8 * i));
    return s;
}

} // namespace imgtest
