#include "editor/CQuorvelWriterDoc.h"

#include <algorithm>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/ShortTitle.h"
#include "editor/EditorHost.h"
#include "editor/ManuscriptEditorLink.h"
#include "items/DamagedFile.h"
#include "items/SideFile.h"
#include "navigation/DocumentView.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartTagRules.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/SaveCompanions.h"
#include "platform/SaveTargets.h"
#include "platform/UiHooks.h"
#include "platform/UnreadFiles.h"
#include "platform/WaitCursor.h"
#include "project/DocumentFiles.h"
#include "project/DocumentWrites.h"
#include "project/ProjectModel.h"
#include "project/RecoveryCopy.h"

namespace {

// Texts larger than this are refused: the editor's positions and the side
// file's are 32-bit.
constexpr qint64 kMaxTextBytes = qint64(1) << 30;
// Texts from this size on are read on a worker: the window answers meanwhile
// and takes the text whole when it is in.
constexpr qint64 kBackgroundBytes = qint64(512) << 10;
// The changes a recovery copy followed for a kept side file's marks are read
// up to this size.
constexpr qint64 kMaxFollowedBytes = qint64(256) << 20;

using tw::UnreadFileClaim;
using tw::WaitCursor;

int lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// The part after the last dot; "" when there is none.
QString fileExtension(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}

QString removeFileExtension(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

// The name of the folder that holds the file.
QString parentFolderName(const QString& path)
{
    const int sep = lastSeparator(path);
    if (sep < 0)
        return {};
    const QString folder = path.left(sep);
    return folder.mid(lastSeparator(folder) + 1);
}

void readInts(tw::ArchiveReader& ar, std::vector<int32_t>& out, int32_t count)
{
    out.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        out.push_back(ar.readI32());
}

} // namespace

CQuorvelWriterDoc::CQuorvelWriterDoc(QObject* parent) : QObject(parent)
{
    m_windowTitle = ShortTitle(QString());
}

CQuorvelWriterDoc::~CQuorvelWriterDoc() = default;

void CQuorvelWriterDoc::SetView(ManuscriptEditorLink* view, QWidget* dialogParent)
{
    m_view = view;
    m_dialogParent = dialogParent;
}

void CQuorvelWriterDoc::TakeItemInfo(const QString& path, int& revision, int& colorTag)
{
    int kind = 0;
    QString title;
    if (ProjectModel* project = editorProject())
        title = project->GetItemInfo(path, revision, colorTag, kind);
    m_ItemKind = kind;
    m_Title = title;
}

bool CQuorvelWriterDoc::IsReadOnlyFile(const QString& path)
{
    // A file that is gone is not read-only: saving writes it again (or says
    // why it cannot).
    return tw::isReadOnlyFile(path);
}

QString CQuorvelWriterDoc::MetaPathFor(const QString& textPath)
{
    return tw::companionPath(textPath, tw::Companion::SideFile);
}

QString CQuorvelWriterDoc::PendingMetaPathFor(const QString& textPath)
{
    return tw::companionPath(textPath, tw::Companion::PendingSideFile);
}

QString CQuorvelWriterDoc::ShortTitle(const QString& title)
{
    return tw::shortDocumentTitle(title);
}

void CQuorvelWriterDoc::SetTitle(const QString& windowTitle)
{
    if (windowTitle == m_windowTitle)
        return;
    m_windowTitle = windowTitle;
    emit titleChanged(windowTitle);
}

void CQuorvelWriterDoc::ClearTransferBuffers()
{
    m_MarkerStarts.clear();
    m_MarkerEnds.clear();
    m_MarkerKinds.clear();
    m_BookmarkLines.clear();
}

tw::UnreadFileClaim CQuorvelWriterDoc::ClaimUnread(const QString& readPath) const
{
    QStringList paths{readPath, MetaPathFor(readPath)};
    if (!m_path.isEmpty())
        paths << m_path << MetaPathFor(m_path);
    return UnreadFileClaim(paths);
}

void CQuorvelWriterDoc::TakeOwnPath(const QString& path)
{
    m_path = path;
    if (m_sideHold.Path() != MetaPathFor(path))
        m_sideHold.Release();
    // The claim follows the document to the file it now stands for.
    if (m_unread.IsHeld())
        m_unread = ClaimUnread(m_unreadFrom);
    UpdateHold();
}

void CQuorvelWriterDoc::TextReadWhole()
{
    m_unread.Release();
    UpdateHold();
}

void CQuorvelWriterDoc::UpdateHold()
{
    // The editor holds its file's words whenever it is not waiting for them.
    if (m_unread.IsHeld() || m_path.isEmpty())
        m_hold.Release();
    else if (m_hold.Path() != m_path)
        m_hold = tw::WholeFileHold(m_path);
}

// --- opening ------------------------------------------------------------------

bool CQuorvelWriterDoc::OnOpenDocument(const QString& path)
{
    if (fileExtension(path) != QStringLiteral("txt"))
        return false;
    const qint64 size = QFileInfo(path).size();
    if (m_view && size >= kBackgroundBytes && size <= kMaxTextBytes) {
        // A long text: a file that cannot be opened leaves the editor as it
        // was; the text is read on a worker.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            tw::ui::messageBox(m_dialogParent,
                               QStringLiteral("The file could not be opened: %1\n%2").arg(path, file.errorString()),
                               QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
            return false;
        }
        file.close();
        // Until the text is in whole, neither this file nor the one the editor
        // showed before is written: the editor holds neither.
        UnreadFileClaim claim = ClaimUnread(path);
        if (m_view->LoadFileInBackground(path, IsReadOnlyFile(path))) {
            m_unread = std::move(claim);
            m_unreadFrom = path;
            UpdateHold();
            m_FolderName = parentFolderName(path).toLower();
            m_view->SetModes(0, 0);
            m_bModified = false;
            m_Tags.RemoveAll();
            m_WordCount = 0;
            LoadMeta(path);
            return true;
        }
    }
    // The file is read whole before anything of the open document is given up,
    // so a file that cannot be read leaves the editor as it was.
    std::string bytes;
    QString error;
    if (!tw::readWholeFile(path, bytes, kMaxTextBytes, &error, tw::ReadFailure::CallerSays)) {
        tw::ui::messageBox(m_dialogParent, QStringLiteral("The file could not be opened: %1\n%2").arg(path, error),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        return false;
    }
    m_FolderName = parentFolderName(path).toLower();
    if (m_view)
        m_view->SetModes(0, 0);
    DeleteContents();
    if (m_view)
        m_view->LoadText(bytes, IsReadOnlyFile(path));
    m_unread.Release();
    UpdateHold();
    m_bModified = false;
    m_Tags.RemoveAll();
    m_WordCount = 0;
    LoadMeta(path);
    return true;
}

void CQuorvelWriterDoc::DeleteContents()
{
    WaitCursor wait;
    if (m_view)
        m_view->ClearText();
}

void CQuorvelWriterDoc::LoadMeta(const QString& path)
{
    const QString metaPath = MetaPathFor(path);
    ClearTransferBuffers();
    m_Tags.RemoveAll();
    m_WordCount = 0;
    m_HighlightMode = ViewSettings().highlightMode;
    m_SpellingMode = ViewSettings().spellingMode;
    m_Zoom = ViewSettings().zoom;
    m_CaretPos = 0;
    EndKeepingSideFile();
    m_sideHold.Release();
    m_bSideFileRead = false;

    if (!m_bOpeningRecoveryCopy)
        FinishInterruptedSave(path);
    const tw::SideFileRead read = tw::readSideFile(
        metaPath, -1,
        [this](const std::string& bytes) {
            tw::ArchiveReader ar(bytes);
            SerializeMeta(ar);
        },
        {QStringLiteral("this text"), QStringLiteral("tags, markers and bookmarks"),
         QStringLiteral("saving writes the text only.")},
        m_dialogParent);
    // Kept, it is taken as written for the text opened, as it would be now.
    if (tw::keepsSideFile(read)) {
        const std::optional<tw::TextStamp> opened = OpenedTextStamp(path);
        KeepSideFile(metaPath, {m_HighlightMode, m_SpellingMode, m_Zoom}, opened, opened);
    }
    m_bSideFileRead = read == tw::SideFileRead::Whole;
    // One written for another version of this text (a save cut short, the
    // text changed elsewhere) keeps its tags and modes; its markers,
    // bookmarks and caret would stand on other words.
    bool otherText = false;
    if (m_bSideFileRead && m_TextStamp.Known()) {
        const std::optional<tw::TextStamp> opened = OpenedTextStamp(path);
        otherText = opened && *opened != m_TextStamp;
    }
    if (otherText) {
        m_bSideFileRead = false;
        m_MarkerStarts.clear();
        m_MarkerEnds.clear();
        m_MarkerKinds.clear();
        m_BookmarkLines.clear();
        m_CaretPos = 0;
        // A recovery copy's own side file is left alone: the document's
        // side file answers for its marks (RestoreRecovery).
        if (!m_bOpeningRecoveryCopy && !KeepOtherTextsSideFileAside(metaPath)) {
            const std::optional<tw::TextStamp> opened = OpenedTextStamp(path);
            KeepSideFile(metaPath, {m_HighlightMode, m_SpellingMode, m_Zoom}, opened, opened);
        }
    }
    // Read whole, its tags, markers and bookmarks are the document's: a
    // failed read of it by someone else (a snapshot) claims nothing.
    if (m_bSideFileRead)
        m_sideHold = tw::WholeFileHold(metaPath);
    if (read == tw::SideFileRead::Whole || read == tw::SideFileRead::MovedAside || read == tw::SideFileRead::Damaged) {
        if (!m_bSideFileRead && !otherText) {
            // What came before the damage (the word count, the modes) stays;
            // the lists go, with the file kept aside or as it is.
            ClearTransferBuffers();
            m_Tags.RemoveAll();
        }
        if (m_view) {
            m_view->RestoreMarkers(m_MarkerStarts, m_MarkerEnds, m_MarkerKinds);
            m_view->RestoreBookmarks(m_BookmarkLines);
        }
    }

    int revision = 0, colorTag = 0;
    TakeItemInfo(path, revision, colorTag);

    if (m_view) {
        m_view->SetTitleAndColorTag(m_Title, revision, colorTag, path);
        m_view->RestartWordCount(m_WordCount);
        if (m_CaretPos != 0)
            m_view->GoToPosition(m_CaretPos);
    }
}

void CQuorvelWriterDoc::FinishInterruptedSave(const QString& path)
{
    tw::finishInterruptedSave(path, MetaPathFor(path), [](const std::string& bytes) {
        CQuorvelWriterDoc written;
        tw::ArchiveReader ar(bytes);
        written.SerializeMeta(ar);
        return written.m_TextStamp;
    });
}

std::optional<tw::TextStamp> CQuorvelWriterDoc::OpenedTextStamp(const QString& path)
{
    if (m_view && !m_unread.IsHeld())
        return tw::stampText(m_view->TextBytes());
    return tw::stampFile(path);
}

bool CQuorvelWriterDoc::KeepOtherTextsSideFileAside(const QString& metaPath)
{
    const QString aside = tw::KeepFileAside(metaPath, QStringLiteral("other-text"));
    if (aside.isEmpty())
        return false;
    tw::ui::notice(m_dialogParent,
                   QStringLiteral("The side file of this text was written for another version of it, so its "
                                  "markers and bookmarks would stand on other words and are not shown:\n%1\n\n"
                                  "Its tags are kept. The side file was kept as:\n%2")
                       .arg(QDir::toNativeSeparators(metaPath), QDir::toNativeSeparators(aside)),
                   tw::ui::MB_ICONWARNING);
    return true;
}

void CQuorvelWriterDoc::KeepSideFile(const QString& metaPath, const ViewSettings& shown,
                                     std::optional<tw::TextStamp> marksFor,
                                     std::optional<tw::TextStamp> unstampedFor)
{
    m_sideStandIn = shown;
    m_keptMarksFor = marksFor;
    m_keptUnstampedFor = unstampedFor;
    // The document's own claim: a whole read of the file by someone else
    // (a snapshot, the project's title look-up) does not let a save of the
    // empty lists over it.
    m_sideFileKept = UnreadFileClaim(QStringList{metaPath});
    m_sideHold.Release();
    // Its markers and bookmarks are for the text as it is now: the editor
    // follows the writer's changes for them until it reads again.
    if (m_view)
        m_view->FollowEditsForLaterMarks();
}

void CQuorvelWriterDoc::EndKeepingSideFile()
{
    m_sideFileKept.Release();
    m_keptMarksFor.reset();
    m_keptUnstampedFor.reset();
    m_bSideFileKeptSaid = false;
    if (m_view)
        m_view->StopFollowingEdits();
}

bool CQuorvelWriterDoc::TakeBackSideFile(const QString& metaPath)
{
    std::optional<std::string> bytes;
    if (!UnreadFileClaim::ReadAgain(metaPath, bytes))
        return false;   // still kept; the save says so
    if (bytes) {
        // What the side file holds, under what the writer set meanwhile: the
        // caret, modes, zoom and word count are the document's now.
        CQuorvelWriterDoc disk;
        bool damaged = false;
        try {
            tw::ArchiveReader ar(*bytes);
            disk.SerializeMeta(ar);
        } catch (const std::exception&) {
            damaged = true;
        }
        if (damaged) {
            // Read whole at last and damaged: kept aside as at the opening, or
            // (when that fails too) still kept as it is.
            const QString aside = tw::KeepDamagedFileAside(metaPath);
            if (aside.isEmpty())
                return false;
            tw::ui::notice(m_dialogParent,
                           QStringLiteral("The side file of this text is damaged, so its tags, markers and "
                                          "bookmarks could not be read:\n%1\n\nIt was kept as:\n%2")
                               .arg(QDir::toNativeSeparators(metaPath), QDir::toNativeSeparators(aside)),
                           tw::ui::MB_ICONWARNING);
        } else {
            // Its marks belong to the text they were kept for, moved through
            // the changes followed since; one for another text is kept aside,
            // and so is one without a stamp unless the text it is taken as
            // written for is that text.
            const std::optional<tw::TextStamp> writtenFor =
                disk.m_TextStamp.Known() ? std::optional<tw::TextStamp>(disk.m_TextStamp) : m_keptUnstampedFor;
            const bool marksBelong = !m_keptMarksFor || (writtenFor && *writtenFor == *m_keptMarksFor);
            if (!marksBelong && !KeepOtherTextsSideFileAside(metaPath))
                return false;
            // No tags were shown in the file's place: the document's are the writer's.
            MergeTagsReadAgain(m_Tags, {}, disk.m_Tags, metaPath, m_dialogParent);
            // A view setting the writer changed meanwhile wins; one left as
            // shown in the file's place takes the file's.
            if (m_HighlightMode == m_sideStandIn.highlightMode)
                m_HighlightMode = disk.m_HighlightMode;
            if (m_SpellingMode == m_sideStandIn.spellingMode)
                m_SpellingMode = disk.m_SpellingMode;
            if (m_Zoom == m_sideStandIn.zoom)
                m_Zoom = disk.m_Zoom;
            if (m_view) {
                // The project's title stood in for the one the side file
                // holds while it could not be read: asked again now, the
                // project gives the writer's, and the tree shows it.
                const QString shown = m_Title;
                int revision = 0, colorTag = 0;
                TakeItemInfo(m_path, revision, colorTag);
                m_view->SetTitleAndColorTag(m_Title, revision, colorTag, m_path);
                if (m_Title != shown) {
                    SetTitle(ShortTitle(m_Title));
                    projectHost()->RenameProjectItem(m_path, m_Title);
                }
            }
            if (m_view && marksBelong) {
                // They were stored for the text as it was opened: they move
                // with what the writer changed since, as if they had been
                // in the editor all along.
                m_view->MoveThroughEdits(disk.m_MarkerStarts, disk.m_MarkerEnds, disk.m_MarkerKinds,
                                         disk.m_BookmarkLines);
                m_view->RestoreMarkers(disk.m_MarkerStarts, disk.m_MarkerEnds, disk.m_MarkerKinds);
                std::vector<int32_t> lines;
                m_view->CollectBookmarks(lines);
                for (int32_t line : disk.m_BookmarkLines)
                    if (std::find(lines.begin(), lines.end(), line) == lines.end())
                        lines.push_back(line);
                std::sort(lines.begin(), lines.end());
                m_view->RestoreBookmarks(lines);
            }
        }
    }
    // The lists are the document's again: the save writes them beside the text.
    EndKeepingSideFile();
    m_bSideFileRead = true;
    m_Tags.modified = 1;
    return true;
}

bool CQuorvelWriterDoc::SideFileKept(const QString& metaPath) const
{
    if (!m_sideFileKept.IsHeld())
        return false;
    for (const QString& kept : m_sideFileKept.Paths())
        if (tw::DocumentWrites::SamePath(kept, metaPath))
            return true;
    return false;
}

void CQuorvelWriterDoc::SerializeMeta(tw::ArchiveWriter& ar)
{
    ar.writeI32(kMetaVersion);
    ar.writeString(m_Title);
    ar.writeI32(m_WordCount);
    ar.writeString(m_Tags.GetItemsAsCommaList());
    m_Tags.Write(ar);
    const size_t n = std::min({m_MarkerStarts.size(), m_MarkerEnds.size(), m_MarkerKinds.size()});
    ar.writeI32(int32_t(n));
    for (size_t i = 0; i < n; ++i) {
        ar.writeI32(m_MarkerStarts[i]);
        ar.writeI32(m_MarkerEnds[i]);
        ar.writeI32(m_MarkerKinds[i]);
    }
    ar.writeI32(int32_t(m_BookmarkLines.size()));
    for (int32_t line : m_BookmarkLines)
        ar.writeI32(line);
    ar.writeI32(m_CaretPos);
    ar.writeI32(m_HighlightMode);
    ar.writeI32(m_SpellingMode);
    ar.writeI32(m_Zoom);
    ar.writeU8(0);
    tw::writeTextStamp(ar, m_TextStamp);
}

void CQuorvelWriterDoc::SerializeMeta(tw::ArchiveReader& ar)
{
    ClearTransferBuffers();
    m_TextStamp = {};
    const int32_t version = ar.readI32();
    ar.readString();   // the title: the project's record holds the real one
    m_WordCount = ar.readI32();
    ar.readString();   // the tag text: rebuilt from the list
    m_Tags.Read(ar);
    if (version != kMetaVersion)
        return;
    const int32_t n = ar.readI32();
    if (n > 0) {
        ar.checkCount(uint64_t(n), 12);
        m_MarkerStarts.reserve(size_t(n));
        m_MarkerEnds.reserve(size_t(n));
        m_MarkerKinds.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            m_MarkerStarts.push_back(ar.readI32());
            m_MarkerEnds.push_back(ar.readI32());
            m_MarkerKinds.push_back(ar.readI32());
        }
    }
    const int32_t m = ar.readI32();
    if (m > 0) {
        ar.checkCount(uint64_t(m), 4);
        readInts(ar, m_BookmarkLines, m);
    }
    m_CaretPos = ar.readI32();
    m_HighlightMode = ar.readI32();
    m_SpellingMode = ar.readI32();
    m_Zoom = ar.readI32();
    ar.readU8();
    m_TextStamp = tw::readTextStamp(ar);
}

// --- saving -------------------------------------------------------------------

int CQuorvelWriterDoc::GetCaretPosition() const
{
    return m_view ? m_view->GetCaretPosition() : 0;
}

bool CQuorvelWriterDoc::CollectMetaBytes(std::string& bytes, QString* error)
{
    ClearTransferBuffers();
    if (m_view) {
        for (int kind = 10; kind <= 14; ++kind)
            m_view->CollectMarkers(kind, m_MarkerStarts, m_MarkerEnds, m_MarkerKinds);
        m_view->CollectBookmarks(m_BookmarkLines);
    }
    m_CaretPos = GetCaretPosition();
    m_TextStamp = m_view ? tw::stampText(m_view->TextBytes()) : tw::TextStamp{};
    tw::ArchiveWriter ar;
    try {
        SerializeMeta(ar);
    } catch (const tw::ArchiveError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    bytes = ar.take();
    return true;
}

bool CQuorvelWriterDoc::WriteMetaFile(const QString& metaPath, QString* error)
{
    std::string bytes;
    return CollectMetaBytes(bytes, error) && tw::saveFileAtomic(metaPath, bytes, error);
}

bool CQuorvelWriterDoc::CaptureRecovery(std::string& text, std::string& meta)
{
    if (!m_view)
        return false;
    const std::string_view bytes = m_view->TextBytes();
    // An editor that never got its file's text holds nothing to recover.
    if (m_unread.IsHeld())
        return false;
    text.assign(bytes);
    return CollectMetaBytes(meta, nullptr);
}

bool CQuorvelWriterDoc::RestoreRecovery(const QString& path)
{
    const QString realPath = m_path;
    const QString folder = m_FolderName;
    m_bOpeningRecoveryCopy = true;
    const bool opened = OnOpenDocument(path);
    m_bOpeningRecoveryCopy = false;
    if (!opened)
        return false;
    // The text came from the recovery folder; everything else is the document's own.
    m_FolderName = folder;
    TakeOwnPath(realPath);
    // A copy whose side file could not be read gives no tags, markers or
    // bookmarks, and one taken while the document kept its side file gives
    // only this session's: the document's own side file keeps the ones saved
    // before.
    const QString keptFile = removeFileExtension(path) + QLatin1String(tw::recovery::kSideFileKeptSuffix);
    const bool keptWhenCopied = QFileInfo::exists(keptFile);
    if ((!m_bSideFileRead || keptWhenCopied) && QFileInfo(MetaPathFor(m_path)).isFile()) {
        // The copy's settings that differ from the defaults shown in the
        // side file's place are the writer's.
        // The side file's marks are for the text as it was opened before the
        // copy was taken: the changes followed until then count too. Without
        // them (a copy without them, or one that cannot be read) it follows
        // from here on, and a side file stamped for another text than the
        // recovered one does not lay its marks over it.
        std::string followed;
        const bool trail = keptWhenCopied && m_view &&
                           tw::readWholeFile(keptFile, followed, kMaxFollowedBytes, nullptr,
                                             tw::ReadFailure::CallerSays);
        // One written without a stamp was written for the text its file
        // holds, which need not be the recovered one.
        KeepSideFile(MetaPathFor(m_path), ViewSettings(), trail ? std::nullopt : OpenedTextStamp(path),
                     tw::stampFile(m_path));
        if (trail)
            m_view->ContinueFollowingEdits(followed);
    }
    int revision = 0, colorTag = 0;
    TakeItemInfo(m_path, revision, colorTag);
    SetTitle(ShortTitle(m_Title));
    if (m_view)
        m_view->SetTitleAndColorTag(m_Title, revision, colorTag, m_path);
    SetModifiedFlag(true);
    return true;
}

bool CQuorvelWriterDoc::RestoreRecoveryInto(const QString& documentPath, const QString& path)
{
    m_FolderName = parentFolderName(documentPath).toLower();
    TakeOwnPath(documentPath);
    return RestoreRecovery(path);
}

bool CQuorvelWriterDoc::OnSaveDocument(const QString& path)
{
    m_bFailureReported = false;
    m_lastError.clear();
    if (!m_view)
        return false;
    // A text still coming in is taken first: only then is it known whether
    // the file was read whole.
    const std::string_view text = m_view->TextBytes();
    // The side file is checked with the text: a read-only one must not let the
    // text be replaced and the save then fail half done. One the document
    // keeps as it is does not hold the text back.
    const QString metaPath = MetaPathFor(path);
    const bool metaKept = SideFileKept(metaPath) && !TakeBackSideFile(metaPath);
    if (!tw::checkSaveTargets(metaKept ? QStringList{path} : QStringList{path, metaPath}, &m_lastError)) {
        tw::DocumentWrites::NoteFailed(path, m_lastError);
        return false;
    }
    if (metaKept) {
        if (!tw::saveFileAtomic(path, text, &m_lastError)) {
            tw::DocumentWrites::NoteFailed(path, m_lastError);
            return false;
        }
        SetModifiedFlag(false);
        return SaveBesideKeptSideFile(path);
    }

    std::string meta;
    bool textWritten = false;
    const bool saved = CollectMetaBytes(meta, &m_lastError) &&
                       SaveTextWithSideFile(path, text, meta, &m_lastError, textWritten);
    if (!textWritten) {
        tw::DocumentWrites::NoteFailed(path, m_lastError);
        return false;
    }
    SetModifiedFlag(false);
    const bool metaWritten = saved;
    const QString metaError = m_lastError;

    if (ProjectModel* project = editorProject()) {
        project->SetItemWordCount(m_path, m_WordCount);
        project->SetItemTags(m_path, m_Tags.GetItemsAsCommaList());
    }
    if (!metaWritten) {
        // The text is in its file and its side file under the pending name
        // (the next opening takes it); the document stays modified so that
        // the next save tries again.
        m_bModified = true;
        m_bFailureReported = true;
        tw::DocumentWrites::NoteFailed(path, metaError);
        tw::DocumentWrites::ReportFailure(m_dialogParent, path, QStringLiteral("File could not be saved: ") + metaError);
        return false;
    }
    m_Tags.modified = 0;   // the side file holds the tags now
    if (m_sideHold.Path() != metaPath)
        m_sideHold = tw::WholeFileHold(metaPath);
    tw::DocumentWrites::NoteSaved(path);
    return true;
}

bool CQuorvelWriterDoc::SaveTextWithSideFile(const QString& path, std::string_view text, const std::string& meta,
                                              QString* error, bool& textWritten)
{
    return tw::saveTextWithSideFile(path, text, MetaPathFor(path), meta, error, textWritten);
}

bool CQuorvelWriterDoc::SaveBesideKeptSideFile(const QString& path)
{
    const QString metaPath = MetaPathFor(path);
    std::string unused;
    CollectMetaBytes(unused, nullptr);
    // The project's record keeps the tags the kept side file holds.
    if (ProjectModel* project = editorProject())
        project->SetItemWordCount(m_path, m_WordCount);
    // It was not read, so whatever tags, markers and bookmarks the document
    // has now are the writer's own of this session.
    const bool writersWork = m_Tags.GetSize() > 0 || !m_MarkerStarts.empty() || !m_BookmarkLines.empty();
    const QString shown = QDir::toNativeSeparators(metaPath);
    if (!writersWork) {
        m_Tags.modified = 0;
        if (!m_bSideFileKeptSaid) {
            m_bSideFileKeptSaid = true;
            tw::ui::notice(m_dialogParent,
                           QStringLiteral("The text was saved. Its side file could not be read when it was opened "
                                          "and is kept as it is, so the tags and markers of this session are not "
                                          "stored beside it:\n%1")
                               .arg(shown),
                           tw::ui::MB_ICONINFORMATION);
        }
        tw::DocumentWrites::NoteSaved(path);
        return true;
    }
    // The text is in its file; the tags, markers and bookmarks are on screen
    // only, so the document is not saved.
    m_bModified = true;
    m_bFailureReported = true;
    const QString reason = QStringLiteral("The text itself was saved; the tags, markers and bookmarks of this session "
                                          "were not, because its side file could not be read when it was opened and "
                                          "is kept as it is: %1")
                               .arg(shown);
    tw::DocumentWrites::NoteFailed(path, reason);
    tw::DocumentWrites::ReportFailure(
        m_dialogParent, path,
        QStringLiteral("The document could not be saved whole:\r\n%1\r\n%2\r\n\r\nThey are still on screen: "
                       "\"Export As...\" keeps them with a copy of the text.")
            .arg(QDir::toNativeSeparators(path), reason));
    return false;
}

bool CQuorvelWriterDoc::DoSave(const QString& path, bool replace)
{
    if (path.isEmpty())
        return Export();
    bool saved;
    {
        WaitCursor wait;
        saved = OnSaveDocument(path);
    }
    if (!saved) {
        if (!m_bFailureReported) {
            QString text = QStringLiteral("The text file couldn't be saved to:\r\n") + path;
            if (!m_lastError.isEmpty())
                text += QStringLiteral("\r\n") + m_lastError;
            tw::DocumentWrites::ReportFailure(m_dialogParent, path, text);
        }
        return false;
    }
    if (replace)
        SetPathName(path);
    return true;
}

bool CQuorvelWriterDoc::Export()
{
    QString name = m_windowTitle;
    const int cut = name.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
    if (cut >= 0)
        name = name.left(cut);
    name = name.left(256);
    const int sep = lastSeparator(m_path);
    const QString proposed = sep < 0 ? name : m_path.left(sep + 1) + name;
    // A ".txt" copy is written with its side file: a question about replacing
    // a document's files names both at once.
    const tw::ui::SaveCompanions sideFile([](const QString& text) {
        return fileExtension(text) == QStringLiteral("txt") ? tw::exportedCompanionPaths(text) : QStringList();
    });
    const QString chosen = tw::ui::getSaveFileName(m_dialogParent, QStringLiteral("Export Text file"), proposed,
                                                   QStringLiteral("Text File (*.txt)"), QStringLiteral("txt"));
    if (chosen.isEmpty())
        return false;   // cancelled: nothing was kept elsewhere

    // A ".txt" copy gets its own side file, unless a ".meta" of that name is
    // there without its text: the save dialog asked about the text only, and
    // that file belongs to another one.
    const QString metaPath = MetaPathFor(chosen);
    bool withMeta = fileExtension(chosen) == QStringLiteral("txt");
    bool keptMeta = false;
    if (withMeta && QFileInfo::exists(metaPath) && !QFileInfo::exists(chosen)) {
        const int answer = tw::ui::messageBox(
            m_dialogParent,
            QStringLiteral("A side file of that name is already there, without a text beside it:\n%1\n\nReplace it "
                           "with the tags, markers and bookmarks of this text? With No the text is exported "
                           "without them and that file stays as it is.")
                .arg(QDir::toNativeSeparators(metaPath)),
            QString(), tw::ui::MB_YESNO | tw::ui::MB_ICONQUESTION | tw::ui::MB_DEFBUTTON2);
        withMeta = answer == tw::ui::IDYES;
        if (withMeta)
            tw::writerChoseFile(metaPath);
        else
            keptMeta = true;
    }
    const QStringList targets = withMeta ? QStringList{chosen, metaPath} : QStringList{chosen};

    QString error;
    bool written = false;
    bool metaWritten = false;
    {
        WaitCursor wait;
        if (m_view && tw::checkSaveTargets(targets, &error)) {
            std::string meta;
            if (!withMeta)
                written = tw::saveFileAtomic(chosen, m_view->TextBytes(), &error);
            else if (CollectMetaBytes(meta, &error))
                metaWritten = SaveTextWithSideFile(chosen, m_view->TextBytes(), meta, &error, written);
        }
    }
    if (!written) {
        tw::ui::messageBox(m_dialogParent,
                           QStringLiteral("The text file couldn't be saved to:\r\n%1\r\n%2").arg(chosen, error),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        return false;
    }
    // The document keeps its path, title and state. Any name but a ".txt"
    // leaves the side files beside it alone: the ".meta" of that name belongs
    // to another text.
    if (withMeta && !metaWritten)
        tw::ui::messageBox(m_dialogParent, QStringLiteral("File could not be saved: ") + error, QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONERROR);
    else if (keptMeta)
        tw::ui::messageBox(m_dialogParent,
                           QStringLiteral("The text was exported to:\n%1\n\nIts tags, markers and bookmarks were "
                                          "not: the side file of that name was kept as it is.")
                               .arg(QDir::toNativeSeparators(chosen)),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
    return true;
}

bool CQuorvelWriterDoc::DoFileSave()
{
    if (m_path.isEmpty())
        return true;
    // A file deleted while open is written again: the text on screen is the
    // writer's work (a folder that is gone makes the save fail, reported).
    if (IsReadOnlyFile(m_path))
        return DoSave(QString(), true);
    return DoSave(m_path, true);
}

bool CQuorvelWriterDoc::SaveModified()
{
    if (!IsModified() && !m_Tags.modified)
        return true;
    if (!m_path.isEmpty() && IsReadOnlyFile(m_path))
        return false;
    return DoFileSave();
}

bool CQuorvelWriterDoc::SaveBeforeClose()
{
    if (m_path.isEmpty())
        return true;
    const bool readOnly = IsReadOnlyFile(m_path);
    if (!IsModified() && !m_Tags.modified) {
        // Nothing of the writer's is at stake: the side file keeps the caret
        // and the modes when it can be written, and closing goes on either way.
        if (!readOnly && QFileInfo::exists(m_path) && !SideFileKept(MetaPathFor(m_path)))
            WriteMetaFile(MetaPathFor(m_path), nullptr);
        return true;
    }
    if (!readOnly)
        return DoSave(m_path, true);
    const int answer = AskBeforeClosingReadOnly(m_dialogParent, m_path);
    if (answer == tw::ui::IDYES) {
        if (!Export())
            return false;
    } else if (answer != tw::ui::IDNO) {
        return false;
    }
    MarkClean();
    return true;
}

void CQuorvelWriterDoc::MarkClean()
{
    SetModifiedFlag(false);
    m_Tags.modified = false;
}

bool CQuorvelWriterDoc::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_SAVE:
        DoFileSave();
        return true;
    case ID_FILE_SAVE_AS:
        DoSave(QString(), true);
        return true;
    default:
        return false;
    }
}

void CQuorvelWriterDoc::SetPathName(const QString& path)
{
    TakeOwnPath(path);
    int revision = 0, colorTag = 0;
    TakeItemInfo(path, revision, colorTag);
    SetTitle(ShortTitle(m_Title));
}

bool CQuorvelWriterDoc::IsModified() const
{
    return m_bModified || (m_view && m_view->IsTextModified());
}

void CQuorvelWriterDoc::SetModifiedFlag(bool modified)
{
    m_bModified = modified;
    if (!modified && m_view)
        m_view->SetSavePoint();
}
