#pragma once
// Two-pass bilinear resampling of 8-bit-per-channel pixel buffers, and the
// quick bitmap: a 32-bit in-memory bitmap that a window fills pixel by pixel.
//
// C2PassScale first resamples every row to the new width into a temporary
// buffer, then every column of that buffer to the new height. Every byte of a
// pixel is an independent channel (alpha is resampled like the colours). The
// destination grid starts at the first source sample (no half-pixel offset)
// and channel sums are cut, not rounded, so a uniform 255 can come out 254.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

class QPainter;
class QPoint;
class QImage;

class CGenericFilter {
public:
    explicit CGenericFilter(double width) : m_dWidth(width) {}
    virtual ~CGenericFilter() = default;
    virtual double Filter(double x) const = 0;
    double GetWidth() const { return m_dWidth; }

protected:
    double m_dWidth;
};

class CBilinearFilter : public CGenericFilter {
public:
    CBilinearFilter() : CGenericFilter(1.0) {}
    double Filter(double x) const override
    {
        x = std::fabs(x);
        return x < m_dWidth ? m_dWidth - x : 0.0;
    }
};

struct CDataRGB_UBYTE { uint8_t m_data[3]; };
struct CDataRGBA_UBYTE { uint8_t m_data[4]; };

namespace tw::resample {

// One destination sample: the first and last contributing source index and
// their weights.
struct Contribution {
    int left = 0;
    int right = -1;
    std::vector<double> weights;   // right - left + 1 entries
};

// Contributions for destination size n from source size s at scale f = n / s.
std::vector<Contribution> BuildContributions(int n, int s, double f);

// The two passes over raw bytes with bpp bytes per pixel.
void ScaleBytes(const uint8_t* src, unsigned srcWidth, unsigned srcHeight, uint8_t* dst,
                unsigned newWidth, unsigned newHeight, unsigned bpp);

} // namespace tw::resample

template <class Filter, class Pixel>
class C2PassScale {
public:
    virtual ~C2PassScale() = default;
    // Scales the source into dst, which must hold newWidth * newHeight pixels.
    Pixel* Scale(const Pixel* src, unsigned srcWidth, unsigned srcHeight, Pixel* dst,
                 unsigned newWidth, unsigned newHeight)
    {
        tw::resample::ScaleBytes(reinterpret_cast<const uint8_t*>(src), srcWidth, srcHeight,
                                 reinterpret_cast<uint8_t*>(dst), newWidth, newHeight, sizeof(Pixel));
        return dst;
    }
};

using CScaleRGB = C2PassScale<CBilinearFilter, CDataRGB_UBYTE>;
using CScaleRGBA = C2PassScale<CBilinearFilter, CDataRGBA_UBYTE>;

// The bitmap info header of a 32-bit bottom-up device-independent bitmap.
struct QuickBitmapHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;        // positive: the first row in memory is the bottom row
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 32;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(QuickBitmapHeader) == 40);

// Pixels are blue, green, red, alpha. Allocation failures throw std::bad_alloc.
class CQuickBitmap {
public:
    CQuickBitmap() = default;
    virtual ~CQuickBitmap();
    CQuickBitmap(const CQuickBitmap&) = delete;
    CQuickBitmap& operator=(const CQuickBitmap&) = delete;

    void Create(int width, int height);
    void Fill(uint32_t colorref);
    void Resize(int newWidth, int newHeight);

    // Draws the bitmap with its top-left corner at pt (bottom-up rows, as a DIB is drawn).
    void Draw(QPainter& p, const QPoint& pt) const;
    // A top-down copy of the pixels (ARGB32 with alpha 255 where Fill wrote).
    QImage ToImage() const;

    QuickBitmapHeader* m_pHeader = nullptr;
    uint8_t* m_pPixels = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitsPerPixel = 32;
    uint8_t* m_pSideBuffer = nullptr;   // width * height * 3 bytes when m_bSideBuffer
    int m_bSideBuffer = 0;
    int m_bKeepBitmap = 1;

private:
    void FreeAll();
};
