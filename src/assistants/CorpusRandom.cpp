#include "assistants/CorpusRandom.h"

#include <mutex>

namespace tw {

namespace {
std::mutex s_mutex;
uint32_t s_state = 1;
} // namespace

int corpusRand()
{
    std::lock_guard g(s_mutex);
    // The classic linear congruential generator with a 15-bit output.
    s_state = s_state * 214013u + 2531011u;
    return int((s_state >> 16) & 0x7FFF);
}

void seedCorpusRand(uint32_t seed)
{
    std::lock_guard g(s_mutex);
    s_state = seed;
}

} // namespace tw
