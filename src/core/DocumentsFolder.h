#pragma once
// Where the user's data folder lives. GetDocumentsFolder (UserDiffData.h)
// decides it at the first start and remembers it (setting "DocumentsFolder",
// section "Settings"), so the data stays where it is when a Documents folder
// appears or goes later. While the remembered folder is missing, another
// stands in for that run only (the user is told) and the setting is kept.
#include <QString>

// The decision: the remembered folder while it exists; else the Documents
// folder or the home folder, whichever already holds a "Tamblewick" folder
// (Documents first); else Documents when it exists, else home.
QString ChooseDocumentsFolder(const QString& remembered, const QString& documents, const QString& home);

// A start that shows a window first holds the writing of its first decision
// (a write of the settings file that waits for the disk) until the window is
// on the screen: the decision holds for the run from the first call on, and
// WriteHeldDocumentsFolder stores it (unless a folder was remembered
// meanwhile) and ends the hold.
void HoldDocumentsFolderWrite();
void WriteHeldDocumentsFolder();
