/*
 * Turns a flat array of project records, in which a folder is followed by its items, into the rows
 * a tree shows, and mouse input on those rows into selection, folding, moves and notifications.
 * RebuildItems makes the rows from the open flags of the records; SetFolderExpanded only marks
 * them stale, while MoveItem rebuilds at once. A press, its moves and the release share the press,
 * drag and drop rows, so they must arrive in that order. Rows are raw pointers, into the array or
 * to the Add New records owned here.
 */
#include "navigation/ProjectTreeRows.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Folder kinds whose expanded folder ends with an "<Add New>" row.
bool offersAddNew(int kind)
{
    switch (kind) {
    case 15: case 16: case 6: case 12: case 7: case 3: case 8: case 17: case 2:
        return true;
    default:
        return false;
    }
}

} // namespace

ProjectTreeRows::ProjectTreeRows() : m_ownEmpty(std::make_unique<ProjectItemArray>())
{
    m_Items = m_ownEmpty.get();
}

ProjectTreeRows::~ProjectTreeRows() = default;

void ProjectTreeRows::SetItems(ProjectItemArray* items)
{
    // The rows point into the former array, so they go before the switch.
    EmptyRows();
    m_Items = items ? items : m_ownEmpty.get();
    m_RebuildNeeded = true;
}

void ProjectTreeRows::SetMenuFontHeight(int height)
{
    const int h = std::abs(height);
    m_FontSize = std::max(10, h * 110 / 96);
    m_RowHeight = std::max(18, h * 190 / 96);
}

void ProjectTreeRows::EmptyRows()
{
    m_Rows.clear();
    m_rowInBin.clear();
    m_AddNewRows.clear();
    m_RebuildNeeded = true;
}

// Walks the array once, closing the word sum of a folder when the next one begins. Items of closed
// folders get no row but still count: a folder with items of 300 and 450 words gets 750 either
// way. pending stays set from a folder until its Add New row is made.
void ProjectTreeRows::RebuildItems()
{
    EmptyRows();
    if (!m_Items)
        return;
    ProjectItemArray& items = *m_Items;
    const int n = items.GetSize();
    ProjectItem* current = nullptr;
    int sum = 0;
    bool pending = false;
    for (int i = 0; i < n; ++i) {
        ProjectItem* rec = items.GetAt(i);
        if (!rec)
            continue;
        rec->changed = 0;
        // Taken from the folder before this record, so it is right for items; a folder uses its
        // own kind.
        const bool inBin = current && current->kind == 9;
        if (rec->isFolder) {
            m_Rows.push_back(rec);
            m_rowInBin.push_back(rec->kind == 9);
            if (current)
                current->wordCount = sum;
            current = rec;
            sum = 0;
            pending = true;
        } else {
            if (rec->open) {
                m_Rows.push_back(rec);
                m_rowInBin.push_back(inBin);
            }
            sum += rec->wordCount;
            if (!pending)
                continue;
        }
        // The row goes where the next record is a folder, which also covers a folder without
        // items. The last folder of the array therefore gets none.
        if (i == n - 1 || !current)
            continue;
        const ProjectItem* next = items.GetAt(i + 1);
        if (next && next->isFolder && current->open && offersAddNew(current->kind)) {
            auto row = std::make_unique<ProjectItem>();
            row->icon = kAddNewIcon;
            row->isFolder = 0;
            row->open = 1;
            row->title = QStringLiteral("<Add New>");
            row->kind = current->kind;
            row->revision = current->id;   // the folder's id, on these records only
            // A fresh id on every rebuild, so the id of such a row must not be kept across one.
            row->id = items.m_NextId++;
            m_Rows.push_back(row.get());
            m_rowInBin.push_back(false);
            m_AddNewRows.push_back(std::move(row));
            pending = false;
        }
    }
    if (current)
        current->wordCount = sum;
    items.m_Modified = 0;
    m_RebuildNeeded = false;
}

void ProjectTreeRows::RebuildIfNeeded()
{
    if (m_RebuildNeeded || (m_Items && m_Items->m_Modified))
        RebuildItems();
}

ProjectItem* ProjectTreeRows::RowRecord(int row) const
{
    return row >= 0 && row < RowCount() ? m_Rows[size_t(row)] : nullptr;
}

bool ProjectTreeRows::RowIsAddNew(int row) const
{
    const ProjectItem* rec = RowRecord(row);
    // The icon alone does not prove it; the record must be one made by the last rebuild.
    return rec && !rec->isFolder && rec->icon == kAddNewIcon
        && std::any_of(m_AddNewRows.begin(), m_AddNewRows.end(), [rec](const auto& p) { return p.get() == rec; });
}

bool ProjectTreeRows::RowInBin(int row) const
{
    return row >= 0 && row < int(m_rowInBin.size()) && m_rowInBin[size_t(row)];
}

const ProjectItem* ProjectTreeRows::FindAddNewRow(int id) const
{
    for (const auto& p : m_AddNewRows)
        if (p->id == id)
            return p.get();
    return nullptr;
}

// An unknown id leaves the selection as it is. The folder of the item is opened so that the next
// rebuild gives it a row.
void ProjectTreeRows::SelectItem(int id)
{
    ProjectItem* rec = m_Items ? m_Items->FindById(id) : nullptr;
    if (!rec)
        return;
    m_SelectedId = id;
    m_SelectedIsFolder = rec->isFolder ? 1 : 0;
    m_SelectedIsAddNew = 0;
    SetFolderExpanded(rec, 1);
}

// Takes a folder or an item in it. The flag goes to the folder and its items alike, because
// RebuildItems looks at the open flag of the item, not of its folder, to give it a row. An Add New
// record is not in the array and changes nothing.
void ProjectTreeRows::SetFolderExpanded(ProjectItem* record, int value)
{
    if (!m_Items || !record)
        return;
    const int index = m_Items->IndexOf(record);
    if (index < 0)
        return;
    const int folder = m_Items->FolderIndexOf(index);
    if (folder < 0)
        return;   // before every folder
    m_Items->GetAt(folder)->open = value;
    const int end = m_Items->EndOfFolder(folder);
    for (int i = folder + 1; i < end; ++i)
        m_Items->GetAt(i)->open = value;
    m_RebuildNeeded = true;
}

// May give a row past the last one, for which RowRecord returns null. With rows of 31 and an
// offset of -62, y 10 is row 2 (72 / 31).
int ProjectTreeRows::HitTestRow(QPoint pt) const
{
    const int y = pt.y() - m_ScrollOffset;
    if (y < 0)
        return -1;
    return y / m_RowHeight;
}

void ProjectTreeRows::MoveItem(int id, int n)
{
    if (!m_Items || n < 0)
        return;
    ProjectItem* moved = nullptr;
    for (int i = 0; i < m_Items->GetSize(); ++i) {
        ProjectItem* rec = m_Items->GetAt(i);
        if (!rec->isFolder && rec->id == id && i != n) {
            moved = rec;
            m_Items->MoveRecord(i, n);
            break;
        }
    }
    // Run after the move, so it opens the folder the record now lies in.
    if (moved)
        SetFolderExpanded(moved, 1);
    RebuildItems();
}

QString ProjectTreeRows::GetItemTitle(int id) const
{
    const ProjectItem* rec = m_Items ? m_Items->FindById(id) : nullptr;
    return rec ? rec->title : QString();
}

void ProjectTreeRows::SetClientHeight(int height)
{
    m_ClientHeight = height;
    ClampOffset();
}

int ProjectTreeRows::ScrollRange() const
{
    // Leaves one empty row at the end: 20 rows of 31 in a height of 310 give -341.
    return m_ClientHeight - (RowCount() + 1) * m_RowHeight;
}

void ProjectTreeRows::ClampOffset()
{
    m_ScrollOffset = std::min(0, std::max(m_ScrollOffset, ScrollRange()));
}

QRect ProjectTreeRows::RowRect(int row, int clientWidth) const
{
    return QRect(0, row * m_RowHeight + m_ScrollOffset, clientWidth, m_RowHeight + 1);
}

void ProjectTreeRows::Wheel(int delta)
{
    if (delta > 0)
        m_ScrollOffset += m_RowHeight;
    else if (delta < 0)
        m_ScrollOffset -= m_RowHeight;
    ClampOffset();
}

TreeBadge ProjectTreeRows::FolderBadge(int wordCount)
{
    if (wordCount == 0)
        return {};
    // 1000 stays "1000", 1001 becomes "1.0k".
    if (wordCount <= 1000)
        return {QString::number(wordCount), 0xDEEEF7, 0x828282, 0xDCDCDC};
    return {QString::asprintf("%.1fk", wordCount / 1000.0), 0xDEEEF7, 0x780000, 0x404040};
}

TreeBadge ProjectTreeRows::ItemBadge(const ProjectItem& record) const
{
    // Comes first because revision holds a folder id on the Add New records and would be shown as
    // a number.
    if (record.icon == kAddNewIcon && !record.isFolder)
        return {};
    if (m_ShowRevisions && record.revision != 0)
        return {QString::number(record.revision), 0xF0F0F0, 0x400000, 0x404040};
    if (!m_ShowWordCounts || record.wordCount == 0)
        return {};
    const int count = record.wordCount;
    // Above 10000 the division drops the rest: 12999 shows "12k", while 10000 still shows "10.0k".
    if (count > 10000)
        return {QStringLiteral("%1k").arg(count / 1000), 0xDEDFF7, 0x000078, 0x404040};
    if (count <= 1000)
        return {QString::number(count), 0xFFFFFF, 0x828282, 0xDCDCDC};
    return {QString::asprintf("%.1fk", count / 1000.0), 0xF7E3DE, 0x780000, 0x404040};
}

int ProjectTreeRows::ContextMenuFor(int row) const
{
    const ProjectItem* rec = RowRecord(row);
    if (!rec)
        return 0;
    // Tested before the kind, which an Add New row has copied from its folder.
    if (RowIsAddNew(row))
        return 384;
    if (rec->kind == 4)
        return 0;
    if (rec->isFolder) {
        if (rec->kind == 10 || rec->kind == 14)
            return 325;
        return rec->kind == 9 ? 324 : 316;
    }
    if (RowInBin(row))
        return 0;
    if (rec->kind == 5)
        return 329;
    return rec->kind == 2 ? 326 : 323;
}

std::vector<TreeMenuEntry> ProjectTreeRows::MenuEntries(int menuId, int folderKind)
{
    switch (menuId) {
    case 384:
        return {{32831, "Add New Item", 336}};
    case 325:
        return {{32831, "Add New Item", 336}, {32836, "Add New Folder After", 335}, {32839, "Delete Folder", 0},
                {32830, "Rename Folder", 334}};
    case 324:
        return {{32835, "Shred Items in Bin", 332}};
    case 316:
        return {{32831, "Add New Item", folderKind == 2 ? 336 : 333}, {32836, "Add New Folder After", 335},
                {32830, "Rename Folder", 334}};
    case 329:
        return {{32832, "Rename", 334}, {32840, "Move to Bin", 342}};
    case 326:
    case 323:
        return {{32832, "Rename", 334}, {32851, "Create Snapshot", 341}, {32840, "Move to Bin", 342}};
    default:
        return {};
    }
}

void ProjectTreeRows::SelectRow(int row)
{
    // The id is kept instead of the row, since a rebuild can shift the rows; a row outside the
    // list clears the selection.
    const ProjectItem* rec = RowRecord(row);
    m_SelectedId = rec ? rec->id : 0;
    m_SelectedIsFolder = rec && rec->isFolder ? 1 : 0;
    m_SelectedIsAddNew = rec && RowIsAddNew(row) ? 1 : 0;
}

void ProjectTreeRows::LButtonDown(QPoint pt, bool scrollBarTook)
{
    m_ButtonDown = true;
    m_Dragging = false;
    m_SelectedId = 0;
    m_SelectedIsFolder = 0;
    m_SelectedIsAddNew = 0;
    m_DropFolderKind = 0;
    m_PressPoint = pt;
    m_PressRow = -1;
    m_DraggedRow = -1;
    m_DropRow = -1;
    m_pressWasAddNew = false;
    if (scrollBarTook) {
        m_ButtonDown = false;
        return;
    }
    m_PressRow = HitTestRow(pt);
    if (ProjectItem* rec = RowRecord(m_PressRow)) {
        SelectRow(m_PressRow);
        m_pressWasAddNew = m_SelectedIsAddNew != 0;
        if (rec->isFolder && pt.x() >= 0 && pt.x() < 3 * Half()) {
            SetFolderExpanded(rec, rec->open ? 0 : 1);
            RebuildItems();
        }
    }
}

bool ProjectTreeRows::MouseMove(QPoint pt)
{
    if (!m_ButtonDown)
        return false;
    if (!m_Dragging) {
        const bool far = std::abs(pt.x() - m_PressPoint.x()) > 5 || std::abs(pt.y() - m_PressPoint.y()) > 4;
        const ProjectItem* rec = RowRecord(m_PressRow);
        if (!far || !rec || rec->isFolder || RowIsAddNew(m_PressRow))
            return false;
        m_DraggedRow = m_PressRow;
        m_DropRow = -1;
        m_Dragging = true;
    }
    m_DragPoint = pt;
    // Half a row is added so that the drop goes to the nearest gap: with rows of 30 and no offset,
    // y 40 means before row 1 (55 / 30) and y 50 before row 2 (65 / 30).
    const int y = pt.y() + m_RowHeight / 2;
    if (y > m_ClientHeight)
        m_ScrollOffset -= m_RowHeight;
    else if (y < 0)
        m_ScrollOffset += m_RowHeight;
    ClampOffset();
    m_DropRow = std::min(HitTestRow(QPoint(pt.x(), y)), RowCount());
    return true;
}

std::vector<TreeNotification> ProjectTreeRows::LButtonUp()
{
    std::vector<TreeNotification> out;
    m_DropFolderKind = 0;
    const bool pressed = m_ButtonDown;
    bool post = pressed;
    // Dropping before the dragged row or the one after it would leave the record in place, so it
    // counts as a click.
    if (pressed && m_Dragging && m_DropRow != m_DraggedRow && m_DropRow != m_DraggedRow + 1 && m_Items) {
        // n is the array index to insert before. An Add New row is not in the array and leaves n
        // at -1, so nothing moves.
        int n = -1;
        if (m_DropRow >= RowCount())
            n = m_Items->GetSize();
        else if (m_DropRow >= 0 && !RowIsAddNew(m_DropRow))
            n = m_Items->IndexOf(RowRecord(m_DropRow));
        if (n >= 1) {
            // The record before the gap decides the folder: a drop on a folder's row goes to the
            // end of the folder above it.
            const int folderIndex = m_Items->FolderIndexOf(n - 1);
            if (folderIndex >= 0) {
                const ProjectItem* target = m_Items->GetAt(folderIndex);
                m_DropFolderKind = target->kind;
                const int draggedIndex = m_Items->IndexOfId(m_SelectedId);
                const ProjectItem* dragged = draggedIndex >= 0 ? m_Items->GetAt(draggedIndex) : nullptr;
                const int draggedKind = dragged ? dragged->kind : 0;
                const int from = draggedIndex >= 0 ? m_Items->FolderIndexOf(draggedIndex) : -1;
                const int fromKind = from >= 0 ? m_Items->GetAt(from)->kind : 0;
                // Records of kind 4 stay put and folders of kind 4 take nothing in; the release
                // then returns no notification.
                if (target->kind == 4 || draggedKind == 4) {
                    post = false;
                } else if (target->kind == 5 && draggedKind != 5 && fromKind != 5) {
                    // A folder of kind 5 takes only records of kind 5 or from a folder of that
                    // kind; others are refused with code 2.
                    out.push_back({8, 2});
                    post = false;
                } else {
                    MoveItem(m_SelectedId, n);
                }
            } else {
                MoveItem(m_SelectedId, n);
            }
        } else if (n == 0) {
            // Above every folder the record would belong to no folder: refused.
            post = false;
        }
    }
    // A single click on an Add New row returns nothing; LButtonDblClk reports it.
    if (post && !m_pressWasAddNew)
        out.push_back({8, m_SelectedIsFolder ? 1 : 0});
    m_Dragging = false;
    m_ButtonDown = false;
    m_DraggedRow = -1;
    m_DropRow = -1;
    return out;
}

std::vector<TreeNotification> ProjectTreeRows::LButtonDblClk(QPoint pt)
{
    std::vector<TreeNotification> out;
    const int row = HitTestRow(pt);
    SelectRow(row);
    ProjectItem* rec = RowRecord(row);
    if (!rec)
        return out;
    if (RowIsAddNew(row)) {
        out.push_back({8, 6});
    } else if (rec->isFolder) {
        SetFolderExpanded(rec, rec->open ? 0 : 1);
        RebuildItems();
    }
    return out;
}

std::vector<TreeNotification> ProjectTreeRows::RButtonDown(QPoint pt)
{
    std::vector<TreeNotification> out;
    m_DropFolderKind = 0;
    const int row = HitTestRow(pt);
    SelectRow(row);
    const ProjectItem* rec = RowRecord(row);
    if (!rec)
        return out;
    if (RowIsAddNew(row))
        out.push_back({8, 5});
    else
        out.push_back({8, rec->isFolder ? 4 : 3});
    return out;
}

std::vector<TreeNotification> ProjectTreeRows::FinishRename(const QString& text)
{
    std::vector<TreeNotification> out;
    const int id = m_RenameId;
    // The pending id is used up even when its record is gone.
    m_RenameId = 0;
    ProjectItem* rec = m_Items ? m_Items->FindById(id) : nullptr;
    if (!rec)
        return out;
    rec->title = text;
    rec->changed = 1;
    ++m_Items->m_ChangeStamp;
    RebuildItems();
    out.push_back({5, id});
    return out;
}
