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
// How a document kind uses it: take a claim when the read of its file fails
// (or starts on a worker) and the document stays open anyway; drop it (Release,
// or let it go out of scope with the document) once the text on screen is the
// whole file again. A kind that refuses to open a file it cannot read whole
// needs no claim. Any thread.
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

private:
    quint64 m_id = 0;
    QStringList m_paths;
};

// True while a claim names path (the same file under another spelling, or
// through a link, counts).
bool isUnreadFile(const QString& path);
// Why a save of such a file is refused.
QString unreadFileReason(const QString& path);

} // namespace tw
