// "GlobalTemplate.tpl" from arbitrary bytes: a list that reads writes back to
// bytes that read as the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ai/AiGlobalTemplate.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<tw::AiGlobalTemplate> list;
    try {
        tw::ArchiveReader r(std::string_view(reinterpret_cast<const char*>(data), size));
        tw::SerializeGlobalTemplates(r, list);
    } catch (const tw::ArchiveError&) {
        return 0;
    }
    tw::ArchiveWriter w;
    tw::SerializeGlobalTemplates(w, list);
    std::vector<tw::AiGlobalTemplate> again;
    tw::ArchiveReader r2(w.data());
    tw::SerializeGlobalTemplates(r2, again);
    if (again != list)
        std::abort();
    return 0;
}
