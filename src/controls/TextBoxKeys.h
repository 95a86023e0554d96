#pragma once
// The plain text boxes of the document forms (a title, a description, other
// names): they answer Ctrl+Y with Redo, as they answer Ctrl+Shift+Z and as the
// Edit menu shows it (the boxes themselves know Ctrl+Y only where the
// platform's own keys have it), and a view's Edit > Undo and Redo reach the
// box that has the keys. A box is a QPlainTextEdit or a QLineEdit. Window
// thread only.
#include <functional>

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
// A box whose every change is already a step of its document's undo (an
// item's label or description written into the item as it is typed): it
// keeps no undo of its own, and its Undo and Redo, by key (Ctrl+Z, Ctrl+Y,
// Ctrl+Shift+Z and the platform's own), from its context menu or through
// TextBoxUndo, are run(true) and run(false), the document's. can(undo) says
// whether the document has one to give (its menu shows it). Lives as long
// as the box; TextBoxCanUndo answers false for it.
void GiveUndoToDocument(QWidget* box, std::function<void(bool undo)> run, std::function<bool(bool undo)> can);

} // namespace tw
