// Reads arbitrary bytes as one image block and as a numbered image collection,
// the way dictionaries, item lists, palettes and projects embed them. Nothing
// may crash, and memory follows the bytes present, never a size a header claims.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzSeeds.h"
#include "imaging/ImageCollection.h"
#include "imaging/ImagingInternal.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        CISImageEx img;
        tw::ArchiveReader r(bytes);
        img.Serialize(r);
        if (!img.IsEmpty() && img.ByteSize() > size * 1100 + 4096)
            __builtin_trap();   // more pixels than the bytes could hold
    } catch (const tw::ArchiveError&) {
    }
    // Again with little memory for a picture read: a block past it is read
    // smaller, row by row, and written back as it came.
    try {
        constexpr uint64_t kMemory = 16 << 10;
        const tw::imaging::ScopedPictureReadMemoryForTests memory(kMemory);
        CISImageEx img;
        tw::ArchiveReader r(bytes);
        img.Serialize(r);
        if (!img.IsEmpty() && !img.IsPlaceholder() && img.ByteSize() > kMemory)
            __builtin_trap();   // past the memory a read may take
        if (img.IsPlaceholder() && img.PlaceholderReason() == CISImageEx::KeptReason::Scaled &&
            img.ByteSize() > kMemory)
            __builtin_trap();
        tw::ArchiveWriter w;
        img.Serialize(w);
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
