#pragma once
// Puts the manuscript editor into the shell: its view for the text kinds
// (manuscripts, snapshots, notes, texts), the main frame's services the editor
// asks for (project, thesaurus look-up, document links) and the manuscript
// commands of the frame's menus.
#include <cstdint>

class CMainFrame;
class ProjectModel;
class TraitsItemList;

void InstallEditorWiring(CMainFrame* frame);

// One link item per project document (title, kind, link key, colour tag; the
// palette colour of the tag, or a random light colour for tag 0), appended to
// list unless the project is unchanged since stamp and force is off. Stores
// the project's stamp in stamp.
void BuildDocumentTagList(ProjectModel& project, TraitsItemList& list, bool force, int64_t& stamp);
