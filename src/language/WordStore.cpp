#include "language/WordStore.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

#include "language/DataFiles.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"

namespace {

// Dictionary entries are made by the hundred thousand when a shipped file
// loads. One allocation each spread them over thousands of freshly touched
// pages, and in a fresh process the page faults took most of the load. They
// come from 2 MB blocks instead, one after the other with no room between
// them, the pages of a block made a stretch at a time as the entries reach
// them (one system call for many pages, and no page made before an entry
// needs it); freed entries are kept for the next load, never returned to the
// system. (Sanitizer builds allocate each entry alone, so that they check its
// use.)
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_ENTRY_POOL_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TW_ENTRY_POOL_OFF)
constexpr bool kPooledEntries = false;
#else
constexpr bool kPooledEntries = true;
#endif

class EntryPool {
public:
    void* allocate()
    {
        std::lock_guard lock(m_mutex);
        if (m_free) {
            Node* n = m_free;
            m_free = n->next;
            return n;
        }
        if (m_next == m_end)
            grow();
        if (m_next + kSlot > m_made)
            makePages();
        void* p = m_next;
        m_next += kSlot;
        return p;
    }
    void release(void* p) noexcept
    {
        std::lock_guard lock(m_mutex);
        auto* n = static_cast<Node*>(p);
        n->next = m_free;
        m_free = n;
    }

private:
    struct Node { Node* next; };
    // A slot is an entry's size, kept on the boundary a free slot's link needs.
    static constexpr size_t kAlign = std::max(alignof(DictionaryEntry), alignof(Node));
    static constexpr size_t kSlot = (sizeof(DictionaryEntry) + kAlign - 1) / kAlign * kAlign;
    // A shipped file's entries are most of the memory the dictionaries take.
    static_assert(kSlot <= 32, "a dictionary entry takes more than 32 bytes");
    // A text's heap address on an 8-byte boundary of the entry: leak checkers
    // (the sanitizer builds') find only addresses kept so.
    static_assert((offsetof(DictionaryEntry, text) + CompressedString::kHeapAddressOffset) % 8 == 0,
                  "a dictionary entry keeps its text's address off its boundary");
    static constexpr size_t kBlock = size_t(2) << 20;
    static constexpr size_t kStretch = size_t(128) << 10;

    void grow()
    {
        void* p = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        m_next = m_made = static_cast<char*>(p);
        m_end = m_next + kBlock / kSlot * kSlot;
        m_blockEnd = m_next + kBlock;
    }
    // The pages of the next stretch of the block at once. Where the system
    // cannot do that, each page comes when an entry is first written there.
    void makePages()
    {
#ifndef MADV_POPULATE_WRITE
        constexpr int MADV_POPULATE_WRITE = 23;
#endif
        const size_t n = std::min<size_t>(kStretch, size_t(m_blockEnd - m_made));
        ::madvise(m_made, n, MADV_POPULATE_WRITE);
        m_made += n;
    }

    std::mutex m_mutex;
    Node* m_free = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;        // past the last whole slot of the block
    char* m_made = nullptr;       // past the pages made so far
    char* m_blockEnd = nullptr;
};

// Never destroyed: entries of static objects may be freed after it would be.
EntryPool& entryPool()
{
    static EntryPool* pool = new EntryPool;
    return *pool;
}

inline uint32_t rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
} // namespace

uint32_t MurmurHash3_x86_32(const void* data, size_t len, uint32_t seed)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t nblocks = len / 4;
    uint32_t h1 = seed;
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    for (size_t i = 0; i < nblocks; ++i) {
        uint32_t k1 = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8
                    | uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotl32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64;
    }
    const uint8_t* tail = bytes + nblocks * 4;
    uint32_t k1 = 0;
    switch (len & 3) {
    case 3: k1 ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k1 ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
        k1 ^= tail[0];
        k1 *= c1;
        k1 = rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
    }
    h1 ^= uint32_t(len);
    h1 ^= h1 >> 16;
    h1 *= 0x85ebca6b;
    h1 ^= h1 >> 13;
    h1 *= 0xc2b2ae35;
    h1 ^= h1 >> 16;
    return h1;
}

uint32_t HashWord(const std::string& word)
{
    return MurmurHash3_x86_32(word.data(), std::strlen(word.c_str()), 0x231411u);
}

std::unique_ptr<DictionaryEntry> DictionaryEntry::Clone() const
{
    auto e = std::make_unique<DictionaryEntry>();
    e->hash = hash;
    e->value = value;
    e->flags = flags;
    e->text.Set(text.Get());
    std::memcpy(e->tags, tags, 5);
    return e;
}

int WordSlot(size_t length)
{
    if (length == 0) return -1;
    if (length == 1) return 2;
    if (length > 15) return 15;
    return int(length);
}

// ---- CWordBucket -----------------------------------------------------------

int CWordBucket::LowerIndexOf(uint32_t hash) const
{
    // On the hash array, so that no entry is read until one is found.
    const uint32_t* hashes = m_hashes.data();
    return ProbeBucketHash(GetSize(), hash, allowDuplicates, [hashes](int i) { return hashes[i]; });
}

void CWordBucket::SyncHashes()
{
    m_hashes.resize(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_hashes[i] = m_entries[i]->hash;
}

const DictionaryEntry* CWordBucket::Lookup(const std::string& word) const
{
    if (m_entries.empty()) return nullptr;
    const int i = LowerIndexOf(HashWord(word));
    return i < 0 ? nullptr : m_entries[size_t(i)].get();
}

int CWordBucket::FindIndex(const std::string& word)
{
    if (m_entries.empty()) return -1;
    lastHash = HashWord(word);
    return LowerIndexOf(lastHash);
}

int CWordBucket::FindIndexByHash(uint32_t hash)
{
    lastHash = hash;
    return LowerIndexOf(hash);
}

int CWordBucket::ContainsWord(const std::string& word) { return FindIndex(word) >= 0 ? 1 : 0; }

DictionaryEntry* CWordBucket::FindEntry(const std::string& word)
{
    const int i = FindIndex(word);
    if (i < 0) return nullptr;
    lastIndex = i;
    return m_entries[size_t(i)].get();
}

std::string CWordBucket::GetEntryText(const std::string& word)
{
    DictionaryEntry* e = FindEntry(word);
    return e ? e->GetText() : std::string();
}

const DictionaryEntry* CWordBucket::FindEntryByHashConst(uint32_t hash) const
{
    int i = LowerIndexOf(hash);
    if (i < 0) return nullptr;
    // Walk from the first entry of the hash, whatever allowDuplicates says.
    while (i > 0 && m_hashes[size_t(i - 1)] == hash) --i;
    for (; i < GetSize() && m_hashes[size_t(i)] == hash; ++i)
        if (!(m_entries[size_t(i)]->text.UnpackedLength() == 0 && m_entries[size_t(i)]->text.StoredBytes() == ">"))
            return m_entries[size_t(i)].get();
    return nullptr;
}

DictionaryEntry* CWordBucket::FindEntryByHash(uint32_t hash)
{
    lastHash = hash;
    return const_cast<DictionaryEntry*>(FindEntryByHashConst(hash));
}

void CWordBucket::InsertSorted(std::unique_ptr<DictionaryEntry> entry)
{
    const uint32_t h = entry->hash;
    size_t low = 0, high = m_entries.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (m_hashes[mid] < h) low = mid + 1;
        else high = mid;
    }
    m_hashes.insert(m_hashes.begin() + std::ptrdiff_t(low), h);
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(low), std::move(entry));
}

uint32_t CWordBucket::AddEntry(const std::string& word, const std::string& text, int32_t value, uint32_t flags, uint8_t kind)
{
    auto e = std::make_unique<DictionaryEntry>();
    e->hash = HashWord(word);
    e->value = value;
    e->text.Set(text);
    e->flags = flags;
    e->tags[0] = kind;
    const uint32_t h = e->hash;
    InsertSorted(std::move(e));
    return h;
}

void CWordBucket::AddTaggedWord(const std::string& word, int32_t value, uint32_t flags, const uint8_t* tags)
{
    auto e = std::make_unique<DictionaryEntry>();
    e->hash = HashWord(word);
    e->value = value;
    e->text.Set(word);
    e->flags = flags;
    if (tags) std::memcpy(e->tags, tags, 5);
    InsertSorted(std::move(e));
}

int CWordBucket::AddUniqueEntry(const std::string& word, int32_t value, const std::string& text, uint32_t flags)
{
    const uint32_t h = HashWord(word);
    if (LowerIndexOf(h) >= 0) return 0;
    auto e = std::make_unique<DictionaryEntry>();
    e->hash = h;
    e->value = value;
    e->text.Set(text);
    e->flags = flags;
    InsertSorted(std::move(e));
    return 1;
}

int CWordBucket::AddOrCountWord(const std::string& word, const std::string& text)
{
    if (word.empty()) return 0;
    DictionaryEntry* e = FindEntry(word);
    if (e) {
        ++e->flags;
        return 0;
    }
    AddEntry(word, text, 0, 1, 0);
    return 1;
}

int CWordBucket::AddWordOccurrence(const std::string& word, int32_t value, const std::string& text)
{
    if (word.empty()) return 0;
    if (DictionaryEntry* e = FindEntry(word)) {
        ++e->flags;
        return 0;
    }
    const unsigned char first = static_cast<unsigned char>(word[0]);
    if (first >= 'A' && first <= 'Z') {
        const std::string lower = tw::cp::lower8(word);
        if (DictionaryEntry* e = FindEntry(lower)) {
            ++e->flags;
            return 0;
        }
        AddEntry(word, text, value, 1, 0);
        return 1;
    }
    std::string capital = word;
    if (first >= 'a' && first <= 'z') capital[0] = char(first - 'a' + 'A');
    uint32_t count = 1;
    if (capital != word) {
        const int i = FindIndex(capital);
        if (i >= 0)
            count = TakeAt(i)->flags + 1;
    }
    AddEntry(word, text, value, count, 0);
    return 1;
}

std::unique_ptr<DictionaryEntry> CWordBucket::TakeAt(int i)
{
    auto e = std::move(m_entries[size_t(i)]);
    m_entries.erase(m_entries.begin() + i);
    m_hashes.erase(m_hashes.begin() + i);
    return e;
}

void CWordBucket::Write(tw::ArchiveWriter& ar) const
{
    ar.writeI32(kBlockMagic);
    ar.writeI32(int32_t(m_entries.size()));
    for (const auto& e : m_entries) {
        ar.writeU32(e->hash);
        ar.writeI32(e->value);
        ar.writeU32(e->flags);
        e->text.Write(ar);
        ar.writeBytes(e->tags, 5);
    }
    ar.writeI32(0);
}

bool CWordBucket::Read(tw::ArchiveReader& ar)
{
    RemoveAll();
    if (ar.readI32() != kBlockMagic) return false;
    const int32_t n = ar.readI32();
    if (n < 0) throw tw::ArchiveError("negative entry count");
    ar.checkCount(uint64_t(n), kMinStoredEntryBytes);
    lastHash = 0;
    m_entries.reserve(size_t(n));
    m_hashes.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        auto e = std::make_unique<DictionaryEntry>();
        e->hash = ar.readU32();
        e->value = ar.readI32();
        e->flags = ar.readU32();
        e->text.Read(ar);
        ar.readBytes(e->tags, 5);
        Append(std::move(e));
    }
    ar.readI32();
    return true;
}

void* DictionaryEntry::operator new(size_t size)
{
    if (!kPooledEntries || size != sizeof(DictionaryEntry))
        return ::operator new(size);
    return entryPool().allocate();
}

void DictionaryEntry::operator delete(void* p, size_t size) noexcept
{
    if (!p)
        return;
    if (!kPooledEntries || size != sizeof(DictionaryEntry))
        ::operator delete(p);
    else
        entryPool().release(p);
}

// ---- CWordStore ------------------------------------------------------------

CWordStore::CWordStore()
{
    for (int s = 2; s < 16; ++s) m_buckets[size_t(s)] = std::make_unique<CWordBucket>();
}

CWordBucket* CWordStore::BucketOf(const std::string& word) const
{
    const int slot = WordSlot(word.size());
    return slot < 0 ? nullptr : m_buckets[size_t(slot)].get();
}

uint32_t CWordStore::AddEntry(const std::string& word, const std::string& text, int32_t value, uint32_t flags, uint8_t kind)
{
    CWordBucket* b = BucketOf(word);
    return b ? b->AddEntry(word, text, value, flags, kind) : 0;
}

void CWordStore::AddTaggedWord(const std::string& word, int32_t value, uint32_t flags, const uint8_t* tags)
{
    if (CWordBucket* b = BucketOf(word)) b->AddTaggedWord(word, value, flags, tags);
}

DictionaryEntry* CWordStore::FindEntry(const std::string& word)
{
    CWordBucket* b = BucketOf(word);
    if (!b) return nullptr;
    lastLength = int32_t(word.size());
    DictionaryEntry* e = b->FindEntry(word);
    lastHash = b->lastHash;
    return e;
}

DictionaryEntry* CWordStore::FindNextEntry()
{
    if (lastLength < 1) return nullptr;
    CWordBucket* b = m_buckets[size_t(WordSlot(size_t(lastLength)))].get();
    ++b->lastIndex;
    if (b->lastIndex >= 0 && b->lastIndex < b->GetSize() && b->GetAt(b->lastIndex)->hash == b->lastHash)
        return b->GetAt(b->lastIndex);
    return nullptr;
}

int CWordStore::ContainsWord(const std::string& word)
{
    CWordBucket* b = BucketOf(word);
    if (!b) return 0;
    if (b->FindIndex(word) >= 0) return 1;
    if (b != m_buckets[15].get() && m_buckets[15]->FindIndex(word) >= 0) return 1;
    return 0;
}

DictionaryEntry* CWordStore::FindEntryByHash(const std::string& word, uint32_t hash)
{
    CWordBucket* b = BucketOf(word);
    if (!b) return nullptr;
    lastLength = int32_t(word.size());
    lastHash = hash;
    const int i = b->FindIndexByHash(hash);
    if (i < 0) return nullptr;
    int first = i;
    while (first > 0 && b->GetAt(first - 1)->hash == hash) --first;
    return b->GetAt(first);
}

int CWordStore::RemoveEntry(const std::string& word, DictionaryEntry* entry)
{
    CWordBucket* b = BucketOf(word);
    if (!b) return 0;
    lastLength = int32_t(word.size());
    for (int i = 0; i < b->GetSize(); ++i)
        if (b->GetAt(i) == entry) {
            b->TakeAt(i);
            return 1;
        }
    return 0;
}

DictionaryEntry* CWordStore::ResolveLink(DictionaryEntry* entry) const
{
    if (!entry || !entry->LooksLikeLink()) return entry;
    const int slot = entry->value < 1 ? 15 : WordSlot(size_t(entry->value));
    return const_cast<DictionaryEntry*>(m_buckets[size_t(slot)]->FindEntryByHashConst(entry->flags));
}

const DictionaryEntry* CWordStore::Lookup(const std::string& word) const
{
    const CWordBucket* b = BucketOf(word);
    return b ? b->Lookup(word) : nullptr;
}

const DictionaryEntry* CWordStore::FindFirst(const std::string& word, WordCursor& cursor) const
{
    cursor = WordCursor{};
    const CWordBucket* b = BucketOf(word);
    if (!b || b->GetSize() == 0) return nullptr;
    const uint32_t h = HashWord(word);
    const int i = b->LowerIndexOf(h);
    if (i < 0) return nullptr;
    cursor = WordCursor{b, h, i};
    return b->GetAt(i);
}

const DictionaryEntry* CWordStore::FindNext(WordCursor& cursor) const
{
    if (!cursor.bucket) return nullptr;
    ++cursor.index;
    if (cursor.index < cursor.bucket->GetSize() && cursor.bucket->GetAt(cursor.index)->hash == cursor.hash)
        return cursor.bucket->GetAt(cursor.index);
    return nullptr;
}

int CWordStore::GetCount() const
{
    int n = 0;
    for (int s = 2; s < 16; ++s) n += m_buckets[size_t(s)]->GetSize();
    return n;
}

void CWordStore::RemoveAll()
{
    for (int s = 2; s < 16; ++s) m_buckets[size_t(s)]->RemoveAll();
}

void CWordStore::SetAllowDuplicates(bool allow)
{
    for (int s = 2; s < 16; ++s) m_buckets[size_t(s)]->allowDuplicates = allow;
}

void CWordStore::Swap(CWordStore& other) noexcept
{
    // The buckets' duplicate setting belongs to the owner, not to the contents.
    for (int s = 2; s < 16; ++s) {
        const bool mine = m_buckets[size_t(s)]->allowDuplicates;
        const bool theirs = other.m_buckets[size_t(s)]->allowDuplicates;
        std::swap(m_buckets[size_t(s)], other.m_buckets[size_t(s)]);
        m_buckets[size_t(s)]->allowDuplicates = mine;
        other.m_buckets[size_t(s)]->allowDuplicates = theirs;
    }
    std::swap(lastLength, other.lastLength);
    std::swap(lastHash, other.lastHash);
}

void CWordStore::Write(tw::ArchiveWriter& ar) const
{
    for (int s = 2; s < 16; ++s) m_buckets[size_t(s)]->Write(ar);
}

bool CWordStore::Read(tw::ArchiveReader& ar, const QString& fileName, QString* damage)
{
    for (int s = 2; s < 16; ++s) {
        if (!m_buckets[size_t(s)]->Read(ar)) {
            const QString text = QStringLiteral("Bad file: old File Type: ") + fileName;
            if (damage)
                *damage = text;
            else
                lang::ReportError(text);
            return false;
        }
    }
    return true;
}
