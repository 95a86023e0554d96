#pragma once
// A recovery copy: the unsaved content of one open document, as the files its
// own saving code would write (the main file first, then side files such as
// the ".meta"), with what is needed to offer it again after a crash: the kind,
// the title, the document's real file, the project and the time it was taken.
//
// A copy is stored as one file, so that writing it through the atomic save
// leaves either the old copy or the new one, never a mix of the two. The file
// ends with a SHA-256 of everything before it: a copy cut short or damaged on
// the disk is recognised as such and never taken for a document.
// No windows; safe on any thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

namespace tw { class ArchiveWriter; }

namespace tw::recovery {

// The memory a part's bytes were last taken into, kept for its next copy: a
// first touch of fresh pages costs more than the copy itself, so the window
// thread takes each copy into memory the writer has already touched. Any
// thread.
class SpareBytes {
public:
    // The kept memory as an empty string (its capacity stays), or none.
    std::string Take();
    // Keeps bytes' memory for the next copy when it is the larger.
    void Keep(std::string bytes);
    // Makes sure a copy of size bytes fits the kept memory without any page
    // being touched for the first time (for the writer, ahead of a copy).
    void Prepare(size_t size);

private:
    std::mutex m_mutex;
    std::string m_bytes;
};

// A part of a copy that says the document could not read its side file: the
// copy's side file holds only that session's tags and marks, and a restore
// keeps the document's own side file.
inline constexpr const char* kSideFileKeptSuffix = ".metakept";

struct File {
    // Appended to the copy's base name: ".txt", ".meta", ".chat", ".xbl".
    QString suffix;
    std::string bytes;
    // Set while the bytes are still to be made: a document's record taken on
    // the window thread with its pictures left to encode (ArchiveWriter's
    // later parts). finishCopy makes the bytes, on the writer thread.
    std::shared_ptr<ArchiveWriter> pending {};
    // Set when the bytes are a file on disk that finishCopy reads, on the
    // writer thread (a chat's embedding, up to readLimit bytes). A file that
    // is missing or larger leaves this part out of the copy.
    QString readFrom {};
    qint64 readLimit = 0;
    // Where the bytes' memory goes once the copy is stored (giveBackBytes).
    std::shared_ptr<SpareBytes> spare {};
};

struct Copy {
    int kind = 0;   // the project kind of the document
    QString title;
    QString documentPath;
    QString projectPath;
    qint64 savedAtMs = 0;   // UTC milliseconds since 1970
    std::vector<File> files;
};

// Makes the bytes of the files still pending and reads the parts that are
// files on disk (any thread). False, with the reason, when a part could not
// be made; the copy is then not to be stored.
bool finishCopy(Copy& copy, QString* error);
std::string encodeCopy(const Copy& copy);
// Hands each part's memory to its spare, once the copy is stored or dropped.
void giveBackBytes(Copy& copy);
// False, with the reason, for anything but a whole copy.
bool decodeCopy(std::string_view bytes, Copy& copy, QString* error);

// What was open: the project and its documents (kind and path), in tab order.
struct SessionState {
    QString projectPath;
    std::vector<std::pair<int, QString>> documents;
    friend bool operator==(const SessionState&, const SessionState&) = default;
};

std::string encodeState(const SessionState& state);
bool decodeState(std::string_view bytes, SessionState& state);

} // namespace tw::recovery
