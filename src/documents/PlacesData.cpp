/*
 * Keeps a place's texts, board, two lists and wordsheet together, and clears, stores, reads and
 * exports them as one record. The writing and the reading Serialize must name the same fields in
 * the same order, since the format carries no field names. Reading starts with Clear, so nothing
 * of the former place survives.
 */
#include "documents/PlacesData.h"

#include "documents/CharacterData.h"
#include "platform/Archive.h"

CPlacesData::CPlacesData()
{
    // The check below captures this object's address, which stays valid because the class cannot
    // be copied.
    ApplySheetRecordDefaults(m_board, m_sheet);
    // A picture added to the board or a list is checked against the whole file.
    const auto whole = [this] { return PicturePixels(); };
    m_board.filePicturePixels = whole;
    m_mood.filePicturePixels = whole;
    m_feels.filePicturePixels = whole;
}

uint64_t CPlacesData::PicturePixels() const
{
    return m_board.PicturePixels() + m_mood.PicturePixels() + m_feels.PicturePixels();
}

void CPlacesData::CollectPlaceholderNotes(QStringList& notes) const
{
    m_board.CollectPlaceholderNotes(notes);
    m_mood.CollectPlaceholderNotes(notes, QStringLiteral("the mood"));
    m_feels.CollectPlaceholderNotes(notes, QStringLiteral("the senses"));
}

CPlacesData::~CPlacesData() = default;

void CPlacesData::Clear()
{
    m_strDescription.clear();
    m_strName.clear();
    ClearSheetRecordBoard(m_board);
    m_mood.RemoveAll();
    m_feels.RemoveAll();
    // The undo step belongs to the lists just emptied and would bring the former place's items
    // back.
    m_lists.ClearUndo();
    m_sheet.RemoveAll();
}

void CPlacesData::Serialize(tw::ArchiveWriter& ar)
{
    ar.writeI32(kMagic);
    ar.writeString(m_strName);
    ar.writeString(m_strDescription);
    m_board.Serialize(ar);
    m_mood.Write(ar);
    m_feels.Write(ar);
    m_sheet.Serialize(ar);
    ar.writeU8(0);
    m_bModified = 0;
}

void CPlacesData::Serialize(tw::ArchiveReader& ar)
{
    // Cleared before the magic number is tested, so a stream with another number leaves an empty
    // record.
    Clear();
    if (ar.readI32() != kMagic)
        return;
    m_strName = ar.readString();
    m_strDescription = ar.readString();
    m_board.Serialize(ar);
    m_mood.Read(ar);
    m_feels.Read(ar);
    m_sheet.Serialize(ar);
    // Takes up the closing zero byte the writer adds, so the stream ends where the record does.
    ar.readU8();
    m_bModified = 0;
}

QString CPlacesData::ExportText() const
{
    QString out = QStringLiteral("<place name=\"") + m_strName + QStringLiteral("\">\n");
    // An empty text writes no element: a place with only a mood gives the name attribute and one
    // mood element.
    auto element = [&out](const char* tag, const QString& text) {
        if (text.isEmpty())
            return;
        const QString name = QString::fromLatin1(tag);
        out += QStringLiteral("  <") + name + QLatin1Char('>') + text + QStringLiteral("</") + name
               + QStringLiteral(">\n");
    };
    element("description", m_strDescription);
    element("mood", m_mood.GetItemsText());
    element("feels", m_feels.GetItemsText());
    out += QStringLiteral("</place>");
    return out;
}
