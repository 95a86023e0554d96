#pragma once
// The text primitives of the manuscript's style highlighting: words and
// sentences found in the editor's UTF-8 bytes, measured in those bytes, and
// the 8-bit (Windows-1252) copies the language engine compares. No windows.
#include <initializer_list>
#include <string>
#include <string_view>

namespace tw::style {

// A word character: the ASCII letters, digits and "_'-", and every letter,
// digit or combining mark beyond ASCII ("é" of "café"), but not typographic
// quotes, dashes or spaces. At an invalid byte: no word character.
// len gets the character's length in bytes (at least 1).
bool IsWordCharAt(std::string_view text, size_t at, size_t* len = nullptr);
// The start of the character that ends right before at (at itself when 0).
size_t CharStartBefore(std::string_view text, size_t at);
// at moved forward onto the start of a character (past continuation bytes).
size_t SnapForward(std::string_view text, size_t at);
// at moved back onto the start of a character.
size_t SnapBack(std::string_view text, size_t at);

// Word bounds around a byte index, counted in word characters only: the start
// goes back over word characters before at, the end forward over those from at.
size_t WordStartIn(std::string_view text, size_t at);
size_t WordEndIn(std::string_view text, size_t at);

// The 8-bit copy of UTF-8 bytes (a character outside the code page is '?').
std::string ToEightBit(std::string_view utf8);
// 8-bit lower case.
std::string Lower8(std::string_view s);
// Whether w is one of the words of the list.
bool IsOneOf(std::string_view w, std::initializer_list<const char*> list);

// --- sentences ---------------------------------------------------------------

// Whether the character at k of the scanned text ends a sentence: "!" and "?",
// and "." unless it follows "Mr", "Dr", "Ms" (after a space or at the start)
// or "Mrs", without regard to case.
bool IsSentenceEnd(std::string_view text, size_t k);
// Every "\r\n\r\n" becomes "...." and then every "\n\n" "..": a blank line
// ends a sentence; lengths stay the same.
std::string ReplaceParagraphBreaks(std::string_view text);

struct SentenceSpan {
    int start = 0;        // byte positions in the editor's text
    int end = 0;
    std::string text8;    // head and tail, 8-bit
};
// The sentence around position p from the bytes before it (head, ending at p)
// and after it (tail, starting at p); both already cut to the window and to
// whole characters. A blank line ends the sentence before its line break.
SentenceSpan FindSentenceIn(std::string_view head, std::string_view tail, int p);

// "\r\n" and "\n" to " ", with commas also "," to " ", then "  " to " " once.
std::string CleanSentence(std::string_view text8, bool commas);
// The Automated Readability Index of one sentence, rounded (8-bit text).
int ComputeReadabilityScore(std::string_view text8);
// Words of a cleaned sentence: its spaces plus one.
int CountSentenceWords(std::string_view cleaned);
// The share of glue words among the pieces of a sentence; 0 for 3 pieces or fewer.
double StickyRatio(std::string_view text8);

// The context size of a text for the "Estimate Tokens" command.
int EstimateContextTokens(const std::u16string_view text);

} // namespace tw::style
