#include "editor/WordMarks.h"

#include <mutex>
#include <shared_mutex>

#include "assistants/LiveCorpus.h"
#include "editor/StyleHighlighter.h"
#include "editor/StyleText.h"
#include "language/PosLexicon.h"
#include "language/TextRules.h"
#include "platform/PostEvent.h"
#include "project/UserKeywordList.h"

namespace tw::style {

namespace {

bool isOneOf(const std::string& w, std::initializer_list<const char*> list)
{
    for (const char* s : list)
        if (w == s)
            return true;
    return false;
}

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

bool corpusContains(const LiveCorpus* corpus, const std::string& w)
{
    return !w.empty() && corpus->ContainsWord(w) != 0;
}

// 1 when the assistant knows the word by one of its forms; 0 with the indicator to mark it with.
int isKnownToAssistant(const LiveCorpus* corpus, const CPosLexicon* lx, std::string word, int& indicator)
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

int AssistantWordIndicator(const LiveCorpus* corpus, const CPosLexicon* lexicon, const std::string& word)
{
    if (!corpus || word.size() < 2)
        return -1;
    const std::string lower = Lower8(word);
    if (corpus->Read([&](const CCorpus& c) { return c.m_WordIndex.Lookup(lower) != nullptr; }))
        return -1;
    if (isOneOf(lower, {"and", "the", "or", "to", "from"}))
        return -1;
    int indicator = 4;
    return isKnownToAssistant(corpus, lexicon, word, indicator) == 0 ? indicator : -1;
}

int WeakWordIndicator(const std::string& lower)
{
    if (isOneOf(lower, kWeak1))
        return 4;
    if (isOneOf(lower, kWeak2))
        return 3;
    if (isOneOf(lower, kWeak3))
        return 7;
    if (isOneOf(lower, kWeak4))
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

WordMark WordMarkInputs::Decide(const std::string& word) const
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
    case 2: m.style = int8_t(AssistantWordIndicator(corpus, lexicon, word)); break;
    case 9: m.style = int8_t(WeakWordIndicator(Lower8(word))); break;
    default: break;
    }
    if (spellingOn(highlightMode, spellingMode) && UnknownSpelling(corpus, lexicon, word) &&
        !(hasKeywords && exceptions.FindSortedNoCase(word) >= 0))
        m.spelling = spellingMode == 2 ? 8 : 0;
    return m;
}

bool WordMarks::AddWordsOf(const std::string& utf8, const std::function<bool()>& stop)
{
    using namespace tw::style;
    const std::string_view all(utf8);
    size_t at = 0;
    while (at < all.size()) {
        size_t len = 1;
        if (!IsWordCharAt(all, at, &len)) {
            at += len;
            continue;
        }
        const size_t end = WordEndIn(all, at);
        std::string word = ToEightBit(all.substr(at, end - at));
        at = end;
        if (m_marks.count(word))
            continue;
        if (stop())
            return false;
        WordMark mark;
        if (m_inputs.lexicon) {
            const auto reading = m_inputs.lexicon->LockForReading();
            mark = m_inputs.Decide(word);
        } else {
            mark = m_inputs.Decide(word);
        }
        m_marks.emplace(std::move(word), mark);
    }
    return true;
}

void WordMarksWorker::Run()
{
    auto marks = std::make_shared<WordMarks>(std::move(m_inputs));
    if (!marks->AddWordsOf(m_text, [this] { return StopRequested(); }))
        return;
    m_text.clear();
    tw::postCall(m_owner, [deliver = m_deliver, marks = std::shared_ptr<const WordMarks>(std::move(marks))] {
        deliver(marks);
    });
}
