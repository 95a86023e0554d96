#pragma once
// The whole content of a character sheet (".chr"): name, other names,
// description, the page the form shows, a photo wall, five trait lists and a
// wordsheet. The document stores it as its file; the AI context and "Copy
// Card to Clipboard" read it as a tagged text block (ExportText). No windows.
#include <cstdint>

#include <QString>

#include "documents/ImageBoardData.h"
#include "documents/RecordLists.h"
#include "items/TraitsItemList.h"
#include "sheets/GridData.h"

namespace tw { class ArchiveReader; class ArchiveWriter; }

// The board and sheet defaults of the character and place sheets.
void ApplySheetRecordDefaults(CImageBoardData& board, CGridData& sheet);
// Empties a board and gives it the sheets' plain background again.
void ClearSheetRecordBoard(CImageBoardData& board);

class CCharacterData {
public:
    static constexpr int32_t kMagic = 23232;
    static constexpr int kSheetRows = 51;

    CCharacterData();
    ~CCharacterData();
    CCharacterData(const CCharacterData&) = delete;
    CCharacterData& operator=(const CCharacterData&) = delete;

    int32_t m_bModified = 0;
    QString m_strName;
    QString m_strOtherNames;
    QString m_strDescription;
    int32_t m_nPage = 0;   // 0 the "Text" page, 1 the "Wordsheet" page
    CImageBoardData m_board;
    TraitsItemList m_archetype;
    TraitsItemList m_traits;
    TraitsItemList m_physical;
    TraitsItemList m_custom;
    TraitsItemList m_personality;
    CGridData m_sheet;
    // The five lists' one level of undo.
    RecordLists m_lists{{&m_archetype, &m_traits, &m_personality, &m_physical, &m_custom}, m_bModified};

    // Empties the strings, the board, the lists (and their undo) and the
    // sheet; the page and the modified flag stay.
    void Clear();
    void Serialize(tw::ArchiveWriter& ar);
    // A wrong magic leaves the record cleared and reads nothing more; a short
    // or damaged body throws tw::ArchiveError (the record partly loaded).
    void Serialize(tw::ArchiveReader& ar);
    QString ExportText() const;

    // The pictures the file stores: the pixels they take when read back (what
    // an added picture is checked against), and a note naming each one kept
    // as a placeholder.
    uint64_t PicturePixels() const;
    void CollectPlaceholderNotes(QStringList& notes) const;
};
