#pragma once
// Hand-assembled file images for golden-byte fixtures, written field by field
// independently of the archive writer.
#include <cstdint>
#include <string>

#include <QString>

namespace golden {

struct Bytes {
    std::string b;
    Bytes& u8(uint8_t v) { b.push_back(char(v)); return *this; }
    Bytes& i32(int64_t v)
    {
        const uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            b.push_back(char((u >> (8 * i)) & 0xFF));
        return *this;
    }
    // Wide form: FF FE FF, one-byte length (short strings only), UTF-16LE.
    Bytes& ws(const QString& s)
    {
        u8(0xFF).u8(0xFE).u8(0xFF).u8(uint8_t(s.size()));
        for (QChar c : s)
            u8(uint8_t(c.unicode() & 0xFF)).u8(uint8_t(c.unicode() >> 8));
        return *this;
    }
    // Narrow form: one-byte length and the bytes.
    Bytes& ns(const std::string& s)
    {
        u8(uint8_t(s.size()));
        b += s;
        return *this;
    }
    Bytes& raw(const std::string& s) { b += s; return *this; }
};

} // namespace golden
