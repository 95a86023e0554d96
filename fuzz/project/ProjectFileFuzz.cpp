// Reads arbitrary bytes as the body of a project file (item lists and their
// pictures included) and stores what was read. Nothing may crash, and memory
// follows the bytes present.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "platform/Archive.h"
#include "project/ProjectModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProjectModel m;
    try {
        tw::ArchiveReader r(std::string_view(reinterpret_cast<const char*>(data), size));
        m.Read(r);
    } catch (const tw::ArchiveError&) {
    }
    try {
        tw::ArchiveWriter w;
        m.Write(w);
    } catch (const tw::ArchiveError&) {
    }
    return 0;
}
