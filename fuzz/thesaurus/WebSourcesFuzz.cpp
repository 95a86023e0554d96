// The web sources file: any bytes either parse or give a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "thesaurus/WebSources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebSourceConfig config;
    QString error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (config.Parse(text, &error)) {
        for (int mode = 1; mode <= 8; ++mode) {
            (void)config.Address(mode);
            (void)config.Marker(mode, "head");
        }
        (void)config.Agent("default");
    } else if (error.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
