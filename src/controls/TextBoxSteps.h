#pragma once
// Where a form's text box stands among the form's other parts that keep undo
// steps of their own (see core/UndoStamps.h): a watched box stamps a step
// when it is made (typed, pasted, dropped, or made again by Redo) and when
// Undo takes it back, whichever way that came (the box's own keys, its
// context menu, the form's Edit > Undo). A box is a QPlainTextEdit or a
// QLineEdit. Window thread only.
#include <cstdint>

class QWidget;

namespace tw {

// The watch lives as long as the box; a box watched twice is watched once.
void WatchTextBoxSteps(QWidget* box);
// When the step the box's Undo would take back was made, and when the step
// its Redo would make again was taken back; 0 when there is none or the box
// is not watched.
uint64_t TextBoxUndoStamp(const QWidget* box);
uint64_t TextBoxRedoStamp(const QWidget* box);
// The box's own Undo (undo) or Redo, stamped as such.
void StepTextBox(QWidget* box, bool undo);

} // namespace tw
