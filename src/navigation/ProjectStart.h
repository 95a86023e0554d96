#pragma once
// The file work of the project start dialog: the list of known projects as
// tiles, the one-time copy of the shipped introduction project into the
// user's Projects folder, and giving a project file its folder's name when
// the folder was renamed on disk. No windows.
#include <QString>
#include <QStringList>

// 0 when the path does not exist, 1 a file, 2 a folder, -1 when it cannot be
// told (no access to a parent folder).
int GetPathType(const QString& path);

// Keeps the first of entries naming the same file (tw::sameFileOnDisk), in
// their order: "sea" beside "Sea" are two projects.
void RemoveDuplicateProjects(QStringList& list);

// A tile's title: the file name without its extension, first letter upper case.
QString ProjectTileTitle(const QString& path);
// The titles of the tiles of list, in its order: each as ProjectTileTitle
// gives it, unless that would show two names the disk tells apart ("sea"
// beside "Sea") as one: those keep their letters as they are.
QStringList ProjectTileTitles(const QStringList& list);

// Copies the files of source into destination (both folders), descending into
// subfolders while depth is above 0 (3 copies three levels below source).
// A file that exists at the destination is kept as it is (only missing files
// are copied); a file that cannot be copied is skipped; a
// subfolder that cannot be made ends the walk of that folder after it.
void CopyProjectFolder(const QString& source, const QString& destination, int& depth);

// Copies the shipped introduction project (the folder named after
// projectFileName without its extension, in the factory "Projects" folder)
// into the user's Projects folder and appends its project file to list
// unless an entry there already has that file name (ignoring case). When the
// writer already has that project file there, nothing is copied into their
// project. True when the list grew.
bool CopyIntroductionProject(QStringList& list, const QString& projectFileName);

// For a missing project file whose folder holds another project file: moves
// the first such file (by name) to the folder's name + ".korrin" and returns
// the new path; "" when there was none or the move failed.
QString RenameProjectFileToFolderName(const QString& missingPath);
