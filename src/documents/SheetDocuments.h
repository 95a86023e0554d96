#pragma once
// The documents of the image board (".img", kind 3), character (".chr",
// kind 6) and place (".plc", kind 12): each stores its record as the whole
// file through the shared document of the sheet kinds. Also the reading of
// character and place files as text for the AI context. No windows.
#include <memory>

#include "documents/CharacterData.h"
#include "documents/ImageBoardData.h"
#include "documents/PlacesData.h"
#include "sheets/KindDocument.h"

class CImageDoc : public KindDocument {
public:
    static constexpr int kProjectKind = 3;
    int32_t FileMagic() const override { return CImageBoardData::kMagic; }
    int ProjectKind() const override { return kProjectKind; }
    QString DefaultExtensionText() const override { return QStringLiteral("*.img"); }
    QString ExportDialogTitle() const override { return QStringLiteral("Export Image Board IMG"); }
    QString ExportFilter() const override { return QStringLiteral("Image Board (*.img)|*.img||"); }
    void StoreRecord(tw::ArchiveWriter& ar) override { m_board.Serialize(ar); }
    void LoadRecord(tw::ArchiveReader& ar) override { m_board.Serialize(ar); }
    bool IsModified() const override { return m_board.m_bModified != 0; }
    void SetModifiedFlag() override { m_board.m_bModified = 1; }
    void ClearModifiedFlag() override { m_board.m_bModified = 0; }
    QStringList PlaceholderNotes() const override
    {
        QStringList notes;
        m_board.CollectPlaceholderNotes(notes);
        return notes;
    }
    CImageBoardData& Board() { return m_board; }

private:
    CImageBoardData m_board;
};

class CCharacterDoc : public KindDocument {
public:
    static constexpr int kProjectKind = 6;
    int32_t FileMagic() const override { return CCharacterData::kMagic; }
    int ProjectKind() const override { return kProjectKind; }
    QString DefaultExtensionText() const override { return QStringLiteral("*.chr"); }
    QString ExportDialogTitle() const override { return QStringLiteral("Export CHR"); }
    QString ExportFilter() const override { return QStringLiteral("Character (*.chr)|*.chr||"); }
    void StoreRecord(tw::ArchiveWriter& ar) override { m_data.Serialize(ar); }
    void LoadRecord(tw::ArchiveReader& ar) override { m_data.Serialize(ar); }
    bool IsModified() const override
    {
        return m_data.m_board.m_bModified || m_data.m_sheet.IsModified() || m_data.m_bModified;
    }
    void SetModifiedFlag() override { m_data.m_bModified = 1; }
    void ClearModifiedFlag() override
    {
        m_data.m_board.m_bModified = 0;
        m_data.m_sheet.ClearModified();
        m_data.m_bModified = 0;
    }
    QStringList PlaceholderNotes() const override
    {
        QStringList notes;
        m_data.CollectPlaceholderNotes(notes);
        return notes;
    }
    CCharacterData& Data() { return m_data; }

private:
    CCharacterData m_data;
};

class CPlacesDoc : public KindDocument {
public:
    static constexpr int kProjectKind = 12;
    int32_t FileMagic() const override { return CPlacesData::kMagic; }
    int ProjectKind() const override { return kProjectKind; }
    QString DefaultExtensionText() const override { return QStringLiteral("*.plc"); }
    QString ExportDialogTitle() const override { return QStringLiteral("Export PLC"); }
    QString ExportFilter() const override { return QStringLiteral("Settings and Places (*.plc)|*.plc||"); }
    void StoreRecord(tw::ArchiveWriter& ar) override { m_data.Serialize(ar); }
    void LoadRecord(tw::ArchiveReader& ar) override { m_data.Serialize(ar); }
    bool IsModified() const override
    {
        return m_data.m_board.m_bModified || m_data.m_sheet.IsModified() || m_data.m_bModified;
    }
    void SetModifiedFlag() override { m_data.m_bModified = 1; }
    void ClearModifiedFlag() override
    {
        m_data.m_board.m_bModified = 0;
        m_data.m_sheet.ClearModified();
        m_data.m_bModified = 0;
    }
    QStringList PlaceholderNotes() const override
    {
        QStringList notes;
        m_data.CollectPlaceholderNotes(notes);
        return notes;
    }
    CPlacesData& Data() { return m_data; }

private:
    CPlacesData m_data;
};

// The text block of a character (kind 6) or place (kind 12) file; "" when the
// file cannot be read or is damaged, and for other kinds. A file of another
// magic gives the empty record's block.
QString ReadSheetRecordText(int kind, const QString& path);
// The same from the file's bytes.
QString SheetRecordTextFromBytes(int kind, std::shared_ptr<const std::string> bytes);
