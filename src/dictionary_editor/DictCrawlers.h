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
#include <memory>
#include <string>

#include <QString>

#include "thesaurus/FetchSettings.h"

class FetchProgress;
class FetchSource;
class CFetchData;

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
    // Pass 1..7; returns the number of words found, 0 when the fetch was refused.
    int LookupWebPass(int pass, const QString& headWord, int reverse);
    void LookupAntonyms();
    // The function keys F4..F9 on the typed head word; refused while a look-up
    // or a batch runs.
    void OnFunctionKey(int key);

    // ---- the look-up strip and "Lookup Settings" ----
    // The code of the look-up strip's button at a position (1-based, as laid
    // out); -1 outside the strip. The codes do not follow the positions.
    static int LookupCodeAt(int position);
    // The tooltip of the button at a position ("" for the separator).
    static QString LookupTooltipAt(int position);
    static int LookupButtonCount();
    // Runs the command of a look-up code; refused while a crawl or batch runs.
    void OnLookupMenu(int code);
    // The editor's look-up options, and taking them back (stored: also written
    // to the "Settings" section).
    FetchSettings CurrentSettings() const;
    void ApplySettings(const FetchSettings& s);
    // Asks for the options (the window layer shows the settings dialog; false
    // on Cancel). Without it "Settings" does nothing.
    std::function<bool(FetchSettings&)> editSettings;
    void OnLookupSettings();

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
    // folder; the status text says what happened ("Dictionary saved: name",
    // or why it was not).
    bool SaveCrawledDictionary(QString& status);

private:
    enum class Crawl { WithIndex, SynonymsOfSynonyms, Reverse };
    void runIndexCrawl(Crawl crawl);
    bool checkStop(FetchProgress& progress);
    void periodicSave();
    std::unique_ptr<CFetchData> makeFetcher() const;

    DictionaryEditorModel& m;
    WordIndexer& ix;
};

} // namespace dicted
