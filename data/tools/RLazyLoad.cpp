/*
 * Walks a byte view from front to back, inflating one length-prefixed zlib stream after another
 * and parsing each result as a serialised string vector. ReadCharacterVectors finds the records
 * and hands each inflated buffer to characterVector, which reads it through an Xdr cursor. A
 * failed check throws Error, so the caller gets the whole list or nothing.
 */
#include "RLazyLoad.h"

#include <cstdint>

#include <zlib.h>

namespace rdata {

namespace {

class Xdr {
public:
    explicit Xdr(std::string_view data) : m_data(data) {}
    int32_t i32()
    {
        if (m_pos + 4 > m_data.size())
            throw Error("serialised object ends early");
        const auto* p = reinterpret_cast<const unsigned char*>(m_data.data() + m_pos);
        m_pos += 4;
        // The bytes are widened to uint32_t before shifting, as a promoted int of 0x80 or more
        // shifted by 24 would overflow; FF FF FF FF gives -1.
        return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
    }
    std::string bytes(size_t n)
    {
        // m_pos never passes the end, so this subtraction cannot wrap, while m_pos + n could.
        if (n > m_data.size() - m_pos)
            throw Error("serialised string ends early");
        std::string s(m_data.substr(m_pos, n));
        m_pos += n;
        return s;
    }

private:
    std::string_view m_data;
    size_t m_pos = 0;
};

constexpr int kCharsxp = 9;
constexpr int kStrsxp = 16;

std::vector<std::string> characterVector(std::string_view serialised)
{
    Xdr x(serialised);
    if (x.bytes(2) != "X\n")
        throw Error("not an XDR serialisation");
    const int32_t version = x.i32();
    x.i32();   // writer's R version
    x.i32();   // oldest R version that reads it
    if (version == 3) {
        const int32_t n = x.i32();
        if (n < 0 || n > 64)
            throw Error("bad native encoding");
        x.bytes(size_t(n));
    } else if (version != 2) {
        throw Error("unknown serialisation version");
    }
    const int32_t flags = x.i32();
    if ((flags & 0xFF) != kStrsxp)
        throw Error("not a character vector");
    int64_t length = x.i32();
    if (length == -1)
        length = int64_t(x.i32()) << 32 | uint32_t(x.i32());
    // An element takes at least 8 bytes, its flags and its length, so 80 bytes hold 10 at most;
    // this keeps a damaged count away from reserve.
    if (length < 0 || uint64_t(length) > serialised.size() / 8)
        throw Error("bad vector length");
    std::vector<std::string> out;
    out.reserve(size_t(length));
    for (int64_t i = 0; i < length; ++i) {
        if ((x.i32() & 0xFF) != kCharsxp)
            throw Error("bad string element");
        const int32_t n = x.i32();
        // The sign is tested before the cast to size_t, as -1 marks NA.
        out.push_back(n < 0 ? std::string() : x.bytes(size_t(n)));
    }
    return out;
}

} // namespace

std::vector<std::vector<std::string>> ReadCharacterVectors(std::string_view rdb)
{
    std::vector<std::vector<std::string>> objects;
    size_t pos = 0;
    while (pos + 4 <= rdb.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(rdb.data() + pos);
        const uint32_t length = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        if (length > (1u << 30))
            throw Error("object too large");
        std::string out(length, '\0');
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            throw Error("zlib failed");
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rdb.data() + pos + 4));
        // The packed size is not stored, so zlib is offered all remaining input and total_in tells
        // where the next record starts.
        z.avail_in = uInt(rdb.size() - pos - 4);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int r = inflate(&z, Z_FINISH);
        const size_t used = z.total_in;
        const size_t produced = z.total_out;
        // Freed before the checks, so that throwing does not leak zlib's state.
        inflateEnd(&z);
        if (r != Z_STREAM_END || produced != length)
            throw Error("damaged compressed object");
        objects.push_back(characterVector(out));
        pos += 4 + used;
    }
    return objects;
}

} // namespace rdata
