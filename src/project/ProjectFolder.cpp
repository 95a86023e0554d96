#include "project/ProjectFolder.h"

#include <dirent.h>
#include <algorithm>

#include <cstring>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/FolderNames.h"
#include "platform/SafePath.h"
#include "project/DocumentFiles.h"

namespace {

QString lastComponentOf(const QString& path)
{
    const int slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Resolves name inside folder: the exact entry when it exists, else an entry
// of the same name in other letter cases, else the exact (new) path.
QString resolveChild(const QString& folder, const QString& name)
{
    const QString exact = tw::paths::childPath(folder, name);
    if (exact.isEmpty() || QFileInfo::exists(exact))
        return exact;
    const QString other = tw::paths::findIgnoringCase(folder, name);
    return other.isEmpty() ? exact : tw::paths::childPath(folder, other);
}

const QString kCounterFile = QStringLiteral("last.num");

} // namespace

ProjectFolder::ProjectFolder(const QString& parentFolder, const QString& name)
{
    QString parent = parentFolder;
    parent.replace(u'\\', u'/');
    while (parent.size() > 1 && parent.endsWith(u'/'))
        parent.chop(1);
    m_parent = parent;

    QString n = name;
    n.remove(u'\\');
    n.remove(u'/');
    const int dot = n.lastIndexOf(u'.');
    if (dot >= 0)
        n.truncate(dot);
    m_name = n;
    m_projectPath = CreateProjectFolder();
}

QString ProjectFolder::CreateProjectFolder() const
{
    // Nothing is ever made relative to the working directory.
    if (m_parent.isEmpty() || !QDir::isAbsolutePath(m_parent) || !tw::paths::isSafeComponent(m_name))
        return {};
    const QString full = tw::paths::childPath(m_parent, m_name);
    if (full.isEmpty())
        return {};
    QFileInfo fi(full);
    if (!fi.exists())
        QDir().mkpath(full);
    fi.refresh();
    return fi.isDir() ? full : QString();
}

QString ProjectFolder::ItemPath(const QString& subfolder, const QString& fileName, bool create) const
{
    if (m_projectPath.isEmpty() || !tw::paths::isSafeComponent(subfolder))
        return {};
    if (!fileName.isEmpty() && !tw::paths::isSafeComponent(fileName))
        return {};
    const QString sub = resolveChild(m_projectPath, subfolder);
    if (sub.isEmpty())
        return {};
    QFileInfo si(sub);
    if (!si.exists()) {
        if (!create)
            return {};
        QDir().mkdir(sub);
        si.refresh();
    }
    if (!si.isDir() || !tw::paths::isInside(m_projectPath, sub))
        return {};
    if (fileName.isEmpty())
        return sub + u'/';
    const QString file = resolveChild(sub, fileName);
    if (file.isEmpty() || !tw::paths::isInside(m_projectPath, file))
        return {};
    return file;
}

QString ProjectFolder::GetFilePath(const QString& subfolder, const QString& fileName) const
{
    QString name = fileName;
    if (name.contains(QStringLiteral(":\\")) || name.contains(QStringLiteral(":/")))
        name = lastComponentOf(name);
    return ItemPath(subfolder, name, true);
}

int ProjectFolder::ReadCounter(const QString& subfolder) const
{
    const QString dir = GetFilePath(subfolder, QString());
    if (dir.isEmpty())
        return 1;
    std::string bytes;
    if (!tw::readWholeFile(dir + kCounterFile, bytes, 4096, nullptr))
        return 1;
    try {
        tw::ArchiveReader ar(bytes);
        // Numbers handed out start at 1: anything lower is a damaged counter.
        const int32_t value = ar.readI32();
        return value < 1 ? 1 : value;
    } catch (const tw::ArchiveError&) {
        return 1;
    }
}

bool ProjectFolder::WriteCounter(const QString& subfolder, int value) const
{
    const QString dir = GetFilePath(subfolder, QString());
    if (dir.isEmpty())
        return false;
    tw::ArchiveWriter ar;
    ar.writeI32(value);
    return tw::saveFileAtomic(dir + kCounterFile, ar.data());
}

QString ProjectFolder::GetNewNumberedFilePath(const QString& subfolder, const QString& baseName) const
{
    const int dot = baseName.lastIndexOf(u'.');
    const QString ext = dot >= 0 && dot + 1 < baseName.size() ? u'.' + baseName.mid(dot + 1) : QString();
    const QString stem = dot >= 0 ? baseName.left(dot) : baseName;
    const QString dir = GetFilePath(subfolder, QString());
    if (dir.isEmpty())
        return {};

    // A number is taken while any file of it is in the folder, in any letter
    // case ("Text00003.txt" and "text00003.txt" are one name to the project):
    // the document's own, and any file that belongs beside a document
    // ("Text00003.meta", "Text00003.emb1", DocumentFiles.h) left without it, which a new document of that number
    // would show as its own and write over. The folder watcher knows the
    // names (every new document asks, and reading a folder of thousands cost
    // more than the new document); without it the folder is read here, once.
    const QByteArray folderBytes = QFile::encodeName(dir);
    std::optional<QStringList> listed;
    const auto numberTaken = [&](const QString& numbered) {
        const QString lower = numbered.toLower();
        const auto ofNumber = [&lower](const QString& name) {
            const QString n = name.toLower();
            return n == lower || (n.startsWith(lower) && n.at(lower.size()) == u'.');
        };
        if (!listed) {
            // The names a document of the number has, in any letter case, and
            // any other of the number as spelled here.
            std::optional<bool> held = false;
            for (const QString& suffix : QStringList{QString(), ext} + tw::companionSuffixes()) {
                held = tw::folders::holdsIgnoringCase(folderBytes, numbered + suffix);
                if (!held || *held)
                    break;
            }
            if (held && !*held) {
                const auto others = tw::folders::namesStartingWith(folderBytes, QFile::encodeName(numbered + u'.'));
                if (others)
                    return !others->empty();
            } else if (held) {
                return true;
            }
            listed.emplace();
            if (DIR* folder = opendir(folderBytes.constData())) {
                while (const dirent* e = readdir(folder)) {
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        listed->append(QFile::decodeName(e->d_name));
                }
                closedir(folder);
            }
        }
        return std::any_of(listed->begin(), listed->end(), ofNumber);
    };

    int n = ReadCounter(subfolder);
    QString name;
    for (;;) {
        const QString numbered = stem + QString::asprintf("%05d", n);
        name = numbered + ext;
        if (!numberTaken(numbered) && !QFileInfo::exists(dir + name))
            break;
        n = n == INT32_MAX ? 1 : n + 1;
    }
    WriteCounter(subfolder, n);
    return dir + name;
}

void ProjectFolder::ListFiles(const QString& subfolder, const QString& extension, QStringList& out) const
{
    QString ext = extension;
    ext.remove(u'*');
    ext.remove(u'.');
    const QString dir = GetFilePath(subfolder, QString());
    if (dir.isEmpty())
        return;
    const QString suffix = u'.' + ext;
    const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& f : files) {
        if (f.isEmpty() || f == u"." || f == u"..")
            continue;
        if (f.endsWith(suffix, Qt::CaseInsensitive))
            out.append(f);
    }
}

QString GetParentFolderName(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString p = path;
    p.replace(u'\\', u'/');
    const int last = p.lastIndexOf(u'/');
    if (last < 0)
        return {};
    p.truncate(last);
    if (p.endsWith(u'/'))
        p.chop(1);
    const int prev = p.lastIndexOf(u'/');
    if (prev < 0)
        return {};
    return p.mid(prev + 1);
}
