/*
 * Plugs the planner data into the document shared by the sheet kinds, so that loading, storing and
 * the modified state all act on the one planner held here.
 */
#pragma once
// The timeline document (".tml", kind 8): its planner stored as the whole file.
#include "documents/PlannerData.h"
#include "sheets/KindDocument.h"

class CTimelineDoc : public KindDocument {
public:
    static constexpr int kProjectKind = 8;
    int32_t FileMagic() const override { return CPlannerData::kMagic; }
    int ProjectKind() const override { return kProjectKind; }
    QString DefaultExtensionText() const override { return QStringLiteral("*.tml"); }
    QString ExportDialogTitle() const override { return QStringLiteral("Export TML"); }
    QString ExportFilter() const override { return QStringLiteral("Timeline (*.tml)|*.tml||"); }
    // Storing and loading call the same Serialize; the archive's type picks the direction.
    void StoreRecord(tw::ArchiveWriter& ar) override { m_planner.Serialize(ar); }
    void LoadRecord(tw::ArchiveReader& ar) override { m_planner.Serialize(ar); }
    // The flag is the planner's own field, so a change that marks the planner directly shows here
    // without SetModifiedFlag.
    bool IsModified() const override { return m_planner.m_bModified != 0; }
    void SetModifiedFlag() override { m_planner.m_bModified = 1; }
    void ClearModifiedFlag() override { m_planner.m_bModified = 0; }
    QStringList PlaceholderNotes() const override
    {
        QStringList notes;
        m_planner.CollectPlaceholderNotes(notes);
        return notes;
    }
    CPlannerData& Planner() { return m_planner; }

private:
    CPlannerData m_planner;
};
