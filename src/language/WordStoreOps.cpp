// Bulk operations of the dictionary tools on buckets and stores: merging,
// subtracting, removing duplicates, regrouping by kind, deep clean, clean-up
// of entry texts and the vocabulary count.
#include "language/WordList.h"
#include "language/WordStore.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {
// The kinds the regrouping knows, in the order a head word's entries end up in.
constexpr uint8_t kKindOrder[10] = {21, 37, 16, 29, 100, 101, 102, 103, 104, 0};

int KindSlot(int kind)
{
    for (int i = 0; i < 10; ++i)
        if (kKindOrder[i] == kind) return i;
    return 9;   // any other code is "other"
}

bool IsStoredEmpty(const DictionaryEntry& e) { return e.text.IsEmpty(); }
} // namespace

void CWordBucket::InsertCopy(const DictionaryEntry* entry)
{
    if (entry) InsertSorted(entry->Clone());
}

void CWordBucket::AddEntryWithHash(uint32_t hash, int32_t value, const std::string& text, uint32_t flags, uint8_t kind)
{
    if (text.empty()) return;
    auto e = std::make_unique<DictionaryEntry>();
    e->hash = hash;
    e->value = value;
    e->text.Set(text);
    e->flags = flags;
    e->tags[0] = kind;
    InsertSorted(std::move(e));
}

int CWordBucket::ContainsEntry(const DictionaryEntry* entry) const
{
    if (!entry) return 0;
    int i = LowerIndexOf(entry->hash);
    if (i < 0) return 0;
    while (i > 0 && GetAt(i - 1)->hash == entry->hash) --i;
    const std::string text = entry->GetText();
    for (; i < GetSize() && GetAt(i)->hash == entry->hash; ++i)
        if (GetAt(i)->EqualsPlainText(text)) return 1;
    return 0;
}

int CWordBucket::MergeBucket(const CWordBucket& other, bool byHashOnly)
{
    // The copies are chosen first and merged in one pass, so that merging two
    // whole thesauri is not quadratic. Each test also sees the copies chosen
    // before it, as if each had been inserted at once.
    std::vector<const DictionaryEntry*> chosen;
    std::unordered_set<uint32_t> chosenHashes;
    std::unordered_map<uint32_t, std::vector<std::string>> chosenTexts;
    for (int i = 0; i < other.GetSize(); ++i) {
        const DictionaryEntry* e = other.GetAt(i);
        bool present = false;
        if (byHashOnly) {
            present = LowerIndexOf(e->hash) >= 0 || chosenHashes.count(e->hash) != 0;
        } else {
            present = ContainsEntry(e) != 0;
            if (!present) {
                const auto it = chosenTexts.find(e->hash);
                if (it != chosenTexts.end()) {
                    const std::string text = e->GetText();
                    present = std::find(it->second.begin(), it->second.end(), text) != it->second.end();
                }
            }
        }
        if (present) continue;
        chosen.push_back(e);
        if (byHashOnly) chosenHashes.insert(e->hash);
        else chosenTexts[e->hash].push_back(e->GetText());
    }
    if (chosen.empty()) return 0;

    // A copy goes in front of the entries with its hash, so the copies of one
    // head word stand in reverse order ahead of the entries it had.
    std::vector<size_t> order(chosen.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (chosen[a]->hash != chosen[b]->hash) return chosen[a]->hash < chosen[b]->hash;
        return a > b;
    });
    std::vector<std::unique_ptr<DictionaryEntry>> merged;
    merged.reserve(m_entries.size() + chosen.size());
    size_t mine = 0;
    for (size_t k : order) {
        while (mine < m_entries.size() && m_entries[mine]->hash < chosen[k]->hash) merged.push_back(std::move(m_entries[mine++]));
        merged.push_back(chosen[k]->Clone());
    }
    while (mine < m_entries.size()) merged.push_back(std::move(m_entries[mine++]));
    m_entries.swap(merged);
    SyncHashes();
    return int(chosen.size());
}

void CWordBucket::AddMissingEntries(const CWordBucket& other)
{
    for (int i = 0; i < other.GetSize(); ++i)
        if (FindIndexByHash(other.GetAt(i)->hash) < 0) InsertCopy(other.GetAt(i));
}

int CWordBucket::SubtractBucket(const CWordBucket& other)
{
    int removed = 0;
    std::unordered_set<const DictionaryEntry*> emptied;
    for (int j = 0; j < other.GetSize(); ++j) {
        const DictionaryEntry* b = other.GetAt(j);
        int i = LowerIndexOf(b->hash);
        if (i < 0) continue;
        while (i > 0 && GetAt(i - 1)->hash == b->hash) --i;
        CWordList bWords;
        bWords.AddOrCountCommaSeparated(b->GetText());
        for (; i < GetSize() && GetAt(i)->hash == b->hash; ++i) {
            DictionaryEntry* a = GetAt(i);
            CWordList aWords;
            aWords.AddOrCountCommaSeparated(a->GetText());
            if (!aWords.IsEmpty())
                for (const auto& w : bWords.Words()) removed += aWords.RemoveNoCase(w);
            a->SetText(aWords.JoinComma());
            if (a->text.IsEmpty()) emptied.insert(a);
        }
    }
    // The emptied entries go in one pass; entries of head words the other
    // bucket does not name stay, even when empty.
    if (!emptied.empty())
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [&](const std::unique_ptr<DictionaryEntry>& e) { return emptied.count(e.get()) != 0; }),
                        m_entries.end());
    SyncHashes();
    return removed;
}

int CWordBucket::RemoveDuplicates()
{
    CWordBucket temp;
    int duplicates = 0;
    for (auto& e : m_entries) {
        bool dup = false;
        int i = temp.LowerIndexOf(e->hash);
        if (i >= 0) {
            while (i > 0 && temp.GetAt(i - 1)->hash == e->hash) --i;
            const std::string text = e->GetText();
            for (; i < temp.GetSize() && temp.GetAt(i)->hash == e->hash; ++i)
                if (temp.GetAt(i)->flags == e->flags && temp.GetAt(i)->EqualsPlainText(text)) { dup = true; break; }
        }
        if (dup) ++duplicates;
        else temp.InsertSorted(std::move(e));
    }
    RemoveAll();
    for (auto& e : temp.m_entries) InsertSorted(std::move(e));
    return duplicates;
}

int CWordBucket::MergeByKind(bool sorted)
{
    if (GetSize() < 2) return 0;
    const int before = GetSize();
    CWordList lists[10];
    CWordBucket temp;
    int32_t value = 0;
    uint32_t flags = 0;
    for (int i = 0; i < GetSize(); ++i) {
        const DictionaryEntry* e = GetAt(i);
        const std::string text = e->GetText();
        if (!text.empty()) {
            lists[KindSlot(e->tags[0])].AddOrCountCommaSeparated(text);
            value = e->value;
            flags = e->flags;
        }
        const bool lastOfRun = i + 1 >= GetSize() || GetAt(i + 1)->hash != e->hash;
        if (!lastOfRun) continue;
        if (sorted)
            for (int k = 0; k < 6; ++k) lists[k].SortByCount();
        for (int k = 0; k < 10; ++k) {
            temp.AddEntryWithHash(e->hash, value, lists[k].JoinComma(), flags, kKindOrder[k]);
            lists[k].RemoveAll();
        }
    }
    RemoveAll();
    for (auto& e : temp.m_entries) InsertSorted(std::move(e));
    return before - GetSize();
}

int CWordBucket::DeepClean(int& index, int preferredKind, bool sortByCount, bool mark)
{
    if (GetSize() < 2 || index < 0 || index >= GetSize()) return 0;
    const uint32_t hash = GetAt(index)->hash;
    int end = index;
    while (end < GetSize() && GetAt(end)->hash == hash) ++end;
    if (mark && GetAt(index)->tags[4] == 101) {
        index = end;
        return 0;
    }
    // Lists of the kinds 21, 37, 16, 29, 100, 101 (slots 0..5 of the kind order).
    CWordList lists[6];
    int wordsRead = 0;
    for (int i = index; i < end; ++i) {
        DictionaryEntry* e = GetAt(i);
        const int slot = KindSlot(e->tags[0]);
        if (slot < 6 && e->tags[0] == kKindOrder[slot]) wordsRead += lists[slot].AddOrCountCommaSeparated(e->GetText());
        if (mark) e->tags[4] = 101;
    }
    const int start = index;
    index = end;
    if (wordsRead > 0 && sortByCount)
        for (int k : {0, 1, 2, 3, 5}) lists[k].SortByCount();

    int classes[4] = {0, 1, 2, 3};
    std::stable_sort(classes, classes + 4, [&](int a, int b) { return lists[a].GetSize() > lists[b].GetSize(); });

    CWordList combined;   // word with its class slot as value
    const auto addClass = [&](int k) {
        for (const auto& w : lists[k].Words())
            if (!combined.ContainsNoCase(w)) combined.Add(w, uint32_t(k));
    };
    if (preferredKind) addClass(KindSlot(preferredKind));
    for (int k : classes) addClass(k);
    if (!lists[4].IsEmpty())
        for (const auto& w : combined.Words()) lists[4].RemoveNoCase(w);
    for (int k = 0; k < 4; ++k) lists[k].RemoveAll();
    for (int i = 0; i < combined.GetSize(); ++i) lists[combined.GetCount(i)].Add(combined.GetWord(i), 1);

    bool written[6] = {};
    for (int i = start; i < end; ++i) {
        DictionaryEntry* e = GetAt(i);
        const int slot = KindSlot(e->tags[0]);
        if (slot >= 6 || e->tags[0] != kKindOrder[slot]) continue;
        e->SetText(written[slot] ? std::string() : lists[slot].JoinComma());
        written[slot] = true;
    }
    int remaining = 0;
    for (const auto& l : lists) remaining += l.GetSize();
    return wordsRead - remaining;
}

int CWordBucket::DeepCleanEntryAt(int& index, bool sortByCount, bool mark)
{
    return DeepClean(index, 0, sortByCount, mark);
}

int CWordBucket::DeepCleanWordByKind(const std::string& word, int kind, bool sortByCount, bool mark)
{
    if (kind != 16 && kind != 21 && kind != 29 && kind != 37) return 0;
    if (GetSize() < 2) return 0;
    int index = FindIndex(word);
    if (index < 0) return 0;
    return DeepClean(index, kind, sortByCount, mark);
}

int CWordBucket::RemoveEmptyEntries()
{
    const size_t before = m_entries.size();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const std::unique_ptr<DictionaryEntry>& e) { return IsStoredEmpty(*e); }),
                    m_entries.end());
    SyncHashes();
    return int(before - m_entries.size());
}

int CWordBucket::CleanUpTexts()
{
    static const std::string forbidden = "/<>:;\\*{}()[]\x9F\xC3\xCC\xCD";
    int dropped = 0;
    for (auto& e : m_entries) {
        const std::string text = e->GetText();
        if (text.empty()) continue;
        CWordList words, kept;
        words.AddOrCountCommaSeparated(text);
        for (int i = 0; i < words.GetSize(); ++i) {
            std::string w = words.GetWord(i);
            const std::string man = lang::SplitManWomanForm(w);
            if (!man.empty()) words.AddOrCount(man);   // filtered in its turn
            const bool keep = w != "Blackberry" && w.find_first_of(forbidden) == std::string::npos
                              && w.find_first_of("0123456789") == std::string::npos && w.size() <= 25;
            if (keep) kept.AddOrCount(w);
        }
        e->SetText(kept.JoinComma());
        dropped += words.GetSize() - kept.GetSize();
    }
    return dropped;
}

int CWordBucket::RemoveWord(const std::string& word)
{
    if (m_entries.empty()) return 0;
    int i = FindIndex(word);
    if (i < 0) return 0;
    while (i > 0 && GetAt(i - 1)->hash == lastHash) --i;
    int end = i;
    while (end < GetSize() && GetAt(end)->hash == lastHash) ++end;
    m_entries.erase(m_entries.begin() + i, m_entries.begin() + end);
    m_hashes.erase(m_hashes.begin() + i, m_hashes.begin() + end);
    return end - i;
}

int CWordBucket::CopyWordFrom(const CWordBucket& source, const std::string& word)
{
    if (source.GetSize() == 0) return 0;
    const uint32_t h = HashWord(word);
    int first = source.LowerIndexOf(h);
    if (first < 0) return 0;
    while (first > 0 && source.GetAt(first - 1)->hash == h) --first;
    int end = first;
    while (end < source.GetSize() && source.GetAt(end)->hash == h) ++end;
    RemoveWord(word);
    for (int i = end; i-- > first;) InsertCopy(source.GetAt(i));
    return end - first;
}

int CWordBucket::HasRepeatedKind(const std::string& word)
{
    int i = FindIndex(word);
    if (i < 0) return 0;
    const uint32_t h = GetAt(i)->hash;
    while (i > 0 && GetAt(i - 1)->hash == h) --i;
    int counts[4] = {};
    for (; i < GetSize() && GetAt(i)->hash == h; ++i) {
        const int slot = KindSlot(GetAt(i)->tags[0]);
        if (slot < 4 && ++counts[slot] > 1) return 1;
    }
    return 0;
}

int CWordBucket::AnyTextContains(const std::string& substring) const
{
    for (const auto& e : m_entries)
        if (!e->text.IsEmpty() && e->GetText().find(substring) != std::string::npos) return 1;
    return 0;
}

std::string CWordBucket::JoinTextsByCount() const
{
    CWordList texts;
    for (const auto& e : m_entries) {
        std::string t = e->GetText();
        if (!t.empty()) texts.AddUnique(std::move(t), e->flags);
    }
    texts.SortByCount();
    return texts.JoinComma();
}

// ---- store -----------------------------------------------------------------

int CWordStore::ReplaceWordFrom(const CWordStore& source, const std::string& word)
{
    CWordBucket* mine = BucketOf(word);
    if (!mine) return 0;
    return mine->CopyWordFrom(*source.BucketOf(word), word);
}

int CWordStore::DeepCleanWord(const std::string& word, bool compact)
{
    CWordBucket* b = BucketOf(word);
    if (!b) return 0;
    int index = b->FindIndex(word);
    const int n = b->DeepCleanEntryAt(index, true, false);
    if (compact) b->RemoveEmptyEntries();
    return n;
}

int CWordStore::DeepCleanWordByKind(const std::string& word, int kind, bool compact, bool sortByCount, bool mark)
{
    CWordBucket* b = BucketOf(word);
    if (!b) return 0;
    lastLength = int32_t(word.size());
    const int n = b->DeepCleanWordByKind(word, kind, sortByCount, mark);
    if (compact) b->RemoveEmptyEntries();
    return n;
}

int CWordStore::HasRepeatedKind(const std::string& word)
{
    CWordBucket* b = BucketOf(word);
    return b ? b->HasRepeatedKind(word) : 0;
}

int CWordStore::AnyTextContains(const std::string& substring) const
{
    for (int s = 2; s < 16; ++s)
        if (m_buckets[size_t(s)]->AnyTextContains(substring)) return 1;
    return 0;
}

void CWordStore::ResetInvalidFlags()
{
    for (int s = 2; s < 16; ++s) {
        CWordBucket* b = m_buckets[size_t(s)].get();
        for (int i = 0; i < b->GetSize(); ++i)
            if (b->GetAt(i)->flags < 1 || b->GetAt(i)->flags > 5) b->GetAt(i)->flags = 1;
    }
}

int CWordStore::ClearAllTexts()
{
    int total = 0;
    for (int s = 2; s < 16; ++s) {
        CWordBucket* b = m_buckets[size_t(s)].get();
        for (int i = 0; i < b->GetSize(); ++i) {
            total += int(b->GetAt(i)->text.PlainLength());
            b->GetAt(i)->text.SetUncompressed(std::string());
        }
    }
    return total;
}

int CWordStore::CountVocabulary(int& total) const
{
    total = 0;
    // Words are told apart by their hash, as the word store does; a set keeps
    // the count linear on a whole thesaurus.
    std::unordered_set<uint32_t> distinct;
    for (int s = 2; s < 16; ++s) {
        const CWordBucket* b = m_buckets[size_t(s)].get();
        for (int i = 0; i < b->GetSize(); ++i) {
            const std::string text = b->GetAt(i)->GetText();
            if (text.empty()) continue;
            CWordList pieces;
            pieces.AddCommaSeparated(text);
            total += pieces.GetSize() + 1;
            for (const auto& p : pieces.Words()) distinct.insert(HashWord(p));
        }
    }
    // A store without any word has a vocabulary of 0.
    return int(distinct.size());
}
