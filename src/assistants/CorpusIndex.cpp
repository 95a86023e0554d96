#include "assistants/CorpusIndex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <new>

#include "assistants/BlockWriter.h"
#include "language/CompressedString.h"
#include "language/DataFiles.h"
#include "language/WordStore.h"
#include "platform/Archive.h"
#include "platform/Cores.h"

namespace {

// Fewer entries are put in place on the caller's thread alone.
constexpr size_t kEntriesPerFlushThread = 1 << 16;

} // namespace

CorpusIndex::CorpusIndex() = default;

int CorpusIndex::LowerIndexOf(const Bucket& b, uint32_t hash) const
{
    if (b.ordered) {
        const auto it = std::lower_bound(b.runHashes.begin(), b.runHashes.end(), hash);
        if (it == b.runHashes.end() || *it != hash)
            return -1;
        return int(b.runStarts[size_t(it - b.runHashes.begin())]);
    }
    // The word store's probes: a bucket out of order answers as it always did.
    return ProbeBucketHash(int(b.entries.size()), hash, true,
                           [&](int i) { return Hash(b.entries[size_t(i)]); });
}

void CorpusIndex::IndexRuns(Bucket& b)
{
    b.runHashes.clear();
    b.runStarts.clear();
    b.ordered = true;
    for (size_t i = 0; i < b.entries.size(); ++i) {
        const uint32_t h = Hash(b.entries[i]);
        if (!b.runHashes.empty() && h == b.runHashes.back())
            continue;
        if (!b.runHashes.empty() && h < b.runHashes.back()) {
            b.ordered = false;
            break;
        }
        b.runHashes.push_back(h);
        b.runStarts.push_back(uint32_t(i));
    }
    if (!b.ordered) {
        std::vector<uint32_t>().swap(b.runHashes);
        std::vector<uint32_t>().swap(b.runStarts);
    }
    b.runHashes.shrink_to_fit();
    b.runStarts.shrink_to_fit();
}

const CorpusIndex::Entry* CorpusIndex::Lookup(const std::string& word) const
{
    Cursor cursor;
    return FindFirst(word, cursor);
}

const CorpusIndex::Entry* CorpusIndex::FindFirst(const std::string& word, Cursor& cursor) const
{
    cursor = Cursor{};
    const int slot = WordSlot(word.size());
    if (slot < 0 || m_buckets[slot].entries.empty())
        return nullptr;
    const uint32_t h = HashWord(word);
    const int i = LowerIndexOf(m_buckets[slot], h);
    if (i < 0)
        return nullptr;
    cursor = Cursor{slot, h, i};
    return &m_buckets[slot].entries[size_t(i)];
}

const CorpusIndex::Entry* CorpusIndex::FindNext(Cursor& cursor) const
{
    if (cursor.slot < 0)
        return nullptr;
    const auto& entries = m_buckets[cursor.slot].entries;
    ++cursor.index;
    if (cursor.index < int(entries.size()) && Hash(entries[size_t(cursor.index)]) == cursor.hash)
        return &entries[size_t(cursor.index)];
    return nullptr;
}

std::string CorpusIndex::Text(const Entry& e) const
{
    CompressedString s;
    const Record& r = m_records[RecordNumber(e)];
    s.SetRaw(r.stored, r.unpackedLength);
    return s.Get();
}

int CorpusIndex::GetCount() const
{
    size_t n = 0;
    for (int s = 2; s < 16; ++s)
        n += m_buckets[s].entries.size();
    return int(n);
}

void CorpusIndex::RemoveAll()
{
    for (Bucket& b : m_buckets)
        b = Bucket{};
    tw::LargeVector<Record>().swap(m_records);
    DropPending();
    m_lookup.Clear();
    std::vector<Aside>().swap(m_aside);
}

void CorpusIndex::Swap(CorpusIndex& other) noexcept
{
    for (int s = 0; s < 16; ++s)
        std::swap(m_buckets[s], other.m_buckets[s]);
    m_records.swap(other.m_records);
    for (int s = 0; s < 16; ++s)
        m_pending[s].swap(other.m_pending[s]);
    std::swap(m_lookup, other.m_lookup);
    m_aside.swap(other.m_aside);
}

CorpusIndex::Entry CorpusIndex::MakeEntryAside(int32_t value, uint32_t token, uint32_t record)
{
    const std::lock_guard<std::mutex> lock(m_asideLock);
    if (m_aside.size() >= kAside)
        throw std::bad_alloc();
    m_aside.push_back({token, record});
    return Entry{value, kAside | uint32_t(m_aside.size() - 1)};
}

uint32_t CorpusIndex::KeyOf(uint32_t hash, int32_t unpackedLength, const uint8_t* tags)
{
    // The word's hash is a good hash already; the rest tells its records apart.
    return InternTable::HashBytes({reinterpret_cast<const char*>(tags), 5}, hash ^ uint32_t(unpackedLength));
}

bool CorpusIndex::Same(const Record& r, uint32_t hash, std::string_view stored, int32_t unpackedLength,
                       const uint8_t* tags)
{
    return r.hash == hash && r.unpackedLength == unpackedLength && std::equal(r.tags, r.tags + 5, tags)
           && r.stored == stored;
}

uint32_t CorpusIndex::RecordOf(uint32_t hash, std::string_view stored, int32_t unpackedLength, const uint8_t* tags)
{
    if (m_lookup.IsEmpty() && !m_records.empty()) {
        // Adding to a finished index: the table of records again.
        for (uint32_t i = 0; i < m_records.size(); ++i)
            m_lookup.Restore(KeyOf(m_records[i].hash, m_records[i].unpackedLength, m_records[i].tags), i);
    }
    auto same = [&](uint32_t id) { return Same(m_records[id], hash, stored, unpackedLength, tags); };
    auto make = [&] {
        Record r;
        r.hash = hash;
        r.unpackedLength = unpackedLength;
        std::memcpy(r.tags, tags, 5);
        r.stored = std::string(stored);
        m_records.push_back(std::move(r));
    };
    return m_lookup.Find(KeyOf(hash, unpackedLength, tags), same, make);
}

uint32_t CorpusIndex::WordRecord(const std::string& word, const uint8_t* tags)
{
    static const uint8_t kNoTags[5] = {};
    CompressedString text;
    text.Set(word);
    return RecordOf(HashWord(word), text.StoredBytes(), text.UnpackedLength(), tags ? tags : kNoTags);
}

void CorpusIndex::AddTaggedWord(const std::string& word, int32_t value, uint32_t flags, const uint8_t* tags)
{
    const int slot = WordSlot(word.size());
    if (slot >= 0)
        AddRecord(slot, value, flags, WordRecord(word, tags));
}

void CorpusIndex::AddRecord(int slot, int32_t value, uint32_t flags, uint32_t record)
{
    const Entry e = MakeEntry(value, flags, record);
    Bucket& b = m_buckets[slot];
    // In front of its equals: the first place whose hash is not below it.
    const uint32_t h = Hash(e);
    size_t low = 0, high = b.entries.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (Hash(b.entries[mid]) < h)
            low = mid + 1;
        else
            high = mid;
    }
    b.entries.insert(b.entries.begin() + std::ptrdiff_t(low), e);
    IndexRuns(b);
}

void CorpusIndex::AddPending(const std::string& word, int32_t value, uint32_t flags, const uint8_t* tags)
{
    const int slot = WordSlot(word.size());
    if (slot < 0)
        return;
    m_pending[slot].push_back(MakeEntry(value, flags, WordRecord(word, tags)));
}

std::vector<uint32_t> CorpusIndex::KnownRecords(const CorpusIndex& next) const
{
    std::vector<uint32_t> known(next.m_records.size(), InternTable::kNone);
    if (m_lookup.IsEmpty())
        return known;
    for (size_t i = 0; i < next.m_records.size(); ++i) {
        const Record& r = next.m_records[i];
        known[i] = m_lookup.Lookup(KeyOf(r.hash, r.unpackedLength, r.tags), [&](uint32_t id) {
            return Same(m_records[id], r.hash, r.stored, r.unpackedLength, r.tags);
        });
    }
    return known;
}

std::vector<uint32_t> CorpusIndex::JoinRecords(const CorpusIndex& next, const std::vector<uint32_t>& known)
{
    // Its records in the order it made them: the new ones among them are made
    // here in that order too.
    std::vector<uint32_t> recordOf(next.m_records.size());
    for (size_t i = 0; i < next.m_records.size(); ++i) {
        const Record& r = next.m_records[i];
        recordOf[i] = i < known.size() && known[i] != InternTable::kNone
                          ? known[i]
                          : RecordOf(r.hash, r.stored, r.unpackedLength, r.tags);
    }
    return recordOf;
}

void CorpusIndex::AddSentences(int32_t firstSentence, const uint32_t* ids, const std::vector<uint32_t>& starts,
                               const std::vector<TokenRecord>& byToken)
{
    PutSorted(SortSentences(firstSentence, ids, starts, byToken, 4));
}

CorpusIndex::SortedBuckets CorpusIndex::SortSentences(int32_t firstSentence, const uint32_t* ids,
                                                      const std::vector<uint32_t>& starts,
                                                      const std::vector<TokenRecord>& byToken, size_t threads)
{
    SortedBuckets sorted;
    if (starts.size() < 2)
        return sorted;
    // Each record's entries, counted by the tokens that lead to it.
    std::vector<uint32_t> perToken(byToken.size(), 0);
    for (uint32_t i = starts.front(); i < starts.back(); ++i)
        if (ids[i] < perToken.size())
            ++perToken[ids[i]];
    std::vector<uint32_t> countOf(m_records.size(), 0);
    std::vector<int8_t> slotOf(m_records.size(), -1);
    for (size_t t = 0; t < byToken.size(); ++t) {
        if (perToken[t] == 0 || byToken[t].slot < 0)
            continue;
        countOf[byToken[t].record] += perToken[t];
        slotOf[byToken[t].record] = int8_t(byToken[t].slot);
    }
    std::vector<uint32_t>().swap(perToken);
    // Per bucket: its distinct hashes in order, where the entries of each
    // start, and each record's rank among them.
    struct Plan {
        std::vector<uint32_t> next;
        size_t entries = 0;
    };
    Plan plans[16];
    for (uint32_t r = 0; r < m_records.size(); ++r)
        if (countOf[r] > 0) {
            sorted[size_t(slotOf[r])].hashes.push_back(m_records[r].hash);
            plans[slotOf[r]].entries += countOf[r];
        }
    for (SortedEntries& b : sorted) {
        std::sort(b.hashes.begin(), b.hashes.end());
        b.hashes.erase(std::unique(b.hashes.begin(), b.hashes.end()), b.hashes.end());
        b.runStarts.assign(b.hashes.size() + 1, 0);
    }
    std::vector<uint32_t> rankOf(m_records.size(), 0);
    for (uint32_t r = 0; r < m_records.size(); ++r) {
        if (countOf[r] == 0)
            continue;
        SortedEntries& b = sorted[size_t(slotOf[r])];
        rankOf[r] = uint32_t(std::lower_bound(b.hashes.begin(), b.hashes.end(), m_records[r].hash) - b.hashes.begin());
        b.runStarts[rankOf[r] + 1] += countOf[r];
    }
    for (size_t slot = 0; slot < 16; ++slot) {
        std::vector<uint32_t>& runStarts = sorted[slot].runStarts;
        for (size_t i = 1; i < runStarts.size(); ++i)
            runStarts[i] += runStarts[i - 1];
        runStarts.pop_back();
        plans[slot].next = runStarts;
    }
    // The entries are placed from the last sentence back, so that the newest
    // comes first among equal hashes; each thread places those of its buckets.
    auto place = [&](const std::vector<int>& share) {
        // Where the next entry of each run goes, and for each token of this
        // share's buckets the run its entries join: a token's entry is then
        // placed with one look-up instead of one per table.
        std::array<std::vector<Entry*>, 16> cursors;
        for (const int slot : share) {
            SortedEntries& b = sorted[size_t(slot)];
            b.entries.resize(plans[slot].entries);
            cursors[size_t(slot)].resize(plans[slot].next.size());
            for (size_t r = 0; r < plans[slot].next.size(); ++r)
                cursors[size_t(slot)][r] = b.entries.data() + plans[slot].next[r];
        }
        struct TokenRun {
            Entry** run = nullptr;
            uint32_t record = 0;
        };
        std::vector<TokenRun> runOf(byToken.size());
        for (size_t t = 0; t < byToken.size(); ++t) {
            const TokenRecord& tr = byToken[t];
            if (tr.slot >= 0 && !cursors[size_t(tr.slot)].empty() && countOf[tr.record] > 0)
                runOf[t] = {&cursors[size_t(tr.slot)][rankOf[tr.record]], tr.record};
        }
        for (size_t s = starts.size() - 1; s-- > 0;) {
            const int32_t sentence = firstSentence + int32_t(s);
            for (uint32_t i = starts[s + 1]; i-- > starts[s];) {
                if (ids[i] >= runOf.size())
                    continue;
                const TokenRun& t = runOf[ids[i]];
                if (t.run)
                    *(*t.run)++ = MakeEntry(sentence, i - starts[s], t.record);
            }
        }
    };
    // The buckets in shares of about equal entries, the largest first.
    std::vector<int> order;
    size_t total = 0;
    for (int slot = 0; slot < 16; ++slot)
        if (plans[slot].entries > 0) {
            order.push_back(slot);
            total += plans[slot].entries;
        }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return plans[a].entries > plans[b].entries; });
    const size_t shareCount = total >= kEntriesPerFlushThread
                                  ? std::min<size_t>({order.size(), size_t(std::max(tw::usableCores(), 1)), threads})
                                  : 1;
    std::vector<std::vector<int>> shares(std::max<size_t>(shareCount, 1));
    std::vector<size_t> shareSize(shares.size(), 0);
    for (const int slot : order) {
        const size_t least = size_t(std::min_element(shareSize.begin(), shareSize.end()) - shareSize.begin());
        shares[least].push_back(slot);
        shareSize[least] += plans[slot].entries;
    }
    std::vector<std::future<void>> helpers;
    for (size_t i = 1; i < shares.size(); ++i)
        helpers.push_back(std::async(std::launch::async, place, std::cref(shares[i])));
    place(shares[0]);
    for (auto& h : helpers)
        h.get();
    return sorted;
}

void CorpusIndex::PutSorted(SortedBuckets&& sorted, const std::vector<LaterPiece>& later, size_t threads)
{
    // The buckets with entries, the largest first, taken by the threads one at a time.
    std::vector<std::pair<size_t, int>> buckets;
    size_t total = 0;
    for (int slot = 0; slot < 16; ++slot) {
        size_t n = sorted[size_t(slot)].entries.size();
        for (const LaterPiece& piece : later)
            n += (*piece.sorted)[size_t(slot)].entries.size();
        if (n > 0)
            buckets.push_back({n, slot});
        total += n;
    }
    std::sort(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const size_t threadCount = total >= kEntriesPerFlushThread ? std::min(threads, buckets.size()) : 1;
    auto shared = [&](const std::function<void(int slot)>& work) {
        std::atomic<size_t> taken{0};
        auto some = [&] {
            for (size_t i = taken++; i < buckets.size(); i = taken++)
                work(buckets[i].second);
        };
        std::vector<std::future<void>> helpers;
        for (size_t i = 1; i < threadCount; ++i)
            helpers.push_back(std::async(std::launch::async, some));
        some();
        for (auto& h : helpers)
            h.get();
    };
    // The later pieces' entries are made here (some kept aside) before any
    // bucket reads the entries kept aside.
    if (!later.empty())
        shared([&](int slot) { sorted[size_t(slot)] = MergeSorted(slot, std::move(sorted[size_t(slot)]), later); });
    shared([&](int slot) {
        SortedEntries& b = sorted[size_t(slot)];
        PutInBucket(slot, std::move(b.entries), std::move(b.hashes), std::move(b.runStarts));
    });
}

CorpusIndex::SortedEntries CorpusIndex::MergeSorted(int slot, SortedEntries&& own, const std::vector<LaterPiece>& later)
{
    // The sources of entries, the newest first: the later pieces from the
    // last one back, then this index's own. Each is in hash order.
    struct Source {
        const SortedEntries* sorted;
        const LaterPiece* piece;   // null for this index's own
        size_t run = 0;
    };
    std::vector<Source> sources;
    size_t total = 0;
    for (auto it = later.rbegin(); it != later.rend(); ++it) {
        const SortedEntries& s = (*it->sorted)[size_t(slot)];
        if (!s.entries.empty())
            sources.push_back({&s, &*it});
        total += s.entries.size();
    }
    if (sources.empty())
        return std::move(own);
    if (!own.entries.empty())
        sources.push_back({&own, nullptr});
    total += own.entries.size();
    // Run by run of equal hashes, the least hash first: the entries of the
    // newest source that has it, then of the next older one, and so on.
    SortedEntries merged;
    merged.entries.resize(total);
    Entry* out = merged.entries.data();
    for (;;) {
        bool any = false;
        uint32_t least = 0;
        for (const Source& s : sources)
            if (s.run < s.sorted->hashes.size() && (!any || s.sorted->hashes[s.run] < least)) {
                least = s.sorted->hashes[s.run];
                any = true;
            }
        if (!any)
            break;
        merged.hashes.push_back(least);
        merged.runStarts.push_back(uint32_t(out - merged.entries.data()));
        for (Source& s : sources) {
            if (s.run >= s.sorted->hashes.size() || s.sorted->hashes[s.run] != least)
                continue;
            const size_t begin = s.sorted->runStarts[s.run];
            const size_t end = s.run + 1 < s.sorted->runStarts.size() ? s.sorted->runStarts[s.run + 1]
                                                                      : s.sorted->entries.size();
            ++s.run;
            if (!s.piece) {
                out = std::copy(s.sorted->entries.begin() + std::ptrdiff_t(begin),
                                s.sorted->entries.begin() + std::ptrdiff_t(end), out);
                continue;
            }
            // A piece's entry by the numbers here.
            const CorpusIndex& there = *s.piece->index;
            const std::vector<uint32_t>& recordHere = *s.piece->recordHere;
            for (size_t i = begin; i < end; ++i) {
                const Entry& e = s.sorted->entries[i];
                *out++ = MakeEntry(e.value + s.piece->sentenceShift, there.Token(e), recordHere[there.RecordNumber(e)]);
            }
        }
    }
    return merged;
}

void CorpusIndex::DropPending()
{
    for (auto& pending : m_pending)
        tw::LargeVector<Entry>().swap(pending);
}

void CorpusIndex::FlushPending()
{
    // The buckets are put in place each on its own; a book's are put in place
    // on up to four threads, the largest first.
    std::vector<int> buckets;
    size_t entries = 0;
    for (int slot = 2; slot < 16; ++slot) {
        if (!m_pending[slot].empty())
            buckets.push_back(slot);
        entries += m_pending[slot].size();
    }
    std::sort(buckets.begin(), buckets.end(),
              [this](int a, int b) { return m_pending[a].size() > m_pending[b].size(); });
    std::atomic<size_t> taken{0};
    auto flushSome = [&] {
        for (size_t i = taken++; i < buckets.size(); i = taken++)
            FlushSlot(buckets[i]);
    };
    std::vector<std::future<void>> helpers;
    const size_t threads = entries >= kEntriesPerFlushThread ? std::min<size_t>(4, buckets.size()) : 1;
    for (size_t i = 1; i < threads; ++i)
        helpers.push_back(std::async(std::launch::async, flushSome));
    flushSome();
    for (auto& h : helpers)
        h.get();
}

void CorpusIndex::FlushSlot(int slot)
{
    // Newest first among equal hashes, as adding one entry at a time in front of
    // its equals would leave them. A book has a few tens of thousands of
    // distinct hashes for hundreds of thousands of entries: the entries are
    // counted into place by the rank of their hash, newest first.
    tw::LargeVector<Entry> added;
    added.swap(m_pending[slot]);
    if (added.empty())
        return;
    std::vector<uint32_t> countOf(m_records.size(), 0);   // per record: its entries among the added
    std::vector<uint32_t> records;
    for (const Entry& e : added)
        if (countOf[RecordNumber(e)]++ == 0)
            records.push_back(RecordNumber(e));
    std::vector<uint32_t> hashes;
    hashes.reserve(records.size());
    for (const uint32_t r : records)
        hashes.push_back(m_records[r].hash);
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    // Where each hash's entries start; then, per record, where its next entry goes.
    std::vector<uint32_t> runStarts(hashes.size() + 1, 0);
    std::vector<uint32_t> rankOf(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const uint32_t r = records[i];
        rankOf[i] = uint32_t(std::lower_bound(hashes.begin(), hashes.end(), m_records[r].hash) - hashes.begin());
        runStarts[rankOf[i] + 1] += countOf[r];
    }
    for (size_t i = 1; i < runStarts.size(); ++i)
        runStarts[i] += runStarts[i - 1];
    runStarts.pop_back();
    // The next place of each rank, kept per record (countOf is reused for it).
    std::vector<uint32_t> next = runStarts;
    for (size_t i = 0; i < records.size(); ++i)
        countOf[records[i]] = rankOf[i];
    tw::LargeVector<Entry> sorted(added.size());
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        sorted[next[countOf[RecordNumber(*it)]]++] = *it;
    tw::LargeVector<Entry>().swap(added);
    PutInBucket(slot, std::move(sorted), std::move(hashes), std::move(runStarts));
}

void CorpusIndex::PutInBucket(int slot, tw::LargeVector<Entry>&& sorted, std::vector<uint32_t>&& hashes,
                              std::vector<uint32_t>&& runStarts)
{
    Bucket& b = m_buckets[slot];
    if (b.entries.empty()) {
        // Its runs are the ranks.
        b.entries.swap(sorted);
        b.runHashes.swap(hashes);
        b.runStarts.swap(runStarts);
        b.ordered = true;
        return;
    }
    tw::LargeVector<Entry> kept;
    kept.swap(b.entries);
    b.entries.reserve(kept.size() + sorted.size());
    size_t a = 0, k = 0;
    while (a < sorted.size() || k < kept.size()) {
        // On equal hashes the newer entry goes first.
        if (k == kept.size() || (a < sorted.size() && Hash(sorted[a]) <= Hash(kept[k])))
            b.entries.push_back(sorted[a++]);
        else
            b.entries.push_back(kept[k++]);
    }
    IndexRuns(b);
}

void CorpusIndex::Write(tw::ArchiveWriter& ar) const
{
    WriteInBlocks(ar, [this](BlockWriter& out) { Write(out); });
}

void CorpusIndex::Write(BlockWriter& out) const
{
    // Each record's text and tags are made once; an entry is then its head
    // and a copy out of the table.
    const RecordTable table(m_records.size(), [this](size_t i, tw::ArchiveWriter& one) {
        one.writeStringA(m_records[i].stored);
        one.writeI32(m_records[i].unpackedLength);
        one.writeBytes(m_records[i].tags, 5);
    });
    for (int s = 2; s < 16; ++s) {
        const Bucket& b = m_buckets[s];
        out.PutLE32(uint32_t(CWordBucket::kBlockMagic));
        out.PutLE32(uint32_t(b.entries.size()));
        for (const Entry& e : b.entries) {
            out.PutLE32(Hash(e));
            out.PutLE32(uint32_t(e.value));
            out.PutLE32(Token(e));
            table.Put(out, RecordNumber(e));
        }
        out.PutLE32(0);
    }
}

uint64_t CorpusIndex::StoredSize() const
{
    // An entry: hash, sentence, token, the record's stored text, unpacked length, five tags.
    std::vector<uint32_t> bytes(m_records.size());
    for (size_t i = 0; i < m_records.size(); ++i)
        bytes[i] = uint32_t(12 + NarrowStringBytes(m_records[i].stored.size()) + 4 + 5);
    uint64_t n = 0;
    for (int s = 2; s < 16; ++s) {
        n += 12;   // magic number, count, closing zero
        for (const Entry& e : m_buckets[s].entries)
            n += bytes[RecordNumber(e)];
    }
    return n;
}

bool CorpusIndex::Read(tw::ArchiveReader& ar, const QString& fileName, const std::function<void()>& tick)
{
    for (int s = 2; s < 16; ++s) {
        Bucket& b = m_buckets[s];
        b = Bucket{};
        bool known = false;
        try {
            known = ReadBucket(ar, b, tick);
        } catch (...) {
            // What was read before the damage stays searchable.
            IndexRuns(b);
            throw;
        }
        IndexRuns(b);
        if (!known) {
            lang::ReportError(QStringLiteral("Bad file: old File Type: ") + fileName);
            return false;
        }
    }
    return true;
}

bool CorpusIndex::ReadBucket(tw::ArchiveReader& ar, Bucket& b, const std::function<void()>& tick)
{
    if (ar.readI32() != CWordBucket::kBlockMagic)
        return false;
    const int32_t n = ar.readI32();
    if (n < 0)
        throw tw::ArchiveError("negative entry count");
    ar.checkCount(uint64_t(n), CWordBucket::kMinStoredEntryBytes);
    b.entries.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t hash = ar.readU32();
        const int32_t value = ar.readI32();
        const uint32_t flags = ar.readU32();
        const std::string stored = ar.readStringA();
        const int32_t unpackedLength = ar.readI32();
        uint8_t tags[5];
        ar.readBytes(tags, 5);
        b.entries.push_back(MakeEntry(value, flags, RecordOf(hash, stored, unpackedLength, tags)));
        if (tick && (i & 4095) == 4095)
            tick();
    }
    ar.readI32();
    return true;
}

void CorpusIndex::Finish()
{
    FlushPending();
    m_lookup.Clear();
    tw::shrinkToFit(m_records);
    for (Bucket& b : m_buckets)
        tw::shrinkToFit(b.entries);
    m_aside.shrink_to_fit();
}

size_t CorpusIndex::BytesUsed() const
{
    size_t n = m_records.capacity() * sizeof(Record) + m_aside.capacity() * sizeof(Aside);
    for (const Record& r : m_records)
        if (r.stored.capacity() > 15)
            n += r.stored.capacity() + 1;
    for (const Bucket& b : m_buckets)
        n += b.entries.capacity() * sizeof(Entry) + (b.runHashes.capacity() + b.runStarts.capacity()) * 4;
    return n;
}
