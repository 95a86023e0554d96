#pragma once
// An AI chat document: the transcript in a ".chat" file (held and written by
// the view's transcript renderer) and beside it the ".meta" side file with the
// chat's server, model, protected key, sampling and context settings, font
// size, colour scheme, role names and attached documents (smart tags).
// Window thread only; no windows.
#include <cstdint>
#include <functional>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>

#include "ai/AiSettings.h"
#include "items/SideFile.h"
#include "items/TraitsItemList.h"
#include "platform/UnreadFiles.h"

namespace tw {
class ArchiveReader;
class ArchiveWriter;

// What the document asks of its view (the chat view implements it).
class AiChatSurface {
public:
    virtual ~AiChatSurface() = default;
    virtual void SetChatFontSize(int points) = 0;
    // Reads the transcript and the embedding. False (reason in *error) when a
    // transcript exists but could not be read.
    virtual bool LoadChat(const QString& path, QString* error) = 0;
    // The transcript's bytes as the save writes them. False (reason in
    // *error) when there is no transcript to write over the file.
    virtual bool TranscriptBytes(std::string& bytes, QString* error) = 0;
    // The bytes TranscriptBytes gave are in the chat's file.
    virtual void TranscriptSaved() = 0;
    // Takes a transcript still coming in on a worker (a save waits for it:
    // only then is it known whether the file was read whole).
    virtual void TakeChatComingIn() {}
    // The side file was read again, with the writer's changes on top: its
    // tags, names, theme and text size are shown anew.
    virtual void SideFileTakenBack() {}
    virtual void SetTitleAndColorTag(const QString& title, int revision, int colorTag) = 0;
};

class CAiDoc : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kMetaVersion = 44125;
    // The chat's text sizes in points, wherever a size comes from.
    static constexpr int kMinFontSize = 8;
    static constexpr int kMaxFontSize = 50;
    static int ClampChatFontSize(int points);
    // The text size a new chat starts with (the settings' default).
    static int DefaultFontSize();

    CAiDoc();   // the registry defaults
    ~CAiDoc() override;

    // False for a file whose extension is not exactly "chat".
    bool OnOpenDocument(const QString& path);
    // The transcript and its side file, saved as one (saveTextWithSideFile):
    // a save cut short at any moment leaves the old pair or the new one. False
    // with the reason when either could not be written: the chat stays modified.
    bool OnSaveDocument(const QString& path, QString* error);
    bool DoSave(const QString& path, bool replace, QString* error);
    // Saves to the document's own file (again when it was deleted); true without
    // writing when there is no path or the transcript could not be read.
    bool DoFileSave(QString* error);
    // True when nothing is to be saved or saving worked.
    bool SaveModified(QString* error);
    bool IsModified() const { return m_bModified != 0 || m_Tags.modified != 0; }
    void SetPathName(const QString& path);
    QString GetPathName() const { return m_PathName; }
    QString GetTitle() const { return m_WindowTitle; }
    void SetTitle(const QString& windowTitle);

    // Carries out change of what the side file holds (the server, the
    // sampling, the names, ...): the chat is modified when any of it changed.
    void ChangeSettings(const std::function<void()>& change);
    // The server, key, model and kind, each a change of the chat's (and the
    // default server from now on).
    void SetServer(const QString& url, const QString& key, const QString& model, int kind);
    // Stores a chat's server as the one the next chat starts with, in one
    // save (SetServer does, and the server dialog's "Set" with its fields).
    static bool StoreServer(const QString& url, const QString& key, const QString& model, int kind,
                            QString* error = nullptr);
    // A chat without a server of its own talks to the default one: the server
    // the last chat was set to, or before any chat had one, the AI assistant's.
    // Called before the chat uses its server, so that a server set after the
    // chat was opened is followed at once. True when the chat took it.
    bool FollowDefaultServer();
    void PublishTags();
    bool LoadMeta(const QString& path);
    void SerializeMeta(ArchiveWriter& ar);
    void SerializeMeta(ArchiveReader& ar);
    // The side file bytes the document would write.
    std::string MetaBytes();

    static QString MetaPath(const QString& chatPath);
    static QString EmbeddingPath(const QString& chatPath);
    static QString ShortTitle(const QString& title);
    // The export's proposed file name: the title cut before ':', '/' or '\', at most 256 characters.
    static QString ExportFileName(const QString& windowTitle);

    void SetView(AiChatSurface* view) { m_View = view; }
    // A transcript that exists but could not be read: this chat is never written over it.
    bool SaveRefused() const { return m_bSaveRefused; }
    // The file is never written over (it could not be read when the chat
    // opened): the chat and its side files are claimed as unread, so that no
    // save of the program replaces them while the chat is open.
    void RefuseSaving();
    QString LoadError() const { return m_LoadError; }
    // The side file could not be taken when the chat opened (the disk did not
    // give it whole, or it is damaged and could not be moved aside): the chat
    // shows default settings in its place, and no save of the program writes
    // them over it. Saving the chat writes the transcript and keeps the side
    // file as it is; once the disk gives it whole, a save reads it again, adds
    // what the writer changed meanwhile, and writes it as usual.
    bool SideFileUnread() const { return m_MetaUnread.IsHeld(); }
    void ClaimSideFile(const QString& chatPath);
    // What the chat shows in place of the kept side file, as side file bytes
    // (a recovery copy keeps them beside its own side file).
    std::string StandInMetaBytes() const;
    // The chat holds a restored copy taken while its side file was kept, and
    // shown (StandInMetaBytes) is what stood in for the side file then: the
    // side file is kept again with that stand-in, and read now when the disk
    // gives it, the copy's changes on top (as a save reads it again). False,
    // with nothing changed, when shown is not such bytes.
    bool KeepSideFileAfterRestore(const QString& chatPath, const std::string& shown);
    // The last save wrote the transcript only: the side file is kept as it
    // is, and the reason (in the save's error) says what of this session it
    // does not hold.
    bool SavedTranscriptOnly() const { return m_bSavedTranscriptOnly; }
    // The title the side file holds (as the project gave it when the chat
    // opened, or as last saved) differs from the one the chat now has.
    bool TitleChanged() const { return m_Title != m_TitleInFile; }

    int m_ItemKind = 0;
    QString m_Title;
    QString m_FolderName;
    TraitsItemList m_Tags;
    uint8_t m_bDarkTheme = 0;
    QString m_ApiUrl;
    QString m_ApiKey;
    QString m_Model;
    int m_ApiType = 3;
    int m_bUseTemperature = 0;
    int m_bUseTopP = 0;
    double m_Temperature = 1.0;
    double m_TopP = 1.0;
    int m_ContextLength = 16384;
    QString m_OpenedPath;
    QStringList m_ModelList;
    int m_FontSize = 12;
    int m_bModified = 0;
    QString m_AssistantName;
    QString m_UserName;

signals:
    void titleChanged(const QString& windowTitle);

private:
    // What the side file holds, as the chat shows it (the title aside: the
    // project holds it; the key as it is used).
    struct MetaFields {
        uint8_t dark = 0;
        QString assistantName, userName;
        QString url, key, model;
        int kind = 0;
        QStringList models;
        int fontSize = 0;
        int useTemperature = 0, useTopP = 0;
        double temperature = 0, topP = 0;
        int contextLength = 0;
        QStringList tags;
        friend bool operator==(const MetaFields&, const MetaFields&) = default;
    };
    MetaFields Fields() const;
    // The default server into the server fields.
    void TakeDefaultServer();
    // The side file's bytes, stamped with the transcript they belong to when one is given.
    void WriteMeta(ArchiveWriter& ar, const QString& keyText, const TextStamp& transcript = {});
    bool SideFileKept(const QString& metaPath) const;
    // A kept side file the disk now gives whole: read it, with what the writer
    // changed since the chat opened on top, and end the claim. False while it
    // still cannot be read (or does not parse): it stays kept.
    bool TakeBackSideFile(const QString& chatPath);
    // The transcript was saved and the side file kept: true when nothing of
    // the writer's is lost by that (said once), false when settings or tags
    // of this session are on screen only (the reason in *error).
    bool SaveBesideKeptSideFile(const QString& path, QString* error);

    AiChatSurface* m_View = nullptr;
    QString m_PathName;
    QString m_WindowTitle = QStringLiteral("<Text>");
    bool m_bSaveRefused = false;
    tw::UnreadFileClaim m_unread;   // held while m_bSaveRefused
    tw::WholeFileHold m_hold;       // held while not
    tw::UnreadFileClaim m_MetaUnread;
    // What the chat showed in place of the kept side file (its stand-in), and
    // whether the disk did not give it (rather than it being damaged).
    MetaFields m_MetaStandIn;
    std::vector<TraitsItem> m_MetaStandInTags;
    bool m_bMetaUnreadByDisk = false;
    bool m_bSideFileKeptSaid = false;
    bool m_bSavedTranscriptOnly = false;
    tw::WholeFileHold m_MetaHold;   // the side file, while what it holds is the chat's
    bool m_bPlainKeyRead = false;
    // Where m_ApiKey was read from (the side file, or the default server's
    // setting): a key that could not be opened is written back as stored.
    StoredApiKey m_StoredKey;
    QString m_TitleInFile;
    QString m_LoadError;
    // The transcript the side file last read was written for (not known for
    // one written without a stamp).
    TextStamp m_TranscriptStamp;
};

} // namespace tw
