#pragma once
// The options of the dictionary editor's web look-ups and crawlers: which web
// passes run, how many words per word class are fetched, head-word filters and
// switches of the crawl. Fourteen of them are stored in the "Settings" section;
// the four without a key (force search, force non-multi items, recursive index
// and the pause) start afresh with every dictionary editor.
struct FetchSettings {
    int forceSearch = 0;          // "Force Search even if entry exist*"
    int forceNonMulti = 0;        // hidden
    int verifyLexicon = 0;        // "LookVerifyLex"
    int mainThesaurusFirst = 1;   // "LookupMainTH"
    int recursiveIndex = 0;
    int pass[7] = {1, 1, 1, 1, 1, 1, 1};   // web passes 1..7: "LookupP6", "LookupP1".."LookupP5", "LookupP7"
    int maxWordsPerClass = 35;    // "LookupMaxFetch"
    int ignoreHyphenated = 0;     // "LookupIgnoreHyph"
    int strictRules = 0;          // "LookupStrict"
    int antonyms = 1;             // "LookupAn"
    int skipCapitalised = 1;      // "LookupSkipCapitals"
    int pauseMs = 2000;           // hidden: base wait after each web pass of a single-entry look-up

    friend bool operator==(const FetchSettings&, const FetchSettings&) = default;
};

class QString;
namespace tw {
class SettingsForm;
}

// The stored options over the defaults (the four without a key keep theirs),
// read through shown.
FetchSettings LoadFetchSettings(tw::SettingsForm& shown);
// Writes the fourteen keys, in the order "LookupP1".."LookupP7", "LookupAn",
// "LookVerifyLex", "LookupMainTH", "LookupMaxFetch", "LookupStrict",
// "LookupIgnoreHyph", "LookupSkipCapitals", through the form they were read
// with: only those that differ from what it read are written, all in one
// save. False, with the reason in *error when given (else said by the
// settings), when they could not be stored: then none is.
bool StoreFetchSettings(const FetchSettings& s, tw::SettingsForm& shown, QString* error = nullptr);
