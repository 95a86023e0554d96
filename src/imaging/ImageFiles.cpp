// Image files: the type decision, the readers and writers per type code, the
// resolution kept with an image and the decoder set-up. Decoding and encoding
// run in the decoder module (MagickCodec.h, on Magick++) with every coder named
// explicitly (file contents never choose a coder); WebP is decoded with libwebp
// (WebPDecoder.h, opened on the first WebP read) and never encoded.
#include "imaging/ImageFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "imaging/ISImageEx.h"
#include "imaging/ImagingInternal.h"
#include "imaging/MagickCodec.h"
#include "imaging/WebPDecoder.h"
#include "platform/FileIO.h"
#include "platform/UnreadFiles.h"

namespace {

// ---------------------------------------------------------------------------
// Small readers of the file headers

uint16_t Be16(std::string_view b, size_t o) { return o + 2 <= b.size() ? uint16_t((uint8_t(b[o]) << 8) | uint8_t(b[o + 1])) : 0; }
uint32_t Be32(std::string_view b, size_t o) { return o + 4 <= b.size() ? (uint32_t(Be16(b, o)) << 16) | Be16(b, o + 2) : 0; }
uint16_t Le16(std::string_view b, size_t o) { return o + 2 <= b.size() ? uint16_t(uint8_t(b[o]) | (uint8_t(b[o + 1]) << 8)) : 0; }
uint32_t Le32(std::string_view b, size_t o) { return o + 4 <= b.size() ? uint32_t(Le16(b, o)) | (uint32_t(Le16(b, o + 2)) << 16) : 0; }
bool StartsWith(std::string_view b, std::string_view sig) { return b.substr(0, sig.size()) == sig; }

struct JpegInfo {
    int width = 0, height = 0, components = 0;
    uint8_t frame = 0;                  // the frame header's marker (0xC0 baseline, 0xC2 progressive...)
    int hSampling[4] = {1, 1, 1, 1};    // sampling factors of the first four components
    int vSampling[4] = {1, 1, 1, 1};
    int firstScanComponents = 0;        // components of the first scan (0: no scan found)
};

// Walks the marker segments of a JPEG's header up to its first scan, calling
// segment(marker, position of its 0xFF) for each segment with a length until
// it answers false. The position of the start-of-scan marker, or npos when
// the header ends, breaks or is left before one.
template <class Segment>
size_t WalkJpegHeader(std::string_view b, Segment segment)
{
    size_t p = 2;
    while (p + 4 <= b.size()) {
        if (uint8_t(b[p]) != 0xFF) {
            ++p;
            continue;
        }
        const uint8_t m = uint8_t(b[p + 1]);
        if (m == 0xFF) {
            ++p;
            continue;
        }
        if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
            p += 2;
            continue;
        }
        if (m == 0xDA)
            return p;
        const uint16_t len = Be16(b, p + 2);
        if (m == 0xD9 || len < 2 || !segment(m, p))
            return std::string_view::npos;
        p += 2 + size_t(len);
    }
    return std::string_view::npos;
}

bool IsJpegFrameMarker(uint8_t m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool ReadJpegInfo(std::string_view b, JpegInfo& info)
{
    if (!StartsWith(b, "\xFF\xD8"))
        return false;
    bool found = false;
    const size_t scan = WalkJpegHeader(b, [&](uint8_t m, size_t p) {
        if (!IsJpegFrameMarker(m) || info.frame != 0)
            return true;
        if (p + 10 <= b.size()) {
            info.frame = m;
            info.height = Be16(b, p + 5);
            info.width = Be16(b, p + 7);
            info.components = uint8_t(b[p + 9]);
            for (int c = 0; c < std::min(info.components, 4); ++c) {
                const size_t at = p + 10 + size_t(c) * 3 + 1;
                const int factors = at < b.size() ? uint8_t(b[at]) : 0x11;
                info.hSampling[c] = std::clamp(factors >> 4, 1, 4);
                info.vSampling[c] = std::clamp(factors & 15, 1, 4);
            }
            found = info.width > 0 && info.height > 0;
        }
        return true;   // on to the first scan
    });
    if (found && scan != std::string_view::npos && scan + 4 < b.size())
        info.firstScanComponents = uint8_t(b[scan + 4]);
    return found;
}

bool JpegProgressive(const JpegInfo& info)
{
    return info.frame == 0xC2 || info.frame == 0xC6 || info.frame == 0xCA || info.frame == 0xCE;
}

// Whether the decoder holds the whole picture's coefficients while it reads
// (a progressive file, or one whose first scan leaves components for later
// scans) instead of a row of blocks at a time.
bool JpegKeepsAllCoefficients(const JpegInfo& info)
{
    return JpegProgressive(info) ||
           (info.firstScanComponents > 0 && info.firstScanComponents < info.components);
}

// The blocks of 8 x 8 samples of each of the first four components, as the
// decoder counts them: exact (false) or padded to whole sampling units (true).
uint64_t JpegBlocks(const JpegInfo& info, bool padded)
{
    int hMax = 1, vMax = 1;
    const int n = std::min(info.components, 4);
    for (int c = 0; c < n; ++c) {
        hMax = std::max(hMax, info.hSampling[c]);
        vMax = std::max(vMax, info.vSampling[c]);
    }
    uint64_t blocks = 0;
    for (int c = 0; c < n; ++c) {
        const uint64_t h = uint64_t(info.hSampling[c]), v = uint64_t(info.vSampling[c]);
        uint64_t across = ((uint64_t(info.width) * h + hMax - 1) / hMax + 7) / 8;
        uint64_t down = ((uint64_t(info.height) * v + vMax - 1) / vMax + 7) / 8;
        if (padded) {
            across = (across + h - 1) / h * h;
            down = (down + v - 1) / v * v;
        }
        blocks += across * down;
    }
    // A fifth component or more is counted as large as the largest.
    if (info.components > 4)
        blocks += uint64_t(info.components - 4) * (((uint64_t(info.width) + 7) / 8) * ((uint64_t(info.height) + 7) / 8));
    return blocks;
}

// The memory the decoder's coefficient store takes for a file that keeps all
// of them (64 coefficients of 2 bytes a block); 0 for one read a row at a time.
uint64_t JpegCoefficientBytes(const JpegInfo& info)
{
    return JpegKeepsAllCoefficients(info) ? JpegBlocks(info, true) * 128 : 0;
}

// Whether a Huffman-coded JPEG has the bytes for the blocks its header
// declares: every block takes at least one bit (its DC difference). A file
// that claims more is cut short or made up; the decoder would fill the rest
// in block by block. Arithmetic coding has no such floor.
bool JpegBytesCanHold(std::string_view b, const JpegInfo& info)
{
    if (info.frame != 0xC0 && info.frame != 0xC1 && info.frame != 0xC2)
        return true;
    return uint64_t(b.size()) * 8 >= JpegBlocks(info, false);
}

// Calls seen(tag, value) for every field of a TIFF's first image whose value
// is a SHORT or LONG stored in the field itself, and for the first SHORT of
// one stored elsewhere (bits per sample of each sample); false when the bytes
// are not a TIFF or its first image's fields are not there. The values come
// from the file as they are.
template <typename Seen>
bool ForEachTiffField(std::string_view b, Seen seen)
{
    const bool le = StartsWith(b, std::string_view("II*\0", 4));
    const bool be = StartsWith(b, std::string_view("MM\0*", 4));
    if (!le && !be)
        return false;
    auto u16 = [&](size_t o) { return le ? Le16(b, o) : Be16(b, o); };
    auto u32 = [&](size_t o) { return le ? Le32(b, o) : Be32(b, o); };
    const size_t ifd = u32(4);
    if (ifd + 2 > b.size())
        return false;
    const unsigned n = u16(ifd);
    for (unsigned i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + size_t(i) * 12;
        if (e + 12 > b.size())
            break;
        const unsigned tag = u16(e), type = u16(e + 2), count = u32(e + 4);
        unsigned value = type == 3 ? u16(e + 8) : u32(e + 8);
        if (type == 3 && count > 2)
            value = u16(u32(e + 8));
        seen(tag, value);
    }
    return true;
}

// Depth of a TIFF's first image: bits per sample x samples per pixel (0 for
// a product no picture has).
int TiffDepth(std::string_view b)
{
    uint64_t bps = 1, spp = 1;
    if (!ForEachTiffField(b, [&](unsigned tag, unsigned value) {
            if (tag == 258)
                bps = value;
            else if (tag == 277)
                spp = value;
        }))
        return 0;
    const uint64_t depth = bps * spp;
    return depth <= 256 ? int(depth) : 0;
}

// The size of a TIFF's first image; false when its fields do not say it.
bool TiffSize(std::string_view b, uint64_t& w, uint64_t& h)
{
    w = h = 0;
    ForEachTiffField(b, [&](unsigned tag, unsigned value) {
        if (tag == 256)
            w = value;
        else if (tag == 257)
            h = value;
    });
    return w > 0 && h > 0;
}

// The picture size a file's header states, for the formats whose header says
// it plainly; false when unknown (the decoder then decides).
bool HeaderSize(std::string_view b, int type, uint64_t& w, uint64_t& h)
{
    w = h = 0;
    switch (type) {
    case IMGTYPE_PNG: case IMGTYPE_PNG_ALPHA: case IMGTYPE_PNG_PAL: case IMGTYPE_PNG1:
        if (b.size() < 24 || !StartsWith(b, "\x89PNG") || b.substr(12, 4) != "IHDR")
            return false;
        w = Be32(b, 16);
        h = Be32(b, 20);
        return true;
    case IMGTYPE_JPEG: case IMGTYPE_JPEG_GRAY: {
        JpegInfo info;
        if (!ReadJpegInfo(b, info))
            return false;
        w = uint64_t(info.width);
        h = uint64_t(info.height);
        return true;
    }
    case IMGTYPE_GIF:
        if (b.size() < 10 || !StartsWith(b, "GIF"))
            return false;
        w = Le16(b, 6);
        h = Le16(b, 8);
        return true;
    case IMGTYPE_BMP: case IMGTYPE_BMP_PAL: case IMGTYPE_BMP1:
        if (b.size() < 26 || !StartsWith(b, "BM"))
            return false;
        if (Le32(b, 14) == 12) {
            w = Le16(b, 18);
            h = Le16(b, 20);
        } else {
            w = uint64_t(std::abs(int64_t(int32_t(Le32(b, 18)))));
            h = uint64_t(std::abs(int64_t(int32_t(Le32(b, 22)))));
        }
        return true;
    case IMGTYPE_PSD: case IMGTYPE_PSD_PAL:
        if (b.size() < 22 || !StartsWith(b, "8BPS"))
            return false;
        h = Be32(b, 14);
        w = Be32(b, 18);
        return true;
    case IMGTYPE_TGA: case IMGTYPE_TGA_PAL: case IMGTYPE_TGA32:
        if (b.size() < 18)
            return false;
        w = Le16(b, 12);
        h = Le16(b, 14);
        return true;
    case IMGTYPE_TIFF: case IMGTYPE_TIFF_PAL: case IMGTYPE_TIFF32: case IMGTYPE_TIFF1:
        return TiffSize(b, w, h);
    case IMGTYPE_PCX: case IMGTYPE_PCX_PAL:
        if (b.size() < 128 || uint8_t(b[0]) != 0x0A)
            return false;
        w = uint64_t(Le16(b, 8)) - Le16(b, 4) + 1;
        h = uint64_t(Le16(b, 10)) - Le16(b, 6) + 1;
        return Le16(b, 8) >= Le16(b, 4) && Le16(b, 10) >= Le16(b, 6);
    default:
        return false;
    }
}

// Over the decoder's limits by the header alone.
bool OverDecoderLimits(uint64_t w, uint64_t h)
{
    const uint64_t side = tw::imaging::DecoderMaxSide();
    return w > side || h > side || w * h > tw::imaging::DecoderMaxArea();
}

// Who reads a picture file's pixels: the decoder library, which holds them
// once more in its pixel cache, or a reader that writes them straight into
// the picture (JPEG, PNG and WebP files, indexed Photoshop files).
enum class PixelsRead { ThroughDecoderCache, IntoThePicture };

// The limits every picture file is held to, whatever its format: no side
// past kMaxImageSide, and the picture (bytesPerPixel a pixel) with what its
// reader holds beside it (the file's bytes first of all) within the memory
// one picture read may take. A
// picture read through the decoder's cache is held to the decoder's own
// limits as well (the system's policy may set them lower).
bool FitsFileRead(uint64_t w, uint64_t h, unsigned bytesPerPixel, uint64_t besideBytes, PixelsRead by)
{
    if (w > tw::imaging::kMaxImageSide || h > tw::imaging::kMaxImageSide)
        return false;
    if (by == PixelsRead::ThroughDecoderCache && OverDecoderLimits(w, h))
        return false;
    return tw::imaging::FitsPictureRead(w, h, bytesPerPixel, besideBytes);
}

// Whether a file can hold the picture its header declares: the fewest bytes
// the format needs for w x h pixels (uncompressed rows, or the best any of
// its compressions does) against the bytes there are. A header that claims
// more is a file cut short or made up, refused before the decoder allocates
// the picture. Formats without such a bound pass.
// b holds the file's first bytes, size is its length.
bool BytesCanHold(std::string_view b, uint64_t size, int type, uint64_t w, uint64_t h)
{
    auto at = [b](size_t i) { return i < b.size() ? uint64_t(uint8_t(b[i])) : uint64_t(0); };
    const uint64_t pixels = w * h;
    switch (type) {
    case IMGTYPE_TGA: case IMGTYPE_TGA_PAL: case IMGTYPE_TGA32: {
        const uint64_t palette = at(1) ? uint64_t(Le16(b, 5)) * ((at(7) + 7) / 8) : 0;
        const uint64_t header = 18 + at(0) + palette;
        const uint64_t bytesPerPixel = std::max<uint64_t>(1, (at(16) + 7) / 8);
        const uint64_t kind = at(2);
        if (kind >= 1 && kind <= 3)
            return size >= header + pixels * bytesPerPixel;
        if (kind >= 9 && kind <= 11)   // a run-length packet repeats one pixel at most 128 times
            return size >= header + (pixels + 127) / 128 * (1 + bytesPerPixel);
        return true;
    }
    case IMGTYPE_PNG: case IMGTYPE_PNG_ALPHA: case IMGTYPE_PNG_PAL: case IMGTYPE_PNG1: {
        static const uint64_t kChannels[7] = {1, 1, 3, 1, 2, 1, 4};
        const uint64_t colour = at(25);
        const uint64_t depth = std::max<uint64_t>(1, at(24));
        const uint64_t channels = colour < 7 ? kChannels[colour] : 1;
        const uint64_t rows = h * ((w * depth * channels + 7) / 8 + 1);
        return size >= rows / 1032;   // deflate's best: 258 bytes in 2 bits
    }
    case IMGTYPE_BMP: case IMGTYPE_BMP_PAL: case IMGTYPE_BMP1: {
        if (size < 34 || Le32(b, 14) < 40)
            return true;
        const uint32_t compression = Le32(b, 30);
        if (compression != 0 && compression != 3)
            return true;   // run-length forms may skip pixels
        const uint64_t bits = Le16(b, 28);
        return size >= Le32(b, 10) + (w * bits + 31) / 32 * 4 * h;
    }
    case IMGTYPE_PSD: case IMGTYPE_PSD_PAL: {
        const uint64_t channels = std::max<uint64_t>(1, Be16(b, 12));
        const uint64_t depth = std::max<uint64_t>(1, Be16(b, 22));
        // Raw rows, or PackBits: two bytes for every 128 bytes of a row at best.
        const uint64_t row = (w * depth + 7) / 8;
        return size >= channels * h * std::max<uint64_t>(2, (row + 127) / 128 * 2);
    }
    case IMGTYPE_PCX: case IMGTYPE_PCX_PAL: {
        const uint64_t planes = std::max<uint64_t>(1, at(65));
        const uint64_t line = std::max<uint64_t>(1, Le16(b, 66));
        return size >= 128 + h * planes * line / 63;   // a run of 63 bytes in two
    }
    default:
        return true;
    }
}

// The chunks of a PNG the decoder is given: those that make its pixels and
// resolution. The others (texts, colour profiles, metadata, unknown ones) are
// left out: the decoder's PNG library allocates a chunk's declared length
// before reading it and inflates compressed texts without a bound. False
// when a chunk claims more bytes than the file has (damaged). keptBytes is
// the size of the PNG made of the chunks kept, or 0 when the file is given
// as it is; kept (when asked for) holds that PNG, or stays empty.
bool PngChunksForDecoder(std::string_view b, std::string* kept, uint64_t& keptBytes)
{
    if (kept)
        kept->clear();
    keptBytes = 0;
    static const char* const kKept[] = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND", "pHYs"};
    constexpr size_t kSignature = 8;
    if (b.size() < kSignature)
        return true;
    std::vector<std::pair<size_t, size_t>> parts;   // (offset, length) of the chunks kept
    bool dropped = false;
    size_t at = kSignature;
    while (at < b.size()) {
        if (b.size() - at < 12)
            return false;
        const uint64_t length = Be32(b, at);
        if (length > b.size() - at - 12)
            return false;
        const std::string_view type = b.substr(at + 4, 4);
        const bool keep = std::any_of(std::begin(kKept), std::end(kKept), [&](const char* t) { return type == t; });
        if (keep)
            parts.emplace_back(at, size_t(length) + 12);
        else
            dropped = true;
        at += size_t(length) + 12;
        if (type == "IEND")
            break;   // what follows the end is not the picture's
    }
    if (!dropped && at == b.size())
        return true;
    keptBytes = kSignature;
    for (const auto& part : parts)
        keptBytes += part.second;
    if (kept) {
        kept->reserve(size_t(keptBytes));
        kept->assign(b.data(), kSignature);
        for (const auto& [offset, length] : parts)
            kept->append(b.data() + offset, length);
    }
    return true;
}

// Whether a WebP file is an animation (its extended header says so).
bool WebPAnimation(std::string_view b)
{
    return b.size() > 20 && b.substr(12, 4) == "VP8X" && (uint8_t(b[20]) & 0x02) != 0;
}

// Whether a JPEG's data runs to its end marker. A file cut short has none;
// reading it would decode the whole picture before the decoder noticed.
bool JpegReachesItsEnd(std::string_view b)
{
    // The entropy-coded data begin at the first start of scan; an end marker
    // before it (inside an embedded thumbnail) does not count.
    const size_t scan = WalkJpegHeader(b, [](uint8_t, size_t) { return true; });
    const size_t end = b.rfind("\xFF\xD9");
    return scan != std::string_view::npos && end != std::string_view::npos && end > scan;
}

// The refinement of a family's type code by the file's depth. Returns the base
// type when the header cannot be read.
int RefineType(int base, std::string_view b)
{
    switch (base) {
    case IMGTYPE_BMP: {
        if (!StartsWith(b, "BM") || b.size() < 30)
            return base;
        const uint32_t hsize = Le32(b, 14);
        const int depth = hsize == 12 ? Le16(b, 24) : Le16(b, 28);
        if (depth == 1)
            return IMGTYPE_BMP1;
        if (depth >= 1 && depth <= 8)
            return IMGTYPE_BMP_PAL;
        return base;
    }
    case IMGTYPE_JPEG: {
        JpegInfo info;
        if (ReadJpegInfo(b, info) && info.components == 1)
            return IMGTYPE_JPEG_GRAY;
        return base;
    }
    case IMGTYPE_PNG: {
        if (b.size() < 26 || !StartsWith(b, "\x89PNG"))
            return base;
        const int depth = uint8_t(b[24]), colour = uint8_t(b[25]);
        if (depth == 1)
            return IMGTYPE_PNG1;
        if (depth == 8 && colour == 6)
            return IMGTYPE_PNG_ALPHA;
        if (depth <= 8 && (colour == 0 || colour == 3))
            return IMGTYPE_PNG_PAL;
        return base;
    }
    case IMGTYPE_PCX: {
        if (b.size() < 128 || uint8_t(b[0]) != 0x0A)
            return base;
        const int depth = uint8_t(b[3]) * std::max(1, int(uint8_t(b[65])));
        return depth <= 8 ? IMGTYPE_PCX_PAL : base;
    }
    case IMGTYPE_TIFF: {
        const int depth = TiffDepth(b);
        if (depth == 32)
            return IMGTYPE_TIFF32;
        if (depth == 1)
            return IMGTYPE_TIFF1;
        if (depth >= 1 && depth <= 8)
            return IMGTYPE_TIFF_PAL;
        return base;
    }
    case IMGTYPE_TGA: {
        if (b.size() < 18)
            return base;
        const int depth = uint8_t(b[16]);
        if (depth == 32)
            return IMGTYPE_TGA32;
        if (depth >= 1 && depth <= 8)
            return IMGTYPE_TGA_PAL;
        return base;
    }
    case IMGTYPE_PSD: {
        if (!StartsWith(b, "8BPS") || b.size() < 26)
            return base;
        // Bitmap, grey and indexed documents are the palette form.
        return Be16(b, 24) <= 2 ? IMGTYPE_PSD_PAL : base;
    }
    default:
        return base;
    }
}

// The format family from the first bytes; -1 when not recognised.
int FamilyFromSignature(std::string_view b)
{
    if (StartsWith(b, "\x89PNG"))
        return IMGTYPE_PNG;
    if (StartsWith(b, "\xFF\xD8\xFF"))
        return IMGTYPE_JPEG;
    if (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a"))
        return IMGTYPE_GIF;
    if (StartsWith(b, "BM") && b.size() >= 26)
        return IMGTYPE_BMP;
    if (StartsWith(b, std::string_view("II*\0", 4)) || StartsWith(b, std::string_view("MM\0*", 4)))
        return IMGTYPE_TIFF;
    if (StartsWith(b, "8BPS"))
        return IMGTYPE_PSD;
    if (StartsWith(b, "\xD7\xCD\xC6\x9A") || StartsWith(b, std::string_view("\x01\x00\x09\x00", 4)) ||
        StartsWith(b, std::string_view("\x02\x00\x09\x00", 4)))
        return IMGTYPE_WMF;
    if (b.size() >= 44 && Le32(b, 0) == 1 && b.substr(40, 4) == " EMF")
        return IMGTYPE_EMF;
    if (b.size() >= 2048 + 7 && b.substr(2048, 7) == "PCD_IPI")
        return IMGTYPE_PCD;
    if (b.size() >= 128 && uint8_t(b[0]) == 0x0A && uint8_t(b[1]) <= 5 && uint8_t(b[2]) == 1)
        return IMGTYPE_PCX;
    return -1;
}

// An 8-bit indexed Photoshop file (raw or PackBits), into 24-bit R,G,B pixels.
bool ReadIndexedPsd(std::string_view b, std::vector<uint8_t>& rgb, uint32_t& width, uint32_t& height)
{
    if (b.size() < 26 || !StartsWith(b, "8BPS") || Be16(b, 4) != 1 || Be16(b, 22) != 8 || Be16(b, 24) != 2)
        return false;
    const unsigned channels = Be16(b, 12);
    const uint32_t h = Be32(b, 14), w = Be32(b, 18);
    // The indices and their colours are held beside the picture they are copied to.
    if (channels < 1 || w == 0 || h == 0 || !FitsFileRead(w, h, 3, uint64_t(w) * h * 4, PixelsRead::IntoThePicture))
        return false;
    size_t p = 26;
    const uint32_t cmLen = Be32(b, p);
    if (cmLen != 768 || b.size() - p < 4 + uint64_t(cmLen))
        return false;
    const std::string_view cmap = b.substr(p + 4, 768);
    p += 4 + cmLen;
    for (int section = 0; section < 2; ++section) {   // image resources, layers and masks
        if (b.size() - p < 4)
            return false;
        const uint32_t len = Be32(b, p);
        if (b.size() - p - 4 < len)
            return false;
        p += 4 + size_t(len);
    }
    if (b.size() - p < 2)
        return false;
    const unsigned compression = Be16(b, p);
    p += 2;
    std::vector<uint8_t> idx(size_t(w) * h);
    if (compression == 0) {
        if (b.size() - p < idx.size())
            return false;
        std::memcpy(idx.data(), b.data() + p, idx.size());
    } else if (compression == 1) {
        const size_t counts = size_t(h) * channels * 2;
        if (b.size() - p < counts)
            return false;
        size_t q = p + counts;   // rows of the first channel follow the table
        for (uint32_t y = 0; y < h; ++y) {
            const size_t rowLen = Be16(b, p + size_t(y) * 2);
            if (b.size() - q < rowLen)
                return false;
            size_t x = 0, r = q;
            const size_t end = q + rowLen;
            uint8_t* row = idx.data() + size_t(y) * w;
            while (r < end && x < w) {
                const int n = int8_t(b[r++]);
                if (n >= 0) {
                    for (int k = 0; k <= n && r < end && x < w; ++k)
                        row[x++] = uint8_t(b[r++]);
                } else if (n != -128 && r < end) {
                    const uint8_t v = uint8_t(b[r++]);
                    for (int k = 0; k < 1 - n && x < w; ++k)
                        row[x++] = v;
                }
            }
            q = end;
        }
    } else {
        return false;
    }
    rgb.assign(idx.size() * 3, 0);
    for (size_t i = 0; i < idx.size(); ++i) {
        rgb[i * 3] = uint8_t(cmap[idx[i]]);
        rgb[i * 3 + 1] = uint8_t(cmap[256 + idx[i]]);
        rgb[i * 3 + 2] = uint8_t(cmap[512 + idx[i]]);
    }
    width = w;
    height = h;
    return true;
}

const char* CoderFor(int type)
{
    switch (type) {
    case IMGTYPE_JPEG: case IMGTYPE_JPEG_GRAY: return "JPEG";
    case IMGTYPE_BMP: case IMGTYPE_BMP_PAL: case IMGTYPE_BMP1: return "BMP";
    case IMGTYPE_PCX: case IMGTYPE_PCX_PAL: return "PCX";
    case IMGTYPE_PNG: case IMGTYPE_PNG_ALPHA: case IMGTYPE_PNG_PAL: case IMGTYPE_PNG1: return "PNG";
    case IMGTYPE_TIFF: case IMGTYPE_TIFF_PAL: case IMGTYPE_TIFF32: case IMGTYPE_TIFF1: return "TIFF";
    case IMGTYPE_TGA: case IMGTYPE_TGA_PAL: case IMGTYPE_TGA32: return "TGA";
    case IMGTYPE_WMF: return "WMF";
    case IMGTYPE_PSD: case IMGTYPE_PSD_PAL: return "PSD";
    case IMGTYPE_WBMP: return "WBMP";
    case IMGTYPE_PCD: return "PCD";
    case IMGTYPE_GIF: return "GIF";
    default: return nullptr;
    }
}

// Whether the calling thread is the program's window thread (or there is no
// window thread to keep answering).
bool OnWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

// The workers' picture reads take their turns, whoever decodes them: each
// may need the whole memory one read may take. The window thread's reads
// never wait for them. A read no longer wanted ends here.
std::mutex g_workerReads;

template <class Decode>
int DecodeInTurn(const tw::imaging::DecodeRequest& q, Decode decode)
{
    if (q.stop && q.stop->load())
        return IMG_NOT_READ;
    if (!q.worker)
        return decode();
    const std::lock_guard<std::mutex> turn(g_workerReads);
    if (q.stop && q.stop->load())
        return IMG_NOT_READ;   // no longer wanted while it waited
    return decode();
}

// The result code for an exception of the engine's own work around the decoder.
int ErrorCodeOf(const std::exception& e)
{
    return dynamic_cast<const std::bad_alloc*>(&e) ? IMG_NO_MEMORY : IMG_DAMAGED;
}

bool IsType(int t, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), t) != set.end();
}

// ---------------------------------------------------------------------------
// PNG, BMP and JPEG resolution fields written directly into an encoded file.

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0)
{
    static uint32_t table[256];
    static std::once_flag once;
    std::call_once(once, [] {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    });
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBe32(std::string& s, uint32_t v)
{
    s.push_back(char(v >> 24));
    s.push_back(char(v >> 16));
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}

// Inserts a pHYs chunk after IHDR (any pHYs the encoder wrote was excluded).
void InsertPngPhys(std::string& png, uint32_t x, uint32_t y, uint8_t unit)
{
    if (png.size() < 33 || !StartsWith(png, "\x89PNG"))
        return;
    std::string chunk;
    PutBe32(chunk, 9);
    chunk += "pHYs";
    PutBe32(chunk, x);
    PutBe32(chunk, y);
    chunk.push_back(char(unit));
    PutBe32(chunk, Crc32(reinterpret_cast<const uint8_t*>(chunk.data()) + 4, 13));
    png.insert(33, chunk);
}

void PatchBmpResolution(std::string& bmp, int32_t x, int32_t y)
{
    if (bmp.size() < 54 || !StartsWith(bmp, "BM") || Le32(bmp, 14) < 40)
        return;
    for (int i = 0; i < 4; ++i) {
        bmp[38 + i] = char(uint32_t(x) >> (8 * i));
        bmp[42 + i] = char(uint32_t(y) >> (8 * i));
    }
}

void PatchJfifDensity(std::string& jpg, uint8_t unit, uint16_t x, uint16_t y)
{
    if (jpg.size() < 20 || !StartsWith(jpg, "\xFF\xD8\xFF\xE0") || jpg.substr(6, 5) != std::string_view("JFIF\0", 5))
        return;
    jpg[13] = char(unit);
    jpg[14] = char(x >> 8);
    jpg[15] = char(x);
    jpg[16] = char(y >> 8);
    jpg[17] = char(y);
}

} // namespace

// ---------------------------------------------------------------------------

namespace tw::imaging {

namespace {
uint64_t g_maxSide = kDecoderMaxSide;
uint64_t g_maxArea = kDecoderMaxArea;
} // namespace

void EnsureDecoder()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (const MagickCodec* codec = magickCodec())
            codec->initialise(&g_maxSide, &g_maxArea);
    });
}

uint64_t DecoderMaxSide()
{
    EnsureDecoder();
    return g_maxSide;
}

uint64_t DecoderMaxArea()
{
    EnsureDecoder();
    return g_maxArea;
}

int QuantizeRGB(const uint8_t* rgb, unsigned width, unsigned height, uint8_t* indices, ImagePaletteEntry* palette,
                int& paletteSize)
{
    EnsureDecoder();
    const MagickCodec* codec = magickCodec();
    return codec ? codec->quantize(rgb, width, height, indices, palette, &paletteSize) : int(IMG_NO_DECODER);
}

} // namespace tw::imaging

// ---------------------------------------------------------------------------
// Type decision

namespace {
thread_local const std::atomic<bool>* t_readStop = nullptr;
} // namespace

PictureReadStop::PictureReadStop(const std::atomic<bool>* stop) : m_previous(t_readStop)
{
    t_readStop = stop;
}

PictureReadStop::~PictureReadStop()
{
    t_readStop = m_previous;
}

const std::atomic<bool>* PictureReadStop::current()
{
    return t_readStop;
}

int GetImageTypeFromExtension(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return IMGTYPE_UNKNOWN;
    const QString ext = path.mid(dot).toLower();
    static const struct { const char* ext; int type; } table[] = {
        {".jpg", 0}, {".jpeg", 0}, {".bmp", 2}, {".pcx", 4}, {".png", 6}, {".tif", 10}, {".tiff", 10},
        {".tga", 14}, {".wmf", 17}, {".emf", 18}, {".psd", 19}, {".wbmp", 21}, {".wbm", 21}, {".gif", 26},
    };
    for (const auto& e : table)
        if (ext == QLatin1String(e.ext))
            return e.type;
    return IMGTYPE_UNKNOWN;
}

static bool IsWebPName(const QString& path)
{
    return path.size() > 5 && path.right(5).toLower() == QLatin1String(".webp");
}

int GetImageTypeFromBytes(std::string_view bytes, const QString& path)
{
    if (IsWebPName(path))
        return IMGTYPE_WEBP;
    const int family = FamilyFromSignature(bytes);
    if (family >= 0)
        return RefineType(family, bytes);
    const int byExt = GetImageTypeFromExtension(path);
    return RefineType(byExt, bytes);
}

int GetImageTypeFromFile(const QString& path)
{
    if (IsWebPName(path))
        return IMGTYPE_WEBP;
    // No more than a picture read may hold: a larger file is not read as a picture at all.
    std::string bytes;
    const int64_t most = std::min<int64_t>(tw::imaging::kMaxImageFileBytes, int64_t(tw::imaging::PictureReadMemory()));
    if (!tw::readWholeFile(path, bytes, most, nullptr, tw::ReadFailure::CallerSays))
        return IMGTYPE_UNKNOWN;
    return GetImageTypeFromBytes(bytes, path);
}

int JpegScaleFactor(int W, int H, int w, int h)
{
    if (w < 1 || h < 1)
        return 1;
    if (w < W / 8 && h < H / 8)
        return 8;
    if (w < W / 4 && h < H / 4)
        return 4;
    if (w < W / 2 && h < H / 2)
        return 2;
    return 1;
}

// ---------------------------------------------------------------------------
// Reading

// Access to the private buffer for the file code.
struct ImageFileAccess {
    // besideBytes: what the read holds beside the picture (the file's bytes first of all).
    static int Allocate(CISImageEx& img, unsigned w, unsigned h, int bpp, uint64_t besideBytes)
    {
        return img.AllocateForRead(w, h, bpp, besideBytes);
    }

    // After every read: 32-bit with the alpha flag when an alpha switch is set,
    // else 24-bit without it.
    static void PostReadDepth(CISImageEx& img)
    {
        if (img.m_bPngAlpha || img.m_bBmpAlpha) {
            if (!img.IsEmpty() && img.BitsPerPixel() != 32)
                img.ConvertTo32Bit();
            img.SetAlphaFlag(true);
        } else {
            if (!img.IsEmpty() && img.BitsPerPixel() != 24)
                img.ConvertTo24Bit();
            img.SetAlphaFlag(false);
        }
    }

    // With fileRows, bytes are the file's first bytes only, a plain BMP's
    // rows being read from the file (see tw::imaging::FileRows); a file
    // that reader leaves to the decoder is left unread, leftToWholeFile set.
    static int ReadFromSource(CISImageEx& img, std::string_view bytes, int type,
                              tw::imaging::FileRows* fileRows = nullptr, bool* leftToWholeFile = nullptr);
    static bool LoadBmpRows(CISImageEx& img, const QString& path, int type, int& result);
    static int LoadBySignature(CISImageEx& img, std::string_view bytes);
    static int LoadBytes(CISImageEx& img, std::string_view bytes, const QString& path, int type);
};

int ImageFileAccess::ReadFromSource(CISImageEx& img, std::string_view bytes, int type,
                                    tw::imaging::FileRows* fileRows, bool* leftToWholeFile)
{
    const uint64_t fileSize = fileRows ? fileRows->size : uint64_t(bytes.size());
    if (img.m_bPngAlpha && type == IMGTYPE_PNG)
        type = IMGTYPE_PNG_ALPHA;
    const char* coder = CoderFor(type);
    if (!coder || type == IMGTYPE_WMF) {
        PostReadDepth(img);
        return IMG_OK;   // nothing is read for these codes
    }
    const bool jpeg = type == IMGTYPE_JPEG || type == IMGTYPE_JPEG_GRAY;
    const bool png = type == IMGTYPE_PNG || type == IMGTYPE_PNG_ALPHA || type == IMGTYPE_PNG_PAL || type == IMGTYPE_PNG1;
    const bool want32 = type == IMGTYPE_PNG_ALPHA || type == IMGTYPE_TIFF32 || type == IMGTYPE_TGA32 ||
                        (type == IMGTYPE_BMP && img.m_bBmpAlpha);
    uint64_t headerW = 0, headerH = 0;
    int jpegScale = 1;   // a JPEG past the limits is read scaled down by the DCT factor that fits
    JpegInfo jpegInfo;
    const bool jpegHeader = jpeg && ReadJpegInfo(bytes, jpegInfo);
    // Every read holds the file's bytes beside the picture while it reads,
    // and a PNG the copy of its chunks that is decoded (a damaged one is
    // refused below). A BMP whose rows are read from its file holds only a
    // block of them, but is held to the same limit: whether a picture opens
    // does not hang on the way it is read.
    uint64_t pngCopy = 0;
    if (png && !PngChunksForDecoder(bytes, nullptr, pngCopy))
        pngCopy = 0;
    const uint64_t held = fileSize + pngCopy;
    if (HeaderSize(bytes, type, headerW, headerH)) {
        // What reading the picture (a JPEG scaled down by f) takes. A JPEG
        // or PNG is read straight into the picture; a JPEG that keeps all its
        // coefficients holds those beside it (scaling does not make them
        // smaller). Every other kind is held to the decoder's limits, the
        // same for each, whether the decoder reads it or not (a plain BMP, a
        // GIF, a common TIFF):
        // which pictures of these kinds open does not hang on how their
        // files are laid out.
        auto fits = [&](int f) {
            const uint64_t w = (headerW + f - 1) / f, h = (headerH + f - 1) / f;
            if (jpegHeader)
                return FitsFileRead(w, h, tw::imaging::kJpegBytesPerPixel, held + JpegCoefficientBytes(jpegInfo),
                                    PixelsRead::IntoThePicture);
            return FitsFileRead(w, h, want32 ? 4 : 3, held,
                                png ? PixelsRead::IntoThePicture : PixelsRead::ThroughDecoderCache);
        };
        if (jpeg)
            while (jpegScale < 8 && !fits(jpegScale))
                jpegScale *= 2;
        if (!fits(jpegScale)) {
            PostReadDepth(img);
            return IMG_TOO_LARGE;
        }
        if (!BytesCanHold(bytes, fileSize, type, headerW, headerH) || (jpegHeader && !JpegBytesCanHold(bytes, jpegInfo))) {
            PostReadDepth(img);
            return IMG_DAMAGED;
        }
    }
    if (jpeg && !JpegReachesItsEnd(bytes)) {
        PostReadDepth(img);
        return IMG_DAMAGED;
    }
    std::string pngKept;
    if (png) {
        if (!PngChunksForDecoder(bytes, &pngKept, pngCopy)) {
            PostReadDepth(img);
            return IMG_DAMAGED;
        }
        if (!pngKept.empty())
            bytes = pngKept;
    }
    // JPEG and PNG files are read here; the other kinds by the decoder
    // module, but for a plain BMP and a GIF, read here as well, and the
    // common TIFFs, which the module reads with the TIFF library: those
    // straight into the picture, without the decoder's cache. The module's
    // limits hold for every kind it reads, those too: without the module
    // none of them is read.
    const bool plainBmp =
        IsType(type, {IMGTYPE_BMP, IMGTYPE_BMP_PAL, IMGTYPE_BMP1}) &&
        (fileRows ? tw::imaging::HasPlainBmpRows(bytes, fileSize) : tw::imaging::IsPlainBmp(bytes));
    const tw::imaging::MagickCodec* codec = nullptr;
    if (!jpeg && !png) {
        tw::imaging::EnsureDecoder();
        codec = tw::imaging::magickCodec();
        if (!codec) {
            img.Free();
            PostReadDepth(img);
            return IMG_NO_DECODER;
        }
    }
    tw::imaging::DecodeRequest request;
    request.data = bytes.data();
    request.size = bytes.size();
    request.coder = coder;
    request.type = type;
    request.rgba = want32;
    request.worker = !OnWindowThread();
    request.stop = PictureReadStop::current();
    if (jpeg) {
        // The decoder scales down by the DCT factor while reading.
        const JpegInfo& info = jpegInfo;
        if (jpegHeader) {
            int f = type == IMGTYPE_JPEG ? JpegScaleFactor(info.width, info.height, img.m_nDesiredWidth,
                                                           img.m_nDesiredHeight)
                                         : 1;
            f = std::max(f, jpegScale);
            if (f > 1)
                request.jpegSize = std::to_string((info.width + f - 1) / f) + "x" + std::to_string((info.height + f - 1) / f);
        }
    }
    struct Target {
        CISImageEx* img;
        int bpp;
        uint64_t held;
    } target{&img, want32 ? 32 : 24, held};
    request.context = &target;
    request.allocate = [](void* context, unsigned w, unsigned h, uint8_t** pixels) {
        auto* t = static_cast<Target*>(context);
        const int r = Allocate(*t->img, w, h, t->bpp, t->held);
        *pixels = r == IMG_OK ? t->img->Pixels() : nullptr;
        return r;
    };
    tw::imaging::DecodeResult decoded;
    int result = DecodeInTurn(request, [&] {
        // A plain BMP, a GIF and the common TIFFs are read straight into the
        // picture; what those readers leave is the decoder's.
        int read = IMG_OK;
        if (plainBmp && (fileRows ? tw::imaging::DecodeBmpFromFile(request, decoded, read, *fileRows)
                                  : tw::imaging::DecodeBmp(request, decoded, read)))
            return read;
        if (fileRows) {
            // The decoder needs the whole file.
            *leftToWholeFile = true;
            decoded.decoderFailed = true;
            return int(IMG_NOT_READ);
        }
        if (type == IMGTYPE_GIF && tw::imaging::DecodeGif(request, decoded, read))
            return read;
        if (IsType(type, {IMGTYPE_TIFF, IMGTYPE_TIFF_PAL, IMGTYPE_TIFF32, IMGTYPE_TIFF1}) &&
            codec->decodeTiff(request, decoded, &read))
            return read;
        decoded = tw::imaging::DecodeResult();
        if (codec)
            return codec->decode(request, decoded);
        return jpeg ? tw::imaging::DecodeJpeg(request, decoded) : tw::imaging::DecodePng(request, decoded);
    });
    if (decoded.refused && (type == IMGTYPE_PSD || type == IMGTYPE_PSD_PAL)) {
        // The decoder refuses indexed Photoshop files; those are read here.
        std::vector<uint8_t> rgb;
        uint32_t w = 0, h = 0;
        if (ReadIndexedPsd(bytes, rgb, w, h)) {
            decoded = tw::imaging::DecodeResult();
            result = Allocate(img, w, h, 24, held + uint64_t(rgb.size()));
            if (result == IMG_OK)
                std::memcpy(img.Pixels(), rgb.data(), rgb.size());
        }
    }
    if (decoded.decoderFailed) {
        img.Free();
    } else if (result == IMG_OK) {
        try {
            if (want32 && (type == IMGTYPE_PNG_ALPHA || type == IMGTYPE_BMP))
                img.SetAlphaFlag(true);
            img.SetTypeCode(type);
            // Resolution as found in the file.
            double rx = 300, ry = 300;
            int unit = RESUNIT_NONE;
            if (IsType(type, {0, 1, 2, 3, 6, 7, 9, 23, 10, 11, 13, 22})) {
                rx = decoded.xResolution;
                ry = decoded.yResolution;
                unit = decoded.resolutionUnit;
            }
            img.SetReadResolution(rx, ry, unit);
            img.m_dpiX = std::trunc(rx);
            img.m_dpiY = std::trunc(ry);
            img.m_dpiUnit = unit;
            // Non-square TIFF pixels are stretched to square ones.
            if ((type == IMGTYPE_TIFF || type == IMGTYPE_TIFF_PAL) && rx != ry && rx != 0) {
                const double r = ry / rx;
                if (r != 0 && std::fabs(1 - r) > 0.25) {
                    const double nh = std::trunc(double(img.Height()) / r);
                    // Stretched within the memory a read may take, beside
                    // the picture and the copy the resize makes of it.
                    if (nh >= 1 && nh <= double(tw::imaging::kMaxImageSide) &&
                        FitsFileRead(img.Width(), uint64_t(nh), unsigned(img.BitsPerPixel() / 8),
                                     held + 2 * uint64_t(img.ByteSize()), PixelsRead::IntoThePicture))
                        result = img.ResizeFrom(img, img.Width(), unsigned(nh), 0);
                }
            }
        } catch (const std::exception& e) {
            img.Free();
            result = ErrorCodeOf(e);
        }
    }
    PostReadDepth(img);
    return result;
}

int ImageFileAccess::LoadBySignature(CISImageEx& img, std::string_view b)
{
    if (b.size() < 12)
        return IMG_OK;
    if (StartsWith(b, "\x89PNG"))
        return ReadFromSource(img, b, IMGTYPE_PNG);
    if (StartsWith(b, "\xFF\xD8\xFF"))
        return ReadFromSource(img, b, IMGTYPE_JPEG);
    if (StartsWith(b, "RIFF") && b.substr(8, 4) == "WEBP") {
        const tw::imaging::WebPDecoder* webp = tw::imaging::webpDecoder();
        if (!webp) {
            PostReadDepth(img);
            return IMG_NO_DECODER;
        }
        int w = 0, h = 0;
        const auto* data = reinterpret_cast<const uint8_t*>(b.data());
        if (webp->getInfo(data, b.size(), &w, &h) && w > 0 && h > 0) {
            // An animation: its frames are not read.
            if (WebPAnimation(b)) {
                PostReadDepth(img);
                return IMG_EMPTY_OR_UNKNOWN;
            }
            // Decoded straight into the picture's own buffer, within the
            // limits of every picture file.
            if (!FitsFileRead(uint64_t(w), uint64_t(h), 3, uint64_t(b.size()), PixelsRead::IntoThePicture)) {
                PostReadDepth(img);
                return IMG_TOO_LARGE;
            }
            const int allocated = Allocate(img, unsigned(w), unsigned(h), 24, uint64_t(b.size()));
            if (allocated != IMG_OK) {
                PostReadDepth(img);
                return allocated;
            }
            if (!webp->decodeRGBInto(data, b.size(), img.Pixels(), img.ByteSize(), int(img.RowBytes()))) {
                // The header promises a picture that the data do not hold.
                img.Free();
                PostReadDepth(img);
                return IMG_DAMAGED;
            }
            img.SetTypeCode(IMGTYPE_WEBP);
        }
        PostReadDepth(img);
        return IMG_OK;
    }
    return IMG_OK;
}

int ImageFileAccess::LoadBytes(CISImageEx& img, std::string_view bytes, const QString& path, int type)
{
    if (type == IMGTYPE_UNKNOWN) {
        type = GetImageTypeFromBytes(bytes, path);
        if (type == IMGTYPE_UNKNOWN)
            return IMG_EMPTY_OR_UNKNOWN;
    }
    int r;
    if (type == IMGTYPE_WEBP) {
        if (bytes.empty())
            return IMG_NOT_READ;   // an empty file is a failed read, as for WebP names
        r = LoadBySignature(img, bytes);
    } else if (type == IMGTYPE_EMF) {
        return IMG_EMPTY_OR_UNKNOWN;   // Windows metafiles of the enhanced kind are not rendered here
    } else if (type == IMGTYPE_WMF) {
        tw::imaging::EnsureDecoder();
        const tw::imaging::MagickCodec* codec = tw::imaging::magickCodec();
        tw::imaging::DecodeRequest request;
        request.data = bytes.data();
        request.size = bytes.size();
        request.worker = !OnWindowThread();
        request.stop = PictureReadStop::current();
        struct Target {
            CISImageEx* img;
            uint64_t held;   // the metafile's bytes
        } target{&img, uint64_t(bytes.size())};
        request.context = &target;
        request.allocate = [](void* context, unsigned w, unsigned h, uint8_t** pixels) {
            auto* t = static_cast<Target*>(context);
            const int result = Allocate(*t->img, w, h, 24, t->held);
            *pixels = result == IMG_OK ? t->img->Pixels() : nullptr;
            return result;
        };
        tw::imaging::DecodeResult drawn;
        r = codec ? DecodeInTurn(request, [&] { return codec->drawMetafile(request, drawn); }) : IMG_NO_DECODER;
        if (drawn.decoderFailed || !codec)
            img.Free();
        else if (r == IMG_OK)
            img.SetTypeCode(IMGTYPE_WMF);
        img.SetSourcePath(path);
        return r;
    } else {
        r = ReadFromSource(img, bytes, type);
    }
    img.SetSourcePath(path);
    return r;
}

namespace {

// n bytes of fd at offset; false on an I/O error or an end before them.
bool ReadFileAt(int fd, uint64_t offset, uint8_t* buffer, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, buffer, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        offset += uint64_t(got);
        n -= size_t(got);
    }
    return true;
}

} // namespace

// A plain BMP of rows as they stand is read from its file a block of rows at
// a time, its bytes never held whole beside the picture. False when the file
// is not one of those (or its first bytes do not read): the caller reads the
// whole file as for every other picture, as if this had never been tried.
bool ImageFileAccess::LoadBmpRows(CISImageEx& img, const QString& path, int type, int& result)
{
    if (type != IMGTYPE_UNKNOWN && !IsType(type, {IMGTYPE_BMP, IMGTYPE_BMP_PAL, IMGTYPE_BMP1}))
        return false;
    // Only a regular file is read in parts: a pipe or a device gives its
    // bytes once, to the whole-file read. Looked at before it is opened, as
    // opening a pipe waits for its writer.
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > tw::imaging::kMaxImageFileBytes)
        return false;
    tw::imaging::FileRows rows;
    rows.size = uint64_t(st.st_size);
    std::string head(size_t(std::min<uint64_t>(rows.size, tw::imaging::FileRows::kHeadBytes)), '\0');
    if (!ReadFileAt(fd, 0, reinterpret_cast<uint8_t*>(head.data()), head.size()))
        return false;
    if (type == IMGTYPE_UNKNOWN)
        type = GetImageTypeFromBytes(head, path);
    if (!IsType(type, {IMGTYPE_BMP, IMGTYPE_BMP_PAL, IMGTYPE_BMP1}) || !tw::imaging::HasPlainBmpRows(head, rows.size))
        return false;
    int readError = 0;   // errno of a failed read, 0 for one cut short
    rows.readAt = [fd, &readError](uint64_t offset, uint8_t* buffer, size_t n) {
        errno = 0;
        if (ReadFileAt(fd, offset, buffer, n))
            return true;
        readError = errno;
        return false;
    };
    const bool alpha = img.HasAlpha();
    bool leftToWholeFile = false;
    result = ReadFromSource(img, head, type, &rows, &leftToWholeFile);
    if (leftToWholeFile || rows.failed) {
        // Nothing of this read stays: the picture as a failed read of the whole file leaves it.
        img.Free();
        img.SetAlphaFlag(alpha);
        if (leftToWholeFile)
            return false;
        tw::noteFileRead(path, false,
                         readError ? QString::fromLocal8Bit(std::strerror(readError)) : QStringLiteral("The read was cut short"),
                         tw::ReadFailure::CallerSays);
        result = IMG_NOT_READ;
        return true;
    }
    tw::noteFileRead(path, true);
    img.SetSourcePath(path);
    return true;
}

int CISImageEx::Load(const QString& path, int type)
{
    Free();
    if (path.isEmpty())
        return IMG_NO_FILE;
    // The file's bytes are held while its picture is read: a file larger than
    // the memory one picture read may take is too large before it is read.
    const QFileInfo file(path);
    if (file.isFile() && uint64_t(file.size()) > tw::imaging::PictureReadMemory())
        return IMG_TOO_LARGE;
    std::string bytes;
    QString error;
    if (IsWebPName(path) && (type == IMGTYPE_UNKNOWN || type == IMGTYPE_WEBP)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return IMG_NO_FILE;
        if (f.size() > tw::imaging::kMaxImageFileBytes)
            return IMG_NO_MEMORY;
        f.close();
        if (!tw::readWholeFile(path, bytes, tw::imaging::kMaxImageFileBytes, &error, tw::ReadFailure::CallerSays) || bytes.empty())
            return IMG_NOT_READ;
        return ImageFileAccess::LoadBytes(*this, bytes, path, IMGTYPE_WEBP);
    }
    // A plain BMP's rows are read from the file straight into the picture.
    int streamed = IMG_OK;
    if (ImageFileAccess::LoadBmpRows(*this, path, type, streamed))
        return streamed;
    if (!tw::readWholeFile(path, bytes, tw::imaging::kMaxImageFileBytes, &error, tw::ReadFailure::CallerSays))
        return QFileInfo::exists(path) ? IMG_NOT_READ : (type == IMGTYPE_UNKNOWN ? IMG_EMPTY_OR_UNKNOWN : IMG_NO_FILE);
    return ImageFileAccess::LoadBytes(*this, bytes, path, type);
}

int CISImageEx::LoadFromMemory(const void* data, size_t size, int type)
{
    Free();
    if (!data || size == 0)
        return IMG_NOT_READ;
    return ImageFileAccess::LoadBytes(*this, std::string_view(static_cast<const char*>(data), size), QString(), type);
}

int CISImageEx::LoadPngResource(const QString& resourcePath)
{
    Free();
    QFile f(resourcePath);
    if (resourcePath.isEmpty() || !f.open(QIODevice::ReadOnly))
        return IMG_EMPTY_OR_UNKNOWN;
    const QByteArray bytes = f.readAll();
    const bool pngAlpha = m_bPngAlpha, bmpAlpha = m_bBmpAlpha;
    m_bPngAlpha = m_bBmpAlpha = false;   // always 24-bit
    const int r = ImageFileAccess::ReadFromSource(*this, std::string_view(bytes.constData(), size_t(bytes.size())),
                                                  IMGTYPE_PNG);
    m_bPngAlpha = pngAlpha;
    m_bBmpAlpha = bmpAlpha;
    m_typeCode = IMGTYPE_UNKNOWN;
    m_sourcePath.clear();
    return r;
}

int CISImageEx::LoadFromDIB(const void* dib, size_t size)
{
    Free();
    if (!dib || size < 12)
        return IMG_EMPTY_OR_UNKNOWN;
    const std::string_view d(static_cast<const char*>(dib), size);
    const uint32_t hsize = Le32(d, 0);
    if (hsize < 12 || hsize > size)
        return IMG_EMPTY_OR_UNKNOWN;
    const int bits = hsize == 12 ? Le16(d, 10) : Le16(d, 14);
    if (bits == 0)
        return IMG_EMPTY_OR_UNKNOWN;
    uint32_t colours = hsize >= 40 ? Le32(d, 32) : 0;
    if (colours == 0 && bits <= 8)
        colours = 1u << bits;
    if (colours > 256)
        return IMG_EMPTY_OR_UNKNOWN;
    const uint32_t compression = hsize >= 40 ? Le32(d, 16) : 0;
    const uint32_t masks = (hsize == 40 && (compression == 3 || compression == 6)) ? (compression == 3 ? 12 : 16) : 0;
    const uint64_t offset = 14 + uint64_t(hsize) + uint64_t(colours) * (hsize == 12 ? 3 : 4) + masks;
    if (offset > 14 + uint64_t(size))
        return IMG_EMPTY_OR_UNKNOWN;
    std::string file("BM", 2);
    const uint32_t total = uint32_t(14 + size);
    for (uint32_t v : {total, 0u, uint32_t(offset)})
        for (int i = 0; i < 4; ++i)
            file.push_back(char(v >> (8 * i)));
    file.append(d);
    const bool bmpAlpha = m_bBmpAlpha;
    m_bBmpAlpha = bits == 32;
    int r = ImageFileAccess::ReadFromSource(*this, file, IMGTYPE_BMP);
    m_bBmpAlpha = bmpAlpha;
    m_bAlpha = false;
    return r;
}

// ---------------------------------------------------------------------------
// Writing

int CISImageEx::Save(const QString& path) const
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    const int type = GetImageTypeFromExtension(path);
    if (type == IMGTYPE_UNKNOWN)
        return IMG_EMPTY_OR_UNKNOWN;
    std::string bytes;
    const int r = SaveToDest(bytes, type);
    if (r != IMG_OK)
        return r;
    if (!tw::saveFileAtomic(path, bytes))
        return IMG_NO_FILE;
    return IMG_OK;
}

int CISImageEx::SaveToDest(std::string& out, int type) const
{
    out.clear();
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    if (m_bPngAlpha && type == IMGTYPE_PNG)
        type = IMGTYPE_PNG_ALPHA;

    // Bring the picture to the depth of the format's writer; a temporary
    // carries the default resolution (300 x 300, no unit).
    const CISImageEx* src = this;
    CISImageEx tmp;
    int r = IMG_OK;
    if (IsType(type, {0, 2, 4, 6, 10, 14, 17, 18, 19})) {
        if (m_bpp != 24)
            r = ConvertTo24BitInto(tmp), src = &tmp;
    } else if (IsType(type, {7, 13, 16})) {
        if (m_bpp != 32)
            r = ConvertTo32BitInto(tmp), src = &tmp;
    } else if (type == IMGTYPE_JPEG_GRAY) {
        r = ConvertToGrayInto(tmp), src = &tmp;
    } else if (IsType(type, {3, 5, 9, 11, 15, 20, 26})) {
        if (m_bpp != 8)
            r = ConvertTo8BitInto(tmp), src = &tmp;
    } else if (type == IMGTYPE_WBMP) {
        r = ConvertToTwoLevelInto(tmp, m_nWbmpThreshold), src = &tmp;
    } else if (IsType(type, {22, 23, 24})) {
        if (m_bpp != 1)
            r = ConvertTo1BitInto(tmp, 0, 8), src = &tmp;
    } else {
        return IMG_EMPTY_OR_UNKNOWN;   // no writer for this code
    }
    if (r != IMG_OK)
        return r;
    if (type == IMGTYPE_WMF || type == IMGTYPE_EMF)
        return IMG_EMPTY_OR_UNKNOWN;   // metafiles are not written here

    const double dx = src == this ? m_dpiX : 300, dy = src == this ? m_dpiY : 300;
    const int dunit = src == this ? m_dpiUnit : RESUNIT_NONE;

    tw::imaging::EnsureDecoder();
    const tw::imaging::MagickCodec* codec = tw::imaging::magickCodec();
    if (!codec)
        return IMG_NO_DECODER;
    try {
        tw::imaging::EncodeRequest request;
        request.width = src->Width();
        request.height = src->Height();
        request.bitsPerPixel = src->BitsPerPixel();
        request.pixels = src->Pixels();
        // Palette forms: expanded through the palette, then the writer stores
        // them as palette (or grey / bilevel) images.
        CISImageEx rgb;
        if (request.bitsPerPixel != 32 && request.bitsPerPixel != 24) {
            r = src->ConvertTo24BitInto(rgb);
            if (r != IMG_OK)
                return r;
            request.pixels = rgb.Pixels();
        }
        request.type = type;
        request.coder = CoderFor(type);
        request.jpegQuality = m_nJpegQuality;
        request.fullChroma = m_bFullChroma != 0;
        request.progressiveJpeg = m_bJpegWriteFlag != 0;
        request.rleBmp = m_b8BitBmpFlag != 0;
        request.tiffCompression = m_nTiffCompression;
        request.xResolution = dx;
        request.yResolution = dy;
        request.resolutionUnit = dunit;
        r = codec->encode(request, out);
        if (r != IMG_OK)
            return r;

        // Resolution fields the way the program writes them.
        if (type == IMGTYPE_JPEG || type == IMGTYPE_JPEG_GRAY) {
            const uint8_t unit = dunit == RESUNIT_INCH ? 1 : dunit == RESUNIT_CM ? 2 : 0;
            PatchJfifDensity(out, unit, uint16_t(std::clamp(dx, 0.0, 65535.0)), uint16_t(std::clamp(dy, 0.0, 65535.0)));
        } else if (IsType(type, {2, 3, 24})) {
            double px = 0, py = 0;
            if (dunit == RESUNIT_INCH)
                px = dx * 39.37, py = dy * 39.37;
            else if (dunit == RESUNIT_CM)
                px = dx * 100, py = dy * 100;
            PatchBmpResolution(out, int32_t(px), int32_t(py));
        } else if (IsType(type, {6, 7, 9, 23})) {
            double px = dx, py = dy;
            uint8_t unit = 0;
            if (dunit == RESUNIT_INCH)
                px = dx * 39.37, py = dy * 39.37, unit = 1;
            else if (dunit == RESUNIT_CM)
                px = std::trunc(dx * 100), py = std::trunc(dy * 100), unit = 1;
            if (px > 0 && py > 0)
                InsertPngPhys(out, uint32_t(px), uint32_t(py), unit);
        }
    } catch (const std::exception& e) {
        out.clear();
        return ErrorCodeOf(e);
    }
    if (out.empty())
        return IMG_EMPTY_OR_UNKNOWN;
    return IMG_OK;
}
