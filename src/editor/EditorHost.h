#pragma once
// What the manuscript editor needs of the main frame beside the project
// services (navigation/ProjectHost.h): the thesaurus look-up queue. The shell
// installs the real function at start-up; tests install a fake. A member left
// empty means "no main frame". Window thread only.
#include <functional>
#include <string>

#include <QString>

class CPosLexicon;
class LiveCorpus;
class ProjectModel;

struct EditorHost {
    // Asks for a thesaurus look-up of a word as the text holds it (whole: a
    // letter the code page lacks reaches the thesaurus pane as it is) with up
    // to 50 bytes of 8-bit context; forced repeats a look-up of the current word.
    std::function<void(const QString& word, const std::string& context, bool forced)> requestThesaurusLookup;

    // The style assistant in use (its word store and corpus) and the lexicon,
    // null while the language data loads; the highlighting marks nothing without them.
    std::function<const LiveCorpus*()> styleCorpus;
    std::function<const CPosLexicon*()> styleLexicon;
    // A phrase predicted after the two 8-bit words; "" when none.
    std::function<std::string(const std::string& previous, const std::string& word, int retry)> generatePhrase;
    // The spelling exceptions dialog for a word; true when the user confirmed.
    std::function<bool(const QString& word)> addSpellingException;
    std::function<void(const std::string& word)> showSpellingCloud;
    std::function<void(const QString& word)> showDeepDiveSynonyms;
    std::function<void(const QString& text)> addToWordBoard;
};

EditorHost& editorHost();
// The open project of the project host; nullptr when there is none.
ProjectModel* editorProject();
