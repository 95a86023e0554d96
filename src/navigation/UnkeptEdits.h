#pragma once
// The question a dialog asks when it is about to close (its close box, Escape
// or Cancel) while it holds text the writer typed that is not kept yet.
class QWidget;

enum class UnkeptEdits {
    Keep,     // close as OK does, keeping them (the default answer)
    Drop,     // close without them
    GoOn,     // stay open and go on editing
};

// Asks over dialog; what names what would be lost ("the notes and titles").
UnkeptEdits AskAboutUnkeptEdits(QWidget* dialog, const char* what);
