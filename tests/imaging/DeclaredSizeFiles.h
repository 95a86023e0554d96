#pragma once
// Small picture files whose headers declare far more pixels than their bytes
// hold, for the tests and benchmarks of the image engine's limits.
#include <cstdint>
#include <string>

#include "imaging/ISImageEx.h"

namespace imgtest {

// An uncompressed RGB TIFF of width x height in one strip that is not there
// (under 200 bytes).
inline std::string TiffDeclaring(uint32_t width, uint32_t height)
{
    auto u16 = [](uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
    struct Entry { uint16_t tag, type; uint32_t value; };
    const Entry entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1}, {262, 3, 2},
        {273, 4, 8}, {277, 3, 3}, {278, 4, height}, {279, 4, width * 3 * height},
    };
    std::string ifd = u16(sizeof entries / sizeof entries[0]);
    for (const Entry& e : entries)
        ifd += u16(e.tag) + u16(e.type) + u32(1) + (e.type == 3 ? u16(e.value) + u16(0) : u32(e.value));
    ifd += u32(0);
    const std::string head = std::string("II*\0", 4) + u32(8 + 64);
    return head + std::string(64, '\0') + ifd;
}

// A small JPEG of the engine's own whose frame header is patched to width x
// height; empty when the engine cannot write one.
inline std::string JpegDeclaring(uint16_t width, uint16_t height)
{
    CISImageEx picture;
    if (picture.Create(16, 16, 24) != IMG_OK)
        return {};
    picture.Fill(0x406080);
    std::string jpg;
    if (picture.SaveToDest(jpg, IMGTYPE_JPEG) != IMG_OK)
        return {};
    const size_t sof = jpg.find("\xFF\xC0");
    if (sof == std::string::npos || sof + 9 > jpg.size())
        return {};
    jpg[sof + 5] = char(height >> 8);
    jpg[sof + 6] = char(height & 0xFF);
    jpg[sof + 7] = char(width >> 8);
    jpg[sof + 8] = char(width & 0xFF);
    return jpg;
}

} // namespace imgtest
