/*
 * Keeps the process-wide pointer to the installed project host and runs the save that must precede
 * a copy of documents. While no host is set, callers get one shared static default.
 */
#include "navigation/ProjectHost.h"

#include "platform/UiHooks.h"

namespace {

ProjectHost s_default;
ProjectHost* s_host = nullptr;

} // namespace

ProjectHost* projectHost()
{
    return s_host ? s_host : &s_default;
}

ProjectHost* setProjectHost(ProjectHost* host)
{
    ProjectHost* previous = s_host;
    s_host = host;
    return previous;
}

bool ProjectHost::SaveBeforeCopying(QWidget* parent, const std::function<bool(const QString& path)>& isCopied,
                                   const QString& refusal)
{
    // A failed save matters only if isCopied picks that file; the first such file ends the check
    // with one message.
    for (const QString& path : SaveModifiedDocuments()) {
        if (!isCopied(path))
            continue;
        tw::ui::messageBox(parent,
                           refusal + QStringLiteral(": its changes on screen could not be saved, so its file does "
                                                    "not hold them.\r\n\r\nSave the document (or export it) first."),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return false;
    }
    return true;
}
