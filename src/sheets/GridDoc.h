/*
 * Passes storing, loading and the modified flag straight to the one grid it owns. Data() hands
 * that grid out by reference, and the document keeps no flag of its own, so an edit made through
 * the reference shows in IsModified(). The other overrides are constants the base class asks for.
 */
#pragma once
// The wordsheet document (".xbl"): a CGridData stored as the whole file.
#include "sheets/GridData.h"
#include "sheets/KindDocument.h"

class CGridDoc : public KindDocument {
public:
    static constexpr int kProjectKind = 15;

    int32_t FileMagic() const override { return CGridData::kMagic; }
    int ProjectKind() const override { return kProjectKind; }
    QString DefaultExtensionText() const override { return QStringLiteral("*.xbl"); }
    QString ExportDialogTitle() const override { return QStringLiteral("Export XBL"); }
    QString ExportFilter() const override { return QStringLiteral("Z-Avavo Wordsheet (*.xbl)|*.xbl||"); }

    void StoreRecord(tw::ArchiveWriter& ar) override { m_data.Serialize(ar); }
    void LoadRecord(tw::ArchiveReader& ar) override { m_data.Serialize(ar); }
    bool IsModified() const override { return m_data.IsModified(); }
    void SetModifiedFlag() override { m_data.SetModified(); }
    void ClearModifiedFlag() override { m_data.ClearModified(); }

    CGridData& Data() { return m_data; }

private:
    CGridData m_data;
};
