#pragma once
// A style assistant in memory: the sentences of one or more e-books as tagged
// tokens, a word index from each lower-cased word to its occurrences, the
// assistant's texts, the result of the last look-up and the state of phrase
// prediction. It reads and writes ".ast" files, builds itself from e-book text,
// answers the word at the caret and continues phrases. No windows.
//
// Threads: a CCorpus is not locked as a whole. The main frame's one is shared
// through LiveCorpus, which keeps loads, look-ups and predictions apart; other
// owners (the builder, the dialogs) use theirs on one thread.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

#include "assistants/CorpusIndex.h"
#include "assistants/CorpusMatchList.h"
#include "assistants/InternTable.h"
#include "assistants/ParsedWordTable.h"
#include "assistants/CorpusSentence.h"
#include "assistants/SentenceStore.h"
#include "core/JobProgress.h"
#include "language/WordStore.h"
#include "platform/Cores.h"
#include "platform/UnreadFiles.h"

class BlockWriter;
class CPosLexicon;
class TraitsItemList;
namespace tw { class ArchiveReader; class ArchiveWriter; }

// A title written short before a name ("Mr", "Mrs", "Ms", "Dr"): the full
// stop after it ends no sentence and belongs to the name ("Mr. Grant").
bool IsTitleAbbreviation(std::string_view word);

// What a long parse or load reports while it runs; every member may be empty.
// pump keeps the owning dialog responsive (it runs the window thread's pending
// events); stop, asked now and then, ends the work when it answers true.
struct CorpusProgress {
    std::function<void(const QString&)> status;   // the status line
    std::function<void(int)> percent;             // a progress bar over 0..100
    std::function<void()> pump;
    TraitsItemList* cloud = nullptr;              // an item cloud that shows progress
    std::function<void()> repaintCloud;
    std::function<bool()> stop;
};

// A progress for work on a worker thread: percent and stop go through the
// job's shared state (the window thread waiting for the job shows them).
CorpusProgress ProgressOf(JobProgress& job);

// Where the plain text of a book differs from what the book shows: at byte
// `at` of the text the book has the Windows-1252 byte `shown` (a curly quote
// where the text has a straight one, a dash for a hyphen, an ellipsis for a
// full stop, a back-tick for an apostrophe, a bar for a comma). In the order
// of the text.
struct TextMark {
    uint32_t at;
    char shown;
};
using TextMarks = std::vector<TextMark>;

// The whole file as 8-bit text (Windows-1252): UTF-16 (with a byte-order mark,
// or recognised by its zero bytes), else UTF-8 when valid, else the bytes as
// Windows-1252; typographic quotes, dashes, ellipses and no-break spaces are
// made plain (marks, when given, receives what they were). "" when the file
// cannot be read.
std::string LoadTextFile(const QString& path, TextMarks* marks = nullptr);
// The same for bytes already read.
std::string DecodeBookText(std::string_view bytes, TextMarks* marks = nullptr);

class CCorpus {
public:
    CCorpus();
    ~CCorpus();
    CCorpus(const CCorpus&) = delete;
    CCorpus& operator=(const CCorpus&) = delete;

    // The word index: one entry per indexed word occurrence; hash and text the
    // lower-cased word, value the sentence index, flags the token index, the
    // tags the token's tags.
    CorpusIndex m_WordIndex;
    CCorpusMatchList m_MatchList;
    SentenceStore m_Sentences;
    const CPosLexicon* m_pLexicon = nullptr;      // not owned; set by the owner
    std::string m_CorpusText;                     // the e-book being parsed; never saved
    // What the book shows where its text was made plain; a sentence's text
    // is quoted with them. Set with the text (empty for a plain one); never saved.
    TextMarks m_CorpusMarks;
    std::string m_LookupWord;
    std::string m_LookupPhrase;
    int m_nMatchedTag = -1;
    QString m_strName = QStringLiteral("Assistant");
    QString m_strDescription;
    QString m_strUnknownWord = QStringLiteral("Unknown word");
    QString m_strSuggestionPrompt = QStringLiteral("Suggestions:");
    QString m_strFileName;                        // file name of the last LoadFile
    // The last LoadFile read only part of its file (cut or damaged): what is
    // here is less than the file once held, and must not be saved as whole.
    bool m_bDamaged = false;
    CWordBucket m_Vocabulary;                     // never saved
    int m_nContextLength = 3;
    std::string m_Preview;
    int m_nLastStartSentence = 0;
    std::string m_PendingEndMark = ".";
    int m_nNextCandidate = 0;

    int GetSentenceCount() const { return m_Sentences.GetCount(); }
    // A copy of the sentence of an index entry's value, for a holder that keeps
    // it (the match list); null when outside the array.
    std::shared_ptr<const CCorpusSentence> SentenceAt(int64_t index) const { return m_Sentences.Copy(index); }
    // The same sentence read in place (valid while the corpus is unchanged);
    // empty when outside the array.
    SentenceView ViewAt(int64_t index) const { return m_Sentences.View(index); }
    int GetIndexCount() const { return m_WordIndex.GetCount(); }

    // --- the assistant and its file ---------------------------------------
    // Empties index, match list, sentences, the recorded file name and the damage
    // mark. The texts,
    // the vocabulary, the lexicon and the preview stay.
    void Clear();
    // 1 when the file could be opened, whatever came of reading it (a damaged
    // file leaves what was read before the damage, and m_bDamaged set); 0 when
    // it could not (the corpus is then unchanged). With a progress, the load
    // reports its percent and -1 means it was stopped (the corpus is then empty).
    // A file that is there and could not be read is claimed as unread (see
    // platform/UnreadFiles.h) and said as failure tells.
    int LoadFile(const QString& path, CorpusProgress* progress = nullptr,
                 tw::ReadFailure failure = tw::ReadFailure::Notice);
    // Reads the four texts and the sentence count only; returns the count, 0
    // when the file cannot be opened or ends before the count. A file that is
    // there and could not be read gives 0 and the reason in *readError (the
    // caller says it; the file is claimed as unread meanwhile).
    int ReadHeader(const QString& path, QString* readError = nullptr);
    // Writes the assistant through a temporary file. 1 when written; 0 with the
    // reason in *error when not (the old file stays whole); with a progress, -1
    // when its stop came before the file was written (nothing is written then).
    int SaveFile(const QString& path, QString* error = nullptr, CorpusProgress* progress = nullptr) const;
    void Serialize(tw::ArchiveWriter& ar) const;
    void Serialize(BlockWriter& out) const;
    // The size of the file Serialize writes.
    uint64_t StoredSize() const;
    // Reads a whole assistant; throws tw::ArchiveError at damage, keeping what
    // was read. fileName is for the word store's message about a bad block.
    // tick, when given, runs every few thousand records (it may throw to stop).
    void Serialize(tw::ArchiveReader& ar, const QString& fileName, const std::function<void()>& tick = {});
    // Takes over the assistant of a freshly loaded corpus: sentences, index,
    // texts, preview and recorded file name (the match list is emptied under its
    // lock first). The lexicon, vocabulary and prediction state stay; `loaded`
    // is left with this corpus's old assistant.
    void AdoptAssistant(CCorpus& loaded);

    // --- building from e-book text ----------------------------------------
    // Corpus text = LoadTextFile(path), with its marks; nonzero when it is not empty.
    int LoadText(const QString& path);
    // Removes a Project Gutenberg licence header and footer from the text.
    void StripGutenbergFrame();
    enum TokenKind : int {
        kTokenEnd = -1, kTokenNumber = -2, kTokenWord = -3, kTokenAbbreviation = -4,
        kTokenLineBreak = -5, kTokenSentenceEnd = -6,
    };
    // Prepares the tokenizer over m_CorpusText; NextToken returns a TokenKind,
    // or a quote byte (>= 0); a word or number leaves its text in TokenText().
    void StartTokenizer();
    int NextToken();
    // Valid until the corpus text changes.
    std::string_view TokenText() const { return m_Tokenizer.tokenText; }
    // Appends the text's sentences and indexes their words, each sentence
    // with its text as the book has it (see SentenceStore::Text), the
    // corpus marks put back in it. 0 for an empty text,
    // and 0 when the progress's stop ended the parse (nothing is appended then).
    // A long text is parsed in pieces on several threads, each piece beginning
    // right after a sentence that ends for certain; the pieces are joined in
    // the order of the text, so that the sentences, the index and the file are
    // those of one parse from start to end. A sentence ends at a full stop,
    // question or exclamation mark and at the end of a paragraph: at a blank
    // line, and at every line break of a text that writes one paragraph per
    // line (OneParagraphPerLine).
    int SplitSentences(CorpusProgress* progress = nullptr);
    // Whether a text writes each paragraph on one line (an e-book's text, a
    // manuscript) rather than wrapping its paragraphs at a fixed width with
    // blank lines between them: it has line breaks but no blank line, or more
    // than one line in twenty is longer than kWrappedLineBytes.
    static bool OneParagraphPerLine(std::string_view text);
    static constexpr size_t kWrappedLineBytes = 120;
    // How a parse shares its work: at most this many threads (the caller's
    // among them; four, or fewer when the process may use fewer processors),
    // each with a piece of at least this many bytes of the text.
    struct ParseSharing {
        int threads = std::min(4, tw::usableCores());
        size_t minPieceBytes = 256 * 1024;
        // The pieces the last parse was joined from; 0 when they did not meet
        // where they should have, and the text was parsed again in one.
        int lastPieces = 0;
    };
    ParseSharing m_ParseSharing;
    // Appends the collected sentence tokens as a sentence; 0 when they were skipped.
    int AddSentence(int start, int end);
    std::vector<std::string> m_SentenceTokens;
    // Counts the distinct words of the text with their word group into the
    // vocabulary (the corpus is cleared first). 0 for an empty text.
    int BuildVocabulary(CorpusProgress* progress = nullptr);

    // --- the word at the caret ---------------------------------------------
    // Fills the match list for the word (or the last word of a phrase) with the
    // context before the caret. 1 when a search ran; 0 when the word was
    // rejected (list untouched) or is a proper noun (list empty).
    int FindSuggestions(const std::string& word, const std::string& context, const CWordStore* thesaurus);
    int ContainsWord(const std::string& word) const;
    void CollectCorpusSynonyms(int tag, std::string word, const CWordStore* thesaurus);

    // --- phrase prediction --------------------------------------------------
    // The phrase to type after the two words before the caret: "" when nothing
    // can be offered, "." when the word has no continuation.
    std::string PredictPhrase(std::string previous, std::string last, const CWordStore* thesaurus, int chunks,
                              int randomise, int retry);
    std::string PickCorpusSynonym(const std::string& word, int tag, const CWordStore* thesaurus) const;
    int CountWord(const std::string& word) const;

private:
    void BuildPreview();
    // The sentences a quote of sentence i takes, first and last: the whole
    // speech it stands in, from the sentence of its paragraph that opened it
    // to the one that closes it; {i, i} outside speech; {-1, -1} for a speech
    // that runs on past its paragraph or longer than a quote may be.
    // singleMarks: the book marks speech with single quotation marks.
    std::pair<int, int> SpeechAround(int i, bool singleMarks) const;
    // Whether sentence a goes on the book's sentence before it in the same
    // paragraph: a speech ending with "!" or "?" ends a sentence for the
    // parse, while the book goes on in small letters ("Heyday!" said Edmund).
    bool GoesOnSentenceBefore(int a) const;
    std::string PredictStart(const std::string& previous, const std::string& last, const CWordStore* thesaurus,
                             int chunks, int randomise, int retry);
    std::string PredictContinuation(const std::string& previous, std::string last, const CWordStore* thesaurus,
                                    int chunks, int randomise, int retry);
    std::string PredictFallback(int chunks);

    // The tokenizer over a text: where it reads, the byte ahead (-1 at the
    // end), and the text of the last word or comma (a view of the text, or a
    // literal). A parse copies it to a local one, which stays in registers.
    struct Tokenizer {
        const char* text = nullptr;   // a string's buffer: a zero byte follows it
        int size = 0;
        int readPosition = 0;
        int lookahead = -1;
        std::string_view tokenText;

        void Start(const std::string& over) { StartAt(over, 0, {}); }
        // Reading from begin on, with the last word before it.
        void StartAt(const std::string& over, int begin, std::string_view lastWord);
        void Consume()
        {
            lookahead = readPosition < size ? static_cast<unsigned char>(text[readPosition++]) : -1;
        }
        int Next();
    };
    Tokenizer m_Tokenizer;

    // Where a parse puts what it reads: the sentences and word index of this
    // corpus, or those of a piece of the book parsed on another thread. With
    // byToken, the index entries are not made one by one: the index record
    // and bucket of each token met is noted by the token's number, and the
    // entries are made from the sentences' tokens at the end.
    struct ParseTarget {
        SentenceStore& sentences;
        CorpusIndex& index;
        ParsedWordTable& words;   // what each word becomes, worked out once per parse
        std::vector<CorpusIndex::TokenRecord>* byToken = nullptr;
    };
    // Parses sentences from the tokenizer's place on, the first starting at
    // start, up to the sentence that ends at stopAt or beyond (-1: to the
    // text's end). sentenceEnded is told where each sentence ended and answers
    // false to stop. Where the parse ended: the end of its last sentence, or
    // of the text; -1 when told to stop. The tokenizer is left where it ended.
    int ParsePiece(ParseTarget& target, Tokenizer& tokenizer, int start, int stopAt,
                   const std::function<bool(int)>& sentenceEnded) const;
    // Set by SplitSentences for the text it parses: every line break ends a sentence.
    bool m_bLineBreakEndsSentence = false;
    // What a word becomes after each kind of tag before it (the lexicon tells
    // some words apart by the tag before them): its token, and its index
    // record when the word is indexed.
    // hashAfterOther: the word's ParsedWordTable::HashOf after a tag the
    // lexicon does not look at, when worked out already.
    const ParsedWordTable::Word& ParseWord(ParseTarget& target, std::string_view word, int previousTag,
                                           const uint32_t* hashAfterOther = nullptr) const;
    // The text of the sentence just added, from start (where the parse stood
    // after the last sentence's end) to where the tokenizer stands, as the
    // book has it; quote is the room it is made in.
    void AddSentenceText(SentenceStore& sentences, const Tokenizer& t, int start, std::string& quote) const;
    // Appends the words as a sentence; 0 when they were skipped.
    int AddSentenceWords(ParseTarget& target, const std::vector<std::string_view>& words, int start, int end) const;
    // The lexicon may change between two parses.
    void ForgetParsedWords();
    ParsedWordTable m_ParsedWords;
};
