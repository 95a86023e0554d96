// A block archive (a chat's ".emb1", "GlobalSystem.sys") from arbitrary bytes:
// every failure must be an ArchiveError, never a crash or a huge allocation;
// what reads stores back to the same bytes' meaning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ai/ChatBlocks.h"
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
