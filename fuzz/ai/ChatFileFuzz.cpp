// A ".chat" transcript from arbitrary bytes: decoding, markers, layout,
// highlighting, blocks and writing it out again must never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ai/UnicodeText.h"
#include "FuzzSeeds.h"
#include "RichTextFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    richfuzz::ensureApp();
    auto r = richfuzz::chatRenderer();
    r->LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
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
