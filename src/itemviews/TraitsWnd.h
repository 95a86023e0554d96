#pragma once
// The item cloud window: coloured word boxes flowing in rows under an
// optional caption band, an add box, a flat scroll bar, hover, selection,
// drag to reorder, drop to delete and a timed flash. Owners set the public
// options of TraitsCloud, point m_pList at their list and call update() after
// changing the list. notify(code, id) arrives queued: code 8 with the item
// index for a click, code 4 with an event (kEventDelete ...) otherwise.
#include "itemviews/ItemWidget.h"
#include "itemviews/TraitsCloud.h"

class QTimer;

namespace tw {

class CTraitsWnd : public ItemWidget<TraitsCloud> {
    Q_OBJECT
public:
    explicit CTraitsWnd(QWidget* parent = nullptr);
    ~CTraitsWnd() override;

    // The flash timer (timer 1 of the original window); tests step OnTimer instead.
    QTimer* flashTimer() const { return m_timer; }

signals:
    // Every change the cloud makes to its list comes between these two (sent
    // at once, not queued): an owner whose list is its document's takes the
    // change as one undo step.
    void listChangeBegins();
    void listChangeEnds();

protected:
    void wheelEvent(QWheelEvent* e) override;
    void StartFlashTimer(int ms) override;
    void StopFlashTimer() override;
    TraitsEditResult RunEditor(const TraitsEditRequest& request) override;
    bool PickColor(COLORREF& color) override;
    void ListChangeBegins() override { emit listChangeBegins(); }
    void ListChangeEnds() override { emit listChangeEnds(); }

private:
    QTimer* m_timer;
};

} // namespace tw
