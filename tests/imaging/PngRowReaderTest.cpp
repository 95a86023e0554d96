// Our own reader of the PNG in image blocks, against libpng: the same pixels
// for every filter, size and chunk layout it takes; damaged data damaged;
// every other kind of PNG left to libpng.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <png.h>   // the filters
#include <zlib.h>

#include "HugePictureFiles.h"
#include "imaging/ImagingInternal.h"
#include "imaging/PngRowReader.h"

using tw::imaging::PngDecoder;
using tw::imaging::PngRows;

namespace {

std::string U32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Chunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return U32(uint32_t(data.size())) + body + U32(uint32_t(crc));
}

std::string Deflated(const std::string& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    std::string out(n, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 6) != Z_OK)
        return {};
    out.resize(n);
    return out;
}

// How a test PNG is laid out around its filtered rows.
struct Layout {
    uint32_t width = 0, height = 0;
    int colourType = 2, depth = 8, interlace = 0;
    std::string before;     // chunks between the header and the picture data
    size_t split = 0;       // picture data chunks of this many bytes (0: one chunk)
    bool emptyChunks = false;   // a chunk of no bytes before each
};

std::string Png(const Layout& l, const std::string& filteredRows)
{
    std::string ihdr = U32(l.width) + U32(l.height);
    ihdr += {char(l.depth), char(l.colourType), 0, 0, char(l.interlace)};
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + l.before;
    const std::string z = Deflated(filteredRows);
    const size_t step = l.split ? l.split : z.size();
    for (size_t at = 0; at < z.size(); at += step) {
        if (l.emptyChunks)
            png += Chunk("IDAT", {});
        png += Chunk("IDAT", z.substr(at, step));
    }
    return png + Chunk("IEND", {});
}

// Rows of noise each led by `filter` (a byte taken as it is: the rows are
// "filtered" data whatever the filter).
std::string NoiseRows(uint32_t width, uint32_t height, int bytesPerPixel, int filter, uint32_t seed = 7)
{
    std::string raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw += char(filter < 0 ? int(y % 5) : filter);
        for (size_t i = 0; i < size_t(width) * size_t(bytesPerPixel); ++i) {
            seed = seed * 1103515245u + 12345u;
            raw += char(seed >> 16);
        }
    }
    return raw;
}

class CountingSink : public tw::imaging::PngRowSink {
public:
    CountingSink(unsigned width, unsigned height, int bytesPerPixel)
        : m_rowBytes(size_t(width) * size_t(bytesPerPixel)), m_pixels(m_rowBytes * height)
    {
    }
    uint8_t* rowBuffer(unsigned y) override { return m_pixels.data() + m_rowBytes * y; }
    bool rowDone(unsigned y) override
    {
        if (y != m_rows)
            return false;   // out of order
        ++m_rows;
        return true;
    }
    unsigned rows() const { return m_rows; }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }

private:
    size_t m_rowBytes;
    std::vector<uint8_t> m_pixels;
    unsigned m_rows = 0;
};

PngRows ReadRows(const std::string& png, unsigned w, unsigned h, int b, CountingSink* sink = nullptr)
{
    CountingSink own(w, h, b);
    return tw::imaging::readPngRows(png.data(), png.size(), w, h, b, sink ? *sink : own);
}

} // namespace

// Every filter alone and all of them chosen row by row, both depths, odd
// sizes, one pixel, small and large chunks of picture data, and a picture
// large enough to be inflated on a thread of its own: our reader takes each
// PNG and gives libpng's pixels, read whole and read smaller.
TEST(PngRowReader, GivesWhatLibpngGivesForEveryFilterAndLayout)
{
    struct Case {
        unsigned w, h;
        int b, filters;
        size_t chunkBytes;
    };
    const Case cases[] = {
        {1, 1, 3, PNG_FILTER_NONE, 8192},     {1, 1, 4, PNG_FILTER_PAETH, 8192},
        {37, 23, 3, PNG_FILTER_SUB, 8192},    {37, 23, 4, PNG_FILTER_SUB, 8192},
        {41, 19, 3, PNG_FILTER_UP, 8192},     {41, 19, 4, PNG_FILTER_UP, 8192},
        {29, 31, 3, PNG_FILTER_AVG, 64},      {29, 31, 4, PNG_FILTER_AVG, 64},
        {53, 17, 3, PNG_FILTER_PAETH, 8192},  {53, 17, 4, PNG_FILTER_PAETH, 8192},
        {300, 200, 3, PNG_ALL_FILTERS, 6},    {300, 200, 4, PNG_ALL_FILTERS, 100000},
        {1100, 1000, 4, PNG_ALL_FILTERS, 8192}, {1500, 1000, 3, PNG_ALL_FILTERS, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.b << ", filters " << c.filters
                                        << ", chunks of " << c.chunkBytes);
        const std::string png = imgtest::PngRowByRow(c.w, c.h, c.b, 1, false, c.filters, c.chunkBytes);
        ASSERT_FALSE(png.empty());
        CountingSink sink(c.w, c.h, c.b);
        ASSERT_EQ(ReadRows(png, c.w, c.h, c.b, &sink), PngRows::Read);
        EXPECT_EQ(sink.rows(), c.h);

        const size_t bytes = size_t(c.w) * c.h * size_t(c.b);
        std::vector<uint8_t> ours(bytes, 0xEE), libpngs(bytes, 0x11);
        ASSERT_TRUE(tw::imaging::DecodeBlockPng(png.data(), png.size(), c.w, c.h, c.b, ours.data()));
        ASSERT_TRUE(tw::imaging::DecodeBlockPng(png.data(), png.size(), c.w, c.h, c.b, libpngs.data(),
                                                PngDecoder::Library));
        EXPECT_TRUE(ours == libpngs);
        EXPECT_TRUE(sink.pixels() == libpngs);

        const unsigned ow = (c.w + 2) / 3, oh = (c.h + 1) / 2;
        std::vector<uint8_t> oursSmaller(size_t(ow) * oh * size_t(c.b), 0xEE);
        std::vector<uint8_t> libpngsSmaller(oursSmaller.size(), 0x11);
        ASSERT_EQ(tw::imaging::DecodeBlockPngScaled(png.data(), png.size(), c.w, c.h, c.b, ow, oh,
                                                    oursSmaller.data()),
                  tw::imaging::ScaledPng::Read);
        ASSERT_EQ(tw::imaging::DecodeBlockPngScaled(png.data(), png.size(), c.w, c.h, c.b, ow, oh,
                                                    libpngsSmaller.data(), PngDecoder::Library),
                  tw::imaging::ScaledPng::Read);
        EXPECT_TRUE(oursSmaller == libpngsSmaller);
    }
}

// What our reader makes of PNGs of other layouts and of damaged ones, small
// and large (inflated on a thread of its own): damaged data are damaged,
// as libpng finds them too; what it does not take goes to libpng, which
// then reads it whole as before.
TEST(PngRowReader, DamagedDataAreDamagedAndOtherKindsAreLeftToLibpng)
{
    struct Case {
        const char* name;
        Layout layout;
        int bytesPerPixel;
        std::string rows;
        PngRows expected;
        void (*change)(std::string&) = nullptr;
    };
    const auto sized = [](uint32_t w, uint32_t h, int colourType) {
        Layout l;
        l.width = w;
        l.height = h;
        l.colourType = colourType;
        return l;
    };
    const auto rgb = [&](uint32_t w, uint32_t h) { return sized(w, h, 2); };
    const auto rgba = [&](uint32_t w, uint32_t h) { return sized(w, h, 6); };
    Layout withText = rgb(20, 10);
    withText.before = Chunk("tEXt", std::string("Comment\0a note", 14)) + Chunk("gAMA", U32(45455));
    Layout inPieces = rgba(20, 10);
    inPieces.split = 1;
    inPieces.emptyChunks = true;
    Layout withPalette = rgb(20, 10);
    withPalette.before = Chunk("PLTE", std::string(6, '\x40'));
    Layout interlaced = rgb(20, 10);
    interlaced.interlace = 1;
    Layout grey = sized(20, 10, 0);
    Layout deep = rgb(20, 10);
    deep.depth = 16;
    const Case cases[] = {
        {"ancillary chunks before the data", withText, 3, NoiseRows(20, 10, 3, -1), PngRows::Read},
        {"data in chunks of one byte, empty ones between", inPieces, 4, NoiseRows(20, 10, 4, -1), PngRows::Read},
        {"more data than the rows", rgb(20, 10), 3, NoiseRows(20, 11, 3, 1), PngRows::Read},
        // A few bytes stand for megabytes: the last rows come out after the
        // last data are in.
        {"a flat picture, large", rgba(1200, 1000), 4, std::string(1000 * 4801, '\0'), PngRows::Read},
        {"a flat picture", rgb(300, 200), 3, std::string(200 * 901, '\0'), PngRows::Read},
        {"fewer data than the rows", rgb(20, 10), 3, NoiseRows(20, 9, 3, 1), PngRows::Damaged},
        {"fewer data than the rows, large", rgba(1200, 1000), 4, NoiseRows(1200, 999, 4, -1), PngRows::Damaged},
        {"a filter that does not exist", rgb(20, 10), 3, NoiseRows(20, 10, 3, 5), PngRows::Damaged},
        {"a filter that does not exist, large", rgba(1200, 1000), 4, NoiseRows(1200, 1000, 4, 9),
         PngRows::Damaged},
        {"a changed byte of data", rgb(20, 10), 3, NoiseRows(20, 10, 3, 0), PngRows::Damaged,
         [](std::string& png) { png[png.find("IDAT") + 20] ^= 0x04; }},
        {"a changed byte of data, large", rgba(1200, 1000), 4, NoiseRows(1200, 1000, 4, 2), PngRows::Damaged,
         [](std::string& png) { png[png.size() - 100] ^= 0x04; }},
        {"data cut short", rgb(20, 10), 3, NoiseRows(20, 10, 3, 0), PngRows::Damaged,
         [](std::string& png) { png.resize(png.find("IDAT") + 30); }},
        {"a broken stream under a right check sum", rgb(20, 10), 3, NoiseRows(20, 10, 3, 0), PngRows::Damaged,
         [](std::string& png) {
             const size_t at = png.find("IDAT");
             const uint32_t n = (uint32_t(uint8_t(png[at - 2])) << 8) | uint8_t(png[at - 1]);
             std::string data = png.substr(at + 4, n);
             data[0] = '\x79';   // not a zlib header
             png.replace(at - 4, n + 12, Chunk("IDAT", data));
         }},
        {"a palette", withPalette, 3, NoiseRows(20, 10, 3, 0), PngRows::NotHandled},
        {"interlaced", interlaced, 3, std::string(20 * 61, '\0'), PngRows::NotHandled},   // more than its passes take
        {"grey", grey, 3, NoiseRows(20, 10, 1, 0), PngRows::NotHandled},
        {"16 bits a channel", deep, 3, NoiseRows(20, 10, 6, 0), PngRows::NotHandled},
        {"R,G,B asked for as R,G,B,A", rgb(20, 10), 4, NoiseRows(20, 10, 3, 0), PngRows::NotHandled},
        {"another size", rgb(21, 10), 3, NoiseRows(21, 10, 3, 0), PngRows::NotHandled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string png = Png(c.layout, c.rows);
        if (c.change)
            c.change(png);
        const unsigned w = c.name == std::string("another size") ? 20 : c.layout.width, h = c.layout.height;
        EXPECT_EQ(ReadRows(png, w, h, c.bytesPerPixel), c.expected);
        const size_t bytes = size_t(w) * h * size_t(c.bytesPerPixel);
        std::vector<uint8_t> ours(bytes, 0xEE), libpngs(bytes, 0x11);
        const bool oursRead = tw::imaging::DecodeBlockPng(png.data(), png.size(), w, h, c.bytesPerPixel, ours.data());
        const bool libpngRead = tw::imaging::DecodeBlockPng(png.data(), png.size(), w, h, c.bytesPerPixel,
                                                            libpngs.data(), PngDecoder::Library);
        EXPECT_EQ(oursRead, libpngRead);
        // libpng reads the other kinds whole (not one of another size).
        EXPECT_EQ(oursRead, c.expected == PngRows::Read || (c.expected == PngRows::NotHandled && w == c.layout.width));
        if (oursRead && libpngRead)
            EXPECT_TRUE(ours == libpngs);
    }
}
