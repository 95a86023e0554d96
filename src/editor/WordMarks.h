#pragma once
// The marks of the highlight modes that depend on a word alone (user
// keywords, words the style assistant does not know, weak words) and of the
// spelling, worked out for every word of a text by a worker, so that the
// window thread's walk finds a word's marks in a map instead of in the
// lexicon, the assistant and the keyword lists. A map keeps the inputs it was
// made from and is used only while they still hold: what is marked is the
// same with or without it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QPointer>

#include "core/Thread.h"
#include "language/WordList.h"

class CCorpus;
class CPosLexicon;
class LiveCorpus;
class UserKeywordList;
struct StyleContext;

// A word's marks: the highlight mode's indicator and the spelling's, -1 for none.
struct WordMark {
    int8_t style = -1;
    int8_t spelling = -1;
};

// What the marks of a word are decided from: the modes, the sources (read
// under their own locks) with their generations, and copies of the lists.
struct WordMarkInputs {
    int highlightMode = 0;
    int spellingMode = 0;
    const LiveCorpus* corpus = nullptr;
    uint64_t corpusGeneration = 0;
    const CPosLexicon* lexicon = nullptr;
    uint64_t lexiconGeneration = 0;
    bool hasKeywords = false;
    std::vector<std::pair<int, CWordList>> keywords;   // category index and words, in the list's order
    CWordList exceptions;

    // Copied on the window thread from what a highlighting call would use.
    static WordMarkInputs Of(const StyleContext& ctx);
    // Whether a word's marks under ctx are those under these inputs.
    bool Fits(const StyleContext& ctx) const;
    // Whether the modes have any mark a map can hold.
    bool Wanted() const;
    // The word's marks under these inputs (the lexicon held for reading by the
    // caller off the window thread); held: the assistant, its lock taken by the caller.
    WordMark Decide(const std::string& word, const CCorpus* held = nullptr) const;
};

// The decisions of the word-only modes, shared by the walk and the worker.
namespace tw::style {
// Mode 2: 4 or 6 for a word the assistant does not know, else -1.
int AssistantWordIndicator(const LiveCorpus* corpus, const CPosLexicon* lexicon, const std::string& word);
// The same with the assistant's lock already held.
int AssistantWordIndicatorIn(const CCorpus& corpus, const CPosLexicon* lexicon, const std::string& word);
// Mode 9: the indicator of a weak word, given in lower case, else -1.
int WeakWordIndicator(const std::string& lower);
// Whether the lexicon leaves the word unknown (exceptions aside).
bool UnknownSpelling(const LiveCorpus* corpus, const CPosLexicon* lexicon, const std::string& word);
} // namespace tw::style

class WordMarks {
public:
    explicit WordMarks(WordMarkInputs inputs) : m_inputs(std::make_shared<const WordMarkInputs>(std::move(inputs))) {}
    // A part of a map whose other parts share these inputs.
    explicit WordMarks(std::shared_ptr<const WordMarkInputs> inputs) : m_inputs(std::move(inputs)) {}
    const WordMarkInputs& Inputs() const { return *m_inputs; }
    // Whether the two were made from the same inputs (parts of one map).
    bool SameOrigin(const WordMarks& other) const { return m_inputs == other.m_inputs; }
    // Takes over the words of another part of the same map (part is left empty).
    void Merge(WordMarks&& part);
    // Null when the word is not in the map.
    const WordMark* Find(const std::string& word) const
    {
        const auto it = m_marks.find(word);
        return it == m_marks.end() ? nullptr : &it->second;
    }
    size_t Size() const { return m_marks.size(); }
    // Every word of the UTF-8 text, each decided once; false when stop() asked
    // to end first. seen: the hashes of the words decided before (by other
    // parts), added to; a word whose hash is there is left to the look-ups
    // (two words of one hash are rare, and a word not in the map is looked
    // up as it would be without one), so that what a worker keeps of the
    // words it passed is a number each.
    bool AddWordsOf(std::string_view utf8, const std::function<bool()>& stop,
                    std::unordered_set<uint64_t>* seen = nullptr);

private:
    std::shared_ptr<const WordMarkInputs> m_inputs;
    std::unordered_map<std::string, WordMark> m_marks;
};

// A text a worker reads in parts from its start, so that nobody need hold it
// whole beside the editor's: read appends the n bytes at `from` to out, or
// says false when they cannot be read (the worker then ends).
struct WordMarksText {
    size_t length = 0;
    std::function<bool(size_t from, size_t n, std::string& out)> read;
    // A text held in memory, shared (read only, never changed meanwhile).
    static WordMarksText Of(std::shared_ptr<const std::string> utf8);
};

// Makes the map of a text on its own thread and hands it in parts, as they
// are done, to deliver on the owner's thread (dropped when the owner is gone or
// the worker was stopped). It reads the lexicon and the assistant under their
// locks and nothing of the window thread's. Whoever destroys the lexicon or the
// assistant first calls StopAllWordMarkWorkers().
class WordMarksWorker : public CThread {
public:
    using Deliver = std::function<void(std::shared_ptr<WordMarks> part)>;
    // The text is let go of as soon as its words are read.
    WordMarksWorker(QObject* owner, WordMarksText text, WordMarkInputs inputs, Deliver deliver);
    // The text is shared with its owner (read only, never changed meanwhile).
    WordMarksWorker(QObject* owner, std::shared_ptr<const std::string> utf8, WordMarkInputs inputs, Deliver deliver)
        : WordMarksWorker(owner, WordMarksText::Of(std::move(utf8)), std::move(inputs), std::move(deliver))
    {
    }
    WordMarksWorker(QObject* owner, std::string utf8, WordMarkInputs inputs, Deliver deliver)
        : WordMarksWorker(owner, std::make_shared<const std::string>(std::move(utf8)), std::move(inputs),
                          std::move(deliver))
    {
    }
    ~WordMarksWorker() override;

private:
    void Run() override;

    QPointer<QObject> m_owner;
    WordMarksText m_text;   // Run() takes it
    std::shared_ptr<const WordMarkInputs> m_inputs;
    Deliver m_deliver;
};

// Stops every word-marks worker and waits for each to end (without handling
// events); their views go on without the marks they were making.
void StopAllWordMarkWorkers();
