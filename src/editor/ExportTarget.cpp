/*
 * Finds out whether an export target belongs to the project and asks before it is replaced. Paths
 * are compared by folder and by name up to the last dot, which matches a document and its side
 * files alike; the full file name then tells the two apart. AskBeforeExportingOverProjectFiles
 * runs ProjectFileAt on each target that exists and puts all the hits into one question.
 */
#include "editor/ExportTarget.h"

#include <QDir>
#include <QFileInfo>

#include "platform/UiHooks.h"
#include "project/ProjectModel.h"

namespace {

// A file's folder (its real path when it is there) and its name up to the
// last dot: a document and its side files share both.
struct NameKey {
    QString folder, base;
    bool operator==(const NameKey&) const = default;
};

// "Night.txt" and "Night.tags" in one folder both give the base "Night", but "Night.old.txt" gives
// "Night.old" and does not match them. The canonical folder makes two routes to the same place,
// such as through a link, compare equal; it is empty for a folder that does not exist, and then
// the cleaned absolute path is used.
NameKey nameKey(const QString& path)
{
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    const QString real = folder.canonicalFilePath();
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(u'.');
    return {real.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : real, dot < 0 ? name : name.left(dot)};
}

bool sameFile(const QString& a, const QString& b)
{
    const NameKey ka = nameKey(a), kb = nameKey(b);
    return ka.folder == kb.folder && QFileInfo(a).fileName() == QFileInfo(b).fileName();
}

QString folderTitleOf(const ProjectItemArray& items, int index)
{
    // The items form one flat list in which a document's folder is the nearest folder item before
    // it. With none before it, the title is empty.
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
    // Tested before the documents, so the project file is named as such even if a document shares
    // its base name.
    if (!project.m_FilePath.isEmpty() && sameFile(path, project.m_FilePath))
        return QStringLiteral("the project's own file");
    const NameKey target = nameKey(path);
    const ProjectItemArray& items = project.m_Items;
    for (int i = 0; i < items.GetSize(); ++i) {
        const ProjectItem* item = items.GetAt(i);
        if (item->isFolder)
            continue;
        const QString documentPath = project.ExistingItemPath(item->id);
        // An item without an existing file has nothing to replace and is passed over.
        if (documentPath.isEmpty() || nameKey(documentPath) != target)
            continue;
        const QString folder = folderTitleOf(items, i);
        const QString named = folder.isEmpty()
                                  ? QStringLiteral("the document \"%1\"").arg(item->title)
                                  : QStringLiteral("the document \"%1\" in \"%2\"").arg(item->title, folder);
        if (sameFile(path, documentPath))
            return named;
        return QStringLiteral("a side file of %1 (it keeps what belongs with it, such as its tags, markers "
                              "and bookmarks)")
            .arg(named);
    }
    return {};
}

bool AskBeforeExportingOverProjectFiles(QWidget* parent, const ProjectModel* project, const QStringList& targets,
                                        const QString& what)
{
    // With no project open there is nothing to protect, so the export goes ahead without a
    // question.
    if (!project)
        return true;
    QStringList named;
    for (const QString& target : targets) {
        if (!QFileInfo::exists(target))
            continue;   // nothing of the project's is replaced
        const QString file = ProjectFileAt(*project, target);
        // The description starts in lower case for use inside a sentence; here it opens a line, so
        // its first letter is raised: "the document" becomes "The document".
        if (!file.isEmpty())
            named << QStringLiteral("%1%2:\n%3").arg(file.left(1).toUpper(), file.mid(1), QDir::toNativeSeparators(target));
    }
    if (named.isEmpty())
        return true;
    const QString question =
        QStringLiteral("Exporting %1 there replaces what this project keeps in %2:\n\n%3\n\nWhat it holds now is "
                       "lost. Replace it?")
            .arg(what, named.size() == 1 ? QStringLiteral("this file") : QStringLiteral("these files"),
                 named.join(QStringLiteral("\n\n")));
    // Only an explicit Yes allows the export; any other result counts as No.
    return tw::ui::messageBox(parent, question, QString(),
                              tw::ui::MB_YESNO | tw::ui::MB_ICONWARNING | tw::ui::MB_DEFBUTTON2) == tw::ui::IDYES;
}
