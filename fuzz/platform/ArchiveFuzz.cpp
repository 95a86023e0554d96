// Reads both string forms, counts and integers from arbitrary bytes: every
// failure must be an ArchiveError, never a crash or a huge allocation.
#include <cstddef>
#include <cstdint>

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
