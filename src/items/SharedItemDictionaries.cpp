#include "items/SharedItemDictionaries.h"

#include <map>

#include <QDir>
#include <QFileInfo>

#include "language/Dictionary.h"

namespace {

std::map<QString, std::weak_ptr<CDictionary>>& copies()
{
    static std::map<QString, std::weak_ptr<CDictionary>> all;
    return all;
}

// One key for every spelling of a path: its absolute folder and the file
// name in lower case.
QString keyOf(const QString& path)
{
    const QFileInfo info(path);
    return QDir::cleanPath(info.absolutePath()) + u'/' + info.fileName().toLower();
}

} // namespace

std::shared_ptr<CDictionary> SharedItemDictionary(const QString& userPath)
{
    std::weak_ptr<CDictionary>& slot = copies()[keyOf(userPath)];
    std::shared_ptr<CDictionary> copy = slot.lock();
    if (!copy) {
        copy = std::make_shared<CDictionary>();
        // A window's additions not saved yet (its save refused) stay when
        // another window has the file read again into the shared copy.
        copy->KeepChangesOnReload();
        slot = copy;
    }
    return copy;
}

void ItemDictionaryWritten(const QString& path)
{
    const auto it = copies().find(keyOf(path));
    if (it == copies().end())
        return;
    if (const std::shared_ptr<CDictionary> copy = it->second.lock())
        copy->Load(path);
    else
        copies().erase(it);
}
