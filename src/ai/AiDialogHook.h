#pragma once
// Runs the AI side's own modal dialogs. Tests install a hook that answers a
// dialog (presses its buttons) instead of blocking; without one, exec() runs.
#include <functional>

class QDialog;

namespace tw {

using AiDialogHook = std::function<int(QDialog&)>;

// Returns the previous hook.
AiDialogHook setAiDialogHook(AiDialogHook hook);
int runAiDialog(QDialog& dialog);

} // namespace tw
