/*
 * Resizes packed byte pixels in two weighted passes and manages a bitmap built on them. A weight
 * table is computed once per axis, so ScaleBytes reads the same table for every row in the first
 * pass and for every column in the second. CQuickBitmap holds its header, pixels and optional side
 * buffer as malloc memory; Create sets the size, Resize runs the scaler on both buffers, and
 * ToImage turns the rows over for Qt. Fill, Resize and ToImage do nothing useful until Create has
 * made pixels.
 */
#include "imaging/Resample.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QImage>
#include <QPainter>

namespace tw::resample {

// Entry i is centred on source position i / f, and its weights fall off linearly with distance
// from there. With n = 2, s = 4, f = 0.5, entry 1 is centred on 2 and weighs sources 0 to 3 as 0,
// 0.25, 0.5, 0.25.
std::vector<Contribution> BuildContributions(int n, int s, double f)
{
    std::vector<Contribution> out(n > 0 ? size_t(n) : 0);
    // The entries returned here keep right = -1, so a loop from left to right runs zero times.
    // Writing !(f > 0) also catches NaN.
    if (n <= 0 || s <= 0 || !(f > 0))
        return out;
    double w = 1.0, k = 1.0;
    // Shrinking widens the reach to 1 / f source samples so that none are skipped; enlarging keeps
    // a reach of 1.
    if (f < 1.0) {
        w = 1.0 / f;
        k = f;
    }
    const int window = 2 * int(std::ceil(w)) + 1;
    for (int i = 0; i < n; ++i) {
        const double c = double(i) / f;
        int left = std::max(0, int(std::floor(c - w)));
        int right = std::min(int(std::ceil(c + w)), s - 1);
        // Rounding outwards can take in one sample too many: c = 1.5 with w = 1 gives 0 to 3, four
        // against a window of 3. The leftmost lies at least w from c and weighs 0, so dropping it
        // loses nothing.
        if (right - left + 1 > window)
            ++left;
        Contribution& ct = out[size_t(i)];
        ct.left = left;
        ct.right = right;
        ct.weights.assign(size_t(std::max(0, right - left + 1)), 0.0);
        double sum = 0;
        for (int j = left; j <= right; ++j) {
            const double wt = std::max(0.0, 1.0 - std::fabs((c - j) * k)) * k;
            ct.weights[size_t(j - left)] = wt;
            sum += wt;
        }
        // Weights cut off at the picture's edge no longer sum to 1 and would darken it. In the
        // example above, entry 0 has 0.5, 0.25, 0, which become 2/3, 1/3, 0.
        if (sum > 0)
            for (double& wt : ct.weights)
                wt /= sum;
    }
    return out;
}

// Rows are packed without padding in both buffers, and dst needs newWidth * newHeight * bpp bytes.
// Only the second pass writes dst, after src has been read completely.
void ScaleBytes(const uint8_t* src, unsigned srcWidth, unsigned srcHeight, uint8_t* dst,
                unsigned newWidth, unsigned newHeight, unsigned bpp)
{
    if (!src || !dst || srcWidth == 0 || srcHeight == 0 || newWidth == 0 || newHeight == 0 || bpp == 0)
        return;
    const size_t srcRow = size_t(srcWidth) * bpp;
    const size_t tmpRow = size_t(newWidth) * bpp;
    std::vector<uint8_t> tmp(tmpRow * srcHeight);

    // Horizontal pass: every source row to the new width.
    const auto hc = BuildContributions(int(newWidth), int(srcWidth), double(newWidth) / double(srcWidth));
    for (unsigned y = 0; y < srcHeight; ++y) {
        const uint8_t* s = src + srcRow * y;
        uint8_t* t = tmp.data() + tmpRow * y;
        for (unsigned i = 0; i < newWidth; ++i) {
            const Contribution& ct = hc[i];
            for (unsigned ch = 0; ch < bpp; ++ch) {
                float acc = 0;
                // The sum is narrowed to float after each term, here and in the vertical pass.
                // Since the result is cut to a byte, another precision or order of adding can
                // change the output by one.
                for (int j = ct.left; j <= ct.right; ++j)
                    acc = float(double(acc) + double(s[size_t(j) * bpp + ch]) * ct.weights[size_t(j - ct.left)]);
                t[size_t(i) * bpp + ch] = uint8_t(int(acc));
            }
        }
    }

    // Vertical pass: every column of the temporary to the new height. The rows
    // are walked in memory order; each sample still sums its sources top to bottom.
    const auto vc = BuildContributions(int(newHeight), int(srcHeight), double(newHeight) / double(srcHeight));
    std::vector<float> acc(tmpRow);
    for (unsigned i = 0; i < newHeight; ++i) {
        const Contribution& ct = vc[i];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int j = ct.left; j <= ct.right; ++j) {
            const double wt = ct.weights[size_t(j - ct.left)];
            const uint8_t* t = tmp.data() + tmpRow * size_t(j);
            for (size_t x = 0; x < tmpRow; ++x)
                acc[x] = float(double(acc[x]) + double(t[x]) * wt);
        }
        uint8_t* d = dst + tmpRow * i;
        for (size_t x = 0; x < tmpRow; ++x)
            d[x] = uint8_t(int(acc[x]));
    }
}

} // namespace tw::resample

// ---------------------------------------------------------------------------

CQuickBitmap::~CQuickBitmap()
{
    FreeAll();
}

// Clearing the pointers and size lets this run again, from Create or the destructor, without
// freeing anything twice.
void CQuickBitmap::FreeAll()
{
    std::free(m_pHeader);
    std::free(m_pPixels);
    std::free(m_pSideBuffer);
    m_pHeader = nullptr;
    m_pPixels = nullptr;
    m_pSideBuffer = nullptr;
    m_nWidth = m_nHeight = 0;
}

// The caller owns the header and must release it with free, not delete.
static QuickBitmapHeader* NewHeader(int width, int height)
{
    auto* h = static_cast<QuickBitmapHeader*>(std::malloc(sizeof(QuickBitmapHeader)));
    if (!h)
        throw std::bad_alloc();
    *h = QuickBitmapHeader();
    h->biWidth = width;
    h->biHeight = height;
    return h;
}

// Leaves the pixels all zero, alpha included. A negative width or height makes the bitmap 0 by 0.
void CQuickBitmap::Create(int width, int height)
{
    if (width < 0 || height < 0)
        width = height = 0;
    const size_t n = size_t(width) * size_t(height);
    // An unchanged size keeps the header and pixel memory, so m_pPixels stays the same pointer.
    if (!m_pPixels || width != m_nWidth || height != m_nHeight) {
        FreeAll();
        m_pHeader = NewHeader(width, height);
        // At least one byte is requested, because calloc may return null for zero bytes and that
        // would look like a failure.
        m_pPixels = static_cast<uint8_t*>(std::calloc(std::max<size_t>(n * 4, 1), 1));
        if (!m_pPixels) {
            FreeAll();
            throw std::bad_alloc();
        }
        m_nWidth = width;
        m_nHeight = height;
        m_nBitsPerPixel = 32;
        if (m_bSideBuffer) {
            m_pSideBuffer = static_cast<uint8_t*>(std::calloc(std::max<size_t>(n * 3, 1), 1));
            if (!m_pSideBuffer)
                throw std::bad_alloc();
        }
        return;
    }
    // Made anew even at the same size, since m_bSideBuffer may have changed since the last call.
    std::free(m_pSideBuffer);
    m_pSideBuffer = nullptr;
    if (m_bSideBuffer) {
        m_pSideBuffer = static_cast<uint8_t*>(std::calloc(std::max<size_t>(n * 3, 1), 1));
        if (!m_pSideBuffer)
            throw std::bad_alloc();
    }
    std::memset(m_pPixels, 0, n * 4);
}

void CQuickBitmap::Fill(uint32_t colorref)
{
    if (!m_pPixels || m_nWidth <= 0 || m_nHeight <= 0)
        return;
    // Red is in the lowest byte of colorref: 0x00102030 is stored as blue 0x10, green 0x20, red
    // 0x30, alpha 0xFF.
    const uint8_t px[4] = {uint8_t((colorref >> 16) & 0xFF), uint8_t((colorref >> 8) & 0xFF),
                           uint8_t(colorref & 0xFF), 0xFF};
    const size_t n = size_t(m_nWidth) * size_t(m_nHeight);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(m_pPixels + i * 4, px, 4);
    if (m_pSideBuffer)
        std::memset(m_pSideBuffer, 0, n * 3);
}

void CQuickBitmap::Resize(int newWidth, int newHeight)
{
    if (!m_pPixels || m_nWidth <= 0 || m_nHeight <= 0 || newWidth <= 0 || newHeight <= 0)
        return;
    if (newWidth == m_nWidth && newHeight == m_nHeight)
        return;
    const size_t n = size_t(newWidth) * size_t(newHeight);
    auto* pixels = static_cast<uint8_t*>(std::malloc(n * 4));
    if (!pixels)
        throw std::bad_alloc();
    // The members must still hold the old size here and in the side buffer's scaling below, as
    // they describe the source.
    CScaleRGBA().Scale(reinterpret_cast<const CDataRGBA_UBYTE*>(m_pPixels), unsigned(m_nWidth), unsigned(m_nHeight),
                       reinterpret_cast<CDataRGBA_UBYTE*>(pixels), unsigned(newWidth), unsigned(newHeight));
    if (m_pSideBuffer) {
        auto* side = static_cast<uint8_t*>(std::malloc(n * 3));
        if (!side) {
            std::free(pixels);
            throw std::bad_alloc();
        }
        CScaleRGB().Scale(reinterpret_cast<const CDataRGB_UBYTE*>(m_pSideBuffer), unsigned(m_nWidth),
                          unsigned(m_nHeight), reinterpret_cast<CDataRGB_UBYTE*>(side), unsigned(newWidth),
                          unsigned(newHeight));
        std::free(m_pSideBuffer);
        m_pSideBuffer = side;
    }
    // The new pixels belong to no member yet, so a throw from NewHeader has to free them here.
    QuickBitmapHeader* header = nullptr;
    try {
        header = NewHeader(newWidth, newHeight);
    } catch (...) {
        std::free(pixels);
        throw;
    }
    std::free(m_pHeader);
    std::free(m_pPixels);
    m_pHeader = header;
    m_pPixels = pixels;
    m_nWidth = newWidth;
    m_nHeight = newHeight;
}

// The view only borrows m_pPixels; the vertical flip produces an image with its own memory, which
// stays valid after the bitmap is resized or destroyed.
QImage CQuickBitmap::ToImage() const
{
    if (!m_pPixels || m_nWidth <= 0 || m_nHeight <= 0)
        return QImage();
    // Blue, green, red, alpha bytes are Qt's ARGB32 on a little-endian machine.
    QImage view(m_pPixels, m_nWidth, m_nHeight, m_nWidth * 4, QImage::Format_RGB32);
    return view.mirrored(false, true);
}

void CQuickBitmap::Draw(QPainter& p, const QPoint& pt) const
{
    // The whole bitmap is converted on every call, and an empty one draws nothing.
    const QImage img = ToImage();
    if (!img.isNull())
        p.drawImage(pt, img);
}
