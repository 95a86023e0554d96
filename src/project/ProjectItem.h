#pragma once
// The project tree: one flat array of folder and document records in display
// order. A folder record is followed by its documents up to the next folder
// record. Documents are found by (folder name, file name), compared without
// regard to case.
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

namespace tw { class ArchiveReader; class ArchiveWriter; }
class TraitsItemList;

struct ProjectItem {
    uint8_t icon = 0;
    int32_t isFolder = 1;
    int32_t open = 1;
    QString title;
    QString folderName;
    QString fileName;
    int32_t revision = 0;
    int32_t colorTag = 0;
    int32_t kind = 0;
    int32_t wordCount = 0;
    int32_t linkKey = 0;
    QString tags;
    int32_t id = 0;       // run-time only
    uint8_t changed = 0;  // run-time only
};

class ProjectItemArray {
public:
    ProjectItemArray() = default;
    ~ProjectItemArray();
    ProjectItemArray(const ProjectItemArray&) = delete;
    ProjectItemArray& operator=(const ProjectItemArray&) = delete;

    // The kind of the Bin's folder record. No folder is made inside or after
    // the Bin (one that was, in an older project, stays where it is).
    static constexpr int32_t kBinKind = 9;

    int GetSize() const { return int(m_items.size()); }
    ProjectItem* GetAt(int i) const { return m_items[size_t(i)].get(); }
    int IndexOf(const ProjectItem* item) const;
    ProjectItem* FindById(int id) const;
    int IndexOfId(int id) const;
    // Exchanges the whole content (records, flags, counters) with another array.
    void Swap(ProjectItemArray& other) noexcept;

    int32_t m_Modified = 0;
    // Advanced by loads, RemoveAll and title or marker changes. It only ever
    // grows, so a reader never sees an old value come back.
    uint64_t m_ChangeStamp = 0;
    int32_t m_NextId = 1;

    // Item array block of the project file. Read throws tw::ArchiveError on
    // short or damaged input; the records read so far stay.
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);

    // Lookups by folder name and file name (ignoring case, first match).
    ProjectItem* FindItem(const QString& folderName, const QString& fileName) const;
    QString FindItemInfo(const QString& folderName, const QString& fileName, int& revision, int& colorTag,
                         int& kind) const;
    int FindItemId(const QString& folderName, const QString& fileName) const;
    bool SetItemTitle(const QString& folderName, const QString& fileName, const QString& title);
    bool SetItemWordCount(const QString& folderName, const QString& fileName, int count);
    bool SetItemTags(const QString& folderName, const QString& fileName, const QString& tags);
    bool SetItemMarkers(const QString& folderName, const QString& fileName, int revision, int colorTag);

    // Collections (append; nothing is cleared). Relative paths are
    // folder name + "/" + file name.
    void CollectBinPaths(QStringList& paths) const;
    void CollectTextOrder(QStringList& lines) const;
    void CollectFolderItems(int folderId, QStringList& paths, QStringList& titles) const;

    // Folders.
    ProjectItem* AddFolder(const QString& title, int icon, const QString& folderName, int kind, int open);
    ProjectItem* FindOrAddFolderByTitle(const QString& title, int icon, const QString& folderName, int kind);
    ProjectItem* FindOrAddFolderByKind(const QString& title, int icon, const QString& folderName, int kind);
    ProjectItem* FindOrAddChatFolder(const QString& title, const QString& folderName);
    ProjectItem* AddUserFolder(int parentFolderId, const QString& title, const QString& folderName);
    ProjectItem* FindFolderByKind(int kind) const;
    ProjectItem* FindFolderByTitle(const QString& title) const;
    // The folder record holding the record at index (itself when a folder), or -1.
    int FolderIndexOf(int index) const;
    // The index where a record goes to be last in the folder at folderIndex.
    int EndOfFolder(int folderIndex) const;

    // Documents.
    ProjectItem* AddDocument(const ProjectItem* after, const QString& title, int icon, const QString& folderName,
                             const QString& fileName, int kind);
    ProjectItem* AddSnapshotItem(const ProjectItem* after, const QString& title, const QString& folderName,
                                 const QString& fileName);

    // Moving and removing.
    int MoveItemToFolder(int itemId, int folderId);
    // Moves the record at from so that it stands where the record at
    // insertBefore stood (appends when insertBefore is past the end). The
    // record keeps its address.
    bool MoveRecord(int from, int insertBefore);
    // Removes and deletes the record at index.
    bool RemoveAt(int index);
    void RemoveItemByPath(const QString& relativePath);
    void RemoveAll();

    // Records taken out of the array (by RemoveItemByPath's rule), each with
    // the index it stood at, in array order; PutBack returns the ones asked
    // for to their places, the others staying out. The records keep their
    // addresses and ids.
    struct TakenItem {
        int index = 0;
        std::unique_ptr<ProjectItem> item;
        QString relativePath;
    };
    std::vector<TakenItem> TakeItemsByPath(const QStringList& relativePaths);
    void PutBack(std::vector<TakenItem>& taken, const QStringList& relativePaths);

    static int32_t ComputeLinkKey(const QString& folderName, const QString& fileName);

    // Tag search: mode 0 all query tags, 1 any, 2 none.
    void FilterItemsByTags(const QStringList& queryTags, int mode, bool exact, TraitsItemList& out);

private:
    ProjectItem* Insert(int index, std::unique_ptr<ProjectItem> item);
    void Advance() { ++m_ChangeStamp; }

    std::vector<std::unique_ptr<ProjectItem>> m_items;
};

// Tag helpers of the tag search.
QStringList SplitTagList(const QString& tags);
bool ContainsTagNoCase(const QStringList& pieces, const QString& tag);
bool ContainsTagSubstring(const QStringList& pieces, const QString& tag);
