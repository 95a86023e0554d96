// The image block inside archives and the numbered image collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "HugePictureFiles.h"
#include "ImagingTestUtil.h"
#include "imaging/ImageCollection.h"
#include "imaging/ImagingInternal.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"

using imgtest::Le32;

namespace {

std::string Store(const CISImageEx& img)
{
    tw::ArchiveWriter w;
    img.Serialize(w);
    return w.take();
}

// A block written by another encoder: 2x1 RGB (255,0,0) (0,128,255).
const std::string kPngRgb2x1(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00"
    "\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0f\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\xc0\xd0\xf0\x1f\x00\x08\x00"
    "\x02\x7f\x25\x3e\xfc\x09\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 72);
// 1x2 RGBA (1,2,3,4) (250,251,252,0).
const std::string kPngRgba1x2(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x02\x08\x06\x00"
    "\x00\x00\x99\x81\xb6\x27\x00\x00\x00\x12\x49\x44\x41\x54\x78\xda\x63\x60\x64\x62\x66\x61\xf8\xf5\xfb\x0f\x03"
    "\x00\x09\x21\x02\xfc\xe1\xe6\x66\xeb\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 75);

std::string Block(int32_t w, int32_t h, int32_t b, const std::string& png)
{
    return Le32(1) + Le32(w) + Le32(h) + Le32(b) + Le32(int32_t(png.size())) + png + Le32(-1);
}

// What a picture read smaller should hold, worked out the plain way: output
// pixel (ox, oy) of ow x oh is the rounded mean of the source columns
// [ox * w / ow, (ox + 1) * w / ow) and the rows likewise, each channel alone.
std::vector<uint8_t> CoveredMeans(const uint8_t* src, unsigned w, unsigned h, int b, unsigned ow, unsigned oh)
{
    std::vector<uint8_t> out(size_t(ow) * oh * size_t(b));
    for (unsigned oy = 0; oy < oh; ++oy) {
        const unsigned y0 = unsigned(uint64_t(oy) * h / oh), y1 = unsigned(uint64_t(oy + 1) * h / oh);
        for (unsigned ox = 0; ox < ow; ++ox) {
            const unsigned x0 = unsigned(uint64_t(ox) * w / ow), x1 = unsigned(uint64_t(ox + 1) * w / ow);
            for (int c = 0; c < b; ++c) {
                uint64_t sum = 0;
                for (unsigned y = y0; y < y1; ++y)
                    for (unsigned x = x0; x < x1; ++x)
                        sum += src[(size_t(y) * w + x) * size_t(b) + size_t(c)];
                const uint64_t n = uint64_t(x1 - x0) * (y1 - y0);
                out[(size_t(oy) * ow + ox) * size_t(b) + size_t(c)] = uint8_t((sum + n / 2) / n);
            }
        }
    }
    return out;
}

// The PNG with one byte of its first picture data chunk changed: in the
// middle of its data, or in its check sum.
std::string WithDataChunkByteChanged(std::string png, bool inCheckSum)
{
    const size_t at = png.find("IDAT");
    if (at == std::string::npos || at < 4)
        return {};
    const size_t len = (size_t(uint8_t(png[at - 4])) << 24) | (size_t(uint8_t(png[at - 3])) << 16) |
                       (size_t(uint8_t(png[at - 2])) << 8) | size_t(uint8_t(png[at - 1]));
    const size_t where = at + 4 + (inCheckSum ? len + 2 : len / 2);
    png[where] = char(png[where] ^ 0x10);
    return png;
}

} // namespace

TEST(ImageBlock, EmptyImageIsPresentZeroAndEndMarker)
{
    CISImageEx empty;
    const std::string bytes = Store(empty);
    EXPECT_EQ(bytes, Le32(0) + Le32(-1));

    // Loading a present-0 block leaves the image as it was.
    CISImageEx img;
    imgtest::MakePattern(img, 3, 2, 24);
    tw::ArchiveReader r(bytes);
    img.Serialize(r);
    EXPECT_EQ(img.Width(), 3u);
    EXPECT_TRUE(r.atEnd());
}

TEST(ImageBlock, StoresHeaderAndPngAndLoadsBack)
{
    struct Case { int bpp; int32_t bytesPerPixel; char colourType; };
    for (const Case c : {Case{24, 3, 2}, Case{32, 4, 6}}) {
        SCOPED_TRACE(c.bpp);
        CISImageEx img;
        imgtest::MakePattern(img, 5, 3, c.bpp);
        const std::string bytes = Store(img);
        ASSERT_GT(bytes.size(), 24u);
        EXPECT_EQ(bytes.substr(0, 16), Le32(1) + Le32(5) + Le32(3) + Le32(c.bytesPerPixel));
        tw::ArchiveReader hdr(bytes);
        hdr.skip(16);
        const int32_t n = hdr.readI32();
        ASSERT_EQ(size_t(n), bytes.size() - 24);
        const std::string png = bytes.substr(20, size_t(n));
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png[24], '\x08');             // 8 bits per channel
        EXPECT_EQ(png[25], c.colourType);       // RGB or RGBA
        EXPECT_EQ(png.find("pHYs"), std::string::npos);
        EXPECT_EQ(bytes.substr(bytes.size() - 4), Le32(-1));

        CISImageEx back;
        tw::ArchiveReader r(bytes);
        back.Serialize(r);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(back.BitsPerPixel(), c.bpp);
        EXPECT_EQ(imgtest::Bytes(back), imgtest::Bytes(img));
    }
}

TEST(ImageBlock, LoadsBlocksWrittenByAnotherEncoder)
{
    const std::string b1 = Block(2, 1, 3, kPngRgb2x1), b2 = Block(1, 2, 4, kPngRgba1x2);
    CISImageEx rgb;
    tw::ArchiveReader r1(b1);
    rgb.Serialize(r1);
    EXPECT_EQ(imgtest::Bytes(rgb), std::string("\xFF\x00\x00\x00\x80\xFF", 6));

    CISImageEx rgba;
    tw::ArchiveReader r2(b2);
    rgba.Serialize(r2);
    EXPECT_EQ(rgba.BitsPerPixel(), 32);
    EXPECT_EQ(imgtest::Bytes(rgba), std::string("\x01\x02\x03\x04\xFA\xFB\xFC\x00", 8));
}

TEST(ImageBlock, PaletteAndOneBitPicturesStoreAsRgbAndLoadBack)
{
    for (int bpp : {1, 8}) {
        SCOPED_TRACE(bpp);
        CISImageEx img;
        imgtest::MakePattern(img, 9, 4, bpp);
        CISImageEx expected;
        ASSERT_EQ(img.ConvertTo24BitInto(expected), IMG_OK);
        const std::string bytes = Store(img);
        EXPECT_EQ(bytes.substr(12, 4), Le32(3));
        CISImageEx back;
        tw::ArchiveReader r(bytes);
        back.Serialize(r);
        EXPECT_EQ(back.BitsPerPixel(), 24);
        EXPECT_EQ(imgtest::Bytes(back), imgtest::Bytes(expected));
    }
}

TEST(ImageBlock, IncompressiblePictureIsNotLost)
{
    // Tall noise: the PNG is larger than the raw pixels plus any fixed margin.
    CISImageEx img;
    imgtest::MakeNoise(img, 1, 30000, 24);
    const std::string bytes = Store(img);
    EXPECT_GT(bytes.size(), img.ByteSize() + 10000);
    CISImageEx back;
    tw::ArchiveReader r(bytes);
    back.Serialize(r);
    EXPECT_EQ(imgtest::Bytes(back), imgtest::Bytes(img));
}

TEST(ImageBlock, PictureTooLargeToLoadBackIsNotStored)
{
    // Over the pixel area a block may hold (the pixels are never touched): the
    // save fails instead of writing a block that no load would accept.
    CISImageEx huge;
    ASSERT_EQ(huge.Create(32768, 4097, 24), IMG_OK);
    tw::ArchiveWriter w;
    EXPECT_THROW(huge.Serialize(w), tw::ArchiveError);
}

TEST(ImageBlock, BlocksThatCannotBeFollowedAreRefused)
{
    // Where the next block starts cannot be known: the archive is damaged.
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"negative PNG length", Le32(1) + Le32(2) + Le32(2) + Le32(3) + Le32(-5) + Le32(-1)},
        {"PNG longer than the archive", Le32(1) + Le32(2) + Le32(1) + Le32(3) + Le32(500) + kPngRgb2x1},
        {"missing end marker", Block(2, 1, 3, kPngRgb2x1).substr(0, 20 + 72)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CISImageEx img;
        tw::ArchiveReader r(c.bytes);
        EXPECT_THROW(img.Serialize(r), tw::ArchiveError);
    }
}

// A damaged block costs only its picture: a wrong header, a PNG missing,
// cut short or of another size. The image is a small placeholder (never the
// claimed size), the reading goes on after it, and storing the image writes
// the block back byte for byte; in a collection the entry keeps its number
// beside the pictures that are whole.
TEST(ImageBlock, DamagedPictureIsAPlaceholderThatKeepsItsBytes)
{
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"bytes per pixel 1", Block(2, 2, 1, kPngRgb2x1)},
        {"bytes per pixel 5", Block(2, 2, 5, kPngRgb2x1)},
        {"zero width", Block(0, 2, 3, std::string())},
        {"negative height", Block(2, -2, 3, std::string("x"))},
        {"huge size", Block(0x7FFFFFFF, 0x7FFFFFFF, 4, std::string())},
        {"area over the limit", Block(30000, 30000, 4, std::string())},
        {"truncated", Block(2, 1, 3, kPngRgb2x1.substr(0, 40))},
        {"not a PNG", Block(2, 1, 3, std::string("garbage bytes here"))},
        {"other size", Block(2, 1, 3, kPngRgba1x2)},
        {"missing", Block(2, 1, 3, std::string())},
        {"huge claim without data", Block(32768, 4096, 4, std::string())},
        {"huge claim with a small PNG", Block(32768, 4096, 4, kPngRgb2x1)},
        {"claim beyond what the bytes inflate to", Block(1000, 1000, 3, std::string(900, 'x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CISImageEx img;
        imgtest::MakePattern(img, 3, 2, 24);
        const std::string bytes = c.bytes + "next";
        tw::ArchiveReader r(bytes);
        img.Serialize(r);
        EXPECT_EQ(r.readBytes(4), "next");
        ASSERT_TRUE(img.IsPlaceholder());
        EXPECT_EQ(img.PlaceholderReason(), CISImageEx::KeptReason::Damaged);
        EXPECT_LE(img.ByteSize(), 48u * 48u * 3u);   // never the claimed size
        EXPECT_EQ(Store(img), c.bytes);

        const std::string list = Le32(2) + Le32(1) + Block(2, 1, 3, kPngRgb2x1) + std::string(1, '\0') + Le32(7) +
                                 c.bytes + std::string(2, '\0');
        CImageCollection collection;
        tw::ArchiveReader lr(list);
        collection.Serialize(lr);
        ASSERT_EQ(collection.m_entries.size(), 2u);
        EXPECT_FALSE(collection.m_entries[0]->m_image.IsPlaceholder());
        EXPECT_EQ(collection.m_entries[0]->m_image.Width(), 2u);
        EXPECT_EQ(collection.m_entries[1]->m_nId, 7);
        EXPECT_TRUE(collection.m_entries[1]->m_image.IsPlaceholder());
        tw::ArchiveWriter again;
        collection.Serialize(again);
        EXPECT_NE(again.data().find(Le32(7) + c.bytes + std::string(2, '\0')), std::string::npos);

        // A copy keeps the block; a change to the pixels lets it go.
        CISImageEx copy;
        copy.Copy(img);
        EXPECT_EQ(Store(copy), c.bytes);
        copy.Fill(0x123456);
        EXPECT_FALSE(copy.IsPlaceholder());
        EXPECT_TRUE(img.IsPlaceholder());
    }
}

// A block read smaller holds, pixel for pixel, the mean of the stored pixels
// each of its pixels covers (alpha averaged like the colours, not weighted),
// at every shrink: barely smaller, several pixels into one, one side only,
// the whole picture into one pixel.
TEST(ImageBlock, AReadSmallerHoldsTheMeanOfThePixelsEachCovers)
{
    struct Case { unsigned w, h; int b; unsigned ow, oh; };
    const Case cases[] = {
        {257, 131, 3, 200, 101}, {257, 131, 4, 200, 101}, {257, 131, 3, 37, 19}, {301, 97, 4, 13, 5},
        {511, 2, 3, 511, 1},     {3, 400, 4, 2, 399},     {1000, 3, 4, 1, 1},    {640, 320, 3, 639, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.b << " -> " << c.ow << "x" << c.oh);
        CISImageEx picture;
        imgtest::MakeNoise(picture, c.w, c.h, c.b * 8, c.w + c.ow);
        std::string png;
        ASSERT_TRUE(tw::imaging::EncodeBlockPng(picture.Pixels(), c.w, c.h, c.b, png));
        std::vector<uint8_t> read(size_t(c.ow) * c.oh * size_t(c.b), 0xEE);
        ASSERT_EQ(tw::imaging::DecodeBlockPngScaled(png.data(), png.size(), c.w, c.h, c.b, c.ow, c.oh, read.data()),
                  tw::imaging::ScaledPng::Read);
        const std::vector<uint8_t> expected = CoveredMeans(picture.Pixels(), c.w, c.h, c.b, c.ow, c.oh);
        int worst = 0;
        double drift = 0;
        for (size_t i = 0; i < read.size(); ++i) {
            worst = std::max(worst, std::abs(int(read[i]) - int(expected[i])));
            drift += double(read[i]) - double(expected[i]);
        }
        EXPECT_LE(worst, 1);
        EXPECT_LT(std::abs(drift / double(read.size())), 0.02);   // rounded, not cut
    }
}

// A picture whose data chunk was changed on the disk is damaged, read whole
// or read smaller: the chunk's check sum tells.
TEST(ImageBlock, ChangedPictureDataIsDamagedReadWholeOrSmaller)
{
    for (const int b : {3, 4}) {
        CISImageEx picture;
        imgtest::MakeNoise(picture, 300, 200, b * 8);
        std::string png;
        ASSERT_TRUE(tw::imaging::EncodeBlockPng(picture.Pixels(), 300, 200, b, png));
        for (const bool inCheckSum : {false, true}) {
            const std::string changed = WithDataChunkByteChanged(png, inCheckSum);
            ASSERT_FALSE(changed.empty());
            for (const bool smaller : {false, true}) {
                SCOPED_TRACE(testing::Message() << b << " bytes a pixel, changed in the "
                                                << (inCheckSum ? "check sum" : "data")
                                                << (smaller ? ", read smaller" : ""));
                const std::string bytes = Block(300, 200, b, changed);
                const tw::imaging::ScopedPictureReadMemoryForTests memory(
                    smaller ? changed.size() + 300 * 200 * uint64_t(b) / 2 : uint64_t(1) << 30);
                CISImageEx img;
                // As documents read their files: the bytes shared with the
                // picture, which keeps them rather than a copy of its block.
                tw::ArchiveReader r(std::make_shared<const std::string>(bytes));
                img.Serialize(r);
                ASSERT_TRUE(img.IsPlaceholder());
                EXPECT_EQ(img.PlaceholderReason(), CISImageEx::KeptReason::Damaged);
                EXPECT_EQ(Store(img), bytes);
            }
        }
    }
}

// A picture read smaller keeps its block to store it again. Read from bytes
// the reader shares, it keeps them; from bytes the reader only looks at (a
// caller's buffer, a mapped file), it keeps a copy of its block, which
// counts beside the bytes read and the picture in the memory a read may
// take: the picture gets what both leave, and none when they leave nothing.
TEST(ImageBlock, APictureReadSmallerCountsTheBytesItKeeps)
{
    constexpr unsigned kW = 640, kH = 320;
    CISImageEx picture;
    picture.Create(kW, kH, 24);
    for (unsigned y = 0; y < kH; ++y)
        for (unsigned x = 0; x < kW; ++x) {
            uint8_t* p = picture.Pixels() + (size_t(y) * kW + x) * 3;
            p[0] = uint8_t(x * 255 / kW);
            p[1] = uint8_t(y * 255 / kH);
            p[2] = uint8_t((x ^ y) & 0xFF);
        }
    std::string png;
    ASSERT_TRUE(tw::imaging::EncodeBlockPng(picture.Pixels(), kW, kH, 3, png));
    const std::string bytes = Block(int32_t(kW), int32_t(kH), 3, png);
    // The file's bytes and the block's own.
    const uint64_t pictureBytes = uint64_t(kW) * kH * 3, file = bytes.size(), block = png.size();
    ASSERT_LT(file, pictureBytes / 4);   // packs well: a copy would fit where the picture does
    struct Case {
        const char* name;
        bool shared;
        uint64_t memory;
        bool shown;   // read smaller, else not opened
        uint64_t held;   // what the read holds beside the picture
    };
    const Case cases[] = {
        {"shared bytes", true, file + pictureBytes / 2, true, file},
        {"bytes looked at", false, 2 * block + pictureBytes / 2, true, 2 * block},
        {"bytes looked at, no room beside the copy", false, 2 * block, false, 2 * block},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tw::imaging::ScopedPictureReadMemoryForTests memory(c.memory);
        CISImageEx img;
        if (c.shared) {
            tw::ArchiveReader r(std::make_shared<const std::string>(bytes));
            img.Serialize(r);
            EXPECT_EQ(r.pictureBytes(), c.shown ? uint64_t(img.ByteSize()) : 0u);
        } else {
            tw::ArchiveReader r(bytes);
            img.Serialize(r);
            EXPECT_EQ(r.pictureBytes(), (c.shown ? uint64_t(img.ByteSize()) : 0u) + block);
        }
        ASSERT_TRUE(img.IsPlaceholder());
        if (c.shown) {
            EXPECT_EQ(img.PlaceholderReason(), CISImageEx::KeptReason::Scaled);
            EXPECT_LE(uint64_t(img.ByteSize()) + c.held, c.memory);
            EXPECT_GT(img.Width(), kW / 2);
        } else {
            EXPECT_EQ(img.PlaceholderReason(), CISImageEx::KeptReason::TooLarge);
        }
        EXPECT_EQ(Store(img), bytes);
    }
}

TEST(ImageBlock, HugeClaimsWithoutDataStayWithinBoundedMemory)
{
    if (twtest::underAddressSanitizer())
        GTEST_SKIP() << "the sanitizer maps more than the limit";
    // Eight pictures of 512 MB each, claimed in 29 bytes apiece.
    std::string list = Le32(8);
    for (int32_t id = 1; id <= 8; ++id)
        list += Le32(id) + Block(32768, 4096, 4, std::string()) + std::string(1, '\0');
    list += std::string(1, '\0');
    const std::string failed = twtest::inChild(
        [&]() -> std::string {
            CImageCollection c;
            tw::ArchiveReader r(list);
            c.Serialize(r);
            for (const auto& e : c.m_entries)
                if (!e->m_image.IsPlaceholder())
                    return "decoded as if whole";
            return c.m_entries.size() == 8 ? std::string() : "entries lost";
        },
        {.addressSpaceBytes = int64_t(2) << 30});
    EXPECT_EQ(failed, "");
}

TEST(ImageCollection, IdsFollowTheLargestLoadedId)
{
    CImageCollection src;
    CISImageEx pic;
    imgtest::MakePattern(pic, 2, 2, 24);
    for (int id : {3, 9, 4}) {
        src.m_nNextId = id;
        src.Add(pic);
    }
    tw::ArchiveWriter w;
    src.Serialize(w);

    CImageCollection c;
    tw::ArchiveReader r(w.data());
    c.Serialize(r);
    EXPECT_TRUE(r.atEnd());
    ASSERT_EQ(c.m_entries.size(), 3u);
    EXPECT_EQ(c.m_entries[1]->m_nId, 9);
    EXPECT_EQ(imgtest::Bytes(c.m_entries[2]->m_image), imgtest::Bytes(pic));
    EXPECT_EQ(c.m_nNextId, 10);
    EXPECT_EQ(c.Add(pic), 10);
    EXPECT_EQ(c.Remove(42), 0);
    EXPECT_EQ(c.m_entries.size(), 4u);
    EXPECT_EQ(c.Remove(9), 1);
    EXPECT_EQ(c.m_entries.size(), 3u);
    EXPECT_EQ(c.Add(pic), 11);   // ids are not reused
    c.RemoveAll();
    EXPECT_EQ(c.m_nNextId, 12);

    // Empty and all-negative collections restart at 1.
    for (const std::string& bytes : {Le32(0) + std::string(1, '\0'),
                                     Le32(1) + Le32(-7) + Le32(0) + Le32(-1) + std::string(2, '\0')}) {
        CImageCollection e;
        tw::ArchiveReader er(bytes);
        e.Serialize(er);
        EXPECT_EQ(e.m_nNextId, 1);
    }
}

TEST(ImageCollection, StoredLayoutOfTwoEntries)
{
    CImageCollection c;
    CISImageEx empty;
    c.Add(empty);
    c.Add(empty);
    tw::ArchiveWriter w;
    c.Serialize(w);
    const std::string entry1 = Le32(1) + Le32(0) + Le32(-1) + std::string(1, '\0');
    const std::string entry2 = Le32(2) + Le32(0) + Le32(-1) + std::string(1, '\0');
    EXPECT_EQ(w.data(), Le32(2) + entry1 + entry2 + std::string(1, '\0'));
}

TEST(ImageCollection, AddCutsToMaximaKeepingTopLeft)
{
    CISImageEx pic;
    imgtest::MakePattern(pic, 400, 300, 32);
    CImageCollection c;
    c.Add(pic, 100, 25);
    c.Add(pic, 0, 25);
    const CISImageEx& cut = c.m_entries[0]->m_image;
    ASSERT_EQ(cut.Width(), 100u);
    ASSERT_EQ(cut.Height(), 25u);
    EXPECT_EQ(cut.BitsPerPixel(), 32);
    for (unsigned y : {0u, 24u})
        EXPECT_EQ(0, std::memcmp(cut.Pixels() + cut.RowBytes() * y, pic.Pixels() + pic.RowBytes() * y, cut.RowBytes()));
    EXPECT_EQ(c.m_entries[1]->m_image.Width(), 400u);
}

TEST(ImageCollection, CorruptCountsAreRefused)
{
    for (const std::string& bytes : {Le32(-1) + std::string(1, '\0'), Le32(1000000) + std::string(20, '\0'),
                                     // an id that leaves no number for the next picture
                                     Le32(1) + Le32(INT32_MAX) + Le32(0) + Le32(-1) + std::string(2, '\0')}) {
        CImageCollection c;
        tw::ArchiveReader r(bytes);
        EXPECT_THROW(c.Serialize(r), tw::ArchiveError);
    }
}

// The pictures of one file share one budget of decoded pixels: of two
// pictures of the largest stored size in one collection the second is kept
// undecoded by its header, before anything is allocated for it, and says
// why; blocks read one after another (a board's items) spend from the same
// budget. Nothing of the file is lost: it is stored back as it came.
TEST(ImageCollection, OneFilesPicturesShareABudget)
{
    if (!twtest::underAddressSanitizer()) {
        // 16384 x 8192 pixels, 4 bytes each, with as many PNG bytes as deflate
        // would need at its best (the content does not matter: it does not decode).
        const int32_t w = 16384, h = 8192;
        const std::string png(size_t(uint64_t(h) * (uint64_t(w) * 4 + 1) / 1032 + 1), '\x5A');
        const std::string big = Block(w, h, 4, png);
        const std::string file = Le32(2) + Le32(1) + big + std::string(1, '\0') + Le32(2) + big + std::string(2, '\0');
        const std::string failed = twtest::inChild(
            [&]() -> std::string {
                tw::ArchiveReader r(file);
                CImageCollection collection;
                collection.Serialize(r);
                if (collection.m_entries.size() != 2)
                    return "entries lost";
                const CISImageEx& first = collection.m_entries[0]->m_image;
                const CISImageEx& second = collection.m_entries[1]->m_image;
                if (!first.IsPlaceholder() || first.PlaceholderReason() != CISImageEx::KeptReason::Damaged)
                    return "the first (no real PNG) is not a damaged placeholder";
                if (!second.IsPlaceholder() || second.PlaceholderReason() != CISImageEx::KeptReason::OverBudget)
                    return "the second is not kept for the budget";
                tw::ArchiveWriter back;
                collection.Serialize(back);
                return back.data() == file ? std::string() : "stored differently";
            },
            {.addressSpaceBytes = int64_t(1) << 30});
        EXPECT_EQ(failed, "");
    }
    CISImageEx photo;
    imgtest::MakeNoise(photo, 8, 8, 24);
    const std::string block = Store(photo);
    {
        const std::string three = block + block + block;
        tw::ArchiveReader r(three);
        r.setPixelBudget(150);
        CISImageEx a, b, c;
        a.Serialize(r);
        b.Serialize(r);
        EXPECT_EQ(r.pixelsLeft(), 150u - 128u);
        c.Serialize(r);
        EXPECT_TRUE(r.atEnd());
        EXPECT_FALSE(b.IsPlaceholder());
        ASSERT_TRUE(c.IsPlaceholder());
        EXPECT_EQ(c.PlaceholderReason(), CISImageEx::KeptReason::OverBudget);
        EXPECT_EQ(c.StoredPixels(), 64u);
        EXPECT_EQ(Store(c), block);
    }
    // Within the budget, many pictures load from one file.
    CImageCollection many;
    for (int i = 0; i < 30; ++i)
        many.Add(photo);
    tw::ArchiveWriter w;
    many.Serialize(w);
    CImageCollection back;
    tw::ArchiveReader r(w.data());
    back.Serialize(r);
    EXPECT_EQ(back.m_entries.size(), 30u);
    EXPECT_EQ(r.pixelsLeft(), tw::ArchiveReader::kPixelBudget - 30u * 64u);
    EXPECT_EQ(back.StoredPixels(), 30u * 64u);
}

// A recovery copy takes pictures as snapshots that share their pixels and
// encodes them later: the bytes are those a direct store gives at the time the
// snapshot was taken, whatever the picture becomes meanwhile, and a picture
// changed while shared gets pixels of its own.
TEST(ImageBlock, DeferredStoreEncodesTheSnapshotAsItWasTaken)
{
    CImageCollection pictures;
    CISImageEx a, b, palette;
    imgtest::MakePattern(a, 5, 3, 24);
    imgtest::MakeNoise(b, 4, 4, 32);
    imgtest::MakePattern(palette, 3, 2, 8);
    for (const CISImageEx* p : {&a, &b, &palette})
        pictures.AddImage(*p);
    tw::ArchiveWriter direct;
    direct.writeStringA("before");
    pictures.Serialize(direct);
    direct.writeStringA("after");

    tw::ArchiveWriter later;
    later.setDeferring(true);
    later.writeStringA("before");
    pictures.Serialize(later);
    later.writeStringA("after");
    EXPECT_TRUE(later.hasLaterParts());
    EXPECT_LT(later.size(), direct.size());   // nothing encoded yet

    CISImageEx& first = pictures.m_entries[0]->m_image;
    const uint8_t* shared = static_cast<const CISImageEx&>(first).Pixels();
    first.Fill(0x00FF00);   // the window changes the picture while the writer waits
    EXPECT_NE(static_cast<const CISImageEx&>(first).Pixels(), shared);
    later.finishLaterParts();
    EXPECT_FALSE(later.hasLaterParts());
    EXPECT_EQ(later.data(), direct.data());

    // Once nobody else holds them, pixels are written in place again.
    const uint8_t* own = static_cast<const CISImageEx&>(first).Pixels();
    first.Fill(0x0000FF);
    EXPECT_EQ(static_cast<const CISImageEx&>(first).Pixels(), own);
}

// A picture read whole from a file whose bytes the reader shares keeps its
// block: while its pixels stay as they were read, every way of storing it
// (directly, deferred, through a copy, a snapshot or a picture that took it
// over, in a collection) writes the block as it came and encodes nothing,
// and a writer that only identifies it writes the same number for all of
// them. A change of the pixels (or of the palette of a palette picture)
// lets go of the block; a reader of bytes it does not share keeps none.
TEST(ImageBlock, APictureReadWholeIsStoredAsItCameUntilItChanges)
{
    // Packed by another writer, as tightly as deflate goes: the program's
    // own encoder writes other bytes for the same pixels. Large enough for
    // a deferring writer to leave the bytes where they lie until it finishes.
    const std::string png = imgtest::PngRowByRow(400, 300, 3, 9, false, PNG_FILTER_SUB, 8192, 24);
    const std::string block = imgtest::BlockArchive(400, 300, 3, png);
    ASSERT_GT(png.size(), size_t(100) << 10);
    const auto file = std::make_shared<const std::string>(block);
    const auto readShared = [&](CISImageEx& img) {
        tw::ArchiveReader r(file);
        img.Serialize(r);
        ASSERT_FALSE(img.IsPlaceholder());
        ASSERT_EQ(img.Width(), 400u);
    };
    CISImageEx reference;
    {
        const std::string copy = block;
        tw::ArchiveReader r(copy);   // a view: nothing kept
        reference.Serialize(r);
        EXPECT_FALSE(reference.KeepsStoredBlock());
        ASSERT_NE(Store(reference), block);
    }
    const auto deferred = [](const CISImageEx& img) {
        tw::ArchiveWriter w;
        w.setDeferring(true);
        img.Serialize(w);
        w.finishLaterParts();
        return w.take();
    };
    const auto identity = [](const CISImageEx& img) {
        tw::ArchiveWriter w;
        w.setIdentifying(true);
        img.Serialize(w);
        return w.take();
    };
    CISImageEx read;
    readShared(read);
    EXPECT_TRUE(read.KeepsStoredBlock());
    EXPECT_EQ(imgtest::Bytes(read), imgtest::Bytes(reference));
    const uint64_t encodesBefore = tw::imaging::BlockEncodesOnThisThreadForTests();
    const std::string named = identity(read);
    EXPECT_EQ(named.size(), 16u);   // present, the number, the end marker
    const struct {
        const char* name;
        std::function<void(CISImageEx&)> make;
    } sameCases[] = {
        {"read", [&](CISImageEx& img) { readShared(img); }},
        {"copy", [&](CISImageEx& img) { img.Copy(read); }},
        {"snapshot", [&](CISImageEx& img) { img.ShareFrom(read); }},
        {"taken over", [&](CISImageEx& img) {
             CISImageEx other;
             other.Copy(read);
             img.TakeOver(other);
         }},
        {"palette of a picture of colours", [&](CISImageEx& img) {
             img.Copy(read);
             img.Palette()[0].red = 9;
             img.SetPaletteSize(16);
         }},
    };
    for (const auto& c : sameCases) {
        SCOPED_TRACE(c.name);
        CISImageEx img;
        c.make(img);
        EXPECT_TRUE(img.KeepsStoredBlock());
        EXPECT_EQ(Store(img), block);
        EXPECT_EQ(deferred(img), block);
        if (std::string(c.name) != "read")
            EXPECT_EQ(identity(img), named);
    }
    CImageCollection pictures;
    {
        const std::string list = Le32(1) + Le32(5) + block + '\0' + '\0';
        tw::ArchiveReader r(std::make_shared<const std::string>(list));
        pictures.Serialize(r);
        tw::ArchiveWriter w;
        pictures.Serialize(w);
        EXPECT_EQ(w.data(), list);
    }
    EXPECT_EQ(tw::imaging::BlockEncodesOnThisThreadForTests(), encodesBefore);

    const struct {
        const char* name;
        std::function<void(CISImageEx&)> change;
    } changeCases[] = {
        {"pixels written", [](CISImageEx& img) { img.Pixels()[5] ^= 0xFF; }},
        {"filled", [](CISImageEx& img) { img.Fill(0x203040); }},
        {"cut", [](CISImageEx& img) { img.Crop(50, 20); }},
        {"made 32-bit", [](CISImageEx& img) { img.ConvertTo32Bit(); }},
        {"sharpened", [](CISImageEx& img) { img.Sharpen(); }},
        {"another picture", [](CISImageEx& img) { imgtest::MakeNoise(img, 400, 300, 24); }},
    };
    for (const auto& c : changeCases) {
        SCOPED_TRACE(c.name);
        CISImageEx img;
        readShared(img);
        CISImageEx before;
        before.ShareFrom(img);   // a snapshot still holds the block
        c.change(img);
        EXPECT_FALSE(img.KeepsStoredBlock());
        EXPECT_NE(identity(img), named);
        const std::string stored = Store(img);
        EXPECT_NE(stored, block);
        CISImageEx back;
        tw::ArchiveReader r(stored);
        back.Serialize(r);
        EXPECT_EQ(imgtest::Bytes(back), imgtest::Bytes(img));
        EXPECT_EQ(Store(before), block);
    }

    // A picture whose deferred store was encoded keeps the block it was
    // encoded to (so do its copies): stored again, it writes that and
    // encodes nothing, until its pixels change.
    {
        CISImageEx made;
        imgtest::MakeNoise(made, 64, 48, 24);
        EXPECT_FALSE(made.KeepsStoredBlock());
        const std::string first = deferred(made);
        EXPECT_TRUE(made.KeepsStoredBlock());
        CISImageEx copy;
        copy.Copy(made);
        const uint64_t encodes = tw::imaging::BlockEncodesOnThisThreadForTests();
        EXPECT_EQ(Store(made), first);
        EXPECT_EQ(deferred(made), first);
        EXPECT_EQ(Store(copy), first);
        EXPECT_EQ(tw::imaging::BlockEncodesOnThisThreadForTests(), encodes);
        made.Pixels()[0] ^= 0xFF;
        EXPECT_FALSE(made.KeepsStoredBlock());
        const std::string changed = Store(made);
        EXPECT_NE(changed, first);
        CISImageEx back;
        tw::ArchiveReader r(changed);
        back.Serialize(r);
        EXPECT_EQ(imgtest::Bytes(back), imgtest::Bytes(made));
        EXPECT_EQ(Store(copy), first);
    }

    // A palette picture's palette is what it is stored through.
    CISImageEx palette, same;
    imgtest::MakePattern(palette, 6, 4, 8);
    const std::string paletteNamed = identity(palette);
    same.Copy(palette);
    EXPECT_EQ(identity(same), paletteNamed);
    same.Palette()[0].green ^= 0xFF;   // the colour of the first pixel
    EXPECT_NE(identity(same), identity(palette));
    EXPECT_NE(Store(same), Store(palette));
    CISImageEx empty;
    EXPECT_EQ(identity(empty), Le32(0) + Le32(-1));
}
