// Plants a target's seeds in its corpus folder before libFuzzer reads it, and
// gives the run the target's longest input as -max_len.
#include "FuzzSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

// Targets that read any length leave this one.
__attribute__((weak)) size_t twFuzzMaxLen()
{
    return 0;
}

namespace {

// Adds -max_len=twFuzzMaxLen() to the command line, which libFuzzer reads
// after this, unless it names a -max_len of its own.
void addMaxLen(int* argc, char*** argv)
{
    const size_t maxLen = twFuzzMaxLen();
    if (maxLen == 0)
        return;
    for (int i = 1; i < *argc; ++i)
        if (std::string((*argv)[i]).rfind("-max_len=", 0) == 0)
            return;
    // The new command line lives as long as the run.
    static std::string flag;
    static std::vector<char*> args;
    flag = "-max_len=" + std::to_string(maxLen);
    args.assign(*argv, *argv + *argc);
    args.push_back(flag.data());
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
}

void plantSeeds(int argc, char** argv)
{
    namespace fs = std::filesystem;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty() || arg[0] == '-')
            continue;   // a flag
        std::error_code ec;
        if (fs::exists(arg, ec) && !fs::is_directory(arg, ec))
            return;   // single inputs to run, no corpus
        fs::create_directories(arg, ec);
        if (ec || !fs::is_empty(arg, ec) || ec)
            return;   // a corpus of its own already
        const std::vector<std::string> seeds = twFuzzSeeds();
        for (size_t k = 0; k < seeds.size(); ++k) {
            std::ofstream out(fs::path(arg) / ("seed-" + std::to_string(k)), std::ios::binary);
            out.write(seeds[k].data(), std::streamsize(seeds[k].size()));
        }
        std::fprintf(stderr, "INFO: %zu seed inputs written to %s\n", seeds.size(), arg.c_str());
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    addMaxLen(argc, argv);
    plantSeeds(*argc, *argv);
    return 0;
}
