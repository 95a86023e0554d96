#pragma once
// What the manuscript editor needs of the main frame beside the project
// services (navigation/ProjectHost.h): the thesaurus look-up queue. The shell
// installs the real function at start-up; tests install a fake. A member left
// empty means "no main frame". Window thread only.
#include <functional>
#include <string>

class ProjectModel;

struct EditorHost {
    // Asks for a thesaurus look-up of an 8-bit word with up to 50 bytes of
    // context; forced repeats a look-up of the current word.
    std::function<void(const std::string& word, const std::string& context, bool forced)> requestThesaurusLookup;
};

EditorHost& editorHost();
// The open project of the project host; nullptr when there is none.
ProjectModel* editorProject();
