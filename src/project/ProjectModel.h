#pragma once
// The open project: its paths and title fields, the style assistant and
// thesaurus chosen for it, the item tree, the document opened last, the user
// tags, the Word Board items, the keyword lists and the export settings, all
// stored as one ".korrin" project file in the project folder.
//
// Paths use "/"; names of folders and files inside the project are single
// components and every path to an item is built by ProjectFolder::ItemPath.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QStringList>

#include "items/TraitsItemList.h"
#include "platform/HeldFiles.h"
#include "project/ExportSettings.h"
#include "project/ProjectItem.h"
#include "project/UserKeywordList.h"

namespace tw { class ArchiveReader; class ArchiveWriter; }
class ProjectFileWrite;
class ProjectFolder;

struct ProjectDocumentRef {
    QString folderName;
    QString fileName;

    // projectFolder + "/" + folderName + "/" + fileName; "" when the file name
    // is empty or either name is not a single safe component.
    QString GetPath(const QString& projectFolder) const;
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);
};

class ProjectModel {
public:
    ProjectModel();
    ~ProjectModel();
    ProjectModel(const ProjectModel&) = delete;
    ProjectModel& operator=(const ProjectModel&) = delete;

    // The project's title wherever the program shows it (the title dialog, the
    // export): the book's title, or the project's name while it has none.
    static QString TitleOf(const QString& bookTitle, const QString& name)
    {
        return bookTitle.isEmpty() ? name : bookTitle;
    }
    QString Title() const { return TitleOf(m_BookTitle, m_Name); }

    QString m_Author;
    QString m_BookTitle;
    QString m_WorkingTitles;
    QString m_Name;
    QString m_FileName;
    QString m_Location;
    QString m_Folder;
    QString m_FilePath;
    QString m_DefaultLocation;
    QString m_Assistant = QStringLiteral("Ilsa Morrow.ast");
    QString m_DefaultThesaurus;
    QString m_DefaultAssistant;
    QString m_Reserved;
    int32_t m_UseDefaults = 0;
    int32_t m_AssistantViewMode = 0;
    ExportSettings m_Export;
    ProjectItemArray m_Items;
    ProjectDocumentRef m_LastDocument;
    TraitsItemList m_UserTags;
    TraitsItemList m_WordBoard;
    UserKeywordList m_Keywords;
    QString m_FirstDocumentPath;

    // --- project file ---
    // Opens the project file and returns the path of the document opened last,
    // or "". A file that exists but cannot be read is reported and leaves no
    // project loaded; a damaged file opens with what could be read, is
    // reported, and is not saved over without the user's consent.
    QString Open(const QString& path);
    bool Load(const QString& path);
    // Writes the project file through a temporary file and a rename, then
    // "!fileorder.txt" (only once the project file is written, so the two never
    // disagree). false when nothing is loaded, when the user declines to save
    // over a damaged file (*declined set), or when the write failed (reported,
    // or with error given told only through it; the old file is kept).
    bool Save(bool* declined = nullptr, QString* error = nullptr);
    bool SaveTo(const QString& path);
    // Clears every field for a new or newly opened project.
    void Reset();
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);
    void SetLastDocument(const QString& documentPath);
    bool IsDamaged() const { return m_Damaged; }

    // --- keeping the file current ---
    // True when the project differs from what its file holds: any change of
    // the tree, a title, a colour tag, a tag list, the Word Board or a setting.
    // It compares the body the model would write with the one it last read or
    // wrote, so no change can slip past it, wherever it was made; a picture
    // is compared by what names its pixels (CISImageEx::StoredIdentity), so
    // nothing is encoded to tell. A write on its way on a worker is waited
    // for first.
    bool IsModified() const;
    // Writes the project file (through a temporary file and a rename) and the
    // text order when the project differs from its file; true when the file is
    // current. False with the reason when the write failed: the old file stays
    // whole and the model stays modified. A damaged file is left alone (only
    // Save, which asks first, writes over it), and so is a file the model
    // has not read (or written), and a model without a file.
    bool WriteIfChanged(QString* error);

    // --- keeping the file current from a worker ---
    // As WriteIfChanged, but only the body is built here, its pictures as
    // snapshots: they are encoded (those that do not keep the block they
    // were read from or an earlier write encoded) and the file is written
    // on a worker while the caller
    // goes on, and `ended` runs there once the write has ended. What it wrote counts as stored only once FinishWrite
    // has taken it (on this model's thread); until then the model stays
    // modified. One write goes at a time: while one is on its way nothing
    // starts (Busy). Failed, with the reason, when the body cannot be built or
    // the text order file cannot be replaced.
    enum class WriteStart { Current, Started, Busy, Failed };
    WriteStart StartWriteIfChanged(std::function<void()> ended, QString* error);
    // Takes the end of the write on its way, waiting (without handling
    // events) for one that has not ended; a written file counts as stored and
    // the text order follows it. None when no write was on its way. Every
    // other write, read, reset and take-over of the model takes it first, so
    // a later write never lands under an earlier one, and a project is never
    // switched with its file still on the way.
    enum class WriteEnd { None, Written, Failed };
    WriteEnd FinishWrite(QString* error = nullptr);
    bool IsWriting() const { return m_writing != nullptr; }

    // --- new projects ---
    // Builds the project in a fresh model and takes it over only on success.
    bool CreateProject(const QString& location, const QString& fileName);
    void EnsureStandardFolders();
    // Takes every field of other (a project created in a model of its own) but
    // the default location. The item array and the lists are exchanged: other
    // then holds this model's old ones.
    void TakeOver(ProjectModel& other);

    // --- services on a document path ---
    // The record's title (every document takes its title here when it opens),
    // its markers and kind. A record still titled as Find Orphans titles a
    // file whose own files gave no title (or could not be read) stands in for
    // the writer's: it takes the title the document's files hold once they
    // give one (see TakeBackWritersTitle), so that a stand-in never reaches
    // them.
    QString GetItemInfo(const QString& documentPath, int& revision, int& colorTag, int& kind);
    bool SetItemTags(const QString& documentPath, const QString& tags);
    bool SetItemWordCount(const QString& documentPath, int count);
    bool RenameItem(const QString& documentPath, const QString& title);
    bool SetItemMarkers(const QString& documentPath, int revision, int colorTag);
    int FindItemId(const QString& documentPath) const;

    // --- services on records ---
    // The full path of the record's file (used to open it and to read it as
    // text); "" for folders, unknown ids and names that are not single safe
    // components inside the project folder.
    QString GetItemPath(int itemId, int& kind) const;
    // The path of a document record's file when that file is there, found
    // without creating any folder; else "" and, in *problem, why, as the end
    // of a sentence naming the document ("its folder "Texts" is gone").
    QString ExistingItemPath(int itemId, QString* problem = nullptr) const;
    void SumFolderWordCounts();
    // Deletes the documents of the relative paths ("folder/file"), each with
    // every file beside it (DocumentFiles.h), and removes their records. The
    // records go first and the project file is written without them, so
    // that a kill never leaves it listing a document whose files are gone;
    // a project file that cannot be written deletes nothing (said). A file
    // that cannot be deleted, or a path that is not a safe item path, keeps
    // its record; the rest go on; failures are reported in one message.
    // Returns the number of paths that failed.
    int DeleteItemFiles(const QStringList& relativePaths);
    void CollectUnreferencedFiles(const QString& folderName, const QString& extension, QStringList& out) const;

    // --- new items ---
    // "" when nothing was created; a file that could not be written adds no record.
    QString CreateNewItem(int itemId);
    // Whether a title is one the program gives a document it makes or finds
    // ("Untitled Note", "Unnamed", "Timeline"...): a document's window shows
    // it as the program's text, which the writer's first text replaces whole.
    static bool IsGivenTitle(const QString& title);
    int GetTypeFolderId(int kind);
    void AddOptionItem(const QString& name);

    // --- import ---
    QString ImportFile(const QString& sourcePath, int kind);
    QString ImportTypedFile(const QString& sourcePath, int kind, const QString& diskFolderName);
    // Copies the source document with every file beside it to path (and
    // beside it); false, said, when a file could not be copied (none is left).
    bool ImportDocumentFiles(const QString& sourcePath, const QString& path);

    // --- snapshots and the bin ---
    // 1 when a snapshot was made; a copy that failed adds no record and says so.
    int CreateSnapshot(int itemId);
    int MoveItemToBin(int itemId);

    // --- recovery ---
    void FindOrphanFiles();
    // The title Find Orphans gives the document at path: the one its files
    // hold (tw::storedTitle), else the stand-in of its folder ("Text00007",
    // "Wordsheet", "Archive:archive00012"...), which the record gives up for
    // the writer's once the files give one. A file of no folder Find Orphans
    // searches gets its file name without the extension.
    QString FoundFileTitle(const QString& documentPath) const;

private:
    // A record whose title is its file's stand-in (the title Find Orphans
    // gives it when its files hold none, or could not be read) takes the
    // title the document's files hold, once they can be read and hold one.
    void TakeBackWritersTitle(ProjectItem& record);
    bool WriteSafely(tw::ArchiveWriter& ar, QString& error) const;
    // The body as an identifying writer writes it (tw::ArchiveWriter::
    // identifying): what tells whether the project changed. "" when it
    // cannot be built.
    std::string Identified() const;
    // Writes a built body as the project file (through a temporary file and a
    // rename), takes identified (the body as Identified gave it) as what the
    // file holds, then writes the text order. False with the reason when the
    // write failed: the old file stays whole.
    bool WriteBody(const tw::ArchiveWriter& ar, std::string identified, QString& error);
    ProjectFolder MakeFolder() const;
    QString ParseFile(std::shared_ptr<const std::string> bytes);

    bool m_Damaged = false;
    // What the file holds, as Identified gives it ("" before any read or write).
    std::string m_StoredBody;
    // The same for the write on its way on a worker.
    std::string m_writingIdentified;
    // The text order file as this model last wrote it, and where: one that
    // would not change is not written again.
    mutable QString m_WrittenOrderPath;
    mutable std::string m_WrittenOrder;
    // The texts whose titles kept the text order from being written, as said last.
    mutable QStringList m_OrderRefused;
    void WriteTextOrder() const;
    // While the model lives, a save dialog that would replace one of its files
    // names it first (ProjectFileAt).
    tw::HeldFiles m_heldFiles;
    // The write of the project file on its way on a worker, if any.
    std::unique_ptr<ProjectFileWrite> m_writing;
};
