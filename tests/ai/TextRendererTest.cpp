// Content, undo and the editing operations of the rich text control, without a window.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "RichTextTestUtil.h"
#include "support/QtPrinters.h"

using richtest::cells;
using richtest::makeRenderer;

TEST(TextRendererContent, TypingIntoAnEmptyRenderer)
{
    auto r = makeRenderer();
    EXPECT_EQ(cells(*r), "$");
    EXPECT_EQ(r->Caret(), 0u);
    richtest::type(*r, "ab");
    EXPECT_EQ(cells(*r), "ab$");
    EXPECT_EQ(r->Caret(), 2u);
    EXPECT_TRUE(r->IsModified());
}

TEST(TextRendererContent, AppendTextKeepsACaretInTheMiddleAndFollowsOneOnTheEnd)
{
    auto r = makeRenderer();
    r->AppendText("abc");
    r->SetCaret(1);
    r->AppendText("x");
    EXPECT_EQ(cells(*r), "abcx$");
    EXPECT_EQ(r->Caret(), 1u);

    r->MoveCaretToEnd();
    r->AppendText("y");
    EXPECT_EQ(cells(*r), "abcxy$");
    EXPECT_EQ(r->Caret(), 5u);   // on the end marker again
}

TEST(TextRendererUndo, KeepsAtMostFiveHundredSteps)
{
    auto r = makeRenderer();
    for (int i = 0; i < 501; ++i)
        r->InsertTextAt(r->CellCount() - 1, QString(QChar(u'a' + i % 26)));
    EXPECT_EQ(r->UndoCount(), 500u);
    while (r->CanUndo())
        r->Undo();
    EXPECT_EQ(cells(*r), "a$");   // the first insertion fell off the history
    EXPECT_EQ(r->RedoCount(), 500u);
}

// Typing is taken back a run at a time, as in the manuscript: a run ends
// where a word starts after a blank or a mark, at a line break, after a
// pause, where the text was saved, and where the caret went elsewhere.
// "<" stands for Backspace, ">" for Delete.
TEST(TextRendererUndo, TypingIsOneStepARun)
{
    const struct {
        const char* what;
        std::function<void(tw::TextRenderer&)> run;
        const char* typed;              // the text after the typing
        std::vector<const char*> undos; // the text after each Undo
        bool modified = true;           // after the first Undo
    } cases[] = {
        {"a word and the blank after it", [](tw::TextRenderer& r) { richtest::type(r, "Hello world"); },
         "Hello world$", {"Hello $", "$"}},
        {"a line break", [](tw::TextRenderer& r) { richtest::type(r, "one\ntwo"); }, "one\ntwo$",
         {"one\n$", "one$", "$"}},
        {"marks inside a word", [](tw::TextRenderer& r) { richtest::type(r, "don't stop, ok"); },
         "don't stop, ok$", {"don't stop, $", "don't $", "$"}},
        {"typed over a selection",
         [](tw::TextRenderer& r) {
             richtest::type(r, "Hello world");
             r.SetSelection(6, 11);
             richtest::type(r, "earth");
         },
         "Hello earth$", {"Hello world$", "Hello $", "$"}},
        {"Backspaces",
         [](tw::TextRenderer& r) {
             richtest::type(r, "Hello");
             for (int i = 0; i < 3; ++i)
                 r.OnKeyDown(Qt::Key_Backspace);
         },
         "He$", {"Hello$", "$"}},
        {"Deletes",
         [](tw::TextRenderer& r) {
             richtest::type(r, "Hello");
             r.SetCaret(1);
             r.OnKeyDown(Qt::Key_Delete);
             r.OnKeyDown(Qt::Key_Delete);
         },
         "Hlo$", {"Hello$", "$"}},
        {"the caret put elsewhere",
         [](tw::TextRenderer& r) {
             richtest::type(r, "ab");
             r.SetCaret(0);
             richtest::type(r, "x");
         },
         "xab$", {"ab$", "$"}},
        {"a save", [](tw::TextRenderer& r) {
             richtest::type(r, "ab");
             r.SetModified(false);
             richtest::type(r, "cd");
         },
         "abcd$", {"ab$", "$"}, false},
        {"a pause",
         [](tw::TextRenderer& r) {
             r.SetTypingPause(0);
             richtest::type(r, "ab");
         },
         "ab$", {"a$", "$"}},
        {"an Undo and a Redo between",
         [](tw::TextRenderer& r) {
             richtest::type(r, "ab");
             r.Undo();
             r.Redo();
             richtest::type(r, "c");
         },
         "abc$", {"ab$", "$"}},
        {"another command between",
         [](tw::TextRenderer& r) {
             richtest::type(r, "ab");
             r.AppendText("!");
             r.SetCaret(3);
             richtest::type(r, "c");
         },
         "ab!c$", {"ab!$", "ab$", "$"}},
    };
    for (const auto& c : cases) {
        auto r = makeRenderer();
        c.run(*r);
        EXPECT_EQ(cells(*r), c.typed) << c.what;
        for (size_t i = 0; i < c.undos.size(); ++i) {
            r->Undo();
            EXPECT_EQ(cells(*r), c.undos[i]) << c.what << ", Undo " << i + 1;
            if (i == 0)
                EXPECT_EQ(r->IsModified(), c.modified) << c.what;
        }
        EXPECT_FALSE(r->CanUndo()) << c.what;
        // Redo makes every run again, whole.
        while (r->CanRedo())
            r->Redo();
        EXPECT_EQ(cells(*r), c.typed) << c.what;
    }
}

TEST(TextRendererUndo, AnEditAfterAnUndoEmptiesTheRedoStack)
{
    auto r = makeRenderer();
    r->InsertTextAt(0, "one");
    r->InsertTextAt(3, " two");
    r->Undo();
    EXPECT_EQ(r->RedoCount(), 1u);
    r->InsertTextAt(3, "!");
    EXPECT_EQ(r->RedoCount(), 0u);
    EXPECT_EQ(cells(*r), "one!$");
    r->Undo();
    r->Redo();
    EXPECT_EQ(cells(*r), "one!$");
}

TEST(TextRendererUndo, ReplaceTextUndoesToTheWholeOldText)
{
    auto r = makeRenderer();
    richtest::defineRoles(*r);
    r->AppendTag(1);
    r->AppendText("Hello");
    r->ReplaceText("gone");
    EXPECT_EQ(cells(*r), "gone$");
    r->Undo();
    EXPECT_EQ(cells(*r), "<1>Hello$");
    r->Redo();
    EXPECT_EQ(cells(*r), "gone$");
}

TEST(TextRendererUndo, ACompoundEditIsOneStep)
{
    auto r = makeRenderer();
    r->InsertTextAt(0, "base");
    r->BeginCompound();
    r->InsertTextAt(4, " one");
    r->DeleteRange(0, 2);
    r->InsertTextAt(0, "XY");
    r->AppendText(" end");
    EXPECT_EQ(r->UndoCount(), 1u);   // commands inside leave both stacks alone
    EXPECT_EQ(r->RedoCount(), 0u);
    r->EndCompound();
    EXPECT_EQ(cells(*r), "XYse one end$");
    EXPECT_EQ(r->UndoCount(), 2u);
    r->Undo();
    EXPECT_EQ(cells(*r), "base$");
}

// A whole text replaced by a command (cleared, loaded from a string inside a
// compound edit, or ReplaceWithString) is one step; the steps before it stay.
TEST(TextRendererUndo, ReplacingTheWholeTextIsOneStepAndKeepsTheHistory)
{
    const struct { const char* what; std::function<void(tw::TextRenderer&)> replace; const char* after; } cases[] = {
        {"clear in a compound", [](tw::TextRenderer& r) { r.BeginCompound(); r.Clear(); r.EndCompound(); }, "$"},
        {"clear and add", [](tw::TextRenderer& r) { r.BeginCompound(); r.Clear(); r.AppendText("new"); r.EndCompound(); },
         "new$"},
        {"load in a compound",
         [](tw::TextRenderer& r) { r.BeginCompound(); r.LoadFromString("loaded"); r.EndCompound(); }, "loaded$"},
        {"replace with a string", [](tw::TextRenderer& r) { r.ReplaceWithString("other"); }, "other$"},
        {"replace with nothing", [](tw::TextRenderer& r) { r.ReplaceWithString(""); }, "$"},
    };
    for (const auto& c : cases) {
        auto r = makeRenderer();
        r->InsertTextAt(0, "base");
        r->AppendText(" more");
        r->SetModified(false);
        c.replace(*r);
        EXPECT_EQ(cells(*r), c.after) << c.what;
        EXPECT_TRUE(r->IsModified()) << c.what;
        EXPECT_EQ(r->UndoCount(), 3u) << c.what;
        r->Undo();
        EXPECT_EQ(cells(*r), "base more$") << c.what;
        r->Undo();
        EXPECT_EQ(cells(*r), "base$") << c.what;
        r->Redo();
        r->Redo();
        EXPECT_EQ(cells(*r), c.after) << c.what;
    }
}

TEST(TextRendererUndo, AStreamedAnswerIsOneStep)
{
    auto r = makeRenderer();
    r->AppendText("Q: ");
    r->BeginCompoundInsert(r->CellCount() - 1);
    for (const char* piece : {"Once", " upon", " a time"})
        r->AppendText(piece);
    r->EndCompoundInsert();
    EXPECT_EQ(cells(*r), "Q: Once upon a time$");
    EXPECT_EQ(r->UndoCount(), 2u);
    r->Undo();
    EXPECT_EQ(cells(*r), "Q: $");
}

TEST(TextRendererContent, InsertTagAtSkipsASecondTagAndBreaksAfterText)
{
    auto r = makeRenderer();
    richtest::defineRoles(*r);
    r->InsertTagAt(0, 1);
    r->InsertTagAt(1, 1);   // right after the same tag: nothing
    EXPECT_EQ(cells(*r), "<1>$");
    r->AppendText("Hi");
    r->InsertTagAt(3, 2);   // after a character: a line break first
    EXPECT_EQ(cells(*r), "<1>Hi\n<2>$");
}

TEST(TextRendererContent, DeleteTextTakesEitherOrderAndMovesCaretAndSelection)
{
    auto r = makeRenderer();
    r->InsertTextAt(0, "0123456789");
    r->SetCaret(9);
    r->DeleteText(5, 2);
    EXPECT_EQ(cells(*r), "0156789$");
    EXPECT_EQ(r->Caret(), 6u);

    r->DeleteText(2, 2);
    EXPECT_EQ(cells(*r), "0156789$");

    r->SetCaret(4);
    r->SetSelection(1, 6);
    r->SetCaret(4);
    r->DeleteText(2, 5);
    EXPECT_EQ(cells(*r), "0189$");
    EXPECT_EQ(r->Caret(), 2u);
    EXPECT_EQ(r->SelStart(), 1u);
    EXPECT_EQ(r->SelEnd(), 3u);
}

TEST(TextRendererContent, GetTextRangeBounds)
{
    auto r = makeRenderer();
    r->InsertTextAt(0, "abc");
    const size_t n = r->CellCount();
    EXPECT_EQ(r->GetTextRange(0, n).size(), n);
    EXPECT_EQ(r->GetTextRange(0, n).back().code, tw::kEndMarker);
    EXPECT_TRUE(r->GetTextRange(0, n + 1).empty());
    EXPECT_TRUE(r->GetTextRange(2, 2).empty());
    EXPECT_TRUE(r->GetTextRange(n, n + 1).empty());
}

TEST(TextRendererContent, SearchesNearAPositionAndAfterTheLastRoleTag)
{
    auto r = makeRenderer();
    richtest::defineRoles(*r);
    r->AppendText("user: hi there\nassistant: ok");
    EXPECT_TRUE(r->ReplaceRoleMarkers(0, "user:", "assistant:"));
    EXPECT_EQ(cells(*r), "<1> hi there\n<2> ok$");

    EXPECT_FALSE(r->RemoveTextNear("there", 13));     // too far away
    EXPECT_TRUE(r->RemoveTextNear("there", 6));
    EXPECT_EQ(cells(*r), "<1> hi \n<2> ok$");

    EXPECT_TRUE(r->RemoveTextAfterLastRoleTag(" ok"));
    EXPECT_EQ(cells(*r), "<1> hi \n<2>$");
    EXPECT_FALSE(r->RemoveTextAfterLastRoleTag("hi"));   // only after the last role tag
}

TEST(TextRendererContent, SelectBlockAfterATag)
{
    auto r = makeRenderer();
    richtest::defineRoles(*r);
    r->AppendTag(1);
    r->AppendText("\n  Option one \n\n");
    r->AppendTag(2);
    r->SelectBlockAfter(0);
    EXPECT_EQ(r->GetSelectedText(), "Option one");
    EXPECT_EQ(r->Caret(), r->SelEnd());
}

// The end marker is the content's last cell: a cell of its code before it is
// the character U+001A of the text, which stays in the content and in every
// text taken from it; a text ending in it gets its own end marker after it.
TEST(TextRendererContent, TheEndMarkerIsTheLastCellAndU001AIsText)
{
    auto r = makeRenderer();
    r->SetTextWithMarkers(QStringLiteral("ab"));
    EXPECT_TRUE(r->NormalizeEndMarker());
    const QString text = QString("a") + QChar(26) + "b" + QChar(26);
    r->SetTextWithMarkers(text);
    EXPECT_EQ(cells(*r), "a$b$$");
    EXPECT_TRUE(r->NormalizeEndMarker());
    EXPECT_EQ(cells(*r), "a$b$$");
    EXPECT_EQ(r->GetPlainText(), text);
    r->SelectAll();
    EXPECT_EQ(r->GetSelectedText(), text);
    tw::TextCells withMarkers = tw::toTextCells(QString("a") + QChar(26) + "b");
    r->SetText(withMarkers);   // the layout appends one at the end
    EXPECT_EQ(cells(*r), "a$b$");
    EXPECT_EQ(r->GetPlainText(), QString("a") + QChar(26) + "b");
}

TEST(TextRendererContent, ClearLeavesTheEndMarkerAndNoHistory)
{
    auto r = makeRenderer();
    r->InsertTextAt(0, "text");
    r->Clear();
    EXPECT_EQ(cells(*r), "$");
    EXPECT_FALSE(r->CanUndo());
    EXPECT_FALSE(r->IsModified());
}

TEST(TextRendererHighlighter, DestroyingAWaitingRendererEndsItsThread)
{
    auto r = makeRenderer();
    r->StartHighlighter();
    r->RequestHighlight(0, 1);
    // Destroyed on the thread it lives on (its colour timer is this thread's:
    // destroyed elsewhere, the timer would stay behind and fire on freed
    // memory later). A destructor that waited for the highlighter for ever
    // would hang here: the watchdog ends the run then.
    std::promise<void> destroyed;
    auto watchdog = std::async(std::launch::async, [done = destroyed.get_future()] {
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            std::fprintf(stderr, "destroying a waiting renderer does not end\n");
            std::abort();
        }
    });
    r.reset();
    destroyed.set_value();
    watchdog.get();
}
