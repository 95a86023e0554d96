#include "app/KnownProjects.h"

#include "core/UserDiffData.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"

namespace knownprojects {

QString DefaultPath()
{
    CUserDiffData data(QStringLiteral("Tamblewick"), QString());
    return data.GetUserFilePath(QStringLiteral("allprojects.prj"));
}

void Write(tw::ArchiveWriter& ar, const QStringList& list)
{
    ar.writeI32(static_cast<int32_t>(list.size()));
    for (const QString& path : list)
        ar.writeString(path);
    ar.writeU8(0);
}

void Read(tw::ArchiveReader& ar, QStringList& list)
{
    list.clear();
    const int32_t count = ar.readI32();
    // Every path takes at least its one-byte length.
    if (count > 0)
        ar.checkCount(static_cast<uint64_t>(count), 1);
    for (int32_t i = 0; i < count; ++i)
        list.append(ar.readString());
    ar.readU8();
}

bool Load(const QString& path, QStringList& list)
{
    std::string bytes;
    // The program says what a list it could not read means (it is moved aside).
    if (path.isEmpty() || !tw::readWholeFile(path, bytes, nullptr, tw::ReadFailure::CallerSays))
        return false;
    tw::ArchiveReader ar(bytes);
    QStringList read;
    try {
        Read(ar, read);
    } catch (const tw::ArchiveError&) {
        // Read() appends as it goes: keep what came before the damage.
        list = read;
        return false;
    }
    list = read;
    return true;
}

bool Save(const QString& path, const QStringList& list, QString* error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no user folder");
        return false;
    }
    tw::ArchiveWriter ar;
    Write(ar, list);
    return tw::saveFileAtomic(path, ar.data(), error);
}

bool AddAtHead(QStringList& list, const QString& path)
{
    if (path.isEmpty())
        return false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (tw::sameFileOnDisk(list[i], path)) {
            list.removeAt(i);
            break;
        }
    }
    list.insert(0, path);
    return true;
}

} // namespace knownprojects

CMyRecentFileList::CMyRecentFileList(QString section, QString entryFormat, int size)
    : m_section(std::move(section)), m_entryFormat(std::move(entryFormat)), m_maxSize(size)
{
}

void CMyRecentFileList::ReadList()
{
    tw::SettingsForm read;
    m_entries.clear();
    for (int i = 1; i <= m_maxSize; ++i) {
        const QString path = read.getString(m_section, m_entryFormat.arg(i));
        if (!path.isEmpty())
            m_entries.append(path);
    }
    m_standIn = read.ShowedStandIns();
}

void CMyRecentFileList::WriteList()
{
    if (m_standIn) {
        // What was added meanwhile goes first, in its order; the rest is the
        // list as the settings hold it now.
        const QStringList added = m_entries;
        ReadList();
        if (m_standIn) {
            m_entries = added;
            return;   // still unreadable: nothing may be written over them
        }
        for (auto it = added.crbegin(); it != added.crend(); ++it)
            knownprojects::AddAtHead(m_entries, *it);
        while (m_entries.size() > m_maxSize)
            m_entries.removeLast();
    }
    // The whole list in one save: never half of it moved down.
    tw::SettingsGroup list;
    for (int i = 1; i <= m_maxSize; ++i) {
        const QString key = m_entryFormat.arg(i);
        if (i <= m_entries.size())
            tw::Settings::setString(m_section, key, m_entries[i - 1]);
        else
            tw::Settings::remove(m_section, key);
    }
    list.store();
}

void CMyRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    knownprojects::AddAtHead(m_entries, path);
    while (m_entries.size() > m_maxSize)
        m_entries.removeLast();
}

void CMyRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_entries.size())
        m_entries.removeAt(index);
}

bool CMyRecentFileList::GetDisplayName(QString& name, int index, const QString& currentFolder, bool) const
{
    if (currentFolder.isEmpty() || index < 0 || index >= m_entries.size() || m_entries[index].isEmpty())
        return false;
    name = CapitalizeFirstLetter(RemoveFileExtension(GetFileNameFromPath(m_entries[index])));
    return true;
}
