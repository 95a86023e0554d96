// Reads arbitrary bytes as the known-project list: a damaged file must give
// the paths read before the damage (never more than the bytes can hold),
// never a crash or a huge allocation; a list read whole is written and read
// back to the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/KnownProjects.h"
#include "platform/Archive.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tw::ArchiveReader in(reinterpret_cast<const char*>(data), size);
    QStringList list;
    bool whole = true;
    try {
        knownprojects::Read(in, list);
    } catch (const tw::ArchiveError&) {
        whole = false;
    }
    if (size_t(list.size()) > size)
        std::abort();
    if (!whole)
        return 0;
    tw::ArchiveWriter out;
    knownprojects::Write(out, list);
    tw::ArchiveReader again(out.data());
    QStringList back;
    knownprojects::Read(again, back);
    if (back != list)
        std::abort();
    return 0;
}

// Lists the program writes: none, one path, and several with characters
// beyond ASCII.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    const QStringList lists[] = {
        {},
        {QStringLiteral("/home/writer/Documents/Tamblewick/Projects/Saga/saga.korrin")},
        {QStringLiteral("/home/writer/Novels/Été/été.korrin"), QStringLiteral("/media/usb/Drafts/draft.korrin"),
         QStringLiteral("/home/writer/小説/小説.korrin")},
    };
    for (const QStringList& list : lists) {
        tw::ArchiveWriter out;
        knownprojects::Write(out, list);
        seeds.push_back(out.data());
    }
    return seeds;
}
