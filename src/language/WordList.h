#pragma once
// The counted word list passed around the whole program: 8-bit words in list
// order, each with an unsigned 32-bit count or value.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <QString>

namespace tw { class ArchiveReader; class ArchiveWriter; }

class CWordList {
public:
    int GetSize() const { return int(m_words.size()); }
    bool IsEmpty() const { return m_words.empty(); }
    const std::string& GetWord(int i) const { return m_words[size_t(i)]; }
    uint32_t GetCount(int i) const { return m_counts[size_t(i)]; }
    void SetCount(int i, uint32_t c) { m_counts[size_t(i)] = c; }
    void SetWord(int i, std::string w);
    const std::vector<std::string>& Words() const { return m_words; }
    const std::vector<uint32_t>& Counts() const { return m_counts; }
    void RemoveAt(int i);
    void Add(std::string word, uint32_t count);   // plain append

    // Block and ".wrd" file.
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);
    int SaveToFile(const QString& path) const;
    int LoadFromFile(const QString& path);

    // Adding and counting.
    void AddOrCount(std::string word);
    void AddOrCountNoCase(std::string word);
    void AddOrCountFront(std::string word);
    void AddUnique(std::string word, uint32_t count);
    void AddUniqueNoCase(std::string word, uint32_t count);
    void AddPreferLowerCase(std::string word);
    void AddOrCountAll(const CWordList& other);
    void Append(const CWordList& other);

    // Looking up.
    int ContainsNoCase(const std::string& word) const;
    int FindSortedNoCase(const std::string& word) const;
    int FindExact(const std::string& word) const;   // first byte-wise equal word, or -1
    std::string GetFirst() const { return m_words.empty() ? std::string() : m_words.front(); }

    // Removing.
    int RemoveNoCase(const std::string& word);
    int RemoveFirstWithPrefixNoCase(const std::string& prefix);
    void RemoveAll();

    // Ordering; each word moves with its count.
    void SortByCount();
    void SortByLength();
    void QuickSortByCount();
    void SortNoCase();
    void Shuffle();

    // Splitters (append; the list is not emptied first).
    void AddCommaSeparated(const std::string& text);
    void AddSpaceSeparated(const std::string& text);
    int AddOrCountCommaSeparated(const std::string& text);
    void AddOrCountCommaSeparatedNoCase(const std::string& text);

    // Joiners.
    std::string JoinComma() const;
    std::string JoinCommaFirst(int n) const;
    std::string JoinCommaExcept(const std::string& word) const;
    std::string JoinSpaced() const;
    std::string JoinLastTwo() const;
    std::string JoinReversedBracketed() const;
    std::string JoinLines() const;

    // In-place edits.
    void ReplaceInAll(const std::string& find, const std::string& replacement);
    void ReplacePrefix(const std::string& find, const std::string& replacement);
    void TrimAll();

    // Filters.
    void RemoveShortWords();
    void RemoveLongWords();
    void RemoveCapitalised();
    void RemoveMultiWord();
    void RemoveHyphenated();
    void RemoveMisencoded();
    void RemoveContaining(const std::string& substring);

    // Collectors.
    void AddLastWords(const std::string& text, int n);
    int TextContainsSpacedWord(const std::string& text) const;

private:
    template <class Pred> void RemoveIf(Pred pred);
    void Invalidate()
    {
        m_indexValid = false;
        m_slots.clear();
    }
    void IndexAppended(size_t i);
    int IndexedFind(const std::string& word);
    void IndexPlace(uint64_t slot);
    void IndexResize(size_t slotCount);

    std::vector<std::string> m_words;
    std::vector<uint32_t> m_counts;
    // The first position of each word, kept while the list only grows at its
    // end, so that counting a long text is not quadratic: an open-addressing
    // table, a power of two at most half full, each slot the word's hash (high
    // half) and its position + 1 (low half; 0 is free). One flat array keeps a
    // look-up to one slot and one word however long the list grows, and
    // copies cheaply.
    std::vector<uint64_t> m_slots;
    size_t m_indexed = 0;   // words in the table
    bool m_indexValid = false;
};

// Rewrites 'X/woman' and 'A/B' entries in place and adds their other halves.
void ExpandManWomanForms(CWordList& list);

namespace lang {
// White space of the 8-bit text helpers: space, tab, LF, VT, FF, CR.
bool IsSpace8(char c);
std::string Trim(const std::string& s);
std::string TrimRight(const std::string& s);
std::string TrimLeft(const std::string& s);
// Trailing white space, then the run of trailing commas.
std::string CommaFinish(const std::string& s);
// Case-insensitive comparison of 8-bit words (letters without regard to case, then by byte).
int CompareNoCase(const std::string& a, const std::string& b);
bool EqualsNoCase(const std::string& a, const std::string& b);
void ReplaceAll(std::string& s, const std::string& find, const std::string& replacement);
// For a word like 'chairman/woman': returns the man form (chairman) and turns the
// word into the woman form (chairwoman). "" and the word unchanged when "/woman"
// does not stand after its first byte.
std::string SplitManWomanForm(std::string& word);
// Replaces the system's random source (tests); an empty function restores it.
void SetRandomSource(uint32_t (*next)());
uint32_t NextRandom();
} // namespace lang
