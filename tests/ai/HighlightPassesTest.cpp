// The colouring passes, run directly and through the highlighter thread.
#include <random>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include "RichTextTestUtil.h"
#include "ai/HighlightPasses.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

using richtest::makeRenderer;

namespace {

// One character per text cell: '.' for no colour, the id in hexadecimal otherwise.
QString ids(tw::TextRenderer& r)
{
    QString out;
    for (size_t i = 0; i + 1 < r.CellCount(); ++i) {
        const uint8_t id = r.CellAt(i).highlight;
        out += id == 0 ? QChar(u'.') : QString::number(id, 16).at(0);
    }
    return out;
}

QString texts(tw::TextRenderer& r)
{
    return r.GetPlainText();
}

// A renderer that colours "user" and comments, quotes in the quote mode.
std::unique_ptr<tw::TextRenderer> colouringRenderer(uint8_t quoteMode)
{
    auto r = makeRenderer(300, 200);
    r->AddHighlightWord("user", 10);
    r->Rules().commentId = 4;
    r->Rules().quoteMode = quoteMode;
    return r;
}

// Once the highlighter is idle, r's colours and text are those of its text
// coloured from scratch.
void expectColouredAsFromScratch(tw::TextRenderer& r, uint8_t quoteMode)
{
    while (!r.HighlightIdle())
        QThread::msleep(1);
    ASSERT_TRUE(r.HighlightIdle());
    auto fresh = colouringRenderer(0);
    fresh->SetText(r.GetTextRange(0, r.CellCount() - 1));
    tw::RunHighlightPasses(fresh->Rules(), *fresh, 0, fresh->CellCount());
    EXPECT_TRUE(ids(r) == ids(*fresh)) << int(quoteMode);
    EXPECT_TRUE(texts(r) == texts(*fresh)) << int(quoteMode);
}

} // namespace

TEST(HighlightPasses, ColourWordsQuotesEmphasisCommentsAndAddresses)
{
    const struct {
        const char* text;
        const char* colours;
        uint8_t commentId = 0;
    } cases[] = {
        {"{user} users User", ".aaaa............"},        // braces separate; longer word and other case not
        {"user_tag user's", "bbbbbbbb.aaaa.."},           // underscore joins, apostrophe ends
        {"say user", "....aaaa"},                          // the last word before the end marker
        {"\"hi user\" ok", "5555aaaa5..."},                // the word keeps its colour inside a quote
        {"\"open and on", "............"},                 // unclosed: nothing
        {"\\\"x\" y\"", "...5555"},                        // after a backslash a quote neither opens nor closes
        {"a \"b\nc\" d", "........."},                   // a line feed ends a quote unpainted
        {"** not bold", "..........."},
        {"an *word* here", "...777777....."},
        {"**strong** x", "8888888888.."},
        {"* lone", "......"},
        {"see https://a.b/c) x", "....6666666666666..."},
        {"<http://a> [ftp://b] file://c\" x", ".66666666...6666666..66666666..."},
        {"url http://x.y //note", "....6666666666.444444", 4},
        {"// see http://x", "444444444444444", 4},
        {"http://x.y", "6666666666", 4},                  // "//" after a colon starts no comment
    };
    for (const auto& c : cases) {
        auto r = makeRenderer();
        r->AddHighlightWord("user", 10);
        r->AddHighlightWord("user_tag", 11);
        r->Rules().commentId = c.commentId;
        r->InsertTextAt(0, QString::fromUtf8(c.text));
        tw::RunHighlightPasses(r->Rules(), *r, 0, r->CellCount());
        EXPECT_EQ(ids(*r), QString::fromLatin1(c.colours)) << c.text;
    }
}

TEST(HighlightPasses, PhrasesMatchInsideWords)
{
    auto r = makeRenderer();
    r->AddHighlightWord("zzz", 10);   // the phrase list is searched only with a word list
    r->AddHighlightPhrase("{name}", 12);
    r->InsertTextAt(0, "Dear{name}, hi");
    tw::RunHighlightPasses(r->Rules(), *r, 0, r->CellCount());
    EXPECT_EQ(ids(*r), "....cccccc....");
}

TEST(HighlightPasses, QuoteModesRewriteTheQuotes)
{
    const struct {
        uint8_t mode;
        const char* text;
        const char* result;
    } cases[] = {
        {0, "\"hi\"", "\"hi\""},
        {1, "\"hi\"", "\xE2\x80\x9Chi\xE2\x80\x9D"},
        {2, "\xE2\x80\x9Chi\xE2\x80\x9D", "\"hi\""},
        {3, "\"hi\"", "\xE2\x80\x98hi\xE2\x80\x99"},
    };
    for (const auto& c : cases) {
        auto r = makeRenderer();
        r->Rules().quoteMode = c.mode;
        r->InsertTextAt(0, QString::fromUtf8(c.text));
        tw::RunHighlightPasses(r->Rules(), *r, 0, r->CellCount());
        EXPECT_EQ(texts(*r), QString::fromUtf8(c.result)) << int(c.mode);
        EXPECT_EQ(ids(*r), "5555");
    }
}

TEST(HighlightPasses, ARangeThatIsNotAscendingDoesNothing)
{
    auto r = makeRenderer();
    r->InsertTextAt(0, "*word* user");
    r->FillHighlight(0, 10, 3);
    r->Rules().commentId = 4;
    tw::RunHighlightPasses(r->Rules(), *r, 4, 4);
    tw::RunHighlightPasses(r->Rules(), *r, 6, 2);
    EXPECT_EQ(ids(*r), "33333333333");
}

TEST(Highlighter, ColoursWhatIsTypedInTheBackground)
{
    auto r = makeRenderer();
    r->AddHighlightWord("user", 10);
    r->StartHighlighter();
    richtest::type(*r, "the user said \"go\" *now*");
    while (!r->HighlightIdle())
        QThread::msleep(1);
    ASSERT_TRUE(r->HighlightIdle());
    EXPECT_EQ(ids(*r), "....aaaa......5555.77777");
}

TEST(Highlighter, EditingWhileItRunsKeepsTheCellsWhole)
{
    // Run under ThreadSanitizer: the window thread edits, lays out and paints
    // while the highlighter rewrites quotes and colours.
    auto r = makeRenderer(300, 200);
    r->Rules().quoteMode = 1;
    r->StartHighlighter();
    QString text;
    for (int i = 0; i < 200; ++i)
        text += "\"quoted\" plain *em* http://x.y/z // note\n";
    r->AppendText(text);
    QImage image(300, 200, QImage::Format_RGB32);
    for (int i = 0; i < 200; ++i) {
        r->InsertTextAt(uint64_t(i * 7) % r->CellCount(), "\"a\" ");
        r->DeleteRange(uint64_t(i * 13) % r->CellCount(), uint64_t(i * 13) % r->CellCount() + 3);
        QPainter p(&image);
        r->Paint(p, image.rect());
        (void)r->GetPlainText();
        r->SetCaret(uint64_t(i * 11) % r->CellCount());
        r->OnKeyDown(Qt::Key_Right, Qt::ControlModifier);
        r->OnKeyDown(Qt::Key_Delete);
        r->OnLButtonDblClk(QPoint(40, 30));
        r->AppendTag(0);
    }
    while (!r->HighlightIdle())
        QThread::msleep(1);
    EXPECT_TRUE(r->HighlightIdle());
    EXPECT_EQ(r->CellAt(r->CellCount() - 1).code, tw::kEndMarker);
}

// Colours the highlighter gives while the text is edited under it (a long
// text still being coloured, an answer streaming in at the end, words and
// line breaks put in and taken out in the middle) end up where colouring the
// final text from scratch puts them.
TEST(Highlighter, EditsWhileItColoursEndWhereColouringFromScratchDoes)
{
    std::mt19937 rng(5);
    const QString words[] = {"user", "said", "\"go", "now\"", "http://a.b/c", "//", "note", "\n", "users", "x"};
    auto text = [&](int count) {
        QString out;
        for (int i = 0; i < count; ++i)
            out += words[rng() % std::size(words)] + QLatin1Char(' ');
        return out;
    };
    for (uint8_t quoteMode : {uint8_t(0), uint8_t(1)}) {
        auto r = colouringRenderer(quoteMode);
        r->StartHighlighter();
        r->AppendText(text(40000));
        for (int step = 0; step < 300; ++step) {
            const uint64_t n = r->CellCount();
            const uint64_t at = rng() % n;
            switch (step % 5) {
            case 0: r->InsertTextAt(at, text(3)); break;
            case 1: r->DeleteRange(at, at + 1 + rng() % 20); break;
            case 2: r->InsertTextAt(at, QStringLiteral("\n")); break;
            default: r->AppendText(text(1)); break;
            }
            if (step % 50 == 0) {
                QElapsedTimer pause;
                pause.start();
                while (!r->HighlightIdle() && pause.elapsed() < 2)
                    ;
            }
        }
        expectColouredAsFromScratch(*r, quoteMode);
    }
}

// A long text's colours go into the cells a part at a time, the window thread
// editing between the parts: words put in before, inside and after parts not
// in yet, and quotes rewritten in every part, end where colouring the edited
// text from scratch does.
TEST(Highlighter, ALongTextsColoursGoInBetweenEditsWhereTheCellsAreThen)
{
    for (uint8_t quoteMode : {uint8_t(0), uint8_t(1)}) {
        auto r = colouringRenderer(quoteMode);
        r->StartHighlighter();
        QString text;
        while (text.size() < (5 << 18))   // more cells than go in at one time
            text += QStringLiteral("the user said \"go\" // now\n");
        r->AppendText(text);
        ASSERT_TRUE(twtest::waitFor([&] { return r->HighlighterBusyNs() > 0; }));
        const uint64_t n = r->CellCount();
        for (const uint64_t at : {uint64_t(0), n / 2, n - 40, n / 5, n - 3})
            r->InsertTextAt(at, QStringLiteral("user \"x\" "));
        r->DeleteRange(n / 3, n / 3 + 9);
        expectColouredAsFromScratch(*r, quoteMode);
    }
}

// Without anybody asking, the colours go into the cells and the host hears of
// it (it repaints): a short edit handed over at once, and a text too long to
// copy inside another operation, left to the renderer's timer.
TEST(Highlighter, TellsTheHostWhenColoursArriveOnTheirOwn)
{
    for (const int repeat : {1, 80000}) {
        auto r = makeRenderer();
        r->AddHighlightWord("user", 10);
        int told = 0;
        r->SetOnColoured([&] { ++told; });
        r->StartHighlighter();
        QString text;
        for (int i = 0; i < repeat; ++i)
            text += QStringLiteral("the user said ");
        r->AppendText(text);
        ASSERT_TRUE(twtest::waitFor([&] { return told > 0; })) << repeat;
        EXPECT_EQ(r->CellAt(r->CellCount() - 11).highlight, 10) << repeat;
        EXPECT_EQ(r->CellAt(4).highlight, 10) << repeat;
    }
}

// A line far longer than the highlighter ever read of it at a time: words,
// quotes and emphasis across every stretch, whether the range asked for lies
// at its start or its end; the passes colour the whole line and no other.
TEST(HighlightPasses, LongLinesColourAcrossWhatIsReadAtATime)
{
    const int units = 1200;   // 14 cells each
    QString line, whole;
    for (int i = 0; i < units; ++i) {
        line += QStringLiteral("*em* \"q\" user ");
        whole += QStringLiteral("7777.555.aaaa.");
    }
    const uint64_t length = uint64_t(line.size());
    for (uint64_t first : {uint64_t(0), length - 4}) {
        auto r = makeRenderer();
        r->AddHighlightWord("user", 10);
        r->InsertTextAt(0, line + QStringLiteral("\nuser"));
        tw::RunHighlightPasses(r->Rules(), *r, first, first + 2);
        EXPECT_EQ(ids(*r), whole + QStringLiteral(".....")) << first;
    }
}
