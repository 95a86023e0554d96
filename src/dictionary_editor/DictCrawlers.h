#pragma once
// The dictionary editor's web look-ups and the crawls that fill the edited
// thesaurus along the word index: the seven web passes and the antonym
// look-up, the look-up of one head word (main thesaurus first, then the web
// passes with a pause after each), and "Lookup single entry", "Lookup with
// Index", "Lookup Synonyms of Synonyms" and "Reverse Index Lookup".
//
// Three seams make it testable: the fetch source of the look-up worker
// (SetDefaultFetchSource, or m_Source here), the progress window (the
// model's makeProgress) and the clock with its waits (m_Clock).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include <QString>

#include "thesaurus/FetchData.h"
#include "thesaurus/FetchSettings.h"

class FetchProgress;
class FetchSource;

namespace dicted {

class DictionaryEditorModel;
class WordIndexer;

// Milliseconds and sleeping; the default is the system's monotonic clock.
struct CrawlClock {
    std::function<uint32_t()> now;
    std::function<void(int)> sleep;
    static CrawlClock System();
};

class DictCrawler {
public:
    DictCrawler(DictionaryEditorModel& model, WordIndexer& index);

    CrawlClock m_Clock = CrawlClock::System();
    // The fetch source the passes use; the worker's default when null.
    std::shared_ptr<FetchSource> m_Source;

    // ---- web look-ups (the head word is the head-word box's text for the keys) ----
    // Pass 1..7; returns the number of words found, 0 when the fetch was
    // refused, asked nothing or failed (m_LastOutcome tells which). Only a
    // pass whose source answered marks the dictionary modified.
    int LookupWebPass(int pass, const QString& headWord, int reverse);
    void LookupAntonyms();
    // The function keys F4..F9 on the typed head word, run under the progress
    // window (the editor is disabled meanwhile; its Stop ends the transfer).
    // Refused while a look-up or a batch runs; without a source for the key's
    // look-up the editor says so and changes nothing; a failed request is told
    // in the status line.
    void OnFunctionKey(int key);
    // The look-up mode of a web pass (1..7), and whether its source is set up.
    static int PassMode(int pass);
    bool PassServed(int pass) const;
    bool ModeServed(int mode) const;
    // What became of the last pass's look-up, and why it failed.
    CFetchData::Outcome m_LastOutcome = CFetchData::Outcome::NotAsked;
    std::string m_LastError;
    // Why every pass of the last head word that asked failed; "" when one answered.
    std::string m_HeadFailure;

    // ---- the list of words no web site knows ----
    // Its size (read from its file first), and emptying it with its file, so
    // that the crawls ask for those words again; refused while a crawl runs.
    int NoSearchCount();
    bool EmptyNoSearchList(QString* error);

    // ---- the look-up strip and "Lookup Settings" ----
    // The code of the look-up strip's button at a position (1-based, as laid
    // out); -1 outside the strip. The codes do not follow the positions.
    static int LookupCodeAt(int position);
    // The tooltip of the button at a position ("" for the separator).
    static QString LookupTooltipAt(int position);
    static int LookupButtonCount();
    // Runs the command of a look-up code; refused while a crawl or batch runs.
    void OnLookupMenu(int code);
    // The editor's look-up options, and taking them back.
    FetchSettings CurrentSettings() const;
    void ApplySettings(const FetchSettings& s);
    // Writes the stored ones of the options to the "Settings" section (only
    // those that changed), all in one save; false with the reason in *error.
    bool StoreSettings(const FetchSettings& s, QString* error);
    // Asks for the options (the window layer shows the settings dialog, whose
    // OK runs store over what it took; false on Cancel). Without it "Settings"
    // does nothing.
    using SettingsStore = std::function<bool(const FetchSettings& chosen, QString* error)>;
    std::function<bool(FetchSettings&, const SettingsStore& store)> editSettings;
    void OnLookupSettings();

    // Says (status line and a message) that a look-up failed and why.
    void TellLookupFailed(const std::string& reason);
    // True, and says that a look-up runs, while a pass, a batch or a look-up runs.
    bool RefusedWhileRunning();

    // ---- one head word ----
    void LookupHeadWord(const QString& label, const std::string& word, FetchProgress& progress, int number,
                        int reverse, int single);
    // Whether the head-word look-up passes a word over without looking it up.
    bool SkipsWord(const std::string& lowerWord, int single) const;

    // ---- crawls ----
    void LookupSingleEntry();
    void LookupWithIndex();
    void LookupSynonymsOfSynonyms();
    void ReverseIndexLookup();
    // "Lookup with Index" in lexicon mode: fills the lexicon's missing words
    // with their tags from up to four web passes.
    void CrawlPartsOfSpeech();
    // The tags of the first pass that finds words (tags stay 0 otherwise).
    void FetchWordTags(const std::string& word, FetchProgress& progress, uint8_t tags[5], int newEntries);

    // Saves the edited dictionary to its file in the user's "Dictionaries"
    // folder; the status text says what happened ("Dictionary saved: name in
    // folder", or why it was not).
    bool SaveCrawledDictionary(QString& status);

private:
    enum class Crawl { WithIndex, SynonymsOfSynonyms, Reverse };
    void runIndexCrawl(Crawl crawl);
    // Before a crawl: false when none of its switched-on passes has a source
    // and the user did not choose to go on with the main thesaurus alone (or
    // the crawl has nothing else to go on with); the editor has said so.
    bool webSourcesReady(std::initializer_list<int> passes, bool orThesaurus);
    // Whether a head word is looked up in the main thesaurus before the web.
    bool thesaurusFirst() const;
    bool checkStop(FetchProgress& progress);
    // Ends a crawl when the last head word failed because the computer is offline.
    bool StopIfOffline();
    bool m_StoppedOffline = false;
    void periodicSave();
    std::unique_ptr<CFetchData> makeFetcher() const;

    DictionaryEditorModel& m;
    WordIndexer& ix;
    // The window shown while a pass runs: its Stop ends the transfer. Set for
    // a scope (QScopedValueRollback), put back however the scope ends.
    FetchProgress* m_Progress = nullptr;
};

} // namespace dicted
