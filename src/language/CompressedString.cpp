/*
 * Keeps a short text in 15 bytes, either inside the object or in a heap block it owns, plain or
 * packed. Set decides whether packing pays, Store picks the form and is the one place that
 * allocates, and Get unpacks. An unpacked length of 0 marks the stored bytes as plain text. Copies
 * get a block of their own, while moves hand the block over.
 */
#include "language/CompressedString.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "language/Shoco.h"
#include "platform/Archive.h"

CompressedString::CompressedString(const CompressedString& other)
{
    Store(other.StoredBytes(), other.UnpackedLength());
}

CompressedString& CompressedString::operator=(const CompressedString& other)
{
    if (this != &other)
        Store(other.StoredBytes(), other.UnpackedLength());
    return *this;
}

CompressedString::CompressedString(CompressedString&& other) noexcept
{
    std::memcpy(m_rep, other.m_rep, sizeof m_rep);
    // The copied bytes include the heap address. All zeros is the empty inline form, so the
    // source's destructor does not free the block that now belongs here.
    std::memset(other.m_rep, 0, sizeof other.m_rep);
}

CompressedString& CompressedString::operator=(CompressedString&& other) noexcept
{
    if (this != &other) {
        Release();
        std::memcpy(m_rep, other.m_rep, sizeof m_rep);
        std::memset(other.m_rep, 0, sizeof other.m_rep);
    }
    return *this;
}

void CompressedString::Release() noexcept
{
    if (OnHeap())
        std::free(HeapBlock());
    std::memset(m_rep, 0, sizeof m_rep);
}

std::string_view CompressedString::StoredBytes() const
{
    switch (Kind()) {
    case kHeap: return {HeapBlock(), HeapSize()};
    case kHeapLength: return {HeapBlock() + sizeof(int32_t), HeapSize()};
    // For inline texts the kind byte is itself the byte count.
    default: return {m_rep + 2, Kind()};
    }
}

int32_t CompressedString::UnpackedLength() const
{
    switch (Kind()) {
    case kHeap: {
        uint16_t n = 0;
        std::memcpy(&n, m_rep + 5, sizeof n);
        return n;
    }
    case kHeapLength: {
        int32_t n = 0;
        std::memcpy(&n, HeapBlock(), sizeof n);
        return n;
    }
    default: return uint8_t(m_rep[1]);
    }
}

void CompressedString::Store(std::string_view bytes, int32_t unpackedLength)
{
    if (bytes.size() > UINT32_MAX)
        throw std::bad_alloc();
    // Made whole before the old bytes go: bytes may point into them.
    char rep[sizeof m_rep] = {};
    // Ten bytes that unpack to 15 stay inside. Ten that unpack to 300 go to the heap, since the
    // inline length has one byte, and an unpacked length of 70000 also needs the four-byte prefix
    // in the block.
    if (bytes.size() <= kInline && unpackedLength >= 0 && unpackedLength <= 0xFF) {
        rep[0] = char(bytes.size());
        rep[1] = char(uint8_t(unpackedLength));
        if (!bytes.empty())
            std::memcpy(rep + 2, bytes.data(), bytes.size());
    } else {
        const bool small = unpackedLength >= 0 && unpackedLength <= 0xFFFF;
        const size_t prefix = small ? 0 : sizeof(int32_t);
        // At least one byte is requested, because malloc(0) may return null, which would be taken
        // for a failure.
        char* block = static_cast<char*>(std::malloc(std::max<size_t>(prefix + bytes.size(), 1)));
        if (!block)
            throw std::bad_alloc();
        if (!small)
            std::memcpy(block, &unpackedLength, sizeof unpackedLength);
        if (!bytes.empty())
            std::memcpy(block + prefix, bytes.data(), bytes.size());
        rep[0] = char(small ? kHeap : kHeapLength);
        const auto size = uint32_t(bytes.size());
        std::memcpy(rep + 1, &size, sizeof size);
        const auto unpacked = uint16_t(small ? unpackedLength : 0);
        std::memcpy(rep + 5, &unpacked, sizeof unpacked);
        std::memcpy(rep + kHeapAddressOffset, &block, sizeof block);
    }
    // The old block is freed only after the new form is complete, so a failed allocation leaves
    // the old text in place.
    Release();
    std::memcpy(m_rep, rep, sizeof m_rep);
}

void CompressedString::Set(std::string text)
{
    // A 0x00 byte would end the packer early and lose the rest of the text.
    if (text.size() < 12 || text.find('\0') != std::string::npos) {
        Store(text, 0);
        return;
    }
    std::string packed(text.size(), '\0');
    const size_t n = ShocoCompress(text.data(), text.size(), packed.data(), packed.size());
    // Packing that saves nothing is dropped and the text kept plain, which spares Get the
    // unpacking.
    if (n > 0 && n < text.size() && text.size() <= size_t(INT32_MAX))
        Store(std::string_view(packed.data(), n), static_cast<int32_t>(text.size()));
    else
        Store(text, 0);
}

std::string CompressedString::Get() const
{
    const std::string_view stored = StoredBytes();
    if (stored.empty()) return {};
    const int32_t unpacked = UnpackedLength();
    if (unpacked == 0) return std::string(stored);
    // Every packed byte gives at most two characters: a larger recorded length is
    // damage, and is refused before anything is allocated for it.
    if (unpacked < 0 || uint64_t(unpacked) > 2 * uint64_t(stored.size())) return {};
    std::string out(size_t(unpacked), '\0');
    const size_t n = ShocoDecompress(stored.data(), stored.size(), out.data(), out.size());
    // A text that unpacks to another length than recorded counts as damaged and gives "".
    if (n != out.size()) return {};
    return out;
}

void CompressedString::Write(tw::ArchiveWriter& ar) const
{
    // The record holds just bytes and length, so it does not depend on whether the text sits
    // inside or on the heap.
    ar.writeStringA(StoredBytes());
    ar.writeI32(UnpackedLength());
}

void CompressedString::Read(tw::ArchiveReader& ar)
{
    const std::string stored = ar.readStringA();
    const int32_t unpacked = ar.readI32();
    // The length is stored as read, even a negative one, which takes the four-byte prefix form;
    // Get checks it when the text is asked for.
    Store(stored, unpacked);
}
