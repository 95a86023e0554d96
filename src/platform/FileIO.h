#pragma once
// Whole-file reading and atomic saving. Every save of the program goes through
// saveFileAtomic: the bytes are written to a temporary file in the same folder,
// every write is checked and the data synced to the disk, and only then is the
// copy renamed over the target and the folder synced. A large file goes on to
// the disk while the rest of it is written, so that the sync at the end waits
// for its tail only. A failed save (a full disk, a file-size limit, no rights,
// a read-only file) leaves the old file whole and says why.
#include <functional>
#include <string>
#include <string_view>

#include <QString>

#include "platform/UnreadFiles.h"

namespace tw {

// Reads the whole file into out. On failure returns false and, when error is
// given, a short reason (the system's own message). A file that is there and
// could not be read whole (an I/O error, a read cut short) is claimed as unread
// until it is read whole, and said on screen once unless failure is CallerSays
// (see UnreadFiles.h): no save writes over it meanwhile.
bool readWholeFile(const QString& path, std::string& out, QString* error = nullptr,
                   ReadFailure failure = ReadFailure::Notice);
// Reads at most maxBytes; a larger file fails with "file too large", a failed
// read like any other: claimed and said as above (no save writes over it).
bool readWholeFile(const QString& path, std::string& out, qint64 maxBytes, QString* error,
                   ReadFailure failure = ReadFailure::Notice);

// Writes data to path through a temporary file and an atomic rename. The
// temporary copy is ".<name>.tw-save-XXXXXX", locked while the save runs; copies
// that a killed save left behind are removed by the next save of that file.
// A link is followed; the new file keeps the old one's access rights. A file
// that is read-only (isReadOnlyFile) is never replaced: the save fails.
bool saveFileAtomic(const QString& path, std::string_view data, QString* error = nullptr);

// The same for a file made while it is written, in blocks, so that it is never
// held whole in memory. produce hands each block to write, which answers false
// once a write failed; the file is complete when produce returns true. When it
// returns false (a write failed, or it stopped on its own) nothing replaces the
// old file, and *error says why.
using SaveBlockWriter = std::function<bool(std::string_view block)>;
bool saveFileAtomicInBlocks(const QString& path, const std::function<bool(const SaveBlockWriter& write)>& produce,
                            QString* error = nullptr);

// True when path names an existing file that is meant to stay as it is: its
// owner's write permission is off (the read-only mark, which a save honours
// for every user, root included), or this user may not write it. A file that
// does not exist is not read-only. A link answers for its target.
bool isReadOnlyFile(const QString& path);

// Whether two paths name one file: the same path (made absolute and clean,
// letter case counting, as the disk counts it), or two spellings the disk
// gives one file for (a link, or a disk that ignores letter case). "Sea" and
// "sea" side by side are two.
bool sameFileOnDisk(const QString& a, const QString& b);

} // namespace tw
