#pragma once
// A ".chat" transcript of alternating turns of prose with dialogue, about
// `bytes` long, as the benchmarks and the long-work driver open it.
#include <cstdint>
#include <iterator>
#include <string>

namespace benchsupport {

inline std::string chatTranscript(size_t bytes)
{
    const char* words[] = {"the", "lantern", "swung", "over", "a", "quiet", "harbour,", "and", "\"somebody",
                           "whispered\"", "into", "the", "night.", "she", "said", "nothing", "more."};
    std::string out = "\xEF\xBB\xBF";
    uint32_t seed = 7;
    int turn = 0;
    while (out.size() < bytes) {
        out += turn++ % 2 ? "[###Assistant:]" : "[###User:]";
        const int n = 40 + int(seed % 200);
        for (int w = 0; w < n; ++w) {
            seed = seed * 1103515245u + 12345u;
            out += words[(seed >> 16) % std::size(words)];
            out += (w % 17 == 16) ? "\n" : " ";
        }
        out += "\n";
    }
    return out;
}

} // namespace benchsupport
