#pragma once
// Binary archive reader and writer for the program's own file formats.
// Integers are little-endian. Strings come in two forms:
//   narrow: length prefix, then the bytes;
//   wide:   0xFF, 0xFFFE (u16), then the length prefix in characters, then UTF-16LE units.
// The prefix is a u8 below 255, else 0xFF + u16 below 0xFFFE, else 0xFF + 0xFFFF + u32.
// Every length and count read from a file is checked against the bytes that remain
// before anything is allocated; short or malformed input throws ArchiveError.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

namespace tw {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ArchiveWriter {
public:
    void writeU8(uint8_t v) { m_data.push_back(static_cast<char>(v)); }
    void writeI8(int8_t v) { writeU8(static_cast<uint8_t>(v)); }
    void writeU16(uint16_t v);
    void writeI16(int16_t v) { writeU16(static_cast<uint16_t>(v)); }
    void writeU32(uint32_t v);
    void writeI32(int32_t v) { writeU32(static_cast<uint32_t>(v)); }
    void writeU64(uint64_t v);
    void writeI64(int64_t v) { writeU64(static_cast<uint64_t>(v)); }
    void writeFloat(float v);
    void writeDouble(double v);
    void writeBool32(bool v) { writeI32(v ? 1 : 0); }   // a BOOL: 4 bytes
    void writeColor(uint32_t colorref) { writeU32(colorref); }
    void writeBytes(const void* p, size_t n);
    void writeBytes(std::string_view s) { writeBytes(s.data(), s.size()); }

    // Length prefix alone (the string forms above use it).
    void writeStringLength(uint64_t n);
    // Narrow string: prefix + bytes.
    void writeStringA(std::string_view s);
    // Wide string: 0xFF 0xFFFE marker, prefix in UTF-16 units, UTF-16LE units.
    void writeString(const QString& s);
    // Collection count: u16 below 0xFFFF, else 0xFFFF + u32.
    void writeCount(uint32_t n);

    const std::string& data() const { return m_data; }
    std::string take() { return std::move(m_data); }
    size_t size() const { return m_data.size(); }

    // Parts made later, on another thread. A writer set to defer lets a format
    // hand over a costly part (a picture to encode) as a producer that owns a
    // snapshot of what it writes; the writer keeps the part's place. Finishing
    // runs the producers in order and puts their bytes in place. Formats write
    // the part itself when the writer does not defer (the default).
    using Producer = std::function<void(ArchiveWriter& out)>;   // may throw ArchiveError
    void setDeferring(bool on) { m_deferring = on; }
    bool deferring() const { return m_deferring; }
    void writeLater(Producer producer);
    // Bytes that another object holds, unchanged while owner lives (a
    // picture's block kept as it was read): a deferring writer keeps its
    // place and puts them there only as it finishes (a few kilobytes are
    // copied at once); any other writer copies them now.
    void writeShared(std::shared_ptr<const void> owner, std::string_view bytes);
    bool hasLaterParts() const { return !m_later.empty(); }
    // Any thread. Throws the first ArchiveError of a producer (the data is then
    // incomplete and must not be used).
    void finishLaterParts();
    // Any thread, once, in place of finishLaterParts: hands the data with
    // every later part in its place to write, one piece after the other, so
    // that the whole is never held at once (a shared part is handed on where
    // it lies). False once write answered false. Throws the first
    // ArchiveError of a producer.
    bool writeInPieces(const std::function<bool(std::string_view piece)>& write);

    // A writer that only tells what would be written, to find out whether
    // anything changed since the last write: a picture writes a number that
    // names its pixels (CISImageEx::StoredIdentity) in place of its block, so
    // nothing is encoded. What it holds is compared, never stored.
    void setIdentifying(bool on) { m_identifying = on; }
    bool identifying() const { return m_identifying; }

private:
    std::string m_data;
    bool m_deferring = false;
    bool m_identifying = false;
    struct LaterPart {
        size_t at = 0;                          // its place in m_data
        Producer producer;                      // makes it, or
        std::shared_ptr<const void> owner;      // keeps the bytes it is
        std::string_view bytes;
    };
    std::vector<LaterPart> m_later;
};

class ArchiveReader {
public:
    ArchiveReader(const char* data, size_t size) : m_p(data), m_size(size) {}
    explicit ArchiveReader(std::string_view s) : m_p(s.data()), m_size(s.size()) {}
    // The reader keeps no copy: reading a temporary string would read freed memory.
    explicit ArchiveReader(std::string&&) = delete;
    // Reads bytes it shares with whoever holds them: a view of them stays
    // valid after the reader as long as sharedBytes() is held, so a part
    // kept as it came (a picture block) need not be copied.
    explicit ArchiveReader(std::shared_ptr<const std::string> bytes)
        : m_p(bytes ? bytes->data() : ""), m_size(bytes ? bytes->size() : 0), m_shared(std::move(bytes))
    {
    }
    // Reads the bytes as it goes, a block at a time, so that a large file is
    // never in memory whole: read(dst, max) puts the next bytes of the file
    // at dst and returns how many (fewer than max only at the end of the file
    // or on an error); size is the file's size. Bytes read so far stay behind
    // and cannot be gone back to: seek only goes forward, and a view stays
    // valid only until the next read.
    using Source = std::function<size_t(char* dst, size_t max)>;
    ArchiveReader(Source read, size_t size, size_t blockBytes = size_t(1) << 20)
        : m_p(nullptr), m_size(size), m_source(std::move(read)), m_block(blockBytes ? blockBytes : 1)
    {
    }

    uint8_t readU8();
    int8_t readI8() { return static_cast<int8_t>(readU8()); }
    uint16_t readU16();
    int16_t readI16() { return static_cast<int16_t>(readU16()); }
    uint32_t readU32();
    int32_t readI32() { return static_cast<int32_t>(readU32()); }
    uint64_t readU64();
    int64_t readI64() { return static_cast<int64_t>(readU64()); }
    float readFloat();
    double readDouble();
    bool readBool32() { return readI32() != 0; }
    uint32_t readColor() { return readU32(); }
    // Copies n bytes out; throws when fewer remain.
    std::string readBytes(size_t n);
    void readBytes(void* dst, size_t n);
    // A view of the next n bytes without copying.
    std::string_view view(size_t n);
    void skip(size_t n);

    // Reads a string in either form. readString converts a narrow string from
    // Windows-1252; readStringA converts a wide string to Windows-1252.
    QString readString();
    std::string readStringA();
    uint32_t readCount();

    // Throws unless at least n bytes remain. Use it before allocating for a count:
    // need(count * minimumBytesPerElement).
    void need(uint64_t n) const;
    // Checks a count against the bytes left, given the smallest size of one element.
    void checkCount(uint64_t count, uint64_t minBytesEach) const;

    // The pictures one file may hold, counted in decoded pixels (4 bytes each
    // at most, 512 MB in all): every picture read through this reader spends
    // its pixels before anything is allocated for it. False, and nothing
    // spent, when the budget has no room left for them: the picture is then
    // kept undecoded (the file still opens). The program's add-picture paths
    // keep a file within it (FitsPixelBudget).
    static constexpr uint64_t kPixelBudget = uint64_t(128) << 20;
    static constexpr uint64_t kPixelBudgetMegabytes = (kPixelBudget * 4) >> 20;
    bool spendPixels(uint64_t pixels);
    // The budget in force: kPixelBudget, unless a test set a smaller one
    // (ScopedPixelBudgetForTests) for the readers and checks made meanwhile.
    static uint64_t pixelBudget();
    uint64_t pixelsLeft() const { return m_pixelsLeft; }
    // A smaller (or larger) budget for what this reader reads from now on.
    void setPixelBudget(uint64_t pixels) { m_pixelsLeft = pixels; }

    // The memory the pictures read so far through this reader hold, in
    // bytes: one file's pictures share the memory one picture read may take,
    // whichever parts of the file hold them (a board's items, its lists'
    // collections), so every picture read from the reader is given what the
    // ones before it left, and adds what it took.
    uint64_t pictureBytes() const { return m_pictureBytes; }
    void addPictureBytes(uint64_t bytes)
    {
        m_pictureBytes = bytes > UINT64_MAX - m_pictureBytes ? UINT64_MAX : m_pictureBytes + bytes;
    }

    // The bytes being read, when the reader shares them (else null).
    const std::shared_ptr<const std::string>& sharedBytes() const { return m_shared; }

    size_t position() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    void seek(size_t pos);

private:
    // Returns the length and whether the characters are 16-bit.
    uint64_t readStringLength(bool& wide);
    // The next n bytes, which the reader then moves past (throws when fewer remain).
    const char* take(size_t n);
    // Streaming: makes the window hold the n bytes at m_pos.
    void fill(size_t n);

    const char* m_p;   // null while streaming
    size_t m_size;
    std::shared_ptr<const std::string> m_shared;
    size_t m_pos = 0;
    uint64_t m_pixelsLeft = pixelBudget();
    uint64_t m_pictureBytes = 0;
    Source m_source;
    size_t m_block = 0;
    std::string m_window;   // the bytes of the file from m_windowAt on
    size_t m_windowAt = 0;
};

// Whether a file whose pictures take stored pixels has room for a picture of
// adding more: what the reader of the file will spend.
inline bool FitsPixelBudget(uint64_t stored, uint64_t adding)
{
    const uint64_t budget = ArchiveReader::pixelBudget();
    return stored <= budget && adding <= budget - stored;
}

// Tests: a smaller budget of pixels while the object lives (any thread reads it).
class ScopedPixelBudgetForTests {
public:
    explicit ScopedPixelBudgetForTests(uint64_t pixels);
    ~ScopedPixelBudgetForTests();
    ScopedPixelBudgetForTests(const ScopedPixelBudgetForTests&) = delete;
    ScopedPixelBudgetForTests& operator=(const ScopedPixelBudgetForTests&) = delete;

private:
    uint64_t m_previous;
};

} // namespace tw
