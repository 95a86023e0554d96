#include "language/CompressedString.h"

#include "language/Shoco.h"
#include "platform/Archive.h"

void CompressedString::Set(std::string text)
{
    m_unpackedLength = 0;
    // A 0x00 byte would end the packer early and lose the rest of the text.
    if (text.size() < 12 || text.find('\0') != std::string::npos) {
        m_stored = std::move(text);
        return;
    }
    std::string packed(text.size(), '\0');
    const size_t n = ShocoCompress(text.data(), text.size(), packed.data(), packed.size());
    if (n > 0 && n < text.size()) {
        packed.resize(n);
        m_stored = std::move(packed);
        m_unpackedLength = static_cast<int32_t>(text.size());
    } else {
        m_stored = std::move(text);
    }
}

std::string CompressedString::Get() const
{
    if (m_stored.empty()) return {};
    if (m_unpackedLength == 0) return m_stored;
    // Every packed byte gives at most two characters: a larger recorded length is
    // damage, and is refused before anything is allocated for it.
    if (m_unpackedLength < 0 || uint64_t(m_unpackedLength) > 2 * uint64_t(m_stored.size())) return {};
    std::string out(size_t(m_unpackedLength), '\0');
    const size_t n = ShocoDecompress(m_stored.data(), m_stored.size(), out.data(), out.size());
    if (n != out.size()) return {};
    return out;
}

void CompressedString::Write(tw::ArchiveWriter& ar) const
{
    ar.writeStringA(m_stored);
    ar.writeI32(m_unpackedLength);
}

void CompressedString::Read(tw::ArchiveReader& ar)
{
    m_stored = ar.readStringA();
    m_unpackedLength = ar.readI32();
}
