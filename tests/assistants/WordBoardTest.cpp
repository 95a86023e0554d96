#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "AssistantTestUtil.h"
#include "assistants/CorpusMatchList.h"
#include "assistants/CorpusSentence.h"
#include "assistants/PanelRules.h"
#include "assistants/WordBoard.h"
#include "language/Dictionary.h"

namespace {

using board::Rect;

// Records what the board draws; every character is 7 pixels wide (6 in the header).
struct RecordingCanvas : board::Canvas {
    struct Box {
        Rect r;
        QString text;
        board::Colour fill;
        int radius;
    };
    std::vector<Box> boxes;
    std::vector<std::pair<Rect, QString>> texts;
    int fills = 0;
    int TextWidth(const QString& t, bool header) override { return int(t.size()) * (header ? 6 : 7); }
    void Fill(const Rect&, board::Colour) override { ++fills; }
    void Line(int, int, int, int, board::Colour) override {}
    void WordBox(const Rect& r, const QString& t, board::Colour fill, board::Colour, int, int radius, bool,
                 board::Colour) override
    {
        boxes.push_back({r, t, fill, radius});
    }
    void Text(const Rect& r, const QString& t, board::Colour, bool) override { texts.push_back({r, t}); }
    void Preview(const Rect&, const QString& q, const QString& n, int) override { texts.push_back({{}, q + "|" + n}); }
    const Box* find(const QString& t) const
    {
        for (const Box& b : boxes)
            if (b.text == t)
                return &b;
        return nullptr;
    }
    bool hasText(const QString& t) const
    {
        for (const auto& x : texts)
            if (x.second == t)
                return true;
        return false;
    }
};

struct TestBoard : board::WordBoard {
    std::vector<int> posted;
    std::string copied;
    void Post(int code) override { posted.push_back(code); }
    void CopyToClipboard(const std::string& text) override { copied = text; }
};

struct Sentences {
    CCorpusMatchList list;
    // Words with their main tags; the matched token is given by index.
    void add(std::vector<std::pair<std::string, int>> words, int matched)
    {
        auto s = std::make_shared<CCorpusSentence>();
        for (auto& [text, tag] : words) {
            CCorpusToken t;
            t.text = text;
            t.tags[0] = uint8_t(tag);
            t.tagCount = 1;
            s->m_Tokens.push_back(t);
        }
        list.m_matches.push_back({std::move(s), matched, 100});
    }
};

constexpr int kWidth = 800, kHeight = 300;

struct WordBoardTest : ::testing::Test {
    Sentences s;
    TestBoard b;
    RecordingCanvas c;
    void SetUp() override
    {
        b.m_MatchList = &s.list;
        b.m_FontSize = 16;
        b.m_RowHeight = 26;
    }
    void show(const std::string& word, int tag, int view)
    {
        b.ShowWord(word, tag, view);
        paint();
    }
    void paint()
    {
        c = RecordingCanvas();
        b.Paint(c, kWidth, kHeight);
    }
    // The screen box of a row's word.
    const board::AssScreenBoxese* box(int row, const QString& text) const
    {
        for (const auto& x : b.m_ScreenBoxes)
            if (x.row == row && x.text == text)
                return &x;
        return nullptr;
    }
};

TEST_F(WordBoardTest, SentenceRowsLineUpOnTheMatchedWordInEachView)
{
    s.add({{"The", 12}, {"old", 16}, {"ship", 21}, {",", 47}, {"rusted", 38}, {"slowly", 29}}, 2);
    s.add({{"a", 12}, {"ship", 21}, {"sailed", 38}}, 1);
    for (int view : {0, 1, 2}) {
        show("ship", 21, view);
        const int extra = view == 2 ? 16 : 8;
        for (int row : {0, 1}) {
            const auto* word = box(row, "ship");
            ASSERT_TRUE(word) << view;
            EXPECT_EQ(word->box.left, kWidth / 2 - (28 + extra) / 2) << view;
            EXPECT_EQ(word->box.right, kWidth / 2 + (28 + extra) / 2) << view;
            EXPECT_EQ(word->box.top, 26 * (row + 1));
        }
        // Words to the left end where the next one starts, words to the right follow on.
        EXPECT_EQ(box(0, "old")->box.right, box(0, "ship")->box.left) << view;
        EXPECT_EQ(box(0, "The")->box.right, box(0, "old")->box.left) << view;
        EXPECT_EQ(box(0, "rusted")->box.left, box(0, "ship")->box.right) << view;   // the comma takes no room
        EXPECT_EQ(box(0, "slowly")->box.left, box(0, "rusted")->box.right) << view;
        EXPECT_FALSE(c.find(","));
        EXPECT_EQ(c.find("ship")->radius > 0, view == 2) << view;
    }
}

TEST_F(WordBoardTest, CategorizedRowsFillTenCellsEachSideInCyclingGroups)
{
    // A verb: the cells next to it hold nouns on the left and adverbs on the right.
    s.add({{"captain", 21}, {"dark", 16}, {"sea", 21}, {"sailors", 24}, {"harbour", 21}, {"keeper", 21},
           {"boats", 24}, {"quietly", 29}, {"sailed", 38}, {"away", 29}, {"slowly", 29}, {"into", 19},
           {"night", 21}, {"the", 12}},
          8);
    show("sailed", 38, 3);
    int cells = 0;
    for (const auto& x : c.boxes)
        cells += x.text.isEmpty() ? 1 : 0;
    EXPECT_EQ(cells, 20);
    std::set<QString> shown;
    for (const auto& x : b.m_ScreenBoxes)
        if (x.row == 0 && x.text != "sailed")
            shown.insert(x.text);
    // Short words never reach a cell; nouns nearest the word first, at most three of them.
    EXPECT_FALSE(shown.count("sea"));
    EXPECT_FALSE(shown.count("the"));
    const int cellWidth = 8 * 16;
    const auto* word = box(0, "sailed");
    // Left of a verb the groups cycle nouns, adjectives, adverbs, verbs going outwards.
    const struct {
        const char* text;
        int cell;   // negative: left of the word
        int group;
    } expected[] = {
        {"boats", -1, 21}, {"dark", -2, 16}, {"quietly", -3, 29}, {"keeper", -5, 21}, {"harbour", -9, 21},
        {"away", 1, 29},   {"night", 3, 21}, {"slowly", 5, 29},
    };
    for (const auto& k : expected) {
        const auto* x = box(0, k.text);
        ASSERT_TRUE(x) << k.text;
        if (k.cell < 0)
            EXPECT_EQ(x->box.right, word->box.left + (k.cell + 1) * cellWidth) << k.text;
        else
            EXPECT_EQ(x->box.left, word->box.right + (k.cell - 1) * cellWidth) << k.text;
        EXPECT_EQ(x->tag, k.group) << k.text;
    }
    EXPECT_FALSE(box(0, "sailors"));   // the nouns' three cells are taken
    EXPECT_FALSE(box(0, "captain"));
}

TEST_F(WordBoardTest, NoMatchViewsShowPromptAndSuggestionRow)
{
    const struct {
        const char* word;
        int tag;
        std::vector<std::string> suggestions;
        const char* prompt;   // nullptr: nothing at all
        int left, right;      // suggestion words on each side of the first
    } cases[] = {
        {"the", 12, {"a", "an"}, "Too many to list...", 0, 1},
        {"Ilsa", 22, {"ship"}, nullptr, 0, 0},
        {"Paris", 23, {}, nullptr, 0, 0},
        {"zorp", 21, {}, "Unknown word", 0, 0},
        {"vessel", 21, {"ship", "boat"}, "Suggestions:", 0, 1},
        {"vessel", 21, {"ship", "boat", "craft", "barge"}, "Suggestions:", 1, 2},
    };
    for (const auto& k : cases) {
        s.list.m_words.RemoveAll();
        for (const auto& w : k.suggestions)
            s.list.m_words.AddOrCount(w);
        show(k.word, k.tag, 2);
        if (!k.prompt) {
            EXPECT_TRUE(b.m_ScreenBoxes.empty()) << k.word;
            EXPECT_FALSE(c.find("More...")) << k.word;
            EXPECT_TRUE(b.m_MoreRect.isEmpty()) << k.word;
            continue;
        }
        EXPECT_TRUE(c.find(k.prompt)) << k.word;
        if (k.suggestions.empty()) {
            EXPECT_FALSE(c.find("More...")) << k.word;
            continue;
        }
        ASSERT_TRUE(c.find("More...")) << k.word;
        const auto* first = box(1, QString::fromStdString(k.suggestions[0]));
        ASSERT_TRUE(first) << k.word;
        EXPECT_EQ((first->box.left + first->box.right) / 2, kWidth / 2);
        int left = 0, right = 0;
        for (const auto& x : b.m_ScreenBoxes) {
            left += x.box.right <= first->box.left ? 1 : 0;
            right += x.box.left >= first->box.right ? 1 : 0;
        }
        EXPECT_EQ(left, k.left) << k.word;
        EXPECT_EQ(right, k.right) << k.word;
    }
}

TEST_F(WordBoardTest, ListThatIsNotReadyShowsNothing)
{
    s.add({{"a", 12}, {"ship", 21}}, 1);
    s.list.m_ready = 0;
    show("ship", 21, 1);
    EXPECT_TRUE(c.boxes.empty());
    EXPECT_TRUE(b.m_ScreenBoxes.empty());
    s.list.m_ready = 1;
    paint();
    EXPECT_TRUE(box(0, "ship"));
}

TEST_F(WordBoardTest, ClicksAndDragsFollowTheThresholds)
{
    s.add({{"the", 12}, {"ship", 21}, {"sank", 38}}, 1);
    show("ship", 21, 0);
    const auto* sank = box(0, "sank");
    const QPoint at((sank->box.left + sank->box.right) / 2, sank->box.top + 5);
    const struct {
        QPoint move;
        bool click;
    } cases[] = {{{5, 4}, true}, {{-5, -4}, true}, {{6, 0}, false}, {{0, 5}, false}};
    for (const auto& k : cases) {
        b.posted.clear();
        paint();
        b.OnLButtonDown(at);
        b.OnMouseMove(at + k.move);
        EXPECT_EQ(b.m_Dragging == 0, k.click) << k.move.x() << "," << k.move.y();
        b.OnLButtonUp(at + k.move, kWidth);
        if (k.click) {
            EXPECT_EQ(b.posted, std::vector<int>{board::kCodeWordBoard});
            EXPECT_EQ(b.m_SelText, "sank");
        }
        b.m_DragOffset = 0;
    }
    b.posted.clear();
    b.OnLButtonDblClk();
    EXPECT_EQ(b.posted, std::vector<int>{board::kCodeReplace});
}

TEST_F(WordBoardTest, DragLeavesTheWordOnTheCentreLine)
{
    s.add({{"the", 12}, {"ship", 21}, {"sank", 38}, {"Ship", 21}}, 1);
    show("ship", 21, 2);
    // Press a word of the row, pull it sideways by dx and let go.
    auto drag = [&](const QString& word, int dx) {
        paint();
        const auto* x = box(0, word);
        const QPoint from((x->box.left + x->box.right) / 2, x->box.top + 5);
        b.OnLButtonDown(from);
        const QPoint to(from.x() + dx, from.y());
        b.OnMouseMove(to);
        b.OnMouseMove(to);
        paint();
        b.OnLButtonUp(to, kWidth);
    };
    auto centreOf = [&](const QString& word) {
        paint();
        const auto* x = box(0, word);
        return kWidth / 2 - (x->box.left + x->box.right) / 2;
    };
    b.posted.clear();
    drag("sank", centreOf("sank"));
    EXPECT_EQ(b.posted, std::vector<int>{board::kCodeLookup});
    EXPECT_EQ(b.m_DropWord, "sank");
    EXPECT_NE(b.m_DragOffset, 0);

    // A small word, and the current word itself (pulled a little), snap back.
    const struct {
        const char* word;
        int dx;
    } snaps[] = {{"the", 0}, {"ship", 9}};
    for (const auto& k : snaps) {
        b.posted.clear();
        b.m_DragOffset = 0;
        drag(k.word, k.dx ? k.dx : centreOf(k.word));
        EXPECT_TRUE(b.posted.empty()) << k.word;
        EXPECT_EQ(b.m_DragOffset, 0) << k.word;
        EXPECT_TRUE(b.m_DropWord.empty() || b.m_DropWord == "ship") << k.word;
    }
}

TEST_F(WordBoardTest, WheelScrollsOnlyWhenRowsOverflow)
{
    s.add({{"a", 12}, {"ship", 21}}, 1);
    show("ship", 21, 0);
    b.OnMouseWheel(-120);
    EXPECT_EQ(b.m_ScrollOffset, 0);
    for (int i = 0; i < 30; ++i)
        s.add({{"a", 12}, {"ship", 21}}, 1);
    paint();
    b.OnMouseWheel(-120);
    EXPECT_EQ(b.m_ScrollOffset, -26);
    for (int i = 0; i < 100; ++i)
        b.OnMouseWheel(-120);
    EXPECT_EQ(b.m_ScrollOffset, kHeight - 32 * 26);
    b.OnMouseWheel(120);
    EXPECT_EQ(b.m_ScrollOffset, kHeight - 32 * 26 + 26);
}

TEST_F(WordBoardTest, MoreAndCopySentence)
{
    s.list.m_words.AddOrCount("ship");
    show("vessel", 21, 1);
    const QPoint more((b.m_MoreRect.left + b.m_MoreRect.right) / 2, b.m_MoreRect.top + 3);
    b.OnLButtonDown(more);
    EXPECT_EQ(b.m_MorePressed, 1);
    b.OnLButtonUp(more, kWidth);
    EXPECT_EQ(b.posted, std::vector<int>{board::kCodeDeepDive});
    EXPECT_EQ(b.m_SelText, "vessel");

    s.list.m_words.RemoveAll();
    s.add({{"The", 12}, {"ship", 21}, {",", 47}, {"sank", 38}}, 1);
    show("ship", 21, 1);
    const auto* first = box(0, "The");
    b.OnRButtonDown(QPoint(first->box.left + 2, first->box.top + 2));
    b.OnMenuCommand(board::kMenuCopySentence);
    EXPECT_EQ(b.copied, " The ship, sank");

    // A sentence that keeps its text as the book has it is copied so.
    s.list.m_matches.clear();
    s.add({{"The", 12}, {"ship", 21}, {",", 47}, {"sank", 38}}, 1);
    std::const_pointer_cast<CCorpusSentence>(s.list.m_matches[0].sentence)->m_Text = "\x93The ship,\x94 sank!";
    show("ship", 21, 1);
    const auto* again = box(0, "The");
    b.OnRButtonDown(QPoint(again->box.left + 2, again->box.top + 2));
    b.OnMenuCommand(board::kMenuCopySentence);
    EXPECT_EQ(b.copied, "\x93The ship,\x94 sank!");
}

// The board shows the preview in one pair of quotation marks: its own around
// a quote without marks, the book's where the quote has them (never the
// board's around the book's); a full stop closes it unless it already ends
// as a sentence does, after its closing marks too.
TEST_F(WordBoardTest, ThePreviewIsQuotedAsTheBookHasIt)
{
    const struct {
        QString preview, shown;
    } cases[] = {
        {QStringLiteral(" The tide came in. She waited"), QStringLiteral("\"The tide came in. She waited.\"")},
        {QStringLiteral("\"Let us hear it,\" cried Bingley; \"is it so?\""),
         QStringLiteral("\"Let us hear it,\" cried Bingley; \"is it so?\"")},
        {QStringLiteral("(He smiled.)"), QStringLiteral("\"(He smiled.)\"")},
        {QStringLiteral("\u201CGo!\u201D"), QStringLiteral("\u201CGo!\u201D")},
        {QStringLiteral("She waited\u2026"), QStringLiteral("\"She waited\u2026\"")},
        {QStringLiteral("\u2018Why?\u2019 "), QStringLiteral("\u2018Why?\u2019")},
        {QStringLiteral("It was so: "), QStringLiteral("\"It was so:.\"")},
        {QStringLiteral("\"She was pretty,\" said he"), QStringLiteral("\"She was pretty,\" said he.")},
        {QStringLiteral("It was late. \"Come in,\" she said."), QStringLiteral("It was late. \"Come in,\" she said.")},
        {QStringLiteral("She said 'no'."), QStringLiteral("\"She said 'no'.\"")},
    };
    for (const auto& q : cases) {
        b.m_PreviewText = q.preview;
        b.m_AssistantName = QStringLiteral("Ilsa");
        paint();
        EXPECT_TRUE(c.hasText(q.shown + QStringLiteral("|Ilsa"))) << q.preview.toStdString();
    }
}

TEST(WordBoardColours, WordBoardGetsThePastelOfTheWordsGroup)
{
    const uint32_t noun = GetWordKindColor(21, 0);
    const auto ch = [](uint32_t c, int s) { return std::min(255, int(((c >> s) & 0xFF) * 0.6 + 102)); };
    const uint32_t expected = uint32_t(ch(noun, 0)) | uint32_t(ch(noun, 8)) << 8 | uint32_t(ch(noun, 16)) << 16;
    EXPECT_EQ(board::WordBoardColour(22), expected);   // a proper noun counts as a noun
    EXPECT_EQ(board::WordBoardColour(0), board::Pastel(GetWordKindColor(0, 0), 0.6, 102));
    EXPECT_EQ(board::WordBoardColour(99), board::Pastel(0xDCDCDC, 0.6, 102));
}

TEST(PanelRules, SearchAndDeepDiveReduceThePhrase)
{
    EXPECT_EQ(board::ReduceSearchText("[old grey] ship"), "old grey ship");
    EXPECT_EQ(board::ReduceSearchText("a"), "");
    const struct {
        const char* phrase;
        const char* word;
    } cases[] = {
        {"[old grey] ship", "ship"}, {"Word.", "word"}, {" Harbour", "harbour"}, {"\"Ship,\"", "ship"},
        {"[.]", ""},                 {"", ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(board::ReduceDeepDiveWord(k.phrase), k.word) << k.phrase;
}

TEST(PanelRules, NarrowPanelKeepsItsMinimumWidths)
{
    const int h = 16, m = 8, H = 16 + 12;
    for (int cx : {120, 400, 1400}) {
        const board::PanelLayout l = board::LayOutPanel(cx, 200, h, 24, 24, 300);
        EXPECT_GE(l.edit.width, 50) << cx;
        const int barRight = l.viewBar.x + l.viewBar.width;
        EXPECT_GE(l.pick.x, barRight + m) << cx;
        EXPECT_EQ(l.pick.width, 3 * H / 4);
        EXPECT_GE(cx - l.pick.x, std::min(3 * H / 4 + 100, cx - l.pick.x)) << cx;
        EXPECT_EQ(l.board.y, 2 * m + H);
    }
    // Wide: the title span stops at the arrow width + 380.
    const board::PanelLayout wide = board::LayOutPanel(1400, 200, h, 24, 24, 300);
    EXPECT_EQ(1400 - wide.pick.x, 3 * H / 4 + 380);
    // Narrow: at least the arrow width + 100, even past the right edge.
    const board::PanelLayout narrow = board::LayOutPanel(520, 200, h, 24, 24, 300);
    EXPECT_EQ(narrow.pick.x, narrow.viewBar.x + narrow.viewBar.width + m);
}

} // namespace

// The preview shows whole lines only: never wider than the pane, never a line
// cut through its middle at the bottom, one line at least in a short pane, and
// a quotation that does not fit says so with an ellipsis.
TEST(PreviewLines, WholeLinesThatFitThePane)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const int step = metrics.lineSpacing();
    const QString quote = QStringLiteral("\" The tide came in. She waited by the harbour wall until the boats were "
                                         "home. It rained.\"");
    const struct {
        int width, height;
        bool whole;   // every word shown
    } cases[] = {
        {4000, step, true},                  // one line
        {metrics.horizontalAdvance(quote) + 1, step / 2, true},   // a pane lower than a line: one whole line
        {200, 20 * step, true},             // wrapped, all of it
        {200, 2 * step + step / 2, false},   // two and a half lines of room: two
        {30, 3 * step, false},               // narrower than a word: cut between characters
    };
    for (const auto& c : cases) {
        const QStringList lines = board::FitPreviewLines(quote, font, c.width, c.height);
        ASSERT_FALSE(lines.isEmpty()) << c.width << "x" << c.height;
        EXPECT_LE(lines.size(), std::max(1, c.height / step)) << c.width << "x" << c.height;
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), c.width) << line.toStdString();
        if (c.whole)
            EXPECT_EQ(lines.join(u' ').simplified(), quote.simplified()) << c.width << "x" << c.height;
        else
            EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    }
    EXPECT_TRUE(board::FitPreviewLines(QString(), font, 100, 100).isEmpty());
}
