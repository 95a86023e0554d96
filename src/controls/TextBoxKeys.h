#pragma once
// The plain text boxes of the document forms (a title, a description, other
// names): they answer Ctrl+Y with Redo, as they answer Ctrl+Shift+Z and as the
// Edit menu shows it (the boxes themselves know Ctrl+Y only where the
// platform's own keys have it), and a view's Edit > Undo and Redo reach the
// box that has the keys. A box is a QPlainTextEdit or a QLineEdit. Window
// thread only.
class QWidget;

namespace tw {

// The key lives as long as the box.
void AddRedoKey(QWidget* box);
// Whether w is a text box.
bool IsTextBox(const QWidget* w);
// Whether the box's own Undo (undo) or Redo has anything to take back or
// bring again; false for what is no text box.
bool TextBoxCanUndo(const QWidget* box, bool undo);
// The box's own Undo (undo) or Redo.
void TextBoxUndo(QWidget* box, bool undo);

} // namespace tw
