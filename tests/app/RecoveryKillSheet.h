#pragma once
// The wordsheet content of one round of the kill test: every cell carries the
// round's number, so a file that mixed two rounds is recognised.
#include <string>

#include <QString>

#include "platform/Archive.h"
#include "sheets/GridDoc.h"

namespace killtest {

inline void FillSheet(CGridData& data, int round)
{
    data.SetCellText(1, 50, QStringLiteral("round %1").arg(round));
    // Enough text that a write takes a while and a kill lands inside it.
    const QString text = QString(4000, QChar(u'a' + round % 26)) + QString::number(round);
    for (int row = 1; row <= 40; ++row)
        data.SetCellText(1 + row % 5, row, text);
    data.SetModified();
}

inline std::string SheetBytes(int round)
{
    CGridDoc doc;
    FillSheet(doc.Data(), round);
    tw::ArchiveWriter ar;
    doc.StoreRecord(ar);
    return ar.take();
}

// The round a sheet says it is of (-1 for none).
inline int RoundOf(CGridData& data)
{
    CGridCell* cell = data.FindCell(1, 50);
    if (!cell || !cell->m_strText.startsWith(QStringLiteral("round ")))
        return -1;
    return cell->m_strText.mid(6).toInt();
}

} // namespace killtest
