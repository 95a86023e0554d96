#pragma once
// Byte builders for hand-written file fixtures.
#include <cstdint>
#include <string>

namespace langtest {

inline std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return s;
}
inline std::string u8(uint8_t v) { return std::string(1, char(v)); }
// Narrow archive string (short form).
inline std::string str8(const std::string& s) { return u8(uint8_t(s.size())) + s; }
// Wide archive string (short form): FF FE FF, length, UTF-16LE of ASCII text.
inline std::string strW(const std::string& ascii)
{
    std::string out = "\xFF\xFE\xFF" + u8(uint8_t(ascii.size()));
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}
// One entry of a bucket block.
inline std::string entry(uint32_t hash, int32_t value, uint32_t flags, const std::string& stored, int32_t unpacked,
                         uint8_t t0 = 0, uint8_t t1 = 0, uint8_t t2 = 0, uint8_t t3 = 0, uint8_t t4 = 0)
{
    return le32(hash) + le32(uint32_t(value)) + le32(flags) + str8(stored) + le32(uint32_t(unpacked))
           + u8(t0) + u8(t1) + u8(t2) + u8(t3) + u8(t4);
}
inline std::string bucket(int n, const std::string& entries)
{
    return le32(222222) + le32(uint32_t(n)) + entries + le32(0);
}
inline std::string emptyBucket() { return bucket(0, ""); }
// A word store where only one slot holds entries.
inline std::string storeWith(int slot, int n, const std::string& entries)
{
    std::string s;
    for (int i = 2; i < 16; ++i) s += (i == slot) ? bucket(n, entries) : emptyBucket();
    return s;
}

} // namespace langtest
