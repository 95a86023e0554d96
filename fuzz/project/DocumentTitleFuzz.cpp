// Reads arbitrary bytes as the file that holds a document's title (a side
// file, or the head of a sheet, board or character file), as Find Orphans,
// an import and the project's title look-up read it: from the file a block at
// a time, and from the bytes an import copied. Both reads give the same
// title, and the stamp a side file ends with is read from its end. Nothing
// may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QTemporaryDir>

#include "FuzzFiles.h"
#include "FuzzSeeds.h"
#include "items/SideFile.h"
#include "platform/Archive.h"
#include "project/ProjectFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString path = dir.path() + QStringLiteral("/Text00001.meta");
    if (!writeFile(path, bytes))
        return 0;
    bool unread = true;
    const QString fromFile = ReadArchiveTitle(path, &unread);
    if (unread || fromFile != ArchiveTitleOf(bytes))
        __builtin_trap();
    const tw::TextStamp stamp = tw::trailingTextStamp(bytes);
    if (stamp.Known() && stamp.length < 0)
        __builtin_trap();
    return 0;
}

// A chapter's side file stamped for its text, one an earlier version wrote
// without a stamp, and a character's head.
std::vector<std::string> twFuzzSeeds()
{
    const auto side = [](bool stamped) {
        tw::ArchiveWriter ar;
        ar.writeI32(44124);
        ar.writeString(QStringLiteral("Welcome"));
        ar.writeI32(9);
        ar.writeString(QString());
        ar.writeU8(0);
        if (stamped)
            tw::writeTextStamp(ar, tw::stampText("One two three.\n"));
        return ar.take();
    };
    tw::ArchiveWriter character;
    character.writeI32(23232);
    character.writeString(QStringLiteral("Mara"));
    return {side(true), side(false), character.take()};
}
