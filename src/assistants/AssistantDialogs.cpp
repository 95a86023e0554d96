#include "assistants/AssistantDialogs.h"

#include <QDialog>

#include "assistants/Corpus.h"
#include "controls/JobWait.h"
#include "platform/UiHooks.h"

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
    tw::RunJobWithProgress(over, {QStringLiteral("Style Assistant"), label}, [&](JobProgress& job) {
        CorpusProgress progress = ProgressOf(job);
        result = work(&progress);
    });
    return result;
}

bool closeAfterAsking(QWidget* dialog, const QString& question, const QString& store, const QString& discard,
                      const std::function<bool()>& storeNow)
{
    // Enter keeps the window and the work: "Keep editing" is the default.
    const int answer = tw::ui::messageBox(dialog, question, QString(),
                                          tw::ui::MB_YESNOCANCEL | tw::ui::MB_ICONWARNING | tw::ui::MB_DEFBUTTON3,
                                          {store, discard, QStringLiteral("Keep editing")});
    if (answer == tw::ui::IDYES)
        return storeNow();   // not stored (cancelled, or it failed and said why): the window stays
    return answer == tw::ui::IDNO;
}

} // namespace assistants
