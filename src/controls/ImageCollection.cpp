/*
 * Stores pictures in the archive as PNG blocks and keeps a collection of them under integer ids.
 * Saving runs from the collection through each picture's Serialize to EncodeBlockPng; loading
 * takes the same path back and ends in DecodeBlockPng. Reader and writer must take the same fields
 * in the same order, since apart from the present flag and the PNG length nothing in the stream
 * says what comes next. Unusable PNG data gives a blank picture, while a bad header or count
 * throws ArchiveError.
 */
#include "controls/ImageCollection.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "controls/ImagingInternal.h"
#include "platform/Archive.h"

namespace tw::imaging {

// Expects rows packed without padding, width * bytesPerPixel bytes each. Each false return comes
// before out is filled, so a failed call leaves it empty.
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
        // The loop condition keeps this subtraction from wrapping below zero. A length that runs
        // past the end stops the walk and leaves the rest as it is.
        if (len > out.size() - pos - 12)
            break;
        if (out.compare(pos + 4, 4, "pHYs") == 0) {
            out.erase(pos, size_t(len) + 12);
            // After the erase, pos already stands on the following chunk, so it must not move on.
            // The checksums cover one chunk each, so the others stay valid.
            continue;
        }
        pos += size_t(len) + 12;
    }
    return true;
}

// out must have room for width * height * bytesPerPixel bytes. It is written only after every
// check has passed, so a false return leaves it untouched.
bool DecodeBlockPng(const char* data, size_t size, unsigned width, unsigned height, int bytesPerPixel,
                    uint8_t* out)
{
    if (!data || size == 0 || !out)
        return false;
    // Wraps the caller's bytes without copying them, so data has to stay alive until the function
    // returns.
    QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, "png");
    // The size comes from the PNG header, so a picture that does not match the block is refused
    // before its pixels are decoded.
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
    // Copied row by row because QImage pads its rows to 4 bytes: at width 5 with 3 bytes per pixel
    // a row holds 15 bytes but takes 16 in the QImage, while out is packed.
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(out + row * y, img.constScanLine(int(y)), row);
    return true;
}

} // namespace tw::imaging

// ---------------------------------------------------------------------------
// Image block

void CISImageEx::Serialize(tw::ArchiveWriter& ar) const
{
    if (IsEmpty()) {
        ar.writeI32(0);
        ar.writeI32(-1);
        return;
    }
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

void CISImageEx::Serialize(tw::ArchiveReader& ar)
{
    const int32_t present = ar.readI32();
    if (present == 0) {
        ar.readI32();   // end marker, value not checked
        return;
    }
    const int32_t w = ar.readI32();
    const int32_t h = ar.readI32();
    const int32_t b = ar.readI32();
    // The header is checked before anything is allocated.
    if ((b != 3 && b != 4) || w <= 0 || h <= 0 || uint64_t(w) > tw::imaging::kMaxImageSide ||
        uint64_t(h) > tw::imaging::kMaxImageSide || uint64_t(w) * uint64_t(h) > tw::imaging::kMaxImageArea)
        throw tw::ArchiveError("Corrupt image block.");
    const int32_t n = ar.readI32();
    if (n < 0)
        throw tw::ArchiveError("Corrupt image block.");
    // Taking the view also moves the archive past the PNG, so the end marker is read from the
    // right place even when the buffer below cannot be allocated. Free comes after the checks, so
    // a corrupt header leaves the old picture in place.
    const std::string_view png = ar.view(size_t(n));   // throws when the archive is short
    Free();
    // b counts bytes and AllocateBuffer takes bits: 3 becomes 24, 4 becomes 32.
    if (AllocateBuffer(unsigned(w), unsigned(h), b * 8) == IMG_OK) {
        if (!tw::imaging::DecodeBlockPng(png.data(), png.size(), unsigned(w), unsigned(h), b, m_pixels.get()))
            std::memset(m_pixels.get(), 0, ByteSize());   // missing or unusable PNG: a blank picture
    }
    ar.readI32();   // end marker, value not checked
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
    // Ids come from a counter, not from the position, so Remove leaves the ids of the other
    // entries as they are.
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
    ar.writeI32(int32_t(m_entries.size()));
    for (const auto& e : m_entries) {
        ar.writeI32(e->m_nId);
        e->m_image.Serialize(ar);
        ar.writeU8(0);
    }
    ar.writeU8(0);
}

void CImageCollection::Serialize(tw::ArchiveReader& ar)
{
    // The old entries go first, so an exception part way leaves just those read so far.
    RemoveAll();
    const int32_t count = ar.readI32();
    if (count < 0)
        throw tw::ArchiveError("Corrupt image collection.");
    // Smallest entry: id, an empty block (present + end marker) and the 0 byte.
    ar.checkCount(uint64_t(count), 4 + 8 + 1);
    int next = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<ImageCollectionEntry>();
        entry->m_nId = ar.readI32();
        entry->m_image.Serialize(ar);
        ar.readU8();
        next = std::max(next, entry->m_nId);
        m_entries.push_back(std::move(entry));
    }
    // Continues above the highest id loaded: after ids 2, 7 and 4 the next Add gives 8, and after
    // an empty collection 1. Otherwise a new entry could share an id with a loaded one.
    m_nNextId = next + 1;
    ar.readU8();
}
