#pragma once
// The word index of a style assistant: one entry per indexed word occurrence,
// grouped by word length into the 14 buckets of the word store's file block
// (slots 2..15), each kept in hash order, newest first among equal hashes.
//
// An entry holds the sentence and token it points to and the number of its
// record: the word's hash, its stored text and its five tags, kept once for
// all the occurrences that share them (a book has a few tens of thousands of
// records for hundreds of thousands of occurrences). A search looks at the
// hashes of the runs of equal hashes, never at the entries, unless a file gave
// a bucket out of order: then it probes the entries as the word store's binary
// search does, so that every file answers as it always did.
//
// No windows; not locked (its corpus is read under its owner's lock).
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "assistants/InternTable.h"
#include "assistants/LargeArray.h"

class BlockWriter;
namespace tw { class ArchiveReader; class ArchiveWriter; }

class CorpusIndex {
public:
    // The sentence, and the token in it with the number of the record packed
    // in one word (Token and Record read them), so that an entry takes 8
    // bytes. A token or record number too large for its bits is kept aside,
    // the word then saying where.
    struct Entry {
        int32_t value = 0;    // the sentence
        uint32_t packed = 0;
    };
    // A look-up position kept by the caller.
    struct Cursor {
        int slot = -1;
        uint32_t hash = 0;
        int index = -1;
    };

    CorpusIndex();

    // The first entry of the word (its lower-case form as indexed), or null.
    const Entry* Lookup(const std::string& word) const;
    const Entry* FindFirst(const std::string& word, Cursor& cursor) const;
    // The next entry with the cursor's hash, or null.
    const Entry* FindNext(Cursor& cursor) const;

    // The entry's token in its sentence.
    uint32_t Token(const Entry& e) const
    {
        return (e.packed & kAside) != 0 ? m_aside[e.packed & ~kAside].token : e.packed >> kRecordBits;
    }
    uint32_t RecordNumber(const Entry& e) const
    {
        return (e.packed & kAside) != 0 ? m_aside[e.packed & ~kAside].record : e.packed & kRecordMask;
    }
    uint32_t Hash(const Entry& e) const { return m_records[RecordNumber(e)].hash; }
    const uint8_t* Tags(const Entry& e) const { return m_records[RecordNumber(e)].tags; }
    int MainTag(const Entry& e) const { return m_records[RecordNumber(e)].tags[0]; }
    // The entry's word, unpacked.
    std::string Text(const Entry& e) const;

    int GetCount() const;
    int BucketSize(int slot) const { return int(m_buckets[size_t(slot)].entries.size()); }
    const Entry& At(int slot, int index) const { return m_buckets[size_t(slot)].entries[size_t(index)]; }

    void RemoveAll();
    void Swap(CorpusIndex& other) noexcept;

    // One entry, in front of the entries with the same hash.
    void AddTaggedWord(const std::string& word, int32_t value, uint32_t flags, const uint8_t* tags);
    // Many entries: kept aside by AddPending and put in place together by
    // FlushPending, in the order one AddTaggedWord after the other would give.
    void AddPending(const std::string& word, int32_t value, uint32_t flags, const uint8_t* tags);
    void FlushPending();
    void DropPending();
    // The same by the number of the word's record (see WordRecord), for a
    // builder that meets the same word many times; slot is WordSlot of its length.
    uint32_t WordRecord(const std::string& word, const uint8_t* tags);
    void AddRecord(int slot, int32_t value, uint32_t flags, uint32_t record);
    // Room for this many more records.
    void ReserveRecords(size_t more) { m_records.reserve(m_records.size() + more); }

    // The record and bucket of a token's word; slot -1 when it is not indexed.
    struct TokenRecord {
        uint32_t record = 0;
        int32_t slot = -1;
    };
    // Entries for the words of whole sentences at once, as if each had been
    // added in text order: sentence i (numbered firstSentence + i) is the
    // tokens ids[starts[i]] .. ids[starts[i + 1] - 1], and byToken tells the
    // record and bucket of each token number. Several threads share the work
    // when there is much of it.
    void AddSentences(int32_t firstSentence, const uint32_t* ids, const std::vector<uint32_t>& starts,
                      const std::vector<TokenRecord>& byToken);
    // The same in two steps: the entries sorted per bucket as the bucket
    // keeps them (hash order, the newest first among equal hashes) on at most
    // this many threads, and then put in place.
    struct SortedEntries {
        tw::LargeVector<Entry> entries;
        std::vector<uint32_t> hashes;      // the distinct hashes, in order
        std::vector<uint32_t> runStarts;   // where the entries of each start
    };
    using SortedBuckets = std::array<SortedEntries, 16>;
    SortedBuckets SortSentences(int32_t firstSentence, const uint32_t* ids, const std::vector<uint32_t>& starts,
                                const std::vector<TokenRecord>& byToken, size_t threads);
    // The entries of the sentences of pieces of text that follow these, each
    // sorted by an index of its own (its sentences numbered from 0, its
    // records its own), all put in place at once with these: as if they had
    // been sorted here together. Up to this many threads share the buckets.
    struct LaterPiece {
        const CorpusIndex* index = nullptr;              // that sorted them
        const SortedBuckets* sorted = nullptr;
        int32_t sentenceShift = 0;                       // added to their sentence numbers
        const std::vector<uint32_t>* recordHere = nullptr;   // their record numbers here (JoinRecords)
    };
    void PutSorted(SortedBuckets&& sorted, const std::vector<LaterPiece>& later = {}, size_t threads = 1);
    // The numbers here of the records of another index, InternTable::kNone
    // for those not here; changes nothing, so that several may run at once
    // (while nothing is added).
    std::vector<uint32_t> KnownRecords(const CorpusIndex& next) const;
    // Numbers another index's records here, as if its words had been added
    // here one by one (those of known, what KnownRecords answered, are here
    // already): their numbers here, by their numbers there.
    std::vector<uint32_t> JoinRecords(const CorpusIndex& next, const std::vector<uint32_t>& known = {});

    // The 14 bucket blocks, as the word store writes and reads them. Read stops
    // at the first block with a wrong magic number: it reports "Bad file: old
    // File Type: " + fileName and returns false. Short input throws
    // tw::ArchiveError, leaving the entries read before the damage.
    void Write(tw::ArchiveWriter& ar) const;
    void Write(BlockWriter& out) const;
    // The bytes Write writes.
    uint64_t StoredSize() const;
    // tick, when given, runs every few thousand entries.
    bool Read(tw::ArchiveReader& ar, const QString& fileName, const std::function<void()>& tick = {});
    // Frees what only building and reading need.
    void Finish();

    // Memory taken, for the benchmarks.
    size_t BytesUsed() const;

private:
    // Entry::packed: the token in the bits above kRecordBits, the record in
    // those below; with kAside set, the rest is the place in m_aside.
    static constexpr uint32_t kRecordBits = 21;
    static constexpr uint32_t kRecordMask = (1u << kRecordBits) - 1;
    static constexpr uint32_t kAside = 0x80000000u;
    static constexpr uint32_t kTokenLimit = kAside >> kRecordBits;
    struct Aside {
        uint32_t token = 0;
        uint32_t record = 0;
    };
    // Any thread: the threads that place entries at once may make them.
    Entry MakeEntry(int32_t value, uint32_t token, uint32_t record)
    {
        if (token < kTokenLimit && record <= kRecordMask)
            return Entry{value, (token << kRecordBits) | record};
        return MakeEntryAside(value, token, record);
    }
    Entry MakeEntryAside(int32_t value, uint32_t token, uint32_t record);

    struct Record {
        uint32_t hash = 0;
        int32_t unpackedLength = 0;
        uint8_t tags[5] = {};
        std::string stored;
    };
    struct Bucket {
        tw::LargeVector<Entry> entries;
        // Where each run of equal hashes starts, when the entries are in hash order.
        std::vector<uint32_t> runHashes;
        std::vector<uint32_t> runStarts;
        bool ordered = true;
    };

    uint32_t RecordOf(uint32_t hash, std::string_view stored, int32_t unpackedLength, const uint8_t* tags);
    static bool Same(const Record& r, uint32_t hash, std::string_view stored, int32_t unpackedLength,
                     const uint8_t* tags);
    static uint32_t KeyOf(uint32_t hash, int32_t unpackedLength, const uint8_t* tags);
    // One bucket block; false at a wrong magic number.
    bool ReadBucket(tw::ArchiveReader& ar, Bucket& b, const std::function<void()>& tick);
    // Puts the entries kept aside for one bucket in place.
    void FlushSlot(int slot);
    // Puts entries in hash order (newest first among equal hashes) into a
    // bucket, in front of its equals there: runStarts, where each of the
    // distinct hashes starts among them.
    void PutInBucket(int slot, tw::LargeVector<Entry>&& sorted, std::vector<uint32_t>&& hashes,
                     std::vector<uint32_t>&& runStarts);
    // One bucket's entries of PutSorted, own's and the later pieces', merged
    // in the bucket's order by the numbers here.
    SortedEntries MergeSorted(int slot, SortedEntries&& own, const std::vector<LaterPiece>& later);
    int LowerIndexOf(const Bucket& b, uint32_t hash) const;
    void IndexRuns(Bucket& b);

    Bucket m_buckets[16];
    tw::LargeVector<Record> m_records;
    tw::LargeVector<Entry> m_pending[16];   // per bucket, oldest first
    InternTable m_lookup;   // while building or reading: a record to its number
    std::vector<Aside> m_aside;
    std::mutex m_asideLock;   // while entries are made on several threads
};
