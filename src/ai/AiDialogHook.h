#pragma once
// Runs the AI side's own modal dialogs. Tests install a hook that answers a
// dialog (presses its buttons) instead of blocking; without one, exec() runs.
// Their fields are told changed by tw::DialogFields (platform/DialogFields.h).
#include <functional>

#include "platform/DialogFields.h"

class QDialog;
class QWidget;

namespace tw {

using AiDialogHook = std::function<int(QDialog&)>;

// Returns the previous hook.
AiDialogHook setAiDialogHook(AiDialogHook hook);
int runAiDialog(QDialog& dialog);

} // namespace tw
