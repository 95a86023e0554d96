// A ".chat" transcript from arbitrary bytes: decoding, markers, layout,
// highlighting, blocks and writing it out again must never crash, and what is
// written reads back as the same text and tags (no text turns into a tag).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/UnicodeText.h"
#include "FuzzSeeds.h"
#include "RichTextFuzzSupport.h"

namespace {

// Each cell as its code, and its style for a tag (plain cells keep no style on disk).
std::vector<std::pair<char16_t, int>> textAndTags(tw::TextRenderer& r)
{
    std::vector<std::pair<char16_t, int>> out;
    for (size_t i = 0; i < r.CellCount(); ++i) {
        const tw::Cell c = r.CellAt(i);
        out.emplace_back(c.code, r.IsTagCell(c) ? int(c.style) : 0);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    richfuzz::ensureApp();
    auto r = richfuzz::chatRenderer();
    r->LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    auto back = richfuzz::chatRenderer();
    back->LoadFromBytes(r->SaveToBytes());
    if (textAndTags(*back) != textAndTags(*r))
        __builtin_trap();
    richfuzz::exercise(*r);
    (void)tw::EncodeUtf8(r->GetMarkedText());
    return 0;
}

// Transcripts written by the renderer the chat view saves with.
std::vector<std::string> twFuzzSeeds()
{
    richfuzz::ensureApp();
    std::vector<std::string> seeds;
    for (const QString& text : {QStringLiteral("[###User:]Hello there\n[###Assistant:]Hi. How can I help?"),
                                QStringLiteral("[###System:]Be brief.\n[###User:]Name three rivers\n"
                                               "[###Assistant:]Nile, Amazon, Danube.\n[###Comment:]checked")}) {
        auto r = richfuzz::chatRenderer();
        r->LoadFromString(text);
        seeds.push_back(r->SaveToBytes());
    }
    return seeds;
}
