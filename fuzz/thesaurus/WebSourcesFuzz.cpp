// The web sources file: any bytes either parse or give a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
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

// "websources.txt" as shipped, and one with every mode's address and markers.
std::vector<std::string> twFuzzSeeds()
{
    return {
        "# sources\n[agents]\ndefault=Tamblewick/1.0\nalt1=Tamblewick/1.0 (word look-up)\nfixed=Tamblewick/1.0\n"
        "rhymes=Tamblewick/1.0 (rhymes)\n[mode1]\naddress=\n[mode2]\naddress=\n",
        "[agents]\ndefault=Tamblewick/1.0\n[mode1]\naddress=https://words.example.org/look/\nsuffix=?f=1\n"
        "not-found=No entry\\n\nhead=<b>\nsection=<hr>\nclass=<i>\nlink=<a href=\"\n[mode5]\naddress=https://rhymes."
        "example.org/\nsection-start=Rhymes:\\t\nsection-end=</p>\n[mode8]\naddress=https://votes.example.org/?w=\n"
        "entry={\nvote=v\n",
    };
}
