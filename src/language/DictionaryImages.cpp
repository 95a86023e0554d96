/*
 * Holds numbered pictures as opaque byte blocks and moves them between memory and the archive
 * without decoding them. Read finds where each block ends and keeps its bytes whole, so Write puts
 * them back unchanged. Ids come from one counter, which AddBlock advances and Read sets anew from
 * the ids it loaded.
 */
#include "language/DictionaryImages.h"

#include <algorithm>

#include "platform/Archive.h"

// Pictures are kept as their stored image blocks; nothing here needs the pixels.
struct DictionaryImages::Impl {
    struct Entry {
        int id = 0;
        std::string block;
    };
    int nextId = 1;
    std::vector<Entry> entries;
};

namespace {
// Copies one image block (present flag, header, PNG stream, end marker) out of the archive.
std::string ReadImageBlock(tw::ArchiveReader& ar)
{
    // The block does not state its total size, so its fields are walked to find the end, then the
    // span is copied from the start. A picture of 100 stored bytes spans 20 + 100 + 4 = 124 bytes,
    // an absent one 8.
    const size_t start = ar.position();
    const int32_t present = ar.readI32();
    if (present != 0) {
        ar.readI32();   // width
        ar.readI32();   // height
        ar.readI32();   // bytes per pixel
        const int32_t n = ar.readI32();
        // Must come before the cast below, which would turn a negative length into a huge one.
        if (n < 0) throw tw::ArchiveError("negative image length");
        ar.skip(size_t(n));
    }
    ar.readI32();       // end marker
    const size_t end = ar.position();
    ar.seek(start);
    return ar.readBytes(end - start);
}
} // namespace

DictionaryImages::DictionaryImages() : m_impl(std::make_unique<Impl>()) {}
DictionaryImages::~DictionaryImages() = default;
DictionaryImages::DictionaryImages(DictionaryImages&&) noexcept = default;
DictionaryImages& DictionaryImages::operator=(DictionaryImages&&) noexcept = default;

// The id counter is left alone, so AddBlock does not start again at 1 after a clear.
void DictionaryImages::RemoveAll() { m_impl->entries.clear(); }
int DictionaryImages::GetCount() const { return int(m_impl->entries.size()); }
int DictionaryImages::NextId() const { return m_impl->nextId; }

std::vector<int> DictionaryImages::Ids() const
{
    std::vector<int> ids;
    for (const auto& e : m_impl->entries) ids.push_back(e.id);
    return ids;
}

int DictionaryImages::Remove(int id)
{
    auto& v = m_impl->entries;
    const auto it = std::find_if(v.begin(), v.end(), [id](const Impl::Entry& e) { return e.id == id; });
    if (it == v.end()) return 0;
    v.erase(it);
    return 1;
}

int DictionaryImages::AddBlock(std::string imageBlock)
{
    const int id = m_impl->nextId++;
    m_impl->entries.push_back({id, std::move(imageBlock)});
    return id;
}

void DictionaryImages::Write(tw::ArchiveWriter& ar) const
{
    ar.writeI32(int32_t(m_impl->entries.size()));
    for (const auto& e : m_impl->entries) {
        ar.writeI32(e.id);
        ar.writeBytes(e.block);
        // Read steps over this closing byte and the one after the list without testing their
        // values.
        ar.writeU8(0);
    }
    ar.writeU8(0);
}

void DictionaryImages::Read(tw::ArchiveReader& ar)
{
    RemoveAll();
    const int32_t count = ar.readI32();
    if (count < 0) throw tw::ArchiveError("negative image count");
    // id, the smallest image block (present 0 and end marker) and the closing byte
    ar.checkCount(uint64_t(count), 4 + 8 + 1);
    // Tracks the highest id, as ids need not be in order: 2, 7, 3 make the next id 8, and an empty
    // list makes it 1.
    int next = 0;
    for (int32_t i = 0; i < count; ++i) {
        Impl::Entry e;
        e.id = ar.readI32();
        e.block = ReadImageBlock(ar);
        ar.readU8();
        next = std::max(next, e.id);
        m_impl->entries.push_back(std::move(e));
    }
    m_impl->nextId = next + 1;
    ar.readU8();
}
