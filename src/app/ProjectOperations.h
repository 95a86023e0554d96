#pragma once
// The dialogs of project navigation as the shell runs them: the project start
// dialog behind the "New" command and the "Project Title" dialog.
#include "app/ShellServices.h"

class QWidget;

// Runs the start dialog on the known-project list. A new project is created
// in a model of its own (ProjectDialogResult::created); the list is reported
// changed also when the dialog was cancelled.
ProjectDialogResult RunProjectStartDialog(QWidget* parent, ShellProject& project, QStringList& known);

// Runs "Project Title" on the fields; true on OK (the fields then hold the new values).
bool RunProjectTitleDialog(QWidget* parent, ProjectTitleFields& fields);
