#pragma once
// The word board window: paints the board through a double buffer, forwards
// the mouse to the board's rules and tells the panel what the user chose with
// notify(code, id) (100 look the word up, 200 replace it in the text, 300 add
// it to the Word Board, 400 open the deep dive).
#include "assistants/WordBoard.h"
#include "controls/DrawHelpers.h"
#include "controls/FlatScrollBar.h"

class CAssistantWnd : public tw::NotifyingWidget, public board::WordBoard {
    Q_OBJECT
public:
    explicit CAssistantWnd(QWidget* parent = nullptr);

    tw::FlatVScrollBar m_ScrollBar;
    // Paints one frame into the painter (the paint event and the benchmarks).
    void PaintTo(QPainter* p);
    // Runs the context menu's command as if chosen (tests answer the menu this way).
    void RunMenuCommand(int id) { OnMenuCommand(id); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    bool event(QEvent*) override;

    void Post(int code) override { postNotify(code); }
    void Invalidate() override { update(); }
    bool ScrollBarPress(QPoint p) override;
    bool ScrollBarMove(QPoint p) override;
    void ScrollBarRelease() override;
    void CopyToClipboard(const std::string& text) override;
};
