/*
 * Puts a path into words by comparing it with the project's own file, then with each document in
 * list order; the first match decides the answer.
 */
#include "project/ProjectFileNames.h"

#include "platform/HeldFiles.h"
#include "project/ProjectModel.h"

namespace {

// Items lie in one flat list where a document follows its folder, so the nearest folder above is
// the one it belongs to. In folder A, text, folder B, text, the last text (index 3) gives B. A
// document above the first folder gives an empty title, and the caller then leaves the folder out.
QString folderTitleOf(const ProjectItemArray& items, int index)
{
    for (int i = index - 1; i >= 0; --i)
        if (items.GetAt(i)->isFolder)
            return items.GetAt(i)->title;
    return {};
}

} // namespace

QString ProjectFileAt(const ProjectModel& project, const QString& path)
{
    if (path.isEmpty())
        return {};
    if (tw::matchHeldFile(project.m_FilePath, path) == tw::HeldFileMatch::Same)
        return QStringLiteral("the project's own file");
    const ProjectItemArray& items = project.m_Items;
    for (int i = 0; i < items.GetSize(); ++i) {
        const ProjectItem* item = items.GetAt(i);
        if (item->isFolder)
            continue;
        const QString documentPath = project.ExistingItemPath(item->id);
        const tw::HeldFileMatch match = tw::matchHeldFile(documentPath, path);
        if (match == tw::HeldFileMatch::None)
            continue;
        const QString folder = folderTitleOf(items, i);
        const QString named = folder.isEmpty()
                                  ? QStringLiteral("the document \"%1\"").arg(item->title)
                                  : QStringLiteral("the document \"%1\" in \"%2\"").arg(item->title, folder);
        // A match that is neither None nor Same is a file beside the document, so the wording
        // falls through to the side file.
        if (match == tw::HeldFileMatch::Same)
            return named;
        return QStringLiteral("a side file of %1 (it keeps what belongs with it, such as its tags, markers "
                              "and bookmarks)")
            .arg(named);
    }
    return {};
}
