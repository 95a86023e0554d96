#pragma once
// A manuscript text or note of a project: a UTF-8 ".txt" whose text lives in
// the editor of its view, and beside it a ".meta" side file with the item's
// title, the word count, the smart tags, the markers and bookmarks, the caret,
// the highlighting and spelling modes and the zoom. No windows: dialogs and
// messages go through the platform hooks. Window thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "items/SideFile.h"
#include "items/TraitsItemList.h"
#include "platform/UnreadFiles.h"

namespace tw { class ArchiveReader; class ArchiveWriter; }
class ManuscriptEditorLink;
class QWidget;

class CQuorvelWriterDoc : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kMetaVersion = 44124;
    // Document commands.
    enum Command : int { ID_FILE_CLOSE = 57602, ID_FILE_SAVE = 57603, ID_FILE_SAVE_AS = 57604 };

    explicit CQuorvelWriterDoc(QObject* parent = nullptr);
    ~CQuorvelWriterDoc() override;

    // The editor the text lives in, and the window dialogs are shown over.
    void SetView(ManuscriptEditorLink* view, QWidget* dialogParent);

    // Transfer buffers of the side file; the markers and bookmarks live in the
    // editor while the document is open.
    std::vector<int32_t> m_MarkerStarts;
    std::vector<int32_t> m_MarkerEnds;
    std::vector<int32_t> m_MarkerKinds;
    std::vector<int32_t> m_BookmarkLines;
    int m_WordCount = 0;
    int m_HighlightMode = 1;
    int m_SpellingMode = 1;
    int m_Zoom = 0;
    TraitsItemList m_Tags;
    int m_CaretPos = 0;
    int m_ItemKind = 0;
    QString m_Title;
    QString m_FolderName;
    // The text the side file was written for (not known in one written
    // without it): its markers and bookmarks are laid over that text only.
    tw::TextStamp m_TextStamp;

    // Reads a ".txt" (the extension exactly "txt") and its side file. False,
    // after telling the user when the file could not be read, with the editor
    // and the document as they were.
    bool OnOpenDocument(const QString& path);
    // Writes the text and its side file (see SaveTextWithSideFile) and tells
    // the project the word count and tags. False when either could not be
    // written (reported; the document stays modified).
    bool OnSaveDocument(const QString& path);
    // With a path: saves there (and takes the path when replace is set). Without
    // one: exports a copy through the save dialog and keeps the document as it is.
    bool DoSave(const QString& path, bool replace);
    // "Save": writes the document to its file, also when the file was deleted
    // meanwhile; a read-only file offers the export instead (cancelled: false).
    bool DoFileSave();
    // Saves without asking when the document or its tags changed. A read-only
    // file is never written: false, without a question (closing asks).
    bool SaveModified();
    // Before the window closes: a modified document is saved without asking;
    // one whose file is read-only asks whether to export the changes, close
    // without them or keep the window (false). An unchanged document only
    // writes its side file (the caret), and a failure of that keeps nothing open.
    bool SaveBeforeClose();
    // Takes the path and the title of its project item.
    void SetPathName(const QString& path);
    // Told by the view when a text read on a worker came in whole. Until then
    // (and for good when it could not be read) the document's file and side
    // file are claimed as unread: no save writes over them.
    void TextReadWhole();
    bool IsUnread() const { return m_unread.IsHeld(); }
    void DeleteContents();
    bool IsModified() const;
    void SetModifiedFlag(bool modified = true);
    // Carries out Save and Export As; false for another id (the view closes).
    bool OnCommand(int id);

    // Recovery copies: the text and the side file a save would write now.
    // Nothing is written and the document stays as it is.
    bool CaptureRecovery(std::string& text, std::string& meta);
    // A copy of a document that keeps its own side file as it is (see
    // SideFileKept) holds, beside its text and side file, a file of this
    // suffix (tw::recovery::kSideFileKeptSuffix): restored, the document
    // keeps its side file as it is again.
    bool KeepsItsSideFile() const { return SideFileKept(MetaPathFor(m_path)); }
    // Takes the recovered text at path (and its side file beside it) as this
    // document's content, modified; the document keeps its own file and item.
    bool RestoreRecovery(const QString& path);
    // The same for a document not opened yet: it becomes the document at
    // documentPath with the recovered content (documentPath is not read).
    bool RestoreRecoveryInto(const QString& documentPath, const QString& path);

    // Reads the side file beside path into the document and its editor. A
    // side file that is there but cannot be read (an I/O error) is kept as it
    // is, and so is a damaged one that cannot be moved aside (a damaged one is
    // otherwise kept aside, and said): the document opens without its tags,
    // markers and bookmarks and never writes over it (see SideFileKept).
    void LoadMeta(const QString& path);
    // The side file at metaPath holds what the document could not read: saves
    // write the text and leave it as it is.
    bool SideFileKept(const QString& metaPath) const;
    void SerializeMeta(tw::ArchiveWriter& ar);
    // Throws tw::ArchiveError on short or damaged input; what was read stays.
    void SerializeMeta(tw::ArchiveReader& ar);
    int GetCaretPosition() const;

    QString GetPathName() const { return m_path; }
    // The title of the document's tab: "<Text>" or the item title, shortened.
    QString GetTitle() const { return m_windowTitle; }
    void SetTitle(const QString& windowTitle);

    static QString MetaPathFor(const QString& textPath);
    // Where a save puts the side file before it writes the text.
    static QString PendingMetaPathFor(const QString& textPath);
    static bool IsReadOnlyFile(const QString& path);
    // "<Text>" for an empty title, the first 20 characters and "..." for a longer one.
    static QString ShortTitle(const QString& title);

signals:
    void titleChanged(const QString& windowTitle);

private:
    // Fills the transfer buffers from the editor and writes the side file.
    bool WriteMetaFile(const QString& metaPath, QString* error);
    // The side file for the editor's text as it is now, stamped with it.
    bool CollectMetaBytes(std::string& bytes, QString* error);
    // Writes a text and its side file so that a save cut short at any moment
    // leaves the old text with its old side file or the new text with its new
    // one: the side file goes first under its pending name, then the text,
    // then the side file in its place. textWritten: the text is in its file.
    static bool SaveTextWithSideFile(const QString& path, std::string_view text, const std::string& meta,
                                     QString* error, bool& textWritten);
    // A pending side file left by a save cut short: one for the text at path
    // takes the place of the side file, one for another text goes.
    static void FinishInterruptedSave(const QString& path);
    // The stamp of the text being opened from path: the editor's text once it
    // is in, else the file's bytes; nullopt when neither can be had.
    std::optional<tw::TextStamp> OpenedTextStamp(const QString& path);
    void ClearTransferBuffers();
    // The project item of the path: kind and title into the members.
    void TakeItemInfo(const QString& path, int& revision, int& colorTag);
    // The export: true once a copy was written; false when cancelled or failed.
    bool Export();
    // The document's changes are kept elsewhere or given up: it counts as saved.
    void MarkClean();
    // A claim on the file being read and the document's own file, with their side files.
    tw::UnreadFileClaim ClaimUnread(const QString& readPath) const;
    void TakeOwnPath(const QString& path);
    void UpdateHold();
    // The view settings a side file holds.
    struct ViewSettings {
        int highlightMode = 1;
        int spellingMode = 1;
        int zoom = 0;
    };
    // The side file at metaPath stays as it is while the document is open;
    // shown stand in for its view settings (never stored as the writer's).
    // Its marks are taken back for the text stamped marksFor (moved through
    // the changes followed since): a side file written for another text is
    // not laid over it. One written without a stamp (by an earlier version)
    // counts as written for the text unstampedFor (the one its text file held
    // when it was kept), and for no known text without it. Without marksFor
    // the marks are taken as the changes followed say.
    void KeepSideFile(const QString& metaPath, const ViewSettings& shown,
                      std::optional<tw::TextStamp> marksFor = std::nullopt,
                      std::optional<tw::TextStamp> unstampedFor = std::nullopt);
    // A side file written for another text is kept aside and said; false when
    // it could not be moved (it stays as it is).
    bool KeepOtherTextsSideFileAside(const QString& metaPath);
    // It is the document's to write again (read, gone, or another one read).
    void EndKeepingSideFile();
    // The kept side file at metaPath reads whole again (or is gone): what it
    // holds joins the tags, markers and bookmarks set meanwhile (its markers
    // and bookmarks moved with the text the writer changed since it was
    // kept, and taken off where the writer took marks off), each view setting
    // the writer left as shown takes the file's, the claim ends and the save
    // writes them all. False while it is still kept.
    bool TakeBackSideFile(const QString& metaPath);
    // The text was saved and its side file kept: true when that lost nothing
    // of the writer's (said once), false when tags, markers or bookmarks of
    // this session are on screen only (said; the document stays modified).
    bool SaveBesideKeptSideFile(const QString& path);

    ManuscriptEditorLink* m_view = nullptr;
    QWidget* m_dialogParent = nullptr;
    QString m_path;
    QString m_windowTitle;
    bool m_bModified = false;
    bool m_bFailureReported = false;
    QString m_lastError;
    tw::UnreadFileClaim m_unread;   // held while the editor lacks its file's whole text
    tw::WholeFileHold m_hold;       // held while it has them
    tw::WholeFileHold m_sideHold;   // the side file, while its lists are the document's
    QString m_unreadFrom;           // the file that was being read
    // Held while the side file read at open is kept as it is (it could not be
    // read, or it is damaged and could not be moved aside).
    tw::UnreadFileClaim m_sideFileKept;
    ViewSettings m_sideStandIn;   // shown in place of the kept side file's
    bool m_bSideFileKeptSaid = false;   // a save said that it stays as it is
    bool m_bSideFileRead = false;       // the last side file was there, read whole and undamaged
    std::optional<tw::TextStamp> m_keptMarksFor;       // see KeepSideFile
    std::optional<tw::TextStamp> m_keptUnstampedFor;   // see KeepSideFile
    bool m_bOpeningRecoveryCopy = false;   // its side file is the copy's: never moved aside
};
