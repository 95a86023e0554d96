#pragma once
// How the assistant dialogs are run modally: through a hook when a test has
// set one (it drives the dialog and returns its result), else with exec().
#include <functional>

class QDialog;

namespace assistants {

// Returns QDialog::Accepted or QDialog::Rejected.
int runModal(QDialog& dialog);
// Installs a hook (an empty function removes it).
void setModalHook(std::function<int(QDialog&)> hook);

} // namespace assistants
