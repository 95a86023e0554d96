#pragma once
// The assistant in use: the one CCorpus of the main frame, shared by the
// language worker (look-ups, the project's assistant) and the window thread
// (phrase prediction, the assistant commands, the panel and word board).
//
// A new assistant is read into a fresh corpus with no lock held and swapped in
// under the lock, so a load never frees sentences under a look-up or a
// prediction, and a prediction never overlaps a swap. The lexicon pointer, the
// vocabulary and the prediction state stay with this object across loads.
//
// Every call takes the lock for its whole run; the panel and board read through
// Read() and, for matched sentences, under the match list's own lock.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include <QString>

#include "assistants/Corpus.h"

class LiveCorpus {
public:
    // 1 loaded (as CCorpus::LoadFile: a damaged file gives what could be read);
    // 0 when the file cannot be opened, -1 when the progress's stop ended the
    // load: the assistant in use then stays. Any thread may load: the file is
    // read with no lock held.
    int LoadFile(const QString& path, CorpusProgress* progress = nullptr);
    void Clear();
    void SetLexicon(const CPosLexicon* lexicon);

    int FindSuggestions(const std::string& word, const std::string& context, const CWordStore* thesaurus);
    std::string PredictPhrase(const std::string& previous, const std::string& last, const CWordStore* thesaurus,
                              int chunks, int randomise, int retry);
    int ContainsWord(const std::string& word) const;
    // Counts the loads, clears and lexicon changes: what was worked out from
    // the assistant before is stale once it moves on.
    uint64_t Generation() const { return m_generation.load(); }
    int CountWord(const std::string& word) const;

    // Runs f(const CCorpus&) under the lock and returns its result.
    template <class F>
    auto Read(F&& f) const
    {
        std::lock_guard g(m_mutex);
        return std::forward<F>(f)(std::as_const(m_corpus));
    }
    // The match list lives as long as this object (the word board keeps a pointer).
    CCorpusMatchList& MatchList() { return m_corpus.m_MatchList; }

private:
    mutable std::mutex m_mutex;
    CCorpus m_corpus;
    std::atomic<uint64_t> m_generation { 0 };
};
