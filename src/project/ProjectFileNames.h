#pragma once
// What a file is to the open project, for a question before it is replaced:
// a document's file, a file beside it under the document's name (its side
// files), or the project file. A project model names its files this way to
// every save dialog while it lives (platform/HeldFiles.h).
#include <QString>

class ProjectModel;

// "the document "Harbour Night" in "Manuscript"", "a side file of the document
// ...", "the project's own file"; "" when path is none of its files. A link is
// taken as the file it names.
QString ProjectFileAt(const ProjectModel& project, const QString& path);
