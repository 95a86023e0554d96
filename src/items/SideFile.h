#pragma once
// A document's side file (its tags and settings beside its own file), read
// when the document opens. What the side file holds is the writer's even when
// it cannot be taken: one that is there and could not be read whole (an I/O
// error, a read cut short, a file larger than its reader takes) is claimed by
// the read and said there; one that does not parse (damaged, cut short) is
// moved aside under a name of its own and said, so that the next save writes
// a whole one in its place and the old one is still there; one that cannot be
// moved aside either stays where it is, said. Window thread (it may show a
// notice); no windows of its own.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

class QWidget;

namespace tw {

class ArchiveReader;
class ArchiveWriter;

// How the read of a side file went.
enum class SideFileRead {
    Absent,       // none there: the document starts without one
    Whole,        // read whole and parsed: what it held is the document's
    Unread,       // there, and the disk did not give it whole (claimed and said by the read)
    MovedAside,   // damaged: moved aside and said; the document starts without its lists
    Damaged,      // damaged and could not be moved aside: said, and it stays as it is
};
// The document keeps the side file as it is and never writes over it.
inline bool keepsSideFile(SideFileRead read)
{
    return read == SideFileRead::Unread || read == SideFileRead::Damaged;
}

// The words a notice about a damaged side file uses.
struct SideFileWords {
    QString document;   // whose side file: "this text"
    QString lists;      // what could not be read: "tags, markers and bookmarks"
    QString saving;     // what a save writes while it is kept: "saving writes the text only."
};

// Reads a file of the writer's at path (at most maxBytes; -1 for no cap) and
// hands its bytes to parse, which throws (a std::exception) on damage; what
// parse took before the damage stays with the caller. One that is there and
// could not be read whole is claimed and said by the read (Unread); a damaged
// one is moved aside (KeepDamagedFileAside) and said in one notice over
// parent, whose text damagedNotice gives with the name it was kept as ("" when
// it could not be moved, Damaged).
SideFileRead readFileKeepingDamagedAside(const QString& path, qint64 maxBytes,
                                         const std::function<void(const std::string& bytes)>& parse,
                                         const std::function<QString(const QString& keptAs)>& damagedNotice,
                                         QWidget* parent);

// Reads the side file at metaPath (at most maxBytes; -1 for no cap) and hands
// its bytes to parse, which throws (a std::exception) on damage; what parse
// took before the damage stays with the caller. A damaged file is said in a
// notice over parent.
SideFileRead readSideFile(const QString& metaPath, qint64 maxBytes,
                          const std::function<void(const std::string& bytes)>& parse, const SideFileWords& words,
                          QWidget* parent);

// Which text a side file was written for: the length of the text's bytes and
// a 64-bit fingerprint of them. It tells a side file that belongs to another
// version of its text (a save cut short between the two files, a text changed
// outside the program); it is no protection against a file made to match.
struct TextStamp {
    int64_t length = -1;   // -1: not known (a side file written without a stamp)
    uint64_t fingerprint = 0;
    bool Known() const { return length >= 0; }
    friend bool operator==(const TextStamp&, const TextStamp&) = default;
};

// The fingerprint of bytes given in pieces: the same for any cut of the same bytes.
class TextStamper {
public:
    void Add(std::string_view bytes);
    TextStamp Finish() const;

private:
    void AddWord(uint64_t word);
    uint64_t m_hash = 0x243F6A8885A308D3ull;
    int64_t m_length = 0;
    unsigned char m_tail[8] = {};
    size_t m_tailSize = 0;
};

TextStamp stampText(std::string_view text);
// The stamp of the file's bytes, read in pieces; nullopt when it cannot be read whole.
std::optional<TextStamp> stampFile(const QString& path);

// After the last field of a side file: the stamp of the text it was written
// for (nothing for an unknown one). Readers that know nothing of it stop
// before it; one written without it reads as not known.
void writeTextStamp(ArchiveWriter& ar, const TextStamp& stamp);
TextStamp readTextStamp(ArchiveReader& ar);
// The stamp a side file ends with, read without knowing the kind's fields
// (the stamp is the last thing every kind writes); not known for one
// written without it.
TextStamp trailingTextStamp(std::string_view sideFile);

// A document's text and its side file, saved as one: every kind of document
// with a side file saves through here and opens through
// finishInterruptedSave. The side file (stamped with the text) goes first
// under its pending name, then the text, then the side file takes its place;
// a save cut short at any moment leaves the old text with its old side file,
// or the new text with the new one (under the pending name until the next
// opening finishes it). textWritten: the text is in its file. False (reason in
// *error) when either could not be written; after the text, the pending side
// file is left for the next opening and the next save tries again.
QString pendingSideFilePath(const QString& metaPath);
bool saveTextWithSideFile(const QString& textPath, std::string_view text, const QString& metaPath,
                          const std::string& meta, QString* error, bool& textWritten);
// At opening, before the side file is read: a pending side file left by a
// save cut short takes the side file's place when it was written for the text
// now at textPath, and goes when it was written for another (its save never
// wrote that text). stampOf parses its bytes and gives the stamp they hold,
// throwing (a std::exception) on damage. One that cannot be read is left for a
// later opening.
void finishInterruptedSave(const QString& textPath, const QString& metaPath,
                           const std::function<TextStamp(const std::string& bytes)>& stampOf);
// The same for a document that is not open (a snapshot is taken of it), its
// side file's stamp read from its end.
void finishInterruptedSave(const QString& textPath, const QString& metaPath);

} // namespace tw
