#pragma once
// The title field at the top of every document's window, whatever its kind.
#include <QString>

namespace tw { class CTitleEdit; }

// Shows a document's title in its window's title field. A title the program
// gave the document (ProjectModel::IsGivenTitle: "Untitled Note", "Unnamed",
// "Untitled Act"...) is shown as the program's text, which the writer's first
// text replaces whole however it comes (CTitleEdit::ShowGivenText); a
// manuscript text's "Untitled Document" says so as well. Any other title is
// the writer's and is shown as it is. Every kind's window shows its title
// through here.
void ShowDocumentTitle(tw::CTitleEdit& edit, const QString& title);
