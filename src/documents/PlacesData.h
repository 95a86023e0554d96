#pragma once
// The whole content of a place sheet (".plc"): name, description, a photo
// wall, the mood and sensory lists and a wordsheet; the smaller twin of the
// character sheet, sharing its magic number. No windows.
#include <cstdint>

#include <QString>

#include "documents/ImageBoardData.h"
#include "documents/RecordLists.h"
#include "items/TraitsItemList.h"
#include "sheets/GridData.h"

namespace tw { class ArchiveReader; class ArchiveWriter; }

class CPlacesData {
public:
    static constexpr int32_t kMagic = 23232;

    CPlacesData();
    ~CPlacesData();
    CPlacesData(const CPlacesData&) = delete;
    CPlacesData& operator=(const CPlacesData&) = delete;

    int32_t m_bModified = 0;
    QString m_strName;
    QString m_strDescription;
    CImageBoardData m_board;
    TraitsItemList m_mood;
    TraitsItemList m_feels;
    CGridData m_sheet;
    // The two lists' one level of undo.
    RecordLists m_lists{{&m_mood, &m_feels}, m_bModified};

    void Clear();
    void Serialize(tw::ArchiveWriter& ar);
    void Serialize(tw::ArchiveReader& ar);
    QString ExportText() const;

    // The pictures the file stores: the pixels they take when read back (what
    // an added picture is checked against), and a note naming each one kept
    // as a placeholder.
    uint64_t PicturePixels() const;
    void CollectPlaceholderNotes(QStringList& notes) const;
};
