/*
 * Holds the one shared EditorHost, created empty on first use, and passes on the project host's
 * project.
 */
#include "editor/EditorHost.h"

#include "navigation/ProjectHost.h"

EditorHost& editorHost()
{
    static EditorHost host;
    return host;
}

ProjectModel* editorProject()
{
    return projectHost()->Project();
}
