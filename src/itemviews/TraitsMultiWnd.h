#pragma once
// The tabbed item cloud window: slanted tabs with keys over the items whose
// kind equals the active tab's key (project documents by kind, user tags,
// general items). Scrolls by dragging; no add box, no reordering, no
// deletion of its own. notify(code, id) arrives queued: 8 with the item index
// (a click, or the selection on a double-click), 4 with 3500 or 1000.
#include "itemviews/ItemWidget.h"
#include "itemviews/TraitsMulti.h"

namespace tw {

class CTraitsMultiWnd : public ItemWidget<TraitsMulti> {
    Q_OBJECT
public:
    explicit CTraitsMultiWnd(QWidget* parent = nullptr) : ItemWidget<TraitsMulti>(parent) {}
};

} // namespace tw
