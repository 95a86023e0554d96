#pragma once
// What the manuscript editor needs of the main frame: the open project, the
// thesaurus look-up queue and the project's document link list. The shell
// installs the real functions at start-up; tests install fakes. A member left
// empty means "no main frame" (no project, no look-up, no links).
// Window thread only.
#include <cstdint>
#include <functional>
#include <string>

class ProjectModel;
class TraitsItemList;

struct EditorHost {
    // The open project; nullptr when there is no main frame (or it is closing).
    std::function<ProjectModel*()> project;
    // Asks for a thesaurus look-up of an 8-bit word with up to 50 bytes of
    // context; forced repeats a look-up of the current word.
    std::function<void(const std::string& word, const std::string& context, bool forced)> requestThesaurusLookup;
    // Appends one link item per project document to an empty list unless the
    // project has not changed since the stamp (and force is off); stores the
    // project's current stamp in stamp.
    std::function<void(TraitsItemList& list, bool force, int64_t& stamp)> buildDocumentTagList;
};

EditorHost& editorHost();
ProjectModel* editorProject();
