/*
 * Forwards look-ups and predictions to one shared corpus and swaps its contents, all under one
 * mutex. Changes advance the generation before unlocking, so a number read under the lock matches
 * the corpus. The mutex is not recursive: calling these methods from a Read() callback can
 * deadlock.
 */
#include "assistants/LiveCorpus.h"

int LiveCorpus::LoadFile(const QString& path, CorpusProgress* progress)
{
    CCorpus fresh;
    // Any result but 1 returns before the swap, leaving the live assistant and the generation
    // untouched.
    if (const int r = fresh.LoadFile(path, progress); r != 1)
        return r;
    {
        std::lock_guard g(m_mutex);
        m_corpus.AdoptAssistant(fresh);
        ++m_generation;
    }
    // fresh now holds the previous assistant and frees it here, outside the lock.
    return 1;
}

void LiveCorpus::Clear()
{
    // Declared before the guard, so it is destroyed, with what it took over, after unlocking.
    CCorpus empty;
    std::lock_guard g(m_mutex);
    m_corpus.AdoptAssistant(empty);
    m_corpus.m_strName = QStringLiteral("Assistant");
    m_corpus.m_strDescription.clear();
    m_corpus.m_strUnknownWord = QStringLiteral("Unknown word");
    m_corpus.m_strSuggestionPrompt = QStringLiteral("Suggestions:");
    m_corpus.m_Preview.clear();
    ++m_generation;
}

void LiveCorpus::SetLexicon(const CPosLexicon* lexicon)
{
    std::lock_guard g(m_mutex);
    // Only the pointer is stored, so the lexicon must outlive its use here.
    m_corpus.m_pLexicon = lexicon;
    ++m_generation;
}

int LiveCorpus::FindSuggestions(const std::string& word, const std::string& context, const CWordStore* thesaurus)
{
    std::lock_guard g(m_mutex);
    return m_corpus.FindSuggestions(word, context, thesaurus);
}

std::string LiveCorpus::PredictPhrase(const std::string& previous, const std::string& last,
                                      const CWordStore* thesaurus, int chunks, int randomise, int retry)
{
    std::lock_guard g(m_mutex);
    return m_corpus.PredictPhrase(previous, last, thesaurus, chunks, randomise, retry);
}

int LiveCorpus::ContainsWord(const std::string& word) const
{
    std::lock_guard g(m_mutex);
    return m_corpus.ContainsWord(word);
}

int LiveCorpus::CountWord(const std::string& word) const
{
    std::lock_guard g(m_mutex);
    return m_corpus.CountWord(word);
}
