#pragma once
// "Re-Fetch Entry" of the thesaurus pane without its windows: looks a word up
// on seven web sources in turn, merges what each trusted list gives into the
// word's entry of the main thesaurus, cleans the entry, copies it into the
// user additions and saves them. The look-ups pump the window thread; the
// main thesaurus is changed only at the end, while the main frame's look-up
// worker is idle and held, because that worker reads it.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QString>

class CDictionary;
class CFetchData;
class CPosLexicon;
class CWordList;
class FetchProgress;

// Repairs letters whose UTF-8 was read as Windows-1252 ("Ã©" becomes "é", and
// so on) and removes "etc." and "(s)"; the separators around them stay.
std::string CleanFetchedText(const std::string& text);

// The rhyme groups of a mode 5 look-up as the pane's text: a heading line per
// group, the group's words after it.
std::string RhymesText(const CWordList& rhymes);

struct RefetchContext {
    const CPosLexicon* lexicon = nullptr;   // given to the sources of modes 2, 4 and 7
    int maximum = 35;                       // "LookupMaxFetch"
    int strict = 0;                         // "LookupStrict"
    // Runs the change while the main frame's worker is idle and kept idle; false
    // (nothing run) when the main frame cannot be reached.
    std::function<bool(const std::function<void(CDictionary& thesaurus, CDictionary& user)>&)> withThesaurus;
    QString userFilePath;                   // where "en_thesaurus.userdc" is saved
};

struct RefetchResult {
    std::array<int, 7> counts{};   // per source, in the order run (modes 7, 1, 2, 3, 4, 6, 8)
    int asked = 0;                 // sources that asked the web
    int failed = 0;                // of those, the ones whose request failed
    std::string failure;           // why the first of them failed
    bool fetched = false;          // some source delivered words to file
    bool merged = false;           // they were merged (the main thesaurus could be reached)
    bool saved = false;
    QString error;                 // why the user additions could not be saved
    bool stopped = false;          // the writer pressed Stop: the sources left were not asked, nothing merged
};

class EntryRefetch {
public:
    explicit EntryRefetch(const RefetchContext& context) : m_Context(context) {}

    // Whether any of the seven sources is set up: without one the command has
    // nothing to ask and says so.
    static bool AnySourceSetUp();

    // The whole command for a word (lower-cased here); the progress shows the
    // word and each source's count ("-" for a source that is not set up), the
    // bar runs from 1 to 7. When no source delivered a word, nothing is
    // merged, cleaned or saved; nor when the progress window's Stop was
    // pressed, which ends the look-up that runs and asks no other source.
    RefetchResult Run(const std::string& word, FetchProgress& progress);

    // One source each: the number of words it delivered; its merges are queued.
    int FetchAndMergeMode7(const std::string& word);
    int FetchAndMergeMode1(const std::string& word);
    int FetchAndMergeMode2(const std::string& word);
    int FetchAndMergeMode3(const std::string& word);
    int FetchAndMergeMode4(const std::string& word);
    int FetchAndMergeMode6(const std::string& word);
    int FetchAndMergeMode8(const std::string& word);

    // Queues text under the kind for the word's entry (nothing for an empty text or word).
    void AddFetchedWords(const std::string& word, const std::string& text, int kind);
    // Deep-cleans the word's entry of the main thesaurus by its first tag's kind.
    void CleanUpFetchedEntry(CDictionary& thesaurus, const std::string& word) const;

    struct Merge {
        std::string word, text;
        int kind;
    };
    const std::vector<Merge>& PendingMerges() const { return m_Merges; }

private:
    // Notes what became of a source's look-up; true when it answered.
    bool Asked(const CFetchData& f, int entered);
    // The fetcher's look-up ends when the progress window of Run is stopped.
    void StopOnCancel(CFetchData& f);
    void File(const std::string& word, const CWordList& list, int kind, int cap);
    // The verb, noun, adjective and adverb lists, in that order, under their entry kinds.
    void FileWordClasses(const std::string& word, const CFetchData& f, std::array<int, 4> lists, int cap);
    RefetchContext m_Context;
    std::vector<Merge> m_Merges;
    RefetchResult m_Asked;   // the asked, failed and failure counts of the sources run so far
    FetchProgress* m_Progress = nullptr;   // while Run runs
};
