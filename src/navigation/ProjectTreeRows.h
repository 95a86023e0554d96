#pragma once
// The project tree without its window: the visible rows of the project's item
// array (folders, the items of expanded folders and the "<Add New>" rows),
// their badges, hit tests, moving records by drag and drop, the in-place
// rename's end, wheel scrolling and the mouse rules that decide which
// notification the tree sends its parent. CMultiTreeCtrl paints it.
//
// The rows point into the item array: every operation that deletes records
// must rebuild the rows, or empty them (EmptyRows), before the records go.
// Window thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QString>

#include "project/ProjectItem.h"

// A notification to the tree's parent: low word code, high word value.
// 8/0 item clicked, 8/1 folder clicked, 8/2 dropped on the Snapshot Archive,
// 8/3 right click on an item, 8/4 on a folder, 8/5 on "<Add New>",
// 8/6 "<Add New>" double-clicked; 5/id an in-place rename ended.
struct TreeNotification {
    int code = 0;
    int value = 0;
    friend bool operator==(const TreeNotification&, const TreeNotification&) = default;
};

// A word-count or revision badge (colours COLORREF).
struct TreeBadge {
    QString text;
    uint32_t fill = 0;
    uint32_t textColor = 0;
    uint32_t border = 0;
    bool empty() const { return text.isEmpty(); }
};

// One entry of a row's context menu.
struct TreeMenuEntry {
    int command = 0;
    const char* text = "";
    int picture = 0;   // the menu picture's number, 0 none
};

class ProjectTreeRows {
public:
    static constexpr uint8_t kAddNewIcon = 18;
    static constexpr uint8_t kPlaceholderIcon = 0xFF;

    ProjectTreeRows();
    virtual ~ProjectTreeRows();
    ProjectTreeRows(const ProjectTreeRows&) = delete;
    ProjectTreeRows& operator=(const ProjectTreeRows&) = delete;

    // The array shown; null gives the tree's own empty array.
    void SetItems(ProjectItemArray* items);
    ProjectItemArray* Items() const { return m_Items; }

    // Sizes from the menu font's height in pixels (its absolute value is used).
    void SetMenuFontHeight(int height);

    void RebuildItems();
    // Rows rebuilt when the array or the expansion changed since the last rebuild.
    void RebuildIfNeeded();
    // Empties the rows and deletes the "<Add New>" records.
    void EmptyRows();
    // Selects the record with this id and expands the folder that holds it.
    void SelectItem(int id);
    void SetFolderExpanded(ProjectItem* record, int value);
    // Row under a client point; -1 above the rows; may be past the last row.
    int HitTestRow(QPoint pt) const;
    // Moves a document record to the insertion index n of the array.
    void MoveItem(int id, int n);
    QString GetItemTitle(int id) const;

    int RowCount() const { return int(m_Rows.size()); }
    ProjectItem* RowRecord(int row) const;
    bool RowIsAddNew(int row) const;
    // The Bin's folder row and the rows of its items.
    bool RowInBin(int row) const;
    // The "<Add New>" record with this id, null when none.
    const ProjectItem* FindAddNewRow(int id) const;

    // Scrolling: the client height, the range (most negative offset) and the offset.
    void SetClientHeight(int height);
    void ClampOffset();
    int ScrollRange() const;
    // Client rectangle of a row (full width).
    QRect RowRect(int row, int clientWidth) const;
    // Wheel: one row per message, towards the top for a positive delta.
    void Wheel(int delta);

    static TreeBadge FolderBadge(int wordCount);
    // The badge of an item row, empty when it shows none.
    TreeBadge ItemBadge(const ProjectItem& record) const;
    // The context menu of a row (resource number, 0 none) and its entries.
    int ContextMenuFor(int row) const;
    static std::vector<TreeMenuEntry> MenuEntries(int menuId, int folderKind);

    // Mouse. The host tells whether its scroll bar took a press.
    void LButtonDown(QPoint pt, bool scrollBarTook);
    // True when the host should repaint.
    bool MouseMove(QPoint pt);
    std::vector<TreeNotification> LButtonUp();
    std::vector<TreeNotification> LButtonDblClk(QPoint pt);
    std::vector<TreeNotification> RButtonDown(QPoint pt);
    // Ends the in-place rename with the final text.
    std::vector<TreeNotification> FinishRename(const QString& text);

    ProjectItemArray* m_Items = nullptr;
    std::vector<ProjectItem*> m_Rows;
    std::vector<std::unique_ptr<ProjectItem>> m_AddNewRows;
    int m_SelectedId = 0;
    int m_SelectedIsFolder = 0;
    int m_SelectedIsAddNew = 0;
    int m_DropFolderKind = 0;
    int m_ShowRevisions = 1;
    int m_ShowWordCounts = 0;
    int m_RenameId = 0;

    int m_FontSize = 10;
    int m_RowHeight = 18;
    bool m_RebuildNeeded = true;

    bool m_ButtonDown = false;
    bool m_Dragging = false;
    int m_PressRow = -1;
    QPoint m_PressPoint;
    int m_DraggedRow = -1;
    int m_DropRow = -1;
    QPoint m_DragPoint;

    int m_ScrollOffset = 0;   // 0 or negative
    int m_ClientHeight = 0;

protected:
    // Half the font size: the unit of the row layout.
    int Half() const { return m_FontSize / 2; }
    void SelectRow(int row);

private:
    std::unique_ptr<ProjectItemArray> m_ownEmpty;
    std::vector<uint8_t> m_rowInBin;
    bool m_pressWasAddNew = false;
};
