#include "editor/WordMarks.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "assistants/LiveCorpus.h"
#include "editor/StyleHighlighter.h"
#include "editor/StyleText.h"
#include "language/PosLexicon.h"
#include "language/TextRules.h"
#include "platform/LargePages.h"
#include "platform/PostEvent.h"
#include "project/UserKeywordList.h"

namespace tw::style {

namespace {

const std::initializer_list<const char*> kWeak1 = {
    "absolutely", "actually", "basically", "certainly", "completely", "definitely", "just", "probably",
    "literally", "clearly", "totally", "virtually", "according", "accordingly", "obviously", "honestly"};
const std::initializer_list<const char*> kWeak2 = {
    "better", "really", "very", "quite", "rather", "some", "somehow", "somewhat", "went", "needless",
    "about", "area", "facility", "fact", "perhaps", "maybe", "simply", "slightly"};
const std::initializer_list<const char*> kWeak3 = {
    "thing", "that", "got", "up", "down", "things", "stuff", "almost", "always", "often", "big", "small",
    "never", "seem", "believe", "think", "thought", "feel", "felt", "seemed", "amazing", "even", "so"};
const std::initializer_list<const char*> kWeak4 = {
    "shrug", "shrugged", "nod", "nodded", "grin", "grinned", "sigh", "sighed", "realize", "realized"};

bool corpusContains(const CCorpus& corpus, const std::string& w)
{
    return !w.empty() && corpus.ContainsWord(w) != 0;
}

// 1 when the assistant knows the word by one of its forms; 0 with the indicator to mark it with.
int isKnownToAssistant(const CCorpus& corpus, const CPosLexicon* lx, std::string word, int& indicator)
{
    if (!lx)
        return 0;
    indicator = 4;
    if (word.size() < 3)
        return 1;
    ReplaceSuffix(word, "'s", "");
    int second = 0, third = 0;
    const int first = lx->GetTopTags(word, second, third);
    if (first == 0)
        return 0;
    if (first == 22 || first == 23) {
        indicator = 6;
        return 0;
    }
    std::string base;
    const auto any = [&](int tag) { return first == tag || second == tag || third == tag; };
    if (first == 24 || first == 29 || first == 38 || first == 39 || second == 24 || second == 38 || second == 39 ||
        third == 24 || third == 38 || third == 39) {
        base = lx->GetBaseForm(word);
        if (corpusContains(corpus, base))
            return 1;
        if (any(39) && corpusContains(corpus, lx->MakePastForm(word)))
            return 1;
        if (first == 38)
            return 0;
    }
    if (first == 37 || first == 41) {
        if (corpusContains(corpus, lx->MakePastForm(word)) || corpusContains(corpus, lx->MakeIngForm(word)))
            return 1;
        if (!base.empty() &&
            (corpusContains(corpus, lx->MakeIngForm(base)) || corpusContains(corpus, lx->MakePastForm(base))))
            return 1;
        return 0;
    }
    return 0;
}

} // namespace

int AssistantWordIndicatorIn(const CCorpus& corpus, const CPosLexicon* lexicon, const std::string& word)
{
    if (word.size() < 2)
        return -1;
    const std::string lower = Lower8(word);
    if (corpus.m_WordIndex.Lookup(lower) != nullptr)
        return -1;
    if (IsOneOf(lower, {"and", "the", "or", "to", "from"}))
        return -1;
    int indicator = 4;
    return isKnownToAssistant(corpus, lexicon, word, indicator) == 0 ? indicator : -1;
}

int AssistantWordIndicator(const LiveCorpus* corpus, const CPosLexicon* lexicon, const std::string& word)
{
    if (!corpus || word.size() < 2)
        return -1;
    // One hold of the assistant's lock for all the forms the word is looked up by.
    return corpus->Read([&](const CCorpus& c) { return AssistantWordIndicatorIn(c, lexicon, word); });
}

int WeakWordIndicator(const std::string& lower)
{
    if (IsOneOf(lower, kWeak1))
        return 4;
    if (IsOneOf(lower, kWeak2))
        return 3;
    if (IsOneOf(lower, kWeak3))
        return 7;
    if (IsOneOf(lower, kWeak4))
        return 2;
    return -1;
}

bool UnknownSpelling(const LiveCorpus* corpus, const CPosLexicon* lexicon, const std::string& word)
{
    return corpus && lexicon && word.size() >= 2 && !lexicon->IsKnownWord(word);
}

} // namespace tw::style

namespace {

bool sameWords(const CWordList& a, const CWordList& b)
{
    return a.Words() == b.Words();
}

bool spellingOn(int highlightMode, int spellingMode)
{
    return (spellingMode == 1 || spellingMode == 2) && highlightMode != 7 && highlightMode != 8;
}

} // namespace

WordMarkInputs WordMarkInputs::Of(const StyleContext& ctx)
{
    WordMarkInputs in;
    in.highlightMode = ctx.highlightMode;
    in.spellingMode = ctx.spellingMode;
    in.corpus = ctx.corpus;
    in.corpusGeneration = ctx.corpus ? ctx.corpus->Generation() : 0;
    in.lexicon = ctx.lexicon;
    in.lexiconGeneration = ctx.lexicon ? ctx.lexicon->Generation() : 0;
    in.hasKeywords = ctx.keywords != nullptr;
    if (ctx.keywords) {
        if (in.highlightMode == 1)
            for (int i = 0; i < ctx.keywords->GetCategoryCount(); ++i) {
                const KeywordCategory* c = ctx.keywords->GetCategory(i);
                in.keywords.emplace_back(c->index, c->words);
            }
        if (spellingOn(in.highlightMode, in.spellingMode))
            in.exceptions = ctx.keywords->SpellingExceptions();
    }
    return in;
}

bool WordMarkInputs::Fits(const StyleContext& ctx) const
{
    if (ctx.highlightMode != highlightMode || ctx.spellingMode != spellingMode || ctx.corpus != corpus ||
        ctx.lexicon != lexicon || (ctx.keywords != nullptr) != hasKeywords)
        return false;
    if ((corpus && corpus->Generation() != corpusGeneration) || (lexicon && lexicon->Generation() != lexiconGeneration))
        return false;
    if (!ctx.keywords)
        return true;
    if (highlightMode == 1) {
        if (ctx.keywords->GetCategoryCount() != int(keywords.size()))
            return false;
        for (int i = 0; i < int(keywords.size()); ++i) {
            const KeywordCategory* c = ctx.keywords->GetCategory(i);
            if (c->index != keywords[size_t(i)].first || !sameWords(c->words, keywords[size_t(i)].second))
                return false;
        }
    }
    return !spellingOn(highlightMode, spellingMode) || sameWords(ctx.keywords->SpellingExceptions(), exceptions);
}

bool WordMarkInputs::Wanted() const
{
    return highlightMode == 1 || highlightMode == 2 || highlightMode == 9 || spellingOn(highlightMode, spellingMode);
}

WordMark WordMarkInputs::Decide(const std::string& word, const CCorpus* held) const
{
    using namespace tw::style;
    WordMark m;
    switch (highlightMode) {
    case 1:
        if (hasKeywords)
            for (const auto& [index, words] : keywords)
                if (words.FindSortedNoCase(word) >= 0) {
                    if (index >= 0 && index <= StyleHighlighter::kLastStyleIndicator)
                        m.style = int8_t(index);
                    break;
                }
        break;
    case 2:
        m.style = int8_t(held ? AssistantWordIndicatorIn(*held, lexicon, word)
                              : AssistantWordIndicator(corpus, lexicon, word));
        break;
    case 9: m.style = int8_t(WeakWordIndicator(Lower8(word))); break;
    default: break;
    }
    if (spellingOn(highlightMode, spellingMode) && UnknownSpelling(corpus, lexicon, word) &&
        !(hasKeywords && exceptions.FindSortedNoCase(word) >= 0))
        m.spelling = spellingMode == 2 ? 8 : 0;
    return m;
}

void WordMarks::Merge(WordMarks&& part)
{
    m_marks.merge(part.m_marks);   // moves the nodes over: no word is copied
}

bool WordMarks::AddWordsOf(std::string_view utf8, const std::function<bool()>& stop,
                           std::unordered_set<uint64_t>* seen)
{
    using namespace tw::style;
    std::unordered_set<uint64_t> local;
    std::unordered_set<uint64_t>& taken = seen ? *seen : local;
    // The words are decided in blocks, the lexicon's and the assistant's locks
    // taken once a block: the window thread's own look-ups wait at most a block.
    constexpr size_t kBlock = 256;
    std::vector<std::string> block;
    block.reserve(kBlock);
    const auto decideBlock = [&] {
        if (block.empty())
            return;
        const auto decideAll = [&](const CCorpus* held) {
            for (std::string& w : block) {
                const WordMark mark = m_inputs->Decide(w, held);
                m_marks.emplace(std::move(w), mark);
            }
        };
        std::shared_lock<std::shared_mutex> reading;
        if (m_inputs->lexicon)
            reading = m_inputs->lexicon->LockForReading();
        if (m_inputs->corpus && m_inputs->highlightMode == 2)
            m_inputs->corpus->Read([&](const CCorpus& c) { decideAll(&c); });
        else
            decideAll(nullptr);
        block.clear();
    };
    size_t at = 0;
    while (at < utf8.size()) {
        size_t len = 1;
        if (!IsWordCharAt(utf8, at, &len)) {
            at += len;
            continue;
        }
        const size_t end = WordEndIn(utf8, at);
        std::string word = ToEightBit(utf8.substr(at, end - at));
        at = end;
        if (m_marks.count(word) || !taken.insert(std::hash<std::string>{}(word)).second)
            continue;
        block.push_back(std::move(word));
        if (block.size() == kBlock) {
            if (stop())
                return false;
            decideBlock();
        }
    }
    if (stop())
        return false;
    decideBlock();
    return true;
}

// --- the workers ------------------------------------------------------------------

namespace {

// The workers that exist, so that the owner of the language data can end them
// all before the data goes.
std::mutex g_workersLock;
std::vector<WordMarksWorker*> g_workers;

// Where the words of bytes read so far can be taken: after the last byte
// that is no part of a word (an ASCII one, so that no character is cut
// either); 0 when there is none yet. A word is decided by its own bytes
// alone, so a part cut there has the words the whole text has.
size_t takenUpTo(std::string_view read)
{
    for (size_t at = read.size(); at > 0; --at)
        if (uint8_t(read[at - 1]) < 0x80 && !tw::style::IsWordCharAt(read, at - 1, nullptr))
            return at;
    return 0;
}

} // namespace

WordMarksText WordMarksText::Of(std::shared_ptr<const std::string> utf8)
{
    WordMarksText text;
    text.length = utf8 ? utf8->size() : 0;
    text.read = [utf8 = std::move(utf8)](size_t from, size_t n, std::string& out) {
        out.append(*utf8, from, n);
        return true;
    };
    return text;
}

WordMarksWorker::WordMarksWorker(QObject* owner, WordMarksText text, WordMarkInputs inputs, Deliver deliver)
    : m_owner(owner), m_text(std::move(text)), m_inputs(std::make_shared<const WordMarkInputs>(std::move(inputs))),
      m_deliver(std::move(deliver))
{
    std::lock_guard g(g_workersLock);
    g_workers.push_back(this);
}

WordMarksWorker::~WordMarksWorker()
{
    {
        std::lock_guard g(g_workersLock);
        g_workers.erase(std::find(g_workers.begin(), g_workers.end(), this));
    }
    StopAndJoin();   // Run() uses our members
}

void StopAllWordMarkWorkers()
{
    std::lock_guard g(g_workersLock);
    for (WordMarksWorker* w : g_workers)
        w->StopAndJoin();
}

void WordMarksWorker::Run()
{
    // The text in parts, each posted as soon as it is done: the walk, which
    // starts at the top too, takes the first words' marks early. The first
    // part is small, the later ones grow to kLargest; no more of the text
    // than a part is held here, and none of it once the worker ends.
    constexpr size_t kFirst = 32 * 1024, kLargest = 256 * 1024;
    WordMarksText text = std::move(m_text);
    std::unordered_set<uint64_t> seen;
    std::string read;   // bytes read whose words are not taken yet
    size_t at = 0, want = kFirst;
    while (at < text.length || !read.empty()) {
        const size_t n = std::min(want, text.length - at);
        if (n > 0 && !text.read(at, n, read))
            return;
        at += n;
        // A word that goes on past what was read waits for the next part.
        const size_t end = at < text.length ? takenUpTo(read) : read.size();
        if (end == 0)
            continue;
        auto part = std::make_shared<WordMarks>(m_inputs);
        if (!part->AddWordsOf(std::string_view(read).substr(0, end), [this] { return StopRequested(); }, &seen))
            return;
        read.erase(0, end);
        want = std::min(want * 2, kLargest);
        if (part->Size() > 0 && !StopRequested())
            tw::postCall(m_owner, [deliver = m_deliver, part = std::move(part)]() mutable { deliver(std::move(part)); });
    }
    // The text, what of it passed through here (the parts read, the words
    // seen) and what a load before it passed through are given back.
    text = {};
    seen = {};
    read = std::string();
    tw::giveBackFreedMemory();
}
