/*
 * Runs assistant dialogs through one replaceable hook, and assistant file work as a job with
 * progress.
 */
#include "assistants/AssistantDialogs.h"

#include <QDialog>

#include "assistants/Corpus.h"
#include "controls/JobWait.h"

namespace assistants {

namespace {
std::function<int(QDialog&)> s_hook;
}

int runModal(QDialog& dialog)
{
    if (s_hook)
        return s_hook(dialog);
    return dialog.exec();
}

void setModalHook(std::function<int(QDialog&)> hook)
{
    s_hook = std::move(hook);
}

int runFileWork(QWidget* over, const QString& label, const std::function<int(CorpusProgress*)>& work)
{
    int result = 0;
    // The job writes result through a reference into this frame, so result is read only after the
    // call has returned.
    tw::RunJobWithProgress(over, {QStringLiteral("Style Assistant"), label}, [&](JobProgress& job) {
        CorpusProgress progress = ProgressOf(job);
        result = work(&progress);
    });
    return result;
}

} // namespace assistants
