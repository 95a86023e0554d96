#pragma once
// The tag row window of the editor's top bar: a "+" box at the right edge and
// the tags to its left, a plain label ("Smart Tags") at the left end. The
// owner sets the options of TraitsRow and opens its own dialog on code 4/2000.
// notify(code, id) arrives queued: 8 with the tag index, 4 with an event.
#include "itemviews/ItemWidget.h"
#include "itemviews/TraitsRow.h"

namespace tw {

class CTraitsRLWnd : public ItemWidget<TraitsRow> {
    Q_OBJECT
public:
    explicit CTraitsRLWnd(QWidget* parent = nullptr) : ItemWidget<TraitsRow>(parent) {}
};

} // namespace tw
