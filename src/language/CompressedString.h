#pragma once
// The text of a dictionary entry: plain, or shoco-packed when that is shorter
// (texts of 12 bytes and more).
#include <cstdint>
#include <string>

namespace tw { class ArchiveReader; class ArchiveWriter; }

class CompressedString {
public:
    // Stores the text, packed when it is at least 12 bytes long and packing
    // makes it shorter.
    void Set(std::string text);
    // The plain text; "" when nothing is stored or the packed bytes are damaged.
    std::string Get() const;
    // Stores the text as it is, whatever its length.
    void SetUncompressed(std::string text) { m_unpackedLength = 0; m_stored = std::move(text); }

    // The record: the stored bytes as an archive string, then the int32 unpacked length.
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);

    int32_t UnpackedLength() const { return m_unpackedLength; }
    const std::string& StoredBytes() const { return m_stored; }
    bool IsEmpty() const { return m_stored.empty(); }
    // The length of the plain text without unpacking it.
    size_t PlainLength() const { return m_unpackedLength > 0 ? size_t(m_unpackedLength) : m_stored.size(); }
    // True when the stored text is exactly the given plain text (no unpacking for plain texts).
    bool EqualsPlain(const std::string& s) const
    {
        return m_unpackedLength == 0 ? m_stored == s : Get() == s;
    }
    // For tests and readers that take the two fields as they are.
    void SetRaw(std::string stored, int32_t unpackedLength)
    {
        m_stored = std::move(stored);
        m_unpackedLength = unpackedLength;
    }

private:
    int32_t m_unpackedLength = 0;
    std::string m_stored;
};
