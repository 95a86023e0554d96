#include "editor/StyleHighlighter.h"

#include <algorithm>

#include "assistants/LiveCorpus.h"
#include "editor/WordMarks.h"
#include "language/PosLexicon.h"
#include "language/TextRules.h"
#include "project/UserKeywordList.h"

using namespace tw::style;

namespace {

// Bytes read around a range beyond what the walk and the sentence windows need.
constexpr int kMargin = StyleHighlighter::kSentenceWindow + 64;

void stripPossessive(std::string& w)
{
    ReplaceSuffix(w, "'s", "");
}

// An ASCII byte that is no word character: no word runs across it.
bool isWordBreak(std::string_view text, size_t at)
{
    return static_cast<unsigned char>(text[at]) < 0x80 && !IsWordCharAt(text, at);
}

// Clears indicators 0 to 9 over [from, to).
void clearStyles(HighlightTarget& target, int from, int to)
{
    if (to <= from)
        return;
    for (int k = 0; k <= StyleHighlighter::kLastStyleIndicator; ++k)
        target.Clear(k, from, to - from);
}

} // namespace

// One call's sources and a copy of the text around its range, so that the
// walk, the word bounds and the sentence windows read from memory.
struct StyleHighlighter::Pass {
    HighlightTarget& target;
    const StyleContext& ctx;
    int length = 0;
    std::string text;    // bytes [offset, offset + text.size())
    int offset = 0;
    // A step of the whole-document walk: indicators 0 to 9 are cleared before
    // this byte, and cleared further before anything is marked or cleared past it.
    int* clearedTo = nullptr;
    // The words' marks worked out ahead, when they fit ctx.
    const WordMarks* marks = nullptr;

    Pass(HighlightTarget& t, const StyleContext& c, int from, int to) : target(t), ctx(c)
    {
        length = t.Length();
        offset = std::clamp(from, 0, length);
        text = t.Bytes(offset, std::clamp(to, offset, length));
    }
    // Widens the text at both ends to a byte no word runs across (or the text's
    // ends), so that no word the walk meets is cut.
    void WidenToWordBreaks()
    {
        constexpr int kChunk = 1024;
        int end = offset + int(text.size());
        while (end < length && (text.empty() || !isWordBreak(text, text.size() - 1))) {
            const std::string more = target.Bytes(end, std::min(end + kChunk, length));
            size_t cut = 0;
            while (cut < more.size() && !isWordBreak(more, cut))
                ++cut;
            text.append(more, 0, std::min(cut + 1, more.size()));
            end += int(std::min(cut + 1, more.size()));
        }
        while (offset > 0 && !isWordBreak(text, 0)) {
            const int from = std::max(offset - kChunk, 0);
            const std::string more = target.Bytes(from, offset);
            size_t cut = more.size();
            while (cut > 0 && !isWordBreak(more, cut - 1))
                --cut;
            const size_t keep = cut > 0 ? cut - 1 : 0;
            text.insert(0, more, keep, std::string::npos);
            offset = from + int(keep);
        }
    }
    void ClearUpTo(int to)
    {
        if (!clearedTo || to <= *clearedTo)
            return;
        clearStyles(target, *clearedTo, to);
        *clearedTo = to;
    }
    // The bytes [from, to) cut to whole characters at both ends.
    std::string_view Slice(int from, int to)
    {
        from = std::clamp(from, offset, offset + int(text.size()));
        to = std::clamp(to, from, offset + int(text.size()));
        const std::string_view all(text);
        const size_t a = SnapForward(all, size_t(from - offset));
        const size_t b = std::max(a, SnapBack(all, size_t(to - offset)));
        return all.substr(a, b - a);
    }
    void Fill(int indicator, int from, int len)
    {
        const int to = std::min(from + len, length);
        if (to <= from)
            return;
        ClearUpTo(to);
        target.Fill(indicator, from, to - from);
    }
    void Clear(int indicator, int from, int len)
    {
        const int to = std::min(from + len, length);
        if (to <= from)
            return;
        ClearUpTo(to);
        target.Clear(indicator, from, to - from);
    }
    const WordMark* MarksOf(const std::string& word) const { return marks ? marks->Find(word) : nullptr; }
};

void StyleHighlighter::WordBoundsAt(HighlightTarget& target, int position, int& start, int& end)
{
    StyleContext none;
    Pass pass(target, none, position - 256, position + 256);
    const std::string_view all(pass.text);
    const size_t at = size_t(std::clamp(position - pass.offset, 0, int(all.size())));
    start = pass.offset + int(WordStartIn(all, at));
    end = pass.offset + int(WordEndIn(all, at));
}

void StyleHighlighter::RehighlightRange(HighlightTarget& target, const StyleContext& ctx, int start, int length)
{
    const int n = target.Length();
    const int from = std::clamp(start, 0, n);
    clearStyles(target, from, std::clamp(start + length, from, n));
    if (ctx.highlightMode == 0 && ctx.spellingMode == 0)
        return;
    Pass pass(target, ctx, start - kMargin, start + length + kMargin);
    pass.marks = MarksFor(ctx);
    WalkWords(pass, start + 1, std::min(start + length - 1, n));
}

int StyleHighlighter::WalkWords(Pass& pass, int i, int end)
{
    const std::string_view all(pass.text);
    while (i < end) {
        const size_t at = size_t(std::clamp(i - pass.offset, 0, int(all.size())));
        const int s = pass.offset + int(WordStartIn(all, at));
        const int e = pass.offset + int(WordEndIn(all, at));
        int next = e;
        if (e > s) {
            const std::string word = ToEightBit(all.substr(size_t(s - pass.offset), size_t(e - s)));
            HighlightWord(pass, word, s, e - s, next);
        }
        // Past the word, or one character on where there was none.
        if (next <= i) {
            size_t len = 1;
            if (at < all.size())
                IsWordCharAt(all, at, &len);
            next = i + int(len) - 1;
        }
        i = next + 1;
    }
    return i;
}

// --- the whole document in steps -------------------------------------------------

void StyleHighlighter::BeginDocument()
{
    m_Walk = Walk{};
    m_Walk.active = true;
}

bool StyleHighlighter::StepDocument(HighlightTarget& target, const StyleContext& ctx, int bytes)
{
    if (!m_Walk.active)
        return false;
    const int n = target.Length();
    // As RehighlightRange(0, n): everything cleared, the walk from byte 1 to n - 1.
    const int last = n - 1;
    const auto finish = [&] {
        clearStyles(target, m_Walk.cleared, n);
        m_Walk.cleared = n;
        m_Walk.active = false;
        m_PrevWord = m_Walk.prevWord;
        m_PrevWordStart = m_Walk.prevWordStart;
        return false;
    };
    if ((ctx.highlightMode == 0 && ctx.spellingMode == 0) || m_Walk.position >= last)
        return finish();
    const int stepEnd = std::min(m_Walk.position + std::max(bytes, 1), last);
    Pass pass(target, ctx, m_Walk.position - kMargin, stepEnd + kMargin);
    pass.WidenToWordBreaks();
    pass.clearedTo = &m_Walk.cleared;
    pass.marks = MarksFor(ctx);
    pass.ClearUpTo(std::min(stepEnd, n));
    std::swap(m_PrevWord, m_Walk.prevWord);
    std::swap(m_PrevWordStart, m_Walk.prevWordStart);
    m_Walk.position = WalkWords(pass, m_Walk.position, stepEnd);
    std::swap(m_PrevWord, m_Walk.prevWord);
    std::swap(m_PrevWordStart, m_Walk.prevWordStart);
    if (m_Walk.position >= last)
        return finish();
    return true;
}

void StyleHighlighter::DocumentEdited(int position, int removed, int inserted)
{
    const auto move = [&](int& p) {
        if (removed > 0) {
            if (p >= position + removed)
                p -= removed;
            else if (p > position)
                p = position;
        }
        if (inserted > 0 && p > position)
            p += inserted;
    };
    move(m_Walk.position);
    move(m_Walk.cleared);
    move(m_Walk.prevWordStart);
}

void StyleHighlighter::RehighlightWord(HighlightTarget& target, const StyleContext& ctx, int start, int length)
{
    Pass pass(target, ctx, start - kMargin, start + length + kMargin);
    pass.marks = MarksFor(ctx);
    for (int k = 0; k <= kLastStyleIndicator; ++k)
        pass.Clear(k, start, length);
    const std::string word = ToEightBit(pass.Slice(start, start + length));
    if (word.empty() || word == "\r\n")
        return;
    int next = start + length;
    HighlightWord(pass, word, start, length, next);
}

void StyleHighlighter::SetWordMarks(std::shared_ptr<WordMarks> marks)
{
    m_Marks = std::move(marks);
}

void StyleHighlighter::AddWordMarks(std::shared_ptr<WordMarks> part)
{
    if (m_Marks && part && m_Marks->SameOrigin(*part) && m_Marks != part)
        m_Marks->Merge(std::move(*part));
    else
        m_Marks = std::move(part);
}

const WordMarks* StyleHighlighter::MarksFor(const StyleContext& ctx)
{
    if (m_Marks && !m_Marks->Inputs().Fits(ctx))
        m_Marks.reset();   // made for other modes, lists or language data: never again of use
    return m_Marks.get();
}

void StyleHighlighter::HighlightWord(Pass& pass, const std::string& word, int start, int length, int& next)
{
    // The marks that depend on the word alone come from the map made ahead when
    // it holds the word, else from the same decisions made here.
    const StyleContext& ctx = pass.ctx;
    const WordMark* known = pass.MarksOf(word);
    switch (ctx.highlightMode) {
    case 1:
        if (ctx.keywords) {
            // Only the style indicators: a stored index never paints over the markers.
            const int k = known ? known->style : ctx.keywords->FindWordCategory(word);
            if (k >= 0 && k <= kLastStyleIndicator)
                pass.Fill(k, start, length);
        }
        break;
    case 2: {
        const int k = known ? known->style : AssistantWordIndicator(ctx.corpus, ctx.lexicon, word);
        if (k >= 0)
            pass.Fill(k, start, length);
        break;
    }
    case 3: HighlightPartOfSpeech(pass, word, start, length); break;
    case 4: HighlightArticlesAndNouns(pass, word, start, length); break;
    case 5: HighlightLyAdverb(pass, word, start, length); break;
    case 6: HighlightPassiveVoice(pass, word, start, length); break;
    case 7: HighlightSentence(pass, start, next, false); break;
    case 8: HighlightSentence(pass, start, next, true); break;
    case 9: HighlightWeakWord(pass, word, start, length, known); break;
    default: break;
    }
    if ((ctx.spellingMode == 1 || ctx.spellingMode == 2) && ctx.highlightMode != 7 && ctx.highlightMode != 8)
        HighlightSpelling(pass, word, start, length, known);
}

// --- word-level modes -----------------------------------------------------------

void StyleHighlighter::HighlightPartOfSpeech(Pass& pass, std::string word, int start, int length)
{
    const CPosLexicon* lx = pass.ctx.lexicon;
    if (!pass.ctx.corpus || !lx)
        return;
    stripPossessive(word);
    const int group = lx->GetWordGroup(word);
    if (group != 0) {
        const std::string prev = Lower8(m_PrevWord);
        int indicator = -1;
        if (prev == "an" || prev == "a" || prev == "the")
            indicator = 6;
        else if (group == 16)
            indicator = 7;
        else if (group == 29)
            indicator = 3;
        else if (group == 37)
            indicator = 4;
        else if (group == 21)
            indicator = 6;
        if (indicator >= 0)
            pass.Fill(indicator, start, length);
    }
    m_PrevWord = word;
}

void StyleHighlighter::HighlightArticlesAndNouns(Pass& pass, std::string word, int start, int length)
{
    const CPosLexicon* lx = pass.ctx.lexicon;
    if (!pass.ctx.corpus || !lx)
        return;
    stripPossessive(word);
    const std::string lower = Lower8(word);
    const std::string prev = Lower8(m_PrevWord);
    const auto mark = [&](int indicator, int len) {
        if (indicator >= 0)
            pass.Fill(indicator, start, len);
        pass.Fill(9, start, len);
    };
    if (lower == "the") {
        mark(4, length + 1);
    } else if (lower == "a" || lower == "an") {
        mark(7, length + 1);
    } else {
        int uncountable = 0;
        const int first = lx->GetTagAndUncountable(word, uncountable);
        if (uncountable == 49) {
            if (prev != "to")
                mark(3, length);
        } else if (first == 21) {
            if (prev != "to")
                mark(2, length);
        } else if (first == 24) {
            mark(6, length);
        } else if (IsOneOf(lower, {"her", "his", "its", "my", "our", "your", "their"})) {
            mark(-1, length + 1);
        }
    }
    m_PrevWord = word;
}

void StyleHighlighter::HighlightLyAdverb(Pass& pass, const std::string& word, int start, int length)
{
    const CPosLexicon* lx = pass.ctx.lexicon;
    if (!pass.ctx.corpus || !lx)
        return;
    if (lx->GetWordGroup(word) == 29 && IsMannerLyAdverb(word))
        pass.Fill(3, start, length);
    m_PrevWord = word;
}

void StyleHighlighter::HighlightPassiveVoice(Pass& pass, const std::string& word, int start, int length)
{
    const CPosLexicon* lx = pass.ctx.lexicon;
    if (!pass.ctx.corpus || !lx)
        return;
    int second = 0, third = 0;
    if (lx->GetTopTags(word, second, third) != 40 || word.size() < 3 || !EndsWith(word, "ed"))
        return;
    if (start == 0)
        return;
    // Up to 16 bytes before the word, from a character's start.
    const std::string_view before = pass.Slice(std::max(start - 16, 0), start);
    const int r = start - int(before.size());
    // The auxiliaries are ASCII: their byte offsets are the same in the 8-bit copy.
    for (const char* aux : {" is ", " are ", " was ", " were ", " be ", " been ", " being "}) {
        const size_t at = before.find(aux);
        if (at == std::string_view::npos)
            continue;
        const int from = r + int(at) + 1;
        pass.Fill(5, from, start + length - from);
        return;
    }
}

void StyleHighlighter::HighlightWeakWord(Pass& pass, const std::string& word, int start, int length,
                                         const WordMark* known)
{
    if (!pass.ctx.corpus || word.size() < 2)
        return;
    const std::string lower = Lower8(word);
    if (const int k = known ? known->style : WeakWordIndicator(lower); k >= 0)
        pass.Fill(k, start, length);
    if (m_PrevWord == "there" && (lower == "was" || lower == "is" || lower == "were"))
        pass.Fill(2, m_PrevWordStart, start + length - m_PrevWordStart);
    m_PrevWordStart = start;
    m_PrevWord = lower;
}

void StyleHighlighter::HighlightSpelling(Pass& pass, const std::string& word, int start, int length,
                                         const WordMark* known)
{
    if (known) {
        if (known->spelling >= 0)
            pass.Fill(known->spelling, start, length);
        return;
    }
    if (!UnknownSpelling(pass.ctx.corpus, pass.ctx.lexicon, word))
        return;
    if (pass.ctx.keywords && pass.ctx.keywords->SpellingExceptions().FindSortedNoCase(word) >= 0)
        return;
    pass.Fill(pass.ctx.spellingMode == 2 ? 8 : 0, start, length);
}

// --- sentence modes -----------------------------------------------------------------

tw::style::SentenceSpan StyleHighlighter::FindSentenceBounds(HighlightTarget& target, int position, int window)
{
    StyleContext none;
    Pass pass(target, none, position - window - 8, position + window + 8);
    const int p = std::clamp(position, 0, pass.length);
    return FindSentenceIn(pass.Slice(p - window, p), pass.Slice(p, p + window), p);
}

void StyleHighlighter::HighlightSentence(Pass& pass, int start, int& next, bool sticky)
{
    if (!pass.ctx.corpus)
        return;
    const int p = std::clamp(start, 0, pass.length);
    const SentenceSpan span =
        FindSentenceIn(pass.Slice(p - kSentenceWindow, p), pass.Slice(p, p + kSentenceWindow), p);
    next = span.end + 7;
    if (span.end == span.start)
        return;
    const int len = next - span.start;
    const auto clear = [&] {
        pass.Clear(7, span.start, len);
        pass.Clear(4, span.start, len);
    };
    if (sticky) {
        const double ratio = StickyRatio(span.text8);
        if (ratio < 0.4)
            clear();
        else
            pass.Fill(ratio < 0.6 ? 7 : 4, span.start, len);
        return;
    }
    if (CountSentenceWords(CleanSentence(span.text8, false)) < 14) {
        clear();
        return;
    }
    const int score = ComputeReadabilityScore(span.text8);
    if (score < pass.ctx.readHard)
        clear();
    else if (score < pass.ctx.readVeryHard)
        pass.Fill(7, span.start, len);
    else
        pass.Fill(4, span.start, len);
}
