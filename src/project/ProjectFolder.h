#pragma once
// The project folder on disk: paths of files in its typed subfolders,
// numbered file names for new documents (driven by a "last.num" counter in
// each subfolder) and listings of one extension.
//
// Every path to a project item is built here by ItemPath: names from the
// project file must be single components (no separator, ".", "..", drive
// prefix or empty name) and the result must lie inside the project folder.
// On Linux file names are case-sensitive while the project compares names
// without case, so lookups of existing entries fall back to a case-blind match
// and numbered names treat two spellings of one name as taken.
#include <QString>
#include <QStringList>

class ProjectFolder {
public:
    // parentFolder holds the project folder; name is the project's name or its
    // project file's name (the extension is cut off). Creates the project folder
    // and any missing parents; GetProjectPath() is empty when that fails or when
    // either part is unusable (a relative parent, an unsafe name).
    ProjectFolder(const QString& parentFolder, const QString& name);

    const QString& GetParentFolder() const { return m_parent; }
    const QString& GetName() const { return m_name; }
    const QString& GetProjectPath() const { return m_projectPath; }

    // Path of a file in a subfolder, creating the subfolder when missing.
    // A file name given as a full drive path ("D:\x\a.txt") is reduced to its
    // last component first. An empty file name gives the subfolder path with a
    // trailing "/". "" when there is no project folder, the subfolder cannot be
    // made, or a name is not a single safe component.
    QString GetFilePath(const QString& subfolder, const QString& fileName) const;
    // The one builder of item paths: both names must be safe components (the
    // file name may be empty, see GetFilePath). With create false no folder is
    // made (used when deleting). Existing entries are matched ignoring case
    // when the exact spelling does not exist.
    QString ItemPath(const QString& subfolder, const QString& fileName, bool create = true) const;

    // A path in the subfolder not yet taken (ignoring case), named stem +
    // "%05d" number + extension of baseName; stores the number in "last.num".
    // "" when the subfolder is not available.
    QString GetNewNumberedFilePath(const QString& subfolder, const QString& baseName) const;
    int ReadCounter(const QString& subfolder) const;
    bool WriteCounter(const QString& subfolder, int value) const;
    // Appends the names of the files of the subfolder with the extension
    // ("txt", ".txt" or "*.txt"; matched ignoring case). Creates the subfolder.
    void ListFiles(const QString& subfolder, const QString& extension, QStringList& out) const;

private:
    QString CreateProjectFolder() const;

    QString m_parent;
    QString m_name;
    QString m_projectPath;
};

// The name of the folder directly holding a file: "Texts" for
// ".../My Novel/Texts/Text00001.txt"; "" for a bare name or "Texts/a.txt".
// "/" and "\" both separate.
QString GetParentFolderName(const QString& path);
