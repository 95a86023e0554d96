#include "documents/PlannerData.h"

#include <algorithm>
#include <cmath>

#include "items/TraitsItemList.h"
#include "platform/Archive.h"

// --- items -----------------------------------------------------------------------------

void CPlannerItem::CopyFrom(const CPlannerItem& other)
{
    if (&other == this)
        return;
    m_nTargetType = other.m_nTargetType;
    m_strTarget = other.m_strTarget;
    m_picture.Free();
    if (!other.m_picture.IsEmpty())
        m_picture.Copy(other.m_picture);
    m_nRowLock = other.m_nRowLock;
    m_nRow = other.m_nRow;
    m_dStart = other.m_dStart;
    m_dEnd = other.m_dEnd;
    m_strCaption = other.m_strCaption;
    m_strDescription = other.m_strDescription;
    m_nConnection = other.m_nConnection;
    m_nId = other.m_nId;
    m_crColor = other.m_crColor;
    m_nKind = other.m_nKind;
    m_nColorTag = other.m_nColorTag;
    m_nLinkKind = other.m_nLinkKind;
    m_nLinkId = other.m_nLinkId;
}

void CPlannerItem::Serialize(tw::ArchiveWriter& ar) const
{
    ar.writeI32(m_nRow);
    ar.writeDouble(m_dStart);
    ar.writeDouble(m_dEnd);
    ar.writeString(m_strCaption);
    ar.writeString(m_strDescription);
    ar.writeU32(m_crColor);
    ar.writeI32(m_nRowLock);
    ar.writeI32(m_nConnection);
    ar.writeI32(m_nId);
    ar.writeI32(m_nKind);
    ar.writeI32(m_nLinkKind);
    ar.writeI32(m_nLinkId);
    ar.writeI32(m_nColorTag);
    ar.writeI32(m_nTargetType);
    ar.writeString(m_strTarget);
    m_picture.Serialize(ar);
    ar.writeU8(0);
}

void CPlannerItem::Serialize(tw::ArchiveReader& ar)
{
    m_nRow = ar.readI32();
    m_dStart = ar.readDouble();
    m_dEnd = ar.readDouble();
    m_strCaption = ar.readString();
    m_strDescription = ar.readString();
    m_crColor = ar.readU32();
    m_nRowLock = ar.readI32();
    m_nConnection = ar.readI32();
    m_nId = ar.readI32();
    m_nKind = ar.readI32();
    m_nLinkKind = ar.readI32();
    m_nLinkId = ar.readI32();
    m_nColorTag = ar.readI32();
    m_nTargetType = ar.readI32();
    m_strTarget = ar.readString();
    m_picture.Serialize(ar);
    ar.readU8();
}

// --- the planner ---------------------------------------------------------------------------

int CPlannerData::FindById(int32_t id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_items[size_t(i)]->m_nId == id)
            return i;
    return -1;
}

int CPlannerData::Columns() const
{
    if (m_nType == 1)
        return std::max(0, m_nDays);
    const int64_t columns = (int64_t(std::max(0, m_nLength)) + 1) * 7;
    return int(std::min<int64_t>(columns, 1 << 24));
}

CPlannerItem* CPlannerData::AddItem(uint32_t color, double start, double end, int32_t row, int32_t kind)
{
    auto item = std::make_unique<CPlannerItem>();
    item->m_crColor = color;
    item->m_dStart = start;
    item->m_dEnd = end;
    item->m_nRow = row;
    item->m_nKind = kind;
    item->m_nId = m_nNextId++;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void CPlannerData::UpdateLinkedItems(const TraitsItemList& links)
{
    for (auto& item : m_items) {
        if (item->m_nLinkId == 0)
            continue;
        const auto match = std::find_if(links.items.begin(), links.items.end(),
                                        [&item](const TraitsItem& l) { return l.linkId == item->m_nLinkId; });
        if (match == links.items.end() || match->text.isEmpty())
            continue;
        item->m_strCaption = match->text;
        if (match->colorTag != 0)
            item->m_crColor = match->color;
        item->m_nColorTag = match->colorTag;
        item->m_nLinkKind = match->kind;
    }
}

void CPlannerData::RemoveAll()
{
    m_items.clear();
    m_laneLabels.clear();
    m_laneRows.clear();
}

QString CPlannerData::LaneLabel(int row) const
{
    for (size_t i = 0; i < m_laneRows.size(); ++i)
        if (int64_t(m_laneRows[i]) == row)
            return m_laneLabels[i];
    return {};
}

void CPlannerData::SetLaneLabel(int row, const QString& text)
{
    for (size_t i = 0; i < m_laneRows.size(); ++i) {
        if (int64_t(m_laneRows[i]) == row) {
            m_laneLabels[i] = text;
            return;
        }
    }
    m_laneLabels.push_back(text);
    m_laneRows.push_back(uint32_t(row));
}

void CPlannerData::Serialize(tw::ArchiveWriter& ar)
{
    ar.writeI32(kMagic);
    ar.writeString(m_strTitle);
    ar.writeI32(m_nStartDay);
    ar.writeI32(m_nStartMonth);
    ar.writeI32(m_nStartYear);
    ar.writeI32(m_nDays);
    ar.writeI32(m_nWeekStart);
    ar.writeI32(GetCount());
    for (const auto& item : m_items)
        item->Serialize(ar);
    ar.writeI32(int32_t(m_laneLabels.size()));
    for (size_t i = 0; i < m_laneLabels.size(); ++i) {
        ar.writeString(m_laneLabels[i]);
        ar.writeU32(m_laneRows[i]);
    }
    ar.writeDouble(m_dScale);
    ar.writeI32(m_nReserved);
    ar.writeI32(m_nType);
    ar.writeI32(m_nLength);
    ar.writeString(m_strUnit);
    ar.writeU32(m_crTint);
    ar.writeI32(m_nNextId);
    ar.writeU8(0);
    m_bModified = 0;
}

void CPlannerData::Serialize(tw::ArchiveReader& ar)
{
    RemoveAll();
    if (ar.readI32() != kMagic)
        return;
    m_strTitle = ar.readString();
    m_nStartDay = ar.readI32();
    m_nStartMonth = ar.readI32();
    m_nStartYear = ar.readI32();
    m_nDays = std::max(0, ar.readI32());
    m_nWeekStart = ar.readI32();
    const int32_t count = ar.readI32();
    if (count < 0)
        throw tw::ArchiveError("negative item count");
    ar.checkCount(uint64_t(count), kMinItemBytes);
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<CPlannerItem>();
        item->Serialize(ar);
        m_items.push_back(std::move(item));
    }
    const int32_t labels = ar.readI32();
    if (labels < 0)
        throw tw::ArchiveError("negative lane label count");
    ar.checkCount(uint64_t(labels), 5);
    for (int32_t i = 0; i < labels; ++i) {
        QString text = ar.readString();
        const uint32_t row = ar.readU32();
        m_laneLabels.push_back(std::move(text));
        m_laneRows.push_back(row);
    }
    const double scale = ar.readDouble();
    m_dScale = std::isnan(scale) ? 1.0 : std::clamp(scale, kMinScale, kMaxScale);
    m_nReserved = ar.readI32();
    m_nType = ar.readI32();
    m_nLength = std::max(0, ar.readI32());
    m_strUnit = ar.readString();
    m_crTint = ar.readU32();
    m_nNextId = ar.readI32();
    ar.readU8();
    m_bModified = 0;
}

uint32_t PlannerPaletteColor(int itemCount)
{
    return kPaletteColors14[((itemCount % 14) + 14) % 14];
}

PlannerClipboard& plannerClipboard()
{
    static PlannerClipboard buffer;
    return buffer;
}
