#pragma once
// The files an open document could not read whole. The rule they keep: a
// document writes only over the file it read whole, or to a name the writer
// chose for a new file. A document whose read failed, or has not finished,
// holds an UnreadFileClaim on its file and its side files for as long as that
// lasts (until it is closed, or its text is read whole after all, or it takes
// another file). While any claim names a file, every save of the program
// refuses to replace it, whoever asks: saveFileAtomic, saveFileAtomicInBlocks
// and checkSaveTargets fail with unreadFileReason(). Nothing else changes for
// a file no claim names.
//
// Two kinds of claim keep that rule:
// - The read's own. Every way the program reads a file (readWholeFile, the
//   mapped data files, and readers of their own that call noteFileRead) claims
//   a file that exists and was not read whole (an I/O error, a read cut short,
//   a mapping that would fault), whoever read it: a reader that carries on
//   with defaults after a failed read cannot write them back. It ends when its
//   reason ends: a later whole read of the file, the writer choosing that file
//   in a save dialog (writerChoseFile), or the program moving it aside
//   (fileMovedAside). The claim is said on screen once, with the file's name,
//   unless the reader says it in a message of its own (ReadFailure::CallerSays).
// - A document's (UnreadFileClaim): held while its own read has failed or not
//   finished, so that a whole read of the file by someone else (a search, an
//   export) does not free it while the document shows something else. Drop it
//   (Release, or let it go out of scope with the document) once the text on
//   screen is the whole file again; moving the file aside ends it too.
//
// A claim ends when its reason ends, also in an object that lives as long as
// the program: what a holder shows in place of a file it could not read whole
// (defaults, empty lists, a copy) is a stand-in, never stored as the
// writer's. Before each save the holder reads the file again (ReadAgain);
// once it reads whole, the holder puts what the writer did meanwhile on top
// of what is on disk now, releases its claim and saves as usual.
// Any thread.
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

namespace tw {

class UnreadFileClaim {
public:
    UnreadFileClaim() = default;
    // Claims every non-empty path of the list.
    explicit UnreadFileClaim(const QStringList& paths);
    ~UnreadFileClaim();
    UnreadFileClaim(UnreadFileClaim&& other) noexcept;
    UnreadFileClaim& operator=(UnreadFileClaim&& other) noexcept;
    UnreadFileClaim(const UnreadFileClaim&) = delete;
    UnreadFileClaim& operator=(const UnreadFileClaim&) = delete;

    bool IsHeld() const { return m_id != 0; }
    QStringList Paths() const { return m_paths; }
    void Release();

    // The way back once the file at path (one of the claim's) reads whole
    // again: true with its bytes, or std::nullopt when it is gone (nothing of
    // the writer's is there then); the read's own claim on it has ended, this
    // one stays until the holder, having merged the writer's changes onto
    // those bytes, calls Release. False while it still does not read whole:
    // the reason in *error, nothing changed.
    static bool ReadAgain(const QString& path, std::optional<std::string>& bytes, QString* error = nullptr);

private:
    quint64 m_id = 0;
    QStringList m_paths;
};

// Who tells the writer that a file was not read whole.
enum class ReadFailure {
    Notice,       // the read itself, in a notice beside the work, once a file
    CallerSays,   // the reader, in its own message with the reason
};

// The end of a read of path: whole, or not (reason says why). A file that is
// not there (or a folder) is no claim. For readers that read a file their own
// way; readWholeFile and the mapped data files call it themselves.
void noteFileRead(const QString& path, bool whole, const QString& reason = QString(),
                  ReadFailure failure = ReadFailure::Notice);
// Says the failed reads not said yet now, rather than at the window thread's
// next turn (the window thread only; elsewhere nothing happens).
void sayUnreadFiles();
// The writer chose path in a save dialog (or answered a question to replace
// it): the reads' claims on it end. A document's own claim stays.
void writerChoseFile(const QString& path);
// The program moved the file at path aside: every claim on path ends.
void fileMovedAside(const QString& path);

// Held by an open document while its text is its file's whole text (read
// whole, or written by it since). A failed read of that file by anyone else
// (an export, a search) claims nothing and is left to that reader to say: the
// document holds the file's words, and its own saves go on. A document takes
// its hold only once its own read was whole.
class WholeFileHold {
public:
    WholeFileHold() = default;
    explicit WholeFileHold(const QString& path);
    ~WholeFileHold();
    WholeFileHold(WholeFileHold&& other) noexcept;
    WholeFileHold& operator=(WholeFileHold&& other) noexcept;
    WholeFileHold(const WholeFileHold&) = delete;
    WholeFileHold& operator=(const WholeFileHold&) = delete;

    QString Path() const { return m_path; }
    void Release();

private:
    quint64 m_id = 0;
    QString m_path;
};

// True while a claim names path (the same file under another spelling, or
// through a link, counts).
bool isUnreadFile(const QString& path);
// True while a read's claim names path: its last read failed (not its
// contents: a damaged file that was read whole is no claim of the read's).
bool isReadFailure(const QString& path);
// Why a save of such a file is refused.
QString unreadFileReason(const QString& path);

} // namespace tw
