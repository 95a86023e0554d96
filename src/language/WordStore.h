#pragma once
// The hashed word store under every word collection: entries keyed by the
// MurmurHash3 of their head word, grouped by word length into 14 buckets, each
// kept sorted by hash. A bucket keeps its entries' hashes in one array beside
// the entries, so that a search reads no entry until it has found one.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "language/CompressedString.h"

namespace tw { class ArchiveReader; class ArchiveWriter; }

// MurmurHash3_x86_32 of the word's bytes (up to a 0x00 byte) with the seed 0x231411.
uint32_t HashWord(const std::string& word);
uint32_t MurmurHash3_x86_32(const void* data, size_t len, uint32_t seed);

// Entry kinds kept in tags[0] of thesaurus entries.
enum : uint8_t {
    kKindOther = 0, kKindAdjective = 16, kKindNoun = 21, kKindAdverb = 29, kKindVerb = 37,
    kKindSynonym = 100, kKindAntonym = 101, kKindDisplayFirst = 102, kKindNote = 103, kKindImage = 104,
};

struct DictionaryEntry {
    uint32_t hash = 0;
    int32_t value = 0;
    uint32_t flags = 0;
    uint8_t tags[5] = {0, 0, 0, 0, 0};
    CompressedString text;   // last: it needs no boundary, so the entry takes 32 bytes

    std::string GetText() const { return text.Get(); }
    void SetText(std::string t) { text.Set(std::move(t)); }
    bool EqualsPlainText(const std::string& s) const { return text.EqualsPlain(s); }
    // A link to another head word (only followed in second-format dictionaries).
    bool LooksLikeLink() const { return flags > 5 && text.UnpackedLength() == 0 && text.StoredBytes() == ">"; }
    std::unique_ptr<DictionaryEntry> Clone() const;
    // Entries come from large blocks kept for reuse (see WordStore.cpp): a
    // shipped file holds hundreds of thousands of them.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;
    // Sets an entry's text without packing (image references and the like).
    static void SetTextUncompressed(DictionaryEntry& entry, std::string text) { entry.text.SetUncompressed(std::move(text)); }
};

// The bucket slot of a word of the given byte length: 2..15, or -1 for an empty word.
int WordSlot(size_t length);

// The word store's search of a bucket by hash, over count hashes read through
// hashAt(i): a binary search that, on a hit, walks back to the first of the
// equal hashes when toFirst; -1 when it finds none. A bucket from a file may be
// out of order: every index of bucket blocks probes it this way, so that such
// a file answers alike in all of them.
template <class HashAt>
int ProbeBucketHash(int count, uint32_t hash, bool toFirst, HashAt&& hashAt)
{
    int low = 0, high = count;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        if (mid >= count)
            break;
        const uint32_t h = hashAt(mid);
        if (h == hash) {
            int i = mid;
            if (toFirst)
                while (i > 0 && hashAt(i - 1) == hash)
                    --i;
            return i;
        }
        if (hash < h)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return -1;
}

class CWordList;

class CWordBucket {
public:
    CWordBucket() = default;
    CWordBucket(const CWordBucket&) = delete;
    CWordBucket& operator=(const CWordBucket&) = delete;
    virtual ~CWordBucket() = default;

    int GetSize() const { return int(m_entries.size()); }
    DictionaryEntry* GetAt(int i) const { return m_entries[size_t(i)].get(); }
    bool allowDuplicates = true;
    uint32_t lastHash = 0;
    int32_t lastIndex = 0;

    // Searches that leave the cursor alone (safe from several readers at once).
    int LowerIndexOf(uint32_t hash) const;   // binary search as FindIndexByHash, no state
    const DictionaryEntry* Lookup(const std::string& word) const;

    int FindIndex(const std::string& word);
    int FindIndexByHash(uint32_t hash);
    int ContainsWord(const std::string& word);
    DictionaryEntry* FindEntry(const std::string& word);
    std::string GetEntryText(const std::string& word);
    DictionaryEntry* FindEntryByHash(uint32_t hash);
    const DictionaryEntry* FindEntryByHashConst(uint32_t hash) const;

    void InsertSorted(std::unique_ptr<DictionaryEntry> entry);
    uint32_t AddEntry(const std::string& word, const std::string& text, int32_t value, uint32_t flags, uint8_t kind);
    void AddTaggedWord(const std::string& word, int32_t value, uint32_t flags, const uint8_t* tags);
    int AddUniqueEntry(const std::string& word, int32_t value, const std::string& text, uint32_t flags);
    int AddUniqueWord(const std::string& word, int32_t value, const std::string& text)
    {
        return AddUniqueEntry(word, value, text, 0);
    }
    int AddOrCountWord(const std::string& word, const std::string& text);
    int AddWordOccurrence(const std::string& word, int32_t value, const std::string& text);
    void RemoveAll()
    {
        m_entries.clear();
        m_hashes.clear();
    }
    // Removes the entry at i and returns it.
    std::unique_ptr<DictionaryEntry> TakeAt(int i);
    // An entry's hash must be set before it goes in and stay as it is while it is in.
    void Append(std::unique_ptr<DictionaryEntry> entry)
    {
        m_hashes.push_back(entry->hash);
        m_entries.push_back(std::move(entry));
    }
    void SwapEntries(CWordBucket& other) noexcept
    {
        m_entries.swap(other.m_entries);
        m_hashes.swap(other.m_hashes);
    }

    // The bucket block. Read returns false (bucket left empty) on a wrong magic;
    // short input throws tw::ArchiveError.
    static constexpr int32_t kBlockMagic = 222222;
    // The smallest stored entry: hash, value, flags, a one-byte string prefix,
    // the unpacked length and five tags.
    static constexpr uint64_t kMinStoredEntryBytes = 4 + 4 + 4 + 1 + 4 + 5;
    void Write(tw::ArchiveWriter& ar) const;
    bool Read(tw::ArchiveReader& ar);

    // Bulk operations of the dictionary tools.
    void InsertCopy(const DictionaryEntry* entry);
    void AddEntryWithHash(uint32_t hash, int32_t value, const std::string& text, uint32_t flags, uint8_t kind);
    int ContainsEntry(const DictionaryEntry* entry) const;
    int MergeBucket(const CWordBucket& other, bool byHashOnly);
    void AddMissingEntries(const CWordBucket& other);
    int SubtractBucket(const CWordBucket& other);
    int RemoveDuplicates();
    int MergeEntriesByKind() { return MergeByKind(false); }
    int MergeEntriesByKindSorted() { return MergeByKind(true); }
    int DeepCleanEntryAt(int& index, bool sortByCount, bool mark);
    int DeepCleanWordByKind(const std::string& word, int kind, bool sortByCount, bool mark);
    int RemoveEmptyEntries();
    int CleanUpTexts();
    int RemoveWord(const std::string& word);
    int CopyWordFrom(const CWordBucket& source, const std::string& word);
    int HasRepeatedKind(const std::string& word);
    int AnyTextContains(const std::string& substring) const;
    std::string JoinTextsByCount() const;

private:
    int MergeByKind(bool sorted);
    int DeepClean(int& index, int preferredKind, bool sortByCount, bool mark);
    // m_hashes again from the entries, after they were moved about together.
    void SyncHashes();

    std::vector<std::unique_ptr<DictionaryEntry>> m_entries;
    std::vector<uint32_t> m_hashes;   // m_hashes[i] == m_entries[i]->hash
};

// A look-up position kept by the caller, so that readers on several threads
// never share one.
struct WordCursor {
    const CWordBucket* bucket = nullptr;
    uint32_t hash = 0;
    int index = -1;
};

class CWordStore {
public:
    CWordStore();
    CWordStore(const CWordStore&) = delete;
    CWordStore& operator=(const CWordStore&) = delete;

    CWordBucket* GetBucket(int slot) const { return m_buckets[size_t(slot)].get(); }
    CWordBucket* BucketOf(const std::string& word) const;
    int32_t lastLength = 0;
    uint32_t lastHash = 0;

    uint32_t AddEntry(const std::string& word, const std::string& text, int32_t value, uint32_t flags, uint8_t kind);
    void AddTaggedWord(const std::string& word, int32_t value, uint32_t flags, const uint8_t* tags);
    DictionaryEntry* FindEntry(const std::string& word);
    DictionaryEntry* FindNextEntry();
    int ContainsWord(const std::string& word);
    DictionaryEntry* FindEntryByHash(const std::string& word, uint32_t hash);
    int RemoveEntry(const std::string& word, DictionaryEntry* entry);
    DictionaryEntry* ResolveLink(DictionaryEntry* entry) const;

    // Cursor-free reading (for stores read from several threads).
    const DictionaryEntry* Lookup(const std::string& word) const;
    const DictionaryEntry* FindFirst(const std::string& word, WordCursor& cursor) const;
    const DictionaryEntry* FindNext(WordCursor& cursor) const;

    int GetCount() const;
    void RemoveAll();
    void SetAllowDuplicates(bool allow);
    void Swap(CWordStore& other) noexcept;

    // The 14 bucket blocks of slots 2..15. Read stops at the first rejected block:
    // it shows "Bad file: old File Type: " + fileName (or puts it into *damage)
    // and returns false.
    void Write(tw::ArchiveWriter& ar) const;
    bool Read(tw::ArchiveReader& ar, const QString& fileName, QString* damage = nullptr);

    // Bulk operations of the dictionary tools.
    int ReplaceWordFrom(const CWordStore& source, const std::string& word);
    int DeepCleanWord(const std::string& word, bool compact);
    int DeepCleanWordByKind(const std::string& word, int kind, bool compact, bool sortByCount, bool mark);
    int HasRepeatedKind(const std::string& word);
    int AnyTextContains(const std::string& substring) const;
    void ResetInvalidFlags();
    int ClearAllTexts();
    int CountVocabulary(int& total) const;

private:
    std::array<std::unique_ptr<CWordBucket>, 16> m_buckets;
};
