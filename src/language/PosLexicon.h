#pragma once
// The part-of-speech lexicon: English words with up to five tags each (ids 10..49),
// the word-class queries, base forms, inflections and spelling candidates.
//
// Queries may run on the look-up worker and the window thread at once: they only
// read, and each keeps its look-up position to itself. Loading must not overlap them.
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include <QString>

#include "language/Autocorrect.h"
#include "language/VerbTable.h"
#include "language/WordStore.h"

class CPosLexicon {
public:
    // The longest word the spelling suggestions look for: no English word is
    // longer than a few dozen letters (the longest in a dictionary has 45).
    static constexpr size_t kLongestSpelledWord = 64;

    // Builds the lexicon; with loadDataFiles the verb table and the autocorrect
    // dictionary are loaded from their data files.
    explicit CPosLexicon(bool loadDataFiles = true);

    QString m_strVersion;
    CWordStore m_Words;
    CVerbTable m_VerbTable;
    CAutocorrectDictionary m_Autocorrect;

    // Reads "lexicon.pos". 1 when read; 0 when the file cannot be opened, has a
    // wrong magic, a bad bucket block or ends early (the lexicon is then unchanged).
    int Load(const QString& path);
    // Counts the loads that changed the words: what was worked out from the
    // lexicon before is stale once it moves on.
    uint64_t Generation() const { return m_generation.load(); }
    // Held by a reader on a thread of its own that the language worker does
    // not wait for: a load swaps the words in only while no such reader holds it.
    std::shared_lock<std::shared_mutex> LockForReading() const { return std::shared_lock(m_loadGate); }

    int ContainsWord(const std::string& word) const;
    int GetTags(const std::string& word, int ignored, int& value, int& tagCount, uint8_t tags[5]) const;
    int GetTagsWithFallback(std::string word, int previousTag, int& value, int& tagCount, uint8_t tags[5]) const;
    int GetWordGroup(const std::string& word) const;
    int GetTopTags(const std::string& word, int& second, int& third) const;
    int GetTagAndUncountable(const std::string& word, int& uncountable) const;
    std::string GetGroupAbbreviation(const std::string& word) const;
    std::string DescribeWordTags(std::string word, int& firstTag) const;
    int IsKnownWord(std::string word) const;
    std::string ReplaceSuffixIfKnown(const std::string& word, const std::string& suffix, const std::string& replacement) const;
    std::string StripSimpleSuffix(const std::string& word) const;

    // Base forms.
    std::string GetBaseFormBySuffix(const std::string& word) const;
    std::string GetBaseFormByTag(const std::string& word, int tag) const;
    std::string GetBaseForm(std::string word) const;

    // Inflections and spelling candidates.
    std::string MakeAdverb(const std::string& adjective) const;
    std::string MakePastForm(std::string verb) const;
    std::string MakePlural(const std::string& noun) const;
    std::string MakeIngForm(std::string verb) const;
    std::string MakeIngFormForLookup(std::string verb) const;
    std::string GetSpellingSuggestions(const std::string& word, bool comma) const;

private:
    mutable std::shared_mutex m_loadGate;
    std::atomic<uint64_t> m_generation { 0 };
    bool Known(const std::string& w) const { return m_Words.Lookup(w) != nullptr; }
    bool KnownByEnding(const std::string& word) const;
    bool KnownLyForm(const std::string& word) const;
    bool OnlyInflected(const std::string& word) const;
    bool TakesVerbEnding(const std::string& stem) const;
    bool TakesEd(const std::string& stem) const;
    bool TakesLy(const std::string& base) const;
    bool SpeltOtherwiseBeforeEnding(const std::string& stem) const;
    bool IsIrregularForm(const std::string& word) const;
    bool SlipOnShorterWord(const std::string& withE, const std::string& shorter) const;
    std::string IrregularBase(const std::string& word) const;
    // The first rule result the lexicon knows; with a group given, one that the
    // lexicon tags with that word group (or otherGroup) is preferred.
    std::string FirstKnown(const std::string& word, const char* const (*rules)[2], size_t n, int group = 0,
                           int otherGroup = -1) const;
    bool HasGroup(const std::string& word, int group, int otherGroup) const;
    // The first known candidate, preferring one of the word group that the verb
    // table records as a form of base; "" when none is known.
    std::string PickKnownForm(const std::string& base, const std::vector<std::string>& candidates, int group) const;
};

// Tag ids and their texts.
std::string GetPosTagDescription(int tag);
int GetPosTagIdByDescription(const std::string& text);
// The coarse group of a tag id: 16, 21, 29, 37, 100..104, or 0.
int GetWordGroupOfTag(int tag);
std::string GetGroupAbbreviationOfTag(int tag);
int IsMannerLyAdverb(const std::string& word);
