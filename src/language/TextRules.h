#pragma once
// Exact (case-sensitive, byte-wise) ending and beginning rules on 8-bit words,
// shared by the morphology, the autocorrect rules and the dictionary displays.
#include <string>

// Replaces the word's ending when the word is longer than the suffix and ends
// with it; 1 when done. An empty suffix appends the replacement to a non-empty word.
int ReplaceSuffix(std::string& word, const std::string& suffix, const std::string& replacement);
// Replaces the word's beginning when the word is at least as long as the prefix
// and begins with it; 1 when done.
int ReplacePrefix(std::string& word, const std::string& prefix, const std::string& replacement);
// 1 when the word is at least as long as the suffix and ends with it.
int EndsWith(const std::string& word, const std::string& suffix);
// The word with its ending replaced, or "" (word not longer than the ending, or
// not ending with it). An empty ending appends the replacement.
std::string ReplaceSuffixCopy(const std::string& word, const std::string& suffix, const std::string& replacement);
// 1 when the word ends in "ed" and is not "embed", or ends in "und".
int EndsWithEd(const std::string& word);
std::string AppendChar(std::string s, char c);
// Removes a contraction ("n't", or the part from the last apostrophe at index 2 or later).
int StripContraction(std::string& word);
