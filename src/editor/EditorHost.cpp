#include "editor/EditorHost.h"

EditorHost& editorHost()
{
    static EditorHost host;
    return host;
}

ProjectModel* editorProject()
{
    const EditorHost& h = editorHost();
    return h.project ? h.project() : nullptr;
}
