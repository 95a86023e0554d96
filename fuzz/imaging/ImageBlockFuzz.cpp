// Reads arbitrary bytes as one image block and as a numbered image collection,
// the way dictionaries, item lists, palettes and projects embed them. Nothing
// may crash, and memory follows the bytes present, never a size a header claims.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSeeds.h"
#include "imaging/ImageCollection.h"
#include "imaging/ImagingInternal.h"
#include "platform/Archive.h"

namespace {

// Our own row reader and libpng read a block's PNG alike: whatever ours
// reads, libpng reads too, to the same pixels.
void CompareDecoders(std::string_view bytes)
{
    try {
        tw::ArchiveReader r(bytes);
        if (r.readI32() == 0)
            return;
        const int32_t w = r.readI32(), h = r.readI32(), b = r.readI32(), n = r.readI32();
        if (w <= 0 || h <= 0 || (b != 3 && b != 4) || n < 0 || uint64_t(w) * uint64_t(h) * uint64_t(b) > (4u << 20))
            return;
        const std::string_view png = r.view(size_t(n));
        std::vector<uint8_t> ours(size_t(w) * size_t(h) * size_t(b)), libpngs(ours.size());
        using tw::imaging::PngDecoder;
        if (!tw::imaging::DecodeBlockPng(png.data(), png.size(), unsigned(w), unsigned(h), b, ours.data()))
            return;
        if (!tw::imaging::DecodeBlockPng(png.data(), png.size(), unsigned(w), unsigned(h), b, libpngs.data(),
                                         PngDecoder::Library) ||
            ours != libpngs)
            __builtin_trap();
    } catch (const tw::ArchiveError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CompareDecoders(bytes);
    try {
        CISImageEx img;
        tw::ArchiveReader r(bytes);
        img.Serialize(r);
        if (!img.IsEmpty() && img.ByteSize() > size * 1100 + 4096)
            __builtin_trap();   // more pixels than the bytes could hold
    } catch (const tw::ArchiveError&) {
    }
    // Again with little memory for a picture read, from bytes the reader
    // shares as a document's reader does: a block past it is read smaller,
    // row by row, and written back as it came after the reader and the
    // document's own hold on the bytes are gone.
    try {
        constexpr uint64_t kMemory = 16 << 10;
        const tw::imaging::ScopedPictureReadMemoryForTests memory(kMemory);
        CISImageEx img;
        size_t read = 0;
        {
            auto file = std::make_shared<std::string>(bytes);
            tw::ArchiveReader r(std::move(file));
            img.Serialize(r);
            read = r.position();
        }
        if (!img.IsEmpty() && !img.IsPlaceholder() && img.ByteSize() > kMemory)
            __builtin_trap();   // past the memory a read may take
        if (img.IsPlaceholder() && img.PlaceholderReason() == CISImageEx::KeptReason::Scaled &&
            img.ByteSize() > kMemory)
            __builtin_trap();
        tw::ArchiveWriter w;
        img.Serialize(w);
        // A kept block goes back byte for byte, and so does the block of a
        // picture read whole: its size and its PNG (any flag but 0 says a
        // picture follows, and the end marker's value is not read, so those
        // two are written as the program writes them).
        if ((img.IsPlaceholder() || img.KeepsStoredBlock()) &&
            (read < 8 || w.size() != read || w.data().compare(4, read - 8, bytes, 4, read - 8) != 0))
            __builtin_trap();
        // A writer that defers (a project's write on a worker) writes the same, piece by piece.
        tw::ArchiveWriter later;
        later.setDeferring(true);
        img.Serialize(later);
        std::string pieces;
        later.writeInPieces([&pieces](std::string_view piece) {
            pieces.append(piece);
            return true;
        });
        if (pieces != w.data())
            __builtin_trap();
    } catch (const tw::ArchiveError&) {
    }
    try {
        CImageCollection c;
        tw::ArchiveReader r(bytes);
        c.Serialize(r);
        tw::ArchiveWriter w;
        c.Serialize(w);   // what loaded stores again
    } catch (const tw::ArchiveError&) {
    }
    // A collection from bytes the reader shares, stored by a writer that
    // only names its pictures (whether a project changed), by one that
    // defers and by a plain one: the last two write the same.
    try {
        CImageCollection c;
        {
            tw::ArchiveReader r(std::make_shared<std::string>(bytes));
            c.Serialize(r);
        }
        tw::ArchiveWriter named, later, w;
        named.setIdentifying(true);
        c.Serialize(named);
        later.setDeferring(true);
        c.Serialize(later);
        c.Serialize(w);
        later.finishLaterParts();
        if (later.data() != w.data())
            __builtin_trap();
    } catch (const tw::ArchiveError&) {
    }
    return 0;
}

// A picture block of each depth, an empty one, and a collection of two, as
// documents store them.
std::vector<std::string> twFuzzSeeds()
{
    CISImageEx rgb, rgba;
    rgb.Create(5, 3, 24);
    rgb.Fill(0x3060C0);
    rgba.Create(2, 4, 32);
    for (size_t i = 0; i < rgba.ByteSize(); ++i)
        rgba.Pixels()[i] = uint8_t(i * 37);
    // Larger than the little memory above: read smaller.
    CISImageEx large, largeAlpha;
    large.Create(120, 70, 24);
    largeAlpha.Create(90, 64, 32);
    for (CISImageEx* img : {&large, &largeAlpha})
        for (size_t i = 0; i < img->ByteSize(); ++i)
            img->Pixels()[i] = uint8_t(i / 7 + (i % 3) * 40);
    std::vector<std::string> seeds;
    const CISImageEx* const pictures[] = {&rgb, &rgba, nullptr, &large, &largeAlpha};
    for (const CISImageEx* img : pictures) {
        tw::ArchiveWriter w;
        CISImageEx empty;
        (img ? *img : empty).Serialize(w);
        seeds.push_back(w.take());
    }
    CImageCollection collection;
    collection.Add(rgb);
    collection.Add(rgba);
    tw::ArchiveWriter w;
    collection.Serialize(w);
    seeds.push_back(w.take());
    return seeds;
}
