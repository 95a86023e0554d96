// An EPUB book from arbitrary bytes, as the converter reads it: the zip in
// memory, the container, the package and its spine, each content document
// with libxml2. Every failure must be an epub::Error. The second half of the
// input is also read as one content document on its own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assistants/EpubText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    epub::Limits limits;
    limits.maxEntryBytes = size_t(4) << 20;
    limits.maxBookBytes = size_t(16) << 20;
    try {
        (void)epub::BookTextFromMemory(bytes, limits);
    } catch (const epub::Error&) {
    }
    (void)epub::DocumentText(bytes.substr(size / 2));
    return 0;
}
