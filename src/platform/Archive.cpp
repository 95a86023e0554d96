#include "platform/Archive.h"

#include <cstring>
#include <limits>

#include "platform/CodePage.h"

namespace tw {

namespace {

// The n UTF-16 units of a wide string, checked against the bytes left first.
QString readWideChars(ArchiveReader& r, uint64_t n)
{
    r.checkCount(n, 2);
    QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
    for (uint64_t i = 0; i < n; ++i)
        s[static_cast<qsizetype>(i)] = QChar(r.readU16());
    return s;
}

} // namespace

void ArchiveWriter::writeLater(Producer producer)
{
    m_later.emplace_back(m_data.size(), std::move(producer));
}

void ArchiveWriter::finishLaterParts()
{
    if (m_later.empty())
        return;
    std::string whole;
    size_t from = 0;
    for (auto& [at, producer] : m_later) {
        whole.append(m_data, from, at - from);
        ArchiveWriter part;
        producer(part);
        whole += part.m_data;
        from = at;
    }
    whole.append(m_data, from, std::string::npos);
    m_data.swap(whole);
    m_later.clear();
}

void ArchiveWriter::writeU16(uint16_t v)
{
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
    if (count > remaining() / minBytesEach)
        throw ArchiveError("count exceeds the file's size");
}

void ArchiveReader::spendPixels(uint64_t pixels)
{
    if (pixels > m_pixelsLeft)
        throw ArchiveTooLarge("the pictures in the file are too large to open: together they would take more than " +
                           std::to_string((kPixelBudget * 4) >> 20) + " MB of memory");
    m_pixelsLeft -= pixels;
}

uint8_t ArchiveReader::readU8()
{
    need(1);
    return static_cast<uint8_t>(m_p[m_pos++]);
}

uint16_t ArchiveReader::readU16()
{
    need(2);
    const auto* b = reinterpret_cast<const unsigned char*>(m_p + m_pos);
    m_pos += 2;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ArchiveReader::readU32()
{
    need(4);
    const auto* b = reinterpret_cast<const unsigned char*>(m_p + m_pos);
    m_pos += 4;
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
    need(n);
    std::string s(m_p + m_pos, n);
    m_pos += n;
    return s;
}

void ArchiveReader::readBytes(void* dst, size_t n)
{
    need(n);
    std::memcpy(dst, m_p + m_pos, n);
    m_pos += n;
}

std::string_view ArchiveReader::view(size_t n)
{
    need(n);
    std::string_view v(m_p + m_pos, n);
    m_pos += n;
    return v;
}

void ArchiveReader::skip(size_t n)
{
    need(n);
    m_pos += n;
}

void ArchiveReader::seek(size_t pos)
{
    if (pos > m_size)
        throw ArchiveError("seek beyond the end of file");
    m_pos = pos;
}

uint64_t ArchiveReader::readStringLength(bool& wide)
{
    wide = false;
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
    return readU32();
}

} // namespace tw
