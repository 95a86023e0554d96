/*
 * Empties a look-up's result and puts matches in random order.
 */
#include "assistants/CorpusMatchList.h"

#include <utility>

#include "assistants/CorpusRandom.h"

void CCorpusMatchList::Clear()
{
    m_ready = 0;
    std::lock_guard g(m_lock);
    m_matches.clear();
    m_words.RemoveAll();
    m_ready = 1;
}

void CCorpusMatchList::Shuffle(std::vector<CorpusMatch>& matches)
{
    const int n = int(matches.size());
    if (n < 2)
        return;
    for (int i = n; i >= 1; --i) {
        const int r = tw::corpusRand();
        int j = int(double(r) / 32767.0 * double(i));
        // Only r = 32767 gives j = i: with i = 10 that is 10, brought back to 9.
        if (j > i - 1)
            j = i - 1;
        std::swap(matches[size_t(i - 1)], matches[size_t(j)]);
    }
}
