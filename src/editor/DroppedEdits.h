#pragma once
// The question a dialog of the manuscript editor asks before its Cancel,
// Escape or close box drops what the writer typed in it: keep the changes
// (as OK would; the default), discard them, or go on editing.
class QDialog;
class QString;

enum class DroppedEdits { Keep, Discard, KeepEditing };

DroppedEdits AskBeforeDroppingEdits(QDialog* dialog, const QString& what);

// A dialog's reject() with that question: nothing typed, or "Discard", ends it
// as Cancel; "Keep" ends it as OK (accept()); "Keep editing" leaves it open.
// edited says whether anything was typed since it opened.
void RejectKeepingEdits(QDialog* dialog, bool edited, const QString& what);
