// Reads both string forms, counts and integers from arbitrary bytes: every
// failure must be an ArchiveError, never a crash or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tw::ArchiveReader in(reinterpret_cast<const char*>(data), size);
    try {
        while (true) {
            switch (in.readU8() % 4) {
            case 0: (void)in.readStringA(); break;
            case 1: (void)in.readString(); break;
            case 2: (void)in.readCount(); break;
            default: (void)in.readU32(); break;
            }
        }
    } catch (const tw::ArchiveError&) {
    }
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
    w.writeU32(0xDEADBEEF);
    tw::ArchiveWriter empty;
    empty.writeU8(1);
    empty.writeString(QString());
    return {w.take(), empty.take()};
}
