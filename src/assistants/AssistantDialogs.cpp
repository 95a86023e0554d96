#include "assistants/AssistantDialogs.h"

#include <QDialog>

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

} // namespace assistants
