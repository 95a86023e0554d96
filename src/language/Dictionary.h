#pragma once
// A thesaurus, user or item dictionary in memory and its file (".dic",
// ".userdc", ".dcc"), and the look-up text built from it.
#include <cstdint>
#include <string>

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
    // file gives 0 with a message, and the dictionary keeps what it held before.
    // A damaged picture (or one past the file's budget) costs only itself: it
    // loads as a placeholder kept as it was, and a message names it. An
    // existing file that could not be read whole is not written over by any
    // save while this dictionary lives, or until it reads a file whole.
    int Load(const QString& path);
    // Writes through a temporary file and a rename; 0 (with a message) when the
    // file could not be written, the old file then being kept.
    int Save(const QString& path);

    // The file body. Read throws tw::ArchiveError on short input and returns
    // false on a wrong magic (message shown) or a bad bucket block.
    void Write(tw::ArchiveWriter& ar);
    bool Read(tw::ArchiveReader& ar, const QString& archiveFileName);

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

private:
    int LoadWhole(const QString& path);
    tw::UnreadFileClaim m_unread;   // the file a failed Load left unread
};

std::string LimitCommaList(const std::string& text, int maximum);
std::string MakePossessiveList(const std::string& text);
uint32_t GetWordKindColor(int kind, uint32_t defaultColor);
uint32_t LightenColor(uint32_t colorref);
void SplitCommaListW(const std::string& text, QStringList& list);
