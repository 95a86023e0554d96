#pragma once
// The text of a dictionary entry: plain, or shoco-packed when that is shorter
// (texts of 12 bytes and more).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tw { class ArchiveReader; class ArchiveWriter; }

// Kept compact (20 bytes, texts of up to 12 bytes inside): the shipped files
// hold hundreds of thousands of entries, and the memory a load touches is most
// of what it costs in a fresh process.
class CompressedString {
public:
    CompressedString() = default;
    CompressedString(const CompressedString& other);
    CompressedString& operator=(const CompressedString& other);
    CompressedString(CompressedString&& other) noexcept;
    CompressedString& operator=(CompressedString&& other) noexcept;
    ~CompressedString() { Release(); }

    // Stores the text, packed when it is at least 12 bytes long and packing
    // makes it shorter.
    void Set(std::string text);
    // The plain text; "" when nothing is stored or the packed bytes are damaged.
    std::string Get() const;
    // Stores the text as it is, whatever its length.
    void SetUncompressed(std::string_view text)
    {
        Assign(text);
        m_unpackedLength = 0;
    }

    // The record: the stored bytes as an archive string, then the int32 unpacked length.
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);

    int32_t UnpackedLength() const { return m_unpackedLength; }
    std::string_view StoredBytes() const { return {Data(), m_size}; }
    bool IsEmpty() const { return m_size == 0; }
    // The length of the plain text without unpacking it.
    size_t PlainLength() const { return m_unpackedLength > 0 ? size_t(m_unpackedLength) : m_size; }
    // True when the stored text is exactly the given plain text (no unpacking for plain texts).
    bool EqualsPlain(const std::string& s) const
    {
        return m_unpackedLength == 0 ? StoredBytes() == s : Get() == s;
    }
    // For tests and readers that take the two fields as they are.
    void SetRaw(std::string_view stored, int32_t unpackedLength)
    {
        Assign(stored);
        m_unpackedLength = unpackedLength;
    }

private:
    static constexpr uint32_t kInline = 12;
    // Longer texts live on the heap; m_bytes then holds the pointer.
    const char* Data() const
    {
        if (m_size <= kInline)
            return m_bytes;
        const char* p = nullptr;
        std::memcpy(&p, m_bytes, sizeof p);
        return p;
    }
    void Assign(std::string_view bytes);
    void Release() noexcept;

    int32_t m_unpackedLength = 0;
    uint32_t m_size = 0;
    char m_bytes[kInline] = {};
};
