#pragma once
// Readers for the open data the shipped language files are built from:
// the tagged word counts of the Lingua::EN::Tagger package, the WordNet 3.0
// database files and the codespell misspelling list. All words come out in
// the program's 8-bit form (these sources are ASCII, except the word list,
// which is converted).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace twdata {

// word -> (Penn tag as the program spells it, count), most frequent first.
using TaggedWords = std::map<std::string, std::vector<std::pair<std::string, int>>>;

// Reads words.yml ("word: { tag: count, ... }"). Tags are mapped to the
// program's tag names ("prps" -> "PP$", "det" -> "DT", "," -> "CMM", other
// punctuation classes -> "SYM"). Returns false when the file cannot be read.
bool readTaggerWords(const std::string& path, TaggedWords& out, std::string* error);

// One WordNet synset.
struct Synset {
    char pos = 'n';                      // n, v, a (adjectives and satellites), r
    std::vector<std::string> words;      // lemmas in synset order, "_" turned into " ", markers removed
    std::vector<uint32_t> similar;       // "&" pointers (adjective satellites / heads)
    // Lexical antonym pointers: (index of the source word, target synset, index of the target word).
    struct Antonym { int from; uint32_t target; int to; };
    std::vector<Antonym> antonyms;
};

// The synsets of one data.* file, keyed by offset.
using SynsetMap = std::map<uint32_t, Synset>;
bool readWordNetData(const std::string& path, char pos, SynsetMap& out, std::string* error);

// index.* : lemma -> its synset offsets in sense order (most frequent first).
using WordNetIndex = std::vector<std::pair<std::string, std::vector<uint32_t>>>;
bool readWordNetIndex(const std::string& path, WordNetIndex& out, std::string* error);

// *.exc : inflected form -> base forms.
using Exceptions = std::vector<std::pair<std::string, std::vector<std::string>>>;
bool readWordNetExceptions(const std::string& path, Exceptions& out, std::string* error);

// codespell's dictionary.txt: "misspelling->correction[, more][, reason]".
// Only entries with exactly one correction are kept.
using Misspellings = std::vector<std::pair<std::string, std::string>>;
bool readCodespell(const std::string& path, Misspellings& out, std::string* error);

// A word list, one word a line, UTF-8 or Windows-1252: a plain list (the
// /usr/share/dict lists) or a Hunspell ".dic" file, whose first line is the
// count and whose words may carry affix flags after a "/" ("sweet/XTGSMNRYP").
// Words come out in the 8-bit form, in file order, with their flags; numbers,
// possessives ("Elinor's", but not a letter's: "B's") and words the code page
// cannot hold are left out.
struct ListedWord {
    std::string word;
    std::string flags;
};
bool readWordList(const std::string& path, std::vector<ListedWord>& out, std::string* error);

// The affix rules of a Hunspell ".aff" file, by flag (one character a flag, as
// in en_US). A rule takes "strip" off the word's end (a suffix) or start (a
// prefix) and puts "add" there, where the word's end or start matches
// "condition" ("." any letter, "[aeiou]" one of them, "[^aeiou]" none of
// them, else the letter itself). A prefix and a suffix that are both cross
// products combine on one word ("re" + "apply" + "ied").
struct AffixRule {
    std::string strip, add, condition;
};
struct AffixClass {
    bool prefix = false;
    bool crossProduct = false;
    std::vector<AffixRule> rules;
};
using AffixTable = std::map<char, AffixClass>;
// Reads the PFX and SFX rules (in the program's 8-bit form); the file's other
// settings are not needed for the forms. False when the file cannot be read or
// its flags are not single characters.
bool readAffixFile(const std::string& path, AffixTable& out, std::string* error);

} // namespace twdata
