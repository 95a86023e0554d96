/*
 * Turns values into little-endian bytes in a growing string and reads them back, from memory or
 * through a sliding window over a source. The writer can leave places for costly parts, which are
 * filled in order when the data is finished or handed out in pieces. On the reading side nearly
 * everything goes through take(), which checks the bytes left before it moves the position, so
 * short input ends in ArchiveError.
 */
#include "platform/Archive.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "platform/CodePage.h"

namespace tw {

namespace {

// The n UTF-16 units of a wide string, checked against the bytes left first.
QString readWideChars(ArchiveReader& r, uint64_t n)
{
    // Two bytes per unit must remain before the string is allocated, so a false length cannot ask
    // for huge memory.
    r.checkCount(n, 2);
    QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
    for (uint64_t i = 0; i < n; ++i)
        s[static_cast<qsizetype>(i)] = QChar(r.readU16());
    return s;
}

} // namespace

void ArchiveWriter::writeLater(Producer producer)
{
    // The place is the size written so far. Data is only appended after it, so the parts stay
    // sorted by place, as writeInPieces needs.
    m_later.push_back({m_data.size(), std::move(producer), nullptr, {}});
}

void ArchiveWriter::writeShared(std::shared_ptr<const void> owner, std::string_view bytes)
{
    // Below this a part costs more than the copy it saves.
    constexpr size_t kKeptWhereItLiesFrom = size_t(64) << 10;
    // At 64 KiB and above a deferring writer keeps owner instead of copying, so the bytes must not
    // change until the part is written.
    if (!m_deferring || bytes.size() < kKeptWhereItLiesFrom) {
        writeBytes(bytes);
        return;
    }
    m_later.push_back({m_data.size(), {}, std::move(owner), bytes});
}

// The result is built in a second string and swapped in at the end. If a producer throws, m_data
// keeps its old bytes without the parts, and the list of parts is already emptied, so the call
// cannot be repeated.
void ArchiveWriter::finishLaterParts()
{
    if (m_later.empty())
        return;
    std::string whole;
    writeInPieces([&whole](std::string_view piece) {
        whole.append(piece);
        return true;
    });
    m_data.swap(whole);
}

bool ArchiveWriter::writeInPieces(const std::function<bool(std::string_view piece)>& write)
{
    const std::string_view data(m_data);
    std::vector<LaterPart> later = std::move(m_later);
    m_later.clear();
    size_t from = 0;
    for (LaterPart& part : later) {
        // Writes the plain bytes between the last part and this one. With 10 bytes and two parts
        // both at 4, the order is bytes 0 to 3, first part, second part, then bytes 4 to 9.
        if (part.at > from && !write(data.substr(from, part.at - from)))
            return false;
        from = part.at;
        if (part.producer) {
            // A fresh writer does not defer, so formats write their parts into it directly.
            ArchiveWriter made;
            part.producer(made);
            part.producer = nullptr;   // what it holds goes as soon as it is written
            if (!made.m_data.empty() && !write(made.m_data))
                return false;
        } else if (!part.bytes.empty() && !write(part.bytes)) {
            return false;
        }
        // Lets go of the shared bytes at once, so that memory falls as the writing proceeds.
        part.owner.reset();
    }
    return from >= data.size() || write(data.substr(from));
}

void ArchiveWriter::writeU16(uint16_t v)
{
    // Shifting gives the low byte first whatever the byte order of the machine.
    const char b[2] = {char(v), char(v >> 8)};
    m_data.append(b, 2);
}

void ArchiveWriter::writeU32(uint32_t v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    m_data.append(b, 4);
}

void ArchiveWriter::writeU64(uint64_t v)
{
    writeU32(static_cast<uint32_t>(v));
    writeU32(static_cast<uint32_t>(v >> 32));
}

void ArchiveWriter::writeFloat(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeU32(bits);
}

void ArchiveWriter::writeDouble(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeU64(bits);
}

void ArchiveWriter::writeBytes(const void* p, size_t n)
{
    m_data.append(static_cast<const char*>(p), n);
}

// 254 takes one byte, 255 becomes FF FF 00, and 65534 already needs the u32 form because 0xFFFE
// after 0xFF marks a wide string. 0xFFFFFFFF is refused here, as the reader rejects it too.
void ArchiveWriter::writeStringLength(uint64_t n)
{
    if (n < 0xFF) {
        writeU8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        writeU8(0xFF);
        writeU16(static_cast<uint16_t>(n));
    } else {
        if (n > 0xFFFFFFFEull)
            throw ArchiveError("string too long for the archive");
        writeU8(0xFF);
        writeU16(0xFFFF);
        writeU32(static_cast<uint32_t>(n));
    }
}

void ArchiveWriter::writeStringA(std::string_view s)
{
    writeStringLength(s.size());
    writeBytes(s);
}

void ArchiveWriter::writeString(const QString& s)
{
    // "abc" is stored as FF FE FF, 03, then 61 00 62 00 63 00: the length counts units, not bytes.
    writeU8(0xFF);
    writeU16(0xFFFE);
    writeStringLength(static_cast<uint64_t>(s.size()));
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // The units as they lie in memory are the stored little-endian bytes.
    m_data.append(reinterpret_cast<const char*>(s.utf16()), static_cast<size_t>(s.size()) * 2);
#else
    for (QChar c : s)
        writeU16(c.unicode());
#endif
}

void ArchiveWriter::writeCount(uint32_t n)
{
    // 65535 itself must take the long form, FF FF FF FF 00 00, since the short value 0xFFFF
    // announces a u32.
    if (n < 0xFFFF) {
        writeU16(static_cast<uint16_t>(n));
    } else {
        writeU16(0xFFFF);
        writeU32(n);
    }
}

void ArchiveReader::need(uint64_t n) const
{
    if (n > remaining())
        throw ArchiveError("unexpected end of file");
}

void ArchiveReader::checkCount(uint64_t count, uint64_t minBytesEach) const
{
    if (minBytesEach == 0)
        minBytesEach = 1;
    // Dividing the bytes left avoids the overflow that multiplying count could cause. With 11
    // bytes left and 2 per element, 5 passes and 6 throws.
    if (count > remaining() / minBytesEach)
        throw ArchiveError("count exceeds the file's size");
}

namespace {
// Each reader copies this when it is constructed, so a later change does not affect readers that
// already exist.
std::atomic<uint64_t> g_pixelBudget{ArchiveReader::kPixelBudget};
} // namespace

uint64_t ArchiveReader::pixelBudget()
{
    return g_pixelBudget.load(std::memory_order_relaxed);
}

ScopedPixelBudgetForTests::ScopedPixelBudgetForTests(uint64_t pixels) : m_previous(g_pixelBudget.exchange(pixels)) {}

ScopedPixelBudgetForTests::~ScopedPixelBudgetForTests()
{
    g_pixelBudget.store(m_previous);
}

bool ArchiveReader::spendPixels(uint64_t pixels)
{
    // A refusal leaves the budget as it was, so a smaller picture that follows can still fit.
    if (pixels > m_pixelsLeft)
        return false;
    m_pixelsLeft -= pixels;
    return true;
}

const char* ArchiveReader::take(size_t n)
{
    // Must come first: it keeps m_pos + n within m_size, which the window arithmetic and fill()
    // rely on.
    need(n);
    const char* p;
    if (!m_source) {
        p = m_p + m_pos;
    } else {
        // The window is refilled only when it does not hold all n bytes. A refill moves its
        // contents, so pointers returned earlier are then no longer valid.
        if (m_pos + n > m_windowAt + m_window.size())
            fill(n);
        p = m_window.data() + (m_pos - m_windowAt);
    }
    m_pos += n;
    return p;
}

void ArchiveReader::fill(size_t n)
{
    // What is still to be read stays; the rest of the window is read anew, a
    // block or the n bytes asked for (no more than the file has: need() holds
    // n to the size the file gave).
    m_window.erase(0, m_pos - m_windowAt);
    m_windowAt = m_pos;
    // Reads at least a block, so small reads seldom reach the source. With a block of 1000, 3
    // unread bytes and n = 8, the source is asked for 997 more, if the file has them.
    const size_t want = std::min(std::max(n, m_block), m_size - m_pos);
    size_t have = m_window.size();
    m_window.resize(std::max(want, have));
    while (have < want) {
        const size_t got = m_source(m_window.data() + have, want - have);
        if (got == 0)
            break;
        // The source's answer is capped at what was asked, so that have cannot run past the
        // buffer.
        have += std::min(got, want - have);
    }
    m_window.resize(have);
    // Ending before a full block is no error as long as the n bytes needed have arrived.
    if (have < n)
        throw ArchiveError("unexpected end of file");
}

uint8_t ArchiveReader::readU8()
{
    return static_cast<uint8_t>(*take(1));
}

uint16_t ArchiveReader::readU16()
{
    const auto* b = reinterpret_cast<const unsigned char*>(take(2));
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ArchiveReader::readU32()
{
    const auto* b = reinterpret_cast<const unsigned char*>(take(4));
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

uint64_t ArchiveReader::readU64()
{
    uint64_t lo = readU32();
    uint64_t hi = readU32();
    return lo | (hi << 32);
}

float ArchiveReader::readFloat()
{
    uint32_t bits = readU32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double ArchiveReader::readDouble()
{
    uint64_t bits = readU64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string ArchiveReader::readBytes(size_t n)
{
    return std::string(take(n), n);
}

void ArchiveReader::readBytes(void* dst, size_t n)
{
    std::memcpy(dst, take(n), n);
}

std::string_view ArchiveReader::view(size_t n)
{
    return std::string_view(take(n), n);
}

void ArchiveReader::skip(size_t n)
{
    need(n);
    if (!m_source) {
        m_pos += n;
        return;
    }
    // Streaming: past the window a block at a time, never all of it at once.
    while (n > 0) {
        // Uses up the window first, then goes on by blocks. With 100 bytes in the window and a
        // block of 1000, skipping 2500 takes steps of 100, 1000, 1000 and 400.
        const size_t inWindow = m_windowAt + m_window.size() - m_pos;
        const size_t step = inWindow > 0 ? std::min(n, inWindow) : std::min(n, m_block);
        take(step);
        n -= step;
    }
}

void ArchiveReader::seek(size_t pos)
{
    if (pos > m_size)
        throw ArchiveError("seek beyond the end of file");
    // Going back works only as far as the window's first byte; what lay before it has been
    // dropped.
    if (m_source && pos < m_windowAt)
        throw ArchiveError("a file read as it goes cannot go back");
    // The source gives bytes only in order, so moving forward means reading through them.
    if (m_source && pos > m_pos) {
        skip(pos - m_pos);
        return;
    }
    m_pos = pos;
}

uint64_t ArchiveReader::readStringLength(bool& wide)
{
    wide = false;
    // Runs a second time only after the wide marker, to read the real length behind it. A second
    // marker throws, so input cannot keep the loop going.
    for (;;) {
        uint8_t b = readU8();
        if (b < 0xFF)
            return b;
        uint16_t w = readU16();
        if (w == 0xFFFE) {
            if (wide)
                throw ArchiveError("malformed string length");
            wide = true;
            continue;
        }
        if (w < 0xFFFF)
            return w;
        uint32_t d = readU32();
        if (d == 0xFFFFFFFFu)
            throw ArchiveError("string length out of range");
        return d;
    }
}

QString ArchiveReader::readString()
{
    bool wide = false;
    uint64_t n = readStringLength(wide);
    if (wide)
        return readWideChars(*this, n);
    // The view may last only until the next read, so it is converted at once.
    return cp::fromCp1252(view(static_cast<size_t>(n)));
}

std::string ArchiveReader::readStringA()
{
    bool wide = false;
    uint64_t n = readStringLength(wide);
    if (wide)
        return cp::toCp1252(readWideChars(*this, n));
    return readBytes(static_cast<size_t>(n));
}

uint32_t ArchiveReader::readCount()
{
    uint16_t w = readU16();
    if (w != 0xFFFF)
        return w;
    // The count is not compared with the bytes left here, since the element size is unknown; call
    // checkCount before allocating for it.
    return readU32();
}

} // namespace tw
