#include "imaging/ImageCollection.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <thread>
#include <vector>
#include <cstring>
#include <new>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "imaging/ImagingInternal.h"
#include "platform/Archive.h"
#include "platform/Cores.h"

namespace tw::imaging {

bool EncodeBlockPng(const uint8_t* pixels, unsigned width, unsigned height, int bytesPerPixel, std::string& out)
{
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

bool DecodeBlockPng(const char* data, size_t size, unsigned width, unsigned height, int bytesPerPixel,
                    uint8_t* out)
{
    if (!data || size == 0 || !out)
        return false;
    QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, "png");
    reader.setAllocationLimit(int((tw::imaging::kMaxBlockArea * 4 * 2) >> 20));
    const QSize sz = reader.size();
    if (sz.width() != int(width) || sz.height() != int(height))
        return false;
    QImage img;
    if (!reader.read(&img) || img.width() != int(width) || img.height() != int(height))
        return false;
    img = img.convertToFormat(bytesPerPixel == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (img.isNull())
        return false;
    const size_t row = size_t(width) * size_t(bytesPerPixel);
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(out + row * y, img.constScanLine(int(y)), row);
    return true;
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

} // namespace

void CISImageEx::Serialize(tw::ArchiveWriter& ar) const
{
    if (IsEmpty()) {
        ar.writeI32(0);
        ar.writeI32(-1);
        return;
    }
    if (ar.deferring()) {
        // Encoded later from a snapshot that shares the pixels: a change made
        // meanwhile gives this image a buffer of its own first.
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
}

namespace {

// An image block read from the archive, its PNG not yet decoded.
struct PendingBlock {
    bool present = false;
    int32_t w = 0, h = 0, b = 0;
    std::string_view png;
};

PendingBlock ReadBlock(tw::ArchiveReader& ar)
{
    PendingBlock p;
    const int32_t present = ar.readI32();
    if (present != 0) {
        p.present = true;
        p.w = ar.readI32();
        p.h = ar.readI32();
        p.b = ar.readI32();
        // The header is checked before anything is allocated.
        if ((p.b != 3 && p.b != 4) || p.w <= 0 || p.h <= 0 || !BlockSizeFits(uint64_t(p.w), uint64_t(p.h)))
            throw tw::ArchiveError("Corrupt image block.");
        const int32_t n = ar.readI32();
        if (n < 0)
            throw tw::ArchiveError("Corrupt image block.");
        p.png = ar.view(size_t(n));   // throws when the archive is short
        // Each picture is paid for from the file's budget before it is decoded.
        ar.spendPixels(uint64_t(p.w) * uint64_t(p.h));
        // The pixels are allocated only when the PNG bytes present could hold
        // them: deflate expands at most 1032 to 1, so fewer bytes than the
        // filtered rows need mean the picture is missing or damaged.
        const uint64_t rows = uint64_t(p.h) * (uint64_t(p.w) * uint64_t(p.b) + 1);
        if (rows > uint64_t(n) * kMaxDeflateRatio)
            throw tw::ArchiveError("Damaged image block: the picture data is missing.");
    }
    ar.readI32();   // end marker, value not checked
    return p;
}

} // namespace

struct ImageBlockAccess {
    static void Finish(CISImageEx& img, const PendingBlock& p)
    {
        if (!p.present)
            return;   // the image is left as it was
        img.Free();
        if (img.AllocateBuffer(unsigned(p.w), unsigned(p.h), p.b * 8) != IMG_OK)
            return;   // no memory: the image stays empty
        if (!tw::imaging::DecodeBlockPng(p.png.data(), p.png.size(), unsigned(p.w), unsigned(p.h), p.b, img.Pixels())) {
            // An unusable PNG makes the whole file damaged, so its reader says so.
            img.Free();
            throw tw::ArchiveError("Damaged image block: the picture does not decode.");
        }
    }
};

void CISImageEx::Serialize(tw::ArchiveReader& ar)
{
    ImageBlockAccess::Finish(*this, ReadBlock(ar));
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
    // The pictures are encoded side by side, then written in order; a
    // deferring writer takes each picture's snapshot instead, encoded later.
    const bool deferred = ar.deferring();
    std::vector<std::string> blocks;
    if (!deferred) {
        blocks.resize(count);
        ParallelFor(count, [&](size_t i) {
            tw::ArchiveWriter w;
            m_entries[i]->m_image.Serialize(w);
            blocks[i] = w.take();
        });
    }
    ar.writeI32(int32_t(count));
    for (size_t i = 0; i < count; ++i) {
        ar.writeI32(m_entries[i]->m_nId);
        if (deferred)
            m_entries[i]->m_image.Serialize(ar);
        else
            ar.writeBytes(blocks[i]);
        ar.writeU8(0);
    }
    ar.writeU8(0);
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
    ParallelFor(entries.size(), [&](size_t i) { ImageBlockAccess::Finish(entries[i]->m_image, pending[i]); });
    m_entries = std::move(entries);
    m_nNextId = next + 1;
}
