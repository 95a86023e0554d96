#include "project/ProjectModel.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "core/UserDiffData.h"
#include "imaging/PictureBudget.h"
#include "items/SideFile.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/SaveTargets.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "platform/UnreadFiles.h"
#include "platform/WaitCursor.h"
#include "project/DocumentFiles.h"
#include "project/ProjectFileNames.h"
#include "project/ProjectFileWrite.h"
#include "project/ProjectFiles.h"
#include "project/ProjectFolder.h"

namespace {

const QString kProduct = QStringLiteral("Tamblewick");

QString normalised(QString path)
{
    path.replace(u'\\', u'/');
    return path;
}

QString lastPart(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString beforeLast(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// The folder name and the file name of a document path.
void splitDocumentPath(const QString& path, QString& folderName, QString& fileName)
{
    const QString p = normalised(path);
    folderName = GetParentFolderName(p);
    fileName = lastPart(p);
}

QString stemOf(const QString& folderName)
{
    return folderName.endsWith(u's') ? folderName.left(folderName.size() - 1) : folderName;
}

struct StandardFolder {
    const char16_t* title;
    const char16_t* disk;
    int icon;
    int kind;
    int open;
};

const StandardFolder kStandardFolders[] = {
    {u"Manuscript", u"Texts", 0, 2, 1},        {u"Characters", u"Characters", 6, 6, 1},
    {u"Settings", u"Settings", 12, 12, 0},     {u"Plot Board", u"Plots", 16, 16, 0},
    {u"Image Board", u"Images", 3, 3, 0},      {u"Notes", u"Notes", 7, 7, 0},
    {u"AI Chat", u"Chat", 17, 17, 1},          {u"Planner", u"Timelines", 8, 8, 0},
    {u"Wordsheets", u"Wordsheets", 15, 15, 0}, {u"Snapshot Archive", u"Archive", 5, 5, 1},
    {u"Options", u"Options", 4, 4, 1},         {u"Bin", u"", 9, 9, 1},
};

struct TypeFolder {
    int kind;
    const char16_t* disk;
    const char16_t* title;
    int icon;
};

const TypeFolder kTypeFolders[] = {
    {2, u"Texts", u"Manuscript", 0},   {6, u"Characters", u"Characters", 6}, {12, u"Settings", u"Settings", 12},
    {3, u"Images", u"Image Board", 3}, {7, u"Notes", u"Notes", 7},           {8, u"Timelines", u"Planner", 8},
    {15, u"Wordsheets", u"Wordsheets", 15}, {17, u"Chat", u"AI Chat", 17},   {16, u"Plots", u"Plot Board", 16},
};

struct NewItemRow {
    int folderKind;
    const char16_t* title;
    bool text;
    const char* content;
    int kind;
};

const NewItemRow kNewItems[] = {
    {2, u"Untitled Document", true, "", 2},        {14, u"Untitled Text", true, "", 2},
    {7, u"Untitled Note", true, "Note:", 7},        {5, u"Untitled Document", true, "Archive", 5},
    {8, u"Untitled Timeline", false, nullptr, 8},  {15, u"Untitled Wordsheet", false, nullptr, 15},
    {17, u"Untitled AI Chat", false, nullptr, 17}, {3, u"Image Board", false, nullptr, 3},
    {16, u"Untitled Act", false, nullptr, 16},     {6, u"Unnamed", false, nullptr, 6},
    {12, u"Untitled", false, nullptr, 12},
};

struct OrphanRow {
    QString folder;
    QString ext;
    int kind;
};

// Folders searched for files no record names, in the order they are added:
// the texts, the archive (a snapshot of every kind of document), each kind's
// own folder, and the notes.
std::vector<OrphanRow> orphanRows()
{
    std::vector<OrphanRow> rows;
    const auto& kinds = tw::documentKinds();
    const auto texts = std::find_if(kinds.begin(), kinds.end(), [](const auto& k) { return k.kind == 2; });
    if (texts != kinds.end())
        rows.push_back({texts->folder, texts->extension, 2});
    for (const tw::DocumentKindFiles& k : kinds)
        rows.push_back({QStringLiteral("Archive"), k.extension, 5});
    // The kinds' own folders come in the order writers have always seen them
    // added; a kind missing from this list comes after them.
    static constexpr int kFolderOrder[] = {8, 3, 6, 12, 15, 17, 16};
    auto orderOf = [](int kind) {
        const auto at = std::find(std::begin(kFolderOrder), std::end(kFolderOrder), kind);
        return int(at - std::begin(kFolderOrder));
    };
    std::vector<const tw::DocumentKindFiles*> own;
    for (const tw::DocumentKindFiles& k : kinds)
        if (k.kind != 2)
            own.push_back(&k);
    std::stable_sort(own.begin(), own.end(), [&](auto* a, auto* b) { return orderOf(a->kind) < orderOf(b->kind); });
    for (const tw::DocumentKindFiles* k : own)
        rows.push_back({k->folder, k->extension, k->kind});
    if (texts != kinds.end())
        rows.push_back({QStringLiteral("Notes"), texts->extension, 7});
    return rows;
}

// The row of the table a file of the folder belongs to, by its extension;
// none for a file of no folder Find Orphans searches.
std::optional<OrphanRow> orphanRowOf(const QString& folderName, const QString& fileName)
{
    const int dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QStringView ext = QStringView(fileName).mid(dot + 1);
    for (const OrphanRow& row : orphanRows())
        if (folderName.compare(row.folder, Qt::CaseInsensitive) == 0 && ext.compare(row.ext, Qt::CaseInsensitive) == 0)
            return row;
    return std::nullopt;
}

QString withoutExtension(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(u'.');
    return dot >= 0 ? fileName.left(dot) : fileName;
}

// The title Find Orphans gives a file of the row whose own files hold none
// (or could not be read): it stands in for the writer's.
QString standInTitle(const OrphanRow& row, const QString& fileName)
{
    if (row.kind == KIND_SNAPSHOT)
        return QStringLiteral("Archive:") + withoutExtension(fileName);
    const tw::DocumentKindFiles* kind = tw::documentKindOf(fileName);
    return kind && !kind->foundTitle.isEmpty() ? kind->foundTitle : withoutExtension(fileName);
}

// The title of a found file at path: the one its files hold, else the row's
// stand-in.
QString foundTitle(const OrphanRow& row, const QString& path, const QString& fileName)
{
    const QString title = path.isEmpty() ? QString() : tw::storedTitle(path);
    return title.isEmpty() ? standInTitle(row, fileName) : title;
}

using tw::WaitCursor;

} // namespace

// ---------------------------------------------------------------------------
// ProjectDocumentRef

QString ProjectDocumentRef::GetPath(const QString& projectFolder) const
{
    if (fileName.isEmpty())
        return {};
    const QString sub = tw::paths::childPath(projectFolder, folderName);
    if (sub.isEmpty())
        return {};
    return tw::paths::childPath(sub, fileName);
}

void ProjectDocumentRef::Write(tw::ArchiveWriter& ar) const
{
    ar.writeString(folderName);
    ar.writeString(fileName);
    ar.writeU8(0);
}

void ProjectDocumentRef::Read(tw::ArchiveReader& ar)
{
    folderName = ar.readString();
    fileName = ar.readString();
    ar.readU8();
}

// ---------------------------------------------------------------------------
// Life cycle and the project file

ProjectModel::ProjectModel() : m_heldFiles([this](const QString& path) { return ProjectFileAt(*this, path); })
{
    // A picture added to either list is checked against the whole project file.
    const auto whole = [this] { return m_UserTags.PicturePixels() + m_WordBoard.PicturePixels(); };
    m_UserTags.filePicturePixels = whole;
    m_WordBoard.filePicturePixels = whole;
    // The user's "Projects" data folder, unless the user chose another one.
    QString def = CUserDiffData(kProduct, QStringLiteral("Projects")).GetUserFolder();
    if (!def.isEmpty() && !def.endsWith(u'/'))
        def += u'/';
    m_DefaultLocation = tw::Settings::getString(QStringLiteral("Project"), QStringLiteral("SaveFolder3"));
    if (m_DefaultLocation.trimmed().isEmpty())
        m_DefaultLocation = def;
}

ProjectModel::~ProjectModel() = default;

void ProjectModel::Reset()
{
    FinishWrite();
    m_Items.RemoveAll();
    m_Name = QStringLiteral("New Project");
    m_Assistant = QStringLiteral("Ilsa Morrow.ast");
    m_AssistantViewMode = 0;
    m_UseDefaults = 0;
    m_DefaultThesaurus.clear();
    m_DefaultAssistant.clear();
    m_Reserved.clear();
    // Nothing of the previous project may pass into the next one.
    m_Author.clear();
    m_BookTitle.clear();
    m_WorkingTitles.clear();
    m_LastDocument = ProjectDocumentRef();
    m_UserTags.RemoveAll();
    m_WordBoard.RemoveAll();
    m_Keywords.ResetToDefaults();
    m_Export = ExportSettings();
    m_FirstDocumentPath.clear();
    m_Damaged = false;
    m_StoredBody.clear();
    m_WrittenOrderPath.clear();
    m_WrittenOrder.clear();
}

void ProjectModel::Write(tw::ArchiveWriter& ar) const
{
    ar.writeString(m_Name);
    ar.writeString(m_Assistant);
    ar.writeString(m_DefaultThesaurus);
    ar.writeI32(m_AssistantViewMode);
    ar.writeString(m_Author);
    ar.writeString(m_BookTitle);
    ar.writeString(m_WorkingTitles);
    ar.writeString(m_DefaultAssistant);
    ar.writeString(m_Reserved);
    ar.writeI32(m_UseDefaults);
    m_LastDocument.Write(ar);
    m_Items.Write(ar);
    m_UserTags.Write(ar);
    m_Keywords.Write(ar);
    m_Export.Write(ar);
    m_WordBoard.Write(ar);
    ar.writeU8(0);
}

void ProjectModel::Read(tw::ArchiveReader& ar)
{
    m_Name = ar.readString();
    m_Assistant = ar.readString();
    m_DefaultThesaurus = ar.readString();
    m_AssistantViewMode = ar.readI32();
    m_Author = ar.readString();
    m_BookTitle = ar.readString();
    m_WorkingTitles = ar.readString();
    m_DefaultAssistant = ar.readString();
    m_Reserved = ar.readString();
    m_UseDefaults = ar.readI32();
    m_LastDocument.Read(ar);
    m_Items.Read(ar);
    m_UserTags.Read(ar);
    m_Keywords.Read(ar);
    m_Export.Read(ar);
    m_WordBoard.Read(ar);
    ar.readU8();
}

// Reads the body; returns the archive's error text when the file is damaged.
// The pictures read whole keep their blocks in the file's bytes, to be
// stored again as they came.
QString ProjectModel::ParseFile(std::shared_ptr<const std::string> bytes)
{
    try {
        tw::ArchiveReader ar(std::move(bytes));
        Read(ar);
        return {};
    } catch (const tw::ArchiveError& e) {
        const QString what = QString::fromUtf8(e.what());
        return what.isEmpty() ? QStringLiteral("The file is damaged.") : what;
    }
}

bool ProjectModel::Load(const QString& path)
{
    FinishWrite();
    auto bytes = std::make_shared<std::string>();
    QString error;
    if (!tw::readWholeFile(path, *bytes, &error, tw::ReadFailure::CallerSays))
        return false;
    const QString damage = ParseFile(std::move(bytes));
    if (!damage.isEmpty()) {
        m_Damaged = true;
        tw::ui::messageBox(QStringLiteral("The project file is damaged: %1\r\n%2\r\n"
                                          "It was opened with what could be read.")
                               .arg(path, damage.left(512)),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    }
    // A damaged picture of a list (or one past the file's budget) costs only itself.
    QStringList notes;
    m_UserTags.CollectPlaceholderNotes(notes, QStringLiteral("the project's tags"));
    m_WordBoard.CollectPlaceholderNotes(notes, QStringLiteral("the Word Board"));
    if (!notes.isEmpty())
        tw::ui::messageBox(tw::imaging::PlaceholderMessage(QStringLiteral("the project ") + path, notes),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    // What was read counts as stored: only a change made from now on is unsaved.
    m_StoredBody = Identified();
    return true;
}

QString ProjectModel::Open(const QString& rawPath)
{
    // A path given relative to the working directory (a command line) is
    // made absolute: item paths are only ever built below an absolute folder.
    QString path = normalised(rawPath);
    if (!path.isEmpty() && QDir::isRelativePath(path))
        path = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    Reset();
    m_Folder = beforeLast(path);
    m_Location = beforeLast(m_Folder);
    m_FileName = lastPart(path);
    m_FilePath = path;

    if (!QFileInfo::exists(path))
        return {};   // a missing file: a later Save creates it
    if (!Load(path)) {
        // The file is there but cannot be read: hold no project, so that
        // nothing is ever saved over it.
        QString error;
        std::string dummy;
        tw::readWholeFile(path, dummy, &error, tw::ReadFailure::CallerSays);   // the reason, for the message
        tw::ui::messageBox(QStringLiteral("Project could not be opened: %1\r\n%2").arg(path, error),
                           tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        Reset();
        m_Folder.clear();
        m_Location.clear();
        m_FileName.clear();
        m_FilePath.clear();
        return {};
    }
    EnsureStandardFolders();
    // The stored names may differ in letter case from the files on disk.
    if (!m_LastDocument.fileName.isEmpty()) {
        const QString found = MakeFolder().ItemPath(m_LastDocument.folderName, m_LastDocument.fileName, false);
        if (!found.isEmpty())
            return found;
    }
    return m_LastDocument.GetPath(m_Folder);
}

// Builds the file body; a part that cannot be stored (a picture that does not
// encode, no memory) fails the save instead of ending the program.
bool ProjectModel::WriteSafely(tw::ArchiveWriter& ar, QString& error) const
{
    try {
        Write(ar);
        return true;
    } catch (const tw::ArchiveError& e) {
        error = QString::fromUtf8(e.what());
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("not enough memory");
    }
    return false;
}

std::string ProjectModel::Identified() const
{
    tw::ArchiveWriter ar;
    ar.setIdentifying(true);
    QString error;
    return WriteSafely(ar, error) ? ar.take() : std::string();
}

bool ProjectModel::SaveTo(const QString& path)
{
    if (path.isEmpty())
        return false;
    FinishWrite();
    std::string identified = Identified();
    tw::ArchiveWriter ar;
    QString error;
    if (!WriteSafely(ar, error) || !tw::saveFileAtomic(path, ar.data(), &error)) {
        tw::ui::messageBox(QStringLiteral("Project could not be saved: %1\r\n%2").arg(path, error.left(512)),
                           tw::ui::MB_OK);
        return false;
    }
    if (path == m_FilePath)
        m_StoredBody = std::move(identified);
    return true;
}

bool ProjectModel::Save(bool* declined, QString* failure)
{
    if (declined)
        *declined = false;
    if (m_FilePath.isEmpty())
        return false;
    // A write still on its way lands first; this one follows it.
    FinishWrite();
    if (m_Damaged) {
        const int answer = tw::ui::messageBox(
            QStringLiteral("The project file was damaged when it was opened:\r\n%1\r\n\r\n"
                           "Save over it with what could be read?")
                .arg(m_FilePath),
            tw::ui::MB_YESNO | tw::ui::MB_ICONWARNING | tw::ui::MB_DEFBUTTON2);
        if (answer != tw::ui::IDYES) {
            if (declined)
                *declined = true;
            return false;
        }
    }
    std::string identified = Identified();
    tw::ArchiveWriter ar;
    QString error;
    if (!WriteSafely(ar, error) || !WriteBody(ar, std::move(identified), error)) {
        if (failure)
            *failure = error.left(512);
        else
            tw::ui::messageBox(QStringLiteral("File could not be saved: %1\r\n%2").arg(m_FilePath, error.left(512)),
                               tw::ui::MB_OK);
        return false;
    }
    m_Damaged = false;   // the file on disk is whole again
    return true;
}

namespace {

// Where the text order of a project goes and what it holds; "" when a save
// writes none (no manuscript text, no "Texts" folder, or titles its 8-bit
// form cannot hold: those are put in *refused, and nothing is written rather
// than a title with "?" in place of its letters).
QString textOrder(const ProjectItemArray& items, const QString& projectFile, std::string& body,
                  QStringList* refused = nullptr)
{
    QStringList lines;
    items.CollectTextOrder(lines);
    if (lines.isEmpty())
        return {};
    const QString texts = tw::paths::childPath(beforeLast(projectFile), QStringLiteral("Texts"));
    if (texts.isEmpty() || !QFileInfo(texts).isDir())
        return {};
    body = "[NAME], [FILE]\r\n";
    QStringList unheld;
    for (const QString& line : lines) {
        bool lossless = true;
        body += tw::cp::toCp1252(line, &lossless) + "\r\n";
        if (!lossless)
            unheld << line;
    }
    if (refused)
        *refused = unheld;
    if (!unheld.isEmpty()) {
        body.clear();
        return {};
    }
    return texts + QStringLiteral("/!fileorder.txt");
}

// The order file is the program's own listing, made again from the items at
// every save and read by nothing else here: a read of it that fails only means
// it is written again, so it claims nothing (a claim would stop every save of
// the project).
bool fileHolds(const QString& path, const std::string& body)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(body.size()))
        return false;
    const QByteArray bytes = file.read(qint64(body.size()) + 1);
    return bytes.size() == qsizetype(body.size()) && std::string_view(bytes.constData(), size_t(bytes.size())) == body;
}

// Whether the order file already holds body: what this program wrote last, or
// what the file says (a read-only one that holds it needs no write).
bool orderCurrent(const QString& path, const std::string& body, const QString& writtenPath,
                  const std::string& written)
{
    return path.isEmpty() || (path == writtenPath && body == written && QFileInfo::exists(path)) ||
           fileHolds(path, body);
}

} // namespace

bool ProjectModel::WriteBody(const tw::ArchiveWriter& ar, std::string identified, QString& error)
{
    // The text order written after it is checked first: one that cannot be
    // replaced (read-only) fails the save before the project file is.
    std::string order;
    const QString orderPath = textOrder(m_Items, m_FilePath, order);
    if ((!orderCurrent(orderPath, order, m_WrittenOrderPath, m_WrittenOrder) && !tw::checkSaveTargets({orderPath}, &error)) ||
        !tw::saveFileAtomic(m_FilePath, ar.data(), &error))
        return false;
    m_StoredBody = std::move(identified);
    // The order follows only a written project file, so the two never disagree.
    WriteTextOrder();
    return true;
}

void ProjectModel::WriteTextOrder() const
{
    std::string body;
    QStringList refused;
    const QString path = textOrder(m_Items, m_FilePath, body, &refused);
    // Said once for the titles that keep it from being written, not at every save.
    if (!refused.isEmpty() && refused != m_OrderRefused)
        tw::ui::notice(nullptr,
                       QStringLiteral("The text order \"%1\" was not written: it is kept in the Western European "
                                      "character set (Windows-1252), which does not hold all the letters of these "
                                      "texts:\n\n%2\n\nThe project itself is saved. The text order is written "
                                      "again once every title can be held.")
                           .arg(QDir::toNativeSeparators(
                                    tw::paths::childPath(beforeLast(m_FilePath), QStringLiteral("Texts")) +
                                    QStringLiteral("/!fileorder.txt")),
                                refused.join(u'\n')),
                       tw::ui::MB_ICONWARNING);
    m_OrderRefused = refused;
    if (path.isEmpty())
        return;
    if (orderCurrent(path, body, m_WrittenOrderPath, m_WrittenOrder) || WriteTextFile(path, body)) {
        m_WrittenOrderPath = path;
        m_WrittenOrder = std::move(body);
    }
}

void ProjectModel::SetLastDocument(const QString& documentPath)
{
    splitDocumentPath(documentPath, m_LastDocument.folderName, m_LastDocument.fileName);
}

void ProjectModel::TakeOver(ProjectModel& other)
{
    FinishWrite();
    other.FinishWrite();
    m_Author = other.m_Author;
    m_BookTitle = other.m_BookTitle;
    m_WorkingTitles = other.m_WorkingTitles;
    m_Name = other.m_Name;
    m_FileName = other.m_FileName;
    m_Location = other.m_Location;
    m_Folder = other.m_Folder;
    m_FilePath = other.m_FilePath;
    m_Assistant = other.m_Assistant;
    m_DefaultThesaurus = other.m_DefaultThesaurus;
    m_DefaultAssistant = other.m_DefaultAssistant;
    m_Reserved = other.m_Reserved;
    m_UseDefaults = other.m_UseDefaults;
    m_AssistantViewMode = other.m_AssistantViewMode;
    m_Export = other.m_Export;
    m_Items.Swap(other.m_Items);
    m_LastDocument = other.m_LastDocument;
    m_UserTags.SwapItems(other.m_UserTags);
    m_WordBoard.SwapItems(other.m_WordBoard);
    m_Keywords.Swap(other.m_Keywords);
    m_FirstDocumentPath = other.m_FirstDocumentPath;
    m_Damaged = other.m_Damaged;
    m_StoredBody.swap(other.m_StoredBody);
    m_WrittenOrderPath.swap(other.m_WrittenOrderPath);
    m_WrittenOrder.swap(other.m_WrittenOrder);
    m_OrderRefused.swap(other.m_OrderRefused);
}

bool ProjectModel::IsModified() const
{
    if (m_FilePath.isEmpty())
        return false;
    // A body that cannot be built cannot be written either: it stays unsaved.
    // A write on its way is waited for: once it has worked the file holds
    // its body, taken or not.
    if (m_writing)
        m_writing->Wait(nullptr);
    const bool written = m_writing && m_writing->Path() == m_FilePath && m_writing->Written();
    const std::string now = Identified();
    return now.empty() || now != (written ? m_writingIdentified : m_StoredBody);
}

bool ProjectModel::WriteIfChanged(QString* error)
{
    // A write still on its way lands first: what it wrote need not be written again.
    FinishWrite();
    if (m_FilePath.isEmpty() || m_Damaged)
        return true;
    // A file this model neither read nor wrote (one that could not be read is
    // being reported) is never written over unasked.
    if (m_StoredBody.empty() && QFileInfo::exists(m_FilePath))
        return true;
    std::string identified = Identified();
    if (!identified.empty() && identified == m_StoredBody)
        return true;
    tw::ArchiveWriter ar;
    QString reason;
    if (WriteSafely(ar, reason) && WriteBody(ar, std::move(identified), reason))
        return true;
    if (error)
        *error = reason;
    return false;
}

ProjectModel::WriteStart ProjectModel::StartWriteIfChanged(std::function<void()> ended, QString* error)
{
    if (m_writing)
        return WriteStart::Busy;
    // The same rules as WriteIfChanged.
    if (m_FilePath.isEmpty() || m_Damaged || (m_StoredBody.empty() && QFileInfo::exists(m_FilePath)))
        return WriteStart::Current;
    // Whether anything changed is told without encoding a picture; the
    // pictures that changed are encoded on the worker, as the file is written.
    std::string identified = Identified();
    if (!identified.empty() && identified == m_StoredBody)
        return WriteStart::Current;
    auto ar = std::make_unique<tw::ArchiveWriter>();
    ar->setDeferring(true);
    QString reason;
    if (!identified.empty() && WriteSafely(*ar, reason)) {
        // The text order that follows is checked first, as WriteBody does.
        std::string order;
        const QString orderPath = textOrder(m_Items, m_FilePath, order);
        if (orderCurrent(orderPath, order, m_WrittenOrderPath, m_WrittenOrder) ||
            tw::checkSaveTargets({orderPath}, &reason)) {
            m_writing = std::make_unique<ProjectFileWrite>(m_FilePath, std::move(ar), std::move(ended));
            m_writingIdentified = std::move(identified);
            if (m_writing->Start())
                return WriteStart::Started;
            m_writing.reset();
            m_writingIdentified.clear();
            reason = QStringLiteral("no worker could be started");
        }
    } else if (reason.isEmpty()) {
        reason = QStringLiteral("not enough memory");
    }
    if (error)
        *error = reason;
    return WriteStart::Failed;
}

ProjectModel::WriteEnd ProjectModel::FinishWrite(QString* error)
{
    if (!m_writing)
        return WriteEnd::None;
    std::unique_ptr<ProjectFileWrite> write = std::move(m_writing);
    QString reason;
    const bool written = write->Wait(&reason);
    const bool here = write->Path() == m_FilePath;
    std::string identified = std::move(m_writingIdentified);
    m_writingIdentified.clear();
    // Its thread ends on its own: at low priority on a busy machine that may
    // take a while after the write itself.
    CThread::HandOff(std::move(write));
    if (!written) {
        if (error)
            *error = reason;
        return WriteEnd::Failed;
    }
    if (here) {
        m_StoredBody = std::move(identified);
        // The order follows only a written project file, so the two never disagree.
        WriteTextOrder();
    }
    return WriteEnd::Written;
}

ProjectFolder ProjectModel::MakeFolder() const
{
    // The folder the project file lies in (whatever the file is called); the
    // extension added here is cut off again by ProjectFolder.
    if (m_Folder.isEmpty() || m_FileName.isEmpty())
        return ProjectFolder(QString(), QString());
    return ProjectFolder(m_Location, lastPart(m_Folder) + QStringLiteral(".korrin"));
}

// ---------------------------------------------------------------------------
// New projects

bool ProjectModel::CreateProject(const QString& location, const QString& fileName)
{
    if (!tw::paths::isSafeComponent(fileName))
        return false;
    ProjectModel fresh;
    fresh.m_DefaultLocation = m_DefaultLocation;
    fresh.Reset();
    ProjectFolder folder(location, fileName);
    if (folder.GetProjectPath().isEmpty())
        return false;
    fresh.m_Location = folder.GetParentFolder();
    fresh.m_Folder = folder.GetProjectPath();
    fresh.m_FileName = fileName;
    fresh.m_FilePath = fresh.m_Folder + u'/' + fileName;
    if (!fresh.SaveTo(fresh.m_FilePath) || !QFileInfo::exists(fresh.m_FilePath))
        return false;
    QString name = fileName;
    const int dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    fresh.m_Name = name;

    int manuscriptId = 0;
    for (const StandardFolder& f : kStandardFolders) {
        ProjectItem* rec = fresh.m_Items.AddFolder(QString::fromUtf16(f.title), f.icon, QString::fromUtf16(f.disk),
                                                   f.kind, f.open);
        if (f.kind == 2)
            manuscriptId = rec->id;
    }
    fresh.AddOptionItem(QStringLiteral("Project Title"));
    fresh.AddOptionItem(QStringLiteral("Keywords"));

    const QString kwd = CUserDiffData(kProduct, QStringLiteral("Settings")).FindDataFile(QStringLiteral("default.kwd"));
    if (!kwd.isEmpty() && QFileInfo::exists(kwd))
        fresh.m_Keywords.LoadFromFile(kwd);

    const QString first = fresh.CreateNewItem(manuscriptId);
    if (first.isEmpty())
        return false;
    if (!fresh.SaveTo(fresh.m_FilePath))
        return false;
    fresh.m_FirstDocumentPath = first;
    if (!QFileInfo::exists(first))
        return false;
    TakeOver(fresh);
    return true;
}

void ProjectModel::EnsureStandardFolders()
{
    for (const StandardFolder& f : kStandardFolders) {
        if (f.kind == 17)
            m_Items.FindOrAddChatFolder(QString::fromUtf16(f.title), QString::fromUtf16(f.disk));
        else
            m_Items.FindOrAddFolderByKind(QString::fromUtf16(f.title), f.icon, QString::fromUtf16(f.disk), f.kind);
    }
    AddOptionItem(QStringLiteral("Project Title"));
    AddOptionItem(QStringLiteral("Keywords"));
}

// ---------------------------------------------------------------------------
// Services on a document path

QString ProjectModel::GetItemInfo(const QString& documentPath, int& revision, int& colorTag, int& kind)
{
    QString folder, file;
    splitDocumentPath(documentPath, folder, file);
    if (ProjectItem* record = m_Items.FindItem(folder, file))
        TakeBackWritersTitle(*record);
    return m_Items.FindItemInfo(folder, file, revision, colorTag, kind);
}

void ProjectModel::TakeBackWritersTitle(ProjectItem& record)
{
    if (record.isFolder || record.fileName.isEmpty())
        return;
    const std::optional<OrphanRow> row = orphanRowOf(record.folderName, record.fileName);
    if (!row || record.title != standInTitle(*row, record.fileName))
        return;
    const QString path = ExistingItemPath(record.id);
    if (path.isEmpty())
        return;
    // Not read (the disk does not give it yet) or holding none: the record
    // keeps its stand-in, and asks again next time.
    const QString title = tw::storedTitle(path);
    if (!title.isEmpty() && title != record.title)
        m_Items.SetItemTitle(record.folderName, record.fileName, title);
}

bool ProjectModel::SetItemTags(const QString& documentPath, const QString& tags)
{
    QString folder, file;
    splitDocumentPath(documentPath, folder, file);
    return m_Items.SetItemTags(folder, file, tags);
}

bool ProjectModel::SetItemWordCount(const QString& documentPath, int count)
{
    QString folder, file;
    splitDocumentPath(documentPath, folder, file);
    return m_Items.SetItemWordCount(folder, file, count);
}

bool ProjectModel::RenameItem(const QString& documentPath, const QString& title)
{
    if (documentPath.isEmpty())
        return false;
    QString folder, file;
    splitDocumentPath(documentPath, folder, file);
    return m_Items.SetItemTitle(folder, file, title);
}

bool ProjectModel::SetItemMarkers(const QString& documentPath, int revision, int colorTag)
{
    QString folder, file;
    splitDocumentPath(documentPath, folder, file);
    return m_Items.SetItemMarkers(folder, file, revision, colorTag);
}

int ProjectModel::FindItemId(const QString& documentPath) const
{
    QString folder, file;
    splitDocumentPath(documentPath, folder, file);
    return m_Items.FindItemId(folder, file);
}

// ---------------------------------------------------------------------------
// Services on records

QString ProjectModel::GetItemPath(int itemId, int& kind) const
{
    const ProjectItem* it = m_Items.FindById(itemId);
    if (!it || m_FileName.isEmpty() || it->fileName.isEmpty())
        return {};
    const QString path = MakeFolder().ItemPath(it->folderName, it->fileName);
    if (path.isEmpty())
        return {};
    kind = it->kind;
    return path;
}

QString ProjectModel::ExistingItemPath(int itemId, QString* problem) const
{
    const auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return QString();
    };
    const ProjectItem* it = m_Items.FindById(itemId);
    if (!it || it->isFolder || it->fileName.isEmpty())
        return fail(QStringLiteral("it has no file"));
    if (m_FileName.isEmpty())
        return fail(QStringLiteral("no project is open"));
    const ProjectFolder folder = MakeFolder();
    if (!tw::paths::isSafeComponent(it->folderName) || !tw::paths::isSafeComponent(it->fileName))
        return fail(QStringLiteral("its file \"%1/%2\" is not inside the project folder")
                        .arg(it->folderName, it->fileName));
    if (folder.ItemPath(it->folderName, QString(), false).isEmpty()) {
        const QFileInfo sub(folder.GetProjectPath() + u'/' + it->folderName);
        if (!sub.exists())
            return fail(QStringLiteral("its folder \"%1\" is gone").arg(it->folderName));
        if (!sub.isDir())
            return fail(QStringLiteral("its folder \"%1\" is not a folder").arg(it->folderName));
        return fail(QStringLiteral("its folder \"%1\" is not inside the project folder").arg(it->folderName));
    }
    const QString path = folder.ItemPath(it->folderName, it->fileName, false);
    if (path.isEmpty())
        return fail(QStringLiteral("its file \"%1/%2\" is not inside the project folder")
                        .arg(it->folderName, it->fileName));
    const QFileInfo file(path);
    if (!file.exists())
        return fail(QStringLiteral("its file \"%1/%2\" is gone").arg(it->folderName, it->fileName));
    if (!file.isFile())
        return fail(QStringLiteral("\"%1/%2\" is not a file").arg(it->folderName, it->fileName));
    if (problem)
        problem->clear();
    return path;
}

void ProjectModel::SumFolderWordCounts()
{
    ProjectItem* folder = nullptr;
    for (int i = 0; i < m_Items.GetSize(); ++i) {
        ProjectItem* it = m_Items.GetAt(i);
        if (it->isFolder) {
            folder = it;
            folder->wordCount = 0;
        } else if (folder) {
            folder->wordCount += it->wordCount;
        }
    }
}

int ProjectModel::DeleteItemFiles(const QStringList& relativePaths)
{
    const ProjectFolder folder = MakeFolder();
    QStringList failed;
    // The documents whose files go, by their relative paths and their files.
    QStringList doomed;
    QStringList doomedFiles;
    for (const QString& raw : relativePaths) {
        const QString rel = normalised(raw);
        const int slash = rel.lastIndexOf(u'/');
        const QString sub = slash < 0 ? QString() : rel.left(slash);
        const QString name = slash < 0 ? rel : rel.mid(slash + 1);
        const QString path = folder.ItemPath(sub, name, false);
        if (path.isEmpty()) {
            // Refused (not a path inside the project), unless the names are
            // sound and their folder is simply gone: then there is nothing to delete.
            const QString project = folder.GetProjectPath();
            const bool folderGone = !project.isEmpty() && tw::paths::isSafeComponent(sub) &&
                                    tw::paths::isSafeComponent(name) &&
                                    !QFileInfo::exists(tw::paths::childPath(project, sub)) &&
                                    tw::paths::findIgnoringCase(project, sub).isEmpty();
            if (!folderGone) {
                failed.append(raw);
                continue;
            }
            m_Items.RemoveItemByPath(rel);
            continue;
        }
        doomed.append(rel);
        doomedFiles.append(path);
    }
    m_Items.m_Modified = 1;

    // The records go first, and the project file is written without them:
    // a kill from here on leaves files that no record names (Find Orphans
    // offers them again), never a record whose files are gone. A project
    // file that cannot be written keeps every record and every file.
    std::vector<ProjectItemArray::TakenItem> taken = m_Items.TakeItemsByPath(doomed);
    QString error;
    bool declined = false;
    const bool written = m_FilePath.isEmpty() || (m_Damaged ? Save(&declined, &error) : WriteIfChanged(&error));
    if (!written) {
        m_Items.PutBack(taken, doomed);
        if (!declined)
            tw::ui::messageBox(QStringLiteral("Nothing was shredded: the project file could not be written first: "
                                              "%1\r\n%2")
                                   .arg(m_FilePath, error),
                               tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return int(relativePaths.size());
    }

    // Each document's own file first, then the files beside it: one cut short
    // is never found again as a document without them.
    QStringList kept;
    for (qsizetype i = 0; i < doomed.size(); ++i) {
        const QString& path = doomedFiles[i];
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            failed.append(doomed[i]);
            kept.append(doomed[i]);
            continue;
        }
        for (const QString& companion : tw::companionPaths(path))
            if ((QFileInfo::exists(companion) || QFileInfo(companion).isSymLink()) && !QFile::remove(companion))
                failed.append(companion);
    }
    // A document whose file stays keeps its record.
    if (!kept.isEmpty()) {
        m_Items.PutBack(taken, kept);
        WriteIfChanged(nullptr);   // a failure here is the next write's, which says it
    }
    if (!failed.isEmpty())
        tw::ui::messageBox(QStringLiteral("These files could not be deleted:\r\n") + failed.join(QStringLiteral("\r\n")),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    return int(failed.size());
}

void ProjectModel::CollectUnreferencedFiles(const QString& folderName, const QString& extension,
                                            QStringList& out) const
{
    QStringList files;
    MakeFolder().ListFiles(folderName, extension, files);
    if (files.isEmpty())
        return;
    QSet<QString> known;
    const QString folderLower = folderName.toLower();
    for (int i = 0; i < m_Items.GetSize(); ++i) {
        const ProjectItem* it = m_Items.GetAt(i);
        if (it->folderName.toLower() == folderLower)
            known.insert(it->fileName.toLower());
    }
    for (const QString& f : files)
        if (f != u"!fileorder.txt" && !known.contains(f.toLower()))
            out.append(f);
}

// ---------------------------------------------------------------------------
// New items

QString ProjectModel::CreateNewItem(int itemId)
{
    const int index = m_Items.IndexOfId(itemId);
    if (index < 0)
        return {};
    const int folderIndex = m_Items.FolderIndexOf(index);
    if (folderIndex < 0)
        return {};
    const ProjectItem* folderRec = m_Items.GetAt(folderIndex);
    if (folderRec->kind == 4)
        return {};
    const NewItemRow* row = nullptr;
    for (const NewItemRow& r : kNewItems)
        if (r.folderKind == folderRec->kind)
            row = &r;
    if (!row)
        return {};

    const ProjectFolder folder = MakeFolder();
    const QString sub = folderRec->folderName.isEmpty() ? QStringLiteral("Other") : folderRec->folderName;
    const QString ext = row->text ? QStringLiteral("txt") : GetExtensionForKind(folderRec->kind);
    const QString path = folder.GetNewNumberedFilePath(sub, stemOf(sub) + u'.' + ext);
    if (path.isEmpty()) {
        tw::ui::messageBox(QStringLiteral("The folder could not be created: %1").arg(sub), tw::ui::MB_OK);
        return {};
    }
    // The file first: a document whose file could not be written gets no record.
    if (row->text) {
        if (!WriteTextFile(path, row->content))
            return {};
    } else if (!CreateArchiveFile(path)) {
        tw::ui::messageBox(QStringLiteral("File could not be written: %1").arg(path), tw::ui::MB_OK);
        return {};
    }
    const QString folderName = GetParentFolderName(path);
    const QString fileName = lastPart(path);
    if (row->text) {
        m_LastDocument.folderName = folderName;
        m_LastDocument.fileName = fileName;
    }
    m_Items.AddDocument(folderRec, QString::fromUtf16(row->title), row->kind, folderName, fileName, row->kind);
    return path;
}

bool ProjectModel::IsGivenTitle(const QString& title)
{
    if (title.isEmpty())
        return false;
    for (const NewItemRow& r : kNewItems)
        if (title == QStringView(r.title))
            return true;
    for (const tw::DocumentKindFiles& k : tw::documentKinds())
        if (!k.foundTitle.isEmpty() && title == k.foundTitle)
            return true;
    return false;
}

int ProjectModel::GetTypeFolderId(int kind)
{
    if (const ProjectItem* f = m_Items.FindFolderByKind(kind))
        return f->id;
    for (const TypeFolder& t : kTypeFolders)
        if (t.kind == kind)
            m_Items.FindOrAddFolderByKind(QString::fromUtf16(t.title), t.icon, QString::fromUtf16(t.disk), t.kind);
    const ProjectItem* f = m_Items.FindFolderByKind(kind);
    return f ? f->id : 0;
}

void ProjectModel::AddOptionItem(const QString& name)
{
    ProjectItem* options = m_Items.FindFolderByKind(4);
    if (!options)
        options = m_Items.AddFolder(QStringLiteral("Options"), 4, QStringLiteral("Options"), 4, 1);
    MakeFolder();   // makes sure the project folder exists
    const QString fileName = name.toUpper() + QStringLiteral(".SSS");
    if (m_Items.FindItemId(options->folderName, fileName) == 0)
        m_Items.AddDocument(options, name, 4, options->folderName, fileName, 4);
}

// ---------------------------------------------------------------------------
// Import

QString ProjectModel::ImportFile(const QString& sourcePath, int kind)
{
    if (kind != 2) {
        for (const tw::DocumentKindFiles& k : tw::documentKinds())
            if (k.kind == kind)
                return ImportTypedFile(sourcePath, kind, k.folder);
        return {};
    }
    const ProjectFolder folder = MakeFolder();
    // The receiving folder is added with the first document that arrives in it.
    const QString targetTitle = QStringLiteral("Imported Text");
    const QString targetFolder = QStringLiteral("Texts");
    const ProjectItem* existing = m_Items.FindFolderByTitle(targetTitle);
    const QString diskName = existing ? existing->folderName : targetFolder;
    const QString sub = diskName.isEmpty() ? QStringLiteral("Other") : diskName;
    const QString path = folder.GetNewNumberedFilePath(sub, QStringLiteral("text.txt"));
    if (!ImportDocumentFiles(sourcePath, path))
        return {};
    // The title is the one the copied files hold.
    QString title = tw::storedTitle(path);
    if (title.isEmpty())
        title = QStringLiteral("Document");
    title += QStringLiteral(" [imported]");
    ProjectItem* target = m_Items.FindOrAddFolderByTitle(targetTitle, 10, targetFolder, 10);
    m_Items.AddDocument(target, title, 2, GetParentFolderName(path), lastPart(path), 2);
    return path;
}

QString ProjectModel::ImportTypedFile(const QString& sourcePath, int kind, const QString& diskFolderName)
{
    const ProjectFolder folder = MakeFolder();
    const ProjectItem* existing = m_Items.FindFolderByKind(kind);
    const QString diskName = existing ? existing->folderName : diskFolderName;
    const QString sub = diskName.isEmpty() ? QStringLiteral("Other") : diskName;
    const QString stem = stemOf(sub);
    const QString path = folder.GetNewNumberedFilePath(sub, stem + u'.' + GetExtensionForKind(kind));
    // The files are copied whole or not at all (a side file that cannot be
    // read stops the import), and the title is the one the copy holds, so
    // that no stand-in takes the writer's title.
    if (!ImportDocumentFiles(sourcePath, path))
        return {};
    QString title = tw::storedTitle(path);
    if (title.isEmpty())
        title = stem;
    title += QStringLiteral(" [imported]");
    ProjectItem* target = m_Items.FindOrAddFolderByKind(diskFolderName, kind, diskFolderName, kind);
    m_Items.AddDocument(target, title, kind, GetParentFolderName(path), lastPart(path), kind);
    return path;
}

bool ProjectModel::ImportDocumentFiles(const QString& sourcePath, const QString& path)
{
    QString error;
    QString failedFile = sourcePath;
    if (!path.isEmpty() && tw::copyDocumentFiles(sourcePath, path, &error, &failedFile))
        return true;
    tw::ui::messageBox(QStringLiteral("File could not be imported: %1\r\n%2").arg(failedFile, error), tw::ui::MB_OK);
    return false;
}

// ---------------------------------------------------------------------------
// Snapshots and the bin

int ProjectModel::CreateSnapshot(int itemId)
{
    ProjectItem* src = m_Items.FindById(itemId);
    if (!src || m_FileName.isEmpty() || src->fileName.isEmpty() || src->kind == 4)
        return 0;
    const WaitCursor wait;
    // The snapshot is titled after the writer's title, not a stand-in for it.
    TakeBackWritersTitle(*src);
    const QString title = src->title;
    const int32_t words = src->wordCount;
    const ProjectFolder folder = MakeFolder();
    const QString source = folder.ItemPath(src->folderName, src->fileName);
    if (source.isEmpty()) {
        tw::ui::messageBox(QStringLiteral("The document's file name is not valid: %1").arg(src->fileName), tw::ui::MB_OK);
        return 0;
    }
    const int dot = src->fileName.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? src->fileName.mid(dot + 1) : QString();
    const QString snap = folder.GetNewNumberedFilePath(QStringLiteral("Archive"), QStringLiteral("archive.") + ext);
    if (snap.isEmpty()) {
        tw::ui::messageBox(QStringLiteral("Snapshot could not be written: %1").arg(source), tw::ui::MB_OK);
        return 0;
    }
    // A save of the document cut short (a crash) left the side file it wrote
    // under its pending name: it is finished as the document's opening would,
    // so that the snapshot's text has the side file written for it.
    if (const tw::DocumentKindFiles* kind = tw::documentKindOf(source);
        kind && kind->Find(tw::Companion::PendingSideFile))
        tw::finishInterruptedSave(source, tw::companionPath(source, tw::Companion::SideFile));
    // A copy that fails says whether the document (or a file beside it) could
    // not be read (also one open in a tab, whose file the disk no longer
    // gives) or the snapshot could not be written; nothing of it is left.
    QString error;
    QString failedFile;
    bool readFailed = false;
    if (!tw::copyDocumentFiles(source, snap, &error, &failedFile, &readFailed)) {
        tw::ui::messageBox(readFailed ? QStringLiteral("Snapshot could not be made, the file could not be read: %1\r\n%2")
                                            .arg(failedFile, error)
                                      : QStringLiteral("Snapshot could not be written: %1\r\n%2").arg(failedFile, error),
                           tw::ui::MB_OK);
        return 0;
    }

    ProjectItem* archive = m_Items.FindFolderByKind(5);
    if (!archive)
        archive = m_Items.AddFolder(QStringLiteral("Archive"), 5, QStringLiteral("Archive"), 5, 1);

    int n = 1;
    bool inArchive = false;
    for (int i = 0; i < m_Items.GetSize(); ++i) {
        const ProjectItem* it = m_Items.GetAt(i);
        if (it->isFolder) {
            inArchive = it->kind == 5;
            continue;
        }
        if (!inArchive)
            continue;
        const QString& t = it->title;
        const int open = t.lastIndexOf(u'(');
        if (!t.endsWith(u')') || open < 0)
            continue;
        QString before = t.left(open);
        while (!before.isEmpty() && before.back().isSpace())
            before.chop(1);
        if (before != title)
            continue;
        QString digits = t.mid(open);
        digits.remove(u'(');
        digits.remove(u')');
        // A number too large to be followed by another is no running number.
        int64_t k = 0;
        for (QChar c : digits) {
            if (!c.isDigit() || c.unicode() > '9')
                break;
            k = k * 10 + (c.unicode() - '0');
            if (k >= INT32_MAX)
                break;
        }
        if (k >= INT32_MAX)
            continue;
        if (k >= n)
            n = int(k + 1);
    }
    ProjectItem* rec = m_Items.AddSnapshotItem(archive, title + QString::asprintf(" (%d)", n),
                                               GetParentFolderName(snap), lastPart(snap));
    rec->wordCount = words;
    return 1;
}

int ProjectModel::MoveItemToBin(int itemId)
{
    ProjectItem* bin = m_Items.FindFolderByKind(9);
    if (!bin)
        bin = m_Items.FindOrAddFolderByTitle(QStringLiteral("Bin"), 9, QString(), 9);
    return m_Items.MoveItemToFolder(itemId, bin->id);
}

// ---------------------------------------------------------------------------
// Recovery

QString ProjectModel::FoundFileTitle(const QString& documentPath) const
{
    QString folder, file;
    splitDocumentPath(documentPath, folder, file);
    if (const std::optional<OrphanRow> row = orphanRowOf(folder, file))
        return foundTitle(*row, documentPath, file);
    const QString title = tw::storedTitle(documentPath);
    return title.isEmpty() ? withoutExtension(file) : title;
}

void ProjectModel::FindOrphanFiles()
{
    const ProjectFolder folder = MakeFolder();
    const std::vector<OrphanRow> rows = orphanRows();
    QList<QStringList> found;
    int total = 0;
    for (const OrphanRow& row : rows) {
        QStringList files;
        CollectUnreferencedFiles(row.folder, row.ext, files);
        total += int(files.size());
        found.append(files);
    }
    if (total == 0) {
        tw::ui::messageBox(QStringLiteral("No unreferenced files found in the project folder"), tw::ui::MB_OK);
        return;
    }
    const int answer = tw::ui::messageBox(
        QStringLiteral("Number of unreferenced files found : %1\r\nDo you want to add them to the project?").arg(total),
        tw::ui::MB_YESNO);
    if (answer != tw::ui::IDYES)
        return;
    ProjectItem* lost = m_Items.FindOrAddFolderByTitle(QStringLiteral("Lost && Found"), 10, QStringLiteral("Found"), 10);
    for (size_t r = 0; r < rows.size(); ++r) {
        const OrphanRow& row = rows[r];
        for (const QString& file : found[qsizetype(r)]) {
            const QString title = foundTitle(row, folder.ItemPath(row.folder, file, false), file);
            m_Items.AddDocument(lost, title, row.kind, row.folder, file, row.kind);
        }
    }
}
