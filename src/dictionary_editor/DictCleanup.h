#pragma once
// The dictionary editor's maintenance work on a whole dictionary: removing
// duplicate entries, the clean-up (regrouping each head word's entries by
// kind, optionally cleaning the words of every entry first, deleting stranded
// pictures) and the vocabulary count with the graph that shows it.
//
// Thread: the window thread. The clean-up drives the progress window through
// FetchProgress and pumps it between buckets; NullProgress runs it without one.
#include <cstdint>
#include <vector>

#include <QString>

#include "thesaurus/FetchProgress.h"

class CDictionary;

namespace dicted {

// Deletes repeated entries of a head word, keeping the first of each group in
// place. Second-format dictionaries compare text and flags (so links to
// different targets stay), first-format ones the text alone. Returns the number removed.
int RemoveDuplicateEntries(CDictionary& dictionary);


struct CleanUpOptions {
    bool content = false;         // clean every entry's words first (Ctrl held)
    bool lexicon = false;         // a part-of-speech lexicon: flags repaired, texts emptied
    bool mainThesaurus = false;   // the main thesaurus keeps its pictures
};

struct CleanUpResult {
    enum Outcome {
        Refused,     // a second-format dictionary: nothing changed
        Lexicon,     // the lexicon branch ran
        Cancelled,   // "Cancel" at the question: nothing changed
        Aborted,     // "Stop" during the content clean-up
        Done,
    } outcome = Done;
    int removed = 0;        // entries removed by the regrouping
    int images = 0;         // stranded pictures deleted
    int bytes = 0;          // lexicon: text bytes cleared
    int droppedWords = 0;   // content clean-up: words dropped
    // Whether the dictionary counts as changed afterwards.
    bool modified() const { return outcome != Refused && outcome != Cancelled; }
};

CleanUpResult CleanUpDictionary(CDictionary& dictionary, const CleanUpOptions& options, FetchProgress& progress);
// The status line after the clean-up.
QString CleanUpStatusText(const CleanUpResult& result);

// What the vocabulary count reports and draws.
struct VocabularyCount {
    int unique = 0;    // distinct words, told apart with case
    int total = 0;     // over entries with text: their words plus one
    int entries = 0;   // entries of the fourteen length buckets
    int slotEntries[16] = {};
};
VocabularyCount CountDictionaryVocabulary(const CDictionary& dictionary);

// One node of a graph that a command draws (root first).
struct GraphNodeSpec {
    enum Kind { Root, Node, Shaded } kind = Node;
    QString text;
    uint32_t colour = 0;   // 0x00BBGGRR
    int id = 0;
    friend bool operator==(const GraphNodeSpec&, const GraphNodeSpec&) = default;
};
std::vector<GraphNodeSpec> VocabularyGraph(const VocabularyCount& count);

} // namespace dicted
