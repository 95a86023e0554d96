// Style highlighting of the manuscript view: the marks of every mode on a
// hidden editor with a small lexicon, keyword lists and an empty assistant,
// the walk of a range, the sentence rules and the text primitives.
#include <gtest/gtest.h>

#include <unordered_set>

#include "assistants/LiveCorpus.h"
#include "editor/EditorTestSupport.h"
#include "editor/StyleHighlighter.h"
#include "editor/StyleText.h"
#include "editor/WordMarks.h"
#include "language/PosLexicon.h"
#include "platform/Archive.h"
#include "support/WaitFor.h"

using namespace edtest;

namespace {

struct Mark {
    int start, end, indicator;
    friend bool operator==(const Mark&, const Mark&) = default;
};
std::ostream& operator<<(std::ostream& os, const Mark& m)
{
    return os << "(" << m.start << ", " << m.end << ", " << m.indicator << ")";
}

// Indicator runs 0..9 read back from the editor, in indicator order.
std::vector<Mark> marks(CQuorvelWriterView& v, int first = 0, int last = 9)
{
    std::vector<Mark> out;
    const int n = int(v.Sci(S::SCI_GETLENGTH));
    for (int k = first; k <= last; ++k) {
        for (int p = 0; p < n;) {
            const int end = int(v.Sci(S::SCI_INDICATOREND, k, p));
            if (v.Sci(S::SCI_INDICATORVALUEAT, k, p) != 0)
                out.push_back({p, end > p ? end : n, k});
            if (end <= p)
                break;
            p = end;
        }
    }
    return out;
}

// A lexicon without data files, with the tags the rules look at.
struct FixtureLexicon : CPosLexicon {
    FixtureLexicon() : CPosLexicon(false)
    {
        add("dog", {21});
        add("house", {21});
        add("water", {21, 37});
        add("wall", {21});
        add("rice", {21, 49});
        add("dogs", {24});
        add("Mary", {22});
        add("Smiths", {23});
        add("barked", {38, 40});
        add("painted", {40, 38});
        add("taken", {40});
        add("slowly", {29});
        add("only", {29});
        add("daily", {29, 16});
        add("fast", {29, 16});
        add("big", {16});
        add("runs", {41});
        add("walk", {37});
        for (const char* w : {"the", "a", "an", "was", "sat", "on", "to", "it", "he", "ran", "and"})
            add(w, {47});
    }
    void add(const std::string& word, std::initializer_list<uint8_t> tags)
    {
        uint8_t t[5] = {};
        size_t i = 0;
        for (uint8_t x : tags)
            t[i++] = x;
        m_Words.AddTaggedWord(word, 0, uint32_t(tags.size()), t);
    }
};

class StyleHighlightTest : public ::testing::Test {
protected:
    StyleHighlightTest()
    {
        host.project = &project;
        editorHost().styleCorpus = [this]() -> const LiveCorpus* { return withCorpus ? &corpus : nullptr; };
        editorHost().styleLexicon = [this]() -> const CPosLexicon* { return withLexicon ? &lexicon : nullptr; };
    }
    std::unique_ptr<CQuorvelWriterView> open(const std::string& text)
    {
        auto view = std::make_unique<CQuorvelWriterView>(2);
        EXPECT_TRUE(view->OpenDocument(dir.write(QStringLiteral("Texts/Scene.txt"), text)));
        return view;
    }
    // Mode 2 with the spelling underline, over the fixture's sources.
    StyleContext modeTwoWithSpelling()
    {
        StyleContext ctx;
        ctx.highlightMode = 2;
        ctx.spellingMode = 1;
        ctx.corpus = &corpus;
        ctx.lexicon = &lexicon;
        ctx.keywords = &project.m_Keywords;
        return ctx;
    }
    // Opens the text with the modes on and marks the whole text.
    std::vector<Mark> marked(const std::string& text, int mode, int spelling = 0)
    {
        auto view = open(text);
        view->m_HighlightMode = mode;
        view->m_SpellingMode = spelling;
        view->Rehighlight();
        EXPECT_TRUE(highlighted(*view));
        return marks(*view);
    }

    twtest::TempDir dir;
    RecordingHost host;
    ProjectModel project;
    LiveCorpus corpus;
    FixtureLexicon lexicon;
    bool withCorpus = true;
    bool withLexicon = true;
};

} // namespace

TEST_F(StyleHighlightTest, WordModesMarkTheirWords)
{
    project.m_Keywords.SetCategoryWords(3, QStringLiteral("dragon"));
    project.m_Keywords.SetCategoryWords(6, QStringLiteral("wizard, caf\u00e9"));
    const struct {
        const char* text;
        int mode;
        std::vector<Mark> marks;
    } cases[] = {
        // 1: the category's index, without regard to case; an accented word is one word.
        {"The dragon and the Wizard", 1, {{4, 10, 3}, {19, 25, 6}}},
        {"a caf\xC3\xA9 here", 1, {{2, 7, 6}}},
        // 2, empty assistant: three letters or more, proper nouns with 6; "the" and "and" never.
        {"The cat sat on Mary and zq", 2, {{4, 7, 4}, {8, 11, 4}, {15, 19, 6}}},
        // 3: after an article whatever the class (the comparison ignores case), else by class.
        {"The dog barked at a big zzz", 3, {{8, 14, 4}, {4, 7, 6}, {20, 23, 6}}},
        {"A zzz", 3, {}},
        // 4: "the " and "a " reach the next word; nouns alone; not after "to".
        // (Touching runs of one indicator read back as one.)
        {"to water the house", 4, {{13, 18, 2}, {9, 13, 4}, {9, 18, 9}}},
        {"an egg, the dogs and rice", 4, {{21, 25, 3}, {12, 16, 6}, {0, 3, 7}, {8, 12, 4},
                                           {0, 3, 9}, {8, 16, 9}, {21, 25, 9}}},
        {"to rice", 4, {}},
        // 5: -ly adverbs, not the listed ones nor adverbs without -ly.
        {"He ran slowly, only daily fast.", 5, {{7, 13, 3}}},
        // 6: from the auxiliary to the end of the participle within 16 bytes.
        {"The wall was painted", 6, {{9, 20, 5}}},
        {"The wall was very carefully painted", 6, {}},
        {"The wall was taken", 6, {}},
        {"Was painted", 6, {}},
        // 9: the four lists and "there was", also across a full stop.
        {"There was a dog.", 9, {{0, 9, 2}}},
        {"It was there. Was it really?", 9, {{7, 17, 2}, {21, 27, 3}}},
        {"I just nodded, very much.", 9, {{7, 13, 2}, {15, 19, 3}, {2, 6, 4}}},
    };
    for (const auto& c : cases) {
        std::vector<Mark> got = marked(c.text, c.mode);
        std::vector<Mark> want = c.marks;
        const auto order = [](const Mark& a, const Mark& b) {
            return std::tie(a.indicator, a.start) < std::tie(b.indicator, b.start);
        };
        std::sort(got.begin(), got.end(), order);
        std::sort(want.begin(), want.end(), order);
        EXPECT_EQ(got, want) << c.text << " mode " << c.mode;
    }
}

TEST_F(StyleHighlightTest, SpellingMarksUnknownWordsExceptTheExceptions)
{
    project.m_Keywords.SetSpellingExceptions(QStringLiteral("zorblat"));
    EXPECT_EQ(marked("The Zorblat sat on qwerty", 0, 1), (std::vector<Mark>{{19, 25, 0}}));
    EXPECT_EQ(marked("The Zorblat sat on qwerty", 0, 2), (std::vector<Mark>{{19, 25, 8}}));
    // Beside a word mode; never in the sentence modes.
    EXPECT_EQ(marked("qwerty slowly", 5, 1), (std::vector<Mark>{{0, 6, 0}, {7, 13, 3}}));
    EXPECT_EQ(marked("qwerty asdfgh", 7, 1), (std::vector<Mark>{}));
    EXPECT_EQ(marked("qwerty asdfgh", 8, 2), (std::vector<Mark>{}));
}

TEST_F(StyleHighlightTest, WithoutAssistantOrLexiconLittleIsMarked)
{
    withLexicon = false;
    // Mode 2 marks every word the word store lacks; the lexicon's modes and spelling nothing.
    EXPECT_EQ(marked("Mary sat", 2), (std::vector<Mark>{{0, 4, 4}, {5, 8, 4}}));
    EXPECT_EQ(marked("the dog slowly", 3), (std::vector<Mark>{}));
    EXPECT_EQ(marked("qwerty", 0, 1), (std::vector<Mark>{}));
    withCorpus = false;
    EXPECT_EQ(marked("Mary sat", 2), (std::vector<Mark>{}));
    EXPECT_EQ(marked("There was", 9), (std::vector<Mark>{}));
}

TEST_F(StyleHighlightTest, RangeWalkClearsItsRangeAndMarksTouchingWords)
{
    project.m_Keywords.SetCategoryWords(2, QStringLiteral("a, bb, c, x"));
    auto view = open("x a bb c y");
    view->m_HighlightMode = 0;
    view->m_SpellingMode = 0;
    view->Rehighlight();
    ASSERT_TRUE(highlighted(*view));
    ASSERT_EQ(marks(*view), (std::vector<Mark>{}));
    view->m_HighlightMode = 1;
    // The one-letter word at the range's start is dispatched, the one at its last byte is not.
    view->RehighlightRange(2, 6);
    EXPECT_EQ(marks(*view), (std::vector<Mark>{{2, 3, 2}, {4, 6, 2}}));
    view->Rehighlight();
    ASSERT_TRUE(highlighted(*view));
    EXPECT_EQ(marks(*view), (std::vector<Mark>{{0, 1, 2}, {2, 3, 2}, {4, 6, 2}, {7, 8, 2}}));
    // A word that reaches outside the range is marked whole.
    view->ClearIndicator(2, 0, 10);
    view->RehighlightRange(5, 3);
    EXPECT_EQ(marks(*view), (std::vector<Mark>{{4, 6, 2}}));
    // Mode 0 clears the range only.
    view->Rehighlight();
    ASSERT_TRUE(highlighted(*view));
    view->m_HighlightMode = 0;
    view->RehighlightRange(0, 4);
    EXPECT_EQ(marks(*view), (std::vector<Mark>{{4, 6, 2}, {7, 8, 2}}));
}

namespace {
// Counts what the highlighter reads.
struct CountingTarget : HighlightTarget {
    std::string text;
    int reads = 0;
    std::vector<Mark> cleared;
    int Length() override { return int(text.size()); }
    std::string Bytes(int from, int to) override
    {
        ++reads;
        return text.substr(size_t(from), size_t(to - from));
    }
    void Fill(int, int, int) override {}
    void Clear(int k, int from, int length) override { cleared.push_back({from, from + length, k}); }
};
} // namespace

TEST(StyleHighlighter, ModeZeroWithoutSpellingOnlyClears)
{
    CountingTarget target;
    target.text = "Some words here.";
    StyleHighlighter h;
    h.RehighlightRange(target, StyleContext{}, 0, 16);
    EXPECT_EQ(target.reads, 0);
    ASSERT_EQ(target.cleared.size(), 10u);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(target.cleared[size_t(k)], (Mark{0, 16, k}));
}

TEST_F(StyleHighlightTest, MarkersSurviveEveryMode)
{
    auto view = open("The wall was painted slowly. There was a dog in the life of a man.");
    view->ClearIndicator(0, 0, 1);
    view->FillIndicator(12, 4, 8, 12);
    view->FillIndicator(10, 30, 5, 10);
    for (int mode = 0; mode <= 9; ++mode)
        for (int spelling = 0; spelling <= 2; ++spelling) {
            view->m_HighlightMode = mode;
            view->m_SpellingMode = spelling;
            view->Rehighlight();
            ASSERT_TRUE(highlighted(*view));
            EXPECT_EQ(marks(*view, 10, 14), (std::vector<Mark>{{30, 35, 10}, {4, 12, 12}})) << mode;
        }
}

TEST_F(StyleHighlightTest, IndicatorColoursFollowTheKeywordCategories)
{
    auto view = open("text");
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(uint32_t(view->Sci(S::SCI_INDICGETFORE, k)), project.m_Keywords.GetCategory(k)->colour) << k;
    EXPECT_EQ(view->Sci(S::SCI_INDICGETSTYLE, 0), long(S::INDIC_SQUIGGLE));
    EXPECT_EQ(view->Sci(S::SCI_INDICGETSTYLE, 5), long(S::INDIC_FULLBOX));
    EXPECT_EQ(view->Sci(S::SCI_INDICGETALPHA, 5), 80);
    EXPECT_EQ(view->Sci(S::SCI_INDICGETSTYLE, 8), long(S::INDIC_ROUNDBOX));
    EXPECT_EQ(view->Sci(S::SCI_INDICGETFORE, 8), 0x0000FF);
    EXPECT_EQ(view->Sci(S::SCI_INDICGETSTYLE, 9), long(S::INDIC_DOTBOX));

    // Fewer categories: red for the missing ones.
    project.m_Keywords.RemoveAll();
    project.m_Keywords.AddCategory(0, QStringLiteral("One"), QString(), 0x123456);
    auto other = open("text");
    EXPECT_EQ(other->Sci(S::SCI_INDICGETFORE, 0), 0x123456);
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ(other->Sci(S::SCI_INDICGETFORE, k), 0x0000FF) << k;
}

// --- sentences ------------------------------------------------------------------------

TEST(StyleSentences, BoundsFollowTheSentenceRules)
{
    const struct {
        std::string text;
        int p;
        std::string sentence;
    } cases[] = {
        {"Mr. Brown met Mrs. Green. Then", 10, "Mr. Brown met Mrs. Green."},
        {"Dr. No and Ms. Jones.", 8, "Dr. No and Ms. Jones."},
        {"They sailed to St. Ives.", 5, "They sailed to St."},
        {"They sailed to St. Ives.", 20, "Ives."},
        {"First line\nsecond line. Next", 3, "First line\nsecond line."},
        {"Heading\n\nText starts here.", 2, "Heading"},
        {"Heading\r\n\r\nText starts here.", 13, "Text starts here."},
        {"Why? Because.", 7, "Because."},
        {"", 0, ""},
        {"Only words", 10, "Only words"},
    };
    for (const auto& c : cases) {
        const std::string_view t(c.text);
        const auto span = tw::style::FindSentenceIn(t.substr(0, size_t(c.p)), t.substr(size_t(c.p)), c.p);
        EXPECT_EQ(span.text8, c.sentence) << c.text;
        EXPECT_EQ(c.text.substr(size_t(span.start), size_t(span.end - span.start)), c.sentence) << c.text;
    }
}

TEST(StyleSentences, ScoresAndRatios)
{
    // 20 words of 110 characters: 25.905 + 10 - 21.43 = 14.475, grade 14.
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += std::string(i < 10 ? 5 : 6, 'w') + (i < 19 ? " " : "");
    EXPECT_EQ(tw::style::ComputeReadabilityScore(twenty), 14);
    EXPECT_EQ(tw::style::ComputeReadabilityScore("Abc def ghi."), -3);
    EXPECT_DOUBLE_EQ(tw::style::StickyRatio("It was a day in the life of a man."), 0.7);
    EXPECT_EQ(tw::style::StickyRatio("It was the"), 0.0);
    // Punctuation keeps a glue word from counting, a comma does not.
    EXPECT_DOUBLE_EQ(tw::style::StickyRatio("Dogs bark at it. Cats"), 0.0);
    EXPECT_DOUBLE_EQ(tw::style::StickyRatio("Dogs bark at it, cats"), 0.2);
    EXPECT_EQ(tw::style::EstimateContextTokens(u"Hello"), 1);
    EXPECT_EQ(tw::style::EstimateContextTokens(u""), 0);
}

TEST_F(StyleHighlightTest, SentenceModesMarkWholeSentences)
{
    std::string longWords;
    for (int i = 0; i < 13; ++i)
        longWords += "Incomprehensibilities ";
    longWords.back() = '.';
    EXPECT_EQ(marked(longWords, 7), (std::vector<Mark>{}));

    // 20 words, grade 14: hard (7) with the default thresholds, 14 and 20.
    std::string hard;
    for (int i = 0; i < 20; ++i)
        hard += std::string(i < 10 ? 5 : 6, 'w') + (i < 19 ? " " : ".");
    const int n = int(hard.size());
    EXPECT_EQ(marked(hard, 7), (std::vector<Mark>{{0, n, 7}}));
    // The mark reaches 7 bytes on; a short sentence rated after it clears its own part.
    EXPECT_EQ(marked(hard + " Next one.", 7), (std::vector<Mark>{{0, n + 1, 7}}));

    EXPECT_EQ(marked("It was a day in the life of a man.", 8), (std::vector<Mark>{{0, 34, 4}}));
    EXPECT_EQ(marked("It was the.", 8), (std::vector<Mark>{}));
}

TEST_F(StyleHighlightTest, CurlyQuotesAndDashesDoNotShiftSentences)
{
    const std::string text = "He left. \xE2\x80\x9CThe boat\xE2\x80\x99s gone\xE2\x80\x94truly gone,\xE2\x80\x9D "
                             "she said. Then silence.";
    const int start = int(text.find("\xE2\x80\x9C"));
    const int end = int(text.find("said.")) + 5;
    auto view = open(text);
    view->GoToPosition(int(text.find("boat")) + 2);
    EXPECT_EQ(view->SelectSentenceAtCaret(), tw::style::ToEightBit(text.substr(size_t(start), size_t(end - start))));
    EXPECT_EQ(view->Sci(S::SCI_GETSELECTIONSTART), start);
    EXPECT_EQ(view->Sci(S::SCI_GETSELECTIONEND), end);

    const std::string sticky = "Go. \xE2\x80\x9CIt was a day in the life of a man.\xE2\x80\x9D";
    const int s2 = int(sticky.find("\xE2\x80\x9C"));
    const int e2 = int(sticky.find("man.")) + 4;
    EXPECT_EQ(marked(sticky, 8), (std::vector<Mark>{{s2, e2 + 3, 4}}));
}

TEST(StyleText, WordsAreWordCharactersAndLettersBeyondAscii)
{
    const std::string t = "\xE2\x80\x9C" "caf\xC3\xA9 na\xC3\xAFve don't\xE2\x80\x94well-known";
    // The opening quote is no part of the word; "é" and "ï" are.
    EXPECT_EQ(tw::style::WordStartIn(t, 5), 3u);
    EXPECT_EQ(tw::style::WordEndIn(t, 5), 8u);
    EXPECT_EQ(tw::style::WordEndIn(t, 9), 15u);
    EXPECT_EQ(tw::style::WordEndIn(t, 16), 21u);   // don't, the dash after it not
    EXPECT_EQ(tw::style::WordStartIn(t, 30), 24u);
    EXPECT_EQ(tw::style::ToEightBit("caf\xC3\xA9"), "caf\xE9");
}

namespace {
// A text with indicator values per byte, as the editing component keeps them.
struct MemoryTarget : HighlightTarget {
    std::string text;
    std::vector<std::vector<uint8_t>> values = std::vector<std::vector<uint8_t>>(10);
    explicit MemoryTarget(std::string t) : text(std::move(t))
    {
        for (auto& v : values)
            v.assign(text.size(), 0);
    }
    int Length() override { return int(text.size()); }
    std::string Bytes(int from, int to) override { return text.substr(size_t(from), size_t(to - from)); }
    void Fill(int k, int from, int length) override { std::fill_n(values[size_t(k)].begin() + from, length, uint8_t(k + 1)); }
    void Clear(int k, int from, int length) override { std::fill_n(values[size_t(k)].begin() + from, length, uint8_t(0)); }
};

// Prose of every kind the modes look at, with a word longer than the bytes a
// step reads around itself.
std::string walkText()
{
    std::string t;
    const char* paragraphs[] = {
        "The dog barked at a big wall. There was a dog. It was there. The wall was painted slowly, only daily. ",
        "\xE2\x80\x9CThe boat\xE2\x80\x99s gone\xE2\x80\x94truly gone,\xE2\x80\x9D she said. Mary ran to the house "
        "and the Smiths sat on rice. He just nodded, very much. The wall was taken. Was painted. qwerty zq ",
        "Incomprehensibilities of the caf\xC3\xA9 were na\xC3\xAFve; an egg, the dogs and rice, to water the house "
        "in a long sentence of many words that goes on and on without a break until it is hard to read at all. ",
    };
    for (int i = 0; t.size() < 9000; ++i) {
        t += paragraphs[i % 3];
        if (i % 4 == 3)
            t += "\n\n";
        if (i == 20)
            t += std::string(700, 'w') + " ";
    }
    return t;
}
} // namespace

TEST_F(StyleHighlightTest, WholeTextInStepsMarksAsOneWalk)
{
    // The long word is a keyword as a whole, never in pieces.
    project.m_Keywords.SetCategoryWords(2, QStringLiteral("dog, house, wall, ") + QString(700, u'w'));
    const std::string text = walkText();
    for (int mode = 0; mode <= 9; ++mode)
        for (int spelling = 0; spelling <= 2; ++spelling) {
            StyleContext ctx;
            ctx.highlightMode = mode;
            ctx.spellingMode = spelling;
            ctx.corpus = &corpus;
            ctx.lexicon = &lexicon;
            ctx.keywords = &project.m_Keywords;
            MemoryTarget whole(text);
            StyleHighlighter one;
            one.RehighlightRange(whole, ctx, 0, whole.Length());
            for (int step : {1, 37, 500, 4096}) {
                MemoryTarget stepped(text);
                // Marks left from before are cleared as the walk goes.
                for (int k = 0; k < 10; ++k)
                    stepped.Fill(k, 0, stepped.Length());
                StyleHighlighter h;
                h.BeginDocument();
                int steps = 0;
                while (h.StepDocument(stepped, ctx, step))
                    ++steps;
                EXPECT_FALSE(h.DocumentPending());
                EXPECT_TRUE(stepped.values == whole.values) << "mode " << mode << " spelling " << spelling
                                                            << " step " << step;
                EXPECT_EQ(h.PreviousWord(), one.PreviousWord()) << "mode " << mode << " step " << step;
                if (mode != 0 || spelling != 0) {
                    EXPECT_GT(steps, step == 4096 ? 1 : 10);
                }
            }
        }
}

namespace {
// A manuscript whose side file has mode 2 and the spelling underline, about `bytes` long.
QString longManuscript(twtest::TempDir& dir, size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += walkText();
    const QString path = dir.write(QStringLiteral("Texts/Long.txt"), text);
    CQuorvelWriterView writer(2);
    writer.OpenDocument(path);
    writer.GetDocument()->m_HighlightMode = 2;
    writer.GetDocument()->m_SpellingMode = 1;
    writer.GetDocument()->OnSaveDocument(path);
    return path;
}

// The marks a single walk over the whole text leaves.
std::vector<Mark> marksOfOneWalk(CQuorvelWriterView& v)
{
    v.RehighlightRange(0, int(v.Sci(S::SCI_GETLENGTH)));
    return marks(v);
}

bool anyMarkIn(CQuorvelWriterView& v, int from, int to)
{
    for (const Mark& m : marks(v))
        if (m.start < to && m.end > from)
            return true;
    return false;
}
} // namespace

TEST_F(StyleHighlightTest, OpeningMarksTheScreenFirstAndTheRestWhenIdleOnce)
{
    const QString path = longManuscript(dir, 300000);
    auto view = std::make_unique<CQuorvelWriterView>(2);
    view->resize(800, 500);
    ASSERT_TRUE(view->OpenDocument(path));
    view->SetTitleAndColorTag(QStringLiteral("Long"), 0, 0, path);   // the frame, after opening
    const int n = int(view->Sci(S::SCI_GETLENGTH));
    // Nothing is marked before the window shows; then its screen, not the end.
    EXPECT_TRUE(view->IsHighlighting());
    EXPECT_EQ(marks(*view), (std::vector<Mark>{}));
    view->show();
    EXPECT_TRUE(anyMarkIn(*view, 0, 2000));
    EXPECT_FALSE(anyMarkIn(*view, n - 50000, n));
    ASSERT_TRUE(highlighted(*view));
    const std::vector<Mark> idle = marks(*view);
    EXPECT_TRUE(anyMarkIn(*view, n - 2000, n));
    EXPECT_EQ(idle, marksOfOneWalk(*view));
    // A new title (a renamed item, the frame's refresh) leaves the marks alone.
    view->SetTitleAndColorTag(QStringLiteral("Renamed"), 1, 2, path);
    EXPECT_FALSE(view->IsHighlighting());
    view->GetDocument()->SetModifiedFlag(false);
}

namespace {
// The view's text and indicators, for walking its highlighter by hand.
struct ViewTarget : HighlightTarget {
    CQuorvelWriterView& v;
    explicit ViewTarget(CQuorvelWriterView& view) : v(view) {}
    int Length() override { return int(v.Sci(S::SCI_GETLENGTH)); }
    std::string Bytes(int from, int to) override { return v.Bytes(from, to); }
    void Fill(int k, int from, int length) override { v.FillIndicator(k, from, length, k); }
    void Clear(int k, int from, int length) override { v.ClearIndicator(k, from, length); }
};
} // namespace

TEST_F(StyleHighlightTest, TypingPutsTheIdleWalkOffAndItEndsWithTheMarksOfOneWalk)
{
    const QString path = longManuscript(dir, 300000);
    auto view = std::make_unique<CQuorvelWriterView>(2);
    ASSERT_TRUE(view->OpenDocument(path));
    ASSERT_TRUE(view->IsHighlighting());
    // The idle steps up to 100 KB, taken here (the event loop does not run until the end).
    ViewTarget target(*view);
    while (view->Style().DocumentPosition() < 100000)
        ASSERT_TRUE(view->Style().StepDocument(target, view->MakeStyleContext(), 16384));
    // A paragraph cut behind the walk moves it back; keys behind it, at it and
    // ahead of it: letters in words, a space, a Backspace.
    CQuorvelWriterCtrl* ctrl = view->GetCtrl();
    select(*view, 30000, 36000);
    QTest::keyClick(ctrl, Qt::Key_Delete);
    const int walked = view->Style().DocumentPosition();
    ASSERT_GT(walked, 90000);
    for (int at : {20000, walked, walked + 3, 250000}) {
        view->GoToPosition(at);
        QTest::keyClicks(ctrl, QStringLiteral("ab c"));
        QTest::keyClick(ctrl, Qt::Key_Backspace);
        EXPECT_TRUE(view->IsHighlighting()) << at;
    }
    ASSERT_TRUE(highlighted(*view));
    const std::vector<Mark> afterTyping = marks(*view);
    EXPECT_EQ(afterTyping, marksOfOneWalk(*view));
    view->GetDocument()->SetModifiedFlag(false);
}

namespace {
// The marks of a walk over the whole text, with the map given (may be null).
std::vector<std::vector<uint8_t>> marksWith(const std::string& text, const StyleContext& ctx,
                                            std::shared_ptr<WordMarks> map, bool inSteps = false)
{
    MemoryTarget target(text);
    StyleHighlighter h;
    h.SetWordMarks(std::move(map));
    if (!inSteps) {
        h.RehighlightRange(target, ctx, 0, target.Length());
        return target.values;
    }
    h.BeginDocument();
    while (h.StepDocument(target, ctx, 4096)) {
    }
    return target.values;
}

std::shared_ptr<WordMarks> mapOf(const std::string& text, const StyleContext& ctx)
{
    auto map = std::make_shared<WordMarks>(WordMarkInputs::Of(ctx));
    EXPECT_TRUE(map->AddWordsOf(text, [] { return false; }));
    return map;
}
} // namespace

TEST_F(StyleHighlightTest, MarksWorkedOutAheadAreTheMarksOfTheLookUps)
{
    project.m_Keywords.SetCategoryWords(2, QStringLiteral("dog, house, wall, caf\u00e9, ") + QString(700, u'w'));
    project.m_Keywords.SetCategoryWords(5, QStringLiteral("Mary, there"));
    project.m_Keywords.SetSpellingExceptions(QStringLiteral("qwerty, Incomprehensibilities"));
    // Words in capitals and in other cases than the lists hold.
    const std::string text = walkText() + "Really, Just Nodded THAT, DOG, MARY there Was QWERTY. ";
    for (bool withSources : {true, false})
        for (int mode = 0; mode <= 9; ++mode)
            for (int spelling = 0; spelling <= 2; ++spelling) {
                StyleContext ctx;
                ctx.highlightMode = mode;
                ctx.spellingMode = spelling;
                ctx.corpus = withSources ? &corpus : nullptr;
                ctx.lexicon = withSources ? &lexicon : nullptr;
                ctx.keywords = &project.m_Keywords;
                const auto map = mapOf(text, ctx);
                const auto without = marksWith(text, ctx, nullptr);
                EXPECT_TRUE(marksWith(text, ctx, map) == without) << "mode " << mode << " spelling " << spelling;
                EXPECT_TRUE(marksWith(text, ctx, map, true) == without) << "mode " << mode << " spelling " << spelling;
                // The map holds every word of the text, with the same marks as the walk's decisions.
                if (WordMarkInputs::Of(ctx).Wanted()) {
                    EXPECT_GT(map->Size(), 40u) << "mode " << mode;
                }
            }
}

TEST_F(StyleHighlightTest, MarksWorkedOutBeforeAChangeAreNotUsed)
{
    const std::string text = walkText();
    const struct {
        const char* change;
        bool keywordsOnly;   // the mode 2 marks do not depend on it: the map stays
        std::function<void(StyleContext&)> apply;
    } cases[] = {
        {"a keyword", true, [&](StyleContext&) { project.m_Keywords.SetCategoryWords(2, QStringLiteral("dog, Mary")); }},
        {"a category moved", true, [&](StyleContext&) {
             project.m_Keywords.SetCategoryWords(2, QString());
             project.m_Keywords.SetCategoryWords(4, QStringLiteral("dog, house"));
         }},
        {"a spelling exception", false, [&](StyleContext&) { project.m_Keywords.SetSpellingExceptions(QStringLiteral("qwerty")); }},
        {"no keyword lists", false, [&](StyleContext& ctx) { ctx.keywords = nullptr; }},
        {"the mode", false, [&](StyleContext& ctx) { ctx.highlightMode = 9; }},
        {"the spelling mode", false, [&](StyleContext& ctx) { ctx.spellingMode = 2; }},
        {"the lexicon read again", false, [&](StyleContext&) {
             // Its own words and two more, as a file: the map knew neither.
             FixtureLexicon more;
             more.add("qwerty", {21});
             more.add("cat", {21});
             tw::ArchiveWriter ar;
             ar.writeI32(0xD1C1);
             more.m_Words.Write(ar);
             ar.writeString(QString());
             ar.writeString(QStringLiteral("Lexicon|2"));
             ar.writeU8(0);
             ASSERT_EQ(lexicon.Load(dir.write(QStringLiteral("more.pos"), ar.data())), 1);
         }},
        {"the assistant", false, [&](StyleContext&) { corpus.SetLexicon(&lexicon); }},
        {"no lexicon", false, [&](StyleContext& ctx) { ctx.lexicon = nullptr; }},
    };
    for (const auto& c : cases)
        for (int mode : {1, 2}) {
            project.m_Keywords.SetCategoryWords(2, QStringLiteral("dog, house, wall"));
            project.m_Keywords.SetCategoryWords(4, QString());
            project.m_Keywords.SetSpellingExceptions(QString());
            StyleContext ctx;
            ctx.highlightMode = mode;
            ctx.spellingMode = 1;
            ctx.corpus = &corpus;
            ctx.lexicon = &lexicon;
            ctx.keywords = &project.m_Keywords;
            const auto map = mapOf(text, ctx);
            c.apply(ctx);
            MemoryTarget target(text);
            StyleHighlighter h;
            h.SetWordMarks(map);
            h.RehighlightRange(target, ctx, 0, target.Length());
            EXPECT_TRUE(target.values == marksWith(text, ctx, nullptr)) << c.change << " mode " << mode;
            EXPECT_EQ(h.WordMarksInUse() == nullptr, mode == 1 || !c.keywordsOnly) << c.change << " mode " << mode;
        }
}

namespace {
// The runs of a memory target's indicators, as marks() reads them from a view.
std::vector<Mark> runsOf(const MemoryTarget& t)
{
    std::vector<Mark> out;
    const int n = int(t.text.size());
    for (int k = 0; k < 10; ++k)
        for (int p = 0; p < n;) {
            int e = p;
            while (e < n && t.values[size_t(k)][size_t(e)] != 0)
                ++e;
            if (e > p)
                out.push_back({p, e, k});
            p = e > p ? e : p + 1;
        }
    return out;
}
} // namespace

TEST_F(StyleHighlightTest, AMapMadeInPartsMarksAsAWholeOne)
{
    const std::string walk = walkText();
    const std::string text = walk + "Zebrafish swam. " + walk + "Quokka mumbled, Wallaby. ";
    const StyleContext ctx = modeTwoWithSpelling();
    // Three parts cut at spaces, each holding only the words the parts before lacked.
    const auto inputs = std::make_shared<const WordMarkInputs>(WordMarkInputs::Of(ctx));
    std::unordered_set<uint64_t> seen;
    const size_t a = text.find(' ', walk.size() / 2), b = text.find(' ', 2 * walk.size() + 8);
    std::vector<std::shared_ptr<WordMarks>> parts;
    for (const auto& [from, to] : {std::pair {size_t(0), a}, {a, b}, {b, text.size()}}) {
        parts.push_back(std::make_shared<WordMarks>(inputs));
        ASSERT_TRUE(parts.back()->AddWordsOf(std::string_view(text).substr(from, to - from), [] { return false; }, &seen));
    }
    ASSERT_GT(parts[2]->Size(), 0u);
    StyleHighlighter h;
    for (const auto& part : parts)
        h.AddWordMarks(part);
    ASSERT_EQ(h.WordMarksInUse(), parts[0].get());
    EXPECT_EQ(h.WordMarksInUse()->Size(), mapOf(text, ctx)->Size());
    MemoryTarget target(text);
    h.RehighlightRange(target, ctx, 0, target.Length());
    EXPECT_TRUE(target.values == marksWith(text, ctx, nullptr));
    // A part of another map takes the place of the one in use.
    const auto other = mapOf("cat", ctx);
    h.AddWordMarks(other);
    EXPECT_EQ(h.WordMarksInUse(), other.get());
    EXPECT_EQ(other->Size(), 1u);
}

TEST_F(StyleHighlightTest, TheViewGathersThePartsItsWorkerPosts)
{
    // The walk asked for on a text put in at once, and the first walk of a
    // text long enough to come in from a worker with its modes in its side
    // file (its words read from the file again).
    const struct {
        size_t bytes;
        bool modesFromSideFile;
    } cases[] = {{300000, false}, {700000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Words met for the first time all through the text: every part brings new ones.
        std::string text;
        int words = 0;
        while (text.size() < c.bytes) {
            std::string w = "qu";
            for (int k = words++; k > 0; k /= 26)
                w += char('a' + k % 26);
            text += w + (words % 12 ? " " : ".\n\n");
        }
        const QString path = dir.write(QStringLiteral("Texts/Many.txt"), text);
        if (c.modesFromSideFile) {
            CQuorvelWriterView writer(2);
            writer.OpenDocument(path);
            writer.GetDocument()->m_HighlightMode = 2;
            writer.GetDocument()->m_SpellingMode = 1;
            writer.GetDocument()->OnSaveDocument(path);
        }
        auto view = std::make_unique<CQuorvelWriterView>(2);
        ASSERT_TRUE(view->OpenDocument(path));
        if (c.modesFromSideFile) {
            view->SetTitleAndColorTag(QStringLiteral("Many"), 0, 0, path);   // as the frame does
        } else {
            view->m_HighlightMode = 2;
            view->m_SpellingMode = 1;
            view->Rehighlight();
        }
        const size_t all = mapOf(text, view->MakeStyleContext())->Size();
        twtest::waitFor([&] {
            const WordMarks* m = view->Style().WordMarksInUse();
            return m && m->Size() == all;
        });
        const int n = int(view->Sci(S::SCI_GETLENGTH));
        view->FinishHighlighting();
        view->RehighlightRange(0, n);
        MemoryTarget bare(view->Bytes(0, n));
        StyleHighlighter().RehighlightRange(bare, view->MakeStyleContext(), 0, n);
        EXPECT_EQ(marks(*view), runsOf(bare));
        view->GetDocument()->SetModifiedFlag(false);
    }
}
// The marks worker holds no more of its text than a part while it reads it,
// and none of it once its words are read (the worker stays with its view
// until the next walk): a long text is not kept a second time beside the
// editor's. Words where its parts are cut come whole into the map: one of
// letters outside ASCII across the first cut, one longer than a part across
// the second.
TEST_F(StyleHighlightTest, TheMarksWorkerReadsItsTextInPartsAndLetsGoOfIt)
{
    const std::string accented = "na\xC3\xAFvet\xC3\xA9" "caf\xC3\xA9";
    const std::string longWord(80 * 1024, 'q');
    std::string text;
    while (text.size() < 32 * 1024 - 5)
        text += "Mary sat on the wall. ";
    text += accented + " and " + longWord + " ";
    while (text.size() < 400 * 1024)
        text += walkText();
    const StyleContext ctx = modeTwoWithSpelling();
    const size_t all = mapOf(text, ctx)->Size();
    enum class Source { Shared, ReadInParts };
    for (Source source : {Source::Shared, Source::ReadInParts}) {
        SCOPED_TRACE(source == Source::Shared ? "shared" : "read in parts");
        auto held = std::make_shared<const std::string>(text);
        const std::weak_ptr<const std::string> watched = held;
        std::vector<std::pair<size_t, size_t>> reads;
        WordMarksText read;
        read.length = text.size();
        read.read = [held, &reads](size_t from, size_t n, std::string& out) {
            reads.push_back({from, n});
            out.append(*held, from, n);
            return true;
        };
        QObject owner;
        std::vector<std::shared_ptr<WordMarks>> parts;
        auto worker = source == Source::Shared
                          ? std::make_unique<WordMarksWorker>(&owner, std::move(held), WordMarkInputs::Of(ctx),
                                                              [&](std::shared_ptr<WordMarks> p) { parts.push_back(p); })
                          : std::make_unique<WordMarksWorker>(&owner, std::move(read), WordMarkInputs::Of(ctx),
                                                              [&](std::shared_ptr<WordMarks> p) { parts.push_back(p); });
        held.reset();
        read = {};
        ASSERT_TRUE(worker->Start());
        twtest::waitFor([&] { return !worker->IsRunning(); });
        QCoreApplication::processEvents();
        EXPECT_TRUE(watched.expired());
        size_t words = 0;
        bool foundAccented = false, foundLong = false;
        for (const auto& p : parts) {
            words += p->Size();
            foundAccented = foundAccented || p->Find(tw::style::ToEightBit(accented));
            foundLong = foundLong || p->Find(longWord);
        }
        EXPECT_EQ(words, all);
        EXPECT_TRUE(foundAccented);
        EXPECT_TRUE(foundLong);
        for (const auto& [from, n] : reads)
            EXPECT_LE(n, size_t(256 * 1024)) << from;
    }
}

TEST_F(StyleHighlightTest, TheViewTakesTheMarksOfItsWorkerOnlyWhileTheyHold)
{
    // Mode 2 with the spelling underline, from the side file.
    const QString path = longManuscript(dir, 300000);
    for (bool changeWhileItRuns : {false, true}) {
        project.m_Keywords.SetSpellingExceptions(QString());
        auto view = std::make_unique<CQuorvelWriterView>(2);
        ASSERT_TRUE(view->OpenDocument(path));
        view->Rehighlight();
        if (changeWhileItRuns)
            project.m_Keywords.SetSpellingExceptions(QStringLiteral("qwerty"));
        view->FinishHighlighting();
        twtest::waitFor([&] { return view->Style().WordMarksInUse() != nullptr; });
        const int n = int(view->Sci(S::SCI_GETLENGTH));
        view->RehighlightRange(0, n);
        // As a walk that looks every word up.
        MemoryTarget bare(view->Bytes(0, n));
        StyleHighlighter().RehighlightRange(bare, view->MakeStyleContext(), 0, n);
        EXPECT_EQ(marks(*view), runsOf(bare)) << changeWhileItRuns;
        EXPECT_EQ(view->Style().WordMarksInUse() == nullptr, changeWhileItRuns);
        view->GetDocument()->SetModifiedFlag(false);
    }
}

TEST_F(StyleHighlightTest, AViewClosedWhileItsWorkerRunsEndsIt)
{
    const QString path = longManuscript(dir, 300000);
    for (int i = 0; i < 5; ++i) {
        auto view = std::make_unique<CQuorvelWriterView>(2);
        ASSERT_TRUE(view->OpenDocument(path));
        view->Rehighlight();
        view->Rehighlight();   // the first worker is stopped for the second
        view->GetDocument()->SetModifiedFlag(false);
        view.reset();
        // What it posted is dropped with the view.
        QCoreApplication::processEvents();
    }
}
