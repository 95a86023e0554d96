#pragma once
// Builds file bodies field by field for the golden-byte tests: little-endian
// integers and doubles, and the archive's wide strings (0xFF, 0xFFFE, a
// one-byte length, UTF-16LE characters).
#include <cstdint>
#include <cstring>
#include <string>

#include <QString>

class Bytes {
public:
    Bytes& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_s.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& u8(uint8_t v)
    {
        m_s.push_back(char(v));
        return *this;
    }
    Bytes& dbl(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            m_s.push_back(char((bits >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& str(const QString& s)   // shorter than 255 characters
    {
        u8(0xFF).u8(0xFE).u8(0xFF).u8(uint8_t(s.size()));
        for (QChar c : s)
            u8(uint8_t(c.unicode() & 0xFF)).u8(uint8_t(c.unicode() >> 8));
        return *this;
    }
    Bytes& raw(const std::string& s)
    {
        m_s += s;
        return *this;
    }
    // An image block without a picture.
    Bytes& noPicture() { return i32(0).i32(-1); }
    // An item list block with the given texts (default colour, kind 0).
    Bytes& list(std::initializer_list<const char*> texts)
    {
        i32(int32_t(texts.size()));
        for (const char* t : texts)
            str(QString::fromUtf8(t)).i32(0xE1E1E1).i32(0).i32(0).i32(0).i32(0).str({}).i32(0).i32(0).u8(0);
        return i32(0).u8(0).u8(0);   // no pictures, end of the collection, end of the list
    }
    // An empty board of a character or place sheet.
    Bytes& sheetBoard() { return i32(232414).str({}).i32(0x4B3E33).i32(0).i32(0).i32(100).i32(0).i32(0).u8(0).u8(0); }
    // A wordsheet body without cells.
    Bytes& emptySheet(int rows)
    {
        return i32(42345).str({}).i32(rows).i32(27).i32(0).i32(0).i32(0).i32(0).i32(0).i32(110).i32(0).i32(0).u8(0);
    }
    const std::string& str() const { return m_s; }

private:
    std::string m_s;
};
