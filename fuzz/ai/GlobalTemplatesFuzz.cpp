// "GlobalTemplate.tpl" from arbitrary bytes: a list that reads writes back to
// bytes that read as the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ai/AiGlobalTemplate.h"
#include "FuzzSeeds.h"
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

// Template lists as "GlobalTemplate.tpl" stores them.
std::vector<std::string> twFuzzSeeds()
{
    tw::AiGlobalTemplate polish;
    polish.name = "Polish";
    polish.group = "Editing";
    polish.description = "Tighten a paragraph";
    polish.blocks = {{3, QStringLiteral("You edit fiction.")}, {1, QStringLiteral("Tighten this: #SELTEXT#")},
                     {tw::kTagDescription, QStringLiteral("Keeps the voice")}};
    tw::AiGlobalTemplate bare;
    bare.name = "Bare";
    std::vector<std::string> seeds;
    for (const std::vector<tw::AiGlobalTemplate>& list :
         {std::vector<tw::AiGlobalTemplate>{}, std::vector<tw::AiGlobalTemplate>{polish, bare}}) {
        tw::ArchiveWriter w;
        tw::SerializeGlobalTemplates(w, list);
        seeds.push_back(w.take());
    }
    return seeds;
}
