// A ".chat" transcript from arbitrary bytes: decoding, markers, layout,
// highlighting, blocks and writing it out again must never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "RichTextFuzzSupport.h"
#include "ai/UnicodeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    richfuzz::ensureApp();
    auto r = richfuzz::chatRenderer();
    r->LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    richfuzz::exercise(*r);
    (void)tw::EncodeUtf8(r->GetMarkedText());
    return 0;
}
