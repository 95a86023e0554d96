#pragma once
// The style assistant's second source of random values, 0 to 32767, for the
// shuffles of matched sentences and the thinning of look-ups. (The program-wide
// MT19937 serves everything else.) One sequence for the program; draws from the
// worker and the window thread are serialised. Tests seed it.
#include <cstdint>

namespace tw {

// The next value, 0..32767.
int corpusRand();
// Restarts the sequence (a fresh program starts as if seeded with 1).
void seedCorpusRand(uint32_t seed);

} // namespace tw
