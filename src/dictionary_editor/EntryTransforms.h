#pragma once
// The dictionary editor's rewrites of an entry's text as the entry edit shows
// it (words separated by commas or line breaks): the clean-up every stored or
// transformed text goes through first, and the tools strip's six transforms.
// They change only the text; the dictionary changes when the user applies it.
//
// Thread: the window thread (the shuffle draws from the program-wide generator).
#include <QString>

class CPosLexicon;

namespace dicted {

// Codes of the tools strip's buttons.
enum EntryTransform : int {
    kTransformLowerCase = 0,
    kTransformPastForms = 1,
    kTransformIngForms = 2,
    kTransformBaseForms = 3,
    kTransformShuffle = 4,
    kTransformSort = 5,
};

// Trailing blanks cut, line breaks turned into ", ", double blanks and double
// commas reduced, and the commas at the very end cut off.
QString NormalizeEntryText(QString text);

// Whether the transform needs a lexicon (past, "-ing" and base forms).
bool TransformNeedsLexicon(int code);

// The entry text after the transform of the code: normalised, split into words
// (a word repeated in another letter case is dropped), transformed and joined
// with ", ". Without a lexicon the lexicon transforms return the text untouched;
// an unknown code returns it untouched too.
QString TransformEntryText(int code, const QString& text, const CPosLexicon* lexicon);

} // namespace dicted
