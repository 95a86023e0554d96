// The image object: buffers, conversions, drawing and editing.
#include <gtest/gtest.h>

#include <cstring>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

#include "ImagingTestUtil.h"

namespace {

// Fill takes its colour with red in the low byte: 0x0000FF is pure red, and 0x336699 is stored as
// the bytes 99 66 33. A failed ASSERT here leaves only this helper, so the calling test goes on
// with whatever the image holds.
void MakeSolid(CISImageEx& img, unsigned w, unsigned h, int bpp, uint32_t colorref)
{
    ASSERT_EQ(img.Create(w, h, bpp), IMG_OK);
    img.Fill(colorref);
}

// The fill is needed because a new QImage has uninitialised pixels, and the drawing tests take a
// red value of 0 to mean that nothing was drawn there.
QImage Canvas(int w, int h)
{
    QImage c(w, h, QImage::Format_RGB32);
    c.fill(Qt::black);
    return c;
}

} // namespace

TEST(ImageObject, CreateSizesAndPalette)
{
    // Rows are rounded up to whole bytes and no further: 9 pixels of 1 bit take 2 bytes, so 2 rows
    // take 4, and 5 pixels of 24 bits take 15 bytes, so 3 rows take 45. Palette is the expected
    // number of entries, 0 above 8 bits.
    struct Case { unsigned w, h; int bpp; size_t bytes; int palette; };
    for (const Case c : {Case{5, 3, 1, 3, 2}, Case{5, 3, 8, 15, 256}, Case{5, 3, 24, 45, 0}, Case{5, 3, 32, 60, 0},
                         Case{9, 2, 1, 4, 2}}) {
        CISImageEx img;
        ASSERT_EQ(img.Create(c.w, c.h, c.bpp), IMG_OK);
        EXPECT_EQ(img.ByteSize(), c.bytes) << c.bpp;
        EXPECT_EQ(img.PaletteSize(), c.palette) << c.bpp;
    }
    CISImageEx img;
    EXPECT_EQ(img.Create(4, 4, 16), IMG_BAD_DEPTH);
    // The size asked for is just under 2^64 bytes, so it still fits a 64-bit count but cannot be
    // allocated. The failure has to leave the object empty.
    EXPECT_EQ(img.Create(0x7FFFFFFF, 0x7FFFFFFF, 32), IMG_NO_MEMORY);
    EXPECT_TRUE(img.IsEmpty());
    // Freeing is allowed on an empty object and may be repeated; the dimensions read 0 afterwards.
    img.Free();
    img.Free();
    EXPECT_EQ(img.Width(), 0u);
    EXPECT_EQ(img.Height(), 0u);
}

TEST(ImageObject, DepthConversions)
{
    CISImageEx rgba;
    // The pattern also runs through the alpha bytes, so a conversion that blended by alpha would
    // change the colours and fail the comparison below.
    imgtest::MakePattern(rgba, 4, 3, 32);
    CISImageEx rgb;
    ASSERT_EQ(rgba.ConvertTo24BitInto(rgb), IMG_OK);
    for (size_t i = 0; i < 12; ++i)   // colour bytes kept, alpha dropped, no blending
        EXPECT_EQ(0, std::memcmp(rgb.Pixels() + i * 3, rgba.Pixels() + i * 4, 3));

    // In place on the same depth keeps the very buffer.
    const uint8_t* before = rgb.Pixels();
    EXPECT_EQ(rgb.ConvertTo24Bit(), IMG_OK);
    EXPECT_EQ(rgb.Pixels(), before);

    // The alpha dropped on the way to 24 bits does not return: each pixel comes back opaque,
    // whatever rgba held.
    CISImageEx back;
    ASSERT_EQ(rgb.ConvertTo32BitInto(back), IMG_OK);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(0, std::memcmp(back.Pixels() + i * 4, rgb.Pixels() + i * 3, 3));
        EXPECT_EQ(back.Pixels()[i * 4 + 3], 255);
    }

    // Palette and 1-bit pictures expand through their palettes.
    CISImageEx pal;
    imgtest::MakePattern(pal, 3, 1, 8);
    pal.Pixels()[0] = 0;
    pal.Pixels()[1] = 200;
    CISImageEx pal24;
    ASSERT_EQ(pal.ConvertTo24BitInto(pal24), IMG_OK);
    // Palette entries are laid out blue, green, red, while pixels are stored red first, so the
    // expansion has to swap. Entry 200 of the pattern is {55, 200, 100} and comes out as 64 C8 37.
    // The explicit length 6 keeps the string from ending at its first zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pal24.Pixels()), 6),
              std::string("\x00\x00\xFF\x64\xC8\x37", 6));   // entry 0 (r0 g0 b255), entry 200 (r100 g200 b55)

    CISImageEx bits;
    // Ten pixels take two bytes, with the leftmost pixel in the highest bit: 0xA0 is 1010 0000,
    // and the 0x40 of the second byte is pixel 8 + 1 = 9.
    ASSERT_EQ(bits.Create(10, 1, 1), IMG_OK);
    bits.Pixels()[0] = 0xA0;   // pixels 0 and 2 set
    bits.Pixels()[1] = 0x40;   // pixel 9 set
    bits.Palette()[0] = ImagePaletteEntry{0, 0, 0, 0};
    bits.Palette()[1] = ImagePaletteEntry{255, 255, 255, 0};
    CISImageEx bits24;
    ASSERT_EQ(bits.ConvertTo24BitInto(bits24), IMG_OK);
    for (unsigned x = 0; x < 10; ++x)
        EXPECT_EQ(bits24.Pixels()[x * 3], (x == 0 || x == 2 || x == 9) ? 255 : 0) << x;

    // Quantising a picture of few colours is exact.
    CISImageEx few, eight, again;
    ASSERT_EQ(few.Create(16, 16, 24), IMG_OK);
    // Five values of v combine with two of blue to give 10 different colours, well within a
    // palette of 256, so the way to 8 bits and back must restore each byte.
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t v = uint8_t((i % 5) * 60);
        few.Pixels()[i * 3] = v;
        few.Pixels()[i * 3 + 1] = uint8_t(255 - v);
        few.Pixels()[i * 3 + 2] = uint8_t(i % 2 ? 10 : 240);
    }
    ASSERT_EQ(few.ConvertTo8BitInto(eight), IMG_OK);
    EXPECT_EQ(eight.BitsPerPixel(), 8);
    ASSERT_EQ(eight.ConvertTo24BitInto(again), IMG_OK);
    EXPECT_EQ(imgtest::Bytes(again), imgtest::Bytes(few));

    CISImageEx a, b;
    // Splitting needs a 32-bit source. The second destination receives the alpha at one byte per
    // pixel, so its byte 5 is byte 23 of the source.
    EXPECT_EQ(rgb.SplitAlphaInto(a, b), IMG_BAD_DEPTH);
    ASSERT_EQ(rgba.SplitAlphaInto(a, b), IMG_OK);
    EXPECT_EQ(b.Pixels()[5], rgba.Pixels()[5 * 4 + 3]);

    CISImageEx empty, dst;
    // An empty source is refused by the in-place form and by the form that writes to another
    // image.
    EXPECT_EQ(empty.ConvertTo24Bit(), IMG_EMPTY_OR_UNKNOWN);
    EXPECT_EQ(empty.ConvertToGrayInto(dst), IMG_EMPTY_OR_UNKNOWN);
}

TEST(ImageObject, TwoLevelRuleIsTheSameForPaletteAndRgb)
{
    // The same colour must land on the same level whichever path converts it.
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x7F7F7F, 0x818181, 0x0000FF, 0xFFFF00, 0x101010};
    const int n = int(std::size(colours));
    CISImageEx rgb, pal;
    ASSERT_EQ(rgb.Create(unsigned(n), 1, 24), IMG_OK);
    ASSERT_EQ(pal.Create(unsigned(n), 1, 8), IMG_OK);
    // Both pictures get the same colours, one directly as R,G,B bytes and one as indices: pixel i
    // of pal points at entry i, written blue first. 0xFFFF00 is thus red 0, green 255, blue 255 in
    // both.
    for (int i = 0; i < n; ++i) {
        const uint32_t c = colours[i];
        const uint8_t r = uint8_t(c), g = uint8_t(c >> 8), b = uint8_t(c >> 16);
        rgb.Pixels()[i * 3] = r;
        rgb.Pixels()[i * 3 + 1] = g;
        rgb.Pixels()[i * 3 + 2] = b;
        pal.Palette()[i] = ImagePaletteEntry{b, g, r, 0};
        pal.Pixels()[i] = uint8_t(i);
    }
    CISImageEx fromRgb, fromPal;
    ASSERT_EQ(rgb.ConvertToTwoLevelInto(fromRgb, 128), IMG_OK);
    ASSERT_EQ(pal.ConvertToTwoLevelInto(fromPal, 128), IMG_OK);
    // The two-level result still has one byte per pixel, holding 0 or 1, so the bytes of the two
    // paths can be compared directly.
    EXPECT_EQ(imgtest::Bytes(fromRgb), imgtest::Bytes(fromPal));
    // Greys split at the threshold: black, white, 127, 129 -> 0, 1, 0, 1.
    EXPECT_EQ(imgtest::Bytes(fromRgb).substr(0, 4), std::string("\x00\x01\x00\x01", 4));
    EXPECT_EQ(fromRgb.PaletteSize(), 2);
    EXPECT_EQ(fromRgb.Palette()[1].red, 0xFF);

    CISImageEx one;
    ASSERT_EQ(rgb.ConvertTo1BitInto(one, 128, 8), IMG_OK);
    EXPECT_EQ(one.BitsPerPixel(), 1);
    // The first four pixels are the greys checked above, packed from the highest bit down: 0101 is
    // 0x5. The mask leaves out the coloured pixels that follow.
    EXPECT_EQ(one.Pixels()[0] & 0xF0, 0x50);   // 0 1 0 1
}

TEST(ImageObject, GreyConversion)
{
    CISImageEx rgb, grey;
    MakeSolid(rgb, 2, 2, 24, 0x0000FF);   // pure red
    ASSERT_EQ(rgb.ConvertToGrayInto(grey), IMG_OK);
    EXPECT_EQ(grey.Pixels()[0], 76);       // 0.299 * 255 cut toward zero
    EXPECT_EQ(grey.PaletteSize(), 256);
    EXPECT_EQ(grey.Palette()[76].green, 76);

    // Palette pictures go through their palettes: index 5 is red, 1-bit index 1 white.
    CISImageEx pal, bits;
    // The destination grey is used again after holding a 2x2 picture. The comparison takes in its
    // whole buffer, so the conversion must also give it the new size of two bytes.
    ASSERT_EQ(pal.Create(2, 1, 8), IMG_OK);
    pal.Palette()[5] = ImagePaletteEntry{0, 0, 255, 0};
    pal.Palette()[0] = ImagePaletteEntry{0, 0, 0, 0};
    pal.Pixels()[0] = 5;
    pal.Pixels()[1] = 0;
    ASSERT_EQ(pal.ConvertToGrayInto(grey), IMG_OK);
    EXPECT_EQ(imgtest::Bytes(grey), std::string("\x4C\x00", 2));
    ASSERT_EQ(bits.Create(10, 2, 1), IMG_OK);
    bits.Palette()[0] = ImagePaletteEntry{0, 0, 0, 0};
    bits.Palette()[1] = ImagePaletteEntry{255, 255, 255, 0};
    const uint8_t rows[4] = {0x80, 0x40, 0x00, 0x80};   // row 0: pixels 0 and 9; row 1: pixel 8
    std::memcpy(bits.Pixels(), rows, 4);
    ASSERT_EQ(bits.ConvertToGrayInto(grey), IMG_OK);
    // The grey copy has 10 bytes per row with no padding, so pixel 8 of row 1 is byte 10 + 8 = 18.
    // The unused low bits of each 1-bit row must not turn into pixels.
    std::string expected(20, '\0');
    expected[0] = expected[9] = expected[18] = '\xFF';
    EXPECT_EQ(imgtest::Bytes(grey), expected);
}

TEST(ImageObject, DrawingAndStripFrames)
{
    // Four frames of 2 pixels: colours 1..4 in red.
    CISImageEx strip;
    ASSERT_EQ(strip.Create(8, 1, 24), IMG_OK);
    // The red values run 50, 50, 100, 100, 150, 150, 200, 200, so the red of a drawn pixel tells
    // which frame it came from.
    for (unsigned x = 0; x < 8; ++x) {
        strip.Pixels()[x * 3] = uint8_t(50 * (x / 2 + 1));
        strip.Pixels()[x * 3 + 1] = strip.Pixels()[x * 3 + 2] = 0;
    }
    // An index outside the strip is brought to the nearest frame: -3 of 4 draws the first (50) and
    // 7 of 4 draws the last (200).
    struct Case { int index, count, expectedRed; };
    for (const Case c : {Case{-3, 4, 50}, Case{7, 4, 200}, Case{2, 4, 150}}) {
        QImage canvas = Canvas(4, 1);
        QPainter p(&canvas);
        EXPECT_EQ(strip.DrawStripFrame(p, QPoint(0, 0), c.index, c.count), IMG_OK);
        p.end();
        EXPECT_EQ(qRed(canvas.pixel(0, 0)), c.expectedRed) << c.index;
        EXPECT_EQ(qRed(canvas.pixel(2, 0)), 0) << "only one frame is drawn";
    }
    {
        QImage canvas = Canvas(4, 1);
        QPainter p(&canvas);
        EXPECT_EQ(strip.DrawStripFrame(p, QPoint(0, 0), 0, 0), IMG_EMPTY_OR_UNKNOWN);   // no division by zero
        EXPECT_EQ(strip.DrawStripFrame(p, QPoint(0, 0), 0, 20), IMG_OK);              // frames narrower than 1
    }

    // The calls below use separate places on one canvas, so each can be checked on its own once
    // the painter has ended.
    QImage canvas = Canvas(20, 20);
    QPainter p(&canvas);
    EXPECT_EQ(strip.Draw(p, QPoint(1, 1)), IMG_OK);
    EXPECT_EQ(strip.StretchDraw(p, QRect(0, 5, 9, 9)), IMG_OK);   // too narrow: nothing drawn
    // Only the first 3 of the strip's 8 columns are to be drawn at (0, 10). Pixel 2 shows red 100,
    // and pixel 3, which has the same red in the strip, stays black. The height of 5 is more than
    // the single row there is.
    EXPECT_EQ(strip.DrawRGBClipped(p, 0, 10, 3, 5), IMG_OK);
    const uint8_t rows[2 * 6] = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};   // rows of 2 pixels, stride 6
    EXPECT_EQ(DrawRGB(p, rows, 1, 2, 6, 15, 15), IMG_OK);
    // Three pixels need 9 bytes, but the stride is 6, so reading them as rows would run each row
    // into the next.
    EXPECT_EQ(DrawRGB(p, rows, 3, 2, 6, 15, 15), IMG_EMPTY_OR_UNKNOWN);   // stride shorter than a row
    p.end();
    EXPECT_EQ(qRed(canvas.pixel(15, 15)), 9);
    EXPECT_EQ(qRed(canvas.pixel(1, 1)), 50);
    EXPECT_EQ(qRed(canvas.pixel(0, 6)), 0);
    EXPECT_EQ(qRed(canvas.pixel(2, 10)), 100);
    EXPECT_EQ(qRed(canvas.pixel(3, 10)), 0);
}

// A picture of every depth is drawn stretched into the rectangle (a picture
// with alpha over what lies beneath, as its alpha says), and nothing lies
// outside it.
TEST(ImageObject, StretchDrawDrawsEveryDepth)
{
    // The alpha is written only into 32-bit pictures. For the half transparent one, red over white
    // keeps 255 * (255 - 128) / 255 = 127 in green and blue.
    struct Case { const char* name; int bpp; uint8_t alpha; QRgb expected; };
    const Case cases[] = {
        {"two colours", 1, 255, qRgb(255, 0, 0)},
        {"palette", 8, 255, qRgb(255, 0, 0)},
        {"R,G,B", 24, 255, qRgb(255, 0, 0)},
        {"R,G,B,A opaque", 32, 255, qRgb(255, 0, 0)},
        {"R,G,B,A half transparent", 32, 128, qRgb(255, 127, 127)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CISImageEx picture;
        ASSERT_EQ(picture.Create(4, 3, c.bpp), IMG_OK);
        // Each pixel becomes index 1, which is red: 0xFF sets all eight pixels of a 1-bit byte,
        // while in an 8-bit picture the byte itself is the index.
        if (c.bpp <= 8) {
            picture.Palette()[0] = ImagePaletteEntry{0, 0, 0, 0};
            picture.Palette()[1] = ImagePaletteEntry{0, 0, 255, 0};   // blue, green, red
            std::memset(picture.Pixels(), c.bpp == 1 ? 0xFF : 1, picture.ByteSize());
        } else {
            picture.Fill(0x0000FF);
        }
        if (c.bpp == 32)
            for (size_t i = 3; i < picture.ByteSize(); i += 4)
                picture.Pixels()[i] = c.alpha;
        QImage canvas(40, 30, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        EXPECT_EQ(picture.StretchDraw(p, QRect(10, 5, 20, 15)), IMG_OK);
        p.end();
        // The rectangle covers x 10 to 29 and y 5 to 19. The point (20, 12) is well away from its
        // edges, and the two white checks lie left of it and below it. The tolerance of 2 allows
        // for rounding in scaling and blending.
        const QRgb inside = canvas.pixel(20, 12);
        EXPECT_NEAR(qRed(inside), qRed(c.expected), 2);
        EXPECT_NEAR(qGreen(inside), qGreen(c.expected), 2);
        EXPECT_NEAR(qBlue(inside), qBlue(c.expected), 2);
        EXPECT_EQ(canvas.pixel(5, 12), qRgb(255, 255, 255));
        EXPECT_EQ(canvas.pixel(20, 25), qRgb(255, 255, 255));
    }
}

TEST(ImageObject, ResizeCropScale)
{
    CISImageEx src;
    imgtest::MakePattern(src, 40, 30, 24);
    CISImageEx copy;
    ASSERT_EQ(copy.ResizeFrom(src, 40, 30, 16), IMG_OK);
    EXPECT_EQ(imgtest::Bytes(copy), imgtest::Bytes(src));

    CISImageEx fit;
    // The smaller of the two ratios decides, so the shape is kept. For 100x100 it is 100/40 = 2.5,
    // giving 100x75; for 100x50 it is 50/30, giving a width of 66.67 that is cut to 66.
    ASSERT_EQ(fit.ScaleToFitFrom(src, 100, 100), IMG_OK);
    EXPECT_EQ(QSize(int(fit.Width()), int(fit.Height())), QSize(100, 75));
    ASSERT_EQ(fit.ScaleToFitFrom(src, 100, 50), IMG_OK);
    EXPECT_EQ(QSize(int(fit.Width()), int(fit.Height())), QSize(66, 50));
    EXPECT_EQ(fit.ScaleToFitFrom(src, 0, 0), IMG_EMPTY_OR_UNKNOWN);   // no division by zero
    CISImageEx empty;
    EXPECT_EQ(fit.ScaleToFitFrom(empty, 10, 10), IMG_EMPTY_OR_UNKNOWN);

    CISImageEx r = CISImageEx();
    r.Copy(src);
    // The resolution loses its fraction by the time it is read back and survives the resize: 71.6
    // becomes 71, not the rounded 72.
    r.SetReadResolution(71.6, 72.9, RESUNIT_INCH);
    ASSERT_EQ(r.Resize(QSize(20, 15)), IMG_OK);
    EXPECT_EQ(r.Width(), 20u);
    EXPECT_EQ(r.ReadResolutionX(), 71.0);

    CISImageEx c;
    c.Copy(src);
    // A zero side is an error, while a size larger than the picture succeeds and leaves the width
    // as it was.
    EXPECT_EQ(c.Crop(0, 10), IMG_NO_FILE);
    EXPECT_EQ(c.Crop(100, 100), IMG_OK);
    EXPECT_EQ(c.Width(), 40u);
    ASSERT_EQ(c.Crop(5, 2), IMG_OK);
    // Cropping keeps the top left corner and packs the rows anew: row 1 starts at byte 5 * 3 = 15
    // in the result and at 40 * 3 = 120 in the source.
    EXPECT_EQ(0, std::memcmp(c.Pixels() + 15, src.Pixels() + 120, 15));   // row 1, first 5 pixels

    CISImageEx bits;
    ASSERT_EQ(bits.Create(12, 2, 1), IMG_OK);
    bits.Pixels()[0] = 0x81; bits.Pixels()[1] = 0xF0; bits.Pixels()[2] = 0x00; bits.Pixels()[3] = 0x00;
    ASSERT_EQ(bits.Crop(8, 1), IMG_OK);
    EXPECT_EQ(bits.Pixels()[0], 0x81);
}

TEST(ImageObject, SharpenFillBlendText)
{
    CISImageEx pal;
    imgtest::MakePattern(pal, 4, 4, 8);
    // Sharpening an 8-bit picture depends on its palette: this one is coloured and is refused,
    // while the grey one made below is accepted.
    EXPECT_EQ(pal.Sharpen(), IMG_BAD_DEPTH);   // colour palette
    CISImageEx grey, rgb;
    imgtest::MakePattern(rgb, 6, 6, 24);
    ASSERT_EQ(rgb.ConvertToGrayInto(grey), IMG_OK);
    EXPECT_EQ(grey.Sharpen(), IMG_OK);
    EXPECT_EQ(rgb.Sharpen(), IMG_OK);

    // A flat picture stays flat under sharpening.
    CISImageEx flat;
    MakeSolid(flat, 5, 5, 32, 0x336699);
    ASSERT_EQ(flat.Sharpen(), IMG_OK);
    // Byte 48 is pixel 12, the centre of the 5x5 picture, where all neighbours exist. Its alpha
    // must be 255 as well.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(flat.Pixels()) + 48, 4), std::string("\x99\x66\x33\xFF", 4));

    // Flattening a half-transparent picture onto a background.
    CISImageEx back, pic;
    MakeSolid(back, 2, 2, 24, 0xFFFFFF);
    ASSERT_EQ(pic.Create(1, 1, 32), IMG_OK);
    // One black pixel with alpha 128 is laid on the last pixel of a white 2x2 picture. That pixel
    // starts at byte 9 and becomes 255 * 127 / 255 = 127; pixel 0 stays white.
    std::memcpy(pic.Pixels(), "\x00\x00\x00\x80", 4);
    ASSERT_EQ(back.AlphaBlendAt(pic, 1, 1, 1.0), IMG_OK);
    EXPECT_EQ(back.Pixels()[0], 255);
    EXPECT_EQ(back.Pixels()[9], 127);
    EXPECT_EQ(back.AlphaBlendAt(pic, -5, -5, 1.0), IMG_OK);   // entirely outside
    EXPECT_EQ(back.AlphaBlendAt(pal, 0, 0, 1.0), IMG_BAD_DEPTH);

    // Fill on a palette picture takes the closest entry.
    CISImageEx two;
    ASSERT_EQ(two.Create(3, 1, 8), IMG_OK);
    two.Palette()[0] = ImagePaletteEntry{0, 0, 0, 0};
    two.Palette()[1] = ImagePaletteEntry{250, 250, 250, 0};
    // Only the two entries set here should compete. The fill value 240 is 10 away from 250 and 240
    // away from 0 in each channel, so entry 1 wins.
    two.SetPaletteSize(2);
    two.Fill(0xF0F0F0);
    EXPECT_EQ(two.Pixels()[2], 1);

    CISImageEx dark;
    MakeSolid(dark, 120, 30, 24, 0x000000);
    EXPECT_EQ(dark.DrawUnavailableText(2, 2), IMG_OK);
    // The exact shape of the text is not fixed, so the test only counts bright bytes. A white
    // pixel counts three times, once per channel.
    size_t lit = 0;
    for (size_t i = 0; i < dark.ByteSize(); ++i)
        lit += dark.Pixels()[i] > 128;
    EXPECT_GT(lit, 30u);

    CISImageEx q;
    EXPECT_EQ(q.FromQImage(QImage()), IMG_EMPTY_OR_UNKNOWN);
    QImage src(3, 2, QImage::Format_ARGB32);
    src.fill(QColor(10, 20, 30));
    ASSERT_EQ(q.FromQImage(src), IMG_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(q.Pixels()), 3), std::string("\x0A\x14\x1E", 3));
}

// A picture taken from a QImage holds the image's colours, whatever its
// format, over many bands of rows and over a row wider than a band.
TEST(ImageObject, APictureFromAQImageHoldsItsColours)
{
    QImage indexed(300, 700, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(200, 10, 20), qRgb(0, 90, 250), qRgb(33, 44, 55)});
    QImage mono(70001, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(10, 20, 30)});
    QImage rgb32(300, 700, QImage::Format_RGB32);
    QImage premultiplied(517, 260, QImage::Format_ARGB32_Premultiplied);
    QImage rgb888(70001, 2, QImage::Format_RGB888);
    QImage grey(129, 1031, QImage::Format_Grayscale8);
    uint32_t seed = 7;
    // The comma expression first advances the seed and then returns its upper 16 bits, because the
    // low bits of such a generator repeat after short periods. The start value is fixed.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, int(seed >> 16); };
    // The two formats with a colour table take an index, kept within the table by the remainder;
    // setPixelColor does not work on them. The order in which the four arguments of QColor are
    // evaluated is open, so the pixels can differ between compilers, which is harmless as the
    // expected values come from the same image.
    for (QImage* image : {&indexed, &mono, &rgb32, &premultiplied, &rgb888, &grey})
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                if (image->format() == QImage::Format_Indexed8 || image->format() == QImage::Format_Mono)
                    image->setPixel(x, y, uint(next()) % uint(image->colorCount()));
                else
                    image->setPixelColor(x, y, QColor(next() & 0xFF, next() & 0xFF, next() & 0xFF, next() & 0xFF));
    for (const QImage* image : {&indexed, &mono, &rgb32, &premultiplied, &rgb888, &grey}) {
        CISImageEx picture;
        ASSERT_EQ(picture.FromQImage(*image), IMG_OK) << image->format();
        ASSERT_EQ(picture.Width(), unsigned(image->width()));
        ASSERT_EQ(picture.Height(), unsigned(image->height()));
        // Qt's own conversion is the reference, so the premultiplied picture is compared with its
        // colours after the alpha is divided out again.
        const QImage expected = image->convertToFormat(QImage::Format_RGB888);
        // QImage pads its rows to 4 bytes (517 pixels are 1551 bytes in a row of 1552), so only
        // the pixel bytes are compared, row by row. Counting the differing rows gives one message
        // per format instead of hundreds.
        size_t differing = 0;
        for (int y = 0; y < image->height(); ++y)
            differing += std::memcmp(picture.Pixels() + picture.RowBytes() * size_t(y), expected.constScanLine(y),
                                     size_t(image->width()) * 3) != 0;
        EXPECT_EQ(differing, 0u) << "format " << image->format();
    }
}

TEST(ImageObject, ConversionsReportAFailedAllocation)
{
    // A 1-bit picture whose 8-bit and deeper copies are larger than any buffer
    // the object allocates (its own pixels are never touched).
    CISImageEx bits;
    // At 6250 bytes a row this takes about 312 MB, while one byte per pixel would already need 2.5
    // GB.
    ASSERT_EQ(bits.Create(50000, 50000, 1), IMG_OK);
    struct Case { const char* name; int (*convert)(const CISImageEx&, CISImageEx&); };
    const Case cases[] = {
        {"two-level", [](const CISImageEx& s, CISImageEx& d) { return s.ConvertToTwoLevelInto(d, 128); }},
        {"grey", [](const CISImageEx& s, CISImageEx& d) { return s.ConvertToGrayInto(d); }},
        {"8-bit", [](const CISImageEx& s, CISImageEx& d) { return s.ConvertTo8BitInto(d); }},
        {"24-bit", [](const CISImageEx& s, CISImageEx& d) { return s.ConvertTo24BitInto(d); }},
        {"32-bit", [](const CISImageEx& s, CISImageEx& d) { return s.ConvertTo32BitInto(d); }},
    };
    for (const Case& c : cases) {
        CISImageEx dst;
        // The destination starts with a picture in it, so the check for emptiness shows that a
        // failed conversion also drops the old contents.
        imgtest::MakePattern(dst, 2, 2, 24);
        EXPECT_EQ(c.convert(bits, dst), IMG_NO_MEMORY) << c.name;
        EXPECT_TRUE(dst.IsEmpty()) << c.name;
    }
}
