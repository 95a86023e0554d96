#pragma once
// The tools strip's six transforms of an entry's text as the entry edit shows
// it (words separated by commas or line breaks). They change only the text;
// the dictionary changes when the user applies it with "Update Entry".
//
// Thread: the window thread (the shuffle draws from the program-wide generator).
#include <QString>

class CPosLexicon;

namespace dicted {

// Whether the transform of the tools code needs a lexicon (past, "-ing" and base forms).
bool TransformNeedsLexicon(int code);

// The entry text after the transform of the tools code (kToolLowerCase ..
// kToolSort): normalised, split into words (a word repeated in another letter
// case is dropped), transformed and joined with ", ". Without a lexicon the
// lexicon transforms return the text untouched; any other code does too.
QString TransformEntryText(int code, const QString& text, const CPosLexicon* lexicon);

} // namespace dicted
