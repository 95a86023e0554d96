// Two-pass bilinear resampling and the quick bitmap.
#include <gtest/gtest.h>

#include <vector>

#include <QImage>

#include "imaging/Resample.h"

namespace {

// Scales one row of single-value pixels (every channel the same) and returns
// the first channel of each result pixel; also checks the transposed column.
std::vector<int> ScaleRow(const std::vector<int>& row, unsigned newWidth, unsigned bpp)
{
    std::vector<uint8_t> src;
    for (int v : row)
        for (unsigned c = 0; c < bpp; ++c)
            src.push_back(uint8_t(v));
    std::vector<uint8_t> dst(size_t(newWidth) * bpp, 0xEE);
    tw::resample::ScaleBytes(src.data(), unsigned(row.size()), 1, dst.data(), newWidth, 1, bpp);
    std::vector<uint8_t> col(size_t(newWidth) * bpp, 0xEE);
    tw::resample::ScaleBytes(src.data(), 1, unsigned(row.size()), col.data(), 1, newWidth, bpp);
    EXPECT_EQ(col, dst) << "the vertical pass differs from the horizontal one";
    std::vector<int> out;
    for (unsigned i = 0; i < newWidth; ++i) {
        for (unsigned c = 1; c < bpp; ++c)
            EXPECT_EQ(dst[i * bpp + c], dst[i * bpp]);
        out.push_back(dst[i * bpp]);
    }
    return out;
}

} // namespace

TEST(TwoPassScale, WorkedCases)
{
    struct Case { std::vector<int> row; unsigned newWidth; std::vector<int> expected; };
    const Case cases[] = {
        {{0, 255}, 4, {0, 127, 255, 255}},       // left-aligned grid, last pixel repeated
        {{100, 200}, 3, {100, 166, 200}},
        {{10, 20, 30, 40}, 2, {13, 30}},
        {{5, 17, 250, 0, 99}, 5, {5, 17, 250, 0, 99}},   // same size: exact copy
        {{255, 255, 255}, 1, {255}},
    };
    for (unsigned bpp : {3u, 4u})   // the alpha byte is resampled like the colours
        for (const Case& c : cases)
            EXPECT_EQ(ScaleRow(c.row, c.newWidth, bpp), c.expected) << "bpp " << bpp << " to " << c.newWidth;
}

TEST(TwoPassScale, TemplateInstancesScaleWholePictures)
{
    // A 4x2 RGBA picture with distinct alpha halves to 2x1 through both passes.
    std::vector<CDataRGBA_UBYTE> src(8);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = CDataRGBA_UBYTE{{uint8_t(i * 10), uint8_t(i * 20), uint8_t(i * 30), uint8_t(i < 4 ? 0 : 255)}};
    std::vector<CDataRGBA_UBYTE> dst(2);
    CScaleRGBA scaler;
    EXPECT_EQ(scaler.Scale(src.data(), 4, 2, dst.data(), 2, 1), dst.data());
    // Halving two rows puts weights 2/3 and 1/3 on rows 0 and 1.
    EXPECT_EQ(dst[0].m_data[3], 85);   // alpha: 0 * 2/3 + 255 * 1/3
    EXPECT_EQ(dst[1].m_data[3], 85);
}

TEST(QuickBitmap, CreateFillResize)
{
    CQuickBitmap bmp;
    bmp.m_bSideBuffer = 1;
    bmp.Create(3, 2);
    ASSERT_NE(bmp.m_pHeader, nullptr);
    EXPECT_EQ(bmp.m_pHeader->biSize, 40u);
    EXPECT_EQ(bmp.m_pHeader->biWidth, 3);
    EXPECT_EQ(bmp.m_pHeader->biHeight, 2);
    EXPECT_EQ(bmp.m_pHeader->biBitCount, 32);

    bmp.Fill(0x0000FF);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bmp.m_pPixels) + i * 4, 4), std::string("\x00\x00\xFF\xFF", 4));

    // Same size: cleared in place, not reallocated.
    uint8_t* before = bmp.m_pPixels;
    bmp.m_pSideBuffer[0] = 9;
    bmp.Create(3, 2);
    EXPECT_EQ(bmp.m_pPixels, before);
    EXPECT_EQ(bmp.m_pPixels[2], 0);
    EXPECT_EQ(bmp.m_pSideBuffer[0], 0);

    // Resize to the current size does nothing; another size resamples both buffers.
    bmp.Fill(0x00FF00);
    bmp.Resize(3, 2);
    EXPECT_EQ(bmp.m_pPixels, before);
    bmp.m_pSideBuffer[0] = 200;
    bmp.Resize(6, 4);
    EXPECT_EQ(bmp.m_nWidth, 6);
    EXPECT_EQ(bmp.m_pHeader->biWidth, 6);
    EXPECT_EQ(bmp.m_pHeader->biHeight, 4);
    EXPECT_EQ(bmp.m_pPixels[1], 0xFF);
    EXPECT_EQ(bmp.m_pPixels[3], 0xFF);
    EXPECT_EQ(bmp.m_pSideBuffer[0], 200);

    // Rows are bottom-up when drawn.
    bmp.Create(1, 2);
    bmp.m_pPixels[2] = 0xFF;   // first row in memory: red
    const QImage img = bmp.ToImage();
    EXPECT_EQ(img.pixelColor(0, 1), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0));
}
