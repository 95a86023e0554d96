#pragma once
// Small files that hold one archive block and nothing else (colour palettes,
// keyword lists): read whole, then parsed; written through a temporary file.
#include <memory>
#include <string>
#include <utility>

#include <QString>

#include "platform/Archive.h"
#include "platform/FileIO.h"

// 1 when the file was read whole; 0 when it cannot be opened or is damaged
// (whatever read took in before the damage stays with the caller).
template <class Read>
int LoadArchiveBlockFile(const QString& path, Read&& read)
{
    // Shared with the pictures the file may hold (see ArchiveReader).
    const auto bytes = std::make_shared<std::string>();
    if (path.isEmpty() || !tw::readWholeFile(path, *bytes))
        return 0;
    try {
        tw::ArchiveReader ar(bytes);
        std::forward<Read>(read)(ar);
        return 1;
    } catch (const tw::ArchiveError&) {
        return 0;
    }
}

// 1 when written; 0 when the block could not be built or the file not written
// (the old file is kept). error gets the reason of a failed write.
template <class Write>
int SaveArchiveBlockFile(const QString& path, Write&& write, QString* error = nullptr)
{
    tw::ArchiveWriter ar;
    try {
        std::forward<Write>(write)(ar);
    } catch (const tw::ArchiveError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return 0;
    }
    return tw::saveFileAtomic(path, ar.data(), error) ? 1 : 0;
}
