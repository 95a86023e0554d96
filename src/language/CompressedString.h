#pragma once
// The text of a dictionary entry: plain, or shoco-packed when that is shorter
// (texts of 12 bytes and more).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tw { class ArchiveReader; class ArchiveWriter; }

// Kept compact (15 bytes on any boundary, texts of up to 13 bytes inside):
// the shipped files hold hundreds of thousands of entries, and a dictionary
// entry with its text then takes 32 bytes.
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
    void SetUncompressed(std::string_view text) { Store(text, 0); }

    // The record: the stored bytes as an archive string, then the int32 unpacked length.
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);

    int32_t UnpackedLength() const;
    std::string_view StoredBytes() const;
    bool IsEmpty() const { return StoredBytes().empty(); }
    // The length of the plain text without unpacking it.
    size_t PlainLength() const
    {
        const int32_t unpacked = UnpackedLength();
        return unpacked > 0 ? size_t(unpacked) : StoredBytes().size();
    }
    // True when the stored text is exactly the given plain text (no unpacking for plain texts).
    bool EqualsPlain(const std::string& s) const
    {
        return UnpackedLength() == 0 ? StoredBytes() == s : Get() == s;
    }
    // For tests and readers that take the two fields as they are.
    void SetRaw(std::string_view stored, int32_t unpackedLength) { Store(stored, unpackedLength); }

private:
    // m_rep[0] tells the form:
    // - 0..kInline: the bytes inside, that many of them at m_rep + 2, and
    //   the unpacked length (0..255) in m_rep[1];
    // - kHeap: the bytes on the heap: their count (uint32) at m_rep + 1, the
    //   unpacked length (0..65535, uint16) at m_rep + 5, their address at
    //   m_rep + 7 (in a dictionary entry that falls on an 8-byte boundary,
    //   where leak checkers look for addresses);
    // - kHeapLength: as kHeap, with any unpacked length: it is kept as an
    //   int32 in front of the bytes on the heap.
    static constexpr uint8_t kInline = 13;
    static constexpr uint8_t kHeap = 0xFF;
    static constexpr uint8_t kHeapLength = 0xFE;

public:
    // Where a text's heap address is kept inside the object.
    static constexpr size_t kHeapAddressOffset = 7;

private:
    uint8_t Kind() const { return uint8_t(m_rep[0]); }
    bool OnHeap() const { return Kind() > kInline; }
    char* HeapBlock() const
    {
        char* p = nullptr;
        std::memcpy(&p, m_rep + kHeapAddressOffset, sizeof p);
        return p;
    }
    uint32_t HeapSize() const
    {
        uint32_t n = 0;
        std::memcpy(&n, m_rep + 1, sizeof n);
        return n;
    }
    void Store(std::string_view bytes, int32_t unpackedLength);
    void Release() noexcept;

    char m_rep[15] = {};
};
