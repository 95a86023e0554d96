/*
 * Keeps, clears, stores and exports the record of a character sheet. The constructor sets the
 * board and sheet defaults and gives the board and the five lists one common pixel count, so that
 * each checks a new picture against the whole record. The two Serialize methods mirror each other
 * field by field, and reading starts with Clear. ExportText builds the tagged text from the
 * strings and lists, leaving out the board and the wordsheet.
 */
#include "documents/CharacterData.h"

#include "platform/Archive.h"

void ApplySheetRecordDefaults(CImageBoardData& board, CGridData& sheet)
{
    board.m_bCorkboard = 0;
    board.m_crBackground = 0x4B3E33;
    board.m_nRefWidth = 400;
    // The strings carry a reference width of their own, 1200 by default, so it is set along with
    // the board's.
    board.m_ropes.m_nRefWidth = 400;
    board.m_nDefaultBorderStyle = 0;
    board.m_strLabelPlaceholder.clear();
    sheet.m_nRowCount = CCharacterData::kSheetRows;
    // CCharacterView::ImportTemplate passes this count on when it reads a template.
    sheet.m_nInitialRowCount = CCharacterData::kSheetRows;
}

void ClearSheetRecordBoard(CImageBoardData& board)
{
    board.RemoveAll();
    board.m_bCorkboard = 0;
    board.m_crBackground = 0x4B3E33;
}

CCharacterData::CCharacterData()
{
    ApplySheetRecordDefaults(m_board, m_sheet);
    // A picture added to the board or a list is checked against the whole file.
    const auto whole = [this] { return PicturePixels(); };
    // The callback holds this, which stays valid because the record can be neither copied nor
    // assigned.
    m_board.filePicturePixels = whole;
    for (TraitsItemList* list : {&m_archetype, &m_traits, &m_personality, &m_physical, &m_custom})
        list->filePicturePixels = whole;
}

uint64_t CCharacterData::PicturePixels() const
{
    return m_board.PicturePixels() + m_archetype.PicturePixels() + m_traits.PicturePixels() +
           m_personality.PicturePixels() + m_physical.PicturePixels() + m_custom.PicturePixels();
}

void CCharacterData::CollectPlaceholderNotes(QStringList& notes) const
{
    m_board.CollectPlaceholderNotes(notes);
    m_archetype.CollectPlaceholderNotes(notes, QStringLiteral("the archetypes"));
    m_traits.CollectPlaceholderNotes(notes, QStringLiteral("the traits"));
    m_personality.CollectPlaceholderNotes(notes, QStringLiteral("the personality"));
    m_physical.CollectPlaceholderNotes(notes, QStringLiteral("the physical traits"));
    m_custom.CollectPlaceholderNotes(notes, QStringLiteral("the custom traits"));
}

CCharacterData::~CCharacterData() = default;

void CCharacterData::Clear()
{
    m_strDescription.clear();
    m_strName.clear();
    m_strOtherNames.clear();
    ClearSheetRecordBoard(m_board);
    m_archetype.RemoveAll();
    m_traits.RemoveAll();
    m_physical.RemoveAll();
    m_custom.RemoveAll();
    m_personality.RemoveAll();
    // An undo step kept here could bring lists of the old record back into the next one.
    m_lists.ClearUndo();
    m_sheet.RemoveAll();
}

void CCharacterData::Serialize(tw::ArchiveWriter& ar)
{
    // The order of these writes is the file format; a change here needs the same change in the
    // reader below.
    ar.writeI32(kMagic);
    ar.writeString(m_strName);
    ar.writeString(m_strOtherNames);
    ar.writeString(m_strDescription);
    m_board.Serialize(ar);
    m_archetype.Write(ar);
    m_traits.Write(ar);
    m_personality.Write(ar);
    m_physical.Write(ar);
    m_custom.Write(ar);
    m_sheet.Serialize(ar);
    ar.writeI32(m_nPage);
    ar.writeU8(0);
    // The flag falls as soon as the record is in the archive, before the caller has stored the
    // data anywhere.
    m_bModified = 0;
}

void CCharacterData::Serialize(tw::ArchiveReader& ar)
{
    Clear();
    if (ar.readI32() != kMagic)
        return;
    m_strName = ar.readString();
    m_strOtherNames = ar.readString();
    m_strDescription = ar.readString();
    m_board.Serialize(ar);
    m_archetype.Read(ar);
    m_traits.Read(ar);
    m_personality.Read(ar);
    m_physical.Read(ar);
    m_custom.Read(ar);
    m_sheet.Serialize(ar);
    m_nPage = ar.readI32();
    // Takes the closing byte that the writer sets to 0; its value is not used.
    ar.readU8();
    m_bModified = 0;
}

QString CCharacterData::ExportText() const
{
    QString out = QStringLiteral("<character name=\"") + m_strName + QLatin1Char(' ') + m_strOtherNames
                  + QStringLiteral("\">\n");
    auto element = [&out](const char* tag, const QString& text) {
        // An empty text leaves its element out altogether, so the card shows just the fields that
        // were filled in.
        if (text.isEmpty())
            return;
        const QString name = QString::fromLatin1(tag);
        out += QStringLiteral("  <") + name + QLatin1Char('>') + text + QStringLiteral("</") + name
               + QStringLiteral(">\n");
    };
    element("description", m_strDescription);
    element("archetype", m_archetype.GetItemsText());
    element("traits", m_traits.GetItemsText());
    element("personality", m_personality.GetItemsText());
    element("physical_features", m_physical.GetItemsText());
    element("misc", m_custom.GetItemsText());
    out += QStringLiteral("</character>");
    return out;
}
