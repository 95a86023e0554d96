// Reads arbitrary bytes as one image block and as a numbered image collection,
// the way dictionaries, item lists, palettes and projects embed them. Nothing
// may crash, and memory follows the bytes present, never a size a header claims.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/ImageCollection.h"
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
