#pragma once
// Rules the page readers and the JSON word-list reader share: which word a
// reader may take, the kinds of the four word classes, and putting a found
// word into the form of the word looked up.
#include <string>
#include <string_view>

class CFetchData;

namespace webread {

// The kinds of the class lists 0 to 3 (noun, adjective, verb, adverb).
inline constexpr int kClassKinds[4] = {21, 16, 37, 29};

// The word rules of modes 1 to 3: true when the cleaned word may be taken
// (no hyphen or blank unless the fetcher allows them, no "%" or double quote).
bool PassesWordRules(const CFetchData& f, std::string_view word);

// The form of the word looked up: its first tag in the fetcher's lexicon (a
// gerund tag on a word without "ing" counts as an adjective); 0 without one.
int WordFormOf(const CFetchData& f, const std::string& word);
// A found word put into that form: past forms for verbs and antonyms ("verb",
// "ant") of a past word, "-ing" forms of a gerund, plurals of nouns ("noun")
// of a plural word.
std::string InflectLike(const CFetchData& f, int form, const std::string& wordClass, std::string found);

} // namespace webread
