#pragma once
// The project tree of the "Folders" pane: draws the rows of ProjectTreeRows
// (triangles, pictures, titles, colour-tag squares, badges, selection, the
// drop line), scrolls with its own flat bar, moves items by drag and drop,
// renames in place and offers a context menu per row. It never opens or
// deletes anything itself: it posts notify(code, value) to its parent (see
// TreeNotification) and sends the chosen menu command as command(id).
#include <functional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "controls/FlatScrollBar.h"
#include "controls/InplaceEdit.h"
#include "navigation/ProjectTreeRows.h"

class CMultiTreeCtrl : public QWidget, public ProjectTreeRows {
    Q_OBJECT
public:
    explicit CMultiTreeCtrl(QWidget* parent = nullptr);
    ~CMultiTreeCtrl() override;

    // Opens the in-place editor over the title of the record with this id.
    void BeginRename(int id);
    // The open in-place editor, null when none.
    tw::CInplaceEdit* RenameEditor() const { return m_edit; }
    // Title rectangle of a row, as painted.
    QRect TitleRect(int row) const;

    // Shows a context menu and returns the chosen command (0 none). Tests
    // replace it; by default a popup menu runs at the global position.
    std::function<int(const std::vector<TreeMenuEntry>& entries, QPoint globalPos)> m_RunMenu;

    // The tree's 16x16 pictures, by index.
    static const QPixmap& Picture(int index);

    tw::FlatVScrollBar m_ScrollBar;
    QRect m_RenameRect;
    QRect m_ExpanderStrip;

signals:
    // Posted (queued) to the parent.
    void notify(int code, int value);
    // A context-menu command, sent at once.
    void command(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void post(const std::vector<TreeNotification>& notes);
    void syncBar();
    int barWidth() const;
    void paintRow(QPainter& p, int row);
    void paintBadge(QPainter& p, const QRect& row, const TreeBadge& badge);
    void paintDrag(QPainter& p);
    int titleX(int row) const;

    QFont m_font;
    QFont m_italic;
    QPointer<tw::CInplaceEdit> m_edit;
};
