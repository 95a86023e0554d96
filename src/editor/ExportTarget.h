#pragma once
// Whether a file an export is about to write is one of the project's own: a
// document's file, a file beside it under the document's name (its side
// files), or the project file; and the question asked before an export
// replaces one. Window thread (the question goes through the platform hooks).
#include <QString>
#include <QStringList>

class ProjectModel;
class QWidget;

// What path is to the project, for a question ("the document "Harbour Night"
// in "Manuscript"", "a side file of the document ...", "the project's own
// file"); "" when it is none of its files.
QString ProjectFileAt(const ProjectModel& project, const QString& path);

// Asks once, naming them (Yes/No, No first), before an export of what ("the
// book", "the text") writes over the project's own files among targets; true
// when none of them is one, or the writer answered Yes.
bool AskBeforeExportingOverProjectFiles(QWidget* parent, const ProjectModel* project, const QStringList& targets,
                                        const QString& what);
