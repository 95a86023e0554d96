#pragma once
// Data files with two homes: the shipped ("factory") copy in a subfolder beside
// the program file, and the user's copy in Documents/Tamblewick/<subfolder>.
// Reading prefers the user copy, writing always goes to the user folder,
// listing merges both with the user copy winning, and a shipped file is never
// written, changed or deleted.
//
// Names that come from outside (a project file, a setting) never reach outside
// the data folders: a path with a drive letter or an absolute path is reduced
// to its file name, and any name with a ".." component is refused.
// Paths use "/"; stored names with "\" are accepted.
#include <QString>
#include <QStringList>

class CUserDiffData {
public:
    // The subfolder may be empty or hold two levels ("Dictionaries/Extra").
    // Creates the user folder chain when it is missing; failures are silent.
    CUserDiffData(QString productFolder, QString subFolder);
    virtual ~CUserDiffData();

    // Tests (and only tests) move the two roots. An empty value restores the default.
    static void SetDocumentsRootForTesting(const QString& folder);
    static void SetProgramFolderForTesting(const QString& folder);

    // Makes the user folder when it does not exist; returns it.
    QString CreateUserFolder();
    QString GetDocumentsFolder();
    QString GetUserFolder() const;
    QString GetFactoryFolder() const;

    // The path to read a data file from: the user copy, else the factory copy,
    // else "". File names are matched ignoring case.
    QString FindDataFile(const QString& name) const;
    // The path to write a data file to (in the user folder), from the file name
    // part of name; "" for a name that has no usable file name.
    QString GetUserFilePath(const QString& name) const;
    QString MakeUserFilePath(QString name) const { return GetUserFilePath(name); }
    // 0 no copy, 1 user copy only, 2 factory copy only, 3 both (modified factory file).
    int GetFileStatus(const QString& name) const;
    // Asks before a removal or a revert to the factory copy and returns the
    // answer (6 yes, 7 no). Removes nothing itself.
    int DeleteOrRevertFile(const QString& path) const;
    // Appends the files of both folders matching the extension mask ("*.dic",
    // "dic", "*.dic;*.dcc", "999" for numbered files, "*.*" for all), each name
    // once (user copy first), without files hidden by "_deleted_" markers.
    // A non-empty title keeps only files of that title (ignoring case).
    void ListFiles(const QString& mask, QStringList& result, const QString& title, bool fullPaths) const;

private:
    QString m_strProductFolder;
    QString m_strSubFolder;
    QString m_strDocumentsFolder;
};

// Free path helpers. "/" and "\" both separate components.
QString GetDocumentsFolder();
bool FileExists(const QString& path);
bool FolderExists(const QString& path);
QString RemoveTrailingBackslash(QString path);
QString AddTrailingBackslash(QString path);
QString CapitalizeFirstLetter(QString text);
QString GetFileNameFromPath(const QString& path);
QString GetFileExtension(const QString& name);
QString RemoveFileExtension(const QString& name);
QString GetFolderFromPath(const QString& path);
// A file beside the program; "" for a name that would leave that folder.
QString GetProgramFolderFilePath(const QString& name);
QString SanitizeFileName(QString text, const QString& replacement);
int ParseNumberedExtension(QString text);
// One folder's part of CUserDiffData::ListFiles.
void ListFolderFiles(const QString& folder, const QString& mask, QStringList& result, const QString& title,
                     bool fullPaths);
