#pragma once
// Fixtures of the style assistant tests: a small lexicon filled in the test,
// corpora built from short texts, and byte builders for hand-written files.
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "assistants/Corpus.h"
#include "assistants/CorpusRandom.h"
#include "core/RandMT.h"
#include "language/PosLexicon.h"
#include "language/WordStore.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace asttest {

// A lexicon without data files, filled with words and their tags.
struct Lexicon : CPosLexicon {
    Lexicon() : CPosLexicon(false)
    {
        add(",", {47});
    }
    Lexicon& add(const std::string& word, std::initializer_list<uint8_t> tags)
    {
        uint8_t t[5] = {};
        size_t i = 0;
        for (uint8_t x : tags)
            t[i++] = x;
        m_Words.AddTaggedWord(word, 0, uint32_t(tags.size()), t);
        return *this;
    }
};

// A thesaurus word store: entries {word, kind, "a, b, c"}.
struct Thesaurus : CWordStore {
    Thesaurus& add(const std::string& word, uint8_t kind, const std::string& text)
    {
        AddEntry(word, text, int32_t(word.size()), 1, kind);
        return *this;
    }
};

// Seeds both random sources the assistant draws from.
inline void seedRandom(uint32_t seed)
{
    CRandMT::SeedFromClock(seed);
    tw::seedCorpusRand(seed);
}

// Parses text into the corpus (appending) with the given lexicon.
inline void parse(CCorpus& corpus, const std::string& text, const CPosLexicon* lexicon = nullptr)
{
    corpus.m_pLexicon = lexicon;
    corpus.m_CorpusText = text;
    corpus.SplitSentences();
}

inline std::vector<std::vector<std::string>> tokensOf(const CCorpus& corpus)
{
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < corpus.GetSentenceCount(); ++i) {
        out.emplace_back();
        const auto sentence = corpus.SentenceAt(i);
        for (const CCorpusToken& t : sentence->m_Tokens)
            out.back().push_back(t.text);
    }
    return out;
}

// --- bytes ---------------------------------------------------------------------

inline std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return s;
}
inline std::string u8(uint8_t v) { return std::string(1, char(v)); }
// Narrow archive string (short form).
inline std::string str8(const std::string& s) { return u8(uint8_t(s.size())) + s; }
// Wide archive string of ASCII text, short or 16-bit length prefix.
inline std::string strW(const std::string& ascii)
{
    std::string out = "\xFF\xFE\xFF";
    if (ascii.size() < 255)
        out += u8(uint8_t(ascii.size()));
    else
        out += "\xFF" + std::string{char(ascii.size() & 0xFF), char(ascii.size() >> 8)};
    for (char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

// One entry of an index bucket block: the word's hash, or another one given
// (for buckets out of order), its sentence and token, and its main tag.
inline std::string indexEntry(const std::string& word, uint32_t hash, int32_t sentence, uint32_t tokenIndex,
                              uint8_t tag)
{
    return le32(hash) + le32(uint32_t(sentence)) + le32(tokenIndex) + str8(word) + le32(0) + u8(tag)
           + std::string(4, '\0');
}
inline std::string indexEntry(const std::string& word, int32_t sentence, uint32_t tokenIndex, uint8_t tag)
{
    return indexEntry(word, HashWord(word), sentence, tokenIndex, tag);
}

// An index bucket block holding the entries.
inline std::string bucketBlock(const std::vector<std::string>& entries)
{
    std::string b = le32(222222) + le32(uint32_t(entries.size()));
    for (const auto& e : entries)
        b += e;
    return b + le32(0);
}

} // namespace asttest
