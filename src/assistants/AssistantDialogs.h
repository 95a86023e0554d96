#pragma once
// How the assistant dialogs are run modally: through a hook when a test has
// set one (it drives the dialog and returns its result), else with exec().
// And how an assistant file is read or written while a window waits: on a
// worker thread, with progress and "Stop" when it takes more than a moment.
#include <functional>

#include <QString>

class QDialog;
class QWidget;
struct CorpusProgress;

namespace assistants {

// Returns QDialog::Accepted or QDialog::Rejected.
int runModal(QDialog& dialog);
// Installs a hook (an empty function removes it).
void setModalHook(std::function<int(QDialog&)> hook);

// Runs work (a load or a save of an assistant) on a worker thread and returns
// what it returned: the work answers -1 when it ended early because the user
// pressed "Stop" (its progress's stop said so).
int runFileWork(QWidget* over, const QString& label, const std::function<int(CorpusProgress*)>& work);

} // namespace assistants
