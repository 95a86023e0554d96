#include "imaging/ImageCollection.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <vector>
#include <cstring>
#include <new>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <png.h>

#include "imaging/ImagingInternal.h"
#include "imaging/PngRowReader.h"
#include "platform/Archive.h"
#include "platform/Cores.h"
#include "platform/LargePages.h"

namespace tw::imaging {

namespace {
thread_local uint64_t t_blockEncodes = 0;
} // namespace

uint64_t BlockEncodesOnThisThreadForTests()
{
    return t_blockEncodes;
}

bool EncodeBlockPng(const uint8_t* pixels, unsigned width, unsigned height, int bytesPerPixel, std::string& out)
{
    ++t_blockEncodes;
    out.clear();
    if (!pixels || width == 0 || height == 0 || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return false;
    QImage view(pixels, int(width), int(height), qsizetype(width) * bytesPerPixel,
                bytesPerPixel == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage img = view.copy();   // detached, so no resolution or text travels with it
    if (img.isNull())
        return false;
    img.setDotsPerMeterX(0);
    img.setDotsPerMeterY(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&buffer, "png");
    writer.setQuality(80);   // light deflate: photos barely shrink further at higher levels
    if (!writer.write(img) || bytes.isEmpty())
        return false;
    out.assign(bytes.constData(), size_t(bytes.size()));
    // The writer adds a resolution chunk of its own; the block carries none.
    size_t pos = 8;
    while (pos + 12 <= out.size()) {
        const uint32_t len = (uint32_t(uint8_t(out[pos])) << 24) | (uint32_t(uint8_t(out[pos + 1])) << 16) |
                             (uint32_t(uint8_t(out[pos + 2])) << 8) | uint32_t(uint8_t(out[pos + 3]));
        if (len > out.size() - pos - 12)
            break;
        if (out.compare(pos + 4, 4, "pHYs") == 0) {
            out.erase(pos, size_t(len) + 12);
            continue;
        }
        pos += size_t(len) + 12;
    }
    return true;
}

namespace {

struct PngSource {
    const char* data;
    size_t size;
    size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t n)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > source->size - source->at)
        png_error(png, "the picture data end too soon");
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// An error ends the decode quietly (DecodePngRows sees false).
[[noreturn]] void EndPngDecode(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Sets the library up for a block's PNG: its size must be width x height,
// and any PNG becomes 8-bit R,G,B or R,G,B,A of rows width * bytesPerPixel
// long. False when it is not so. Called after setjmp.
bool StartPngRows(png_structp png, png_infop info, PngSource* source, unsigned width, unsigned height,
                  int bytesPerPixel, bool interlaceHandling)
{
    png_set_read_fn(png, source, &ReadPngBytes);
    // Nothing in the stream may make the library allocate more than the
    // picture and a little: sizes, ancillary chunks and their count.
    png_set_user_limits(png, width, height);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_chunk_cache_max(png, 256);
    // Every chunk's CRC-32 is checked, the picture data's too: the zlib
    // stream's own Adler-32 over the same data, inflated, would only repeat it.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
        return false;
    const int colour = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    if (bytesPerPixel == 4 && !alpha)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    else if (bytesPerPixel == 3 && alpha)
        png_set_strip_alpha(png);
    if (interlaceHandling)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == png_size_t(width) * png_size_t(bytesPerPixel);
}

// The decoding itself, with nothing but plain data between setjmp and the
// library's jump back on an error.
bool DecodePngRows(png_structp png, png_infop info, PngSource* source, unsigned width, unsigned height,
                   int bytesPerPixel, png_bytep* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (!StartPngRows(png, info, source, width, height, bytesPerPixel, true))
        return false;
    png_read_image(png, rows);
    return true;
}

// What a scaled read keeps while it goes: one source row, the sums of each
// source column down the rows of the output row being made, and how many
// source columns each output column covers.
struct ScaledRows {
    std::vector<png_byte> row;
    std::vector<png_byte> rowAbove;   // the row before `row`, when the rows are read without libpng
    std::vector<uint32_t> columns;    // source x * channels + c -> sum down the rows so far
    std::vector<uint32_t> across;     // output x -> source columns it covers
};

// Output row or column i of n covers source [first(i), first(i + 1)) of m.
inline uint64_t FirstCovered(uint64_t i, uint64_t m, uint64_t n)
{
    return i * m / n;
}

// Up to this many source pixels an output pixel's sums fit 32 bits and are
// divided by multiplying (with the half added for rounding, 255.5 * 2^24 <
// 2^32).
constexpr uint64_t kMostCoveredFor32Bits = uint64_t(1) << 24;

// (sum + n / 2) / n for the sums of n pixels (sum <= 255 n, n up to
// kMostCoveredFor32Bits), without a division: with c = 2^56 / n rounded up,
// c * n = 2^56 + e with e < n, so c * x / 2^56 exceeds x / n by e x / (n 2^56),
// less than 1 / n while e x < 2^56 (x < 2^32, e < 2^24), and has the same
// whole part; and c * x <= 255.5 * 2^56 + 255.5 n stays within 64 bits.
struct RoundedQuotient {
    uint64_t c = 0;
    uint32_t half = 0;
    explicit RoundedQuotient(uint64_t n) : c(((uint64_t(1) << 56) + n - 1) / n), half(uint32_t(n / 2)) {}
    uint8_t operator()(uint32_t sum) const { return uint8_t((c * (sum + half)) >> 56); }
};

// Adds a source row to the column sums (first: sets them), in runs of a fixed
// length the compiler turns into vector instructions.
void AddToColumns(const png_byte* __restrict row, size_t n, bool first, uint32_t* __restrict columns)
{
    constexpr size_t kRun = 32;
    size_t i = 0;
    if (first) {
        for (; i + kRun <= n; i += kRun)
            for (size_t k = 0; k < kRun; ++k)
                columns[i + k] = row[i + k];
        for (; i < n; ++i)
            columns[i] = row[i];
    } else {
        for (; i + kRun <= n; i += kRun)
            for (size_t k = 0; k < kRun; ++k)
                columns[i + k] += row[i + k];
        for (; i < n; ++i)
            columns[i] += row[i];
    }
}

// Writes an output row from the column sums of the rows it covers: each
// pixel the rounded mean of the source pixels it covers. An output column
// covers `fewer` source columns or one more (first(i) steps by the whole
// part of m / n or by one more); the column sums end with zeros, so the one
// more can be added as that count times the next pixel.
template <int C, class Sum>
void FinishRow(const uint32_t* columns, const uint32_t* across, unsigned outWidth, uint32_t fewer, uint64_t rows,
               uint8_t* o)
{
    if constexpr (sizeof(Sum) == 4) {
        // A pixel's sums side by side, four lanes (the fourth unused for
        // R,G,B, read from the next pixel or the zeros at the end).
        using Lanes = uint32_t __attribute__((vector_size(16)));
        const auto load = [](const uint32_t* p) {
            Lanes v;
            std::memcpy(&v, p, sizeof v);
            return v;
        };
        const RoundedQuotient byFewer(uint64_t(fewer) * rows), byMore(uint64_t(fewer + 1) * rows);
        for (unsigned ox = 0; ox < outWidth; ++ox, o += C) {
            Lanes t = load(columns);
            columns += C;
            for (uint32_t k = 1; k < fewer; ++k, columns += C)
                t += load(columns);
            const uint32_t more = across[ox] - fewer;   // 0 or 1
            t += load(columns) & (Lanes{} - more);
            columns += C * more;
            const RoundedQuotient& q = more ? byMore : byFewer;
            o[0] = q(t[0]);
            o[1] = q(t[1]);
            o[2] = q(t[2]);
            if constexpr (C == 4)
                o[3] = q(t[3]);
        }
    } else {
        for (unsigned ox = 0; ox < outWidth; ++ox, o += C) {
            Sum t[C] = {};
            for (uint32_t k = 0; k < across[ox]; ++k, columns += C)
                for (int c = 0; c < C; ++c)
                    t[c] += columns[c];
            const uint64_t n = std::max<uint64_t>(1, uint64_t(across[ox]) * rows);
            for (int c = 0; c < C; ++c)
                o[c] = uint8_t((t[c] + n / 2) / n);
        }
    }
}

// Takes a picture's rows in order and writes each output row once the rows
// it covers are summed.
class RowShrinker {
public:
    RowShrinker(unsigned width, unsigned height, int bytesPerPixel, unsigned outWidth, unsigned outHeight,
                ScaledRows* rows, uint8_t* out)
        : m_height(height), m_outHeight(outHeight), m_outWidth(outWidth), m_channels(size_t(bytesPerPixel)),
          m_rowBytes(size_t(width) * size_t(bytesPerPixel)), m_fewer(uint32_t(width / outWidth)), m_rows(rows),
          m_out(out), m_nextOutRow(FirstCovered(1, height, outHeight))
    {
        // The most source pixels one output pixel covers.
        const bool narrow =
            (uint64_t(width / outWidth) + 1) * (uint64_t(height / outHeight) + 1) <= kMostCoveredFor32Bits;
        if (bytesPerPixel == 3)
            m_finish = narrow ? &FinishRow<3, uint32_t> : &FinishRow<3, uint64_t>;
        else
            m_finish = narrow ? &FinishRow<4, uint32_t> : &FinishRow<4, uint64_t>;
    }

    // Source row y (the rows come in order). False once every output row is
    // written.
    bool add(unsigned y, const png_byte* row)
    {
        AddToColumns(row, m_rowBytes, m_rowsSummed == 0, m_rows->columns.data());
        ++m_rowsSummed;
        if (y + 1 < m_nextOutRow && y + 1 < m_height)
            return true;
        m_finish(m_rows->columns.data(), m_rows->across.data(), m_outWidth, m_fewer, m_rowsSummed,
                 m_out + size_t(m_outY) * m_outWidth * m_channels);
        m_rowsSummed = 0;
        if (++m_outY >= m_outHeight)
            return false;
        m_nextOutRow = FirstCovered(m_outY + 1, m_height, m_outHeight);
        return true;
    }

    bool whole() const { return m_outY == m_outHeight; }

private:
    using Finish = void (*)(const uint32_t*, const uint32_t*, unsigned, uint32_t, uint64_t, uint8_t*);
    unsigned m_height, m_outHeight, m_outWidth;
    size_t m_channels, m_rowBytes;
    uint32_t m_fewer;
    ScaledRows* m_rows;
    uint8_t* m_out;
    Finish m_finish = nullptr;
    uint32_t m_outY = 0;
    uint64_t m_nextOutRow;
    uint64_t m_rowsSummed = 0;
};

// Every row, read by libpng one at a time into the output rows they fall in.
// Kept out of the function that sets the jump, so that none of its variables
// live across it; nothing here needs undoing when the library jumps back.
[[gnu::noinline]] ScaledPng ScaleAllRows(png_structp png, unsigned width, unsigned height, int bytesPerPixel,
                                         unsigned outWidth, unsigned outHeight, ScaledRows* rows, uint8_t* out)
{
    RowShrinker shrinker(width, height, bytesPerPixel, outWidth, outHeight, rows, out);
    for (unsigned y = 0; y < height; ++y) {
        png_read_row(png, rows->row.data(), nullptr);
        if (!shrinker.add(y, rows->row.data()))
            break;
    }
    return shrinker.whole() ? ScaledPng::Read : ScaledPng::Damaged;
}

// The rows of a PNG the reader of our own blocks takes, each unfiltered into
// one of two row buffers in turn and summed.
class ShrinkingSink : public PngRowSink {
public:
    ShrinkingSink(RowShrinker& shrinker, ScaledRows& rows) : m_shrinker(shrinker), m_rows(rows) {}
    uint8_t* rowBuffer(unsigned y) override { return (y % 2 ? m_rows.rowAbove : m_rows.row).data(); }
    bool rowDone(unsigned y) override
    {
        m_shrinker.add(y, rowBuffer(y));
        return true;
    }

private:
    RowShrinker& m_shrinker;
    ScaledRows& m_rows;
};

// The rows of such a PNG unfiltered straight into the picture's buffer.
class WholeSink : public PngRowSink {
public:
    WholeSink(uint8_t* out, size_t rowBytes) : m_out(out), m_rowBytes(rowBytes) {}
    uint8_t* rowBuffer(unsigned y) override { return m_out + m_rowBytes * y; }
    bool rowDone(unsigned) override { return true; }

private:
    uint8_t* m_out;
    size_t m_rowBytes;
};

ScaledPng DecodePngScaledRows(png_structp png, png_infop info, PngSource* source, unsigned width, unsigned height,
                              int bytesPerPixel, unsigned outWidth, unsigned outHeight, ScaledRows* rows,
                              uint8_t* out)
{
    if (setjmp(png_jmpbuf(png)))
        return ScaledPng::Damaged;
    if (!StartPngRows(png, info, source, width, height, bytesPerPixel, false))
        return ScaledPng::Damaged;
    // The passes of an interlaced picture each cover the whole of it: it
    // cannot be read a row at a time.
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return ScaledPng::Interlaced;
    return ScaleAllRows(png, width, height, bytesPerPixel, outWidth, outHeight, rows, out);
}

} // namespace

ScaledPng DecodeBlockPngScaled(const char* data, size_t size, unsigned width, unsigned height, int bytesPerPixel,
                               unsigned outWidth, unsigned outHeight, uint8_t* out, PngDecoder decoder)
{
    if (!data || size == 0 || !out || width == 0 || height == 0 || outWidth == 0 || outHeight == 0 ||
        outWidth > width || outHeight > height || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return ScaledPng::Damaged;
    // The sums down a column are of 32 bits: far more rows to one output row
    // than a stored picture may have.
    if (uint64_t(height / outHeight) + 1 > UINT32_MAX / 255)
        return ScaledPng::Damaged;
    ScaledRows rows;
    try {
        rows.row.resize(size_t(width) * size_t(bytesPerPixel));
        // Two pixels of zeros past the end (FinishRow reads one and a lane).
        rows.columns.assign((size_t(width) + 2) * size_t(bytesPerPixel), 0);
        rows.across.assign(outWidth, 0);
    } catch (const std::bad_alloc&) {
        return ScaledPng::Damaged;
    }
    for (unsigned ox = 0; ox < outWidth; ++ox)
        rows.across[ox] = uint32_t(FirstCovered(ox + 1, width, outWidth) - FirstCovered(ox, width, outWidth));
    if (decoder == PngDecoder::Fastest) {
        try {
            rows.rowAbove.resize(rows.row.size());
        } catch (const std::bad_alloc&) {
            return ScaledPng::Damaged;
        }
        RowShrinker shrinker(width, height, bytesPerPixel, outWidth, outHeight, &rows, out);
        ShrinkingSink sink(shrinker, rows);
        const tw::PrefaultAhead prefault(out, size_t(outWidth) * outHeight * size_t(bytesPerPixel));
        switch (readPngRows(data, size, width, height, bytesPerPixel, sink)) {
        case PngRows::Read:
            return shrinker.whole() ? ScaledPng::Read : ScaledPng::Damaged;
        case PngRows::Damaged:
            return ScaledPng::Damaged;
        case PngRows::NotHandled:
            break;   // libpng reads it
        }
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &EndPngDecode, &IgnorePngWarning);
    if (!png)
        return ScaledPng::Damaged;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return ScaledPng::Damaged;
    }
    PngSource source{data, size, 0};
    const ScaledPng result =
        DecodePngScaledRows(png, info, &source, width, height, bytesPerPixel, outWidth, outHeight, &rows, out);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

bool DecodeBlockPng(const char* data, size_t size, unsigned width, unsigned height, int bytesPerPixel,
                    uint8_t* out, PngDecoder decoder)
{
    if (!data || size == 0 || !out || width == 0 || height == 0 || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return false;
    // The rows are decoded straight into the picture's buffer: reading a
    // block takes no memory beyond the picture it gives.
    const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
    if (decoder == PngDecoder::Fastest) {
        WholeSink sink(out, rowBytes);
        const tw::PrefaultAhead prefault(out, rowBytes * height);
        switch (readPngRows(data, size, width, height, bytesPerPixel, sink)) {
        case PngRows::Read:
            return true;
        case PngRows::Damaged:
            return false;
        case PngRows::NotHandled:
            break;   // libpng reads it
        }
    }
    std::vector<png_bytep> rows;
    try {
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (unsigned y = 0; y < height; ++y)
        rows[y] = out + rowBytes * y;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &EndPngDecode, &IgnorePngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{data, size, 0};
    const bool ok = DecodePngRows(png, info, &source, width, height, bytesPerPixel, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

} // namespace tw::imaging

// ---------------------------------------------------------------------------
// Image block

namespace {

// The largest expansion of deflate: 258-byte matches in 2 bits, ~1032 to 1.
constexpr uint64_t kMaxDeflateRatio = 1032;

// The picture sizes a block may hold: what is stored must load back.
bool BlockSizeFits(uint64_t w, uint64_t h)
{
    return w > 0 && h > 0 && w <= tw::imaging::kMaxImageSide && h <= tw::imaging::kMaxImageSide &&
           w * h <= tw::imaging::kMaxBlockArea;
}

// Identities are never given twice while the program runs.
std::atomic<uint64_t> g_nextIdentity{1};

} // namespace

uint64_t CISImageEx::StoredIdentity() const
{
    if (IsEmpty())
        return 0;
    if (m_identity == 0)
        m_identity = g_nextIdentity.fetch_add(1, std::memory_order_relaxed);
    return m_identity;
}

// The block the encoding of a snapshot leaves for the picture it was taken
// of: the snapshot is encoded on a worker while the picture stays with its
// owner.
struct CISImageEx::EncodedSlot {
    std::mutex mutex;
    std::shared_ptr<const KeptBlock> block;
};

std::shared_ptr<const CISImageEx::KeptBlock> CISImageEx::BlockToStore() const
{
    if (m_kept)
        return m_kept;
    if (m_stored)
        return m_stored;
    if (m_slot) {
        std::lock_guard lock(m_slot->mutex);
        return m_slot->block;
    }
    return nullptr;
}

bool CISImageEx::KeepsStoredBlock() const
{
    return !m_kept && BlockToStore() != nullptr;
}

void CISImageEx::Serialize(tw::ArchiveWriter& ar) const
{
    if (IsEmpty()) {
        ar.writeI32(0);
        ar.writeI32(-1);
        return;
    }
    if (ar.identifying()) {
        // Which picture, not its bytes: nothing is encoded to tell.
        ar.writeI32(1);
        ar.writeU64(StoredIdentity());
        ar.writeI32(-1);
        return;
    }
    // A block that was not decoded, or read smaller, goes back as it came;
    // so does the block of a picture read whole and not changed since.
    // So does the block a deferred store of the same pixels encoded. A
    // deferring writer copies its bytes only as it finishes, if at all.
    if (const std::shared_ptr<const KeptBlock> block = BlockToStore()) {
        ar.writeI32(1);
        ar.writeI32(block->width);
        ar.writeI32(block->height);
        ar.writeI32(block->bytesPerPixel);
        ar.writeI32(int32_t(block->png.size()));
        ar.writeShared(block, block->png);
        ar.writeI32(-1);
        return;
    }
    if (ar.deferring()) {
        // Encoded later from a snapshot that shares the pixels: a change made
        // meanwhile gives this image a buffer of its own first. The block
        // it is encoded to is kept for the next store of the same pixels.
        if (!m_slot)
            m_slot = std::make_shared<EncodedSlot>();
        auto snapshot = std::make_shared<CISImageEx>();
        snapshot->ShareFrom(*this);
        ar.writeLater([snapshot](tw::ArchiveWriter& out) { snapshot->Serialize(out); });
        return;
    }
    if (!BlockSizeFits(m_width, m_height))
        throw tw::ArchiveError("The picture is too large to be stored.");
    // 1-bit and 8-bit pictures are stored as 24-bit so that they load back.
    const CISImageEx* src = this;
    CISImageEx converted;
    if (m_bpp != 24 && m_bpp != 32) {
        if (ConvertTo24BitInto(converted) != IMG_OK)
            throw tw::ArchiveError("The picture could not be stored.");
        src = &converted;
    }
    const int bytesPerPixel = src->m_bpp / 8;
    std::string png;
    if (!tw::imaging::EncodeBlockPng(src->Pixels(), src->m_width, src->m_height, bytesPerPixel, png))
        throw tw::ArchiveError("The picture could not be encoded.");
    if (png.size() > size_t(INT32_MAX))
        throw tw::ArchiveError("The picture is too large to be stored.");
    ar.writeI32(1);
    ar.writeI32(int32_t(src->m_width));
    ar.writeI32(int32_t(src->m_height));
    ar.writeI32(bytesPerPixel);
    ar.writeI32(int32_t(png.size()));
    ar.writeBytes(png);
    ar.writeI32(-1);
    if (m_slot) {
        auto made = std::make_shared<KeptBlock>();
        made->width = int32_t(src->m_width);
        made->height = int32_t(src->m_height);
        made->bytesPerPixel = bytesPerPixel;
        auto bytes = std::make_shared<const std::string>(std::move(png));
        made->png = *bytes;
        made->bytes = std::move(bytes);
        std::lock_guard lock(m_slot->mutex);
        m_slot->block = std::move(made);
    }
}

CISImageEx::KeptReason CISImageEx::PlaceholderReason() const
{
    return m_kept ? m_kept->reason : KeptReason::Damaged;
}

uint64_t CISImageEx::StoredPixels() const
{
    if (m_kept)
        return m_kept->width > 0 && m_kept->height > 0 ? uint64_t(m_kept->width) * uint64_t(m_kept->height) : 0;
    return IsEmpty() ? 0 : uint64_t(m_width) * uint64_t(m_height);
}

int CISImageEx::StoredWidth() const
{
    return m_kept ? m_kept->width : int(m_width);
}

int CISImageEx::StoredHeight() const
{
    return m_kept ? m_kept->height : int(m_height);
}

void CISImageEx::KeepBlock(std::shared_ptr<const KeptBlock> block)
{
    // One grey picture with a dark frame and a cross, shared by every
    // placeholder (a change to one gives it a copy of its own).
    constexpr unsigned kSide = 48;
    static const std::shared_ptr<uint8_t[]> kPlaceholder = [] {
        std::shared_ptr<uint8_t[]> p(new uint8_t[kSide * kSide * 3]);
        for (unsigned y = 0; y < kSide; ++y) {
            for (unsigned x = 0; x < kSide; ++x) {
                const bool frame = x < 2 || y < 2 || x >= kSide - 2 || y >= kSide - 2;
                const bool cross = x + 1 >= y && x <= y + 1 ? true : (x + y + 2 >= kSide && x + y <= kSide);
                const uint8_t v = frame ? 0x60 : cross ? 0x90 : 0xD0;
                std::memset(p.get() + (size_t(y) * kSide + x) * 3, v, 3);
            }
        }
        return p;
    }();
    Free();
    m_pixels = kPlaceholder;
    m_width = m_height = kSide;
    m_bpp = 24;
    m_paletteSize = 0;
    m_bAlpha = false;
    m_kept = std::move(block);
}

namespace {

// An image block read from the archive, its PNG not yet decoded. A block
// kept as it was (damaged, or past the budget) carries its bytes instead.
struct PendingBlock {
    bool present = false;
    int32_t w = 0, h = 0, b = 0;
    std::string_view png;
    std::shared_ptr<const std::string> file;   // the bytes png lies in, when the reader shares them
    std::shared_ptr<CISImageEx::KeptBlock> kept;
};

// Whether a block kept as it came keeps the file's bytes rather than a copy
// of itself (see KeptFrom).
bool KeepsFileBytes(const PendingBlock& p, CISImageEx::KeptReason reason)
{
    return p.file && (reason == CISImageEx::KeptReason::Scaled || reason == CISImageEx::KeptReason::TooLarge ||
                      p.png.size() >= p.file->size() / 2);
}

std::shared_ptr<CISImageEx::KeptBlock> KeptFrom(const PendingBlock& p, CISImageEx::KeptReason reason)
{
    auto kept = std::make_shared<CISImageEx::KeptBlock>();
    kept->width = p.w;
    kept->height = p.h;
    kept->bytesPerPixel = p.b;
    kept->reason = reason;
    // A picture read smaller, one the memory left no room for, and a block
    // that is most of its file, keep the file's bytes, which are in memory
    // anyway, rather than a second copy of the block: the picture is read
    // from them where they lie, and what it holds afterwards is no more than
    // its read held. Another block is copied, so that a grey placeholder
    // does not keep the rest of the file in memory.
    if (KeepsFileBytes(p, reason)) {
        kept->bytes = p.file;
        kept->png = p.png;
        return kept;
    }
    // A large copy is written in 2 MB pages where the system offers them.
    auto copy = std::make_shared<std::string>();
    copy->reserve(p.png.size());
    tw::adviseLargePages(copy->data(), copy->capacity());
    copy->assign(p.png.data(), p.png.size());
    kept->png = *copy;
    kept->bytes = std::move(copy);
    return kept;
}

PendingBlock ReadBlock(tw::ArchiveReader& ar)
{
    PendingBlock p;
    const int32_t present = ar.readI32();
    if (present != 0) {
        p.present = true;
        p.w = ar.readI32();
        p.h = ar.readI32();
        p.b = ar.readI32();
        const int32_t n = ar.readI32();
        if (n < 0)
            throw tw::ArchiveError("Corrupt image block.");   // what follows cannot be found
        p.png = ar.view(size_t(n));   // throws when the archive is short
        p.file = ar.sharedBytes();
        // Nothing is allocated for a picture the header or the bytes present
        // cannot stand for: such a block is damaged and kept as it is. Deflate
        // expands at most 1032 to 1, so fewer bytes than the filtered rows
        // need mean the picture is missing or cut short.
        const bool headerFits =
            (p.b == 3 || p.b == 4) && p.w > 0 && p.h > 0 && BlockSizeFits(uint64_t(p.w), uint64_t(p.h));
        const uint64_t rows = headerFits ? uint64_t(p.h) * (uint64_t(p.w) * uint64_t(p.b) + 1) : 0;
        if (!headerFits || rows > uint64_t(n) * kMaxDeflateRatio)
            p.kept = KeptFrom(p, CISImageEx::KeptReason::Damaged);
        // Each picture is paid for from the file's budget before it is
        // decoded; one the budget has no room for is kept undecoded.
        else if (!ar.spendPixels(uint64_t(p.w) * uint64_t(p.h)))
            p.kept = KeptFrom(p, CISImageEx::KeptReason::OverBudget);
    }
    ar.readI32();   // end marker, value not checked
    return p;
}

} // namespace

struct ImageBlockAccess {
    // What a file's read holds beside its pictures: the file's bytes, which
    // the reader shares with the blocks (they stay in memory while it is
    // read, and with a picture read smaller, kept to store it), or the
    // blocks' own bytes when it does not share them.
    static uint64_t HeldBytes(const tw::ArchiveReader& ar, uint64_t blockBytes)
    {
        return ar.sharedBytes() ? uint64_t(ar.sharedBytes()->size()) : blockBytes;
    }

    // The memory left for the next pictures of a file beside what its read
    // holds: the pictures of one file are held to the one memory a picture
    // file is held to, with its bytes. The reader counts what the pictures
    // read through it before hold, whichever part of the file they are in.
    static uint64_t Room(const tw::ArchiveReader& ar, uint64_t blockBytes)
    {
        const uint64_t memory = tw::imaging::PictureReadMemory();
        const uint64_t file = HeldBytes(ar, blockBytes);
        const uint64_t held = file > UINT64_MAX - ar.pictureBytes() ? UINT64_MAX : file + ar.pictureBytes();
        return held < memory ? memory - held : 0;
    }

    // The bytes the block of a picture read smaller copies (none when it
    // keeps the file's bytes).
    static uint64_t CopyBytes(const PendingBlock& p)
    {
        return KeepsFileBytes(p, CISImageEx::KeptReason::Scaled) ? 0 : uint64_t(p.png.size());
    }

    // What a picture read from ar holds once read: its pixels (a grey
    // placeholder's are shared by all) and the copy of a block it keeps.
    static uint64_t HeldBy(const CISImageEx& img, const tw::ArchiveReader& ar)
    {
        uint64_t bytes = 0;
        if (!img.m_kept || img.m_kept->reason == CISImageEx::KeptReason::Scaled)
            bytes += uint64_t(img.ByteSize());
        if (img.m_kept && img.m_kept->bytes != ar.sharedBytes())
            bytes += uint64_t(img.m_kept->png.size());
        return bytes;
    }

    // The size a block is read at within room: whole when it fits, else
    // the largest in its proportions that does; 0 x 0 for none.
    static tw::imaging::ReadSize SizeWithin(const PendingBlock& p, uint64_t room)
    {
        return tw::imaging::PictureReadSize(uint64_t(p.w), uint64_t(p.h), unsigned(p.b), Beside(room));
    }

    // A picture read smaller keeps its block: a copy of the block takes
    // its part of the room before the picture does.
    static uint64_t RoomBesideCopy(const PendingBlock& p, uint64_t room)
    {
        const uint64_t copy = CopyBytes(p);
        return room > copy ? room - copy : 0;
    }

    // What the picture a block gives within room holds: its pixels, and the
    // copy of its block when it is read smaller (0 for none).
    static uint64_t BytesWithin(const PendingBlock& p, uint64_t room)
    {
        if (!p.present || p.kept)
            return 0;
        if (tw::imaging::FitsPictureRead(uint64_t(p.w), uint64_t(p.h), unsigned(p.b), Beside(room)))
            return uint64_t(p.w) * uint64_t(p.h) * uint64_t(p.b);
        const tw::imaging::ReadSize size = SizeWithin(p, RoomBesideCopy(p, room));
        return uint64_t(size.width) * size.height * uint64_t(p.b) + CopyBytes(p);
    }

    // A picture given room is read as if the rest of the memory were held beside it.
    static uint64_t Beside(uint64_t room)
    {
        const uint64_t memory = tw::imaging::PictureReadMemory();
        return room < memory ? memory - room : 0;
    }

    static void Finish(CISImageEx& img, const PendingBlock& p, uint64_t room)
    {
        if (!p.present)
            return;   // the image is left as it was
        img.Free();
        if (p.kept) {
            img.KeepBlock(p.kept);
            return;
        }
        if (!tw::imaging::FitsPictureRead(uint64_t(p.w), uint64_t(p.h), unsigned(p.b), Beside(room))) {
            ReadSmaller(img, p, room);
            return;
        }
        if (img.AllocateForRead(unsigned(p.w), unsigned(p.h), p.b * 8, Beside(room)) != IMG_OK) {
            img.KeepBlock(KeptFrom(p, CISImageEx::KeptReason::OverBudget));   // no memory for it now
            return;
        }
        if (!tw::imaging::DecodeBlockPng(p.png.data(), p.png.size(), unsigned(p.w), unsigned(p.h), p.b, img.Pixels())) {
            img.KeepBlock(KeptFrom(p, CISImageEx::KeptReason::Damaged));
            return;
        }
        // The file's bytes the reader shares stay for the picture to be
        // stored again as it came; a block of bytes the reader does not
        // share would have to be copied, and is encoded again instead.
        if (p.file) {
            auto stored = std::make_shared<CISImageEx::KeptBlock>();
            stored->width = p.w;
            stored->height = p.h;
            stored->bytesPerPixel = p.b;
            stored->bytes = p.file;
            stored->png = p.png;
            img.m_stored = std::move(stored);
        }
    }

    // A picture larger than the room left is read row by row at the largest
    // size that fits in it, and the image keeps its block to store it again
    // as it came; with no room at all it is not opened.
    static void ReadSmaller(CISImageEx& img, const PendingBlock& p, uint64_t room)
    {
        room = RoomBesideCopy(p, room);
        const tw::imaging::ReadSize size = SizeWithin(p, room);
        if (size.width == 0 || img.AllocateForRead(size.width, size.height, p.b * 8, Beside(room)) != IMG_OK) {
            img.KeepBlock(KeptFrom(p, CISImageEx::KeptReason::TooLarge));
            return;
        }
        std::shared_ptr<CISImageEx::KeptBlock> kept = KeptFrom(p, CISImageEx::KeptReason::Scaled);
        switch (tw::imaging::DecodeBlockPngScaled(p.png.data(), p.png.size(), unsigned(p.w), unsigned(p.h), p.b,
                                                  size.width, size.height, img.Pixels())) {
        case tw::imaging::ScaledPng::Read:
            img.m_kept = std::move(kept);
            break;
        case tw::imaging::ScaledPng::Interlaced:
            kept->reason = CISImageEx::KeptReason::TooLarge;
            img.KeepBlock(std::move(kept));
            break;
        case tw::imaging::ScaledPng::Damaged:
            kept->reason = CISImageEx::KeptReason::Damaged;
            img.KeepBlock(std::move(kept));
            break;
        }
    }

};

void CISImageEx::Serialize(tw::ArchiveReader& ar)
{
    const PendingBlock p = ReadBlock(ar);
    ImageBlockAccess::Finish(*this, p, ImageBlockAccess::Room(ar, p.png.size()));
    if (p.present)
        ar.addPictureBytes(ImageBlockAccess::HeldBy(*this, ar));
}

// Runs work(i) for i in [0, count) on up to eight threads; rethrows the first failure.
template <class Work>
static void ParallelFor(size_t count, Work work)
{
    std::atomic<size_t> next{0};
    auto loop = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    const size_t threads = std::min<size_t>(count, size_t(std::min(8, tw::usableCores())));
    std::vector<std::future<void>> jobs;
    for (size_t t = 1; t < threads; ++t)
        jobs.push_back(std::async(std::launch::async, loop));
    std::exception_ptr failure;
    try {
        loop();
    } catch (...) {
        failure = std::current_exception();
        next = count;
    }
    for (auto& j : jobs) {
        try {
            j.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------
// Collection

int CImageCollection::Add(const CISImageEx& image, int maxWidth, int maxHeight)
{
    std::unique_ptr<ImageCollectionEntry> entry(new (std::nothrow) ImageCollectionEntry);
    if (!entry)
        return -1;
    entry->m_image.Copy(image);
    if (maxWidth > 0 && maxHeight > 0 &&
        (entry->m_image.Width() > unsigned(maxWidth) || entry->m_image.Height() > unsigned(maxHeight)))
        entry->m_image.Crop(unsigned(maxWidth), unsigned(maxHeight));
    entry->m_nId = m_nNextId++;
    m_entries.push_back(std::move(entry));
    return m_entries.back()->m_nId;
}

int CImageCollection::Remove(int id)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const auto& e) { return e->m_nId == id; });
    if (it == m_entries.end())
        return 0;
    m_entries.erase(it);
    return 1;
}

void CImageCollection::Serialize(tw::ArchiveWriter& ar) const
{
    const size_t count = m_entries.size();
    // The pictures to encode are encoded side by side, then written in
    // order; a deferring writer takes each picture's snapshot instead,
    // encoded later, and an identifying one only names them. A picture that
    // keeps the block it came in writes that.
    std::vector<std::string> blocks(count);
    if (!ar.deferring() && !ar.identifying()) {
        std::vector<size_t> toEncode;
        for (size_t i = 0; i < count; ++i) {
            const CISImageEx& img = m_entries[i]->m_image;
            if (!img.IsEmpty() && !img.IsPlaceholder() && !img.KeepsStoredBlock())
                toEncode.push_back(i);
        }
        ParallelFor(toEncode.size(), [&](size_t k) {
            tw::ArchiveWriter w;
            m_entries[toEncode[k]]->m_image.Serialize(w);
            blocks[toEncode[k]] = w.take();
        });
    }
    ar.writeI32(int32_t(count));
    for (size_t i = 0; i < count; ++i) {
        ar.writeI32(m_entries[i]->m_nId);
        if (blocks[i].empty())
            m_entries[i]->m_image.Serialize(ar);
        else
            ar.writeBytes(blocks[i]);
        ar.writeU8(0);
    }
    ar.writeU8(0);
}

uint64_t CImageCollection::StoredPixels() const
{
    uint64_t pixels = 0;
    for (const auto& e : m_entries)
        pixels += e->m_image.StoredPixels();
    return pixels;
}

void CImageCollection::Serialize(tw::ArchiveReader& ar)
{
    RemoveAll();
    const int32_t count = ar.readI32();
    if (count < 0)
        throw tw::ArchiveError("Corrupt image collection.");
    // Smallest entry: id, an empty block (present + end marker) and the 0 byte.
    ar.checkCount(uint64_t(count), 4 + 8 + 1);
    // The whole block list is read (and checked) first; the pictures are then
    // decoded side by side.
    std::vector<PendingBlock> pending;
    pending.reserve(size_t(count));
    std::vector<std::unique_ptr<ImageCollectionEntry>> entries;
    entries.reserve(size_t(count));
    int next = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<ImageCollectionEntry>();
        entry->m_nId = ar.readI32();
        pending.push_back(ReadBlock(ar));
        ar.readU8();
        next = std::max(next, entry->m_nId);
        if (next == INT32_MAX)   // no number would be left for the next picture
            throw tw::ArchiveError("Corrupt image collection.");
        entries.push_back(std::move(entry));
    }
    ar.readU8();
    // The pictures are decoded side by side, each within its share of the
    // file's memory, given in their order: the first ones whole while they fit.
    std::vector<uint64_t> rooms(pending.size(), 0);
    if (!pending.empty()) {
        uint64_t blockBytes = 0;
        for (const PendingBlock& p : pending)
            blockBytes += p.png.size();
        uint64_t left = ImageBlockAccess::Room(ar, blockBytes);
        // The copies of blocks already kept as they came are held as well.
        for (const PendingBlock& p : pending)
            if (p.kept && p.kept->bytes != ar.sharedBytes())
                left -= std::min(left, uint64_t(p.kept->png.size()));
        // A block whose picture is not read whole is kept, and a reader that
        // does not share its bytes keeps a copy of it: each picture leaves
        // room for the copies of the ones after it.
        std::vector<uint64_t> copiesAfter(pending.size() + 1, 0);
        for (size_t i = pending.size(); i-- > 0;)
            copiesAfter[i] = copiesAfter[i + 1] +
                             (pending[i].present && !pending[i].kept ? ImageBlockAccess::CopyBytes(pending[i]) : 0);
        for (size_t i = 0; i < pending.size(); ++i) {
            rooms[i] = left - std::min(left, copiesAfter[i + 1]);
            left -= std::min(left, ImageBlockAccess::BytesWithin(pending[i], rooms[i]));
        }
    }
    ParallelFor(entries.size(), [&](size_t i) { ImageBlockAccess::Finish(entries[i]->m_image, pending[i], rooms[i]); });
    // What they hold is no longer there for the pictures the file holds after them.
    uint64_t held = 0;
    for (size_t i = 0; i < pending.size(); ++i)
        if (pending[i].present)
            held += ImageBlockAccess::HeldBy(entries[i]->m_image, ar);
    ar.addPictureBytes(held);
    m_entries = std::move(entries);
    m_nNextId = next + 1;
}
