#pragma once
// The planner calendar window: shows one planner (its own until an owner
// binds a document's), paints it double-buffered and forwards the mouse, the
// wheel, the keys and dropped pictures to the canvas logic. Lane labels are
// edited in place. notify(code, id), queued like a posted message, carries
// the selection (code 5, id the item index, 0xFFFF for none) and
// double-clicks (code 8, id 0xFFFF).
#include <functional>

#include <QPointer>
#include <QWidget>

#include "documents/PlannerCanvas.h"

namespace tw { class CInplaceEdit; }

class CCalendarPlaner : public QWidget {
    Q_OBJECT
public:
    explicit CCalendarPlaner(QWidget* parent = nullptr);
    ~CCalendarPlaner() override;

    PlannerCanvas& Canvas() { return m_canvas; }
    CPlannerData& Data() { return m_canvas.Data(); }
    // Binds the data and resets both scroll offsets.
    void Bind(CPlannerData* data);
    int Selected() const { return m_canvas.m_nSelected; }
    CPlannerItem* SelectedItem() const { return m_canvas.Data().GetAt(m_canvas.m_nSelected); }

    void Zoom(bool in) { m_canvas.Zoom(in); }
    void DeleteSelected() { m_canvas.DeleteSelected(); }
    void CopySelected() { m_canvas.CopySelected(); }
    void PasteItem() { m_canvas.PasteItem(); }
    void InsertPicture(const QString& path, bool centred) { m_canvas.InsertPicture(path, centred); }
    // Undo and Redo of the planner's latest change (an open lane label is stored first).
    void Undo();
    void Redo();
    void SetTool(int tool);
    int Tool() const { return m_canvas.m_nTool; }
    // The focus caption flag, cleared.
    int TakeFocusCaption();
    // Commits an open lane editor (before a save or a close).
    void EndLaneEdit();
    // The text of an open lane editor put into the labels for a recovery
    // copy; returns what takes it out again (empty when nothing is new).
    std::function<void()> PutOpenEditForCopy();

signals:
    void notify(int code, int id);
    // After a press ends and after a key: the planner may have changed.
    void changed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void UpdateCursor();
    void EditLane(int row, const QRect& rect, const QString& text);
    PlannerCanvas m_canvas;
    QPointer<tw::CInplaceEdit> m_laneEditor;
};
