#include "imaging/ISImageEx.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

#include "imaging/ImagingInternal.h"
#include "imaging/Resample.h"
#include "platform/LargePages.h"

namespace {

// A pixel buffer of bytes; null when there is no memory for it. A large one
// may come in 2 MB pages: a picture of hundreds of megabytes is written once
// whole when it is read, and 4 KB pages would cost a fault each. Buffers of
// the heap are only advised, so a picture takes no more memory than before.
constexpr size_t kLargePixelBuffer = size_t(8) << 20;

std::shared_ptr<uint8_t[]> NewPixels(size_t bytes)
{
    std::shared_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]);
    if (pixels && bytes >= kLargePixelBuffer)
        tw::adviseLargePages(pixels.get(), bytes);
    return pixels;
}

inline uint8_t Clamp8(double v)
{
    return uint8_t(v <= 0 ? 0 : (v >= 255 ? 255 : int(v + 0.5)));
}

int ClosestPaletteIndex(const CISImageEx& img, uint8_t r, uint8_t g, uint8_t b)
{
    const int n = std::max(1, img.PaletteSize());
    int best = 0;
    long bestDist = -1;
    for (int i = 0; i < n && i < 256; ++i) {
        const ImagePaletteEntry& e = img.Palette()[i];
        const long dr = long(e.red) - r, dg = long(e.green) - g, db = long(e.blue) - b;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

inline int GetBit(const uint8_t* row, unsigned x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void SetBit(uint8_t* row, unsigned x, int v)
{
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    if (v)
        row[x >> 3] |= mask;
    else
        row[x >> 3] &= uint8_t(~mask);
}

// The destination of an Into conversion ends with the source's read resolution,
// source path and type code.
void FinishInto(const CISImageEx& src, CISImageEx& dst)
{
    dst.SetReadResolution(src.ReadResolutionX(), src.ReadResolutionY(), src.ReadResolutionUnit());
    dst.SetSourcePath(src.SourcePath());
    dst.SetTypeCode(src.TypeCode());
}

// Fills the 8-bit pixels d (one byte per pixel, the source's size): 1-bit and
// 8-bit sources through their palette's table, 24-bit and 32-bit pixels through
// rgb (given a pointer to the pixel's red, green, blue bytes).
template <class Rgb>
void MapTo8Bit(const CISImageEx& src, const uint8_t (&table)[256], uint8_t* d, Rgb rgb)
{
    const unsigned w = src.Width(), h = src.Height();
    const uint8_t* s = src.Pixels();
    const size_t n = size_t(w) * h;
    if (src.BitsPerPixel() == 1) {
        const size_t row = src.RowBytes();
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                d[size_t(y) * w + x] = table[GetBit(s + row * y, x)];
    } else if (src.BitsPerPixel() == 8) {
        for (size_t i = 0; i < n; ++i)
            d[i] = table[s[i]];
    } else {
        const size_t b = size_t(src.BitsPerPixel() / 8);
        for (size_t i = 0; i < n; ++i)
            d[i] = rgb(s + i * b);
    }
}

void GreyPalette(CISImageEx& img)
{
    for (int i = 0; i < 256; ++i)
        img.Palette()[i] = ImagePaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    img.SetPaletteSize(256);
}

void TwoLevelPalette(CISImageEx& img)
{
    img.Palette()[0] = ImagePaletteEntry{0, 0, 0, 0};
    img.Palette()[1] = ImagePaletteEntry{0xFF, 0xFF, 0xFF, 0xFF};
    img.SetPaletteSize(2);
}

} // namespace

CISImageEx::CISImageEx() = default;

CISImageEx::~CISImageEx()
{
    Free();
}

size_t CISImageEx::RowBytesFor(unsigned width, int bpp)
{
    switch (bpp) {
    case 1: return (size_t(width) + 7) / 8;
    case 8: return width;
    case 24: return size_t(width) * 3;
    case 32: return size_t(width) * 4;
    default: return 0;
    }
}

void CISImageEx::Free()
{
    m_kept.reset();
    Changed();
    m_pixels.reset();
    m_width = m_height = 0;
    m_bpp = 0;
    m_paletteSize = 0;
}

int CISImageEx::AllocateBuffer(unsigned width, unsigned height, int bpp)
{
    Free();
    if (width == 0 || height == 0)
        return IMG_EMPTY_OR_UNKNOWN;
    const size_t row = RowBytesFor(width, bpp);
    if (row == 0)
        return IMG_BAD_DEPTH;
    const uint64_t bytes = uint64_t(row) * uint64_t(height);
    if (bytes > kMaxBufferBytes)
        return IMG_NO_MEMORY;
    m_pixels = NewPixels(size_t(bytes));
    if (!m_pixels)
        return IMG_NO_MEMORY;
    m_width = width;
    m_height = height;
    m_bpp = bpp;
    m_paletteSize = bpp <= 8 ? (1 << bpp) : 0;
    return IMG_OK;
}

int CISImageEx::AllocateForRead(unsigned width, unsigned height, int bpp, uint64_t besideBytes)
{
    if (!tw::imaging::FitsPictureRead(width, height, unsigned(std::max(1, bpp / 8)), besideBytes)) {
        Free();
        return IMG_TOO_LARGE;
    }
    const int r = AllocateBuffer(width, height, bpp);
    if (r == IMG_OK)
        tw::imaging::NotePictureRead(ByteSize());
    return r;
}

int CISImageEx::Create(unsigned width, unsigned height, int bpp)
{
    return AllocateBuffer(width, height, bpp);
}

int CISImageEx::CreateRGB(const QSize& size)
{
    return AllocateBuffer(unsigned(std::max(0, size.width())), unsigned(std::max(0, size.height())), 24);
}

int CISImageEx::Copy(const CISImageEx& src)
{
    if (&src == this)
        return IMG_OK;
    if (src.IsEmpty()) {
        Free();
        CopyAttributes(src);
        return IMG_OK;
    }
    const int r = Create(src.m_width, src.m_height, src.m_bpp);
    if (r != IMG_OK)
        return r;
    std::memcpy(m_pixels.get(), src.m_pixels.get(), src.ByteSize());
    CopyAttributes(src);
    m_kept = src.m_kept;
    m_stored = src.m_stored;
    m_slot = src.m_slot;
    m_identity = src.m_identity;
    return IMG_OK;
}

void CISImageEx::CopyAttributes(const CISImageEx& src)
{
    if (&src == this)
        return;
    PaletteChanging();
    std::memcpy(m_palette, src.m_palette, sizeof(m_palette));
    m_paletteSize = src.m_paletteSize;
    m_readResX = src.m_readResX;
    m_readResY = src.m_readResY;
    m_readResUnit = src.m_readResUnit;
    m_sourcePath = src.m_sourcePath;
    m_typeCode = src.m_typeCode;
}

void CISImageEx::ShareFrom(const CISImageEx& src)
{
    if (&src == this)
        return;
    Free();
    m_pixels = src.m_pixels;
    m_width = src.m_width;
    m_height = src.m_height;
    m_bpp = src.m_bpp;
    m_bAlpha = src.m_bAlpha;
    CopyAttributes(src);
    m_kept = src.m_kept;
    m_stored = src.m_stored;
    m_slot = src.m_slot;
    m_identity = src.m_identity;
}

void CISImageEx::Detach()
{
    m_kept.reset();   // the pixels are about to change: they are no placeholder any more
    Changed();
    if (!m_pixels)
        return;
    if (m_pixels.use_count() == 1) {
        // The last snapshot was dropped on another thread: its reads come
        // before the writes that follow here.
        std::atomic_thread_fence(std::memory_order_acquire);
        return;
    }
    std::shared_ptr<uint8_t[]> own = NewPixels(ByteSize());
    if (!own)
        throw std::bad_alloc();
    std::memcpy(own.get(), m_pixels.get(), ByteSize());
    m_pixels = std::move(own);
}

int CISImageEx::TakeOver(CISImageEx& src)
{
    if (&src == this)
        return IMG_OK;
    if (src.IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    Free();
    m_pixels = std::move(src.m_pixels);
    m_width = src.m_width;
    m_height = src.m_height;
    m_bpp = src.m_bpp;
    std::memcpy(m_palette, src.m_palette, sizeof(m_palette));
    m_paletteSize = src.m_paletteSize;
    m_typeCode = src.m_typeCode;
    m_readResX = src.m_readResX;
    m_readResY = src.m_readResY;
    m_readResUnit = src.m_readResUnit;
    m_kept = std::move(src.m_kept);
    m_stored = std::move(src.m_stored);
    m_slot = std::move(src.m_slot);
    m_identity = src.m_identity;
    src.Free();
    return IMG_OK;
}

int CISImageEx::FromQImage(const QImage& image)
{
    Free();
    if (image.isNull())
        return IMG_EMPTY_OR_UNKNOWN;
    const int r = Create(unsigned(image.width()), unsigned(image.height()), 24);
    if (r != IMG_OK)
        return r;
    // Converted a band of rows at a time, straight into the picture. Qt hands
    // the rows of one large conversion to its shared pool of threads for
    // pictures, where the window thread's own conversions (those of a paint)
    // then wait behind all of them; a band of fewer than 65,536 pixels is
    // converted by the thread that asks. No second copy of the picture is made.
    const int width = image.width();
    const int band = std::max(1, ((1 << 16) - 1) / width);
    const size_t row = RowBytes();
    const QList<QRgb> colours = image.colorTable();
    for (int top = 0; top < image.height(); top += band) {
        const int rows = std::min(band, image.height() - top);
        QImage part(image.constScanLine(top), width, rows, image.bytesPerLine(), image.format());
        if (!colours.isEmpty())
            part.setColorTable(colours);
        const QImage rgb = part.convertToFormat(QImage::Format_RGB888);
        if (rgb.isNull()) {
            Free();
            return IMG_NO_MEMORY;
        }
        for (int y = 0; y < rows; ++y)
            std::memcpy(m_pixels.get() + row * size_t(top + y), rgb.constScanLine(y), std::min(row, size_t(width) * 3));
    }
    return IMG_OK;
}

QImage CISImageEx::AsQImage() const
{
    if (IsEmpty())
        return QImage();
    const int w = int(m_width), h = int(m_height);
    const qsizetype bpl = qsizetype(RowBytes());
    const uchar* p = m_pixels.get();
    switch (m_bpp) {
    case 32: return QImage(p, w, h, bpl, QImage::Format_RGBA8888);
    case 24: return QImage(p, w, h, bpl, QImage::Format_RGB888);
    case 8:
    case 1: {
        QImage img(p, w, h, bpl, m_bpp == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono);
        QList<QRgb> table;
        const int n = m_bpp == 8 ? 256 : 2;
        for (int i = 0; i < n; ++i)
            table.append(qRgb(m_palette[i].red, m_palette[i].green, m_palette[i].blue));
        img.setColorTable(table);
        return img;
    }
    default: return QImage();
    }
}

// ---------------------------------------------------------------------------
// Conversions

// In place: already at the depth, nothing changes (the same buffer stays).
int CISImageEx::ConvertTo24Bit()
{
    return ConvertToDirectInto(*this, 24);
}

int CISImageEx::ConvertTo32Bit()
{
    return ConvertToDirectInto(*this, 32);
}

int CISImageEx::ConvertTo24BitInto(CISImageEx& dst) const
{
    return ConvertToDirectInto(dst, 24);
}

int CISImageEx::ConvertTo32BitInto(CISImageEx& dst) const
{
    return ConvertToDirectInto(dst, 32);
}

// A 24-bit or 32-bit copy: palette pictures expand through their palettes, a
// 32-bit source loses its alpha bytes (no blending) and a 24-bit source gains
// alpha 255.
int CISImageEx::ConvertToDirectInto(CISImageEx& dst, int bpp) const
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    if (m_bpp == bpp)
        return dst.Copy(*this);   // into itself: nothing changes
    if (&dst == this) {
        CISImageEx tmp;
        const int r = ConvertToDirectInto(tmp, bpp);
        if (r == IMG_OK)
            const_cast<CISImageEx&>(*this).TakeOver(tmp);
        return r;
    }
    if (m_bpp == 1) {
        dst.Free();   // a failed step leaves the destination empty
        CISImageEx tmp;
        int r = ConvertTo8BitInto(tmp);
        if (r != IMG_OK)
            return r;
        return tmp.ConvertToDirectInto(dst, bpp);
    }
    int r = dst.Create(m_width, m_height, bpp);
    if (r != IMG_OK)
        return r;
    const size_t n = size_t(m_width) * m_height;
    const size_t sb = size_t(m_bpp / 8), db = size_t(bpp / 8);
    const uint8_t* s = m_pixels.get();
    uint8_t* d = dst.m_pixels.get();
    if (m_bpp == 8) {
        for (size_t i = 0; i < n; ++i, d += db) {
            const ImagePaletteEntry& e = m_palette[s[i]];
            d[0] = e.red;
            d[1] = e.green;
            d[2] = e.blue;
            if (db == 4)
                d[3] = 255;
        }
    } else if (m_bpp == 24 || m_bpp == 32) {
        for (size_t i = 0; i < n; ++i, d += db) {
            std::memcpy(d, s + i * sb, 3);
            if (db == 4)
                d[3] = 255;
        }
    } else {
        dst.Free();
        return IMG_BAD_DEPTH;
    }
    FinishInto(*this, dst);
    return IMG_OK;
}

int CISImageEx::ConvertTo8BitInto(CISImageEx& dst, const ImagePaletteEntry* palette, int paletteSize) const
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    if (&dst == this) {
        CISImageEx tmp;
        const int r = ConvertTo8BitInto(tmp, palette, paletteSize);
        if (r == IMG_OK)
            const_cast<CISImageEx&>(*this).TakeOver(tmp);
        return r;
    }
    if (m_bpp == 8)
        return dst.Copy(*this);
    if (m_bpp == 32) {
        CISImageEx rgb;
        int r = ConvertTo24BitInto(rgb);
        if (r != IMG_OK)
            return r;
        r = rgb.ConvertTo8BitInto(dst, palette, paletteSize);
        if (r == IMG_OK)
            FinishInto(*this, dst);
        return r;
    }
    int r = dst.Create(m_width, m_height, 8);
    if (r != IMG_OK)
        return r;
    const uint8_t* s = m_pixels.get();
    uint8_t* d = dst.m_pixels.get();
    if (m_bpp == 1) {
        const size_t row = RowBytes();
        for (unsigned y = 0; y < m_height; ++y)
            for (unsigned x = 0; x < m_width; ++x)
                d[size_t(y) * m_width + x] = uint8_t(GetBit(s + row * y, x));
        std::memcpy(dst.m_palette, m_palette, sizeof(m_palette));
        dst.m_paletteSize = 256;
    } else if (m_bpp == 24 && palette) {
        const int n = paletteSize < 3 ? 2 : std::min(paletteSize, 256);
        std::memcpy(dst.m_palette, palette, sizeof(ImagePaletteEntry) * size_t(n));
        dst.m_paletteSize = n;
        const size_t count = size_t(m_width) * m_height;
        for (size_t i = 0; i < count; ++i)
            d[i] = uint8_t(ClosestPaletteIndex(dst, s[i * 3], s[i * 3 + 1], s[i * 3 + 2]));
    } else if (m_bpp == 24) {
        r = tw::imaging::QuantizeRGB(s, m_width, m_height, d, dst.m_palette, dst.m_paletteSize);
        if (r != IMG_OK) {
            dst.Free();
            return r;
        }
    } else {
        dst.Free();
        return IMG_BAD_DEPTH;
    }
    FinishInto(*this, dst);
    return IMG_OK;
}

int CISImageEx::ConvertToGrayInto(CISImageEx& dst) const
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    if (&dst == this) {
        CISImageEx tmp;
        const int r = ConvertToGrayInto(tmp);
        if (r == IMG_OK)
            const_cast<CISImageEx&>(*this).TakeOver(tmp);
        return r;
    }
    if (m_bpp != 1 && m_bpp != 8 && m_bpp != 24 && m_bpp != 32)
        return IMG_BAD_DEPTH;
    int r = dst.Create(m_width, m_height, 8);
    if (r != IMG_OK)
        return r;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        const ImagePaletteEntry& e = m_palette[i];
        table[i] = uint8_t(int(0.299 * e.red + 0.587 * e.green + 0.114 * e.blue));
    }
    MapTo8Bit(*this, table, dst.m_pixels.get(), [](const uint8_t* p) {
        return uint8_t(int(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
    });
    GreyPalette(dst);
    FinishInto(*this, dst);
    return IMG_OK;
}

bool CISImageEx::IsTwoLevelWhite(uint8_t r, uint8_t g, uint8_t b, int threshold)
{
    // By brightness, so that a colour picture stays recognisable: pure blue
    // and red are dark, yellow and cyan light. Integer weights keep a grey at
    // its own value.
    return (299 * r + 587 * g + 114 * b + 500) / 1000 > threshold;
}

int CISImageEx::ConvertToTwoLevelInto(CISImageEx& dst, int threshold) const
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    if (&dst == this) {
        CISImageEx tmp;
        const int r = ConvertToTwoLevelInto(tmp, threshold);
        if (r == IMG_OK)
            const_cast<CISImageEx&>(*this).TakeOver(tmp);
        return r;
    }
    if (m_bpp != 1 && m_bpp != 8 && m_bpp != 24 && m_bpp != 32)
        return IMG_BAD_DEPTH;
    // A failed allocation is reported, not passed off as success.
    const int r = dst.Create(m_width, m_height, 8);
    if (r != IMG_OK)
        return r;
    uint8_t map[256];
    for (int i = 0; i < 256; ++i)
        map[i] = IsTwoLevelWhite(m_palette[i].red, m_palette[i].green, m_palette[i].blue, threshold) ? 1 : 0;
    MapTo8Bit(*this, map, dst.m_pixels.get(), [threshold](const uint8_t* p) {
        return uint8_t(IsTwoLevelWhite(p[0], p[1], p[2], threshold) ? 1 : 0);
    });
    TwoLevelPalette(dst);
    FinishInto(*this, dst);
    return IMG_OK;
}

int CISImageEx::ConvertTo1BitInto(CISImageEx& dst, int threshold, int method) const
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    if (&dst == this) {
        CISImageEx tmp;
        const int r = ConvertTo1BitInto(tmp, threshold, method);
        if (r == IMG_OK)
            const_cast<CISImageEx&>(*this).TakeOver(tmp);
        return r;
    }
    if (m_bpp == 1)
        return dst.Copy(*this);
    CISImageEx levels;   // 8-bit, one byte per pixel, 0 black / 1 white
    int r;
    if (m_bpp == 8 && method == 100) {
        r = ConvertToTwoLevelInto(levels, threshold);
    } else {
        // Grey, then a plain threshold (a threshold outside 1..255 means mid-grey).
        r = ConvertToGrayInto(levels);
        if (r == IMG_OK) {
            const int t = (threshold > 0 && threshold < 256) ? threshold : 128;
            uint8_t* p = levels.m_pixels.get();
            const size_t n = size_t(m_width) * m_height;
            for (size_t i = 0; i < n; ++i)
                p[i] = p[i] >= t ? 1 : 0;
        }
    }
    if (r != IMG_OK)
        return r;
    r = dst.Create(m_width, m_height, 1);
    if (r != IMG_OK)
        return r;
    const size_t row = dst.RowBytes();
    std::memset(dst.m_pixels.get(), 0, row * m_height);
    const uint8_t* l = levels.m_pixels.get();
    for (unsigned y = 0; y < m_height; ++y)
        for (unsigned x = 0; x < m_width; ++x)
            SetBit(dst.m_pixels.get() + row * y, x, l[size_t(y) * m_width + x]);
    TwoLevelPalette(dst);
    FinishInto(*this, dst);
    return IMG_OK;
}

int CISImageEx::SplitAlphaInto(CISImageEx& rgb, CISImageEx& alpha) const
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    if (m_bpp != 32)
        return IMG_BAD_DEPTH;
    if (&rgb == this || &alpha == this || &rgb == &alpha)
        return IMG_EMPTY_OR_UNKNOWN;
    int r = rgb.Create(m_width, m_height, 24);
    if (r != IMG_OK)
        return r;
    r = alpha.Create(m_width, m_height, 8);
    if (r != IMG_OK) {
        rgb.Free();
        return r;
    }
    const size_t n = size_t(m_width) * m_height;
    const uint8_t* s = m_pixels.get();
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(rgb.m_pixels.get() + i * 3, s + i * 4, 3);
        alpha.m_pixels[i] = s[i * 4 + 3];
    }
    rgb.m_paletteSize = 0;
    GreyPalette(alpha);
    FinishInto(*this, rgb);
    FinishInto(*this, alpha);
    return IMG_OK;
}

// ---------------------------------------------------------------------------
// Drawing

int CISImageEx::Draw(QPainter& p, const QPoint& topLeft) const
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    p.drawImage(topLeft, AsQImage());
    return IMG_OK;
}

int DrawRGB(QPainter& p, const uint8_t* rgb, int width, int height, int rowBytes, int x, int y)
{
    if (!rgb || width < 1 || height < 1 || rowBytes < width * 3)
        return IMG_EMPTY_OR_UNKNOWN;
    p.drawImage(QPoint(x, y), QImage(rgb, width, height, rowBytes, QImage::Format_RGB888));
    return IMG_OK;
}

int CISImageEx::DrawStripFrame(QPainter& p, const QPoint& topLeft, int index, int count) const
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    if (count < 1)   // no frames: nothing to divide the strip into
        return IMG_EMPTY_OR_UNKNOWN;
    const unsigned frameWidth = m_width / unsigned(count);
    if (frameWidth == 0)
        return IMG_OK;
    index = std::clamp(index, 0, count - 1);
    if (m_bpp == 1)
        index = 0;
    p.drawImage(topLeft, AsQImage(), QRect(int(unsigned(index) * frameWidth), 0, int(frameWidth), int(m_height)));
    return IMG_OK;
}

int CISImageEx::DrawRGBClipped(QPainter& p, int x, int y, int maxWidth, int maxHeight) const
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    const int cw = std::min(maxWidth, int(m_width));
    const int ch = std::min(maxHeight, int(m_height));
    if (cw < 1 || ch < 1)
        return IMG_OK;
    p.drawImage(QPoint(x, y), AsQImage(), QRect(0, 0, cw, ch));
    return IMG_OK;
}

int CISImageEx::StretchDraw(QPainter& p, const QRect& rect) const
{
    if (rect.width() < 10)
        return IMG_OK;
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    // A picture with alpha is drawn over what lies beneath, as its alpha says.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(rect, AsQImage());
    p.restore();
    return IMG_OK;
}

// ---------------------------------------------------------------------------
// Editing

namespace {
// The resampler's working buffer can be larger than the picture itself (a very
// thin picture stretched the other way); running out of memory fails the call.
bool ScaleSafely(const uint8_t* src, unsigned sw, unsigned sh, uint8_t* dst, unsigned nw, unsigned nh, unsigned bpp)
{
    try {
        tw::resample::ScaleBytes(src, sw, sh, dst, nw, nh, bpp);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}
} // namespace

QSize FitPictureWithin(int width, int height, int maxWidth, int maxHeight)
{
    if (width <= 0 || height <= 0)
        return QSize(std::max(0, width), std::max(0, height));
    const double ratio = double(height) / double(width);
    int w = std::min(width, std::max(1, maxWidth));
    int h = int(w * ratio);
    if (h > maxHeight) {
        h = std::max(1, maxHeight);
        w = int(h / ratio);
    }
    return QSize(std::max(1, w), std::max(1, h));
}

int CISImageEx::ScaleToFitFrom(const CISImageEx& src, unsigned maxWidth, unsigned maxHeight)
{
    if (src.IsEmpty() || maxWidth == 0 || maxHeight == 0)
        return IMG_EMPTY_OR_UNKNOWN;
    if (src.m_bpp != 24)
        return IMG_BAD_DEPTH;
    if (&src == this) {
        CISImageEx tmp;
        tmp.Copy(src);
        return ScaleToFitFrom(tmp, maxWidth, maxHeight);
    }
    const double r = double(src.m_height) / double(src.m_width);
    unsigned nw = maxWidth;
    unsigned nh = unsigned(double(maxWidth) * r);
    if (maxHeight < nh) {
        nw = unsigned(double(maxHeight) / r);
        nh = maxHeight;
    }
    nw = std::max(1u, nw);
    nh = std::max(1u, nh);
    const int res = Create(nw, nh, 24);
    if (res != IMG_OK)
        return res;
    if (!ScaleSafely(src.Pixels(), src.m_width, src.m_height, m_pixels.get(), nw, nh, 3)) {
        Free();
        return IMG_NO_MEMORY;
    }
    return IMG_OK;
}

int CISImageEx::CreateResized(const QSize& size, const CISImageEx& src)
{
    if (&src == this) {
        CISImageEx tmp;
        tmp.Copy(src);
        return CreateResized(size, tmp);
    }
    Free();
    if (src.IsEmpty() || size.width() < 1 || size.height() < 1)
        return IMG_EMPTY_OR_UNKNOWN;
    if (src.m_bpp != 24)
        return IMG_BAD_DEPTH;
    const int r = Create(unsigned(size.width()), unsigned(size.height()), 24);
    if (r != IMG_OK)
        return r;
    if (!ScaleSafely(src.Pixels(), src.m_width, src.m_height, m_pixels.get(), m_width, m_height, 3)) {
        Free();
        return IMG_NO_MEMORY;
    }
    return IMG_OK;
}

int CISImageEx::ResizeFrom(const CISImageEx& src, unsigned width, unsigned height, int method)
{
    if (src.IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    if (&src == this) {
        CISImageEx tmp;
        tmp.Copy(src);
        return ResizeFrom(tmp, width, height, method);
    }
    if (width == src.m_width && height == src.m_height)
        return Copy(src);
    int r = Create(width, height, src.m_bpp);
    if (r != IMG_OK) {
        Free();
        return r;
    }
    if (src.m_bpp == 24 || src.m_bpp == 32) {
        if (!ScaleSafely(src.Pixels(), src.m_width, src.m_height, m_pixels.get(), width, height,
                         unsigned(src.m_bpp / 8))) {
            Free();
            return IMG_NO_MEMORY;
        }
    } else {
        // Palette images keep their indices: nearest source pixel.
        const size_t srow = src.RowBytes(), drow = RowBytes();
        if (m_bpp == 1)
            std::memset(m_pixels.get(), 0, drow * height);
        for (unsigned y = 0; y < height; ++y) {
            const unsigned sy = unsigned(uint64_t(y) * src.m_height / height);
            const uint8_t* s = src.Pixels() + srow * sy;
            uint8_t* d = m_pixels.get() + drow * y;
            for (unsigned x = 0; x < width; ++x) {
                const unsigned sx = unsigned(uint64_t(x) * src.m_width / width);
                if (m_bpp == 8)
                    d[x] = s[sx];
                else
                    SetBit(d, x, GetBit(s, sx));
            }
        }
    }
    std::memcpy(m_palette, src.m_palette, sizeof(m_palette));
    m_paletteSize = src.m_paletteSize;
    m_typeCode = src.m_typeCode;
    m_readResX = std::trunc(src.m_readResX);
    m_readResY = std::trunc(src.m_readResY);
    m_readResUnit = src.m_readResUnit;
    return IMG_OK;
}

int CISImageEx::Resize(const QSize& size)
{
    if (size.width() < 1 || size.height() < 1)
        return IMG_EMPTY_OR_UNKNOWN;
    CISImageEx tmp;
    const int r = tmp.ResizeFrom(*this, unsigned(size.width()), unsigned(size.height()), 20);
    if (r != IMG_OK)
        return r;
    return TakeOver(tmp);
}

int CISImageEx::Crop(unsigned width, unsigned height)
{
    if (IsEmpty())
        return IMG_OK;
    const unsigned w = std::min(width, m_width);
    const unsigned h = std::min(height, m_height);
    if (w < 1 || h < 1)
        return IMG_NO_FILE;
    if (w == m_width && h == m_height)
        return IMG_OK;
    // Rows are copied at the image's own depth (a 32-bit picture keeps its alpha).
    CISImageEx tmp;
    int r = tmp.Create(w, h, m_bpp);
    if (r != IMG_OK)
        return r;
    const size_t srow = RowBytes(), drow = tmp.RowBytes();
    for (unsigned y = 0; y < h; ++y) {
        const uint8_t* s = m_pixels.get() + srow * y;
        uint8_t* d = tmp.m_pixels.get() + drow * y;
        if (m_bpp == 1) {
            std::memset(d, 0, drow);
            for (unsigned x = 0; x < w; ++x)
                SetBit(d, x, GetBit(s, x));
        } else {
            std::memcpy(d, s, drow);
        }
    }
    tmp.CopyAttributes(*this);
    tmp.m_paletteSize = m_paletteSize;
    return TakeOver(tmp);
}

int CISImageEx::Sharpen()
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    bool ok = m_bpp == 24 || m_bpp == 32;
    if (m_bpp == 8 && m_paletteSize == 256) {
        ok = true;
        for (int i = 0; i < 256 && ok; ++i)
            ok = m_palette[i].red == i && m_palette[i].green == i;
    }
    if (!ok)
        return IMG_BAD_DEPTH;
    const size_t b = size_t(m_bpp / 8);
    const size_t row = RowBytes();
    const int colourChannels = m_bpp == 8 ? 1 : 3;
    std::shared_ptr<uint8_t[]> out = NewPixels(ByteSize());
    if (!out)
        return IMG_NO_MEMORY;
    std::memcpy(out.get(), m_pixels.get(), ByteSize());
    const uint8_t* s = m_pixels.get();
    // Unsharp mask over the 3x3 neighbourhood, edges clamped.
    const double amount = 0.6;
    for (unsigned y = 0; y < m_height; ++y) {
        for (unsigned x = 0; x < m_width; ++x) {
            for (int c = 0; c < colourChannels; ++c) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    const unsigned yy = unsigned(std::clamp(int(y) + dy, 0, int(m_height) - 1));
                    for (int dx = -1; dx <= 1; ++dx) {
                        const unsigned xx = unsigned(std::clamp(int(x) + dx, 0, int(m_width) - 1));
                        sum += s[row * yy + xx * b + size_t(c)];
                    }
                }
                const double v = s[row * y + x * b + size_t(c)];
                out[row * y + x * b + size_t(c)] = Clamp8(v + amount * (v - sum / 9.0));
            }
        }
    }
    m_pixels = std::move(out);
    m_kept.reset();
    Changed();
    return IMG_OK;
}

int CISImageEx::DrawUnavailableText(int left, int top)
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    // The text is rendered as coverage, then written in white (or the palette's
    // closest entry to white) at the image's own depth.
    QImage mask(int(m_width), int(m_height), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return IMG_NO_MEMORY;
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(QPoint(left, top), QPoint(int(m_width) - 2, int(m_height) - 2)),
                   Qt::AlignLeft | Qt::AlignTop, QStringLiteral("File Unavailable"));
    }
    const int whiteIndex = m_bpp <= 8 ? ClosestPaletteIndex(*this, 255, 255, 255) : 0;
    const size_t row = RowBytes();
    for (unsigned y = 0; y < m_height; ++y) {
        const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(int(y)));
        uint8_t* d = Pixels() + row * y;
        for (unsigned x = 0; x < m_width; ++x) {
            const int a = qAlpha(m[x]);
            if (a == 0)
                continue;
            if (m_bpp == 1) {
                if (a > 127)
                    SetBit(d, x, whiteIndex);
            } else if (m_bpp == 8) {
                if (a > 127)
                    d[x] = uint8_t(whiteIndex);
            } else {
                const size_t b = size_t(m_bpp / 8);
                for (int c = 0; c < 3; ++c)
                    d[x * b + size_t(c)] = uint8_t((d[x * b + size_t(c)] * (255 - a) + 255 * a) / 255);
                if (b == 4)
                    d[x * 4 + 3] = std::max<uint8_t>(d[x * 4 + 3], uint8_t(a));
            }
        }
    }
    return IMG_OK;
}

int CISImageEx::Fill(uint32_t colorref)
{
    if (IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    const uint8_t r = uint8_t(colorref & 0xFF), g = uint8_t((colorref >> 8) & 0xFF),
                  b = uint8_t((colorref >> 16) & 0xFF);
    const size_t n = size_t(m_width) * m_height;
    uint8_t* d = Pixels();
    switch (m_bpp) {
    case 1: std::memset(d, colorref ? 0xFF : 0x00, ByteSize()); break;
    case 8: std::memset(d, ClosestPaletteIndex(*this, r, g, b), n); break;
    case 24:
        for (size_t i = 0; i < n; ++i) {
            d[i * 3] = r;
            d[i * 3 + 1] = g;
            d[i * 3 + 2] = b;
        }
        break;
    case 32:
        for (size_t i = 0; i < n; ++i) {
            d[i * 4] = r;
            d[i * 4 + 1] = g;
            d[i * 4 + 2] = b;
            d[i * 4 + 3] = 255;
        }
        break;
    default: return IMG_BAD_DEPTH;
    }
    return IMG_OK;
}

int CISImageEx::AlphaBlendAt(const CISImageEx& src, int x, int y, double opacity)
{
    if (IsEmpty() || src.IsEmpty())
        return IMG_EMPTY_OR_UNKNOWN;
    if ((m_bpp != 24 && m_bpp != 32) || (src.m_bpp != 24 && src.m_bpp != 32))
        return IMG_BAD_DEPTH;
    if (&src == this)
        return IMG_OK;
    opacity = std::clamp(opacity, 0.0, 1.0);
    const size_t db = size_t(m_bpp / 8), sb = size_t(src.m_bpp / 8);
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min<int64_t>(int64_t(m_width), int64_t(x) + src.m_width);
    const int y1 = std::min<int64_t>(int64_t(m_height), int64_t(y) + src.m_height);
    for (int yy = y0; yy < y1; ++yy) {
        const uint8_t* s = src.Pixels() + src.RowBytes() * size_t(yy - y);
        uint8_t* d = Pixels() + RowBytes() * size_t(yy);
        for (int xx = x0; xx < x1; ++xx) {
            const uint8_t* sp = s + size_t(xx - x) * sb;
            uint8_t* dp = d + size_t(xx) * db;
            const double a = (sb == 4 ? sp[3] / 255.0 : 1.0) * opacity;
            for (int c = 0; c < 3; ++c)
                dp[c] = Clamp8(sp[c] * a + dp[c] * (1.0 - a));
            if (db == 4)
                dp[3] = Clamp8(255.0 * (a + dp[3] / 255.0 * (1.0 - a)));
        }
    }
    return IMG_OK;
}
