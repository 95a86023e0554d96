#pragma once
// Picture files of the kinds the decoder reads (BMP, GIF, TIFF) written here
// byte by byte, whole and sound, at any size, for the tests and benchmarks of
// the limits and the memory of large pictures. Each row comes from fill(y,
// row): R,G,B bytes, or one palette index a pixel for a GIF.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace imgtest {

namespace detail {

inline std::string Le16Of(uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}

inline std::string Le32Of(uint32_t v)
{
    return Le16Of(v & 0xFFFF) + Le16Of(v >> 16);
}

} // namespace detail

// An uncompressed BMP (BITMAPINFOHEADER) of 24-bit rows, bottom-up; of
// 32-bit rows (B,G,R and a zero byte) when bits is 32; of 8-bit rows through
// a palette of 256 greys (fill gives one index a pixel) when bits is 8; or of
// 1-bit rows (two colours, every pixel the first) when bits is 1.
template <typename Fill>
std::string BmpFile(uint32_t width, uint32_t height, int bits, uint32_t perMetre, Fill fill)
{
    using namespace detail;
    const size_t rowBytes = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    const uint32_t colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
    const uint32_t at = 14 + 40 + colours * 4;
    const uint64_t size = at + uint64_t(rowBytes) * height;
    std::string out = "BM" + Le32Of(uint32_t(size)) + Le32Of(0) + Le32Of(at) + Le32Of(40) + Le32Of(width) +
                      Le32Of(height) + Le16Of(1) + Le16Of(uint32_t(bits)) + Le32Of(0) +
                      Le32Of(uint32_t(rowBytes * height)) + Le32Of(perMetre) + Le32Of(perMetre) +
                      Le32Of(colours) + Le32Of(0);
    if (bits == 1)
        out += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    for (uint32_t i = 0; bits == 8 && i < 256; ++i)
        out += std::string{char(i), char(i), char(i), '\0'};
    out.reserve(size_t(size));
    std::vector<uint8_t> rgb(size_t(width) * 3);
    std::string row(rowBytes, '\0');
    for (uint32_t i = 0; i < height; ++i) {
        if (bits == 8)
            fill(height - 1 - i, reinterpret_cast<uint8_t*>(row.data()));
        if (bits == 24 || bits == 32) {
            const size_t step = size_t(bits) / 8;
            fill(height - 1 - i, rgb.data());
            for (uint32_t x = 0; x < width; ++x) {
                row[x * step] = char(rgb[size_t(x) * 3 + 2]);
                row[x * step + 1] = char(rgb[size_t(x) * 3 + 1]);
                row[x * step + 2] = char(rgb[size_t(x) * 3]);
            }
        }
        out += row;
    }
    return out;
}

// A BMP of 8-bit rows coded in runs (BI_RLE8) through a palette of 256
// greys, bottom-up, fill giving one index a pixel: a run for each stretch of
// equal indices, the indices as they stand between them, each row ended and
// the picture ended as the format says.
template <typename Fill>
std::string BmpRunsFile(uint32_t width, uint32_t height, uint32_t perMetre, Fill fill)
{
    using namespace detail;
    std::string codes;
    std::vector<uint8_t> row(width);
    for (uint32_t i = 0; i < height; ++i) {
        fill(height - 1 - i, row.data());
        uint32_t x = 0;
        const auto runAt = [&](uint32_t at) {
            uint32_t n = 1;
            while (at + n < width && n < 255 && row[at + n] == row[at])
                ++n;
            return n;
        };
        while (x < width) {
            uint32_t n = runAt(x);
            if (n >= 2 || width - x < 3) {
                codes += char(n);
                codes += char(row[x]);
                x += n;
                continue;
            }
            // Indices as they stand, up to the next run of two or more.
            n = 0;
            while (x + n < width && n < 255 && (n < 3 || runAt(x + n) < 2))
                ++n;
            codes += '\0';
            codes += char(n);
            codes.append(reinterpret_cast<const char*>(row.data() + x), n);
            if (n & 1)
                codes += '\0';
            x += n;
        }
        codes += std::string("\0\0", 2);
    }
    codes += std::string("\0\1", 2);
    const uint32_t at = 14 + 40 + 256 * 4;
    std::string out = "BM" + Le32Of(uint32_t(at + codes.size())) + Le32Of(0) + Le32Of(at) + Le32Of(40) +
                      Le32Of(width) + Le32Of(height) + Le16Of(1) + Le16Of(8) + Le32Of(1) +
                      Le32Of(uint32_t(codes.size())) + Le32Of(perMetre) + Le32Of(perMetre) + Le32Of(256) + Le32Of(0);
    for (uint32_t i = 0; i < 256; ++i)
        out += std::string{char(i), char(i), char(i), '\0'};
    return out + codes;
}

// An uncompressed TIFF in one strip: 8-bit R,G,B (samples 3) or 1-bit
// black-is-zero rows, every pixel black (samples 1).
template <typename Fill>
std::string TiffFile(uint32_t width, uint32_t height, int samples, Fill fill)
{
    using namespace detail;
    const size_t rowBytes = samples == 3 ? size_t(width) * 3 : (size_t(width) + 7) / 8;
    struct Entry { uint16_t tag, type; uint32_t value; };
    const uint32_t entryCount = 10;
    const uint32_t bitsAt = 8 + 2 + entryCount * 12 + 4;
    const uint32_t dataAt = bitsAt + 8;
    const Entry entries[entryCount] = {
        {256, 4, width}, {257, 4, height},
        {258, 3, samples == 3 ? bitsAt : 1u}, {259, 3, 1},
        {262, 3, samples == 3 ? 2u : 1u}, {273, 4, dataAt},
        {277, 3, uint32_t(samples)}, {278, 4, height},
        {279, 4, uint32_t(rowBytes * height)}, {284, 3, 1},
    };
    std::string out = std::string("II*\0", 4) + Le32Of(8) + Le16Of(entryCount);
    for (const Entry& e : entries) {
        const uint32_t count = e.tag == 258 && samples == 3 ? 3 : 1;
        out += Le16Of(e.tag) + Le16Of(e.type) + Le32Of(count) +
               (e.type == 3 && count == 1 ? Le16Of(e.value) + Le16Of(0) : Le32Of(e.value));
    }
    out += Le32Of(0) + Le16Of(8) + Le16Of(8) + Le16Of(8) + Le16Of(0);
    out.reserve(dataAt + rowBytes * height);
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < height; ++y) {
        if (samples == 3)
            fill(y, row.data());
        out.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
    return out;
}

// A GIF of 256 grey levels whose LZW codes are the pixels themselves (a
// clear code before the table would widen the codes past 9 bits): about
// 9 bits a pixel, as a noisy picture packs.
template <typename Fill>
std::string GifFile(uint32_t width, uint32_t height, Fill fill)
{
    using namespace detail;
    std::string out = "GIF89a" + Le16Of(width) + Le16Of(height) + std::string("\xF7\x00\x00", 3);
    for (int i = 0; i < 256; ++i)
        out += std::string(3, char(i));
    out += "\x2C" + Le32Of(0) + Le16Of(width) + Le16Of(height) + std::string("\x00\x08", 2);
    std::string codes;
    uint32_t bits = 0, held = 0;
    auto put = [&](uint32_t code) {
        bits |= code << held;
        held += 9;
        while (held >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            held -= 8;
        }
    };
    constexpr uint32_t kClear = 256, kEnd = 257, kRun = 253;
    std::vector<uint8_t> row(width);
    uint32_t run = kRun;
    for (uint32_t y = 0; y < height; ++y) {
        fill(y, row.data());
        for (uint8_t index : row) {
            if (run == kRun) {
                put(kClear);
                run = 0;
            }
            put(index);
            ++run;
        }
    }
    put(kEnd);
    if (held > 0)
        codes += char(bits & 0xFF);
    out.reserve(out.size() + codes.size() + codes.size() / 255 + 4);
    for (size_t i = 0; i < codes.size(); i += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - i);
        out += char(n);
        out.append(codes, i, n);
    }
    out += std::string("\x00\x3B", 2);
    return out;
}

} // namespace imgtest
