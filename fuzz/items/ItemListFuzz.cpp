// Reads arbitrary bytes as an item list block, the whole of a colour palette
// file, with its pictures; what loaded is stored again. Nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "items/TraitsItemList.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TraitsItemList list;
    try {
        tw::ArchiveReader r(std::string_view(reinterpret_cast<const char*>(data), size));
        list.Read(r);
    } catch (const tw::ArchiveError&) {
    }
    try {
        tw::ArchiveWriter w;
        list.Write(w);
    } catch (const tw::ArchiveError&) {
    }
    return 0;
}
