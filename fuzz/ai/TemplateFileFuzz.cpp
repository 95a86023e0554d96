// A prompt template or exported block text from arbitrary bytes, read the way
// ReadUnicodeTextFile reads it and loaded into an editor.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ai/UnicodeText.h"
#include "FuzzSeeds.h"
#include "RichTextFuzzSupport.h"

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

// A template as the block editor exports it, in UTF-8 with its mark and in UTF-16.
std::vector<std::string> twFuzzSeeds()
{
    const QString text = QStringLiteral("[###System:]You are an editor.\n[###User:]Shorten: #SELTEXT#\n");
    const QByteArray utf8 = text.toUtf8();
    std::string utf16("\xFF\xFE", 2);
    for (QChar c : text) {
        utf16.push_back(char(c.unicode() & 0xFF));
        utf16.push_back(char(c.unicode() >> 8));
    }
    return {"\xEF\xBB\xBF" + std::string(utf8.constData(), size_t(utf8.size())), utf16};
}
