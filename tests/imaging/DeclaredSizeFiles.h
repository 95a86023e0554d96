#pragma once
// Small picture files whose headers declare far more pixels than their bytes
// hold, for the tests and benchmarks of the image engine's limits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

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

// The kinds of JPEG a decoder meets: how the coefficients are coded and
// ordered, and the colour model.
enum class JpegKind {
    Baseline, SeparateScans, Progressive, Cmyk, CmykProgressive, Arithmetic, ArithmeticProgressive, CmykArithmetic
};

struct JpegKindName {
    JpegKind kind;
    const char* name;
};

inline const JpegKindName kJpegKinds[] = {
    {JpegKind::Baseline, "baseline"},
    {JpegKind::SeparateScans, "one scan per component"},
    {JpegKind::Progressive, "progressive"},
    {JpegKind::Cmyk, "CMYK"},
    {JpegKind::CmykProgressive, "CMYK progressive"},
    {JpegKind::Arithmetic, "arithmetic"},
    {JpegKind::ArithmeticProgressive, "arithmetic progressive"},
    {JpegKind::CmykArithmetic, "CMYK arithmetic"},
};

// A JPEG of the kind, width x height, written by the JPEG library itself: a
// smooth picture with full chroma, mid-grey from row plainFrom down. Empty when
// the library cannot write it.
inline std::string JpegOfKind(JpegKind kind, unsigned width, unsigned height, unsigned plainFrom = ~0u)
{
    jpeg_compress_struct c {};
    jpeg_error_mgr errors {};
    c.err = jpeg_std_error(&errors);
    errors.error_exit = [](j_common_ptr) { std::abort(); };   // a fixture that cannot be made is a broken test
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    const bool cmyk = kind == JpegKind::Cmyk || kind == JpegKind::CmykProgressive || kind == JpegKind::CmykArithmetic;
    c.image_width = width;
    c.image_height = height;
    c.input_components = cmyk ? 4 : 3;
    c.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (kind == JpegKind::Progressive || kind == JpegKind::CmykProgressive || kind == JpegKind::ArithmeticProgressive)
        jpeg_simple_progression(&c);
    if (kind == JpegKind::Arithmetic || kind == JpegKind::ArithmeticProgressive || kind == JpegKind::CmykArithmetic)
        c.arith_code = TRUE;
    jpeg_scan_info scans[4];
    if (kind == JpegKind::SeparateScans) {
        for (int i = 0; i < 3; ++i)
            scans[i] = jpeg_scan_info{1, {i, 0, 0, 0}, 0, 63, 0, 0};
        c.scan_info = scans;
        c.num_scans = 3;
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(width) * unsigned(c.input_components));
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x)
            for (int k = 0; k < c.input_components; ++k)
                row[size_t(x) * unsigned(c.input_components) + unsigned(k)] =
                    y >= plainFrom ? (unsigned char)128
                                   : (unsigned char)((x * 255 / width + y * 128 / height + unsigned(k) * 60) & 0xFF);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

// The same kind, written at 16 x 16, with a frame header patched to declare
// width x height: a file of a few hundred bytes. Empty when it cannot be made.
inline std::string JpegOfKindDeclaring(JpegKind kind, uint16_t width, uint16_t height)
{
    std::string jpg = JpegOfKind(kind, 16, 16);
    size_t p = 2;
    while (p + 9 < jpg.size() && uint8_t(jpg[p]) == 0xFF) {
        const uint8_t m = uint8_t(jpg[p + 1]);
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            jpg[p + 5] = char(height >> 8);
            jpg[p + 6] = char(height & 0xFF);
            jpg[p + 7] = char(width >> 8);
            jpg[p + 8] = char(width & 0xFF);
            return jpg;
        }
        p += 2 + ((size_t(uint8_t(jpg[p + 2])) << 8) | uint8_t(jpg[p + 3]));
    }
    return {};
}

} // namespace imgtest
