#include "language/CompressedString.h"

#include <cstdlib>
#include <new>

#include "language/Shoco.h"
#include "platform/Archive.h"

CompressedString::CompressedString(const CompressedString& other) : m_unpackedLength(other.m_unpackedLength)
{
    Assign(other.StoredBytes());
}

CompressedString& CompressedString::operator=(const CompressedString& other)
{
    if (this != &other) {
        Assign(other.StoredBytes());
        m_unpackedLength = other.m_unpackedLength;
    }
    return *this;
}

CompressedString::CompressedString(CompressedString&& other) noexcept
    : m_unpackedLength(other.m_unpackedLength), m_size(other.m_size)
{
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    other.m_size = 0;
    other.m_unpackedLength = 0;
}

CompressedString& CompressedString::operator=(CompressedString&& other) noexcept
{
    if (this != &other) {
        Release();
        m_unpackedLength = other.m_unpackedLength;
        m_size = other.m_size;
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.m_size = 0;
        other.m_unpackedLength = 0;
    }
    return *this;
}

void CompressedString::Release() noexcept
{
    if (m_size > kInline)
        std::free(const_cast<char*>(Data()));
    m_size = 0;
}

void CompressedString::Assign(std::string_view bytes)
{
    if (bytes.size() > UINT32_MAX)
        throw std::bad_alloc();
    char* heap = nullptr;
    if (bytes.size() > kInline) {
        // Copied before the old bytes go: bytes may point into them.
        heap = static_cast<char*>(std::malloc(bytes.size()));
        if (!heap)
            throw std::bad_alloc();
        std::memcpy(heap, bytes.data(), bytes.size());
    }
    char inlineCopy[kInline] = {};
    if (!heap && !bytes.empty())
        std::memcpy(inlineCopy, bytes.data(), bytes.size());
    Release();
    m_size = uint32_t(bytes.size());
    if (heap)
        std::memcpy(m_bytes, &heap, sizeof heap);
    else
        std::memcpy(m_bytes, inlineCopy, kInline);
}

void CompressedString::Set(std::string text)
{
    m_unpackedLength = 0;
    // A 0x00 byte would end the packer early and lose the rest of the text.
    if (text.size() < 12 || text.find('\0') != std::string::npos) {
        Assign(text);
        return;
    }
    std::string packed(text.size(), '\0');
    const size_t n = ShocoCompress(text.data(), text.size(), packed.data(), packed.size());
    if (n > 0 && n < text.size()) {
        Assign(std::string_view(packed.data(), n));
        m_unpackedLength = static_cast<int32_t>(text.size());
    } else {
        Assign(text);
    }
}

std::string CompressedString::Get() const
{
    if (m_size == 0) return {};
    const std::string_view stored = StoredBytes();
    if (m_unpackedLength == 0) return std::string(stored);
    // Every packed byte gives at most two characters: a larger recorded length is
    // damage, and is refused before anything is allocated for it.
    if (m_unpackedLength < 0 || uint64_t(m_unpackedLength) > 2 * uint64_t(stored.size())) return {};
    std::string out(size_t(m_unpackedLength), '\0');
    const size_t n = ShocoDecompress(stored.data(), stored.size(), out.data(), out.size());
    if (n != out.size()) return {};
    return out;
}

void CompressedString::Write(tw::ArchiveWriter& ar) const
{
    ar.writeStringA(StoredBytes());
    ar.writeI32(m_unpackedLength);
}

void CompressedString::Read(tw::ArchiveReader& ar)
{
    Assign(ar.readStringA());
    m_unpackedLength = ar.readI32();
}
