/*
 * Tests and rewrites the endings and beginnings of words held as byte strings. The functions that
 * edit in place return 1, or 0 with the word untouched; ReplaceSuffixCopy wraps one of them and
 * reports failure by an empty string.
 */
#include "language/TextRules.h"

int ReplaceSuffix(std::string& word, const std::string& suffix, const std::string& replacement)
{
    if (word.size() <= suffix.size()) return 0;
    if (word.compare(word.size() - suffix.size(), suffix.size(), suffix) != 0) return 0;
    word.resize(word.size() - suffix.size());
    word += replacement;
    return 1;
}

int ReplacePrefix(std::string& word, const std::string& prefix, const std::string& replacement)
{
    if (word.size() < prefix.size() || word.compare(0, prefix.size(), prefix) != 0) return 0;
    word = replacement + word.substr(prefix.size());
    return 1;
}

int EndsWith(const std::string& word, const std::string& suffix)
{
    return word.size() >= suffix.size() && word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string ReplaceSuffixCopy(const std::string& word, const std::string& suffix, const std::string& replacement)
{
    std::string w = word;
    return ReplaceSuffix(w, suffix, replacement) ? w : std::string();
}

int EndsWithEd(const std::string& word)
{
    if (EndsWith(word, "ed") && word != "embed") return 1;
    return EndsWith(word, "und");
}

std::string AppendChar(std::string s, char c)
{
    s.push_back(c);
    return s;
}

int StripContraction(std::string& word)
{
    if (word.size() < 2) return 0;
    if (word.size() > 3 && EndsWith(word, "n't")) {
        word.resize(word.size() - 3);
        return 1;
    }
    const size_t apos = word.rfind('\'');
    if (apos != std::string::npos && apos >= 2) {
        word.resize(apos);
        return 1;
    }
    return 0;
}
