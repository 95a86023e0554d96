/*
 * Supplies the start dialog with path checks, a list free of duplicates, tile titles, the
 * introduction project and the repair of a misnamed project file. The functions keep no state
 * between calls; those that change a list do so in the caller's object. Copying depends on
 * GetPathType: a target is written only when the answer is 0, so both an existing item and an
 * unknown state (-1) leave it untouched.
 */
#include "navigation/ProjectStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/UserDiffData.h"
#include "platform/FileIO.h"
#include "project/ProjectFiles.h"
#include "project/ProjectFolder.h"

namespace {

QString lastPart(const QString& path)
{
    // Either separator may come last, and a missing one counts as -1, so the larger index is the
    // right cut: "a\b/c" gives "c".
    const int cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString beforeLast(const QString& path)
{
    const int cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut);
}

} // namespace

// Returns 2 for a folder, 1 for anything else that exists, 0 for nothing there and -1 when the
// parent folder's permissions hide the answer.
int GetPathType(const QString& path)
{
    if (path.isEmpty())
        return 0;
    QString p = path;
    p.replace(u'\\', u'/');
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const QFileInfo info(p);
    if (info.isDir())
        return 2;
    if (info.exists())
        return 1;
    // A missing parent folder that exists but cannot be searched tells nothing.
    const QFileInfo parent(info.absolutePath());
    if (parent.exists() && parent.isDir() && !parent.isExecutable())
        return -1;
    return 0;
}

// The first of several entries for the same file stays, and the order of the rest is kept.
void RemoveDuplicateProjects(QStringList& list)
{
    QStringList kept;
    for (const QString& entry : list) {
        const bool seen =
            std::any_of(kept.begin(), kept.end(), [&](const QString& k) { return tw::sameFileOnDisk(k, entry); });
        if (!seen)
            kept.append(entry);
    }
    list = kept;
}

namespace {

// A project file's name without its extension.
QString projectName(const QString& path)
{
    QString name = lastPart(path);
    const int dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

} // namespace

QString ProjectTileTitle(const QString& path)
{
    return CapitalizeFirstLetter(projectName(path));
}

QStringList ProjectTileTitles(const QStringList& list)
{
    QStringList titles;
    for (const QString& path : list)
        titles << ProjectTileTitle(path);
    // Falls back to the raw name where capitalizing hides a difference: "draft" and "Draft" would
    // both show "Draft", so each shows its own spelling. Equal names in different folders keep
    // equal titles.
    for (qsizetype i = 0; i < list.size(); ++i)
        for (qsizetype j = 0; j < list.size(); ++j)
            if (j != i && ProjectTileTitle(list[j]) == titles[i] && projectName(list[j]) != projectName(list[i])) {
                titles[i] = projectName(list[i]);
                break;
            }
    return titles;
}

// depth is the number of folder levels still allowed below this one, shared by reference. It drops
// by one before a descent and each call adds one on leaving, so sibling folders get the same
// allowance. Starting at 3, folders three levels down are still copied and those below them are
// skipped.
void CopyProjectFolder(const QString& source, const QString& destination, int& depth)
{
    const QDir dir(source);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString target = destination + u'/' + entry.fileName();
        // A link to a folder fails this test and the isFile() test below, so it is not followed; a
        // link to a file is copied as a file.
        if (entry.isDir() && !entry.isSymLink()) {
            if (depth == 0)
                continue;
            // Leaves the loop, not the function, so that the increment at the end still balances
            // the caller's decrement.
            if (GetPathType(target) == 0 && !QDir().mkpath(target))
                break;   // the rest of this folder is not copied either
            depth = std::max(depth - 1, 0);
            CopyProjectFolder(entry.filePath(), target, depth);
        } else if (entry.isFile()) {
            // A file already there is the writer's (their own copy of the
            // introduction, maybe changed): it is never written over. A file
            // that cannot be copied is skipped.
            if (GetPathType(target) == 0)
                CopyFileAtomic(entry.filePath(), target);
        }
    }
    ++depth;
}

bool CopyIntroductionProject(QStringList& list, const QString& projectFileName)
{
    const int before = list.size();
    CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("Projects"));
    const QString user = data.CreateUserFolder();
    QString stem = projectFileName;
    const int dot = stem.lastIndexOf(u'.');
    if (dot >= 0)
        stem.truncate(dot);
    const QString source = data.GetFactoryFolder() + u'/' + stem;
    if (GetPathType(source) != 2 || user.isEmpty())
        return false;
    const ProjectFolder folder(user, projectFileName);
    const QString destination = folder.GetProjectPath();
    if (destination.isEmpty() || GetPathType(destination) != 2)
        return false;
    // The writer's own copy of the introduction (kept from an earlier start,
    // perhaps changed) stays as it is.
    if (GetPathType(destination + u'/' + projectFileName) == 0) {
        int depth = 3;
        CopyProjectFolder(source, destination, depth);
    }
    // Compares file names only, ignoring case and folder, so an introduction listed from another
    // place is not added twice. False here can still follow a completed copy.
    for (int i = 0; i < before; ++i)
        if (lastPart(list[i]).compare(projectFileName, Qt::CaseInsensitive) == 0)
            return false;
    list.append(destination + u'/' + projectFileName);
    return true;
}

QString RenameProjectFileToFolderName(const QString& missingPath)
{
    const QString folder = beforeLast(missingPath);
    const QString name = lastPart(folder);
    if (folder.isEmpty() || name.isEmpty())
        return {};
    // For a missing "/p/Novel/Old.korrin" this looks in "/p/Novel"; a "Draft.korrin" found there
    // becomes "/p/Novel/Novel.korrin". With several project files the first by name is taken.
    const QStringList found = QDir(folder).entryList({QStringLiteral("*.korrin")}, QDir::Files, QDir::Name);
    if (found.isEmpty())
        return {};
    const QString from = folder + u'/' + found.front();
    const QString to = folder + u'/' + name + QStringLiteral(".korrin");
    // A file that already bears the folder's name is never replaced; the empty result tells the
    // caller that nothing was repaired.
    if (QFileInfo::exists(to) || !QFile::rename(from, to))
        return {};
    return to;
}
