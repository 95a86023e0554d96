// Decodes arbitrary bytes as a project text file read for the AI context:
// any byte-order mark, odd lengths and broken UTF-8 must give some text, never
// a crash or a read past the end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "navigation/ItemText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString text = ChatTranscriptAsContext(DecodeUnicodeText(bytes));
    return text.size() > qsizetype(size) ? 1 : 0;
}
