/*
 * Goes through the paths in order and stops at the first that is a folder, counts as unread or is
 * read-only; error may be null and is left untouched on success.
 */
#include "platform/SaveTargets.h"

#include <QFileInfo>

#include "platform/FileIO.h"
#include "platform/UnreadFiles.h"

namespace tw {

bool checkSaveTargets(const QStringList& paths, QString* error)
{
    for (const QString& path : paths) {
        if (!path.isEmpty() && QFileInfo(path).isDir()) {
            if (error)
                *error = QStringLiteral("A folder has the file's name, so nothing was saved: %1").arg(path);
            return false;
        }
        // Asked before the read-only test, so a file that is both gets the unread reason.
        if (isUnreadFile(path)) {
            if (error)
                *error = unreadFileReason(path);
            return false;
        }
        if (isReadOnlyFile(path)) {
            if (error)
                *error = QStringLiteral("The file is read-only, so nothing was saved: %1").arg(path);
            return false;
        }
    }
    return true;
}

} // namespace tw
