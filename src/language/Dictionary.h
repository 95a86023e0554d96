#pragma once
// A thesaurus, user or item dictionary in memory and its file (".dic",
// ".userdc", ".dcc"), and the look-up text built from it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "imaging/ImageCollection.h"
#include "language/WordStore.h"
#include "platform/UnreadFiles.h"

namespace tw { class ArchiveReader; class ArchiveWriter; }

class CDictionary {
public:
    static constexpr int32_t kMagicFirst = 0xD1C1;
    static constexpr int32_t kMagicSecond = 0xD1C2;

    CDictionary();
    virtual ~CDictionary();
    CDictionary(const CDictionary&) = delete;
    CDictionary& operator=(const CDictionary&) = delete;

    CWordStore wordStore;
    CImageCollection images;
    QString fileName;
    QString description;
    QString name;
    QString version = QStringLiteral("1.0");
    int loaded = 0;
    int secondFormat = 0;

    // Reads a dictionary file. 1 when the whole file was read. A file that cannot
    // be opened gives 0 silently; a wrong magic, a bad bucket block or a damaged
    // file gives 0 with a message (with damage, its text there instead, for a
    // caller that says it in a message of its own), and the dictionary keeps
    // what it held before.
    // A damaged picture (or one past the file's budget) costs only itself: it
    // loads as a placeholder kept as it was, and a message names it.
    //
    // What the dictionary holds after an existing file failed to load stands
    // in for that file (IsStandIn): it is never stored as the writer's. Each
    // Save reads that file again first; once it reads whole, what the writer
    // changed meanwhile (every head word whose entries differ from what the
    // dictionary held as read) is put on top of it, and the save goes on as
    // usual. A Load that reads a file whole in place of the dictionary's keeps
    // those changes on top of it too (also the changes of a dictionary that
    // keeps what it read, KeepChangesOnReload), and ends the stand-in.
    int Load(const QString& path, QString* damage = nullptr);
    // Reads a file whole in place of what the dictionary holds, as Load does,
    // for a holder that goes on with what it had when the file does not load
    // (the dictionary editor): then the dictionary is left exactly as it was
    // and stands in for nothing; the file is said as Load says it (one the
    // disk did not give stays claimed by that read). 1 when read whole.
    int LoadInstead(const QString& path);
    // Writes through a temporary file and a rename; 0 when the file could not
    // be written (the old file then being kept), or when the file the
    // dictionary stands in for still cannot be read whole: with error, the
    // reason there; without, said in a message.
    int Save(const QString& path, QString* error = nullptr);
    bool IsStandIn() const { return !m_standInFor.isEmpty(); }
    // The last Load could not get the file's bytes from the disk (as against
    // a file that was read and found damaged): what the reader says of it.
    bool ReadFailed() const { return m_readFailed; }
    // Its own read of the file at path could not get it from the disk, and
    // it has not read it whole since: it does not write over that file (Save
    // refuses, and so must a holder that writes it another way), even while
    // another reader holds the file's words.
    bool ReadOfFileFailed(const QString& path) const;
    // The writer changed the dictionary since it was last read or saved
    // (only known while it stands in, or keeps what it read).
    bool HasUnsavedChanges() const;
    // What a Load reads in place of this dictionary's words keeps this
    // dictionary's own changes on top of it: for one that several windows
    // share, whose additions are not all saved yet. Takes what it holds now
    // as read.
    void KeepChangesOnReload();

    // The file body. Read throws tw::ArchiveError on short input and returns
    // false on a wrong magic or a bad bucket block (message shown, or its text
    // put into *damage).
    void Write(tw::ArchiveWriter& ar);
    bool Read(tw::ArchiveReader& ar, const QString& archiveFileName, QString* damage = nullptr);

    int GetEntryCount() const { return wordStore.GetCount(); }
    int CompactEntries();
    // Adds a full-size copy of the picture to the dictionary's collection; its
    // id, or -1 (also when the file would have no room for it: FitsPictureBudget).
    int AddImage(const CISImageEx& image);
    int RemoveUnusedImages();
    // The text of the word's first entry (links not followed), or "".
    std::string GetEntryText(const std::string& word) const;

    // The look-up text of a word, grouped under its headings.
    std::string FormatWordEntries(const std::string& word, int posHint, std::string& tags, int wordLimit, int& cut) const;

    // Load of a copy that stands in for a file a failed Load left unread:
    // that file stays claimed, so that the stand-in never replaces it.
    int LoadStandIn(const QString& path);
    // The file a failed Load left unread stands for another too (a copy of
    // the writer's that would hide it): neither is written while it is held.
    void ClaimUnreadFor(const QString& other);

private:
    // What a dictionary held as read: for each head word (its bucket and
    // hash), a digest of its entries; sorted.
    using Digests = std::vector<std::pair<uint64_t, uint64_t>>;
    static Digests DigestsOf(const CWordStore& store);
    int LoadWhole(const QString& path, QString* damage = nullptr);
    // Reads bytes into fresh (whose version it keeps); false when damaged,
    // said (or put into *damage).
    static bool Parse(CDictionary& fresh, std::string_view bytes, const QString& path, QString* damage = nullptr);
    // Takes the words and fields of fresh, with this dictionary's changes
    // since it read m_asRead on top of them when it keeps them.
    void TakeOver(CDictionary& fresh);
    // Puts what the writer changed since m_asRead into target, word by word
    // (the pictures the writer's words show go with them: see CarryPictures):
    // for each head word whose entries changed, the words the writer added to
    // an entry of a kind join target's entry of that kind (an entry of a kind
    // target lacks comes as the writer made it), and only the words the writer
    // removed are taken out of it. Target's own words stay, and so do words
    // the writer left as read: words only in a stand-in are not stored.
    void PutChangesInto(CDictionary& target) const;
    // The numbers target gives the writer's pictures that go into it with
    // the words the writer added (the new pictures, and any other picture an
    // added word shows): one it holds already, pixel for pixel, keeps its
    // number there; any other is copied in under a new one. A picture past
    // target's budget is said, and its references name no picture (0).
    std::function<int(int)> CarryPictures(CDictionary& target) const;
    bool KeepsChanges() const { return m_keepChanges || IsStandIn(); }
    // Takes what the dictionary holds now as what it read.
    void NoteAsRead();
    // The file it stood in for was read whole (or is gone): no longer claimed.
    void EndStandIn();
    static std::unique_ptr<CWordStore> CopyOf(const CWordStore& store);

    QString m_standInFor;            // the file a failed Load left unread
    tw::UnreadFileClaim m_unreadFor; // the files the stand-in would hide (ClaimUnreadFor)
    bool m_keepChanges = false;
    bool m_hasAsRead = false;
    Digests m_asRead;
    std::unique_ptr<CWordStore> m_asReadEntries;   // the entries m_asRead digests
    QString m_nameAsRead, m_descriptionAsRead;
    std::vector<int> m_pictureIdsAsRead;           // sorted
    // The file whose whole words the dictionary holds (read whole, or written
    // by it since): another reader's failed read of it claims nothing.
    tw::WholeFileHold m_hold;
    bool m_readFailed = false;
    // The files this dictionary's own reads could not get from the disk, not
    // read whole since: it never writes over them, whoever else holds them.
    QStringList m_failedReads;
    void NoteRead(const QString& path, bool whole);
};

// Rewrites each "<#IMG:n>" of the text (any letter case) as "<#IMG:"
// renumber(n) ">"; false when the text holds none.
bool RenumberPictureReferences(std::string& text, const std::function<int(int)>& renumber);
// Whether two pictures of a dictionary show the same, pixel for pixel. A
// placeholder stands for a picture that was not opened: it is never the same
// as another picture. (The boards' undo compares pictures by SamePicture.)
bool SameDictionaryPicture(const CISImageEx& a, const CISImageEx& b);

std::string LimitCommaList(const std::string& text, int maximum);
std::string MakePossessiveList(const std::string& text);
uint32_t GetWordKindColor(int kind, uint32_t defaultColor);
uint32_t LightenColor(uint32_t colorref);
void SplitCommaListW(const std::string& text, QStringList& list);
