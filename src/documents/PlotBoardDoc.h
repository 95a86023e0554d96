/*
 * Adapts the board's data to the shared sheet document by forwarding to one CPlotBoardData member.
 * The modified mark lives in that board, so a change made on the canvas and the document's own
 * question about it use the same field. The view binds its canvas to Board(), and that pointer is
 * good only as long as this document exists.
 */
#pragma once
// The plot board document (".plb", kind 16): the board stored as the whole
// file through the shared document of the sheet kinds. No windows.
#include "documents/PlotBoardData.h"
#include "sheets/KindDocument.h"

class CPlotBoardDoc : public KindDocument {
public:
    static constexpr int kProjectKind = 16;
    int32_t FileMagic() const override { return CPlotBoardData::kMagic; }
    int ProjectKind() const override { return kProjectKind; }
    QString DefaultExtensionText() const override { return QStringLiteral("*.plb"); }
    QString ExportDialogTitle() const override { return QStringLiteral("Export PLB"); }
    QString ExportFilter() const override { return QStringLiteral("Plot Board (*.plb)|*.plb||"); }
    // Storing and loading both go through Serialize(); the archive type picks the direction.
    void StoreRecord(tw::ArchiveWriter& ar) override { m_board.Serialize(ar); }
    void LoadRecord(tw::ArchiveReader& ar) override { m_board.Serialize(ar); }
    bool IsModified() const override { return m_board.modified != 0; }
    void SetModifiedFlag() override { m_board.modified = 1; }
    void ClearModifiedFlag() override { m_board.modified = 0; }
    QStringList PlaceholderNotes() const override
    {
        QStringList notes;
        m_board.CollectPlaceholderNotes(notes);
        return notes;
    }
    CPlotBoardData& Board() { return m_board; }

private:
    CPlotBoardData m_board;
};
