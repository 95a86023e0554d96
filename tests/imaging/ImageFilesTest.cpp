// Image files: type decision, readers and writers per type code, resolution.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <unistd.h>

#include <csetjmp>

#include <Magick++.h>
#include <jpeglib.h>
#include <webp/encode.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "DeclaredSizeFiles.h"
#include "HugePictureFiles.h"
#include "ImagingTestUtil.h"
#include "WholePictureFiles.h"
#include "imaging/ImageCollection.h"
#include "imaging/ImageFiles.h"
#include "imaging/ImagingInternal.h"
#include "imaging/MagickCodec.h"
#include "imaging/PictureBudget.h"
#include "imaging/WebPDecoder.h"
#include "platform/FileIO.h"
#include "platform/UnreadFiles.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

// A 16x8 picture of eight colours (fits every palette form without loss).
void MakeEightColours(CISImageEx& img)
{
    ASSERT_EQ(img.Create(16, 8, 24), IMG_OK);
    static const uint8_t colours[8][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                          {0, 0, 255},   {255, 255, 0},   {0, 255, 255}, {128, 64, 32}};
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 16; ++x)
            std::memcpy(img.Pixels() + (y * 16 + x) * 3, colours[(x / 2 + y) % 8], 3);
}

// Black and white only, for the two-level and 1-bit forms.
void MakeBlackWhite(CISImageEx& img)
{
    ASSERT_EQ(img.Create(13, 5, 24), IMG_OK);
    for (unsigned i = 0; i < 65; ++i)
        std::memset(img.Pixels() + i * 3, ((i * 7) % 3) ? 255 : 0, 3);
}

std::string Hex(const std::string& s)
{
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

uint32_t Crc32(const std::string& s)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : s) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

std::string Be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Chunk(const std::string& type, const std::string& data)
{
    return Be32(uint32_t(data.size())) + type + data + Be32(Crc32(type + data));
}

// Offset of a PNG chunk's data, or npos.
size_t PngChunk(const std::string& png, const std::string& type)
{
    const size_t p = png.find(type);
    return p == std::string::npos ? p : p + 4;
}

// What the process maps now (0 when it cannot be read).
int64_t MappedBytes()
{
    int64_t mapped = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        long pages = 0;
        if (std::fscanf(f, "%ld", &pages) == 1)
            mapped = int64_t(pages) * sysconf(_SC_PAGESIZE);
        std::fclose(f);
    }
    return mapped;
}

uint32_t ReadBe32(const std::string& s, size_t o)
{
    return (uint32_t(uint8_t(s[o])) << 24) | (uint32_t(uint8_t(s[o + 1])) << 16) | (uint32_t(uint8_t(s[o + 2])) << 8) |
           uint8_t(s[o + 3]);
}

uint32_t ReadLe32(const std::string& s, size_t o)
{
    return uint32_t(uint8_t(s[o])) | (uint32_t(uint8_t(s[o + 1])) << 8) | (uint32_t(uint8_t(s[o + 2])) << 16) |
           (uint32_t(uint8_t(s[o + 3])) << 24);
}

} // namespace

TEST(ImageFiles, TypeFromExtension)
{
    struct Case { const char* path; int type; };
    for (const Case c : {Case{"a.b.PNG", 6}, Case{"noext", 28}, Case{"/dir.d/file", 28}, Case{"x.JPEG", 0},
                         Case{"x.jpg", 0}, Case{"x.wbm", 21}, Case{"x.tiff", 10}, Case{"x.gif", 26}, Case{"x.emf", 18},
                         Case{"x.webp", 28}, Case{"x.pcd", 28}, Case{"x.Tga", 14}, Case{"x.psd", 19}})
        EXPECT_EQ(GetImageTypeFromExtension(QString::fromLatin1(c.path)), c.type) << c.path;
}

TEST(ImageFiles, JpegScaleFactor)
{
    struct Case { int W, H, w, h, factor; };
    for (const Case c : {Case{4000, 3000, 400, 300, 8}, Case{4000, 3000, 0, 0, 1}, Case{4000, 3000, 900, 700, 4},
                         Case{4000, 3000, 1999, 1499, 2}, Case{4000, 3000, 2000, 1000, 1}, Case{4000, 3000, 400, 0, 1}})
        EXPECT_EQ(JpegScaleFactor(c.W, c.H, c.w, c.h), c.factor) << c.w << "x" << c.h;
}

// Every writer writes its group's depth; the file is recognised as the same
// type code and reads back as 24-bit with the same pixels (lossless forms).
TEST(ImageFiles, WritersAndReadersPerTypeCode)
{
    twtest::TempDir dir;
    CISImageEx colour, bw;
    MakeEightColours(colour);
    MakeBlackWhite(bw);
    struct Case { int type; const char* ext; bool blackWhite; bool lossy; };
    const Case cases[] = {
        {0, "jpg", false, true},   {1, "jpg", false, true},   {2, "bmp", false, false},  {3, "bmp", false, false},
        {4, "pcx", false, false},  {5, "pcx", false, false},  {6, "png", false, false},  {7, "png", false, false},
        {9, "png", false, false},  {10, "tif", false, false}, {11, "tif", false, false}, {13, "tif", false, false},
        {14, "tga", false, false}, {15, "tga", false, false}, {16, "tga", false, false}, {19, "psd", false, false},
        {20, "psd", false, false}, {21, "wbmp", true, false}, {22, "tif", true, false},  {23, "png", true, false},
        {24, "bmp", true, false},  {26, "gif", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const CISImageEx& src = c.blackWhite ? bw : colour;
        std::string bytes;
        ASSERT_EQ(src.SaveToDest(bytes, c.type), IMG_OK);
        const QString path = dir.write(QStringLiteral("t%1.%2").arg(c.type).arg(QLatin1String(c.ext)), bytes);
        EXPECT_EQ(GetImageTypeFromFile(path), c.type);
        CISImageEx back;
        ASSERT_EQ(back.Load(path), IMG_OK);
        EXPECT_EQ(back.TypeCode(), c.type);
        EXPECT_EQ(back.BitsPerPixel(), 24);
        EXPECT_FALSE(back.HasAlpha());
        EXPECT_EQ(back.SourcePath(), path);
        ASSERT_EQ(back.Width(), src.Width());
        ASSERT_EQ(back.Height(), src.Height());
        if (!c.lossy) {
            EXPECT_EQ(imgtest::Bytes(back), imgtest::Bytes(src));
        }
    }
    // A grey JPEG reads as type 1 and ends grey in 24 bits.
    std::string grey;
    ASSERT_EQ(colour.SaveToDest(grey, 1), IMG_OK);
    CISImageEx g;
    ASSERT_EQ(g.Load(dir.write("g.jpg", grey)), IMG_OK);
    EXPECT_EQ(g.Pixels()[6 * 3], g.Pixels()[6 * 3 + 1]);
    // Types without a writer write nothing.
    for (int t : {8, 12, 25, 27, 28, 18}) {
        std::string none;
        EXPECT_EQ(colour.SaveToDest(none, t), IMG_EMPTY_OR_UNKNOWN) << t;
        EXPECT_TRUE(none.empty());
    }
}

TEST(ImageFiles, AlphaSwitches)
{
    twtest::TempDir dir;
    CISImageEx rgba;
    imgtest::MakePattern(rgba, 6, 4, 32);
    std::string png;
    ASSERT_EQ(rgba.SaveToDest(png, 7), IMG_OK);
    EXPECT_EQ(png[25], '\x06');
    const QString path = dir.write("a.png", png);

    CISImageEx with;
    with.m_bPngAlpha = true;
    ASSERT_EQ(with.Load(path), IMG_OK);
    EXPECT_EQ(with.BitsPerPixel(), 32);
    EXPECT_TRUE(with.HasAlpha());
    EXPECT_EQ(with.TypeCode(), 7);
    EXPECT_EQ(imgtest::Bytes(with), imgtest::Bytes(rgba));
    ASSERT_EQ(with.Save(dir.file("with.png")), IMG_OK);
    EXPECT_EQ(twtest::readFile(dir.file("with.png"))[25], '\x06');

    CISImageEx without;
    ASSERT_EQ(without.Load(path), IMG_OK);
    EXPECT_EQ(without.BitsPerPixel(), 24);
    EXPECT_FALSE(without.HasAlpha());
    ASSERT_EQ(without.Save(dir.file("without.png")), IMG_OK);
    EXPECT_EQ(twtest::readFile(dir.file("without.png"))[25], '\x02');

    // The BMP switch reads a 32-bit BMP (made by the decoder library) with its alpha.
    Magick::InitializeMagick(nullptr);
    Magick::Image m(6, 4, "RGBA", MagickCore::CharPixel, rgba.Pixels());
    m.matte(true);
    Magick::Blob blob;
    m.write(&blob, "BMP");
    const QString bmpPath = dir.write("b.bmp", std::string(static_cast<const char*>(blob.data()), blob.length()));
    CISImageEx bmpAlpha;
    bmpAlpha.m_bBmpAlpha = true;
    ASSERT_EQ(bmpAlpha.Load(bmpPath), IMG_OK);
    EXPECT_EQ(bmpAlpha.BitsPerPixel(), 32);
    EXPECT_TRUE(bmpAlpha.HasAlpha());
    EXPECT_EQ(imgtest::Bytes(bmpAlpha), imgtest::Bytes(rgba));
    CISImageEx bmpPlain;
    ASSERT_EQ(bmpPlain.Load(bmpPath), IMG_OK);
    EXPECT_EQ(bmpPlain.BitsPerPixel(), 24);
}

TEST(ImageFiles, BmpResolutionPerMetre)
{
    // 2x1 24-bit BMP stored with 2835 pixels per metre.
    std::string bmp = "BM" + imgtest::Le32(62) + imgtest::Le32(0) + imgtest::Le32(54) + imgtest::Le32(40) +
                      imgtest::Le32(2) + imgtest::Le32(1) + std::string("\x01\x00\x18\x00", 4) + imgtest::Le32(0) +
                      imgtest::Le32(8) + imgtest::Le32(2835) + imgtest::Le32(2835) + imgtest::Le32(0) +
                      imgtest::Le32(0) + std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8);
    twtest::TempDir dir;
    CISImageEx img;
    ASSERT_EQ(img.Load(dir.write("r.bmp", bmp)), IMG_OK);
    EXPECT_EQ(img.TypeCode(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(img.Pixels()), 6), std::string("\xFF\x00\x00\x00\x00\xFF", 6));
    EXPECT_DOUBLE_EQ(img.ReadResolutionX(), 28.35);
    EXPECT_EQ(img.ReadResolutionUnit(), RESUNIT_CM);
    EXPECT_EQ(img.m_dpiX, 28);
    EXPECT_EQ(img.m_dpiUnit, RESUNIT_CM);
    ASSERT_EQ(img.Save(dir.file("w.bmp")), IMG_OK);
    const std::string out = twtest::readFile(dir.file("w.bmp"));
    EXPECT_EQ(ReadLe32(out, 38), 2800u);
    EXPECT_EQ(ReadLe32(out, 42), 2800u);
}

TEST(ImageFiles, ResolutionWritten)
{
    CISImageEx img;
    MakeEightColours(img);
    img.m_dpiX = 300;
    img.m_dpiY = 150;
    struct Case { int unit; std::string jfif; uint32_t pngX, pngY; char pngUnit; uint32_t bmpX; };
    const Case cases[] = {
        {RESUNIT_NONE, std::string("\x00\x01\x2C\x00\x96", 5), 300, 150, 0, 0},
        {RESUNIT_INCH, std::string("\x01\x01\x2C\x00\x96", 5), 11811, 5905, 1, 11811},
        {RESUNIT_CM, std::string("\x02\x01\x2C\x00\x96", 5), 30000, 15000, 1, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        img.m_dpiUnit = c.unit;
        std::string jpg, png, bmp;
        ASSERT_EQ(img.SaveToDest(jpg, 0), IMG_OK);
        EXPECT_EQ(Hex(jpg.substr(13, 5)), Hex(c.jfif));
        ASSERT_EQ(img.SaveToDest(png, 6), IMG_OK);
        const size_t phys = PngChunk(png, "pHYs");
        ASSERT_NE(phys, std::string::npos);
        EXPECT_EQ(ReadBe32(png, phys), c.pngX);
        EXPECT_EQ(ReadBe32(png, phys + 4), c.pngY);
        EXPECT_EQ(png[phys + 8], c.pngUnit);
        ASSERT_EQ(img.SaveToDest(bmp, 2), IMG_OK);
        EXPECT_EQ(ReadLe32(bmp, 38), c.bmpX);

        // A PNG written with a unit reads back with the same resolution.
        CISImageEx back;
        ASSERT_EQ(back.LoadFromMemory(png.data(), png.size(), 6), IMG_OK);
        if (c.unit == RESUNIT_CM) {
            EXPECT_EQ(back.ReadResolutionUnit(), RESUNIT_CM);
            EXPECT_DOUBLE_EQ(back.ReadResolutionX(), 300);
        }
        std::string tif;
        ASSERT_EQ(img.SaveToDest(tif, 10), IMG_OK);
        ASSERT_EQ(back.LoadFromMemory(tif.data(), tif.size(), 10), IMG_OK);
        EXPECT_EQ(back.ReadResolutionUnit(), c.unit);
        EXPECT_EQ(back.m_dpiX, 300);
    }

    // A converted picture is written with the default resolution.
    CISImageEx rgba;
    imgtest::MakePattern(rgba, 4, 4, 32);
    rgba.m_dpiX = rgba.m_dpiY = 72;
    rgba.m_dpiUnit = RESUNIT_INCH;
    std::string jpg;
    ASSERT_EQ(rgba.SaveToDest(jpg, 0), IMG_OK);
    EXPECT_EQ(Hex(jpg.substr(13, 5)), Hex(std::string("\x00\x01\x2C\x01\x2C", 5)));
}

TEST(ImageFiles, TiffAspectCorrection)
{
    CISImageEx img;
    MakeEightColours(img);
    img.m_dpiUnit = RESUNIT_INCH;
    struct Case { double x, y; unsigned height; };
    for (const Case c : {Case{200, 100, 16}, Case{100, 120, 8}}) {
        img.m_dpiX = c.x;
        img.m_dpiY = c.y;
        std::string tif;
        ASSERT_EQ(img.SaveToDest(tif, 10), IMG_OK);
        CISImageEx back;
        ASSERT_EQ(back.LoadFromMemory(tif.data(), tif.size()), IMG_OK);
        EXPECT_EQ(back.Width(), 16u);
        EXPECT_EQ(back.Height(), c.height) << c.x << "x" << c.y;
    }
}

TEST(ImageFiles, PicturesOverTheDecoderLimitsFailCleanly)
{
    // Wider than the decoder accepts: writing (and quantising for the palette
    // forms) reports an error instead of taking the process down.
    for (int bpp : {24, 32}) {
        CISImageEx wide;
        ASSERT_EQ(wide.Create(40000, 2, bpp), IMG_OK);
        std::memset(wide.Pixels(), 0x40, wide.ByteSize());
        for (int type : {6, 7, 9, 10}) {
            std::string out;
            EXPECT_NE(wide.SaveToDest(out, type), IMG_OK) << bpp << " " << type;
            EXPECT_TRUE(out.empty());
        }
        CISImageEx eight;
        EXPECT_NE(wide.ConvertTo8BitInto(eight), IMG_OK) << bpp;
    }

    // An indexed Photoshop file wider than the decoder accepts reads nothing,
    // or reads whole where the decoder's limits allow it.
    const uint32_t w = 20000;
    std::string psd = std::string("8BPS\x00\x01", 6) + std::string(6, '\0') + std::string("\x00\x01", 2) +
                      Be32(1) + Be32(w) + std::string("\x00\x08\x00\x02", 4) + Be32(768) + std::string(768, '\x10') +
                      Be32(0) + Be32(0) + std::string("\x00\x00", 2) + std::string(w, '\x03');
    CISImageEx img;
    if (img.LoadFromMemory(psd.data(), psd.size(), IMGTYPE_PSD_PAL) == IMG_OK)
        EXPECT_EQ(img.Width(), w);
    else
        EXPECT_TRUE(img.IsEmpty());
}

TEST(ImageFiles, JpegReadTowardDesiredSize)
{
    CISImageEx big;
    imgtest::MakePattern(big, 800, 600, 24);
    std::string jpg;
    ASSERT_EQ(big.SaveToDest(jpg, 0), IMG_OK);
    struct Case { int w, h; unsigned width; };
    CISImageEx img;   // one object: the scale does not stick between reads
    for (const Case c : {Case{80, 60, 100}, Case{0, 0, 800}, Case{300, 200, 400}, Case{150, 100, 200}, Case{500, 400, 800}}) {
        img.m_nDesiredWidth = c.w;
        img.m_nDesiredHeight = c.h;
        ASSERT_EQ(img.LoadFromMemory(jpg.data(), jpg.size()), IMG_OK);
        EXPECT_EQ(img.Width(), c.width) << c.w << "x" << c.h;
    }
}

TEST(ImageFiles, WebPNamesReadBySignature)
{
    twtest::TempDir dir;
    CISImageEx src;
    MakeEightColours(src);
    std::string png, jpg, gif;
    ASSERT_EQ(src.SaveToDest(png, 6), IMG_OK);
    ASSERT_EQ(src.SaveToDest(jpg, 0), IMG_OK);
    ASSERT_EQ(src.SaveToDest(gif, 26), IMG_OK);
    uint8_t* encoded = nullptr;
    const size_t n = WebPEncodeLosslessRGB(src.Pixels(), 16, 8, 48, &encoded);
    ASSERT_GT(n, 0u);
    const std::string webp(reinterpret_cast<const char*>(encoded), n);
    WebPFree(encoded);

    struct Case { const char* name; std::string bytes; int result; bool loaded; bool exact; };
    const Case cases[] = {
        {"png.webp", png, IMG_OK, true, true},
        {"jpg.WEBP", jpg, IMG_OK, true, false},
        {"real.webp", webp, IMG_OK, true, true},
        {"gif.webp", gif, IMG_OK, false, false},
        {"short.webp", std::string("RIFF\0\0\0\0WEB", 11), IMG_OK, false, false},
        {"bad.webp", std::string("RIFF\x10\0\0\0WEBPVP8 garbage", 23), IMG_OK, false, false},
        {"empty.webp", std::string(), IMG_NOT_READ, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(GetImageTypeFromFile(path), IMGTYPE_WEBP);
        CISImageEx img;
        EXPECT_EQ(img.Load(path), c.result);
        EXPECT_EQ(!img.IsEmpty(), c.loaded);
        if (c.loaded) {
            EXPECT_EQ(img.BitsPerPixel(), 24);
            EXPECT_EQ(img.Width(), 16u);
        }
        if (c.exact) {
            EXPECT_EQ(imgtest::Bytes(img), imgtest::Bytes(src));
        }
    }
    CISImageEx missing;
    EXPECT_EQ(missing.Load(dir.file("missing.webp")), IMG_NO_FILE);
    // Read as WebP by request, whatever the name.
    EXPECT_EQ(missing.Load(dir.write("empty.bin", std::string()), IMGTYPE_WEBP), IMG_NOT_READ);
    EXPECT_EQ(missing.Load(dir.write("short.bin", std::string("RIFF\0\0\0\0WEB", 11)), IMGTYPE_WEBP), IMG_OK);
    EXPECT_EQ(missing.Load(dir.file("real.webp"), IMGTYPE_WEBP), IMG_OK);
    EXPECT_FALSE(missing.IsEmpty());
    CISImageEx withAlpha;
    withAlpha.m_bPngAlpha = true;
    ASSERT_EQ(withAlpha.Load(dir.file("real.webp")), IMG_OK);
    EXPECT_EQ(withAlpha.BitsPerPixel(), 32);
}

TEST(ImageFiles, BadInputAndUnwritablePaths)
{
    twtest::TempDir dir;
    CISImageEx src;
    MakeEightColours(src);
    std::string png;
    ASSERT_EQ(src.SaveToDest(png, 6), IMG_OK);

    // A PNG header claiming 100000 x 100000 pixels is refused, not allocated.
    std::string huge = png.substr(0, 8) +
                       Chunk("IHDR", Be32(100000) + Be32(100000) + std::string("\x08\x02\x00\x00\x00", 5)) +
                       png.substr(33);
    struct Case { const char* name; std::string bytes; int type; };
    const Case cases[] = {
        {"garbage.png", std::string(100, 'x'), 6},
        {"truncated.png", png.substr(0, png.size() / 2), 6},
        {"huge.png", huge, 28},
        {"short.jpg", std::string("\xFF\xD8\xFF\xE0", 4), 0},
        {"noise.tga", std::string(40, '\x07'), 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CISImageEx img;
        const int r = img.Load(dir.write(QString::fromLatin1(c.name), c.bytes), c.type);
        if (r == IMG_OK)
            EXPECT_TRUE(img.IsEmpty() || img.Width() < 100000);
        else
            EXPECT_TRUE(img.IsEmpty());
    }
    CISImageEx huge2;
    EXPECT_NE(huge2.Load(dir.file("huge.png")), IMG_OK);

    CISImageEx img;
    EXPECT_EQ(img.Load(QString()), IMG_NO_FILE);
    EXPECT_EQ(img.Load(dir.file("missing.png")), IMG_EMPTY_OR_UNKNOWN);
    EXPECT_EQ(img.Load(dir.file("missing.png"), 6), IMG_NO_FILE);
    EXPECT_EQ(img.Load(dir.write("unknown.dat", std::string(50, '\0'))), IMG_EMPTY_OR_UNKNOWN);
    // Enhanced metafiles are Windows-only.
    std::string emf = imgtest::Le32(1) + std::string(36, '\0') + " EMF" + std::string(40, '\0');
    EXPECT_EQ(GetImageTypeFromFile(dir.write("m.emf", emf)), IMGTYPE_EMF);
    EXPECT_EQ(img.Load(dir.file("m.emf")), IMG_EMPTY_OR_UNKNOWN);

    for (const char* name : {"x.webp", "x.pcd", "noext", "x.emf"}) {
        EXPECT_EQ(src.Save(dir.file(QString::fromLatin1(name))), IMG_EMPTY_OR_UNKNOWN) << name;
        EXPECT_FALSE(QFile::exists(dir.file(QString::fromLatin1(name))));
    }
    CISImageEx empty;
    EXPECT_EQ(empty.Save(dir.file("e.png")), IMG_EMPTY_OR_UNKNOWN);
    EXPECT_EQ(src.Save(dir.file("no/such/folder/x.png")), IMG_NO_FILE);
    EXPECT_EQ(img.LoadPngResource(QStringLiteral(":/no/such.png")), IMG_EMPTY_OR_UNKNOWN);
}

TEST(ImageFiles, PackedDib)
{
    CISImageEx src;
    MakeEightColours(src);
    for (int type : {2, 3}) {
        std::string bmp;
        ASSERT_EQ(src.SaveToDest(bmp, type), IMG_OK);
        const std::string dib = bmp.substr(14);
        CISImageEx img;
        ASSERT_EQ(img.LoadFromDIB(dib.data(), dib.size()), IMG_OK) << type;
        EXPECT_EQ(imgtest::Bytes(img), imgtest::Bytes(src)) << type;
    }
    CISImageEx img;
    EXPECT_EQ(img.LoadFromDIB("\x28\0\0\0", 4), IMG_EMPTY_OR_UNKNOWN);
}

TEST(ImageFiles, MetafilesRenderOrAnswerUnsupported)
{
    // A placeable metafile with one red rectangle, 200 x 100 twips.
    const std::string wmf(
        "\xd7\xcd\xc6\x9a\x00\x00\x00\x00\x00\x00\xc8\x00\x64\x00\xa0\x05\x00\x00\x00\x00\x1d\x52\x01\x00\x09\x00"
        "\x00\x03\x1e\x00\x00\x00\x01\x00\x07\x00\x00\x00\x00\x00\x07\x00\x00\x00\xfc\x02\x00\x00\xff\x00\x00\x00"
        "\x00\x00\x04\x00\x00\x00\x2d\x01\x00\x00\x07\x00\x00\x00\x1b\x04\x64\x00\xc8\x00\x00\x00\x00\x00\x03\x00"
        "\x00\x00\x00\x00", 82);
    twtest::TempDir dir;
    const QString path = dir.write("shape.wmf", wmf);
    EXPECT_EQ(GetImageTypeFromFile(path), IMGTYPE_WMF);
    CISImageEx img;
    ASSERT_EQ(img.Load(path), IMG_OK);
    EXPECT_EQ(img.TypeCode(), IMGTYPE_WMF);
    EXPECT_EQ(img.BitsPerPixel(), 24);
    EXPECT_GT(img.Width(), 0u);
    EXPECT_EQ(img.SourcePath(), path);
    // Enhanced metafiles are not rendered (Windows-only) and no metafile is written.
    EXPECT_EQ(img.Load(path, IMGTYPE_EMF), IMG_EMPTY_OR_UNKNOWN);
    CISImageEx src;
    MakeEightColours(src);
    std::string out;
    EXPECT_EQ(src.SaveToDest(out, IMGTYPE_WMF), IMG_EMPTY_OR_UNKNOWN);
}

TEST(ImageFiles, PhotoCdReadsAtBaseResolution)
{
    // A Photo CD fixture made by the decoder library itself.
    Magick::InitializeMagick(nullptr);
    Magick::Image pcd(Magick::Geometry(64, 48), Magick::Color("red"));
    Magick::Blob blob;
    pcd.write(&blob, "PCD");
    twtest::TempDir dir;
    const QString path =
        dir.write("scan.pcd", std::string(static_cast<const char*>(blob.data()), blob.length()));
    EXPECT_EQ(GetImageTypeFromFile(path), IMGTYPE_PCD);
    CISImageEx img;
    ASSERT_EQ(img.Load(path), IMG_OK);
    EXPECT_EQ(img.TypeCode(), IMGTYPE_PCD);
    EXPECT_EQ(img.BitsPerPixel(), 24);
    EXPECT_EQ(img.Width(), 768u);
    EXPECT_GT(img.Pixels()[0], 200);   // red
    std::string out;
    EXPECT_EQ(img.SaveToDest(out, IMGTYPE_PCD), IMG_EMPTY_OR_UNKNOWN);
}

TEST(ImageFiles, JpegWriterOptionsAndCmykReading)
{
    CISImageEx img;
    imgtest::MakePattern(img, 64, 64, 24);
    auto sof = [](const std::string& jpg) {
        size_t p = jpg.find("\xFF\xC0");
        if (p == std::string::npos)
            p = jpg.find("\xFF\xC2");
        return p;
    };
    struct Case { int fullChroma; bool progressive; int marker; uint8_t lumaSampling; };
    for (const Case c : {Case{1, false, 0xC0, 0x11}, Case{0, false, 0xC0, 0x22}, Case{1, true, 0xC2, 0x11}}) {
        img.m_bFullChroma = c.fullChroma;
        img.m_bJpegWriteFlag = c.progressive;
        std::string jpg;
        ASSERT_EQ(img.SaveToDest(jpg, 0), IMG_OK);
        const size_t p = sof(jpg);
        ASSERT_NE(p, std::string::npos);
        EXPECT_EQ(uint8_t(jpg[p + 1]), c.marker);
        EXPECT_EQ(uint8_t(jpg[p + 11]), c.lumaSampling);
    }
    img.m_bJpegWriteFlag = false;
    std::string low, high;
    img.m_nJpegQuality = 20;
    ASSERT_EQ(img.SaveToDest(low, 0), IMG_OK);
    img.m_nJpegQuality = 95;
    ASSERT_EQ(img.SaveToDest(high, 0), IMG_OK);
    EXPECT_LT(low.size(), high.size());

    // A CMYK JPEG reads with its real colours.
    Magick::InitializeMagick(nullptr);
    Magick::Image cmyk(Magick::Geometry(8, 8), Magick::Color("red"));
    cmyk.colorSpace(MagickCore::CMYKColorspace);
    Magick::Blob blob;
    cmyk.write(&blob, "JPEG");
    CISImageEx back;
    ASSERT_EQ(back.LoadFromMemory(blob.data(), blob.length()), IMG_OK);
    EXPECT_GT(back.Pixels()[0], 200);
    EXPECT_LT(back.Pixels()[1], 60);
    EXPECT_LT(back.Pixels()[2], 60);
}

// Tiny files declaring 16,000 x 8,000 pixels in a format whose header the
// engine does not read itself (a TIFF) or whose data cannot fill it (a JPEG
// with a patched frame header) are held by the decoder's own limits: they
// fail as too large or damaged, leave no picture, and write nothing to disk
// (its pixel cache never goes there). How long they take is in the
// benchmark ImageDecodeBench.
TEST(ImageFiles, TinyFilesDeclaringHugePicturesWriteNothingToDisk)
{
    if (twtest::underAddressSanitizer())
        GTEST_SKIP() << "the sanitizer maps more than the limit";
    const std::string tiff = imgtest::TiffDeclaring(16000, 8000);
    const std::string jpeg = imgtest::JpegDeclaring(16000, 8000);
    ASSERT_LT(tiff.size(), 300u);
    ASSERT_LT(jpeg.size(), 1000u);
    twtest::TempDir temp;
    const struct { const char* name; std::string bytes; } cases[] = {{"TIFF", tiff}, {"JPEG", jpeg}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failed = twtest::inChild(
            [&]() -> std::string {
                // Where the decoder would put a pixel cache on disk.
                for (const char* name : {"MAGICK_TEMPORARY_PATH", "MAGICK_TMPDIR", "TMPDIR"})
                    setenv(name, temp.path().toLocal8Bit().constData(), 1);
                CISImageEx img;
                const int r = img.LoadFromMemory(c.bytes.data(), c.bytes.size());
                if (r != IMG_TOO_LARGE && r != IMG_DAMAGED)
                    return "result " + std::to_string(r);
                return img.IsEmpty() ? std::string() : std::string("a picture was left");
            },
            {.fileSizeBytes = int64_t(1) << 20, .addressSpaceBytes = int64_t(3) << 30});
        EXPECT_EQ(failed, "");
        EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
}

// Of a PNG the decoder gets only the chunks that make its pixels and its
// resolution: a compressed text that inflates to 64 MB costs nothing, and a
// chunk that claims more bytes than the file has makes the file damaged
// before anything is allocated for it.
TEST(ImageFiles, PngChunksThePictureDoesNotNeedAreLeftOut)
{
    if (twtest::underAddressSanitizer())
        GTEST_SKIP() << "the sanitizer maps more than the limit";
    CISImageEx small;
    MakeEightColours(small);
    std::string png;
    ASSERT_EQ(small.SaveToDest(png, IMGTYPE_PNG), IMG_OK);
    const size_t afterHeader = 8 + 8 + 13 + 4;
    QByteArray zeros(64 << 20, '\0');
    const QByteArray packed = qCompress(zeros, 9).mid(4);   // a zlib stream
    zeros.clear();
    const std::string bomb = png.substr(0, afterHeader) +
                             Chunk("zTXt", std::string("Comment\0\0", 9) + packed.toStdString()) +
                             png.substr(afterHeader);
    const std::string claim = png.substr(0, afterHeader) + Be32(0x69000000) + "iTXt" + std::string(64, 'x') +
                              png.substr(afterHeader);
    const int64_t mapped = MappedBytes();
    ASSERT_GT(mapped, 0);
    const struct { const char* name; std::string bytes; int result; } cases[] = {
        {"a text that inflates to 64 MB", bomb, IMG_OK},
        {"a chunk claiming 1.7 GB", claim, IMG_DAMAGED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failed = twtest::inChild(
            [&]() -> std::string {
                CISImageEx img;
                const int r = img.LoadFromMemory(c.bytes.data(), c.bytes.size());
                if (r != c.result)
                    return "result " + std::to_string(r);
                if (r == IMG_OK && imgtest::Bytes(img) != imgtest::Bytes(small))
                    return "other pixels";
                return {};
            },
            {.addressSpaceBytes = mapped + (int64_t(32) << 20)});
        EXPECT_EQ(failed, "");
    }
}

// A picture cut short or damaged is reported as damaged, never as a whole
// picture with grey where the data ended.
TEST(ImageFiles, DamagedPicturesAreReportedDamaged)
{
    CISImageEx photo;
    imgtest::MakeNoise(photo, 320, 240, 24);
    std::string jpg, png, gif;
    ASSERT_EQ(photo.SaveToDest(jpg, IMGTYPE_JPEG), IMG_OK);
    ASSERT_EQ(photo.SaveToDest(png, IMGTYPE_PNG), IMG_OK);
    std::string corruptJpg = jpg;
    for (size_t i = jpg.size() / 2; i < jpg.size() / 2 + 64; ++i)
        corruptJpg[i] = char(0xFF ^ i);
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"JPEG cut in half", jpg.substr(0, jpg.size() / 2)},
        {"JPEG without its end", jpg.substr(0, jpg.size() - 200)},
        {"JPEG with scrambled data", corruptJpg},
        {"PNG cut in half", png.substr(0, png.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CISImageEx img;
        EXPECT_EQ(img.LoadFromMemory(c.bytes.data(), c.bytes.size()), IMG_DAMAGED);
        EXPECT_TRUE(img.IsEmpty());
    }
    CISImageEx whole;
    EXPECT_EQ(whole.LoadFromMemory(jpg.data(), jpg.size()), IMG_OK);
}

// Over the engine's own limits (whatever the system's decoder policy says):
// "too large", not "unknown type" or "damaged".
TEST(ImageFiles, PicturesOverTheLimitsAreTooLarge)
{
    CISImageEx small;
    MakeEightColours(small);
    std::string png;
    ASSERT_EQ(small.SaveToDest(png, IMGTYPE_PNG), IMG_OK);
    const size_t ihdrEnd = 8 + 8 + 13 + 4;
    auto withSize = [&](uint32_t w, uint32_t h) {
        return png.substr(0, 8) + Chunk("IHDR", Be32(w) + Be32(h) + std::string("\x08\x02\x00\x00\x00", 5)) +
               png.substr(ihdrEnd);
    };
    struct Case { const char* name; uint32_t w, h; };
    for (const Case c : {Case{"wider than the side limit", 40000, 8}, Case{"taller than the side limit", 8, 40000},
                         Case{"area over the limit", 16000, 16000}, Case{"huge", 100000, 100000}}) {
        SCOPED_TRACE(c.name);
        const std::string bytes = withSize(c.w, c.h);
        CISImageEx img;
        EXPECT_EQ(img.LoadFromMemory(bytes.data(), bytes.size()), IMG_TOO_LARGE);
        EXPECT_TRUE(img.IsEmpty());
        twtest::TempDir dir;
        EXPECT_EQ(img.Load(dir.write("big.png", bytes)), IMG_TOO_LARGE);
    }
}

// Two-level and 1-bit files of a colour picture keep it recognisable: dark
// and light parts stay apart, and a mid-tone picture is not all one colour.
TEST(ImageFiles, TwoLevelFilesOfAColourPictureKeepItRecognisable)
{
    // Left half dark, right half light: in muted colours, and in pure ones
    // (blue and red are dark, yellow and cyan light).
    const uint8_t darkPure[][3] = {{0, 0, 255}, {255, 0, 0}, {128, 0, 128}};
    const uint8_t lightPure[][3] = {{255, 255, 0}, {0, 255, 255}, {128, 255, 128}};
    for (bool pure : {false, true})
    for (int type : {IMGTYPE_WBMP, IMGTYPE_TIFF1, IMGTYPE_PNG1, IMGTYPE_BMP1}) {
        SCOPED_TRACE(testing::Message() << (pure ? "pure " : "muted ") << type);
        CISImageEx colour;
        ASSERT_EQ(colour.Create(64, 32, 24), IMG_OK);
        for (unsigned y = 0; y < 32; ++y)
            for (unsigned x = 0; x < 64; ++x) {
                uint8_t* p = colour.Pixels() + (y * 64 + x) * 3;
                const uint8_t v = uint8_t((x * 4 + y) & 0x3F);
                if (pure)
                    std::memcpy(p, x < 32 ? darkPure[(x + y) % 3] : lightPure[(x + y) % 3], 3);
                else if (x < 32) { p[0] = uint8_t(60 + v / 2); p[1] = uint8_t(10 + v / 4); p[2] = uint8_t(30 + v / 2); }
                else { p[0] = uint8_t(190 + v); p[1] = uint8_t(200 + v / 2); p[2] = uint8_t(180 + v); }
            }
        std::string bytes;
        ASSERT_EQ(colour.SaveToDest(bytes, type), IMG_OK);
        CISImageEx back;
        ASSERT_EQ(back.LoadFromMemory(bytes.data(), bytes.size(), type), IMG_OK);
        ASSERT_EQ(back.Width(), 64u);
        size_t darkLeft = 0, lightRight = 0;
        for (unsigned y = 0; y < 32; ++y)
            for (unsigned x = 0; x < 64; ++x) {
                const uint8_t v = back.Pixels()[(y * 64 + x) * 3];
                if (x < 32 && v == 0) ++darkLeft;
                if (x >= 32 && v == 255) ++lightRight;
            }
        EXPECT_GT(darkLeft, 32u * 32u * 9 / 10);
        EXPECT_GT(lightRight, 32u * 32u * 9 / 10);
    }
}

// A black-and-white picture saved under any code is written in the depth the
// code asks for, so that the file reads back as that very code.
TEST(ImageFiles, TwoLevelPicturesAreWrittenInTheDepthTheirCodeAsks)
{
    CISImageEx bw;
    MakeBlackWhite(bw);
    CISImageEx oneBit;
    ASSERT_EQ(bw.ConvertTo1BitInto(oneBit, 128, 0), IMG_OK);
    const struct { int type; const char* name; } codes[] = {
        {0, "t.jpg"}, {1, "t.jpg"}, {2, "t.bmp"}, {3, "t.bmp"}, {4, "t.pcx"}, {5, "t.pcx"}, {6, "t.png"},
        {7, "t.png"}, {9, "t.png"}, {10, "t.tif"}, {11, "t.tif"}, {13, "t.tif"}, {14, "t.tga"}, {15, "t.tga"},
        {16, "t.tga"}, {19, "t.psd"}, {20, "t.psd"}, {21, "t.wbmp"}, {22, "t.tif"}, {23, "t.png"}, {24, "t.bmp"},
        {26, "t.gif"},
    };
    for (const CISImageEx* src : {&bw, &oneBit}) {
        for (const auto& c : codes) {
            SCOPED_TRACE(testing::Message() << src->BitsPerPixel() << "-bit source, code " << c.type);
            std::string bytes;
            ASSERT_EQ(src->SaveToDest(bytes, c.type), IMG_OK);
            EXPECT_EQ(GetImageTypeFromBytes(bytes, QString::fromLatin1(c.name)), c.type);
            CISImageEx back;
            ASSERT_EQ(back.LoadFromMemory(bytes.data(), bytes.size(), c.type), IMG_OK);
            ASSERT_EQ(back.Width(), bw.Width());
            if (c.type != 0 && c.type != 1)
                EXPECT_EQ(imgtest::Bytes(back), imgtest::Bytes(bw));
        }
    }
}

// What the header of a file declares must be backed by its bytes before the
// decoder is asked for the picture (a made-up size would cost seconds and
// hundreds of megabytes first), and a JPEG cut short is refused before it is
// decoded; a file that holds its picture whole still reads.
TEST(ImageFiles, HeadersClaimingMoreThanTheFileHoldsAreDamaged)
{
    if (twtest::underAddressSanitizer())
        GTEST_SKIP() << "the sanitizer maps more than the limit";
    auto le16 = [](int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    // 57 bytes: an uncompressed true-colour TGA of 4,000 x 3,000 pixels (within the decoder's limits).
    const std::string tga = std::string("\0\0\x02", 3) + std::string(9, '\0') + le16(4000) + le16(3000) +
                            std::string("\x18\x20", 2) + std::string(39, '\x7F');
    // The same as run-length packets.
    std::string rle = tga;
    rle[2] = 10;
    CISImageEx small;
    MakeEightColours(small);
    std::string png;
    ASSERT_EQ(small.SaveToDest(png, IMGTYPE_PNG), IMG_OK);
    const std::string bigPng = png.substr(0, 8) +
                               Chunk("IHDR", Be32(4000) + Be32(3000) + std::string("\x08\x02\x00\x00\x00", 5)) +
                               png.substr(8 + 8 + 13 + 4);
    std::string bmp;
    ASSERT_EQ(small.SaveToDest(bmp, IMGTYPE_BMP), IMG_OK);
    bmp.replace(18, 8, imgtest::Le32(4000) + imgtest::Le32(3000));
    const struct { const char* name; std::string bytes; int type; } cases[] = {
        {"TGA", tga, IMGTYPE_TGA},
        {"TGA, run-length", rle, IMGTYPE_TGA},
        {"PNG", bigPng, IMGTYPE_UNKNOWN},
        {"BMP", bmp, IMGTYPE_UNKNOWN},
    };
    // What the process maps now and 48 MB more, and no file over 1 MB: less
    // than the picture the header claims (4,000 x 3,000 pixels) takes in
    // memory or in the decoder's cache.
    const int64_t mapped = MappedBytes();
    ASSERT_GT(mapped, 0);
    const int64_t limit = mapped + (int64_t(48) << 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failed = twtest::inChild(
            [&]() -> std::string {
                CISImageEx img;
                const int r = img.LoadFromMemory(c.bytes.data(), c.bytes.size(), c.type);
                if (r != IMG_DAMAGED)
                    return "result " + std::to_string(r);
                return img.IsEmpty() ? std::string() : std::string("a picture was left");
            },
            {.fileSizeBytes = int64_t(1) << 20, .addressSpaceBytes = limit});   // no room on disk either
        EXPECT_EQ(failed, "");
    }
    // A JPEG cut anywhere after its header, progressive or not, is damaged;
    // bytes after its end marker do not matter.
    CISImageEx photo;
    imgtest::MakeNoise(photo, 160, 120, 24);
    for (bool progressive : {false, true}) {
        photo.m_bJpegWriteFlag = progressive;
        std::string jpg;
        ASSERT_EQ(photo.SaveToDest(jpg, IMGTYPE_JPEG), IMG_OK);
        for (size_t cut : {size_t(700), jpg.size() / 3, jpg.size() - 2}) {
            CISImageEx img;
            EXPECT_EQ(img.LoadFromMemory(jpg.data(), cut), IMG_DAMAGED) << progressive << " " << cut;
        }
        const std::string padded = jpg + std::string(64, '\0');
        CISImageEx whole;
        EXPECT_EQ(whole.LoadFromMemory(padded.data(), padded.size()), IMG_OK) << progressive;
    }
}

// The decoder's limits are the ones in force for the pictures it reads
// through its cache: a sound BMP one pixel wider than the side the system
// allows is "too large" by its header, never "damaged"; one at that side
// reads. A PNG, read straight into the picture as a JPEG is, is held to the
// side every picture file is held to instead.
TEST(ImageFiles, TheSideLimitInForceDecidesTooLarge)
{
    const int side = int(tw::imaging::DecoderMaxSide());
    ASSERT_GE(side, 8000);
    const int fileSide = int(tw::imaging::kMaxImageSide);
    struct Case { const char* format; int width; bool read; };
    const Case cases[] = {
        {"BMP", side, true},         {"BMP", side + 1, false},         {"PNG", side, true},
        {"PNG", side + 1, true},     {"PNG", fileSide, true},          {"PNG", fileSide + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << " pixels wide");
        QImage picture(c.width, 100, QImage::Format_RGB888);
        picture.fill(QColor(200, 120, 40));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(picture.save(&buffer, c.format));
        CISImageEx img;
        const int r = img.LoadFromMemory(bytes.constData(), size_t(bytes.size()));
        EXPECT_EQ(r, c.read ? int(IMG_OK) : int(IMG_TOO_LARGE));
        EXPECT_EQ(img.IsEmpty(), !c.read);
        if (c.read)
            EXPECT_EQ(img.Width(), unsigned(c.width));
    }
}

// The kinds the decoder reads are held to one limit of pixels, whatever the
// kind and however its file is laid out: a whole, sound file of each at the
// largest area the limit allows is read, and one a row larger is refused as
// too large, never read by one kind and refused by another.
TEST(ImageFiles, EveryDecoderKindIsReadOrRefusedAtTheSameSize)
{
    const uint64_t area = tw::imaging::DecoderMaxArea();
    constexpr uint32_t kW = 4000;
    const uint32_t under = uint32_t(area / kW);
    struct Case { const char* name; int type; std::string (*make)(uint32_t height); };
    static const auto bmp24 = [](uint32_t h) { return imgtest::BmpFile(kW, h, 24, 0, [](uint32_t, uint8_t*) {}); };
    static const auto bmp1 = [](uint32_t h) { return imgtest::BmpFile(kW, h, 1, 0, [](uint32_t, uint8_t*) {}); };
    static const auto bmp8 = [](uint32_t h) { return imgtest::BmpFile(kW, h, 8, 0, [](uint32_t, uint8_t*) {}); };
    static const auto bmp32 = [](uint32_t h) { return imgtest::BmpFile(kW, h, 32, 0, [](uint32_t, uint8_t*) {}); };
    static const auto runs = [](uint32_t h) { return imgtest::BmpRunsFile(kW, h, 0, [](uint32_t, uint8_t*) {}); };
    static const auto tiff24 = [](uint32_t h) { return imgtest::TiffFile(kW, h, 3, [](uint32_t, uint8_t*) {}); };
    static const auto tiff1 = [](uint32_t h) { return imgtest::TiffFile(kW, h, 1, [](uint32_t, uint8_t*) {}); };
    static const auto gif = [](uint32_t h) { return imgtest::GifFile(kW, h, [](uint32_t, uint8_t*) {}); };
    const Case cases[] = {
        {"BMP of 24-bit rows", IMGTYPE_BMP, +bmp24}, {"BMP of 1-bit rows", IMGTYPE_BMP1, +bmp1},
        {"BMP of 8-bit palette rows", IMGTYPE_BMP_PAL, +bmp8},
        {"BMP of 32-bit rows", IMGTYPE_BMP, +bmp32}, {"BMP of 8-bit runs", IMGTYPE_BMP_PAL, +runs},
        {"TIFF of 8-bit R,G,B", IMGTYPE_TIFF, +tiff24}, {"TIFF of 1-bit rows", IMGTYPE_TIFF1, +tiff1},
        {"GIF", IMGTYPE_GIF, +gif},
    };
    for (const Case& c : cases) {
        for (const uint32_t height : {under, under + 1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << kW << " x " << height);
            const bool fits = uint64_t(kW) * height <= area;
            const std::string bytes = c.make(height);
            CISImageEx img;
            EXPECT_EQ(img.LoadFromMemory(bytes.data(), bytes.size()), fits ? int(IMG_OK) : int(IMG_TOO_LARGE));
            if (fits)
                EXPECT_EQ(img.TypeCode(), c.type);
            EXPECT_EQ(img.Height(), fits ? height : 0u);
        }
    }
}

namespace {

// What a reader gave for one file: its result, the picture (R,G,B or
// R,G,B,A) and the resolution it found.
struct Decoded {
    int result = -1;
    unsigned width = 0, height = 0;
    std::vector<uint8_t> pixels;
    tw::imaging::DecodeResult found;
};

// Reads bytes with a reader of the decoder module's request (the decoder
// library's own, or one that reads a kind straight into the picture).
template <typename Read>
Decoded ReadWith(const std::string& bytes, const char* coder, int type, bool rgba, Read read)
{
    Decoded d;
    tw::imaging::DecodeRequest q;
    q.data = bytes.data();
    q.size = bytes.size();
    q.coder = coder;
    q.type = type;
    q.rgba = rgba;
    q.context = &d;
    q.allocate = [](void* context, unsigned w, unsigned h, uint8_t** pixels) {
        auto& out = *static_cast<Decoded*>(context);
        out.width = w;
        out.height = h;
        out.pixels.assign(size_t(w) * h * 4, 0);
        *pixels = out.pixels.data();
        return int(IMG_OK);
    };
    d.result = read(q, d.found);
    d.pixels.resize(size_t(d.width) * d.height * (rgba ? 4 : 3));
    return d;
}

Decoded ReadWithTheDecoder(const std::string& bytes, const char* coder, int type, bool rgba)
{
    const tw::imaging::MagickCodec* codec = tw::imaging::magickCodec();
    return ReadWith(bytes, coder, type, rgba, [&](const tw::imaging::DecodeRequest& q, tw::imaging::DecodeResult& r) {
        return codec->decode(q, r);
    });
}

// The same picture, result and resolution from both readers.
void ExpectTheSameRead(const Decoded& ours, const Decoded& decoders)
{
    EXPECT_EQ(ours.result, decoders.result);
    EXPECT_EQ(ours.width, decoders.width);
    EXPECT_EQ(ours.height, decoders.height);
    EXPECT_TRUE(ours.pixels == decoders.pixels) << "the pixels differ";
    if (ours.result == IMG_OK) {
        EXPECT_DOUBLE_EQ(ours.found.xResolution, decoders.found.xResolution);
        EXPECT_DOUBLE_EQ(ours.found.yResolution, decoders.found.yResolution);
        EXPECT_EQ(ours.found.resolutionUnit, decoders.found.resolutionUnit);
    }
}

// A reader that writes straight into the picture (direct: true when it took
// the file) against the decoder library for one file: whether it took the
// file, and when it did, the same read. Gives the decoder's read.
template <typename Direct>
Decoded ExpectTheDecodersRead(const std::string& bytes, const char* coder, int type, bool rgba, bool readHere,
                              Direct direct)
{
    const Decoded decoders = ReadWithTheDecoder(bytes, coder, type, rgba);
    bool took = false;
    const Decoded ours = ReadWith(bytes, coder, type, rgba,
                                  [&](const tw::imaging::DecodeRequest& q, tw::imaging::DecodeResult& r) {
                                      int result = IMG_OK;
                                      took = direct(q, r, result);
                                      return took ? result : -1;
                                  });
    EXPECT_EQ(took, readHere);
    if (took)
        ExpectTheSameRead(ours, decoders);
    return decoders;
}

// The file read as a file is read, whoever reads it, gives what the decoder
// gave (its picture kept at four bytes a pixel when rgba).
void ExpectAFileReadAs(const std::string& bytes, const Decoded& decoders, bool rgba)
{
    CISImageEx img;
    img.m_bPngAlpha = rgba;
    EXPECT_EQ(img.LoadFromMemory(bytes.data(), bytes.size()), decoders.result);
    if (decoders.result != IMG_OK) {
        EXPECT_TRUE(img.IsEmpty());
        return;
    }
    ASSERT_EQ(img.Width(), decoders.width);
    ASSERT_EQ(img.Height(), decoders.height);
    EXPECT_TRUE(imgtest::Bytes(img) == std::string(decoders.pixels.begin(), decoders.pixels.end()));
}

// An R,G,B picture of many colours for the decoder library's writers.
Magick::Image ColourfulPicture(unsigned w, unsigned h, unsigned seed)
{
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t((i * 5 + (i / (w * 3)) * 9) ^ (rng() & 0x1F));
    Magick::Image m(w, h, "RGB", MagickCore::CharPixel, rgb.data());
    m.quiet(true);
    return m;
}

std::string WrittenAs(Magick::Image m, const char* magick)
{
    Magick::Blob blob;
    m.write(&blob, magick);
    return std::string(static_cast<const char*>(blob.data()), blob.length());
}

std::string WrittenAs(std::vector<Magick::Image> frames, const char* magick)
{
    for (Magick::Image& frame : frames)
        frame.magick(magick);
    Magick::Blob blob;
    Magick::writeImages(frames.begin(), frames.end(), &blob, true);
    return std::string(static_cast<const char*>(blob.data()), blob.length());
}

// A GIF of the test files' writer with its colour table moved from the
// logical screen to the picture.
std::string WithALocalColourTable(std::string gif)
{
    const std::string table = gif.substr(13, 768);
    gif.erase(13, 768);
    gif[10] = '\0';
    gif[13 + 9] = char(0x87);
    gif.insert(13 + 10, table);
    return gif;
}

} // namespace

// A BMP of uncompressed 24-bit rows, which the engine reads itself, gives
// what the decoder gives for the same file: the same pixels, with or without
// alpha, either way up, of any row padding, and the same resolution.
TEST(ImageFiles, APlainBmpReadsAsTheDecoderReadsIt)
{
    tw::imaging::EnsureDecoder();
    ASSERT_NE(tw::imaging::magickCodec(), nullptr);
    struct Case { const char* name; uint32_t w, h; uint32_t perMetre; bool topDown; uint32_t header; };
    const Case cases[] = {
        {"1 x 1", 1, 1, 0, false, 40},          {"odd width", 5, 3, 2835, false, 40},
        {"two pixels of padding", 6, 4, 3780, false, 40}, {"top-down", 7, 5, 2835, true, 40},
        {"a version 4 header", 9, 2, 1, false, 108},      {"a version 5 header", 3, 9, 0, true, 124},
    };
    for (const Case& c : cases) {
        std::string bytes = imgtest::BmpFile(c.w, c.h, 24, c.perMetre, [&](uint32_t y, uint8_t* row) {
            for (uint32_t i = 0; i < c.w * 3; ++i)
                row[i] = uint8_t(y * 37 + i * 11);
        });
        if (c.topDown)
            bytes.replace(22, 4, imgtest::Le32(-int32_t(c.h)));
        if (c.header != 40) {
            // The larger header: its fields past the first 40 bytes are zeros.
            bytes.insert(54, std::string(c.header - 40, '\0'));
            bytes.replace(14, 4, imgtest::Le32(int32_t(c.header)));
            bytes.replace(10, 4, imgtest::Le32(int32_t(14 + c.header)));
            bytes.replace(2, 4, imgtest::Le32(int32_t(bytes.size())));
        }
        ASSERT_TRUE(tw::imaging::IsPlainBmp(bytes)) << c.name;
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (alpha ? ", R,G,B,A" : ", R,G,B"));
            const Decoded expected = ReadWithTheDecoder(bytes, "BMP", IMGTYPE_BMP, alpha);
            ASSERT_EQ(expected.result, IMG_OK);
            CISImageEx img;
            img.m_bBmpAlpha = alpha;
            ASSERT_EQ(img.LoadFromMemory(bytes.data(), bytes.size()), IMG_OK);
            ASSERT_EQ(img.Width(), c.w);
            ASSERT_EQ(img.Height(), c.h);
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(img.Pixels()), img.ByteSize()) ==
                        std::string(expected.pixels.begin(), expected.pixels.end()));
            EXPECT_DOUBLE_EQ(img.ReadResolutionX(), expected.found.xResolution);
            EXPECT_DOUBLE_EQ(img.ReadResolutionY(), expected.found.yResolution);
            EXPECT_EQ(img.ReadResolutionUnit(), expected.found.resolutionUnit);
        }
    }
}

// A GIF's first picture, which the engine reads itself, gives what the
// decoder gives for the same file, whatever writer made it and however it is
// laid out; a file the engine's reader leaves to the decoder (data cut short,
// a colour index past the table, a picture outside its screen) reads as the
// decoder reads it, with nothing of the engine's reader left behind.
TEST(ImageFiles, AGifReadsAsTheDecoderReadsIt)
{
    tw::imaging::EnsureDecoder();
    ASSERT_NE(tw::imaging::magickCodec(), nullptr);
    const auto ramp = [](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < 37; ++x)
            row[x] = uint8_t((x * 7 + y * 3) & 0xFF);
    };
    const std::string plain = imgtest::GifFile(37, 23, ramp);
    std::string cut = plain.substr(0, plain.size() * 2 / 3);
    std::string fourColours = plain;   // indices up to 255 with a table of four colours
    fourColours[10] = char(0xF1);
    fourColours.erase(13 + 12, 768 - 12);
    std::string pastTheScreen = plain;   // the picture wider than the logical screen
    pastTheScreen[6] = char(20);
    Magick::Image interlaced = ColourfulPicture(41, 29, 3);
    interlaced.interlaceType(MagickCore::LineInterlace);
    Magick::Image offset = ColourfulPicture(30, 20, 4);
    offset.page(Magick::Geometry(50, 40, 7, 11));
    Magick::Image transparent = ColourfulPicture(25, 25, 5);
    transparent.transparent(Magick::Color(transparent.pixelColor(3, 3)));
    Magick::Image second = ColourfulPicture(33, 17, 7);
    second.negate();
    CISImageEx engines;
    imgtest::MakeNoise(engines, 300, 200, 24, 9);
    std::string written;
    ASSERT_EQ(engines.SaveToDest(written, IMGTYPE_GIF), IMG_OK);
    struct Case { const char* name; std::string bytes; bool readHere; };
    const Case cases[] = {
        {"codes of 9 bits between clear codes", plain, true},
        {"a colour table of its own", WithALocalColourTable(plain), true},
        {"the engine's writer, a full code table", written, true},
        {"interlaced", WrittenAs(interlaced, "GIF"), true},
        {"a picture within a larger screen", WrittenAs(offset, "GIF"), true},
        {"a transparent colour", WrittenAs(transparent, "GIF"), true},
        {"two pictures", WrittenAs({ColourfulPicture(33, 17, 6), second}, "GIF"), true},
        {"data cut short", cut, false},
        {"indices past the colour table", fourColours, false},
        {"a picture wider than its screen", pastTheScreen, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoders =
            ExpectTheDecodersRead(c.bytes, "GIF", IMGTYPE_GIF, false, c.readHere, &tw::imaging::DecodeGif);
        ExpectAFileReadAs(c.bytes, decoders, false);
    }
}

// The TIFFs most programs write, which the module reads with the TIFF
// library, give what the decoder library gives for the same file: every
// compression of them, with alpha or grey, one strip or many, with a
// resolution or none, the first page of several, in strips or in tiles. Any
// other TIFF (16-bit, CMYK, a palette, one bit a pixel) and one whose data
// are cut short are the decoder library's, read as ever.
TEST(ImageFiles, ATiffReadsAsTheDecoderReadsIt)
{
    tw::imaging::EnsureDecoder();
    const tw::imaging::MagickCodec* codec = tw::imaging::magickCodec();
    ASSERT_NE(codec, nullptr);
    const auto tiff = [](Magick::Image m, MagickCore::CompressionType compression) {
        m.compressType(compression);
        return WrittenAs(m, "TIFF");
    };
    const auto colourful = [](unsigned seed) { return ColourfulPicture(45, 31, seed); };
    Magick::Image predicted = colourful(1);
    predicted.defineValue("tiff", "predictor", "2");
    Magick::Image strips = colourful(2);
    strips.defineValue("tiff", "rows-per-strip", "4");
    Magick::Image dense = colourful(3);
    dense.density(Magick::Geometry(150, 150));
    dense.resolutionUnits(MagickCore::PixelsPerCentimeterResolution);
    Magick::Image alpha = colourful(4);
    alpha.alphaChannel(MagickCore::SetAlphaChannel);
    alpha.pixelColor(2, 3, Magick::Color(1000, 20000, 40000, 30000));
    Magick::Image grey = colourful(5);
    grey.type(MagickCore::GrayscaleType);
    Magick::Image deep = colourful(6);
    deep.depth(16);
    Magick::Image inks = colourful(7);
    inks.colorSpace(MagickCore::CMYKColorspace);
    Magick::Image palette = colourful(8);
    palette.type(MagickCore::PaletteType);
    Magick::Image tiled = colourful(9);
    tiled.defineValue("tiff", "tile-geometry", "16x16");
    Magick::Image edges = colourful(17);   // 45 x 31 in tiles of 32 x 16
    edges.defineValue("tiff", "tile-geometry", "32x16");
    const std::string lzw = tiff(colourful(11), MagickCore::LZWCompression);
    const auto fill = [](uint32_t y, uint8_t* row) {
        for (uint32_t i = 0; i < 19 * 3; ++i)
            row[i] = uint8_t(y * 31 + i * 3);
    };
    struct Case { const char* name; std::string bytes; bool readHere; };
    const Case cases[] = {
        {"no compression", tiff(colourful(12), MagickCore::NoCompression), true},
        {"LZW", lzw, true},
        {"Deflate", tiff(colourful(13), MagickCore::ZipCompression), true},
        {"PackBits", tiff(colourful(14), MagickCore::RLECompression), true},
        {"LZW with a predictor", tiff(predicted, MagickCore::LZWCompression), true},
        {"strips of four rows", tiff(strips, MagickCore::LZWCompression), true},
        {"one strip, no resolution", imgtest::TiffFile(19, 7, 3, fill), true},
        {"a resolution per centimetre", tiff(dense, MagickCore::NoCompression), true},
        {"R,G,B,A", tiff(alpha, MagickCore::LZWCompression), true},
        {"grey", tiff(grey, MagickCore::LZWCompression), true},
        {"two pages", WrittenAs({colourful(15), colourful(16)}, "TIFF"), true},
        {"16-bit", tiff(deep, MagickCore::NoCompression), false},
        {"CMYK", tiff(inks, MagickCore::NoCompression), false},
        {"a palette", tiff(palette, MagickCore::NoCompression), false},
        {"tiles", tiff(tiled, MagickCore::NoCompression), true},
        {"tiles past the picture's edges, LZW", tiff(edges, MagickCore::LZWCompression), true},
        {"one bit a pixel", imgtest::TiffFile(19, 7, 1, fill), false},
        {"LZW data cut short", lzw.substr(0, lzw.size() / 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int type = GetImageTypeFromBytes(c.bytes, QString());
        const bool rgba = type == IMGTYPE_TIFF32;
        for (const bool wantAlpha : {false, true}) {
            SCOPED_TRACE(wantAlpha ? "R,G,B,A" : "R,G,B");
            ExpectTheDecodersRead(c.bytes, "TIFF", type, wantAlpha, c.readHere,
                                  [&](const tw::imaging::DecodeRequest& q, tw::imaging::DecodeResult& r, int& result) {
                                      return codec->decodeTiff(q, r, &result);
                                  });
        }
        ExpectAFileReadAs(c.bytes, ReadWithTheDecoder(c.bytes, "TIFF", type, rgba), rgba);
    }
}

// A BMP of 8-bit rows through a palette, which the engine reads itself too,
// gives what the decoder gives for the same file: of any width, of a
// palette of fewer than 256 colours or of greys, with either header; one
// whose pixels name a colour past its palette, and one of run-length coded
// rows, are the decoder's, read as ever.
TEST(ImageFiles, APaletteBmpReadsAsTheDecoderReadsIt)
{
    tw::imaging::EnsureDecoder();
    ASSERT_NE(tw::imaging::magickCodec(), nullptr);
    // 8-bit rows of 256 palette entries, the first `colours` of them used.
    const auto palette = [](Magick::Image m, const char* magick, size_t colours, bool runs = false) {
        m.quantizeColors(colours);
        m.quantize();
        m.type(MagickCore::PaletteType);
        m.compressType(runs ? MagickCore::RLECompression : MagickCore::NoCompression);
        return WrittenAs(m, magick);
    };
    CISImageEx greys;
    imgtest::MakeNoise(greys, 23, 11, 24, 3);
    for (size_t i = 0; i < greys.ByteSize(); i += 3)
        greys.Pixels()[i + 1] = greys.Pixels()[i + 2] = greys.Pixels()[i];
    std::string engines;
    ASSERT_EQ(greys.SaveToDest(engines, IMGTYPE_BMP_PAL), IMG_OK);
    std::string fewer = palette(ColourfulPicture(19, 8, 4), "BMP3", 200);
    fewer.replace(46, 4, imgtest::Le32(200));   // the header counts the 200
    std::string pastThePalette = palette(ColourfulPicture(17, 5, 5), "BMP3", 200);
    pastThePalette.replace(46, 4, imgtest::Le32(16));   // the pixels name more than 16
    struct Case { const char* name; std::string bytes; bool readHere; };
    const Case cases[] = {
        {"256 colours", palette(ColourfulPicture(40, 30, 1), "BMP3", 256), true},
        {"odd width", palette(ColourfulPicture(13, 7, 2), "BMP3", 100), true},
        {"a palette of 200 colours", fewer, true},
        {"greys, the engine's writer", engines, true},
        {"a version 5 header", palette(ColourfulPicture(11, 6, 6), "BMP", 100), true},
        {"a colour past the palette", pastThePalette, false},
        {"run-length coded rows", palette(ColourfulPicture(30, 12, 7), "BMP3", 100, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int type = GetImageTypeFromBytes(c.bytes, QString());
        const Decoded decoders = ExpectTheDecodersRead(c.bytes, "BMP", type, false, c.readHere, &tw::imaging::DecodeBmp);
        ExpectAFileReadAs(c.bytes, decoders, false);
    }
}

namespace {

// A BMP written byte by byte: a header of `header` bytes (the colour masks,
// for BI_BITFIELDS, after a 40-byte header or within a larger one), a palette
// of `colours` entries when there is one, and the pixel data as given.
std::string BmpOfKind(uint32_t w, int32_t h, unsigned bits, uint32_t compression, uint32_t header,
                      std::array<uint32_t, 4> masks, uint32_t colours, const std::string& data)
{
    std::string info = imgtest::Le32(int32_t(header)) + imgtest::Le32(int32_t(w)) + imgtest::Le32(h) +
                       std::string("\x01\x00", 2) + std::string{char(bits), '\0'} +
                       imgtest::Le32(int32_t(compression)) + imgtest::Le32(int32_t(data.size())) +
                       imgtest::Le32(2835) + imgtest::Le32(3780) + imgtest::Le32(int32_t(colours)) + imgtest::Le32(0);
    if (compression == 3 || header > 40) {
        for (int i = 0; i < (header > 40 ? 4 : 3); ++i)
            info += imgtest::Le32(int32_t(masks[size_t(i)]));
    }
    if (info.size() < header)
        info += std::string(header - info.size(), '\0');
    for (uint32_t i = 0; i < colours; ++i)
        info += std::string{char(i * 53), char(i * 97 + 7), char(i * 29 + 100), '\0'};
    const uint32_t at = uint32_t(14 + info.size());
    return "BM" + imgtest::Le32(int32_t(at + data.size())) + imgtest::Le32(0) + imgtest::Le32(int32_t(at)) + info +
           data;
}

// Rows as the file holds them, padded to whole 32-bit words: each byte made
// from its place, an index below `colours` when the rows are indices.
std::string BmpRows(uint32_t w, uint32_t h, unsigned bits, uint32_t colours)
{
    const size_t rowBytes = (size_t(w) * bits + 31) / 32 * 4, used = (size_t(w) * bits + 7) / 8;
    std::string out(rowBytes * h, '\0');
    for (uint32_t y = 0; y < h; ++y) {
        for (size_t i = 0; i < used; ++i) {
            uint8_t v = uint8_t(y * 37 + i * 11 + (i * i) / 3);
            if (bits == 4)
                v = uint8_t(((v >> 4) % colours) << 4 | ((v & 0xF) % colours));
            out[y * rowBytes + i] = char(v);
        }
    }
    return out;
}

std::string Codes(std::initializer_list<int> bytes)
{
    std::string out;
    for (const int b : bytes)
        out += char(b);
    return out;
}

} // namespace

// Every kind of BMP the engine reads itself (rows through a palette of 1, 4
// or 8 bits, 8- and 4-bit rows coded in runs, 16- and 32-bit rows) gives
// what the decoder gives for the same file, with or without alpha, either
// way up; runs that leave their row or the picture, and an index past the
// palette, are left to the decoder.
TEST(ImageFiles, EveryBmpKindReadsAsTheDecoderReadsIt)
{
    tw::imaging::EnsureDecoder();
    ASSERT_NE(tw::imaging::magickCodec(), nullptr);
    const std::array<uint32_t, 4> none{}, bgra{0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        bgr{0xFF0000, 0xFF00, 0xFF, 0}, rgb565{0xF800, 0x7E0, 0x1F, 0}, rgb555{0x7C00, 0x3E0, 0x1F, 0};
    // 8-bit runs, 10 x 6: runs, indices as they stand (odd and even), a row
    // ended early, a move right and down, a row filled to its end, the end.
    const std::string rle8 = Codes({3, 5, 0, 4, 1, 2, 3, 4, 3, 7, 0, 0,   // row 0
                                    0, 3, 9, 8, 7, 0, 0, 0,                // row 1
                                    0, 2, 2, 1, 4, 11, 0, 0,               // rows 2 and 3
                                    10, 2, 0, 0,                           // row 4
                                    5, 3, 0, 0, 0, 1});                    // row 5, the end
    // 4-bit runs, 9 x 4: runs of two alternating indices, indices as they
    // stand (padded), a move right, the end before the last row (and the
    // two bytes the decoder reads past it).
    const std::string rle4 = Codes({5, 0x12, 0, 3, 0x34, 0x50, 0, 0,     // row 0
                                    0, 5, 0xAB, 0xCD, 0xE0, 0, 4, 0x67, 0, 0,   // row 1
                                    0, 2, 1, 0, 3, 0xAB, 0, 0,            // row 2
                                    0, 1, 0, 0});
    struct Case { const char* name; std::string bytes; bool readHere; };
    const Case cases[] = {
        {"1-bit rows", BmpOfKind(13, 5, 1, 0, 40, none, 2, BmpRows(13, 5, 1, 2)), true},
        {"4-bit rows", BmpOfKind(11, 4, 4, 0, 40, none, 16, BmpRows(11, 4, 4, 16)), true},
        {"4-bit rows, 9 colours", BmpOfKind(7, 3, 4, 0, 40, none, 9, BmpRows(7, 3, 4, 9)), true},
        {"4-bit rows, top-down", BmpOfKind(5, -3, 4, 0, 40, none, 16, BmpRows(5, 3, 4, 16)), true},
        {"16-bit rows, 5-5-5", BmpOfKind(7, 3, 16, 0, 40, none, 0, BmpRows(7, 3, 16, 0)), true},
        {"16-bit rows, 5-6-5 fields", BmpOfKind(5, -4, 16, 3, 40, rgb565, 0, BmpRows(5, 4, 16, 0)), true},
        {"16-bit rows, 5-5-5 fields", BmpOfKind(6, 2, 16, 3, 108, rgb555, 0, BmpRows(6, 2, 16, 0)), true},
        {"32-bit rows", BmpOfKind(6, 4, 32, 0, 40, none, 0, BmpRows(6, 4, 32, 0)), true},
        {"32-bit rows, top-down", BmpOfKind(3, -2, 32, 0, 40, none, 0, BmpRows(3, 2, 32, 0)), true},
        {"32-bit fields", BmpOfKind(5, 3, 32, 3, 40, bgr, 0, BmpRows(5, 3, 32, 0)), true},
        {"32-bit fields with alpha", BmpOfKind(4, 5, 32, 3, 124, bgra, 0, BmpRows(4, 5, 32, 0)), true},
        {"32-bit rows, a version 5 header", BmpOfKind(4, 2, 32, 0, 124, bgra, 0, BmpRows(4, 2, 32, 0)), true},
        {"32-bit rows, a version 4 header", BmpOfKind(3, 3, 32, 0, 108, none, 0, BmpRows(3, 3, 32, 0)), true},
        {"32-bit fields, a version 4 header", BmpOfKind(3, 2, 32, 3, 108, bgr, 0, BmpRows(3, 2, 32, 0)), true},
        {"8-bit runs", BmpOfKind(10, 6, 8, 1, 40, none, 16, rle8), true},
        {"8-bit runs, top-down", BmpOfKind(10, -6, 8, 1, 40, none, 16, rle8), true},
        {"4-bit runs", BmpOfKind(9, 4, 4, 2, 40, none, 16, rle4), true},
        {"a run past its row", BmpOfKind(4, 2, 8, 1, 40, none, 16, Codes({6, 1, 0, 0, 0, 1})), false},
        {"a move below the picture", BmpOfKind(4, 2, 8, 1, 40, none, 16, Codes({2, 1, 0, 2, 0, 3, 0, 1})), false},
        {"runs that end early", BmpOfKind(4, 3, 8, 1, 40, none, 16, Codes({4, 1, 0, 0})), false},
        {"nothing past the end of the runs", BmpOfKind(4, 2, 8, 1, 40, none, 16, Codes({4, 1, 0, 0, 4, 2, 0, 1})), false},
        {"an index past the palette", BmpOfKind(4, 2, 4, 0, 40, none, 3, BmpRows(4, 2, 4, 16)), false},
    };
    for (const Case& c : cases) {
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (alpha ? ", R,G,B,A" : ", R,G,B"));
            const int type = GetImageTypeFromBytes(c.bytes, QString());
            // The decoder's alpha for a palette's colours is left to it.
            const bool indexed = uint8_t(c.bytes[28]) <= 8;
            const Decoded decoders = ExpectTheDecodersRead(c.bytes, "BMP", type, alpha, c.readHere && !(alpha && indexed),
                                                           &tw::imaging::DecodeBmp);
            if (c.readHere)
                EXPECT_EQ(decoders.result, int(IMG_OK));
            if (!alpha)
                ExpectAFileReadAs(c.bytes, decoders, false);
        }
    }
}

namespace {

// A 24-bit BMP of rows larger than the blocks a file's rows are read in.
std::string BmpOfSeveralBlocks()
{
    return BmpOfKind(1001, 700, 24, 0, 40, {}, 0, BmpRows(1001, 700, 24, 0));
}

} // namespace

// A BMP read from its file (its rows from the file as they are needed) gives
// what the same bytes give read from memory: every kind of rows, rows of
// several blocks, and the files whose rows are not read that way (runs, an
// index past the palette, rows that start far into the file, a file shorter
// than its header says).
TEST(ImageFiles, EveryBmpKindReadsFromItsFileAsFromMemory)
{
    tw::imaging::EnsureDecoder();
    ASSERT_NE(tw::imaging::magickCodec(), nullptr);
    const std::array<uint32_t, 4> none{}, bgra{0xFF0000, 0xFF00, 0xFF, 0xFF000000}, rgb565{0xF800, 0x7E0, 0x1F, 0};
    const std::string rows24 = BmpOfKind(7, 3, 24, 0, 40, none, 0, BmpRows(7, 3, 24, 0));
    std::string farRows = BmpOfKind(9, 4, 8, 0, 40, none, 256, BmpRows(9, 4, 8, 256));
    {
        // 100 KB between the palette and the rows.
        const uint32_t at = 14 + 40 + 256 * 4, gap = 100 << 10;
        farRows.insert(at, std::string(gap, '\0'));
        farRows.replace(10, 4, imgtest::Le32(int32_t(at + gap)));
        farRows.replace(2, 4, imgtest::Le32(int32_t(farRows.size())));
    }
    const std::string severalBlocks = BmpOfSeveralBlocks();
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"1-bit rows", BmpOfKind(13, 5, 1, 0, 40, none, 2, BmpRows(13, 5, 1, 2))},
        {"4-bit rows", BmpOfKind(11, 4, 4, 0, 40, none, 16, BmpRows(11, 4, 4, 16))},
        {"8-bit rows", BmpOfKind(9, 4, 8, 0, 40, none, 256, BmpRows(9, 4, 8, 256))},
        {"16-bit rows, 5-6-5 fields, top-down", BmpOfKind(5, -4, 16, 3, 40, rgb565, 0, BmpRows(5, 4, 16, 0))},
        {"24-bit rows", rows24},
        {"32-bit rows", BmpOfKind(6, 4, 32, 0, 40, none, 0, BmpRows(6, 4, 32, 0))},
        {"32-bit fields with alpha", BmpOfKind(4, 5, 32, 3, 124, bgra, 0, BmpRows(4, 5, 32, 0))},
        {"24-bit rows of several blocks", severalBlocks},
        {"32-bit rows of several blocks, top-down", BmpOfKind(700, -900, 32, 0, 40, none, 0, BmpRows(700, 900, 32, 0))},
        {"8-bit runs", BmpOfKind(4, 2, 8, 1, 40, none, 16, Codes({4, 1, 0, 0, 4, 2, 0, 1, 0, 0}))},
        {"an index past the palette", BmpOfKind(4, 2, 4, 0, 40, none, 3, BmpRows(4, 2, 4, 16))},
        {"rows far into the file", farRows},
        {"rows cut short", rows24.substr(0, rows24.size() - 5)},
        {"rows of several blocks cut short", severalBlocks.substr(0, severalBlocks.size() - 3004 * 400)},
    };
    twtest::TempDir dir;
    for (const Case& c : cases) {
        const QString path = dir.write(QStringLiteral("picture.bmp"), c.bytes);
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (alpha ? ", R,G,B,A" : ", R,G,B"));
            CISImageEx fromMemory, fromFile;
            fromMemory.m_bBmpAlpha = fromFile.m_bBmpAlpha = alpha;
            const int expected = fromMemory.LoadFromMemory(c.bytes.data(), c.bytes.size());
            EXPECT_EQ(fromFile.Load(path), expected);
            EXPECT_EQ(fromFile.IsEmpty(), fromMemory.IsEmpty());
            EXPECT_EQ(fromFile.Width(), fromMemory.Width());
            EXPECT_EQ(fromFile.Height(), fromMemory.Height());
            EXPECT_EQ(fromFile.BitsPerPixel(), fromMemory.BitsPerPixel());
            EXPECT_TRUE(imgtest::Bytes(fromFile) == imgtest::Bytes(fromMemory));
            EXPECT_EQ(fromFile.HasAlpha(), fromMemory.HasAlpha());
            EXPECT_EQ(fromFile.TypeCode(), fromMemory.TypeCode());
            EXPECT_DOUBLE_EQ(fromFile.ReadResolutionX(), fromMemory.ReadResolutionX());
            EXPECT_DOUBLE_EQ(fromFile.ReadResolutionY(), fromMemory.ReadResolutionY());
            EXPECT_EQ(fromFile.ReadResolutionUnit(), fromMemory.ReadResolutionUnit());
            EXPECT_FALSE(tw::isReadFailure(path));
        }
    }
}

// A BMP whose file fails to read, from its first byte or part-way through
// its rows, is not read: no picture (not the one held before, not half of
// this one), the failed read remembered; once the file reads again, it reads
// whole.
TEST(ImageFiles, ABmpWhoseFileFailsToReadIsNotRead)
{
    tw::imaging::EnsureDecoder();
    ASSERT_NE(tw::imaging::magickCodec(), nullptr);
    const std::string bytes = BmpOfSeveralBlocks();
    const qint64 rowsAt = 14 + 40, rowBytes = 3004;
    struct Case { const char* name; qint64 from; };
    const Case cases[] = {
        {"from its first byte", 0},
        {"in its first row", rowsAt + 10},
        {"past its first block of rows", rowsAt + rowBytes * 500},
        {"in its last row", qint64(bytes.size()) - 1},
    };
    twtest::TempDir dir;
    const QString path = dir.write(QStringLiteral("picture.bmp"), bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CISImageEx img;
        imgtest::MakePattern(img, 20, 10, 24);
        {
            const twtest::FailingReads failing(path, c.from);
            EXPECT_EQ(img.Load(path), int(IMG_NOT_READ));
            EXPECT_TRUE(img.IsEmpty());
            EXPECT_TRUE(tw::isReadFailure(path));
        }
        EXPECT_EQ(img.Load(path), int(IMG_OK));
        EXPECT_EQ(img.Height(), 700u);
        EXPECT_FALSE(tw::isReadFailure(path));
    }
}

// A BMP of 8-bit rows, a GIF or a common TIFF is read straight into the
// picture: it needs no room in the decoder's pixel cache, which once held
// every such picture again at 8 bytes a pixel. With the cache's memory cut
// to less than one picture takes there, they still read.
TEST(ImageFiles, PaletteBmpGifAndTiffPicturesTakeNoRoomInTheDecodersCache)
{
    tw::imaging::EnsureDecoder();
    ASSERT_NE(tw::imaging::magickCodec(), nullptr);
    const auto rgb = [](uint32_t y, uint8_t* row) {
        for (uint32_t i = 0; i < 640 * 3; ++i)
            row[i] = uint8_t(y + i);
    };
    const auto indices = [](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < 640; ++x)
            row[x] = uint8_t(x ^ y);
    };
    CISImageEx picture;
    imgtest::MakePattern(picture, 640, 480, 24);
    std::string palette;
    ASSERT_EQ(picture.SaveToDest(palette, IMGTYPE_BMP_PAL), IMG_OK);
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"BMP of 8-bit rows", palette},
        {"GIF", imgtest::GifFile(640, 480, indices)},
        {"TIFF", imgtest::TiffFile(640, 480, 3, rgb)},
        {"TIFF with LZW", WrittenAs([&] {
             Magick::Image m = ColourfulPicture(640, 480, 1);
             m.compressType(MagickCore::LZWCompression);
             return m;
         }(), "TIFF")},
    };
    // Less than a picture of 640 x 480 takes in the cache.
    const MagickCore::MagickSizeType memory = Magick::ResourceLimits::memory();
    const MagickCore::MagickSizeType area = Magick::ResourceLimits::area();
    struct Restore {
        MagickCore::MagickSizeType memory, area;
        ~Restore()
        {
            Magick::ResourceLimits::area(area);
            Magick::ResourceLimits::memory(memory);
        }
    } restore{memory, area};
    Magick::ResourceLimits::memory(1 << 20);
    Magick::ResourceLimits::area(1 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CISImageEx img;
        EXPECT_EQ(img.LoadFromMemory(c.bytes.data(), c.bytes.size()), IMG_OK);
        EXPECT_EQ(img.Width(), 640u);
    }
}

// A TIFF's depth is read from two fields of the file: any values give a type
// code, and a product past every real depth is no depth at all (a product
// that wrapped round to 32 once made a plain TIFF a 32-bit one).
TEST(ImageFiles, TiffDepthFieldsOfAnySizeGiveATypeCode)
{
    auto tiff = [](uint32_t bitsPerSample, uint32_t samples) {
        auto le16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
        auto entry = [&](uint16_t tag, uint32_t value) {
            return le16(tag) + le16(4) + imgtest::Le32(1) + imgtest::Le32(int32_t(value));   // one LONG
        };
        return std::string("II*\0", 4) + imgtest::Le32(8) + le16(2) + entry(258, bitsPerSample) +
               entry(277, samples) + imgtest::Le32(0);
    };
    const struct { uint32_t bits, samples; int type; } cases[] = {
        {8, 3, IMGTYPE_TIFF},        {8, 4, IMGTYPE_TIFF32},      {1, 1, IMGTYPE_TIFF1},
        {8, 1, IMGTYPE_TIFF_PAL},    {963339113, 3, IMGTYPE_TIFF}, {0x80000010u, 2, IMGTYPE_TIFF},
        {0xFFFFFFFFu, 0xFFFFFFFFu, IMGTYPE_TIFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetImageTypeFromBytes(tiff(c.bits, c.samples), QStringLiteral("t.tif")), c.type)
            << c.bits << " x " << c.samples;
}

namespace {

// The same small picture as a PNG, a BMP and a JPEG of the kind.
struct SmallPictures {
    explicit SmallPictures(imgtest::JpegKind kind) : jpeg(imgtest::JpegOfKind(kind, 6, 4))
    {
        picture.fill(Qt::darkCyan);
        png = encoded("PNG");
        bmp = encoded("BMP");
    }
    QByteArray encoded(const char* format) const
    {
        QByteArray file;
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        return file;
    }
    static bool Read(CISImageEx& into, const QByteArray& file)
    {
        return into.LoadFromMemory(file.constData(), size_t(file.size())) == IMG_OK && into.Width() == 6;
    }
    static bool Read(CISImageEx& into, const std::string& file)
    {
        return into.LoadFromMemory(file.data(), file.size()) == IMG_OK && into.Width() == 6;
    }
    QImage picture{6, 4, QImage::Format_RGB888};
    std::string jpeg;
    QByteArray png, bmp;
};

// With the module file given: a PNG, a JPEG and a BMP read, then a JPEG and
// a PNG written. Exits 0 when the PNG and JPEG were read, the BMP and the
// writes failed for want of the decoder and nothing was written.
[[noreturn]] void ReadAndWriteWithModule(const std::string& module)
{
    tw::imaging::SetDecoderModuleForTests(module);
    twtest::TempDir dir;
    const SmallPictures files(imgtest::JpegKind::Baseline);
    CISImageEx readPng, readJpeg, read;
    const bool ownReads = SmallPictures::Read(readPng, files.png) && SmallPictures::Read(readJpeg, files.jpeg);
    const int readResult = read.LoadFromMemory(files.bmp.constData(), size_t(files.bmp.size()));
    CISImageEx made;
    std::string bytes = "old";
    const bool ok = ownReads && readResult == IMG_NO_DECODER && read.IsEmpty() && made.FromQImage(files.picture) == IMG_OK &&
                    made.SaveToDest(bytes, IMGTYPE_JPEG) == IMG_NO_DECODER &&
                    made.Save(dir.file("x.png")) == IMG_NO_DECODER && !QFile::exists(dir.file("x.png")) &&
                    DecoderProblem().contains(QStringLiteral("libtw_magick.so"));
    std::fprintf(stderr, "%s\n", DecoderProblem().toLocal8Bit().constData());
    std::exit(ok ? 0 : 1);
}

bool DecoderModuleMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libtw_magick.so");
}

// A PNG and a progressive JPEG read, the module looked for, then a BMP read
// and the module looked for again. Exits 0 when the module was opened only
// for the BMP and every picture was read.
[[noreturn]] void ReadJpegAndPngThenBmp()
{
    const SmallPictures files(imgtest::JpegKind::Progressive);
    CISImageEx a, b, c;
    const bool read = SmallPictures::Read(a, files.png) && SmallPictures::Read(b, files.jpeg);
    const bool notOpened = !DecoderModuleMapped();
    const bool other = SmallPictures::Read(c, files.bmp);
    const bool opened = DecoderModuleMapped();
    std::fprintf(stderr, "read %d, module left closed %d, other read %d, module opened %d\n", read, notOpened, other,
                 opened);
    std::exit(read && notOpened && other && opened ? 0 : 1);
}

} // namespace

// Without its decoder module the program still runs: every read of a picture
// the module decodes and every write fails with IMG_NO_DECODER, nothing is
// written, and the reason names the module and why it could not be used; JPEG
// and PNG files, which the engine reads itself, are read as ever. Each case
// runs in a process of its own, which has not opened the module yet.
TEST(ImageFiles, WithoutTheDecoderModuleReadsAndWritesFailClearly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case { const char* name; std::string module; const char* reason; };
    const Case cases[] = {
        {"missing", "/nonexistent/libtw_magick.so", "/nonexistent/libtw_magick.so.*cannot open"},
        {"not ours", "libz.so.1", "libz.so.1 is not the picture decoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                ReadAndWriteWithModule(c.module);
            },
            testing::ExitedWithCode(0), c.reason);
    }
}

// JPEG and PNG files (every picture the program shows at its start) are read
// without opening the decoder module and the libraries it brings; the first
// picture of another kind opens it. A process of its own, which has not
// opened the module yet.
TEST(ImageFiles, JpegAndPngFilesAreReadWithoutTheDecoderModule)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadJpegAndPngThenBmp(), testing::ExitedWithCode(0), "");
}

// Without libwebp a WebP picture fails with IMG_NO_DECODER and the reason,
// and other pictures read as before. A process of its own for each case, which
// has not opened the library yet.
TEST(ImageFiles, WithoutTheWebPLibraryWebPReadsFailClearly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case { const char* name; const char* library; const char* reason; };
    const Case cases[] = {
        {"missing", "/nonexistent/libwebp.so.7",
         "WebP decoder could not be opened: the WebP library \\(/nonexistent/libwebp.so.7\\) could not be loaded"},
        {"another library", "libz.so.1", "WebP decoder could not be opened: the WebP library \\(libz.so.1\\) lacks functions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                tw::imaging::SetWebPLibraryForTests(c.library);
                twtest::TempDir dir;
                CISImageEx src;
                MakeEightColours(src);
                uint8_t* encoded = nullptr;
                const size_t n = WebPEncodeLosslessRGB(src.Pixels(), 16, 8, 48, &encoded);
                const std::string webp(reinterpret_cast<const char*>(encoded), n);
                WebPFree(encoded);
                std::string png;
                CISImageEx byName;
                CISImageEx byBytes;
                CISImageEx other;
                const bool ok = n > 0 && byName.Load(dir.write("a.webp", webp)) == IMG_NO_DECODER && byName.IsEmpty()
                                && byBytes.LoadFromMemory(webp.data(), webp.size(), IMGTYPE_WEBP) == IMG_NO_DECODER
                                && byBytes.IsEmpty() && src.SaveToDest(png, 6) == IMG_OK
                                && other.LoadFromMemory(png.data(), png.size()) == IMG_OK && !other.IsEmpty()
                                && DecoderProblem().startsWith(QStringLiteral("The WebP decoder"));
                std::fprintf(stderr, "%s\n", DecoderProblem().toLocal8Bit().constData());
                std::exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), c.reason);
    }
}

// Every kind of JPEG is held to the decoder's limits. A few hundred bytes
// declaring 16,000 x 16,000 are refused before the decoder takes the memory
// their header asks for: too large where the decoder would keep every
// coefficient of the picture (progressive files, files with a scan per
// component), damaged where Huffman-coded blocks cannot fit in the bytes
// there are; the arithmetic-coded ones, which need neither, are refused as
// damaged where their data ends, never read on as flat blocks. The same kinds
// at a true size read whole, and a photo of 24 million pixels, baseline or
// progressive, is read at its full size.
TEST(ImageFiles, EveryJpegKindIsHeldToTheDecodersLimits)
{
    using imgtest::JpegKind;
    struct Case { JpegKind kind; int declared; };
    const Case cases[] = {
        {JpegKind::Baseline, IMG_DAMAGED},      {JpegKind::SeparateScans, IMG_TOO_LARGE},
        {JpegKind::Progressive, IMG_TOO_LARGE}, {JpegKind::Cmyk, IMG_DAMAGED},
        {JpegKind::CmykProgressive, IMG_TOO_LARGE}, {JpegKind::Arithmetic, IMG_DAMAGED},
        {JpegKind::ArithmeticProgressive, IMG_TOO_LARGE}, {JpegKind::CmykArithmetic, IMG_DAMAGED},
    };
    for (const Case& c : cases) {
        const char* name = "";
        for (const auto& k : imgtest::kJpegKinds)
            if (k.kind == c.kind)
                name = k.name;
        SCOPED_TRACE(name);
        const std::string tiny = imgtest::JpegOfKindDeclaring(c.kind, 16000, 16000);
        ASSERT_FALSE(tiny.empty());
        ASSERT_LT(tiny.size(), 2000u);
        for (const int desired : {0, 160}) {   // a thumbnail's setting changes nothing
            CISImageEx img;
            img.m_nDesiredWidth = img.m_nDesiredHeight = desired;
            EXPECT_EQ(img.LoadFromMemory(tiny.data(), tiny.size()), c.declared) << desired;
            if (c.declared != IMG_OK)
                EXPECT_TRUE(img.IsEmpty());
            else
                EXPECT_LE(uint64_t(img.Width()) * img.Height(), tw::imaging::DecoderMaxArea());
        }
        const std::string real = imgtest::JpegOfKind(c.kind, 64, 48);
        CISImageEx img;
        ASSERT_EQ(img.LoadFromMemory(real.data(), real.size()), IMG_OK);
        EXPECT_EQ(img.Width(), 64u);
        EXPECT_EQ(img.Height(), 48u);
    }
    // What was refused is said in words.
    const struct { int result; const char* says; } said[] = {
        {IMG_TOO_LARGE, "larger than the program can open"},
        {IMG_DAMAGED, "damaged or cut short"},
        {IMG_EMPTY_OR_UNKNOWN, "not a picture the program can read"},
    };
    for (const auto& s : said) {
        const QString text = tw::imaging::PictureNotReadMessage(QStringLiteral("huge.jpg"), s.result);
        EXPECT_TRUE(text.contains(QStringLiteral("\"huge.jpg\"")) && text.contains(QLatin1String(s.says)))
            << text.toStdString();
    }

    for (const JpegKind kind : {JpegKind::Baseline, JpegKind::Progressive}) {
        const std::string photo = imgtest::JpegOfKind(kind, 6000, 4000);
        CISImageEx img;
        ASSERT_EQ(img.LoadFromMemory(photo.data(), photo.size()), IMG_OK);
        EXPECT_EQ(img.Width(), 6000u);
        EXPECT_EQ(img.Height(), 4000u);
        // Asked for a thumbnail, it is still read scaled down while decoded.
        CISImageEx thumbnail;
        thumbnail.m_nDesiredWidth = thumbnail.m_nDesiredHeight = 500;
        ASSERT_EQ(thumbnail.LoadFromMemory(photo.data(), photo.size()), IMG_OK);
        EXPECT_EQ(thumbnail.Width(), 1500u);   // a quarter: the largest factor that keeps 500 x 500
    }
}

// A JPEG's picture is what its data holds: one cut short inside its coded
// data, of any kind, is refused as damaged, never passed off as whole with
// made-up rows; the colours of a CMYK file come out as RGB.
TEST(ImageFiles, AJpegCutShortIsRefusedAsDamaged)
{
    for (const auto& k : imgtest::kJpegKinds) {
        SCOPED_TRACE(k.name);
        const std::string whole = imgtest::JpegOfKind(k.kind, 96, 64);
        CISImageEx img;
        ASSERT_EQ(img.LoadFromMemory(whole.data(), whole.size()), IMG_OK);
        // Cut inside the coded data of its last scan: at a third and two
        // thirds of it and, for Huffman coding, just before its end (an
        // arithmetic-coded scan that lacks only its last bytes cannot be told
        // from a whole one: its coder reads on zeros at its end).
        const bool arithmetic = std::string_view(k.name).find("arithmetic") != std::string_view::npos;
        const size_t lastScan = whole.rfind("\xFF\xDA");
        ASSERT_NE(lastScan, std::string::npos);
        const size_t data = whole.size() - lastScan;
        for (const size_t keep : {lastScan + data / 3, lastScan + data * 2 / 3, whole.size() - (arithmetic ? 0 : 4)}) {
            if (keep == whole.size())
                continue;
            const std::string cut = whole.substr(0, keep) + "\xFF\xD9";
            CISImageEx part;
            EXPECT_EQ(part.LoadFromMemory(cut.data(), cut.size()), IMG_DAMAGED) << keep;
            EXPECT_TRUE(part.IsEmpty());
        }
    }
    // CMYK: the fixture's first pixel (samples 0, 60, 120, 180, stored
    // inverted as Adobe's programs write them) as RGB.
    const std::string cmyk = imgtest::JpegOfKind(imgtest::JpegKind::Cmyk, 16, 16);
    CISImageEx img;
    ASSERT_EQ(img.LoadFromMemory(cmyk.data(), cmyk.size()), IMG_OK);
    const uint8_t* p = img.Pixels();
    EXPECT_NEAR(p[0], 0, 8);
    EXPECT_NEAR(p[1], 42, 8);
    EXPECT_NEAR(p[2], 85, 8);
}

// The picture the JPEG library itself decodes from a file, as R,G,B rows;
// empty when it fails or warns.
std::string LibraryDecodedJpeg(const std::string& jpg)
{
    struct Errors {
        jpeg_error_mgr pub;
        jmp_buf jump;
    } errors;
    jpeg_decompress_struct c{};
    c.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = [](j_common_ptr common) { longjmp(reinterpret_cast<Errors*>(common->err)->jump, 1); };
    errors.pub.emit_message = [](j_common_ptr common, int level) {
        if (level < 0)
            longjmp(reinterpret_cast<Errors*>(common->err)->jump, 1);
    };
    jpeg_create_decompress(&c);
    std::string rgb;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&c);
        return {};
    }
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(jpg.data()), static_cast<unsigned long>(jpg.size()));
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    rgb.resize(size_t(c.output_width) * c.output_height * 3);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(rgb.data()) + size_t(c.output_scanline) * c.output_width * 3;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return rgb;
}

// An arithmetic-coded run of data may end before its last blocks (its coder
// leaves out the zero bytes it would end with, and the decoder reads on
// zeros), in a small picture, or where a photo ends in a plain part, for
// rows on end. Such files, sequential or progressive, read whole, as the
// JPEG library reads them; cut short, they are still damaged.
TEST(ImageFiles, ArithmeticCodedJpegsWhoseDataEndBeforeTheirLastBlocksReadWhole)
{
    using imgtest::JpegKind;
    struct Case { JpegKind kind; unsigned width, height, plainFrom; };
    const Case cases[] = {
        {JpegKind::ArithmeticProgressive, 16, 16, ~0u},   {JpegKind::ArithmeticProgressive, 16, 9, ~0u},
        {JpegKind::ArithmeticProgressive, 24, 24, ~0u},   {JpegKind::ArithmeticProgressive, 48, 48, ~0u},
        {JpegKind::ArithmeticProgressive, 64, 64, 24},    {JpegKind::ArithmeticProgressive, 800, 600, 60},
        {JpegKind::Arithmetic, 64, 64, 24},               {JpegKind::Arithmetic, 800, 600, 60},
        {JpegKind::CmykArithmetic, 800, 600, 60},         {JpegKind::Progressive, 800, 600, 60},
        {JpegKind::Baseline, 800, 600, 60},
    };
    for (const Case& c : cases) {
        const char* name = "";
        for (const auto& k : imgtest::kJpegKinds)
            if (k.kind == c.kind)
                name = k.name;
        SCOPED_TRACE(testing::Message() << name << ", " << c.width << " x " << c.height
                                        << (c.plainFrom < c.height ? ", plain from row " : "")
                                        << (c.plainFrom < c.height ? std::to_string(c.plainFrom) : ""));
        const std::string jpg = imgtest::JpegOfKind(c.kind, c.width, c.height, c.plainFrom);
        CISImageEx img;
        EXPECT_EQ(img.LoadFromMemory(jpg.data(), jpg.size()), IMG_OK);
        EXPECT_EQ(img.Width(), c.width);
        EXPECT_EQ(img.Height(), c.height);
        if (c.kind != JpegKind::CmykArithmetic && !img.IsEmpty())
            EXPECT_TRUE(imgtest::Bytes(img) == LibraryDecodedJpeg(jpg));
        // Cut inside the coded data of its last scan, it is damaged.
        const size_t lastScan = jpg.rfind("\xFF\xDA");
        ASSERT_NE(lastScan, std::string::npos);
        const std::string cut = jpg.substr(0, lastScan + (jpg.size() - lastScan) / 3) + "\xFF\xD9";
        CISImageEx part;
        if (c.width * c.height >= 800 * 600)
            EXPECT_EQ(part.LoadFromMemory(cut.data(), cut.size()), IMG_DAMAGED);
    }
}

// A WebP of the picture, losslessly, as fast as the library writes one.
std::string LosslessWebP(const CISImageEx& picture)
{
    WebPConfig config;
    WebPPicture pic;
    WebPMemoryWriter writer;
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 0) || !WebPPictureInit(&pic))
        return {};
    WebPMemoryWriterInit(&writer);
    pic.use_argb = 1;
    pic.width = int(picture.Width());
    pic.height = int(picture.Height());
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    const bool made = WebPPictureImportRGB(&pic, picture.Pixels(), int(picture.RowBytes())) && WebPEncode(&config, &pic);
    WebPPictureFree(&pic);
    std::string out = made ? std::string(reinterpret_cast<const char*>(writer.mem), writer.size) : std::string();
    WebPMemoryWriterClear(&writer);
    return out;
}

// A photo of 24 million pixels, more than the decoder's cache holds under
// Debian's policy, reads at its full size from a PNG and a WebP file as it
// does from a JPEG: every picture file read without the decoder is held to
// the one limit of the memory a picture read may take. Past it, each is too
// large but the JPEG, which is read smaller. (The kinds the decoder reads
// are held to its limits, one for all of them: see
// EveryDecoderKindIsReadOrRefusedAtTheSameSize.)
TEST(ImageFiles, APhotoOfMoreThanTheDecodersCacheHoldsReadsWholeInEveryFormat)
{
    constexpr unsigned kW = 6000, kH = 4000;
    CISImageEx photo;
    imgtest::MakePattern(photo, kW, kH, 24);
    struct Case { const char* name; int type; std::string bytes; bool exact; };
    Case cases[] = {
        {"PNG", IMGTYPE_PNG, {}, true},
        {"WebP", IMGTYPE_WEBP, LosslessWebP(photo), true},
        {"JPEG", IMGTYPE_JPEG, {}, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type != IMGTYPE_WEBP)
            ASSERT_EQ(photo.SaveToDest(c.bytes, c.type), IMG_OK);
        ASSERT_FALSE(c.bytes.empty());
        CISImageEx img;
        EXPECT_EQ(img.LoadFromMemory(c.bytes.data(), c.bytes.size(), c.type), IMG_OK);
        EXPECT_EQ(img.Width(), kW);
        EXPECT_EQ(img.Height(), kH);
        if (c.exact && !img.IsEmpty())
            EXPECT_TRUE(imgtest::Bytes(img) == imgtest::Bytes(photo));
        const tw::imaging::ScopedPictureReadMemoryForTests memory(uint64_t(kW) * kH * 3 - 1);
        CISImageEx over;
        EXPECT_EQ(over.LoadFromMemory(c.bytes.data(), c.bytes.size(), c.type), c.exact ? IMG_TOO_LARGE : IMG_OK);
        EXPECT_EQ(over.Width(), c.exact ? 0u : kW / 2);
    }
}

// A WebP file whose header promises a picture its data do not hold (the
// header alone, or data cut short) is damaged; an animation, whose frames
// are not read, is not a picture the program can read. Neither passes as a
// read that left no picture.
TEST(ImageFiles, AWebPWithoutItsPictureIsDamaged)
{
    CISImageEx small;
    MakeEightColours(small);
    uint8_t* encoded = nullptr;
    size_t n = WebPEncodeLosslessRGB(small.Pixels(), 16, 8, 48, &encoded);
    const std::string lossless(reinterpret_cast<const char*>(encoded), n);
    WebPFree(encoded);
    n = WebPEncodeRGB(small.Pixels(), 16, 8, 48, 75, &encoded);
    const std::string lossy(reinterpret_cast<const char*>(encoded), n);
    WebPFree(encoded);
    ASSERT_GT(lossless.size(), 30u);
    ASSERT_GT(lossy.size(), 60u);
    // A still's one chunk as the frame of an animation.
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += char(v >> (8 * i));
        return out;
    };
    auto chunk = [&](const char* type, const std::string& data) {
        return std::string(type, 4) + le(uint32_t(data.size()), 4) + data + std::string(data.size() % 2, '\0');
    };
    const std::string body = chunk("VP8X", std::string(1, '\x02') + std::string(3, '\0') + le(15, 3) + le(7, 3)) +
                             chunk("ANIM", std::string(6, '\0')) +
                             chunk("ANMF", std::string(6, '\0') + le(15, 3) + le(7, 3) + le(100, 3) + std::string(1, '\0') +
                                               lossless.substr(12));
    const std::string animation = "RIFF" + le(uint32_t(body.size() + 4), 4) + "WEBP" + body;

    twtest::TempDir dir;
    const struct { const char* name; std::string bytes; int result; } cases[] = {
        {"lossless, its header alone", lossless.substr(0, 25), IMG_DAMAGED},
        {"lossy, its header alone", lossy.substr(0, 30), IMG_DAMAGED},
        {"lossy, cut in half", lossy.substr(0, lossy.size() / 2), IMG_DAMAGED},
        {"an animation", animation, IMG_EMPTY_OR_UNKNOWN},
        {"whole", lossless, IMG_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CISImageEx img;
        EXPECT_EQ(img.Load(dir.write(QStringLiteral("a.webp"), c.bytes)), c.result);
        EXPECT_EQ(img.IsEmpty(), c.result != IMG_OK);
        CISImageEx fromMemory;
        EXPECT_EQ(fromMemory.LoadFromMemory(c.bytes.data(), c.bytes.size(), IMGTYPE_WEBP), c.result);
    }
}

// A picture file's bytes are in memory while its picture is read, so every
// reader counts them beside the picture: a picture that fits the memory a
// read may take only without its file is too large (a JPEG is read smaller),
// and so is a PNG whose chunks the reader copies to leave some out when the
// copy does not fit beside them. With room for the file and the picture,
// each reads whole.
TEST(ImageFiles, EveryFileReaderCountsTheFilesBytesBesideThePicture)
{
    constexpr unsigned kW = 640, kH = 320;
    CISImageEx picture;
    imgtest::MakePattern(picture, kW, kH, 24);
    uint8_t* webpBytes = nullptr;
    const size_t webpSize = WebPEncodeLosslessRGB(picture.Pixels(), int(kW), int(kH), int(kW * 3), &webpBytes);
    ASSERT_GT(webpSize, 0u);
    const std::string webp(reinterpret_cast<const char*>(webpBytes), webpSize);
    WebPFree(webpBytes);
    std::string png;
    ASSERT_EQ(picture.SaveToDest(png, IMGTYPE_PNG), IMG_OK);
    // A text chunk after the header: the reader is given a copy without it.
    const std::string text("\0\0\0\x05tEXta\0bcd\0\0\0\0", 17);
    const std::string pngWithText = png.substr(0, 33) + text + png.substr(33);

    struct Case { const char* name; int type; std::string bytes; uint64_t copy; unsigned smaller; };
    Case cases[] = {
        {"PNG", IMGTYPE_PNG, png, 0, 0},
        {"PNG with a chunk left out", IMGTYPE_PNG, pngWithText, png.size(), 0},
        {"WebP", IMGTYPE_WEBP, webp, 0, 0},
        {"TIFF", IMGTYPE_TIFF, {}, 0, 0},
        {"BMP", IMGTYPE_BMP, {}, 0, 0},
        {"JPEG", IMGTYPE_JPEG, {}, 0, kW / 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.empty())
            ASSERT_EQ(picture.SaveToDest(c.bytes, c.type), IMG_OK);
        const uint64_t file = c.bytes.size();
        const unsigned bytesPerPixel = c.type == IMGTYPE_JPEG ? unsigned(tw::imaging::kJpegBytesPerPixel) : 3;
        const uint64_t whole = uint64_t(kW) * kH * bytesPerPixel;
        {
            // Room for the picture and half its file (or its file without the copy).
            const tw::imaging::ScopedPictureReadMemoryForTests memory(whole + (c.copy ? file : file / 2));
            CISImageEx img;
            EXPECT_EQ(img.LoadFromMemory(c.bytes.data(), c.bytes.size(), c.type), c.smaller ? IMG_OK : IMG_TOO_LARGE);
            EXPECT_EQ(img.Width(), c.smaller);
        }
        const tw::imaging::ScopedPictureReadMemoryForTests memory(whole + file + c.copy);
        CISImageEx img;
        EXPECT_EQ(img.LoadFromMemory(c.bytes.data(), c.bytes.size(), c.type), IMG_OK);
        EXPECT_EQ(img.Width(), kW);
        if (c.type != IMGTYPE_JPEG && !img.IsEmpty())
            EXPECT_TRUE(imgtest::Bytes(img) == imgtest::Bytes(picture));
    }

    // A file larger than that memory is too large before a byte of it is read,
    // though its picture alone would fit.
    const std::string stored = imgtest::PngRowByRow(kW, kH, 3, 0);
    ASSERT_GT(stored.size(), size_t(kW) * kH * 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stored.png"));
    ASSERT_TRUE(tw::saveFileAtomic(path, stored, nullptr));
    const tw::imaging::ScopedPictureReadMemoryForTests memory(stored.size() - 1);
    CISImageEx img;
    EXPECT_EQ(img.Load(path), IMG_TOO_LARGE);
    EXPECT_TRUE(img.IsEmpty());
}

// A read on the window thread goes ahead while a worker's read is inside the
// decoder; a read whose worker was told to stop ends without a picture.
// Every reader holds a picture to the memory one picture read may take (here
// made small, so that ordinary pictures are past it): what the reader
// allocates for the picture never passes it. A file the decoder reads whole
// is refused as too large; a JPEG is read smaller by the decoder's DCT
// factor; a stored block is read row by row at the largest size that fits
// beside its bytes, which the image keeps to store again as they came, and
// one that cannot be read a row at a time (interlaced) is kept as a
// placeholder that says why.
TEST(ImageFiles, EveryReaderKeepsAPictureWithinTheMemoryAReadMayTake)
{
    constexpr unsigned kW = 640, kH = 320;
    CISImageEx picture;
    imgtest::MakePattern(picture, kW, kH, 24);
    const uint64_t pictureBytes = uint64_t(kW) * kH * 3;
    uint8_t* webpBytes = nullptr;
    const size_t webpSize = WebPEncodeLosslessRGB(picture.Pixels(), int(kW), int(kH), int(kW * 3), &webpBytes);
    ASSERT_GT(webpSize, 0u);
    const std::string webp(reinterpret_cast<const char*>(webpBytes), webpSize);
    WebPFree(webpBytes);

    struct FileCase { const char* name; int type; int result; };
    const FileCase files[] = {
        {"PNG", IMGTYPE_PNG, IMG_TOO_LARGE},   {"TIFF", IMGTYPE_TIFF, IMG_TOO_LARGE},
        {"BMP", IMGTYPE_BMP, IMG_TOO_LARGE},   {"GIF", IMGTYPE_GIF, IMG_TOO_LARGE},
        {"TGA", IMGTYPE_TGA, IMG_TOO_LARGE},   {"WebP", IMGTYPE_WEBP, IMG_TOO_LARGE},
        {"JPEG", IMGTYPE_JPEG, IMG_OK},
    };
    for (const FileCase& c : files) {
        SCOPED_TRACE(c.name);
        std::string bytes = webp;
        if (c.type != IMGTYPE_WEBP)
            ASSERT_EQ(picture.SaveToDest(bytes, c.type), IMG_OK);
        const tw::imaging::ScopedPictureReadMemoryForTests memory(pictureBytes / 2);
        tw::imaging::ResetLargestPictureReadForTests();
        CISImageEx img;
        EXPECT_EQ(img.LoadFromMemory(bytes.data(), bytes.size(), c.type), c.result);
        // A JPEG is read at the first DCT factor whose picture fits beside the file's bytes.
        unsigned width = 0;
        for (unsigned f = 1; c.type == IMGTYPE_JPEG && f <= 8 && width == 0; f *= 2)
            if (uint64_t(kW / f) * (kH / f) * tw::imaging::kJpegBytesPerPixel + bytes.size() <= pictureBytes / 2)
                width = kW / f;
        EXPECT_EQ(img.Width(), width);
        EXPECT_LE(tw::imaging::LargestPictureReadForTests() + (c.result == IMG_OK ? bytes.size() : 0), pictureBytes / 2);
    }

    // The memory a read may take: half the picture beside its block; the
    // picture alone (its block's bytes are in memory beside it while it is
    // read, so it does not fit whole); less than a block stored unpacked
    // (nothing is left for the picture, which is not opened, as a picture
    // file past the memory is not); the picture beside its block.
    enum class Memory { Half, PictureAlone, UnderItsBytes, Beside };
    struct BlockCase { const char* name; int channels; bool interlaced; int level; Memory memory; };
    const BlockCase blocks[] = {
        {"R,G,B", 3, false, 9, Memory::Half},
        {"R,G,B,A", 4, false, 9, Memory::Half},
        {"interlaced", 3, true, 9, Memory::Half},
        {"the picture alone fits", 4, false, 9, Memory::PictureAlone},
        {"stored unpacked, larger than the memory", 3, false, 0, Memory::UnderItsBytes},
        {"within the memory", 3, false, 9, Memory::Beside},
    };
    for (const BlockCase& c : blocks) {
        SCOPED_TRACE(c.name);
        const std::string png = imgtest::PngRowByRow(kW, kH, c.channels, c.level, c.interlaced);
        ASSERT_FALSE(png.empty());
        const std::string archive = imgtest::BlockArchive(int32_t(kW), int32_t(kH), c.channels, png);
        const uint64_t bytes = uint64_t(kW) * kH * uint64_t(c.channels);
        const bool fits = c.memory == Memory::Beside;
        const uint64_t memory = c.memory == Memory::Half           ? png.size() + bytes / 2
                                : c.memory == Memory::PictureAlone  ? bytes
                                : c.memory == Memory::UnderItsBytes ? png.size() * 3 / 4
                                                                    : bytes + png.size();
        // What the read holds beside the picture: the block.
        const uint64_t beside = png.size();
        const tw::imaging::ScopedPictureReadMemoryForTests scoped(memory);
        tw::imaging::ResetLargestPictureReadForTests();
        CISImageEx img;
        tw::ArchiveReader reader{std::string_view(archive)};
        img.Serialize(reader);
        if (tw::imaging::LargestPictureReadForTests() > 0) {
            EXPECT_LE(tw::imaging::LargestPictureReadForTests() + beside, memory);
        }
        // Whatever was shown, the file is written back as it was read.
        tw::ArchiveWriter writer;
        img.Serialize(writer);
        if (fits) {
            EXPECT_FALSE(img.IsPlaceholder());
            EXPECT_EQ(img.Width(), kW);
            continue;
        }
        EXPECT_EQ(writer.data(), archive);
        ASSERT_TRUE(img.IsPlaceholder());
        EXPECT_EQ(img.StoredWidth(), int(kW));
        EXPECT_EQ(img.StoredHeight(), int(kH));
        const QString note = tw::imaging::PlaceholderNote(QStringLiteral("the map"), img);
        if (c.interlaced || c.memory == Memory::UnderItsBytes) {
            EXPECT_EQ(img.PlaceholderReason(), CISImageEx::KeptReason::TooLarge);
            if (c.memory == Memory::UnderItsBytes) {
                EXPECT_EQ(tw::imaging::LargestPictureReadForTests(), 0u);   // nothing allocated for it
            }
            EXPECT_TRUE(note.startsWith(QStringLiteral("the map: not opened, the pictures of one file may take at most")))
                << note.toStdString();
            continue;
        }
        EXPECT_EQ(img.PlaceholderReason(), CISImageEx::KeptReason::Scaled);
        EXPECT_EQ(img.BitsPerPixel(), c.channels * 8);
        EXPECT_LT(img.Width(), kW);
        EXPECT_GT(img.Width(), kW / 2);
        EXPECT_NEAR(double(img.Width()) / img.Height(), 2.0, 0.02);
        EXPECT_LE(uint64_t(img.ByteSize()) + beside, memory);
        EXPECT_TRUE(note.contains(QStringLiteral("shown smaller, at %1 x %2 of its 640 x 320 pixels")
                                      .arg(img.Width())
                                      .arg(img.Height())))
            << note.toStdString();
        // Each pixel is the mean of those it covers: the gradients run on.
        const uint8_t* first = img.Pixels();
        const uint8_t* last = img.Pixels() + img.ByteSize() - size_t(c.channels);
        EXPECT_LE(first[0], 6);
        EXPECT_LE(first[1], 6);
        EXPECT_GE(last[0], 249);
        EXPECT_GE(last[1], 249);
        // A change to the picture makes the smaller pixels the picture.
        img.Fill(0x102030);
        EXPECT_FALSE(img.IsPlaceholder());
    }
}

// The message about the pictures of a file not opened whole speaks of grey
// placeholders only when one of them is shown as one: a picture shown
// smaller is on the screen, and nothing of it is grey.
TEST(ImageFiles, OnlyPicturesNotOpenedAreSaidToBeGreyPlaceholders)
{
    constexpr unsigned kW = 640, kH = 320;
    const uint64_t bytes = uint64_t(kW) * kH * 3;
    const auto read = [&](bool interlaced, CISImageEx& img) {
        const std::string png = imgtest::PngRowByRow(kW, kH, 3, 9, interlaced);
        const std::string archive = imgtest::BlockArchive(int32_t(kW), int32_t(kH), 3, png);
        const tw::imaging::ScopedPictureReadMemoryForTests memory(png.size() + bytes / 2);
        tw::ArchiveReader reader{std::string_view(archive)};
        img.Serialize(reader);
    };
    CISImageEx smaller, notOpened;
    read(false, smaller);
    read(true, notOpened);
    ASSERT_EQ(smaller.PlaceholderReason(), CISImageEx::KeptReason::Scaled);
    ASSERT_EQ(notOpened.PlaceholderReason(), CISImageEx::KeptReason::TooLarge);
    const QString shrunk = tw::imaging::PlaceholderNote(QStringLiteral("the map"), smaller);
    const QString kept = tw::imaging::PlaceholderNote(QStringLiteral("the chart"), notOpened);
    const struct { const char* what; QStringList notes; bool grey; } cases[] = {
        {"shown smaller", {shrunk}, false},
        {"not opened", {kept}, true},
        {"one of each", {shrunk, kept}, true},
    };
    for (const auto& c : cases) {
        const QString message = tw::imaging::PlaceholderMessage(QStringLiteral("\"Maps\""), c.notes);
        EXPECT_EQ(message.contains(QStringLiteral("grey placeholder")), c.grey)
            << c.what << ": " << message.toStdString();
        // The picture shown smaller is never the one said to be grey.
        for (const QString& line : message.split(u'\n'))
            if (line.contains(QStringLiteral("the map:")))
                EXPECT_FALSE(line.contains(QStringLiteral("grey"))) << c.what << ": " << line.toStdString();
    }
}

TEST(ImageFiles, TheWindowThreadsReadsNeverWaitForAWorkersRead)
{
    CISImageEx small;
    MakeEightColours(small);
    std::string png;
    ASSERT_EQ(small.SaveToDest(png, IMGTYPE_PNG), IMG_OK);
    tw::imaging::EnsureDecoder();
    const tw::imaging::MagickCodec* codec = tw::imaging::magickCodec();
    ASSERT_NE(codec, nullptr);

    // The worker's read is held where the decoder asks for the picture's buffer.
    struct Held {
        std::mutex m;
        std::condition_variable cv;
        bool inside = false, released = false, timedOut = false;
        std::vector<uint8_t> pixels;
    } held;
    std::thread worker([&] {
        tw::imaging::DecodeRequest q;
        q.data = png.data();
        q.size = png.size();
        q.coder = "PNG";
        q.type = IMGTYPE_PNG;
        q.worker = true;
        q.context = &held;
        q.allocate = [](void* context, unsigned w, unsigned h, uint8_t** pixels) {
            auto* h2 = static_cast<Held*>(context);
            std::unique_lock lock(h2->m);
            h2->inside = true;
            h2->cv.notify_all();
            h2->timedOut = !h2->cv.wait_for(lock, std::chrono::seconds(20), [h2] { return h2->released; });
            h2->pixels.resize(size_t(w) * h * 3);
            *pixels = h2->pixels.data();
            return int(IMG_OK);
        };
        tw::imaging::DecodeResult r;
        codec->decode(q, r);
    });
    {
        std::unique_lock lock(held.m);
        held.cv.wait(lock, [&] { return held.inside; });
    }
    CISImageEx onWindowThread;
    EXPECT_EQ(onWindowThread.LoadFromMemory(png.data(), png.size()), IMG_OK);
    {
        std::lock_guard lock(held.m);
        EXPECT_FALSE(held.timedOut) << "the window thread's read waited for the worker's";
        held.released = true;
        held.cv.notify_all();
    }
    worker.join();

    std::atomic<bool> stop{true};
    std::thread stopped([&] {
        const PictureReadStop scope(&stop);
        CISImageEx img;
        EXPECT_EQ(img.LoadFromMemory(png.data(), png.size()), IMG_NOT_READ);
        EXPECT_TRUE(img.IsEmpty());
    });
    stopped.join();
    CISImageEx after;   // the flag was the worker's only
    EXPECT_EQ(after.LoadFromMemory(png.data(), png.size()), IMG_OK);
}
