/*
 * Keeps an ordered list of 8-bit words with one count each, in two parallel vectors, and adds the
 * trimming, comparing, splitting and joining that such words need. Exact look-ups can go through a
 * hash index built at first need; Add extends it, while edits that change or move stored words
 * call Invalidate, so that the next look-up builds it anew. The case-blind functions search the
 * words directly, because the index knows exact bytes only. Sorts, filters and removals must carry
 * words and counts along together.
 */
#include "language/WordList.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string_view>

#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"

namespace lang {

bool IsSpace8(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string TrimRight(const std::string& s)
{
    size_t e = s.size();
    while (e > 0 && IsSpace8(s[e - 1])) --e;
    return s.substr(0, e);
}

std::string TrimLeft(const std::string& s)
{
    size_t b = 0;
    while (b < s.size() && IsSpace8(s[b])) ++b;
    return s.substr(b);
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

// Lets the joiners put ", " after each word without a special case for the last: "a, b, " is
// trimmed to "a, b," and then loses its comma.
std::string CommaFinish(const std::string& s)
{
    std::string t = Trim(s);
    while (!t.empty() && t.back() == ',') t.pop_back();
    return t;
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = tw::cp::toLower8(static_cast<unsigned char>(a[i]));
        const int cb = tw::cp::toLower8(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

void ReplaceAll(std::string& s, const std::string& find, const std::string& replacement)
{
    // An empty find would match at pos without moving it forward, and the loop would not end.
    if (find.empty()) return;
    std::string out;
    // The result is built apart from s and pos moves past the match, so inserted text is not
    // searched again: replacing "a" by "aa" ends.
    size_t pos = 0;
    for (;;) {
        const size_t hit = s.find(find, pos);
        if (hit == std::string::npos) break;
        out.append(s, pos, hit - pos);
        out += replacement;
        pos = hit + find.size();
    }
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

// "chairman/woman" first becomes "chairman", which is returned. The added space then ties "man "
// to the end of the word, so "chairman " turns into "chairwoman". When "/woman" is absent or
// stands at the start, the word stays as it is and the result is empty.
std::string SplitManWomanForm(std::string& word)
{
    const size_t at = word.find("/woman");
    if (at == std::string::npos || at == 0) return {};
    ReplaceAll(word, "/woman", "");
    std::string man = word;
    word += ' ';
    ReplaceAll(word, "man ", "woman");   // the space is consumed
    word = Trim(word);
    return man;
}

namespace {
uint32_t (*g_randomSource)() = nullptr;
} // namespace

void SetRandomSource(uint32_t (*next)()) { g_randomSource = next; }

uint32_t NextProgramRandom();   // the program-wide generator (DataFiles.cpp)

uint32_t NextRandom()
{
    // A null source means the program-wide generator, so SetRandomSource(nullptr) restores it.
    return g_randomSource ? g_randomSource() : NextProgramRandom();
}

} // namespace lang

using lang::Trim;

// ---- basic access ----------------------------------------------------------

void CWordList::SetWord(int i, std::string w)
{
    m_words[size_t(i)] = std::move(w);
    Invalidate();
}

void CWordList::RemoveAt(int i)
{
    m_words.erase(m_words.begin() + i);
    m_counts.erase(m_counts.begin() + i);
    Invalidate();
}

namespace {
// Folds the hash into the upper 32 bits and leaves the lower 32 free for the position. A hash of
// 0x123456789ABCDEF0 gives 0x8888888800000000, and the word at position 6 is stored as
// 0x8888888800000007. Storing the position plus 1 keeps a used slot from being 0, which marks an
// empty one.
uint64_t wordHash(const std::string& word)
{
    const uint64_t h = std::hash<std::string_view>()(word);
    return (h ^ (h >> 32)) << 32;
}
uint32_t positionOf(uint64_t slot)
{
    return uint32_t(slot) - 1;
}
} // namespace

// Probes from the home slot to the next empty one, wrapping by the mask, so the slot count must be
// a power of two and at least one slot must be empty.
void CWordList::IndexPlace(uint64_t slot)
{
    const size_t mask = m_slots.size() - 1;
    for (size_t s = size_t(slot >> 32) & mask;; s = (s + 1) & mask)
        if (m_slots[s] == 0) {
            m_slots[s] = slot;
            return;
        }
}

// Slots can be placed again without hashing the words, because the upper half of each holds the
// hash part that picks its home.
void CWordList::IndexResize(size_t slotCount)
{
    std::vector<uint64_t> old = std::move(m_slots);
    m_slots.assign(slotCount, 0);
    for (uint64_t slot : old)
        if (slot != 0)
            IndexPlace(slot);
}

void CWordList::IndexAppended(size_t i)
{
    if (!m_indexValid)
        return;
    const std::string& word = m_words[i];
    const uint64_t h = wordHash(word);
    const size_t mask = m_slots.size() - 1;
    for (size_t s = size_t(h >> 32) & mask;; s = (s + 1) & mask) {
        const uint64_t slot = m_slots[s];
        if (slot == 0)
            break;
        // An earlier equal word keeps its place: the index gives the first position.
        if ((slot >> 32) == (h >> 32) && m_words[positionOf(slot)] == word)
            return;
    }
    // Keeps at least half of the slots empty, so that a probe meets a 0 and stops. m_indexed
    // counts distinct words, since duplicates return above.
    if ((m_indexed + 1) * 2 > m_slots.size())
        IndexResize(m_slots.size() * 2);
    IndexPlace(h | (uint64_t(i) + 1));
    ++m_indexed;
}

void CWordList::Add(std::string word, uint32_t count)
{
    m_words.push_back(std::move(word));
    m_counts.push_back(count);
    IndexAppended(m_words.size() - 1);
}

int CWordList::IndexedFind(const std::string& word)
{
    if (!m_indexValid) {
        size_t slotCount = 16;
        // Makes room for the whole list at half load, so the loop below does not resize: 8 words
        // need 18 slots and get 32.
        while (slotCount < m_words.size() * 2 + 2)
            slotCount *= 2;
        m_slots.assign(slotCount, 0);
        m_indexed = 0;
        // Set before the loop, because IndexAppended returns at once while the flag is false.
        m_indexValid = true;
        for (size_t i = 0; i < m_words.size(); ++i)
            IndexAppended(i);
    }
    const size_t mask = m_slots.size() - 1;
    const uint64_t h = wordHash(word);
    for (size_t s = size_t(h >> 32) & mask;; s = (s + 1) & mask) {
        const uint64_t slot = m_slots[s];
        if (slot == 0)
            return -1;
        if ((slot >> 32) == (h >> 32) && m_words[positionOf(slot)] == word)
            return int(positionOf(slot));
    }
}

int CWordList::FindExact(const std::string& word) const
{
    for (size_t i = 0; i < m_words.size(); ++i)
        if (m_words[i] == word) return int(i);
    return -1;
}

void CWordList::RemoveAll()
{
    m_words.clear();
    m_counts.clear();
    Invalidate();
}

// ---- block and file --------------------------------------------------------

void CWordList::Write(tw::ArchiveWriter& ar) const
{
    ar.writeI32(int32_t(m_words.size()));
    for (size_t i = 0; i < m_words.size(); ++i) {
        ar.writeStringA(m_words[i]);
        ar.writeU32(m_counts[i]);
    }
    ar.writeU8(0);
}

// The fields must be read in the order Write puts them, including the closing byte, whose value is
// ignored. A throw midway leaves a partly filled list, which is why LoadFromFile reads into
// another one.
void CWordList::Read(tw::ArchiveReader& ar)
{
    RemoveAll();
    const int32_t n = ar.readI32();
    if (n < 0) throw tw::ArchiveError("negative word count");
    ar.checkCount(uint64_t(n), 1 + 4);
    for (int32_t i = 0; i < n; ++i) {
        std::string w = ar.readStringA();
        const uint32_t c = ar.readU32();
        Add(std::move(w), c);
    }
    ar.readU8();
}

int CWordList::SaveToFile(const QString& path) const
{
    tw::ArchiveWriter ar;
    Write(ar);
    return tw::saveFileAtomic(path, ar.data()) ? 1 : 0;
}

int CWordList::LoadFromFile(const QString& path)
{
    std::string bytes;
    if (!tw::readWholeFile(path, bytes)) return 0;
    // Read into a fresh list: a damaged file leaves this one as it was.
    CWordList fresh;
    try {
        tw::ArchiveReader ar(bytes);
        fresh.Read(ar);
    } catch (const tw::ArchiveError&) {
        return 0;
    }
    *this = std::move(fresh);
    return 1;
}

// ---- adding ----------------------------------------------------------------

void CWordList::AddOrCount(std::string word)
{
    const int i = IndexedFind(word);
    if (i >= 0) ++m_counts[size_t(i)];
    else Add(std::move(word), 1);
}

// Scans the list because the index tells upper and lower case apart. The first spelling stays:
// "The" after "the" raises the count of "the".
void CWordList::AddOrCountNoCase(std::string word)
{
    for (size_t i = 0; i < m_words.size(); ++i)
        if (lang::EqualsNoCase(m_words[i], word)) {
            ++m_counts[i];
            return;
        }
    Add(std::move(word), 1);
}

void CWordList::AddOrCountFront(std::string word)
{
    const int i = IndexedFind(word);
    if (i >= 0) {
        ++m_counts[size_t(i)];
        return;
    }
    // Inserting at the front shifts the stored positions, so the index cannot simply be extended
    // as in Add.
    m_words.insert(m_words.begin(), std::move(word));
    m_counts.insert(m_counts.begin(), 1u);
    Invalidate();
}

void CWordList::AddUnique(std::string word, uint32_t count)
{
    if (IndexedFind(word) < 0) Add(std::move(word), count);
}

void CWordList::AddUniqueNoCase(std::string word, uint32_t count)
{
    if (!ContainsNoCase(word)) Add(std::move(word), count);
}

// Only the first case-blind match is considered: a stored "Paris" is replaced by an incoming
// "paris", but not the other way round. The count stays in either case, and a new word starts at
// 0.
void CWordList::AddPreferLowerCase(std::string word)
{
    if (word.empty()) return;
    for (size_t i = 0; i < m_words.size(); ++i) {
        if (!lang::EqualsNoCase(m_words[i], word)) continue;
        const auto capital = [](const std::string& w) { return !w.empty() && w[0] >= 'A' && w[0] <= 'Z'; };
        if (capital(m_words[i]) && !capital(word)) SetWord(int(i), std::move(word));
        return;
    }
    Add(std::move(word), 0);
}

void CWordList::AddOrCountAll(const CWordList& other)
{
    for (const auto& w : other.m_words) AddOrCount(w);
}

void CWordList::Append(const CWordList& other)
{
    for (size_t i = 0; i < other.m_words.size(); ++i) Add(other.m_words[i], other.m_counts[i]);
}

// ---- looking up and removing -----------------------------------------------

int CWordList::ContainsNoCase(const std::string& word) const
{
    for (const auto& w : m_words)
        if (lang::EqualsNoCase(w, word)) return 1;
    return 0;
}

// Needs a list in the order SortNoCase produces. high starts at n, one past the end, so mid can
// reach n: with one word and a larger key, low becomes 1, mid is 1 and the search reports -1
// before reading the word.
int CWordList::FindSortedNoCase(const std::string& word) const
{
    const int n = GetSize();
    if (n == 0) return -1;
    int low = 0, high = n;
    for (;;) {
        const int mid = low + (high - low) / 2;
        if (mid >= n) return -1;
        const int c = lang::CompareNoCase(word, m_words[size_t(mid)]);
        if (c == 0) return mid;
        if (c < 0) high = mid - 1;
        else low = mid + 1;
        if (high < low) return -1;
    }
}

int CWordList::RemoveNoCase(const std::string& word)
{
    for (size_t i = 0; i < m_words.size(); ++i)
        if (lang::EqualsNoCase(m_words[i], word)) {
            RemoveAt(int(i));
            return 1;
        }
    return 0;
}

int CWordList::RemoveFirstWithPrefixNoCase(const std::string& prefix)
{
    const std::string p = tw::cp::lower8(prefix);
    for (size_t i = 0; i < m_words.size(); ++i)
        if (tw::cp::lower8(m_words[i]).compare(0, p.size(), p) == 0 && m_words[i].size() >= p.size()) {
            RemoveAt(int(i));
            return 1;
        }
    return 0;
}

// ---- ordering --------------------------------------------------------------

namespace {
template <class Less>
void StableReorder(std::vector<std::string>& words, std::vector<uint32_t>& counts, Less less)
{
    // Sorts positions rather than words, so the comparison may look into the live vectors. The
    // strings can be moved out only after the sort, when nothing compares them any more.
    std::vector<size_t> order(words.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<std::string> w;
    std::vector<uint32_t> c;
    w.reserve(words.size());
    c.reserve(words.size());
    for (size_t i : order) {
        w.push_back(std::move(words[i]));
        c.push_back(counts[i]);
    }
    words = std::move(w);
    counts = std::move(c);
}
} // namespace

void CWordList::SortByCount()
{
    // The same order as exchanging neighbours while the earlier count is smaller.
    StableReorder(m_words, m_counts, [this](size_t a, size_t b) { return m_counts[a] > m_counts[b]; });
    Invalidate();
}

void CWordList::SortByLength()
{
    StableReorder(m_words, m_counts, [this](size_t a, size_t b) { return m_words[a].size() < m_words[b].size(); });
    Invalidate();
}

// The two quick orderings guarantee only their order: entries that compare
// equal may end in any order. They keep their input order, which costs
// O(n log n) whatever the keys (a quicksort on the first entry of each range
// slowed down to O(n^2) on lists where most counts are equal, or sorted).
void CWordList::QuickSortByCount()
{
    StableReorder(m_words, m_counts, [this](size_t a, size_t b) { return m_counts[a] > m_counts[b]; });
    Invalidate();
}

void CWordList::SortNoCase()
{
    StableReorder(m_words, m_counts,
                  [this](size_t a, size_t b) { return lang::CompareNoCase(m_words[a], m_words[b]) < 0; });
    Invalidate();
}

void CWordList::Shuffle()
{
    const size_t n = m_words.size();
    if (n < 2) return;
    for (size_t i = n - 1; i >= 1; --i) {
        const uint32_t r = lang::NextRandom();
        // Scales a 32-bit number to 0..i: with i = 4, r = 0x80000000 gives 0.5 * 5 = 2.5 and so j
        // = 2. Each step settles position i with a word picked from those not yet settled, itself
        // included.
        size_t j = size_t((double(r) / 4294967296.0) * double(i + 1));
        if (j > n - 1) j = n - 1;
        if (j != i) {
            std::swap(m_words[i], m_words[j]);
            std::swap(m_counts[i], m_counts[j]);
        }
    }
    Invalidate();
}

// ---- splitters -------------------------------------------------------------

namespace {
template <class AddFn>
int SplitText(const std::string& text, char sep, AddFn add)
{
    // Pieces are trimmed and empty ones dropped: "a, ,b" gives "a" and "b" and returns 2. The
    // result counts the pieces handed on, not new list entries.
    int pieces = 0;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(sep, pos);
        const std::string piece = Trim(text.substr(pos, hit == std::string::npos ? std::string::npos : hit - pos));
        if (!piece.empty()) {
            add(piece);
            ++pieces;
        }
        if (hit == std::string::npos) break;
        pos = hit + 1;
    }
    return pieces;
}
} // namespace

void CWordList::AddCommaSeparated(const std::string& text)
{
    SplitText(text, ',', [this](const std::string& p) { Add(p, 0); });
}

void CWordList::AddSpaceSeparated(const std::string& text)
{
    SplitText(text, ' ', [this](const std::string& p) { Add(p, 0); });
}

int CWordList::AddOrCountCommaSeparated(const std::string& text)
{
    return SplitText(text, ',', [this](const std::string& p) { AddOrCount(p); });
}

void CWordList::AddOrCountCommaSeparatedNoCase(const std::string& text)
{
    SplitText(text, ',', [this](const std::string& p) { AddOrCountNoCase(p); });
}

// ---- joiners ---------------------------------------------------------------

std::string CWordList::JoinComma() const { return JoinCommaFirst(GetSize()); }

std::string CWordList::JoinCommaFirst(int n) const
{
    std::string out;
    const int take = std::min(n, GetSize());
    for (int i = 0; i < take; ++i) {
        out += m_words[size_t(i)];
        out += ", ";
    }
    return lang::CommaFinish(out);
}

std::string CWordList::JoinCommaExcept(const std::string& word) const
{
    std::string out;
    for (const auto& w : m_words)
        if (w != word) {
            out += w;
            out += ", ";
        }
    return lang::CommaFinish(out);
}

// Goes from the last word to the first, which puts words collected by AddLastWords back into text
// order.
std::string CWordList::JoinSpaced() const
{
    std::string out;
    for (size_t i = m_words.size(); i-- > 0;) {
        out += m_words[i];
        out += ' ';
    }
    return Trim(out);
}

std::string CWordList::JoinLastTwo() const
{
    if (m_words.empty()) return {};
    if (m_words.size() == 1) return Trim(m_words[0] + " ");
    return Trim(m_words[1] + " " + m_words[0] + " ");
}

// Like JoinSpaced, but with all except the first list word in brackets: the list "shop", "the",
// "to" gives "[to the] shop". A single word gets no brackets.
std::string CWordList::JoinReversedBracketed() const
{
    if (m_words.empty()) return {};
    std::string out;
    if (m_words.size() >= 2) out = "[";
    for (size_t i = m_words.size(); i-- > 0;) {
        out += m_words[i];
        out += (i == 1) ? "] " : " ";
    }
    return Trim(out);
}

std::string CWordList::JoinLines() const
{
    std::string out;
    for (const auto& w : m_words) {
        out += w;
        out += "\r\n";
    }
    return out;
}

// ---- in-place edits --------------------------------------------------------

void CWordList::ReplaceInAll(const std::string& find, const std::string& replacement)
{
    if (find.empty()) return;
    // Edited words may become equal to others; they stay separate entries with their own counts.
    for (auto& w : m_words) lang::ReplaceAll(w, find, replacement);
    Invalidate();
}

void CWordList::ReplacePrefix(const std::string& find, const std::string& replacement)
{
    if (find.empty()) return;
    for (auto& w : m_words)
        if (w.compare(0, find.size(), find) == 0) lang::ReplaceAll(w, find, replacement);
    Invalidate();
}

void CWordList::TrimAll()
{
    for (auto& w : m_words) w = Trim(w);
    Invalidate();
}

// ---- filters ---------------------------------------------------------------

template <class Pred>
void CWordList::RemoveIf(Pred pred)
{
    // Moves the kept words down in one pass, in order, with their counts: dropping "at" and "to"
    // from "at", "house", "to", "tree" puts "house" at 0 and "tree" at 1. The out != i test avoids
    // moving a string onto itself.
    size_t out = 0;
    for (size_t i = 0; i < m_words.size(); ++i) {
        if (pred(m_words[i])) continue;
        if (out != i) {
            m_words[out] = std::move(m_words[i]);
            m_counts[out] = m_counts[i];
        }
        ++out;
    }
    m_words.resize(out);
    m_counts.resize(out);
    Invalidate();
}

// Lengths are in bytes: words of 3 to 24 bytes survive both filters.
void CWordList::RemoveShortWords() { RemoveIf([](const std::string& w) { return w.size() < 3; }); }
void CWordList::RemoveLongWords() { RemoveIf([](const std::string& w) { return w.size() > 24; }); }

void CWordList::RemoveCapitalised()
{
    RemoveIf([](const std::string& w) {
        if (w.empty()) return false;
        const unsigned char c = static_cast<unsigned char>(w[0]);
        return tw::cp::toUpper8(c) == c;
    });
}

void CWordList::RemoveMultiWord()
{
    RemoveIf([](const std::string& w) { const size_t p = w.find(' '); return p != std::string::npos && p > 0; });
}

// Only the first hyphen is tested and it must not lead: "well-known" goes, "-ing" stays.
// RemoveMultiWord treats spaces alike.
void CWordList::RemoveHyphenated()
{
    RemoveIf([](const std::string& w) { const size_t p = w.find('-'); return p != std::string::npos && p > 0; });
}

void CWordList::RemoveMisencoded()
{
    // U+00CC is the byte 0xCC in the 8-bit code page.
    RemoveIf([](const std::string& w) { const size_t p = w.find('\xCC'); return p != std::string::npos && p > 0; });
}

// An empty substring is found in each word, so it empties the list.
void CWordList::RemoveContaining(const std::string& substring)
{
    RemoveIf([&](const std::string& w) { return w.find(substring) != std::string::npos; });
}

// ---- collectors ------------------------------------------------------------

void CWordList::AddLastWords(const std::string& text, int n)
{
    // Walks backwards, so the list gets the last word first. For "go to the shop" n = 2 adds only
    // "shop", since an article found as the n-th word ends the search, while n = 3 adds "shop",
    // "the" and "to".
    if (text.empty() || n < 1) return;
    const std::string t = lang::TrimRight(tw::cp::lower8(text));
    int k = 0;
    size_t wordEnd = t.size();   // the collected word is t[i+1 .. wordEnd)
    for (size_t i = t.size(); i-- > 0;) {
        const char c = t[i];
        switch (c) {
        case '\n': case '!': case '"': case ',': case '.': case ':': case ';': case '?':
            // Collecting does not cross a punctuation mark or line end, and letters gathered since
            // the last space are dropped.
            return;
        case ' ': {
            const std::string w = t.substr(i + 1, wordEnd - (i + 1));
            if (!w.empty()) {
                if (k == n - 1 && (w == "a" || w == "the")) return;
                Add(w, 1);
                if (++k == n) return;
            }
            wordEnd = i;
            break;
        }
        default:
            break;
        }
    }
    // The first word of the text has no space before it, so the loop cannot add it.
    if (wordEnd > 0) Add(t.substr(0, wordEnd), 1);
}

int CWordList::TextContainsSpacedWord(const std::string& text) const
{
    // The added spaces keep "art" from matching inside "start".
    for (size_t i = 1; i < m_words.size(); ++i)
        if (text.find(" " + m_words[i] + " ") != std::string::npos) return 1;
    return 0;
}

void ExpandManWomanForms(CWordList& list)
{
    // The size is taken first because AddOrCount may append: split-off forms are not visited
    // again.
    const int n = list.GetSize();
    for (int i = 0; i < n; ++i) {
        std::string s = list.GetWord(i);
        const std::string man = lang::SplitManWomanForm(s);
        if (!man.empty()) {
            list.AddOrCount(man);
            list.SetWord(i, s);
        }
        // Handles other pairs: "actor/actress" leaves "actor" in place and appends "actress", or
        // raises its count if it is listed. SplitManWomanForm has already changed s, so
        // "chairman/woman" is "chairwoman" here and has no slash left.
        const size_t p = s.find('/');
        if (p != std::string::npos && p > 0) {
            list.AddOrCount(s.substr(p + 1));
            list.SetWord(i, Trim(s.substr(0, p)));
        }
    }
}
