#pragma once
// Merging a second dictionary file into the edited one and subtracting one
// from it, on the word stores: the other file's start entry, description and
// version are read with it and dropped; a merge brings the pictures of the
// entries it copies. Counts are entries of the fourteen length buckets, not
// head words.
//
// Thread: the window thread; nothing is pumped while they run.
#include <QString>
#include <QStringList>

class CDictionary;

namespace dicted {

struct MergeResult {
    int added = 0;          // entries copied into the edited dictionary
    int otherEntries = 0;   // entries of the other dictionary
    int total = 0;          // entries of the edited dictionary afterwards
    QStringList picturesLeftOut;   // "picture number N (<#IMG:N>)" of the other file, past the budget
};

struct SubtractResult {
    int removedWords = 0;     // words taken out of the edited entries
    int removedEntries = 0;   // entries fewer than before (emptied entries, regrouping)
    int total = 0;
};

// Copies the other dictionary's entries into the edited one, bucket by bucket.
// byHeadWordOnly (lexicon merge, the special merge): only head words the edited
// dictionary lacks, each with its first entry; otherwise every entry not
// present with the same text. Copies go in front of the head word's entries.
// Picture references ("<#IMG:n>") of the other dictionary are renumbered first
// (it is changed): a picture the edited dictionary holds already, pixel for
// pixel, keeps its number there; any other that a copied entry shows is added
// under a new number; a reference to a picture the other file lacks never
// names one of the edited dictionary's own.
MergeResult MergeDictionaries(CDictionary& edited, CDictionary& other, bool byHeadWordOnly);

// Removes from each edited entry the words the other dictionary lists for the
// same head word (without regard to case), rewrites the entry as its distinct
// words joined with ", ", deletes emptied entries, and, on a first-format
// dictionary, regroups each head word's entries by kind.
SubtractResult SubtractDictionary(CDictionary& edited, const CDictionary& other);

// The status line of each command.
QString MergeStatusText(const MergeResult& r);
QString SubtractStatusText(const SubtractResult& r);

} // namespace dicted
