// Decodes arbitrary bytes as a project text file read for the AI context:
// any byte-order mark, odd lengths and broken UTF-8 must give some text, never
// a crash or a read past the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "navigation/ItemText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString text = ChatTranscriptAsContext(DecodeUnicodeText(bytes));
    return text.size() > qsizetype(size) ? 1 : 0;
}

// Text files of a project in each form the reader takes.
std::vector<std::string> twFuzzSeeds()
{
    const std::string text = "[###User:]Where is the mill?\n[###Assistant:]Past the caf\xC3\xA9.\n";
    std::string le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (char c : std::string("Chapter One\nThe boat was late.\n")) {
        le += std::string{c, '\0'};
        be += std::string{'\0', c};
    }
    return {text, "\xEF\xBB\xBF" + text, le, be};
}
