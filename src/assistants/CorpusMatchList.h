#pragma once
// The result of the last look-up of a style assistant: the matched sentences in
// display order, or suggestion words when nothing matched.
//
// Threads: the language worker rebuilds the list; the window thread reads it.
// Every member is guarded by m_lock; m_ready is 0 while a look-up rebuilds the
// list, and a reader shows nothing of a list that is not ready. A reader holds
// m_lock for as long as it uses a matched sentence; each match holds a copy of
// its sentence, so the corpus may change or go meanwhile.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "language/WordList.h"

class CCorpusSentence;

struct CorpusMatch {
    std::shared_ptr<const CCorpusSentence> sentence;   // a copy of a sentence of the corpus
    int32_t tokenIndex = -1;                     // the matched word in it
    int32_t score = 0;                           // 100, 50, 1 or 0
};

class CCorpusMatchList {
public:
    std::mutex m_lock;
    std::atomic<int> m_ready { 1 };
    std::vector<CorpusMatch> m_matches;
    CWordList m_words;                           // suggestion words with counts

    // Empties the list under its lock; ready afterwards.
    void Clear();
    // Shuffles the matches (the caller holds the lock).
    void Shuffle() { Shuffle(m_matches); }
    // The shuffle rule on any run of matches: for i from n down to 1, j from
    // the corpus's 0..32767 source scaled to 0..i-1, entries i-1 and j swap.
    static void Shuffle(std::vector<CorpusMatch>& matches);
};
