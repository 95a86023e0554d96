/*
 * Copies the chosen parts of the old folder into the new one and sums up the outcome in one flag.
 * Migrate makes the new root, copies the projects as a whole tree and the other parts as single
 * folders, and carries on with the next part when one fails. Files already in place count as done,
 * so a second run after a failure adds what the first did not reach.
 */
#include "app/Migration.h"

#include <QDir>
#include <QFileInfo>

#include "platform/FileIO.h"

namespace migration {

namespace {

// Adds a slash only where there is none: "Docs" and "Docs/" joined with "Projects" both give
// "Docs/Projects".
QString join(const QString& a, const QString& b)
{
    return a.endsWith(QLatin1Char('/')) ? a + b : a + QLatin1Char('/') + b;
}

// Creates the folder; true when it exists afterwards.
bool makeFolder(const QString& path)
{
    return QDir().mkpath(path) || QFileInfo(path).isDir();
}

// A file already in the new folder is the writer's (made since, or copied by
// an earlier migration and changed): it is kept, and that is no failure.
bool copyFile(const QString& from, const QString& to)
{
    // exists() follows links and is false for one whose target is gone, hence the separate link
    // test: such a link is kept too.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return true;
    std::string bytes;
    if (!tw::readWholeFile(from, bytes))
        return false;
    return tw::saveFileAtomic(to, bytes);
}

QFileInfoList entries(const QString& folder, QDir::Filters filters)
{
    QDir dir(folder);
    // A folder that does not exist gives an empty list, so a part the old program never created
    // counts as copied, not as failed.
    if (!dir.exists())
        return {};
    return dir.entryInfoList(filters | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Stops at the first file that fails, leaving the later ones of this folder uncopied. An empty
// excluded name excludes nothing.
bool copyFiles(const QString& source, const QString& target, const QString& excluded)
{
    for (const QFileInfo& e : entries(source, QDir::Files)) {
        if (e.isSymLink() || (!excluded.isEmpty() && e.fileName() == excluded))
            continue;
        if (!copyFile(e.filePath(), join(target, e.fileName())))
            return false;
    }
    return true;
}

} // namespace

bool CopyProjectTree(const QString& source, const QString& target, QStringList* known)
{
    bool result = true;
    for (const QFileInfo& e : entries(source, QDir::Files | QDir::Dirs)) {
        if (e.isSymLink())
            continue;
        const QString t = join(target, e.fileName());
        if (e.isDir()) {
            if (!makeFolder(t))
                return false;
            // The call stands left of && so that it runs even after an earlier subfolder failed;
            // with result first, the remaining subfolders would be skipped.
            result = CopyProjectTree(e.filePath(), t, known) && result;
        } else {
            if (!copyFile(e.filePath(), t))
                return false;
            // Records the path in the new folder, also when copyFile found the file already there.
            if (known && e.fileName().endsWith(QStringLiteral("korrin"), Qt::CaseSensitive))
                known->append(t);
        }
    }
    return result;
}

bool CopyFolderFiles(const QString& source, const QString& target)
{
    return copyFiles(source, target, QString());
}

bool CopyFolderFilesExcept(const QString& source, const QString& target, const QString& excluded)
{
    return copyFiles(source, target, excluded);
}

bool Migrate(const QString& documents, bool projects, bool dictionaries, bool otherFiles, bool assistants,
             QStringList* known)
{
    const QString oldRoot = join(documents, QStringLiteral("KorrinWriter"));
    const QString newRoot = join(documents, QStringLiteral("Tamblewick"));
    if (!makeFolder(newRoot))
        return false;
    bool result = true;
    if (projects) {
        makeFolder(join(newRoot, QStringLiteral("Projects")));
        result = CopyProjectTree(join(oldRoot, QStringLiteral("Projects")), join(newRoot, QStringLiteral("Projects")),
                                 known);
    }
    // Runs one flat part. As above, the copy stands before && so that an earlier failure does not
    // suppress it.
    auto part = [&](const QString& sub, const QString& excluded) {
        const QString to = join(newRoot, sub);
        if (makeFolder(to))
            result = copyFiles(join(oldRoot, sub), to, excluded) && result;
        else
            result = false;
    };
    if (dictionaries)
        part(QStringLiteral("Dictionaries"), QString());
    if (otherFiles)
        part(QStringLiteral("Settings"), QStringLiteral("allprojects.prj"));
    if (assistants)
        part(QStringLiteral("Assistants"), QString());
    return result;
}

} // namespace migration
