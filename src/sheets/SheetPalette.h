#pragma once
// The colour palettes of the sheet forms and the replace dialog: item lists
// kept as ".clr" files in the "Settings" data folder, shown by an item cloud
// in palette mode.
#include <cstdint>

#include <QList>
#include <QString>

#include "navigation/DocumentView.h"

class QWidget;
class TraitsItemList;
namespace tw { class CTraitsWnd; }

namespace SheetPalette {

// Reads the user's copy of the palette, else the shipped one; without either
// (or when it cannot be read) the given swatches and then white.
void Load(TraitsItemList& list, const QString& fileName, const uint32_t* colors, int count);
// Saves the palette to the user's copy when it is marked modified; a palette
// that cannot be written stays unsaved.
void Save(TraitsItemList& list, const QString& fileName);
// A cloud showing the list as swatches: palette mode, no caption, text size
// 100 %, on the button-face colour. Its notify carries 8 and the swatch index
// for a click, 4 and 2000 after a colour was added (the colour in m_crLast).
tw::CTraitsWnd* CreateBar(QWidget* parent, TraitsItemList* list);
// A bar that colours a control (a board's canvas, a grid) passes that
// control's keys on while it has the focus, as it has after a swatch click:
// Ctrl+Z then takes the colour back at once. Delete stays the bar's own (it
// deletes the selected swatch), and Tab moves the focus on as ever.
void PassKeysTo(tw::CTraitsWnd* bar, QWidget* control, const QList<ViewKey>& keys);
// The control that answers the keys pressed in w: the control a bar passes
// its keys to, else w itself.
QWidget* KeysOwner(QWidget* w);
// The colour of a swatch; 0 for an index out of range.
uint32_t SwatchColor(const TraitsItemList& list, int index);

} // namespace SheetPalette
