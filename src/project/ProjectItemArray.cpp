/*
 * Keeps the project tree as one flat vector of owned records, in which a document belongs to the
 * nearest folder record above it, so position alone decides membership. The Add methods build a
 * record with newRecord, which hands out the run-time id, and place it with Insert, which keeps
 * new folders ahead of the Bin. Lookups by folder and file name go through FindItem, and the
 * setters change the record it returns. PutBack depends on the indexes TakeItemsByPath noted, so
 * the array must not change between the two calls. Tag filtering reads the same records and fills
 * in link keys that are still 0.
 */
#include "project/ProjectItem.h"

#include <algorithm>

#include <QSet>

#include "items/TraitsItemList.h"
#include "language/WordStore.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"

namespace {

// Qt folds case here without regard to the locale, so the result does not depend on the user's
// language. A null and an empty string count as equal.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Smallest stored record: icon, 2 ints, 3 empty strings, 5 ints, empty string, end byte.
constexpr uint64_t kMinRecordBytes = 1 + 4 + 4 + 1 + 1 + 1 + 4 * 5 + 1 + 1;

// A new folder or document record taking the next id; a document gets its link key.
std::unique_ptr<ProjectItem> newRecord(int32_t& nextId, bool folder, const QString& title, int icon,
                                       const QString& folderName, const QString& fileName, int kind)
{
    auto it = std::make_unique<ProjectItem>();
    it->icon = uint8_t(icon);
    it->isFolder = folder ? 1 : 0;
    it->title = title;
    it->folderName = folderName;
    it->fileName = fileName;
    it->kind = kind;
    // nextId is the array's own m_NextId passed by reference, so taking an id here also advances
    // the counter.
    it->id = nextId++;
    if (!folder)
        it->linkKey = ProjectItemArray::ComputeLinkKey(folderName, fileName);
    return it;
}

} // namespace

ProjectItemArray::~ProjectItemArray() = default;

// Compares addresses and never reads through item. A null pointer or a record of another array
// gives -1, which AddDocument and AddSnapshotItem turn into "append".
int ProjectItemArray::IndexOf(const ProjectItem* item) const
{
    if (!item)
        return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

int ProjectItemArray::IndexOfId(int id) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->id == id)
            return int(i);
    return -1;
}

ProjectItem* ProjectItemArray::FindById(int id) const
{
    const int i = IndexOfId(id);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

// The records change owner but not address, so a pointer into one array stays valid and afterwards
// belongs to the other. ProjectModel::TakeOver uses this to adopt a finished project.
void ProjectItemArray::Swap(ProjectItemArray& other) noexcept
{
    m_items.swap(other.m_items);
    std::swap(m_Modified, other.m_Modified);
    std::swap(m_NextId, other.m_NextId);
    // The stamp keeps growing on both sides so that no reader sees an old value.
    const uint64_t stamp = std::max(m_ChangeStamp, other.m_ChangeStamp) + 1;
    // Both sides get one more than the larger stamp: 4 and 9 both become 10, a value neither array
    // has shown before.
    m_ChangeStamp = other.m_ChangeStamp = stamp;
}

ProjectItem* ProjectItemArray::Insert(int index, std::unique_ptr<ProjectItem> item)
{
    // An index out of range means "append"; callers pass -1 for that on purpose.
    if (index < 0 || index > int(m_items.size()))
        index = int(m_items.size());
    // Every folder is made here. None goes inside or after the Bin: the
    // documents of a folder after it would be offered to Shred, or moved into
    // it when that folder is deleted.
    if (item->isFolder && item->kind != kBinKind) {
        // Without a Bin, IndexOf(nullptr) gives -1 and the index stands. With the Bin at 12, a
        // folder meant for 15 goes to 12 and pushes the Bin to 13. Documents are not held back, so
        // they can still be placed inside the Bin.
        const int bin = IndexOf(FindFolderByKind(kBinKind));
        if (bin >= 0 && index > bin)
            index = bin;
    }
    // The address is taken before the move empties item. It stays good when the vector grows,
    // because the vector holds pointers and not the records themselves.
    ProjectItem* p = item.get();
    m_items.insert(m_items.begin() + index, std::move(item));
    return p;
}

// The order of the fields is the file format and must match Read step by step. It differs from the
// struct: the file name comes before the folder name, and the link key before the word count. The
// id and changed fields are not stored.
void ProjectItemArray::Write(tw::ArchiveWriter& ar) const
{
    ar.writeI32(int32_t(m_items.size()));
    for (const auto& it : m_items) {
        ar.writeU8(it->icon);
        ar.writeI32(it->isFolder);
        ar.writeI32(it->open);
        ar.writeString(it->title);
        ar.writeString(it->fileName);
        ar.writeString(it->folderName);
        ar.writeI32(it->revision);
        ar.writeI32(it->colorTag);
        ar.writeI32(it->kind);
        ar.writeI32(it->linkKey);
        ar.writeI32(it->wordCount);
        ar.writeString(it->tags);
        ar.writeU8(0);
    }
    ar.writeU8(0);
}

void ProjectItemArray::Read(tw::ArchiveReader& ar)
{
    // Clearing first also resets m_NextId, so the loaded records get the ids 1, 2, 3 and so on in
    // file order.
    RemoveAll();
    const int32_t n = ar.readI32();
    // The count comes from the file, so it is checked against the smallest possible record, 34
    // bytes, before any record is built. A zero or negative count reads no records, only the
    // closing byte.
    if (n > 0)
        ar.checkCount(uint64_t(n), kMinRecordBytes);
    for (int32_t i = 0; i < n; ++i) {
        auto it = std::make_unique<ProjectItem>();
        it->icon = ar.readU8();
        it->isFolder = ar.readI32();
        it->open = ar.readI32();
        it->title = ar.readString();
        it->fileName = ar.readString();
        it->folderName = ar.readString();
        it->revision = ar.readI32();
        it->colorTag = ar.readI32();
        it->kind = ar.readI32();
        it->linkKey = ar.readI32();
        it->wordCount = ar.readI32();
        it->tags = ar.readString();
        ar.readU8();
        it->id = m_NextId++;
        // A record is added only once it has been read whole, so an exception in the middle of one
        // leaves just the complete records before it.
        m_items.push_back(std::move(it));
    }
    ar.readU8();
    m_Modified = 1;
    Advance();
}

// A linear search in tree order, so of two records with the same names the upper one wins. Folder
// records take part as well, with the empty file name newRecord gives them.
ProjectItem* ProjectItemArray::FindItem(const QString& folderName, const QString& fileName) const
{
    for (const auto& it : m_items)
        if (sameName(it->fileName, fileName) && sameName(it->folderName, folderName))
            return it.get();
    return nullptr;
}

QString ProjectItemArray::FindItemInfo(const QString& folderName, const QString& fileName, int& revision,
                                       int& colorTag, int& kind) const
{
    const ProjectItem* it = FindItem(folderName, fileName);
    // When nothing is found the three output values keep what the caller put in them.
    if (!it)
        return {};
    revision = it->revision;
    colorTag = it->colorTag;
    kind = it->kind;
    return it->title;
}

int ProjectItemArray::FindItemId(const QString& folderName, const QString& fileName) const
{
    const ProjectItem* it = FindItem(folderName, fileName);
    // 0 can stand for "not found" because ids are handed out from 1 upwards.
    return it ? it->id : 0;
}

bool ProjectItemArray::SetItemTitle(const QString& folderName, const QString& fileName, const QString& title)
{
    ProjectItem* it = FindItem(folderName, fileName);
    if (!it)
        return false;
    it->title = title;
    it->changed = 1;
    Advance();
    return true;
}

bool ProjectItemArray::SetItemWordCount(const QString& folderName, const QString& fileName, int count)
{
    ProjectItem* it = FindItem(folderName, fileName);
    if (!it)
        return false;
    // The change stamp stays as it is: it follows titles and markers, not word counts or tags.
    it->wordCount = count;
    return true;
}

bool ProjectItemArray::SetItemTags(const QString& folderName, const QString& fileName, const QString& tags)
{
    ProjectItem* it = FindItem(folderName, fileName);
    if (!it)
        return false;
    it->tags = tags;
    return true;
}

bool ProjectItemArray::SetItemMarkers(const QString& folderName, const QString& fileName, int revision,
                                      int colorTag)
{
    ProjectItem* it = FindItem(folderName, fileName);
    if (!it)
        return false;
    it->revision = revision;
    it->colorTag = colorTag;
    it->changed = 1;
    Advance();
    return true;
}

// The flag is set anew at each folder record, so a folder standing after the Bin ends it and its
// documents are not collected.
void ProjectItemArray::CollectBinPaths(QStringList& paths) const
{
    bool inBin = false;
    for (const auto& it : m_items) {
        if (it->isFolder) {
            inBin = it->kind == 9;
            continue;
        }
        if (inBin)
            paths.append(it->folderName + u'/' + it->fileName);
    }
}

// Goes by the kind of the record and not by its folder, so texts in any folder are listed, in tree
// order. ProjectModel writes these lines to the text order file.
void ProjectItemArray::CollectTextOrder(QStringList& lines) const
{
    for (const auto& it : m_items)
        if (!it->isFolder && it->kind == 2)
            lines.append(it->title + QStringLiteral(", ") + it->fileName);
}

void ProjectItemArray::CollectFolderItems(int folderId, QStringList& paths, QStringList& titles) const
{
    const int f = IndexOfId(folderId);
    // The id of a document gives nothing, as does an unknown one. Otherwise paths and titles grow
    // in step, one entry each per document.
    if (f < 0 || !m_items[size_t(f)]->isFolder)
        return;
    for (size_t i = size_t(f) + 1; i < m_items.size() && !m_items[i]->isFolder; ++i) {
        paths.append(m_items[i]->folderName + u'/' + m_items[i]->fileName);
        titles.append(m_items[i]->title);
    }
}

ProjectItem* ProjectItemArray::AddFolder(const QString& title, int icon, const QString& folderName, int kind,
                                         int open)
{
    auto it = newRecord(m_NextId, true, title, icon, folderName, QString(), kind);
    it->open = open;
    m_Modified = 1;
    // -1 asks for the end of the tree, which Insert turns into the place just before the Bin when
    // there is one.
    return Insert(-1, std::move(it));
}

// The title must match exactly, including case, unlike the names of documents in FindItem.
ProjectItem* ProjectItemArray::FindFolderByTitle(const QString& title) const
{
    for (const auto& it : m_items)
        if (it->isFolder && it->title == title)
            return it.get();
    return nullptr;
}

ProjectItem* ProjectItemArray::FindOrAddFolderByTitle(const QString& title, int icon, const QString& folderName,
                                                      int kind)
{
    if (ProjectItem* f = FindFolderByTitle(title))
        return f;
    return AddFolder(title, icon, folderName, kind, 1);
}

ProjectItem* ProjectItemArray::FindFolderByKind(int kind) const
{
    for (const auto& it : m_items)
        if (it->isFolder && it->kind == kind)
            return it.get();
    return nullptr;
}

ProjectItem* ProjectItemArray::FindOrAddFolderByKind(const QString& title, int icon, const QString& folderName,
                                                     int kind)
{
    // An existing folder is returned as it stands; title, icon and folderName serve only for a new
    // one.
    if (ProjectItem* f = FindFolderByKind(kind))
        return f;
    return AddFolder(title, icon, folderName, kind, 1);
}

ProjectItem* ProjectItemArray::FindOrAddChatFolder(const QString& title, const QString& folderName)
{
    if (ProjectItem* f = FindFolderByKind(17))
        return f;
    // The new folder goes directly before the first folder of kind 8, or to the end when there is
    // none. The loop must stop at the first match, or a later folder of that kind would win.
    int at = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->isFolder && m_items[i]->kind == 8) {
            at = int(i);
            break;
        }
    m_Modified = 1;
    return Insert(at, newRecord(m_NextId, true, title, 17, folderName, QString(), 17));
}

ProjectItem* ProjectItemArray::AddUserFolder(int parentFolderId, const QString& title, const QString& folderName)
{
    // After the parent's documents; first in the tree when no folder follows.
    int at = 0;
    const int p = IndexOfId(parentFolderId);
    if (p >= 0) {
        const int end = EndOfFolder(p);
        at = end < GetSize() ? end : 0;
    }
    m_Modified = 1;
    return Insert(at, newRecord(m_NextId, true, title, 0, folderName, QString(), 14));
}

// Walks upwards from index, so a folder finds itself and a document finds the folder it belongs
// to. -1 means the record stands before the first folder. The index must be below the array's
// size.
int ProjectItemArray::FolderIndexOf(int index) const
{
    for (int i = index; i >= 0; --i)
        if (m_items[size_t(i)]->isFolder)
            return i;
    return -1;
}

int ProjectItemArray::EndOfFolder(int folderIndex) const
{
    for (size_t i = size_t(folderIndex) + 1; i < m_items.size(); ++i)
        if (m_items[i]->isFolder)
            return int(i);
    return int(m_items.size());
}

ProjectItem* ProjectItemArray::AddDocument(const ProjectItem* after, const QString& title, int icon,
                                           const QString& folderName, const QString& fileName, int kind)
{
    // Documents get an icon of at least 2: 0 and 1 both become 2.
    auto it = newRecord(m_NextId, false, title, icon < 2 ? 2 : icon, folderName, fileName, kind);
    m_Modified = 1;
    int at = -1;
    // after may be a folder or any document in it; either way the new record becomes the last of
    // that folder. If it is null or not in this array, the record goes to the end of the tree.
    const int a = IndexOf(after);
    if (a >= 0) {
        const int f = FolderIndexOf(a);
        // Records before the first folder belong to no folder: append.
        at = f < 0 ? -1 : EndOfFolder(f);
    }
    return Insert(at, std::move(it));
}

ProjectItem* ProjectItemArray::AddSnapshotItem(const ProjectItem* after, const QString& title,
                                               const QString& folderName, const QString& fileName)
{
    auto it = newRecord(m_NextId, false, title, 5, folderName, fileName, 5);
    m_Modified = 1;
    int at = -1;
    const int a = IndexOf(after);
    if (a >= 0) {
        const int f = FolderIndexOf(a);
        // Directly below the folder record, so the newest snapshot stands first, where AddDocument
        // would put it last.
        at = f < 0 ? -1 : f + 1;
    }
    return Insert(at, std::move(it));
}

// Puts a copy with a new id into the folder and deletes the old record, so pointers and ids held
// for the old one no longer work. Returns 0 when the item is unknown, and 1 when it was moved or
// the folder was not found.
int ProjectItemArray::MoveItemToFolder(int itemId, int folderId)
{
    const int from = IndexOfId(itemId);
    if (from < 0)
        return 0;
    int f = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->isFolder && m_items[i]->id == folderId) {
            f = int(i);
            break;
        }
    if (f < 0)
        return 1;
    const ProjectItem& src = *m_items[size_t(from)];
    auto copy = std::make_unique<ProjectItem>();
    copy->icon = src.icon;
    copy->isFolder = src.isFolder;
    copy->open = src.open;
    copy->title = src.title;
    copy->folderName = src.folderName;
    copy->fileName = src.fileName;
    copy->revision = src.revision;
    copy->colorTag = src.colorTag;
    copy->kind = src.kind;
    copy->linkKey = src.linkKey;
    copy->wordCount = src.wordCount;
    copy->id = m_NextId++;
    int at = -1;
    for (size_t i = size_t(f) + 1; i < m_items.size(); ++i)
        if (m_items[i]->isFolder) {
            at = int(i);
            break;
        }
    // No folder follows the target, as is usual for the Bin. The copy then goes directly below the
    // folder record and stands first in it.
    if (at < 0)
        at = f + 1;
    ProjectItem* oldPtr = m_items[size_t(from)].get();
    Insert(at, std::move(copy));
    // The old record is looked up again by address, because the insertion may have shifted it:
    // with the record at 5 and the copy put in at 2, it now stands at 6.
    m_items.erase(m_items.begin() + IndexOf(oldPtr));
    return 1;
}

bool ProjectItemArray::MoveRecord(int from, int insertBefore)
{
    if (from < 0 || from >= GetSize() || insertBefore < 0)
        return false;
    int to = std::min(insertBefore, GetSize());
    // Taking the record out moves everything behind it up by one. Moving 2 before 5 therefore
    // inserts at 4, and moving 2 before 3 comes to 2, which is no move and returns false.
    if (to > from)
        --to;
    if (to == from)
        return false;
    std::unique_ptr<ProjectItem> item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    m_Modified = 1;
    Advance();
    return true;
}

bool ProjectItemArray::RemoveAt(int index)
{
    if (index < 0 || index >= GetSize())
        return false;
    m_items.erase(m_items.begin() + index);
    m_Modified = 1;
    Advance();
    return true;
}

void ProjectItemArray::RemoveItemByPath(const QString& relativePath)
{
    QString wanted = relativePath;
    wanted.replace(u'\\', u'/');
    wanted = wanted.toLower();
    for (auto& it : m_items) {
        if (it->isFolder)
            continue;
        // The changed flag serves as the removal mark here, so it is cleared on each document
        // first. Otherwise an untitled document changed earlier would be erased along with the
        // match.
        it->changed = 0;
        const QString path = (it->folderName + u'/' + it->fileName).toLower();
        if (path == wanted) {
            it->title.clear();
            it->folderName.clear();
            it->fileName.clear();
            it->changed = 1;
        }
    }
    // Blanking the title above is what lets a marked record meet this test; folders are kept
    // whatever their fields hold.
    std::erase_if(m_items, [](const std::unique_ptr<ProjectItem>& it) {
        return !it->isFolder && it->changed && it->title.isEmpty();
    });
}

std::vector<ProjectItemArray::TakenItem> ProjectItemArray::TakeItemsByPath(const QStringList& relativePaths)
{
    QSet<QString> wanted;
    for (QString path : relativePaths) {
        path.replace(u'\\', u'/');
        wanted.insert(path.toLower());
    }
    std::vector<TakenItem> taken;
    std::vector<std::unique_ptr<ProjectItem>> kept;
    for (size_t i = 0; i < m_items.size(); ++i) {
        std::unique_ptr<ProjectItem>& it = m_items[i];
        // The path is built before the record is moved away, and is kept in lower case with "/" so
        // that PutBack can compare it directly.
        const QString path = (it->folderName + u'/' + it->fileName).toLower();
        if (!it->isFolder && wanted.contains(path))
            taken.push_back({int(i), std::move(it), path});
        else
            kept.push_back(std::move(it));
    }
    // Until this swap m_items holds only emptied pointers, so nothing may look up a record before
    // it.
    m_items.swap(kept);
    if (!taken.empty()) {
        m_Modified = 1;
        Advance();
    }
    return taken;
}

void ProjectItemArray::PutBack(std::vector<TakenItem>& taken, const QStringList& relativePaths)
{
    QSet<QString> wanted;
    for (QString path : relativePaths) {
        path.replace(u'\\', u'/');
        wanted.insert(path.toLower());
    }
    // In array order: each goes where it stood, less the records before it
    // that stay out.
    int stayingOut = 0;
    bool changed = false;
    for (TakenItem& t : taken) {
        if (!t.item)
            continue;
        if (!wanted.contains(t.relativePath)) {
            ++stayingOut;
            continue;
        }
        // If the records from 3, 5 and 8 were taken and only the last two come back, they go to 4
        // and 7, since the one from 3 stays out.
        Insert(t.index - stayingOut, std::move(t.item));
        changed = true;
    }
    // What remains in taken are the records still out, with their old indexes, so a later call can
    // put back more of them.
    std::erase_if(taken, [](const TakenItem& t) { return !t.item; });
    if (changed) {
        m_Modified = 1;
        Advance();
    }
}

void ProjectItemArray::RemoveAll()
{
    m_items.clear();
    m_Modified = 1;
    Advance();
    // Ids start again at 1 while the stamp goes on growing, so after a reload an old id may name a
    // different record.
    m_NextId = 1;
}

// The key is stored in the project file. Changing the encoding, the seed or the order of the names
// would make new keys differ from stored ones. The cast can give negative values: a hash of
// 0xFFFFFFFF becomes -1.
int32_t ProjectItemArray::ComputeLinkKey(const QString& folderName, const QString& fileName)
{
    const std::string bytes = tw::cp::toCp1252(folderName + fileName);
    return int32_t(MurmurHash3_x86_32(bytes.data(), bytes.size(), 0x231411));
}

QStringList SplitTagList(const QString& tags)
{
    QStringList out;
    if (tags.isEmpty())
        return out;
    // " red, ,Blue" gives "red" and "Blue": blank pieces are dropped, while case and duplicates
    // stay.
    for (const QString& piece : tags.split(u',')) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

bool ContainsTagNoCase(const QStringList& pieces, const QString& tag)
{
    for (const QString& p : pieces)
        if (p.compare(tag, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Looks for the tag inside each piece, so "red" also finds "Bored". An empty tag matches as soon
// as there is one piece.
bool ContainsTagSubstring(const QStringList& pieces, const QString& tag)
{
    const QString t = tag.toLower();
    for (const QString& p : pieces)
        if (p.toLower().contains(t))
            return true;
    return false;
}

void ProjectItemArray::FilterItemsByTags(const QStringList& queryTags, int mode, bool exact, TraitsItemList& out)
{
    for (auto& it : m_items) {
        if (it->isFolder || !(it->kind == 2 || it->kind == 7 || it->kind == 14))
            continue;
        // A key of 0 counts as not yet computed and is filled in on the record itself, which is
        // why this method is not const.
        if (it->linkKey == 0)
            it->linkKey = ComputeLinkKey(it->folderName, it->fileName);
        const QStringList pieces = SplitTagList(it->tags);
        int matched = 0;
        for (const QString& q : queryTags)
            if (exact ? ContainsTagNoCase(pieces, q) : ContainsTagSubstring(pieces, q))
                ++matched;
        bool take = false;
        // With the query "a", "b" and a document tagged only "a", matched is 1: mode 0 refuses it,
        // mode 1 takes it, mode 2 refuses it. An empty query takes all candidates in modes 0 and 2
        // and none in mode 1. An unknown mode takes nothing.
        if (mode == 0)
            take = matched == queryTags.size();
        else if (mode == 1)
            take = matched > 0;
        else if (mode == 2)
            take = matched == 0;
        if (take)
            out.AddItem(it->title, 0xE0D7D7, it->kind, it->linkKey, it->colorTag);
    }
}
