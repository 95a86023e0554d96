#pragma once
// The two project lists of the application: the known-project list kept in
// "allprojects.prj" in the product's user folder (every project the user has
// opened or created, most recent first) and the recent-project list of the
// File menu (settings section "Recent File List", "File1".."File10").
#include <QString>
#include <QStringList>

namespace tw { class ArchiveReader; class ArchiveWriter; }

namespace knownprojects {

// The file's path: Documents/Tamblewick/allprojects.prj.
QString DefaultPath();

// The body of the file: count, the paths as wide archive strings, a 0 byte.
// Read throws tw::ArchiveError on short input; the paths read before it stay in list.
void Write(tw::ArchiveWriter& ar, const QStringList& list);
void Read(tw::ArchiveReader& ar, QStringList& list);

// True when the file was read whole. A missing file leaves the list alone; a
// damaged one keeps the paths read before the damage.
bool Load(const QString& path, QStringList& list);
// Writes through a temporary file and a rename; on failure the old file stays
// and error holds the reason.
bool Save(const QString& path, const QStringList& list, QString* error = nullptr);

// Puts path at index 0, removing the first entry that names the same file
// (tw::sameFileOnDisk: "sea" beside "Sea" is another project).
// An empty path changes nothing (returns false).
bool AddAtHead(QStringList& list, const QString& path);

} // namespace knownprojects

// The recent-project list of the File menu.
class CMyRecentFileList {
public:
    static constexpr int kSize = 10;

    CMyRecentFileList(QString section = QStringLiteral("Recent File List"),
                      QString entryFormat = QStringLiteral("File%1"), int size = kSize);
    virtual ~CMyRecentFileList() = default;

    void ReadList();
    // A list read while the settings could not be read holds only what was
    // added since: it is put on top of the list the settings hold now.
    void WriteList();
    // Puts the path first (an entry naming the same file moves up).
    void Add(const QString& path);
    void Remove(int index);
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    QString operator[](int index) const { return index >= 0 && index < GetSize() ? m_entries[index] : QString(); }

    // The menu name of an entry: its file name without extension, first letter
    // upper case. False for an empty entry or when no current folder is given.
    bool GetDisplayName(QString& name, int index, const QString& currentFolder, bool atLeastName = true) const;

private:
    QString m_section;
    QString m_entryFormat;
    int m_maxSize;
    QStringList m_entries;
    bool m_standIn = false;   // read while the settings could not be read
};
