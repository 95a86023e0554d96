#pragma once
// Large pictures made without holding them whole: a PNG written row by row
// with libpng, and a program archive holding it as an image block, for the
// tests and benchmarks of what reading a large picture may take.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <png.h>

#include "platform/Archive.h"

namespace imgtest {

namespace detail {

// Writes a PNG of width x height, 8-bit R,G,B (channels 3) or R,G,B,A (4),
// whose row y fill() makes; the rest as PngRowByRow says. Empty on failure.
template <typename Fill>
std::string WritePng(uint32_t width, uint32_t height, int channels, int level, bool interlaced, int filters,
                     size_t chunkBytes, Fill fill)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(size_t(width) * size_t(channels));
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_set_filter(png, 0, filters);
    if (chunkBytes)
        png_set_compression_buffer_size(png, chunkBytes);
    png_write_info(png, info);
    std::vector<png_byte> whole;
    std::vector<png_bytep> rows;
    if (interlaced) {
        whole.resize(row.size() * height);
        for (uint32_t y = 0; y < height; ++y)
            rows.push_back(whole.data() + row.size() * y);
    }
    for (uint32_t y = 0; y < height; ++y) {
        fill(y, row.data());
        if (interlaced)
            std::copy(row.begin(), row.end(), rows[y]);
        else
            png_write_row(png, row.data());
    }
    if (interlaced)
        png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace detail

// A PNG of width x height, 8-bit R,G,B (channels 3) or R,G,B,A (4), of smooth
// gradients with a little grain; deflated lightly, each row filtered with
// `filters` (PNG_ALL_FILTERS: the one that packs best, as the program's own
// writer does), in picture data chunks of `chunkBytes`; `grain` of 2 packs to
// about a fifth, of 24 to about half, as a photo does. Interlaced (Adam7) it
// is written whole, for small pictures. Empty on failure.
inline std::string PngRowByRow(uint32_t width, uint32_t height, int channels, int level = 1, bool interlaced = false,
                               int filters = PNG_FILTER_SUB, size_t chunkBytes = 8192, int grain = 2)
{
    uint32_t noise = 12345;
    return detail::WritePng(width, height, channels, level, interlaced, filters, chunkBytes,
                            [&](uint32_t y, png_byte* row) {
                                for (uint32_t x = 0; x < width; ++x) {
                                    noise = noise * 1103515245u + 12345u;
                                    const int g = int((noise >> 16) % uint32_t(2 * grain + 1)) - grain;
                                    png_byte* p = row + size_t(x) * size_t(channels);
                                    p[0] = png_byte(std::clamp(int(x * 255u / width) + g, 0, 255));
                                    p[1] = png_byte(std::clamp(int(y * 255u / height) + g, 0, 255));
                                    p[2] = png_byte(((x + y) / 64u) & 0xFF);
                                    if (channels == 4)
                                        p[3] = 255;
                                }
                            });
}

// A PNG of width x height, 8-bit R,G,B, all black, deflated as tightly as
// deflate goes (about a thousandth of the picture): a small file declaring a
// large picture that is really there. Empty on failure.
inline std::string PngOfOneColour(uint32_t width, uint32_t height)
{
    return detail::WritePng(width, height, 3, 9, false, PNG_FILTER_NONE, 0, [](uint32_t, png_byte*) {});
}

// The bytes of a program archive holding one image block: present, width,
// height, bytes a pixel, the PNG's length and bytes, the end marker (as
// CISImageEx::Serialize writes them).
inline std::string BlockArchive(int32_t width, int32_t height, int32_t bytesPerPixel, const std::string& png)
{
    tw::ArchiveWriter ar;
    ar.writeI32(1);
    ar.writeI32(width);
    ar.writeI32(height);
    ar.writeI32(bytesPerPixel);
    ar.writeI32(int32_t(png.size()));
    ar.writeBytes(png);
    ar.writeI32(-1);
    return ar.data();
}

} // namespace imgtest
