#pragma once
// The questions the Folders pane asks before documents leave their folder or
// the project: each names the documents it is about. No windows.
#include <QString>
#include <QStringList>

class ProjectItemArray;

// The titles one a line ("- Chapter 9"), the first kShownTitles of them and
// then how many more there are.
QString TitleList(const QStringList& titles);
inline constexpr qsizetype kShownTitles = 15;

// "Delete Folder" on the folder record at folderIndex: the folder, the
// folder its documents go into and the documents.
QString DeleteFolderQuestion(const ProjectItemArray& items, int folderIndex);

// "Shred Items in Bin": how many documents the Bin holds and which; "" when
// it holds none. Counts what CollectBinPaths collects.
QString ShredBinQuestion(const ProjectItemArray& items);
