#pragma once
// The web look-up worker: looks one word up on one web source and sorts what
// it found into fourteen counted word lists. Callers make one on their stack,
// call an entry function per source, read the lists and destroy it. An entry
// runs the look-up on a thread of its own and waits for it on the window
// thread with the events flowing, so to the caller the call is synchronous.
//
// Lists: 0 nouns, 1 adjectives, 2 verbs, 3 adverbs, 4 extra words (the second
// block, antonyms, a second word list), 5 unused, 6-9 and 10-13 a second and a
// third set of nouns, adjectives, verbs and adverbs. Look-ups made one after
// another add up; only the rhyme look-up (mode 5) empties list 0 first.
//
// Only one look-up runs in the process at a time: an entry called while
// another look-up runs (say from an event handled during the wait) returns 0
// and does nothing. The work of a mode is done by the worker's source: the web
// page readers by default, a script in tests of the callers.
//
// After a look-up the worker tells what became of it (m_Outcome): nothing was
// asked (no source is set up for the mode, or the look-up was refused), the
// request failed (offline, refused, timed out, stopped, an answer that could
// not be read), or the source answered, possibly with no word. Only an answer
// says that the source does not know the word.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Thread.h"
#include "language/WordList.h"

class QString;

class CPosLexicon;
class CFetchData;

// What runs one look-up on the worker thread: reads the fetcher's mode, word
// and parameters and fills its lists and kinds. It may poll fetcher.StopRequested().
class FetchSource {
public:
    virtual ~FetchSource() = default;
    virtual void Run(CFetchData& fetcher) = 0;
    // Whether look-ups of the mode can be asked at all (the web: an address is
    // set up for it). A mode that is not served asks nothing.
    virtual bool Serves(int mode) const
    {
        (void)mode;
        return true;
    }
};

// A source that answers from a script instead of the web: for a mode and a
// word, the words of each list and the kinds found. For the tests of the
// callers (the pane, the crawlers); thread-safe.
class ScriptedFetchSource : public FetchSource {
public:
    struct Answer {
        std::map<int, std::vector<std::string>> lists;   // list number (0-13) -> words, in order
        std::vector<int> kinds;
        bool failed = false;                             // the request failed (no words)
    };
    void Set(int mode, const std::string& word, Answer answer);
    void Run(CFetchData& fetcher) override;
    // A mode set unserved asks nothing and is never run; every mode is served at first.
    void SetServed(int mode, bool served);
    bool Serves(int mode) const override;
    // Every look-up asked for, in order: (mode, word).
    std::vector<std::pair<int, std::string>> Requests() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<int, std::string>, Answer> m_answers;
    std::vector<std::pair<int, std::string>> m_requests;
    std::vector<int> m_unserved;
};

// The page readers over HTTP with the active web sources (WebSources.h).
std::shared_ptr<FetchSource> WebFetchSource();
// The source new fetchers get: the web, unless a test put another one in.
std::shared_ptr<FetchSource> DefaultFetchSource();
void SetDefaultFetchSource(std::shared_ptr<FetchSource> source);   // null restores the web

class CFetchData : public CThread {
public:
    static constexpr int kListCount = 14;
    enum class Outcome { NotAsked, Failed, Answered };

    explicit CFetchData(std::shared_ptr<FetchSource> source = DefaultFetchSource());
    // A look-up still running is stopped (its transfer ends at the next
    // progress check) and its thread joined.
    ~CFetchData() override;

    // Entry functions: 1 when the look-up ran, 0 when it was refused (another
    // look-up runs in the process, or this object's lock could not be taken).
    int FetchMode1(std::string word, int maximum);
    int FetchMode2(std::string word);
    int FetchMode3(std::string word, int perClassMaximum, int secondBlock, int secondBlockMaximum);
    int FetchMode4(std::string word, int leastRelevance);
    int FetchMode5(std::string word);   // rhymes
    int FetchMode6(std::string word);
    int FetchMode7(std::string word);
    int FetchMode8(std::string word);   // the least score is always 50

    // Starts the look-up of the stored mode and word without waiting; false when
    // another look-up runs in the process. End() waits for it. For the entries,
    // and for tests that stop a look-up half-way.
    bool Begin(int mode);
    void End();
    static bool LookupRunning();

    void AddKind(int kind);
    int TotalWords() const;
    // Whether this worker's source serves the mode; ModeServed asks the source new workers get.
    bool Serves(int mode) const { return m_Source->Serves(mode); }
    static bool ModeServed(int mode);
    // Ends the look-up that runs at its next check (the transfer within about a second).
    void RequestStop() { m_bStop = true; }

    const CPosLexicon* m_Lexicon = nullptr;   // not owned; mode 4 uses it
    CWordList m_Lists[kListCount];
    int m_AllowMultiWord = 0;
    int m_AllowHyphenated = 0;
    int m_AgentCounter = 0;
    std::vector<int> m_Kinds;                 // 21, 16, 37, 29, each once, in the order met
    int m_Mode3Maximum = 34;
    int m_Mode3SecondBlock = 0;
    int m_Mode3SecondMaximum = 0;
    int m_Maximum = 50;
    int m_Mode = 0;
    std::string m_Word;                       // Windows-1252
    // What became of the last look-up, and why it failed.
    Outcome m_Outcome = Outcome::NotAsked;
    std::string m_Error;
    // Runs while an entry waits (the window thread's events); tests may replace it.
    std::function<void()> m_Pump;

protected:
    void Run() override;

private:
    int RunEntry(int mode, std::string word);

    CLock m_Lock;
    std::shared_ptr<FetchSource> m_Source;
    bool m_OwnsRunning = false;
};

// A Stop pressed in the progress window while the fetcher waits for its
// look-up ends that look-up (its transfer, or the reading of its page), which
// then fails as stopped.
class FetchProgress;
void StopWhenCancelled(CFetchData& fetcher, FetchProgress& progress);

// The page readers, one per mode. They request the page (ReadPage...), or take
// a page already fetched (ParsePage...: what the tests and the fuzzers drive).
class WebSourceConfig;
namespace webread {
// When the marker occurs in the text, the text becomes what follows its first
// occurrence and 1 is returned; otherwise 0. An empty marker never occurs.
int SkipPast(std::string& text, const std::string& marker);

// One GET with the agent text: the answer, or "" with the fetcher's outcome
// set to failed and the reason kept.
std::string RequestPage(CFetchData& fetcher, const QString& address, const QString& agent);
// The page of a request (empty when it failed); advances the agent counter of
// the rotating readers. Sets the fetcher's outcome: nothing asked without an
// address, failed (with the reason) when no page came.
std::string FetchPage(CFetchData& fetcher, const WebSourceConfig& config, int mode, const std::string& word);

void ParsePageMode1(CFetchData& f, const WebSourceConfig& c, std::string page, const std::string& word, int maximum);
void ParsePageMode2(CFetchData& f, const WebSourceConfig& c, std::string page, const std::string& word);
void ParsePageMode3(CFetchData& f, const WebSourceConfig& c, std::string page, const std::string& word,
                    int perClassMaximum, int secondBlock, int secondBlockMaximum);
void ParsePageMode4(CFetchData& f, const WebSourceConfig& c, std::string page, const std::string& word,
                    int leastRelevance);
void ParsePageMode5(CFetchData& f, const WebSourceConfig& c, std::string page);
void ParsePageMode6(CFetchData& f, const WebSourceConfig& c, std::string page, const std::string& word);
void ParsePageMode7(CFetchData& f, const WebSourceConfig& c, std::string page, const std::string& word);
void ParsePageMode8(CFetchData& f, const WebSourceConfig& c, std::string page, const std::string& word,
                    int leastScore);

// The reader of word lists in JSON, the answer of a word-finding service: an
// array of objects with "word", and optionally "score", "numSyllables" and
// "tags" (word classes "n", "adj", "v", "adv"; "syn" for a word that is also a
// synonym). Other values are passed over.
struct JsonWord {
    std::string word;       // Windows-1252; words that cannot be written so are dropped
    double score = 0;
    int syllables = 0;      // 0 when not given
    int wordClass = -1;     // the first class tag: 0 noun, 1 adjective, 2 verb, 3 adverb; -1 none
    bool synonym = false;   // tagged "syn"
};
// False (and nothing read) when the text is not such a list.
bool ReadJsonWords(std::string_view text, std::vector<JsonWord>& out);
// Files the words of an answer into the lists of the mode as its page reader
// would (the mode's parameters are the fetcher's): class words into lists 0 to
// 3, related words into 6 to 9, antonyms (a second answer) into list 4, rhymes
// grouped by syllables into list 0.
void FileJsonWords(CFetchData& f, int mode, const std::vector<JsonWord>& words,
                   const std::vector<JsonWord>& antonyms, const std::string& word);
// The whole look-up of a mode whose form is "json-words": the request, the
// antonyms' request when the mode's caller reads antonyms, the filing.
void LookUpJsonWords(CFetchData& f, const WebSourceConfig& c, int mode, const std::string& word);
} // namespace webread
