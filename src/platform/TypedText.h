#pragma once
// The one question asked before text the writer typed, and nothing has stored
// yet, would go: a dialog's Cancel, Escape or close box, an in-place editor's
// Escape, another entry chosen while one is edited, a window closed. Every such
// path asks through here, so that the question reads, answers and defaults
// alike in every window. No widgets: it asks through tw::ui::messageBox.
#include <functional>

#include <QString>

class QWidget;

namespace tw::ui {

enum class TypedText {
    Keep,          // store it as the window stores it (OK, "Save", "Update"...)
    Discard,       // let it go
    KeepEditing,   // nothing happens: the window stays as it is, text and all
};

struct TypedTextQuestion {
    // The question: what would be lost, and whether to keep it ("You changed
    // the export options in this window.\r\n\r\nKeep the changes?").
    QString text;
    // The button that stores the text, named for how the window stores it;
    // empty when nothing can store it from here: then only the discard button
    // and "Keep editing" are offered.
    QString keep = QStringLiteral("Keep the changes");
    QString discard = QStringLiteral("Discard them");
};

// Asks over parent (Yes: keep, No: discard, Cancel: keep editing; without a
// keep button, Yes: discard, No: keep editing). Enter and the focus are on
// keeping the text: the keep button, or "Keep editing" when there is none.
// Escape and the close box keep editing.
TypedText askAboutTypedText(QWidget* parent, const TypedTextQuestion& question);

// For a path about to drop typed text: true when it may go on. Nothing typed:
// true, unasked. Discard: true. Keep editing: false. Keep: store() runs and
// its answer is returned: true when it stored the text and the path goes on,
// false when it did not (it said why, and the text stays) or when it ended
// the path itself (a dialog that closes as OK does).
bool mayDropTypedText(QWidget* parent, bool typed, const TypedTextQuestion& question,
                      const std::function<bool()>& store);

} // namespace tw::ui
