#include "ai/AiDoc.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <QDir>
#include <QFileInfo>

#include "ai/AiSettings.h"
#include "core/ShortTitle.h"
#include "core/UserDiffData.h"
#include "items/SideFile.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartTagRules.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/SaveTargets.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "project/DocumentFiles.h"
#include "project/DocumentWrites.h"
#include "project/ProjectModel.h"

namespace tw {

namespace {

// A side file is a few kilobytes; one larger than this is kept as it is.
constexpr qint64 kMaxMetaBytes = qint64(64) << 20;

} // namespace

CAiDoc::CAiDoc()
{
    m_bDarkTheme = Settings::getInt(kAiSection, QStringLiteral("AiDefaultDarkTheme"), 0) != 0 ? 1 : 0;
    TakeDefaultServer();
    m_FontSize = DefaultFontSize();
    m_ContextLength = Settings::getInt(kAiSection, QStringLiteral("MaxTokens"), 16384);
}

CAiDoc::~CAiDoc() = default;

void CAiDoc::TakeDefaultServer()
{
    // A new chat talks to the server the last chat was set to; before any
    // chat had a server of its own, to the AI assistant's global one.
    const bool global = Settings::getString(kAiSection, QStringLiteral("Current_API")).isEmpty()
                        && !Settings::getString(kAiSection, QStringLiteral("GLBCurrent_API")).isEmpty();
    const QString prefix = global ? QStringLiteral("GLBCurrent_") : QStringLiteral("Current_");
    m_ApiUrl = Settings::getString(kAiSection, prefix + QStringLiteral("API"));
    m_StoredKey = ReadProtectedSetting(prefix + QStringLiteral("APIkey"));
    m_ApiKey = m_StoredKey.key;
    m_Model = Settings::getString(kAiSection, prefix + QStringLiteral("Model"));
    m_ApiType = Settings::getInt(kAiSection, prefix + QStringLiteral("APItype"), 3);
}

bool CAiDoc::FollowDefaultServer()
{
    if (!m_ApiUrl.isEmpty())
        return false;
    TakeDefaultServer();
    if (m_ApiUrl.isEmpty())
        return false;
    // Followed, not chosen: no change of the writer's on top of a kept side file.
    if (m_MetaUnread.IsHeld() && m_MetaStandIn.url.isEmpty()) {
        m_MetaStandIn.url = m_ApiUrl;
        m_MetaStandIn.key = m_ApiKey;
        m_MetaStandIn.model = m_Model;
        m_MetaStandIn.kind = m_ApiType;
    }
    return true;
}

int CAiDoc::DefaultFontSize()
{
    return ClampChatFontSize(Settings::getInt(kAiSection, QStringLiteral("FontSize"), 12));
}

int CAiDoc::ClampChatFontSize(int points)
{
    return std::clamp(points, kMinFontSize, kMaxFontSize);
}

QString CAiDoc::MetaPath(const QString& chatPath) { return companionPath(chatPath, Companion::SideFile); }
QString CAiDoc::EmbeddingPath(const QString& chatPath) { return companionPath(chatPath, Companion::Embedding); }

QString CAiDoc::ShortTitle(const QString& title)
{
    return tw::shortDocumentTitle(title);
}

QString CAiDoc::ExportFileName(const QString& windowTitle)
{
    QString name = windowTitle;
    for (int i = 0; i < name.size(); ++i)
        if (name[i] == u':' || name[i] == u'/' || name[i] == u'\\') {
            name.truncate(i);
            break;
        }
    return name.left(256);
}

void CAiDoc::SetTitle(const QString& windowTitle)
{
    if (windowTitle == m_WindowTitle)
        return;
    m_WindowTitle = windowTitle;
    emit titleChanged(windowTitle);
}

bool CAiDoc::OnOpenDocument(const QString& path)
{
    m_OpenedPath = path;
    if (GetFileExtension(path) != QStringLiteral("chat"))
        return false;
    m_Tags.RemoveAll();
    LoadMeta(path);
    m_bSaveRefused = false;
    m_unread.Release();
    m_LoadError.clear();
    bool unread = false;
    if (m_View) {
        m_View->SetChatFontSize(m_FontSize);
        unread = !m_View->LoadChat(path, &m_LoadError);
    }
    m_FolderName = QFileInfo(path).absoluteDir().dirName().toLower();
    int revision = 0, colorTag = 0, kind = 0;
    if (ProjectModel* project = projectHost()->Project())
        m_Title = project->GetItemInfo(path, revision, colorTag, kind);
    m_ItemKind = kind;
    if (m_View)
        m_View->SetTitleAndColorTag(m_Title, revision, colorTag);
    m_PathName = path;
    m_TitleInFile = m_Title;
    if (unread)
        RefuseSaving();
    else
        m_hold = WholeFileHold(path);
    SetTitle(ShortTitle(m_Title));
    // A key an earlier version kept in plain is written back protected.
    m_bModified = m_bPlainKeyRead ? 1 : 0;
    return true;
}

void CAiDoc::ClaimSideFile(const QString& chatPath)
{
    m_MetaUnread = UnreadFileClaim({MetaPath(chatPath)});
    m_MetaHold.Release();
    m_MetaStandIn = Fields();
    m_MetaStandInTags = m_Tags.items;
    m_bSideFileKeptSaid = false;
}

std::string CAiDoc::StandInMetaBytes() const
{
    CAiDoc standIn;
    const MetaFields& f = m_MetaStandIn;
    standIn.m_bDarkTheme = f.dark;
    standIn.m_AssistantName = f.assistantName;
    standIn.m_UserName = f.userName;
    standIn.m_ApiUrl = f.url;
    standIn.m_ApiKey = f.key;
    standIn.m_Model = f.model;
    standIn.m_ApiType = f.kind;
    standIn.m_ModelList = f.models;
    standIn.m_FontSize = f.fontSize;
    standIn.m_bUseTemperature = f.useTemperature;
    standIn.m_bUseTopP = f.useTopP;
    standIn.m_Temperature = f.temperature;
    standIn.m_TopP = f.topP;
    standIn.m_ContextLength = f.contextLength;
    for (const TraitsItem& tag : m_MetaStandInTags)
        standIn.m_Tags.AppendItem(&tag);
    return standIn.MetaBytes();
}

bool CAiDoc::KeepSideFileAfterRestore(const QString& chatPath, const std::string& shown)
{
    CAiDoc standIn;
    try {
        ArchiveReader ar(shown);
        standIn.SerializeMeta(ar);
    } catch (const std::exception&) {
        return false;
    }
    ClaimSideFile(chatPath);
    m_MetaStandIn = standIn.Fields();
    m_MetaStandInTags = standIn.m_Tags.items;
    m_bMetaUnreadByDisk = true;
    TakeBackSideFile(chatPath);
    return true;
}

bool CAiDoc::SideFileKept(const QString& metaPath) const
{
    if (!m_MetaUnread.IsHeld())
        return false;
    for (const QString& kept : m_MetaUnread.Paths())
        if (DocumentWrites::SamePath(kept, metaPath))
            return true;
    return false;
}

CAiDoc::MetaFields CAiDoc::Fields() const
{
    MetaFields f;
    f.dark = m_bDarkTheme;
    f.assistantName = m_AssistantName;
    f.userName = m_UserName;
    f.url = m_ApiUrl;
    f.key = m_ApiKey;
    f.model = m_Model;
    f.kind = m_ApiType;
    f.models = m_ModelList;
    f.fontSize = m_FontSize;
    f.useTemperature = m_bUseTemperature;
    f.useTopP = m_bUseTopP;
    f.temperature = m_Temperature;
    f.topP = m_TopP;
    f.contextLength = m_ContextLength;
    m_Tags.AppendTextsTo(f.tags);
    return f;
}

bool CAiDoc::TakeBackSideFile(const QString& chatPath)
{
    const QString metaPath = MetaPath(chatPath);
    if (!QFileInfo(metaPath).exists()) {
        // Gone: nothing of the writer's is kept there any more, so what the
        // chat holds (the writer's changes on what stood in for it) is the
        // chat's own, and the save writes it.
        std::optional<std::string> none;
        UnreadFileClaim::ReadAgain(metaPath, none);
        m_MetaUnread.Release();
        m_bMetaUnreadByDisk = false;
        return true;
    }
    // A damaged one that could not be moved aside stays as it is.
    if (!m_bMetaUnreadByDisk)
        return false;
    std::string bytes;
    if (!readWholeFile(metaPath, bytes, kMaxMetaBytes, nullptr, ReadFailure::CallerSays))
        return false;
    CAiDoc disk;
    try {
        ArchiveReader ar(bytes);
        disk.SerializeMeta(ar);
    } catch (const std::exception&) {
        return false;
    }
    // What the disk holds, and on top of it each setting the writer changed
    // from what the chat showed in its place.
    const MetaFields mine = Fields();
    const MetaFields& shown = m_MetaStandIn;
    if (mine.dark == shown.dark)
        m_bDarkTheme = disk.m_bDarkTheme;
    if (mine.assistantName == shown.assistantName)
        m_AssistantName = disk.m_AssistantName;
    if (mine.userName == shown.userName)
        m_UserName = disk.m_UserName;
    if (mine.url == shown.url && mine.key == shown.key && mine.model == shown.model && mine.kind == shown.kind) {
        m_ApiUrl = disk.m_ApiUrl;
        m_ApiKey = disk.m_ApiKey;
        m_StoredKey = disk.m_StoredKey;
        m_Model = disk.m_Model;
        m_ApiType = disk.m_ApiType;
    }
    if (mine.models == shown.models)
        m_ModelList = disk.m_ModelList;
    if (mine.fontSize == shown.fontSize)
        m_FontSize = disk.m_FontSize;
    if (mine.useTemperature == shown.useTemperature && mine.temperature == shown.temperature) {
        m_bUseTemperature = disk.m_bUseTemperature;
        m_Temperature = disk.m_Temperature;
    }
    if (mine.useTopP == shown.useTopP && mine.topP == shown.topP) {
        m_bUseTopP = disk.m_bUseTopP;
        m_TopP = disk.m_TopP;
    }
    if (mine.contextLength == shown.contextLength)
        m_ContextLength = disk.m_ContextLength;
    // The file's tags with the writer's changes to the ones shown in their place.
    MergeTagsReadAgain(m_Tags, m_MetaStandInTags, disk.m_Tags, metaPath, nullptr);
    m_MetaUnread.Release();
    m_bMetaUnreadByDisk = false;
    // The project's title stood in for the one the side file holds while it
    // could not be read: asked again now, the project gives the writer's.
    if (ProjectModel* project = projectHost()->Project()) {
        int revision = 0, colorTag = 0, kind = 0;
        const QString title = project->GetItemInfo(chatPath, revision, colorTag, kind);
        if (project->FindItemId(chatPath) != 0 && title != m_Title) {
            m_Title = title;
            SetTitle(ShortTitle(m_Title));
            if (m_View)
                m_View->SetTitleAndColorTag(m_Title, revision, colorTag);
            projectHost()->RenameProjectItem(chatPath, m_Title);   // the tree shows it
        }
    }
    if (m_View)
        m_View->SideFileTakenBack();
    return true;
}

void CAiDoc::RefuseSaving()
{
    m_bSaveRefused = true;
    m_hold.Release();
    QStringList paths;
    for (const QString& chat : {m_OpenedPath, m_PathName})
        if (!chat.isEmpty())
            paths << chat << MetaPath(chat) << EmbeddingPath(chat);
    m_unread = UnreadFileClaim(paths);
}

bool CAiDoc::OnSaveDocument(const QString& path, QString* error)
{
    m_bSavedTranscriptOnly = false;
    if (m_View)
        m_View->TakeChatComingIn();
    // A side file kept as it is that the disk gives again is read first, with
    // the writer's changes on top: then the chat is saved as usual.
    bool metaKept = SideFileKept(MetaPath(path));
    if (metaKept && TakeBackSideFile(path))
        metaKept = false;
    // The side file is checked with the chat, before either is written; one
    // the chat keeps as it is does not hold the transcript back.
    if (!checkSaveTargets(metaKept ? QStringList{path} : QStringList{path, MetaPath(path)}, error))
        return false;
    std::string transcript;
    if (m_View && !m_View->TranscriptBytes(transcript, error))
        return false;
    if (metaKept) {
        if (m_View) {
            if (!saveFileAtomic(path, transcript, error))
                return false;
            m_View->TranscriptSaved();
        }
        return SaveBesideKeptSideFile(path, error);
    }
    bool sealed = true;
    const QString keyText = m_StoredKey.TextFor(m_ApiKey, &sealed);
    ArchiveWriter meta;
    if (m_View) {
        WriteMeta(meta, keyText, stampText(transcript));
        bool transcriptWritten = false;
        const bool saved =
            saveTextWithSideFile(path, transcript, MetaPath(path), meta.data(), error, transcriptWritten);
        // Written without its side file, the transcript is saved and the
        // side file waits under its pending name: the chat stays modified.
        if (transcriptWritten)
            m_View->TranscriptSaved();
        if (!saved)
            return false;
    } else {
        WriteMeta(meta, keyText);
        if (!saveFileAtomic(MetaPath(path), meta.data(), error))
            return false;
    }
    if (m_MetaHold.Path() != MetaPath(path))
        m_MetaHold = WholeFileHold(MetaPath(path));
    // A key that could not be sealed is used this session; the side file keeps the one it had.
    if (sealed)
        m_StoredKey = {m_ApiKey, keyText};
    m_TitleInFile = m_Title;
    PublishTags();
    m_bModified = 0;
    m_Tags.modified = 0;   // the side file holds the tags now
    return true;
}

bool CAiDoc::SaveBesideKeptSideFile(const QString& path, QString* error)
{
    m_bSavedTranscriptOnly = true;
    const QString shown = QDir::toNativeSeparators(MetaPath(path));
    // It was not read, so whatever the chat now holds beyond what it showed
    // in its place is the writer's own of this session.
    if (Fields() == m_MetaStandIn) {
        m_bModified = 0;
        m_Tags.modified = 0;
        if (!m_bSideFileKeptSaid) {
            m_bSideFileKeptSaid = true;
            ui::notice(nullptr,
                       QStringLiteral("The conversation was saved. Its side file could not be read when the chat "
                                      "was opened and is kept as it is, so the chat's settings and smart tags are "
                                      "not stored beside it:\n%1")
                           .arg(shown),
                       ui::MB_ICONINFORMATION);
        }
        return true;
    }
    // The transcript is in its file; the settings and tags changed since are
    // on screen only, so the chat is not saved.
    m_bModified = 1;
    if (error)
        *error = QStringLiteral("The conversation itself was saved; the settings and smart tags changed in this "
                                "session were not, because its side file could not be read when the chat was "
                                "opened and is kept as it is: %1\r\n\r\nThey are still in the chat and are "
                                "stored with the next save once the side file can be read.")
                     .arg(shown);
    return false;
}

bool CAiDoc::DoSave(const QString& path, bool replace, QString* error)
{
    QString reason;
    const bool ok = OnSaveDocument(path, &reason);
    if (error)
        *error = reason;
    if (ok && replace)
        SetPathName(path);
    if (replace) {
        if (ok)
            DocumentWrites::NoteSaved(path);
        else
            DocumentWrites::NoteFailed(path, reason);
    }
    return ok;
}

bool CAiDoc::DoFileSave(QString* error)
{
    // A file deleted while open is written again (a folder that is gone makes
    // the save fail, reported); a transcript that could not be read is never
    // written over.
    if (m_PathName.isEmpty() || m_bSaveRefused)
        return true;
    return DoSave(m_PathName, true, error);
}

bool CAiDoc::SaveModified(QString* error)
{
    if (!IsModified())
        return true;
    return DoFileSave(error);
}

void CAiDoc::SetPathName(const QString& path)
{
    m_PathName = path;
    if (!m_bSaveRefused)
        m_hold = WholeFileHold(path);
    int revision = 0, colorTag = 0, kind = 0;
    m_Title.clear();
    if (ProjectModel* project = projectHost()->Project())
        m_Title = project->GetItemInfo(path, revision, colorTag, kind);
    m_ItemKind = kind;
    SetTitle(ShortTitle(m_Title));
}

bool CAiDoc::StoreServer(const QString& url, const QString& key, const QString& model, int kind, QString* error)
{
    // One server: its address, key, model and kind are stored in one save.
    SettingsGroup server;
    Settings::setString(kAiSection, QStringLiteral("Current_API"), url);
    WriteProtectedSetting(QStringLiteral("Current_APIkey"), key);
    Settings::setString(kAiSection, QStringLiteral("Current_Model"), model);
    Settings::setInt(kAiSection, QStringLiteral("Current_APItype"), kind);
    return server.store(error);
}

void CAiDoc::ChangeSettings(const std::function<void()>& change)
{
    const MetaFields before = Fields();
    change();
    if (Fields() != before)
        m_bModified = 1;
}

void CAiDoc::SetServer(const QString& url, const QString& key, const QString& model, int kind)
{
    ChangeSettings([&] {
        m_ApiUrl = url;
        m_ApiKey = key;
        m_Model = model;
        m_ApiType = kind;
    });
    StoreServer(url, key, model, kind);
}

void CAiDoc::PublishTags()
{
    if (ProjectModel* project = projectHost()->Project())
        project->SetItemTags(m_PathName.isEmpty() ? m_OpenedPath : m_PathName, m_Tags.GetItemsAsCommaList());
}

bool CAiDoc::LoadMeta(const QString& path)
{
    m_Tags.RemoveAll();
    m_bPlainKeyRead = false;
    m_MetaUnread.Release();
    m_MetaHold.Release();
    m_bMetaUnreadByDisk = false;
    // A save cut short leaves the side file it wrote under the pending name.
    finishInterruptedSave(path, MetaPath(path), [](const std::string& bytes) {
        CAiDoc written;
        ArchiveReader ar(bytes);
        written.SerializeMeta(ar);
        return written.m_TranscriptStamp;
    });
    const SideFileRead read = readSideFile(
        MetaPath(path), kMaxMetaBytes,
        [this](const std::string& bytes) {
            ArchiveReader ar(bytes);
            SerializeMeta(ar);
        },
        {QStringLiteral("this chat"), QStringLiteral("smart tags and model list"),
         QStringLiteral("saving writes the conversation only.")},
        nullptr);
    if (read == SideFileRead::Whole) {
        // Read whole, it is the chat's: a failed read of it by someone else
        // (a snapshot) claims nothing.
        m_MetaHold = WholeFileHold(MetaPath(path));
    } else if (read == SideFileRead::MovedAside || read == SideFileRead::Damaged) {
        // What came before the damage stays; the lists go, with the file
        // kept aside or as it is.
        m_Tags.RemoveAll();
        m_ModelList.clear();
    }
    if (keepsSideFile(read)) {
        ClaimSideFile(path);
        m_bMetaUnreadByDisk = read == SideFileRead::Unread;
    }
    return true;
}

std::string CAiDoc::MetaBytes()
{
    ArchiveWriter ar;
    SerializeMeta(ar);
    return ar.take();
}

void CAiDoc::SerializeMeta(ArchiveWriter& ar)
{
    WriteMeta(ar, m_StoredKey.TextFor(m_ApiKey));
}

void CAiDoc::WriteMeta(ArchiveWriter& ar, const QString& keyText, const TextStamp& transcript)
{
    ar.writeI32(kMetaVersion);
    ar.writeString(m_Title);
    ar.writeI32(0);
    ar.writeString(m_Tags.GetItemsAsCommaList());
    m_Tags.Write(ar);
    ar.writeU8(m_bDarkTheme ? 1 : 0);
    ar.writeString(m_AssistantName);
    ar.writeString(m_UserName);
    ar.writeString(m_ApiUrl);
    ar.writeString(keyText);
    ar.writeString(m_Model);
    ar.writeI32(m_ApiType);
    ar.writeI32(int32_t(m_ModelList.size()));
    for (const QString& m : m_ModelList)
        ar.writeString(m);
    ar.writeI32(m_FontSize);
    ar.writeU8(1);
    ar.writeI32(m_bUseTemperature);
    ar.writeI32(m_bUseTopP);
    ar.writeDouble(m_Temperature);
    ar.writeDouble(m_TopP);
    ar.writeI32(m_ContextLength);
    ar.writeU8(0);
    writeTextStamp(ar, transcript);
}

void CAiDoc::SerializeMeta(ArchiveReader& ar)
{
    m_TranscriptStamp = {};
    const int32_t version = ar.readI32();
    ar.readString();
    ar.readI32();
    ar.readString();
    m_Tags.Read(ar);
    if (version != kMetaVersion)
        return;
    m_bDarkTheme = ar.readU8() != 0 ? 1 : 0;
    m_AssistantName = ar.readString();
    m_UserName = ar.readString();
    const QString url = ar.readString();
    const StoredApiKey key = StoredApiKey::Open(ar.readString());
    const QString model = ar.readString();
    const int32_t kind = ar.readI32();
    if (!url.isEmpty() || m_ApiUrl.isEmpty()) {
        m_ApiUrl = url;
        m_ApiKey = key.key;
        m_StoredKey = key;
        m_Model = model;
        m_ApiType = kind;
        m_bPlainKeyRead = key.IsPlain();
    }
    m_ModelList.clear();
    const int32_t n = ar.readI32();
    if (n > 0)
        ar.checkCount(uint64_t(n), 1);
    for (int32_t i = 0; i < n; ++i)
        m_ModelList.append(ar.readString());
    m_FontSize = ClampChatFontSize(ar.readI32());
    if (ar.readU8() == 0)
        return;
    m_bUseTemperature = ar.readI32();
    m_bUseTopP = ar.readI32();
    m_Temperature = ar.readDouble();
    m_TopP = ar.readDouble();
    m_ContextLength = ar.readI32();
    ar.readU8();
    m_TranscriptStamp = readTextStamp(ar);
}

} // namespace tw
