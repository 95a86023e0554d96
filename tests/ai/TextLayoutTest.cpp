// Layout, hit testing, font steps and painting geometry with fixed advances
// (8 pixels a character, 14 a line): nothing here depends on font pixels but
// the advances measured on a worker, compared with the window thread's own.
#include <functional>
#include <random>
#include <thread>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "RichTextTestUtil.h"
#include "ai/HighlightPasses.h"
#include "support/QtPrinters.h"

using richtest::cells;
using richtest::makeRenderer;

namespace {

struct Place {
    int x, y;
    friend bool operator==(const Place&, const Place&) = default;
};

Place placeOf(tw::TextRenderer& r, size_t i)
{
    const tw::Cell c = r.CellAt(i);
    return {c.x, c.y};
}

std::ostream& operator<<(std::ostream& os, const Place& p)
{
    return os << '(' << p.x << ", " << p.y << ')';
}

} // namespace

// A width of 100 leaves 80 pixels of text: ten characters a line.
TEST(TextLayout, WrapsAtBlanksAndBreaksLongWords)
{
    const struct {
        const char* text;
        size_t cell;
        Place place;
    } cases[] = {
        {"aaaa bbbb cccc", 10, {0, 14}},          // the word that does not fit moves down
        {"aaaa bbbb cccc", 9, {72, 0}},           // its blank stays at the end of the line
        {"abcdefghijklm", 10, {0, 14}},           // a longer word breaks at the cell that does not fit
        {"abcdefghijklm", 9, {72, 0}},
        {"aaaaaaaaaa bbb", 10, {80, 0}},          // a blank reaching the width keeps its line
        {"aaaaaaaaaa bbb", 11, {0, 14}},
        {"ab\ncd", 3, {0, 14}},                   // a line break starts a line
        {"a\tb", 2, {40, 0}},                     // a tab is four blanks wide here
    };
    for (const auto& c : cases) {
        auto r = makeRenderer(100);
        r->m_TabWidth = 4;
        r->SetViewport(100, 0);
        r->InsertTextAt(0, c.text);
        EXPECT_EQ(placeOf(*r, c.cell), c.place) << c.text << " cell " << c.cell;
    }
}

TEST(TextLayout, AlignsJustifiedRightAndCentredLines)
{
    // Justified: "aa bb cc" fills the 80 pixels of the first line; the last line stays left.
    auto r = makeRenderer(100);
    r->m_Alignment = 1;
    r->InsertTextAt(0, "aa bb cc dddddd");
    const tw::Cell lastInk = r->CellAt(7);   // the second 'c'
    EXPECT_EQ(lastInk.x + lastInk.width, 80);
    EXPECT_EQ(placeOf(*r, 9), (Place{0, 14}));
    EXPECT_EQ(placeOf(*r, 0), (Place{0, 0}));

    auto right = makeRenderer(100);
    right->m_Alignment = 2;
    right->InsertTextAt(0, "abc\nde");
    EXPECT_EQ(placeOf(*right, 0).x, 80 - 24);
    EXPECT_EQ(placeOf(*right, 4).x, 80 - 16);

    auto centred = makeRenderer(100);
    centred->m_Alignment = 3;
    centred->InsertTextAt(0, "abc\nde");
    EXPECT_EQ(placeOf(*centred, 0).x, (80 - 24) / 2);
    EXPECT_EQ(placeOf(*centred, 4).x, (80 - 16) / 2);
}

TEST(TextLayout, RelayoutAfterAnEditEqualsAFullLayout)
{
    std::mt19937 rng(7);
    const char* words[] = {"the", "lantern", "swung", "over", "a", "quiet", "harbour", "and", "somebody",
                           "whispered", "\n", "extraordinarily", "I", "x",
                           "anUnbreakableRunOfLettersThatIsMuchWiderThanTheWholeLineOfText"};
    QString text;
    for (int i = 0; i < 1500; ++i) {
        text += QString::fromLatin1(words[rng() % std::size(words)]);
        text += (rng() % 9 == 0) ? QStringLiteral("  ") : QStringLiteral(" ");
    }
    for (int alignment : {0, 1, 2}) {
        auto edited = makeRenderer(300, 200);
        edited->m_Alignment = alignment;
        edited->InsertTextAt(0, text);
        for (int step = 0; step < 40; ++step) {
            const uint64_t n = edited->CellCount();
            const uint64_t at = rng() % n;
            switch (step % 4) {
            case 0: edited->InsertTextAt(at, "W"); break;
            case 1: edited->InsertTextAt(at, "longer inserted words "); break;
            case 2: edited->DeleteRange(at, at + 1 + rng() % 30); break;
            default: edited->InsertTextAt(at, "\n"); break;
            }
            auto fresh = makeRenderer(300, 200);
            fresh->m_Alignment = alignment;
            fresh->SetText(edited->GetTextRange(0, edited->CellCount()));
            ASSERT_EQ(fresh->CellCount(), edited->CellCount());
            for (size_t i = 0; i < fresh->CellCount(); ++i) {
                const tw::Cell a = edited->CellAt(i), b = fresh->CellAt(i);
                ASSERT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width)
                    << "alignment " << alignment << " step " << step << " cell " << i << ": (" << a.x << ","
                    << a.y << ") vs (" << b.x << "," << b.y << ")";
            }
            ASSERT_EQ(edited->ContentHeight(), fresh->ContentHeight());
        }
    }
}

TEST(TextLayout, FontSizeSteps)
{
    const struct {
        int from;
        bool grow;
        int to;
    } cases[] = {{46, true, 50}, {48, true, 50}, {11, true, 12}, {12, true, 14}, {24, true, 28},
                 {9, false, 8},  {8, false, 8},  {13, false, 11}, {25, false, 21}};
    for (const auto& c : cases) {
        auto r = makeRenderer();
        r->CreateFonts(96, c.from);
        EXPECT_EQ(c.grow ? r->IncreaseFontSize() : r->DecreaseFontSize(), c.to) << c.from;
    }
    auto r = makeRenderer();
    r->CreateFonts(96, 3);
    EXPECT_EQ(r->FontSize(), 8);
}

// A chat sets its font size as it opens, with the size the view made its
// fonts at: a layout prepared meanwhile (a long transcript's, on a worker)
// stays good; another size or resolution makes it out of date.
TEST(TextLayout, FontsAskedForAgainAtTheirSizeKeepThePreparedLayout)
{
    const struct {
        int dpi;
        int points;
        bool keeps;
    } cases[] = {{96, 12, true}, {0, 12, true}, {96, 3, false}, {96, 14, false}, {120, 12, false}};
    for (const auto& c : cases) {
        auto r = makeRenderer();
        r->CreateFonts(96, 12);
        r->LoadFromString(QStringLiteral("A line of text that wraps at the width of the view."));
        const auto setup = r->PrepareWrap();
        ASSERT_TRUE(r->PreparedFor(*setup));
        r->CreateFonts(c.dpi, c.points);
        EXPECT_EQ(r->PreparedFor(*setup), c.keeps) << c.dpi << " " << c.points;
    }
    auto small = makeRenderer();
    small->CreateFonts(96, 3);   // made at 8 points
    const auto setup = small->PrepareWrap();
    small->CreateFonts(96, 8);
    EXPECT_TRUE(small->PreparedFor(*setup));
}

TEST(TextLayout, WithoutAVisibleHeightTheContentGrowsLineByLine)
{
    auto r = makeRenderer(100, 0);
    r->TakeHeightChanged();
    EXPECT_EQ(r->ContentHeight(), 14);
    int changes = 0;
    for (int i = 0; i < 25; ++i) {
        r->OnChar(u'a');
        changes += r->TakeHeightChanged();
    }
    EXPECT_EQ(r->ContentHeight(), 3 * 14);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(r->FirstLine(), 0);
    EXPECT_EQ(r->ScrollBarWidth(), 0);
    EXPECT_FALSE(r->OnMouseWheel({}, -120));
}

TEST(TextLayout, HitTests)
{
    auto r = makeRenderer(100);
    r->InsertTextAt(0, "abc\ndefgh");
    // Text origin x 10: cell 4 ('d') starts at x 10 on the second line (y 14..27).
    EXPECT_EQ(r->HitTest(500, 200), r->CellCount() - 1);   // below the last line: the end marker
    EXPECT_EQ(r->HitTest(0, 20), 4u);                      // left of the line: its first cell
    EXPECT_EQ(r->HitTest(95, 3), 3u);                      // right of the end: the line break
    EXPECT_EQ(r->HitTest(10 + 8 + 3, 20), 5u);             // inside 'e': before it
    EXPECT_EQ(r->HitTest(15, -30), 0u);                    // above the text
}

TEST(TextLayout, ScrollsTheCaretIntoView)
{
    auto r = makeRenderer(100, 42);   // three lines visible
    for (int i = 0; i < 9; ++i)
        r->AppendText("line\n");
    r->MoveCaretToEnd();
    EXPECT_EQ(r->FirstLine(), 7);
    r->SetCaret(0);
    EXPECT_EQ(r->FirstLine(), 0);
    EXPECT_TRUE(r->OnMouseWheel({}, -240));
    EXPECT_EQ(r->FirstLine(), 2);
    EXPECT_TRUE(r->OnMouseWheel(Qt::ControlModifier, -120));
    EXPECT_EQ(r->FirstLine(), 4);
    EXPECT_TRUE(r->OnMouseWheel({}, -12000));
    EXPECT_EQ(r->FirstLine(), r->MaxFirstLine());
}

TEST(TextPainting, TintsBlockBandsAndSelections)
{
    auto r = makeRenderer(200, 140);
    r->DefineStyle(9, tw::RGB(0, 0, 255), tw::RGB(255, 255, 255), true, 3, "Block");
    r->InsertTagLine(0, 9, true);              // "~\n" with the caret between them
    r->InsertTextAt(1, "band");
    r->AppendText("\nafter");
    QImage image(200, 140, QImage::Format_RGB32);
    QPainter p(&image);
    r->Paint(p, image.rect());
    p.end();

    const tw::Cell b = r->CellAt(1);           // 'b' right after the tag
    const QColor tint = image.pixelColor(10 + 164 - 2, b.y + 1);   // to the text's right edge
    EXPECT_EQ(tint, QColor(191, 191, 255));
    const tw::Cell a = r->CellAt(7);           // on the line after the band
    EXPECT_EQ(image.pixelColor(10 + 164 - 2, a.y + 1), QColor(255, 255, 255));

    r->SetSelection(7, 9);
    QPainter p2(&image);
    r->Paint(p2, image.rect());
    p2.end();
    EXPECT_EQ(image.pixelColor(10 + a.x, a.y + 13), QColor(200, 200, 255));
}

TEST(TextPainting, AnEmptyRendererShowsItsPlaceholderOnly)
{
    auto r = makeRenderer(200, 100);
    r->m_bShowWhitespace = true;
    r->m_Placeholder = "Enter text here...";
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter p(&image);
    r->Paint(p, image.rect());
    p.end();
    // Grey text (black moved 100 toward the white background) and no "<end>" mark in the selection colour.
    bool grey = false, selectionColour = false;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 200; ++x) {
            const QColor c = image.pixelColor(x, y);
            grey |= c.red() < 200 && c.red() == c.green() && c.green() == c.blue();
            selectionColour |= c == QColor(200, 200, 255);
        }
    EXPECT_TRUE(grey);
    EXPECT_FALSE(selectionColour);
}

namespace {

// Fixed advances, with curly quotes twice as wide: a rewritten quote changes its width.
class QuoteMeasurer : public tw::FixedMeasurer {
public:
    QuoteMeasurer() : FixedMeasurer(8, 14) {}
    int charWidth(char16_t code) override { return code == 0x201C || code == 0x201D ? 16 : 8; }
};

} // namespace

// A new view size lays the text out again only when its width changed; after
// whatever happened to the text, the cells stand where a fresh layout of the
// same text puts them.
TEST(TextLayout, AViewOfTheSameWidthKeepsALayoutThatIsStillRight)
{
    const struct {
        const char* what;
        std::function<void(tw::TextRenderer&)> change;
    } cases[] = {
        {"a new height", [](tw::TextRenderer&) {}},
        {"a tag renamed", [](tw::TextRenderer& r) {
             r.DefineStyle(1, tw::RGB(0, 120, 215), tw::RGB(255, 255, 255), true, 1, QStringLiteral("A much longer name:"));
         }},
        {"quotes rewritten by the highlighter", [](tw::TextRenderer& r) {
             r.Rules().quoteId = 5;
             r.Rules().quoteMode = 1;
             tw::RunHighlightPasses(r.Rules(), r, 0, r.CellCount());
         }},
        {"a text loaded", [](tw::TextRenderer& r) { r.LoadFromString(QStringLiteral("[###User:]\"Fresh\" text of a new chat")); }},
        {"an edit", [](tw::TextRenderer& r) { r.InsertTextAt(3, QStringLiteral("inserted words ")); }},
    };
    for (const auto& c : cases) {
        tw::TextRenderer r;
        r.SetMeasurer(std::make_unique<QuoteMeasurer>());
        richtest::defineRoles(r);
        r.SetViewport(200, 100);
        r.LoadFromString(QStringLiteral("[###User:]She said \"go\" and went.\n[###Assistant:]\"Wait,\" he called after her."));
        r.SetViewport(200, 100);
        c.change(r);
        r.SetViewport(200, 300);   // the same width
        tw::TextRenderer fresh;
        fresh.SetMeasurer(std::make_unique<QuoteMeasurer>());
        richtest::defineRoles(fresh);
        fresh.DefineStyle(1, tw::RGB(0, 120, 215), tw::RGB(255, 255, 255), true, 1, r.GetStyle(1).name);
        fresh.SetText(r.GetTextRange(0, r.CellCount()));
        fresh.SetViewport(200, 300);
        ASSERT_EQ(fresh.CellCount(), r.CellCount()) << c.what;
        for (size_t i = 0; i < r.CellCount(); ++i) {
            const tw::Cell a = r.CellAt(i), b = fresh.CellAt(i);
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width) << c.what << ", cell " << i;
        }
        EXPECT_EQ(r.ContentHeight(), fresh.ContentHeight()) << c.what;
    }
}

namespace {

// Advances that differ from one code unit to the next, and labels of 7 pixels a character.
class VaryingMeasurer : public tw::FixedMeasurer {
public:
    VaryingMeasurer() : FixedMeasurer(8, 14) {}
    int charWidth(char16_t code) override { return 4 + code % 7; }
    int pairWidth(char16_t, char16_t low) override { return 12 + low % 5; }
    int labelWidth(const QString& text) override { return 7 * int(text.size()); }
};

} // namespace

// A text long enough to be laid out on several threads stands where one
// thread puts it: tags, tabs, pairs and code units measured only once the
// pieces meet them, words wider than a line, every alignment.
TEST(TextLayout, ALongTextLaidOutOnSeveralThreadsMatchesOneThread)
{
    std::mt19937 rng(11);
    const char* words[] = {"the", "lantern", "swung", "\t", "harbour,", "\xF0\x9F\x98\x80", "caf\xC3\xA9",
                           "\xE6\xB8\xAF\xE5\x8F\xA3", "\n", "[###User:]", "[###Assistant:]",
                           "anUnbreakableRunOfLettersThatIsMuchWiderThanTheWholeLineOfText", "I"};
    QString text;
    while (uint64_t(text.size()) < tw::TextRenderer::kParallelLayoutCells * 3 / 2) {
        text += QString::fromUtf8(words[rng() % std::size(words)]);
        text += rng() % 9 == 0 ? QStringLiteral("  ") : QStringLiteral(" ");
    }
    for (int alignment : {0, 1, 2, 3}) {
        tw::TextRenderer r;
        r.SetMeasurer(std::make_unique<VaryingMeasurer>());
        richtest::defineRoles(r);
        r.m_Alignment = alignment;
        r.m_TabWidth = 3;
        r.LoadFromString(text);
        ASSERT_GE(r.CellCount(), tw::TextRenderer::kParallelLayoutCells);
        r.SetViewport(300, 200);
        std::vector<tw::Cell> threads(r.CellCount());
        for (size_t i = 0; i < r.CellCount(); ++i)
            threads[i] = r.CellAt(i);
        const int height = r.ContentHeight();
        r.Layout(0, false, r.CellCount());   // one thread, from the top
        for (size_t i = 0; i < r.CellCount(); ++i) {
            const tw::Cell a = threads[i], b = r.CellAt(i);
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width)
                << "alignment " << alignment << " cell " << i << ": (" << a.x << "," << a.y << "," << a.width
                << ") vs (" << b.x << "," << b.y << "," << b.width << ")";
        }
        EXPECT_EQ(height, r.ContentHeight());
        EXPECT_GT(height, 14 * 20000);
    }
}

// The Latin advances a worker measures while a long chat is read are the
// ones the window thread measures with the same font (real fonts here), so
// that the text stands where the window thread's own measuring puts it; a
// renderer whose font has another size by the time they come keeps its own.
TEST(TextLayout, LatinAdvancesMeasuredOnAWorkerLayOutAsTheWindowThreadsOwn)
{
    QString latin;
    for (char16_t code = 0x21; code < 0x250; ++code)
        latin += QChar(code);
    const struct {
        int points;
        int measuredAtPoints;
    } cases[] = {{9, 9}, {12, 12}, {20, 20}, {12, 20}, {20, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " pt, measured at " << c.measuredAtPoints << " pt");
        tw::TextRenderer sized;
        sized.CreateFonts(96, c.measuredAtPoints);
        const int pixels = sized.TextPixelSize();
        ASSERT_GT(pixels, 0);
        std::vector<int16_t> measured;
        std::thread([&] { measured = tw::TextRenderer::MeasureLatinWidths(pixels); }).join();

        tw::TextRenderer taken, own;
        taken.CreateFonts(96, c.points);
        own.CreateFonts(96, c.points);
        taken.TakeLatinWidths(pixels, measured);
        for (tw::TextRenderer* r : {&taken, &own}) {
            r->LoadFromString(latin);
            r->SetViewport(700, 0);
        }
        ASSERT_EQ(taken.CellCount(), own.CellCount());
        for (size_t i = 0; i < own.CellCount(); ++i) {
            const tw::Cell a = taken.CellAt(i), b = own.CellAt(i);
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width)
                << "U+" << QString::number(b.code, 16).toStdString() << ": (" << a.x << "," << a.y << ","
                << a.width << ") vs (" << b.x << "," << b.y << "," << b.width << ")";
        }
    }
}
