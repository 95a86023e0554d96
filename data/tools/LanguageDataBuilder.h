#pragma once
// Turns the open sources into the rows of the four shipped language files:
// the part-of-speech lexicon, the main thesaurus, the verb table and the
// autocorrect table. Nothing here knows the file formats; the writer stores
// the rows through the language engine's own classes.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LanguageSources.h"

namespace twdata {

struct SourceData {
    TaggedWords tagged;
    SynsetMap synsets[4];          // noun, verb, adjective, adverb
    WordNetIndex index[4];
    Exceptions exceptions[4];
    Misspellings misspellings;
    std::vector<std::string> uncountable;   // nouns without a plural in normal use
    std::vector<std::pair<std::string, std::vector<std::string>>> contractions; // form -> tags
    // Closed-class, archaic and abbreviated words (form -> tags) that the
    // other sources miss: "cannot", "thee", "hath", "Dr".
    std::vector<std::pair<std::string, std::vector<std::string>>> closedClass;
    // Known words of maintained spelling lists (names, places, closed-class
    // words, rare forms): Hunspell's en_US word list with its affix flags,
    // then plain lists. The ones no other source has get tags from their base
    // word or ending. The forms the flags make come from the affix rules, and
    // the flags mean what they mean in en_US: "D" takes -ed, "R" -er, "T"
    // -est, and the prefixes (re-, un-, dis-, ...) make words of their own.
    std::vector<ListedWord> wordList;
    AffixTable affixes;
};

// One form a listed word's flags make: the word itself (no flags used), the
// word with one suffix, with one prefix, or with a prefix and a suffix that
// are both cross products. "suffix" and "prefix" are the flags used, 0 for none.
struct AffixForm {
    std::string word;
    char suffix = 0;
    char prefix = 0;
};
// Every form Hunspell makes of the word from its flags, the word itself first.
// A flag the table has no class for makes nothing.
std::vector<AffixForm> affixForms(const ListedWord& listed, const AffixTable& affixes);

struct LexiconRow {
    std::string word;
    std::vector<std::string> tags;  // tag names, most likely first, at most five
};

// One entry of the main thesaurus: a sense of the head word in one word class,
// its words most common first by the tagged word counts, or its antonyms.
struct ThesaurusEntry {
    std::string word;
    int kind = 0;                   // 21 noun, 37 verb, 16 adjective, 29 adverb, 101 antonyms
    std::string text;               // comma-separated words
};

struct VerbRow {
    std::string base, past, third;
};

struct LanguageData {
    std::vector<LexiconRow> lexicon;                              // sorted by word
    std::vector<ThesaurusEntry> thesaurus;                        // per word, in sense order
    std::vector<std::pair<std::string, std::string>> baseForms;  // irregular form -> base
    std::vector<VerbRow> verbs;                                   // irregular verbs, by base
    std::vector<std::pair<std::string, std::string>> autocorrect; // misspelling -> correction
};

// Reads every source from the Debian locations (or the folders given). A word
// list that is a Hunspell ".dic" file is read with the ".aff" file beside it;
// the plain lists (one word a line) follow it.
bool loadSources(const std::string& taggerDir, const std::string& wordnetDir,
                 const std::string& codespellFile, const std::string& wordListFile,
                 const std::vector<std::string>& plainWordLists,
                 const std::string& dataDir, SourceData& out, std::string* error);

LanguageData buildLanguageData(const SourceData& src);

// Regular English inflections used to extend the lexicon.
std::string regularPlural(const std::string& noun);
std::string regularPast(const std::string& verb, bool doubleFinal);
std::string regularIng(const std::string& verb, bool doubleFinal);
bool endsConsonantVowelConsonant(const std::string& word);
// The comparative and superlative an adjective takes by the regular rules
// (wise: wiser, wisest; happy: happier, happiest; big: bigger, biggest).
std::pair<std::string, std::string> regularComparison(const std::string& adjective);
// Tags for a word no source tags: a proper noun when capitalised, else the
// inflection of a base word the lexicon knows (tagsOf gives a word's tags, or
// nullptr), else the word class its Hunspell affix flags show (takes -ed or
// -ing: a verb; -er or -est: an adjective; only -s: a noun), else a guess from
// the ending.
std::vector<std::string> deriveTags(
    const std::string& word, const std::string& flags,
    const std::function<const std::vector<std::string>*(const std::string&)>& tagsOf);

} // namespace twdata
