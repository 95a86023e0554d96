// Plants a target's seeds in its corpus folder before libFuzzer reads it.
#include "FuzzSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    namespace fs = std::filesystem;
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        if (arg.empty() || arg[0] == '-')
            continue;   // a flag
        std::error_code ec;
        if (fs::exists(arg, ec) && !fs::is_directory(arg, ec))
            return 0;   // single inputs to run, no corpus
        fs::create_directories(arg, ec);
        if (ec || !fs::is_empty(arg, ec) || ec)
            return 0;   // a corpus of its own already
        const std::vector<std::string> seeds = twFuzzSeeds();
        for (size_t k = 0; k < seeds.size(); ++k) {
            std::ofstream out(fs::path(arg) / ("seed-" + std::to_string(k)), std::ios::binary);
            out.write(seeds[k].data(), std::streamsize(seeds[k].size()));
        }
        std::fprintf(stderr, "INFO: %zu seed inputs written to %s\n", seeds.size(), arg.c_str());
        return 0;
    }
    return 0;
}
