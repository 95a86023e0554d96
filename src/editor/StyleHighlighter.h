#pragma once
// The manuscript's style highlighting: one highlight mode at a time (user
// keywords, words the style assistant does not know, word classes, articles
// and nouns, -ly adverbs, passive voice, readability, sticky sentences, weak
// words) and the spelling marks beside it. It walks the words of a range of
// the editor's UTF-8 text, decides each word from the lexicon, the assistant's
// corpus and the project's keyword lists, and clears and fills the editor's
// indicators 0 to 9 through a target; the markers (10 to 14) are never touched.
// Every position and length is in the editor's bytes. Window thread only.
#include <memory>
#include <string>
#include <string_view>

#include "editor/StyleText.h"

class CPosLexicon;
class LiveCorpus;
class UserKeywordList;
class WordMarks;
struct WordMark;

// What the highlighter reads and marks: the editor's text and indicators.
class HighlightTarget {
public:
    virtual ~HighlightTarget() = default;
    virtual int Length() = 0;
    // The bytes [from, to), clipped to the text.
    virtual std::string Bytes(int from, int to) = 0;
    // Marks [from, from + length) with indicator k (its value k).
    virtual void Fill(int indicator, int from, int length) = 0;
    virtual void Clear(int indicator, int from, int length) = 0;
};

// The view's settings and the sources of one highlighting call.
struct StyleContext {
    int highlightMode = 0;     // 0 none, 1..9
    int spellingMode = 0;      // 0 off, 1 underline (indicator 0), 2 red box (indicator 8)
    int readHard = 14;
    int readVeryHard = 20;
    const LiveCorpus* corpus = nullptr;              // null: nothing is marked
    const CPosLexicon* lexicon = nullptr;            // null while the language data loads
    const UserKeywordList* keywords = nullptr;       // null: no keywords, no exceptions
};

class StyleHighlighter {
public:
    enum : int { kSentenceWindow = 500, kCaretSentenceWindow = 400, kLastStyleIndicator = 9 };

    // Clears indicators 0 to 9 over [start, start + length) and marks the words
    // met by a walk from start + 1 to start + length - 2 (a word touching the
    // walk is marked whole).
    void RehighlightRange(HighlightTarget& target, const StyleContext& ctx, int start, int length);
    // The whole text in steps. BeginDocument starts the walk at the first byte
    // (again, when one was under way); each StepDocument walks about `bytes`
    // more and clears and marks as it goes; it returns false once the walk
    // reached the end (the previous word is then the walk's, as after a whole
    // RehighlightRange). Edits between steps go to DocumentEdited: `removed`
    // bytes at position were deleted or `inserted` bytes put in.
    void BeginDocument();
    bool StepDocument(HighlightTarget& target, const StyleContext& ctx, int bytes);
    void DocumentEdited(int position, int removed, int inserted);
    void CancelDocument() { m_Walk.active = false; }
    bool DocumentPending() const { return m_Walk.active; }
    // Where the walk goes on: everything before it is done.
    int DocumentPosition() const { return m_Walk.position; }

    // Clears 0 to 9 over the word and marks it again (in the sentence modes, its sentence).
    void RehighlightWord(HighlightTarget& target, const StyleContext& ctx, int start, int length);
    // The word bounds around a position (word characters only).
    void WordBoundsAt(HighlightTarget& target, int position, int& start, int& end);
    // The sentence around a position within window bytes on each side.
    tw::style::SentenceSpan FindSentenceBounds(HighlightTarget& target, int position, int window);

    // The previous word of modes 3, 4, 5 and 9.
    void ResetPreviousWord()
    {
        m_PrevWord.clear();
        m_PrevWordStart = 0;
    }
    const std::string& PreviousWord() const { return m_PrevWord; }

    // The marks of the word-only modes worked out ahead (WordMarks.h). Every
    // call uses them while they fit its context and drops them when they no
    // longer do; a word they lack is decided as without them.
    void SetWordMarks(std::shared_ptr<WordMarks> marks);
    // A part of a map made in parts: merged into the map in use when it is a
    // part of the same, else it takes that map's place.
    void AddWordMarks(std::shared_ptr<WordMarks> part);
    const WordMarks* WordMarksInUse() const { return m_Marks.get(); }

private:
    struct Pass;
    // The whole-document walk between steps.
    struct Walk {
        bool active = false;
        int position = 1;    // the next byte the walk looks at
        int cleared = 0;     // indicators 0 to 9 are cleared before this byte
        std::string prevWord;
        int prevWordStart = 0;
    };
    // The walk of RehighlightRange from position i on, until i reaches end.
    int WalkWords(Pass& pass, int i, int end);
    void HighlightWord(Pass& pass, const std::string& word, int start, int length, int& next);
    const WordMarks* MarksFor(const StyleContext& ctx);
    void HighlightPartOfSpeech(Pass& pass, std::string word, int start, int length);
    void HighlightArticlesAndNouns(Pass& pass, std::string word, int start, int length);
    void HighlightLyAdverb(Pass& pass, const std::string& word, int start, int length);
    void HighlightPassiveVoice(Pass& pass, const std::string& word, int start, int length);
    void HighlightWeakWord(Pass& pass, const std::string& word, int start, int length, const WordMark* known);
    void HighlightSpelling(Pass& pass, const std::string& word, int start, int length, const WordMark* known);
    void HighlightSentence(Pass& pass, int start, int& next, bool sticky);

    std::string m_PrevWord;
    int m_PrevWordStart = 0;
    Walk m_Walk;
    std::shared_ptr<WordMarks> m_Marks;
};
