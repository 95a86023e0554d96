// Reads both string forms, counts, integers and skips from arbitrary bytes:
// every failure must be an ArchiveError, never a crash or a huge allocation.
// The bytes are read twice, whole and as a file read as it goes (in blocks of
// a size the input picks, from a source that gives fewer bytes than asked):
// both reads must give the same values and fail at the same place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "platform/Archive.h"

namespace {

// What the reader gave, one entry a field, and where it stopped.
std::vector<std::string> readAll(tw::ArchiveReader& in)
{
    std::vector<std::string> got;
    try {
        while (true) {
            switch (in.readU8() % 5) {
            case 0: got.push_back(in.readStringA()); break;
            case 1: got.push_back(in.readString().toStdString()); break;
            case 2: got.push_back(std::to_string(in.readCount())); break;
            case 3: in.skip(in.readU8()); got.push_back("skip"); break;
            default: got.push_back(std::to_string(in.readU32())); break;
            }
        }
    } catch (const tw::ArchiveError&) {
    }
    got.push_back("stopped at " + std::to_string(in.position()));
    return got;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tw::ArchiveReader whole(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    tw::ArchiveReader streamed(
        [&](char* dst, size_t max) {
            const size_t n = std::min({max, size - at, size_t(13)});
            std::memcpy(dst, data + at, n);
            at += n;
            return n;
        },
        size, size_t(1) + (size > 0 ? data[size - 1] % 64 : 0));
    if (readAll(whole) != readAll(streamed))
        __builtin_trap();
    return 0;
}

// Each kind of field the loop reads, written by the archive writer: a mode
// byte, then a narrow string, a wide one, a count or an integer.
std::vector<std::string> twFuzzSeeds()
{
    tw::ArchiveWriter w;
    w.writeU8(0);
    w.writeStringA("narrow");
    w.writeU8(1);
    w.writeString(QStringLiteral("wide caf\u00e9"));
    w.writeU8(1);
    w.writeString(QString(300, QLatin1Char('x')));   // the 16-bit length form
    w.writeU8(2);
    w.writeCount(70000);
    w.writeU8(3);
    w.writeU8(4);
    w.writeU32(0);
    w.writeU8(4);
    w.writeU32(0xDEADBEEF);
    tw::ArchiveWriter empty;
    empty.writeU8(1);
    empty.writeString(QString());
    return {w.take(), empty.take()};
}
