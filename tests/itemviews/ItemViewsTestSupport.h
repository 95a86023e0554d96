#pragma once
// Shared pieces of the item view tests: a fixed-pitch text measure (7 pixels
// a character, "&" not counted where it marks a mnemonic), pictures of a
// given size, and the data folders moved into a temporary folder.
#include <QDir>
#include <QString>
#include <QStringList>

#include "core/UserDiffData.h"
#include "imaging/ISImageEx.h"
#include "itemviews/ItemCanvas.h"
#include "language/Dictionary.h"
#include "support/TestSupport.h"

namespace itemviews_test {

inline int fixedMeasure(const QString& text, tw::CloudShape::Font, bool mnemonic)
{
    if (!mnemonic)
        return 7 * int(text.size());
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        ++n;
    }
    return 7 * n;
}

inline void makePicture(CISImageEx& img, int w, int h, uint32_t colorref = 0x3366CC)
{
    img.Create(unsigned(w), unsigned(h), 24);
    img.Fill(colorref);
}

// The texts of a head word's entries, in store order.
inline QStringList entriesOf(CDictionary& d, const char* word)
{
    QStringList out;
    for (DictionaryEntry* e = d.wordStore.FindEntry(word); e; e = d.wordStore.FindNextEntry())
        out << QString::fromStdString(e->GetText());
    return out;
}

// Where the render sheets go: TW_ITEMVIEW_SHEETS, else a folder removed at the end of the run.
inline QString sheetFolder()
{
    const QString env = qEnvironmentVariable("TW_ITEMVIEW_SHEETS");
    static twtest::TempDir fallback;
    const QString dir = env.isEmpty() ? fallback.path() : env;
    QDir().mkpath(dir);
    return dir;
}

// Points the user and shipped data folders at a temporary folder for a test.
class DataFolders {
public:
    DataFolders()
    {
        CUserDiffData::SetDocumentsRootForTesting(dir.file("docs"));
        CUserDiffData::SetProgramFolderForTesting(dir.file("program"));
    }
    ~DataFolders()
    {
        CUserDiffData::SetDocumentsRootForTesting(QString());
        CUserDiffData::SetProgramFolderForTesting(QString());
    }
    QString userFolder(const QString& sub) const { return dir.file("docs/Tamblewick/" + sub); }
    QString shippedFolder(const QString& sub) const { return dir.file("program/" + sub); }
    twtest::TempDir dir;
};

} // namespace itemviews_test
