/*
 * Keeps one service table and one map of command handlers, each built at first use.
 */
#include "app/ShellServices.h"

#include <map>

#include <QFileInfo>

QString ShellProject::Folder() const
{
    // Backslashes are turned first because QFileInfo does not split at them on every platform.
    QString p = filePath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return filePath.isEmpty() ? QString() : QFileInfo(p).absolutePath();
}

namespace shell {

Services& services()
{
    static Services s;
    return s;
}

namespace {
std::map<int, std::function<void()>>& commands()
{
    static std::map<int, std::function<void()>> c;
    return c;
}
} // namespace

void setCommand(int id, std::function<void()> handler)
{
    // An empty handler removes the entry, after which command() returns an empty function.
    if (handler)
        commands()[id] = std::move(handler);
    else
        commands().erase(id);
}

std::function<void()> command(int id)
{
    const auto it = commands().find(id);
    return it == commands().end() ? std::function<void()>() : it->second;
}

} // namespace shell
