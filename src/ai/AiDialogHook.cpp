/*
 * Keeps one process-wide hook that decides how modal dialogs run.
 */
#include "ai/AiDialogHook.h"

#include <utility>

#include <QDialog>

namespace tw {
namespace {

AiDialogHook& hook()
{
    static AiDialogHook h;
    return h;
}

} // namespace

AiDialogHook setAiDialogHook(AiDialogHook h)
{
    // The swap leaves the previous hook in h, so callers can restore it.
    std::swap(hook(), h);
    return h;
}

int runAiDialog(QDialog& dialog)
{
    if (hook())
        return hook()(dialog);
    return dialog.exec();
}

} // namespace tw
