// A block archive (a chat's ".emb1", "GlobalSystem.sys") from arbitrary bytes:
// every failure must be an ArchiveError, never a crash or a huge allocation;
// what reads stores back to the same bytes' meaning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ai/ChatBlocks.h"
#include "FuzzSeeds.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tw::ArchiveReader in(reinterpret_cast<const char*>(data), size);
    std::vector<tw::ChatBlock> blocks;
    try {
        tw::SerializeChatBlocks(in, blocks);
    } catch (const tw::ArchiveError&) {
        return 0;
    }
    tw::ArchiveWriter out;
    tw::SerializeChatBlocks(out, blocks);
    tw::ArchiveReader again(out.data());
    std::vector<tw::ChatBlock> reread;
    tw::SerializeChatBlocks(again, reread);
    if (reread.size() != blocks.size())
        std::abort();
    for (size_t i = 0; i < blocks.size(); ++i)
        if (reread[i].text != blocks[i].text || reread[i].kind != blocks[i].kind)
            std::abort();
    return 0;
}

// Block lists as a chat's embedding file stores them.
std::vector<std::string> twFuzzSeeds()
{
    const std::vector<std::vector<tw::ChatBlock>> lists = {
        {},
        {{1, QStringLiteral("Make the opening shorter."), 4}},
        {{3, QStringLiteral("You are a careful editor."), 5}, {1, QStringLiteral("Is this clear?"), 3},
         {2, QStringLiteral("Mostly; cut the second \u00e9clat."), 6}},
        {{tw::kUntaggedText, QStringLiteral("Notes above the first tag\n"), 5},
         {4, QStringLiteral("Story bible\nThe keeper lives alone."), 7}},
    };
    std::vector<std::string> seeds;
    for (const auto& blocks : lists) {
        tw::ArchiveWriter w;
        tw::SerializeChatBlocks(w, blocks);
        seeds.push_back(w.take());
    }
    return seeds;
}
