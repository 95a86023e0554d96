#pragma once
// The tabbed item cloud window: slanted tabs with keys over the items whose
// kind equals the active tab's key (project documents by kind, user tags,
// general items). Scrolls by dragging; no add box, no reordering, no
// deletion of its own. notify(code, id) arrives queued: 8 with the item index
// (a click, or the selection on a double-click), 4 with 3500 or 1000.
#include "controls/DrawHelpers.h"
#include "itemviews/TraitsMulti.h"

namespace tw {

class CTraitsMultiWnd : public NotifyingWidget, public TraitsMulti {
    Q_OBJECT
public:
    explicit CTraitsMultiWnd(QWidget* parent = nullptr);
    ~CTraitsMultiWnd() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    void Post(int code, int id) override;
    void Invalidate() override { update(); }
    void RedrawNow() override { repaint(); }
};

} // namespace tw
