#pragma once
// Corrections of misspelt words: the "autocorrect.dcc" dictionary, backed by
// rules for misspellings that follow a pattern.
#include <string>

#include "language/Dictionary.h"

class CAutocorrectDictionary : public CDictionary {
public:
    // Loads "autocorrect.dcc" from the "Dictionaries" data folder when loadDataFile is set.
    explicit CAutocorrectDictionary(bool loadDataFile = true);

    // The corrected word; the rule path returns it in lower case; "" for "".
    std::string CorrectWord(const std::string& word) const;
    // Whether the loaded table lists the word (as it stands) as a misspelling.
    bool ListsMisspelling(const std::string& word) const { return loaded && wordStore.Lookup(word) != nullptr; }
};

std::string FixMisspelledStem(std::string word);
std::string FixMisspelledEnding(std::string word);
