// A prompt template or exported block text from arbitrary bytes, read the way
// ReadUnicodeTextFile reads it and loaded into an editor.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "RichTextFuzzSupport.h"
#include "ai/UnicodeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    richfuzz::ensureApp();
    const QString text = tw::DecodeUnicodeText(std::string_view(reinterpret_cast<const char*>(data), size));
    auto r = richfuzz::chatRenderer();
    r->LoadFromString(text);
    richfuzz::exercise(*r);
    r->AutoTagRoleNames();
    return 0;
}
