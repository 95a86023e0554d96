// The manuscript view: status strip, running count, look-up at the caret,
// text access and insertion, markers and bookmarks, read-only files, export,
// and what a long text costs off the screen.
#include <gtest/gtest.h>

#include <functional>

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include "editor/EditorTestSupport.h"
#include "editor/ExportTestSupport.h"
#include "controls/GaugeCounter.h"
#include "controls/PNGImageWnd.h"
#include "controls/TitleControls.h"
#include "editor/CTextEditroTopBar.h"
#include "assistants/AssistantDialogs.h"
#include "controls/PageSetup.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"

#include <QPrintDialog>
#include <QPrinter>
#include "platform/Archive.h"
#include "support/FailingReads.h"

using namespace edtest;

namespace {

class ManuscriptViewTest : public ::testing::Test {
protected:
    // A new text: the side file an earlier text of the name left (written
    // for that text) goes with it.
    QString write(const std::string& text, const QString& name = QStringLiteral("Texts/Scene.txt"))
    {
        const QString path = dir.write(name, text);
        QFile::remove(CQuorvelWriterDoc::MetaPathFor(path));
        return path;
    }
    // Typing goes by the fixture's clock, which stands still until a test
    // moves it on (now): a slow machine makes no pause in the typing.
    OpenView open(const QString& file)
    {
        OpenView view(new CQuorvelWriterView(2));
        view->GetCtrl()->SetTypingClock([this] { return now; });
        EXPECT_TRUE(view->OpenDocument(file));
        return view;
    }
    OpenView open(const std::string& text)
    {
        return open(write(text));
    }

    twtest::TempDir dir;
    RecordingHost host;
    qint64 now = 0;
};

} // namespace

TEST_F(ManuscriptViewTest, StatusStripAfterOpening)
{
    auto empty = open(std::string());
    EXPECT_EQ(empty->StatusText(), "Words 0    Characters 0    Pages 0    TTR ~");
    EXPECT_EQ(empty->CaretText(), "Br 0   Ch 1 ");

    auto view = open(std::string("One two three.\nFour five."));
    EXPECT_EQ(view->StatusText(), "Words 5    Characters 25    Pages 1    TTR ~");
    EXPECT_EQ(view->GetDocument()->m_WordCount, 5);
    view->GoToPosition(19);
    view->UpdateStatusValues();
    EXPECT_EQ(view->CaretText(), "Br 1   Ch 5 ");

    // The top bar's strip keeps its room above the editor.
    view->resize(600, 400);
    view->show();
    const int k = view->Metrics().TopBarHeight();
    EXPECT_EQ(view->TopBar()->geometry(), QRect(0, 0, 600, k + 1));
    EXPECT_EQ(view->GetCtrl()->geometry(), QRect(0, k, 600, 400 - view->Metrics().statusHeight - k));
    EXPECT_EQ(sci(*view, S::SCI_GETWRAPMODE), long(S::SC_WRAP_WHITESPACE));
}

// The count goes on over timer ticks while the text changes; the shown count
// changes only when a count completes.
TEST_F(ManuscriptViewTest, RunningCountCompletesOverTicks)
{
    std::string text;
    while (text.size() < 40000)
        text += "The tide came in slowly.\n";   // 5 words in 25 bytes, no word cut at 16377
    auto view = open(text);
    const RunningWordCount& count = view->WordCount();
    EXPECT_EQ(count.m_CountDone, 0);
    EXPECT_EQ(count.m_Words, 0u);
    EXPECT_TRUE(view->IsCountTimerActive());
    EXPECT_TRUE(view->StatusText().startsWith(QStringLiteral("Words ~")));

    view->UpdateWordCount();
    sci(*view, S::SCI_APPENDTEXT, 6, reinterpret_cast<long>(" more."));   // typing goes on
    EXPECT_TRUE(view->IsCountTimerActive());
    EXPECT_EQ(count.m_Words, 0u);
    view->UpdateWordCount();
    EXPECT_EQ(count.m_CountDone, 1);
    const unsigned counted = count.m_Words;
    EXPECT_EQ(counted, 40000u / 25 * 5 + 1 + 1);   // "more.", and the cut word once more
    EXPECT_TRUE(view->StatusText().startsWith(QStringLiteral("Words %1 ").arg(counted)));

    // The next count does not change the figure until it completes.
    sci(*view, S::SCI_APPENDTEXT, 4, reinterpret_cast<long>(" end"));
    view->UpdateWordCount();
    EXPECT_EQ(count.m_CountDone, 0);
    EXPECT_EQ(count.m_Words, counted);
    TW_WAIT_EQ(count.m_CountDone, 1);
    EXPECT_EQ(count.m_Words, counted + 1);
}

TEST_F(ManuscriptViewTest, LookUpTheWordAtTheCaret)
{
    auto view = open(std::string());
    CQuorvelWriterCtrl* ctrl = view->GetCtrl();
    EXPECT_EQ(view->LookupTimerInterval(), 200);

    // Only the last of a quick series is asked for, with its context.
    QTest::keyClicks(ctrl, "the cat");
    EXPECT_TRUE(view->IsLookupTimerActive());
    EXPECT_TRUE(host.lookups.empty());
    TW_WAIT_EQ(host.lookups.size(), 1u);
    EXPECT_EQ(host.lookups[0], (Lookup{"cat", "the cat", false}));

    // "I" and "a" are looked up; other one-letter words are not.
    QTest::keyClicks(ctrl, " I");
    TW_WAIT_EQ(host.lookups.size(), 2u);
    EXPECT_EQ(host.lookups[1].word, "I");
    QTest::keyClicks(ctrl, " a");
    TW_WAIT_EQ(host.lookups.size(), 3u);
    EXPECT_EQ(host.lookups[2].word, "a");
    QTest::keyClicks(ctrl, " b");
    TW_WAIT_TRUE(!view->IsLookupTimerActive());
    EXPECT_EQ(host.lookups.size(), 3u);

    // A double click asks at once, forced, without context.
    select(*view, 5, 5);
    emit ctrl->SCN_DOUBLECLICK(5, 0, 0);
    ASSERT_EQ(host.lookups.size(), 4u);
    EXPECT_EQ(host.lookups[3], (Lookup{"cat", "", true}));
    EXPECT_FALSE(view->IsLookupTimerActive());
}

TEST_F(ManuscriptViewTest, LookupContextIsFiftyBytesOnACharacterBoundary)
{
    // "\xC3\xA9" is two bytes; the 50-byte window would start inside one.
    std::string accented;
    for (int i = 0; i < 30; ++i)
        accented += "\xC3\xA9";
    auto view = open("start " + accented + " word");
    const int wordEnd = int(6 + accented.size() + 5);
    view->GoToPosition(wordEnd - 2);
    EXPECT_EQ(view->RehighlightWordAtCaret(), "word");
    EXPECT_EQ(view->LookupContext(), std::string(22, '\xE9') + " word");
}

TEST_F(ManuscriptViewTest, TextAccess)
{
    auto view = open(std::string("Caf\xC3\xA9 owner, don't stop.\nNext line"));
    EXPECT_EQ(view->GetAllText(), QStringLiteral("Caf\u00E9 owner, don't stop.\nNext line"));
    EXPECT_EQ(view->GetTextRange(6, 11), QStringLiteral("owner"));
    EXPECT_TRUE(view->GetTextRange(8, 8).isEmpty());
    EXPECT_TRUE(view->GetTextRange(9, 3).isEmpty());
    EXPECT_TRUE(view->GetSelectedText().isEmpty());
    select(*view, 6, 11);
    EXPECT_EQ(view->GetSelectedText(), QStringLiteral("owner"));
    EXPECT_EQ(view->GetTextBeforeSelection(), QStringLiteral("Caf\u00E9 "));
    select(*view, 0, 0);
    EXPECT_TRUE(view->GetTextBeforeSelection().isEmpty());

    int s = 0, e = 0;
    EXPECT_EQ(view->GetWordAtPosition(2, &s, &e), "Caf\xE9");
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 5);
    EXPECT_EQ(view->GetWordAtPosition(15, &s, &e), "don't");   // the apostrophe is a word character
    // After the comma: the one character before the position.
    EXPECT_EQ(view->GetWordAtPosition(12, &s, &e), ",");
    view->GoToPosition(8);
    EXPECT_EQ(view->SelectWordAtCaret(), "owner");
    EXPECT_EQ(view->GetSelectedText(), QStringLiteral("owner"));
}

TEST_F(ManuscriptViewTest, InsertWordModes)
{
    struct Case {
        const char* name;
        int selFrom, selTo;   // the selection before (from = to: the caret)
        const char* word;
        int mode;
        const char* after;
        int newFrom, newTo;   // the selection after
    };
    // "The big dog ran." ("big" at 4..7, "dog" at 8..11)
    const Case cases[] = {
        {"replace the word at the caret", 5, 5, "large", 0, "The large dog ran.", 4, 9},
        {"replace the selection", 8, 15, "cat sat", 0, "The big cat sat.", 8, 15},
        {"replace with a non-ASCII word", 9, 9, "caf\u00E9", 0, "The big caf\xC3\xA9 ran.", 8, 13},
        {"before the word", 5, 5, "very", 1, "The very big dog ran.", 4, 8},
        {"after the word", 5, 5, "old", 2, "The big old dog ran.", 8, 11},
        {"type in at the caret", 8, 8, "brown", 3, "The big brown dog ran.", 14, 14},
        {"type in over the selection", 8, 11, "fox", 3, "The big fox ran.", 12, 12},
        {"another mode inserts nothing", 5, 5, "x", 7, "The big dog ran.", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = open(std::string("The big dog ran."));
        select(*view, c.selFrom, c.selTo);
        view->InsertWord(QString::fromUtf8(c.word), c.mode);
        EXPECT_EQ(text(*view), c.after);
        EXPECT_EQ(sci(*view, S::SCI_GETSELECTIONSTART), c.newFrom);
        EXPECT_EQ(sci(*view, S::SCI_GETSELECTIONEND), c.newTo);
    }

    // A smart tag's text: inserted at the caret and selected as a word.
    auto view = open(std::string("Go now."));
    select(*view, 3, 3);
    view->InsertTextAtCaret(QStringLiteral("north "));
    EXPECT_EQ(text(*view), "Go north now.");
    EXPECT_EQ(view->GetSelectedText(), QStringLiteral("north"));
    select(*view, 0, 2);
    view->InsertTextAtCaret(QStringLiteral("Run"));
    EXPECT_EQ(text(*view), "Run north now.");
    EXPECT_EQ(view->GetSelectedText(), QStringLiteral("Run"));

    // A word inserted from a panel is looked up.
    view->InsertWord(QStringLiteral("Walk"), 0);
    TW_WAIT_EQ(host.lookups.size(), 1u);
    EXPECT_EQ(host.lookups[0].word, "Walk");
}

// What the program selects after putting a text in is the word that text
// holds, never the writer's word beside it: the next key or a thesaurus pick
// replaces only what went in.
TEST_F(ManuscriptViewTest, InsertedTextSelectsOnlyItsOwnWord)
{
    using Insert = std::function<void(CQuorvelWriterView&, const QString&)>;
    const Insert atCaret = [](CQuorvelWriterView& v, const QString& t) { v.InsertTextAtCaret(t); };
    const Insert before = [](CQuorvelWriterView& v, const QString& t) { v.InsertWord(t, 1); };
    const Insert after = [](CQuorvelWriterView& v, const QString& t) { v.InsertWord(t, 2); };
    struct Case {
        const char* name;
        Insert insert;
        int selFrom, selTo;   // "Go now." ("now" at 3..6)
        const char* text;
        const char* after;
        const char* selected;
    };
    const Case cases[] = {
        {"one letter", atCaret, 3, 3, "x", "Go xnow.", "x"},
        {"two letters", atCaret, 3, 3, "ab", "Go abnow.", "ab"},
        {"a comma and a blank", atCaret, 3, 3, ", ", "Go , now.", ", "},
        {"a letter and a blank", atCaret, 3, 3, "x ", "Go x now.", "x"},
        {"an accented letter", atCaret, 3, 3, "\u00E9", "Go \xC3\xA9now.", "\u00E9"},
        {"a blank and a word", atCaret, 3, 3, " word", "Go  wordnow.", "word"},
        {"a word", atCaret, 3, 3, "word", "Go wordnow.", "word"},
        {"over a selection with its blank", atCaret, 0, 3, "x", "xnow.", "x"},
        {"a letter before the word", before, 4, 4, "x", "Go x now.", "x"},
        {"a comma before the word", before, 4, 4, ",", "Go , now.", ", "},
        {"a letter after the word", after, 1, 1, "x", "Go x now.", "x"},
    };
    const struct {
        const char* name;
        std::function<void(CQuorvelWriterView&)> act;
    } nexts[] = {
        {"a typed key", [](CQuorvelWriterView& v) { QTest::keyClick(v.GetCtrl(), Qt::Key_Q); }},
        {"a thesaurus pick", [](CQuorvelWriterView& v) { v.InsertWord(QStringLiteral("serene"), 0); }},
    };
    for (const Case& c : cases) {
        for (const auto& next : nexts) {
            SCOPED_TRACE(std::string(c.name) + ", then " + next.name);
            auto view = open(std::string("Go now."));
            select(*view, c.selFrom, c.selTo);
            c.insert(*view, QString::fromUtf8(c.text));
            EXPECT_EQ(text(*view), c.after);
            EXPECT_EQ(view->GetSelectedText().toStdString(), c.selected);
            next.act(*view);
            EXPECT_NE(text(*view).find("now."), std::string::npos) << text(*view);
        }
    }
}

// A command that puts the word already there back in its place changes
// nothing: the chapter is not modified and takes no undo step, so the next
// Undo takes back the writer's own last change.
TEST_F(ManuscriptViewTest, PuttingTheSameWordBackTakesNoUndoStep)
{
    using Insert = std::function<void(CQuorvelWriterView&)>;
    const struct {
        const char* name;
        int selFrom, selTo;   // in "The big dog ran.q" ("dog" at 8..11)
        Insert insert;
    } cases[] = {
        {"Replace in Text over the selected word", 8, 11,
         [](CQuorvelWriterView& v) { v.InsertTextAtCaret(QStringLiteral("dog")); }},
        {"a thesaurus pick over the selected word", 8, 11,
         [](CQuorvelWriterView& v) { v.InsertWord(QStringLiteral("dog"), 0); }},
        {"a thesaurus pick of the word at the caret", 9, 9,
         [](CQuorvelWriterView& v) { v.InsertWord(QStringLiteral("dog"), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = open(std::string("The big dog ran."));
        select(*view, 16, 16);
        QTest::keyClick(view->GetCtrl(), Qt::Key_Q);
        ASSERT_EQ(text(*view), "The big dog ran.q");
        view->GetDocument()->SetModifiedFlag(false);
        select(*view, c.selFrom, c.selTo);
        c.insert(*view);
        EXPECT_EQ(text(*view), "The big dog ran.q");
        EXPECT_FALSE(view->IsModified());
        QTest::keyClick(view->GetCtrl(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(*view), "The big dog ran.");
    }
}

// Typing a word in over a selection puts the caret one character beyond it,
// never inside a character of several bytes: the next key keeps it whole.
TEST_F(ManuscriptViewTest, TypedInWordLeavesTheCaretBetweenCharacters)
{
    auto view = open(std::string("The dog\xE2\x80\x99s bone."));   // "dog’s"
    select(*view, 4, 7);
    view->InsertWord(QStringLiteral("cat"), 3);
    EXPECT_EQ(text(*view), "The cat\xE2\x80\x99s bone.");
    EXPECT_EQ(view->GetCaretPosition(), 10);
    QTest::keyClick(view->GetCtrl(), Qt::Key_Q);
    EXPECT_EQ(text(*view), "The cat\xE2\x80\x99qs bone.");
}

TEST_F(ManuscriptViewTest, MarkersAndTheirCommands)
{
    auto view = open(std::string("Alpha beta gamma delta.\nEpsilon zeta.\nEta theta.\n"));
    CQuorvelWriterDoc& doc = *view->GetDocument();

    // An empty selection marks nothing and leaves the document unmodified.
    select(*view, 3, 3);
    EXPECT_FALSE(view->GetCommandState(CQuorvelWriterView::ID_MARK_REWRITE).enabled);
    view->OnCommand(CQuorvelWriterView::ID_MARK_REWRITE);
    EXPECT_TRUE(markers(*view).empty());
    EXPECT_FALSE(doc.IsModified());

    // Overlapping kinds are both kept; a partial removal shortens both.
    select(*view, 0, 10);
    view->OnCommand(CQuorvelWriterView::ID_MARK_REWRITE);
    select(*view, 6, 16);
    view->OnCommand(CQuorvelWriterView::ID_MARK_CLARIFY);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(markers(*view), (std::vector<Marker>{{0, 10, 10}, {6, 16, 12}}));
    select(*view, 8, 12);
    view->OnCommand(CQuorvelWriterView::ID_REMOVE_MARKER);
    EXPECT_EQ(markers(*view), (std::vector<Marker>{{0, 8, 10}, {6, 8, 12}, {12, 16, 12}}));

    // Find Next Marker steps out of the marker at the caret.
    select(*view, 2, 2);
    view->OnCommand(CQuorvelWriterView::ID_FIND_NEXT_MARKER);
    EXPECT_EQ(view->GetCaretPosition(), 12);
    EXPECT_EQ(sci(*view, S::SCI_MARKERGET, 0) & 2, 2);
    select(*view, 30, 30);   // line 1 has no marker after it
    view->OnCommand(CQuorvelWriterView::ID_FIND_NEXT_MARKER);
    EXPECT_EQ(view->GetCaretPosition(), 30);
    EXPECT_EQ(sci(*view, S::SCI_MARKERNEXT, 0, 2), -1);   // only the arrow went
}

// A command that finds nothing tells the writer why in the status bar (a
// beep alone goes unheard on many desktops); the caret stays.
TEST_F(ManuscriptViewTest, FindingNothingSaysWhy)
{
    const struct {
        const char* name;
        int caret;
        int command;
        const char* why;
        int beeps;
    } cases[] = {
        {"next bookmark", 10, CQuorvelWriterView::ID_NEXT_BOOKMARK, "No bookmark below the caret.", 1},
        {"previous bookmark", 0, CQuorvelWriterView::ID_PREVIOUS_BOOKMARK, "No bookmark above the caret.", 1},
        {"next marker", 10, CQuorvelWriterView::ID_FIND_NEXT_MARKER, "No marker after the caret.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMainWindow frame;
        auto view = open(std::string("one\ntwo\nthree\n"));   // "three" at 8..13
        frame.setCentralWidget(view.get());
        BeepRecorder beeps;
        // Only on "two": a bookmark and a marker, below the first line and
        // above the last.
        view->GoToPosition(5);
        view->OnCommand(CQuorvelWriterView::ID_TOGGLE_BOOKMARK);
        select(*view, 4, 7);
        view->OnCommand(CQuorvelWriterView::ID_MARK_REWRITE);
        view->GoToPosition(c.caret);
        view->OnCommand(c.command);
        EXPECT_EQ(view->GetCaretPosition(), c.caret);
        EXPECT_EQ(beeps.beeps, c.beeps);
        EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), c.why);
    }
}

TEST_F(ManuscriptViewTest, BookmarksAndLineNumbers)
{
    const QString file = write("one\ntwo\nthree\nfour\n");
    auto view = open(file);
    BeepRecorder beeps;
    view->GoToPosition(4);   // line 1
    view->OnCommand(CQuorvelWriterView::ID_TOGGLE_BOOKMARK);
    EXPECT_TRUE(view->GetCommandState(CQuorvelWriterView::ID_DELETE_BOOKMARK).enabled);
    view->GoToPosition(14);   // line 3
    view->OnCommand(CQuorvelWriterView::ID_TOGGLE_BOOKMARK);
    EXPECT_EQ(bookmarks(*view), (std::vector<int32_t>{1, 3}));

    view->GoToPosition(0);
    view->OnCommand(CQuorvelWriterView::ID_NEXT_BOOKMARK);
    EXPECT_EQ(sci(*view, S::SCI_LINEFROMPOSITION, sci(*view, S::SCI_GETCURRENTPOS)), 1);
    view->OnCommand(CQuorvelWriterView::ID_NEXT_BOOKMARK);
    EXPECT_EQ(view->GetCaretPosition(), 14);
    // Past the last bookmark: a beep, and the caret stays.
    view->OnCommand(CQuorvelWriterView::ID_NEXT_BOOKMARK);
    EXPECT_EQ(beeps.beeps, 1);
    EXPECT_EQ(view->GetCaretPosition(), 14);
    view->OnCommand(CQuorvelWriterView::ID_PREVIOUS_BOOKMARK);
    EXPECT_EQ(view->GetCaretPosition(), 4);
    view->OnCommand(CQuorvelWriterView::ID_PREVIOUS_BOOKMARK);
    EXPECT_EQ(beeps.beeps, 2);
    view->OnCommand(CQuorvelWriterView::ID_TOGGLE_BOOKMARK);
    EXPECT_EQ(bookmarks(*view), (std::vector<int32_t>{3}));

    EXPECT_FALSE(view->LineNumbersShown());
    view->OnCommand(CQuorvelWriterView::ID_LINE_NUMBERS);
    EXPECT_TRUE(view->GetCommandState(CQuorvelWriterView::ID_LINE_NUMBERS).checked);
    EXPECT_EQ(sci(*view, S::SCI_GETMARGINWIDTHN, 0), 32);
    view.reset();
    view = open(file);
    EXPECT_FALSE(view->LineNumbersShown());
    EXPECT_EQ(bookmarks(*view), (std::vector<int32_t>{3}));
}

TEST_F(ManuscriptViewTest, ZoomAloneIsWrittenOnClose)
{
    const QString file = write("Quiet text.");
    open(file).reset();   // a side file with zoom 0
    auto view = open(file);
    EXPECT_FALSE(view->IsModified());
    sci(*view, S::SCI_SETZOOM, 4);
    EXPECT_FALSE(view->IsModified());   // a view setting, not a change of the text
    EXPECT_EQ(view->GetDocument()->m_Zoom, 4);
    view.reset();
    view = open(file);
    EXPECT_EQ(sci(*view, S::SCI_GETZOOM), 4);
    EXPECT_FALSE(view->IsModified());
}

TEST_F(ManuscriptViewTest, ControlCharactersAreNotTyped)
{
    auto view = open(std::string("Plain"));
    select(*view, 5, 5);
    // What the window system sends for Ctrl+B.
    QTest::sendKeyEvent(QTest::Press, view->GetCtrl(), Qt::Key_B, QStringLiteral("\x02"), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, view->GetCtrl(), Qt::Key_B, QStringLiteral("\x02"), Qt::ControlModifier);
    EXPECT_EQ(text(*view), "Plain");
    QTest::keyClick(view->GetCtrl(), Qt::Key_Return);
    QTest::keyClick(view->GetCtrl(), Qt::Key_Tab);
    QTest::keyClicks(view->GetCtrl(), "ab");
    QTest::keyClick(view->GetCtrl(), Qt::Key_Backspace);
    EXPECT_EQ(text(*view).substr(5, 1), "\n");   // the editor's own line end
    EXPECT_NE(text(*view).find("\ta"), std::string::npos);
    EXPECT_EQ(text(*view).back(), 'a');
}

TEST_F(ManuscriptViewTest, KeysCountNoCharactersUnlessAScreenReaderListens)
{
    // QScintilla turns the component's notification after a change into the
    // screen reader's text event, counting the characters before the change
    // for it, and its accessible interface counts those before the caret at
    // every update of the screen: the control has neither while accessibility
    // is off (the platform's bridge tells when it comes on; here the observers
    // are told).
    const long afterChange = S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT | S::SC_PERFORMED_USER
                             | S::SC_PERFORMED_UNDO | S::SC_PERFORMED_REDO;
    auto view = open(std::string("caf\xC3\xA9 au lait"));
    CQuorvelWriterCtrl* ctrl = view->GetCtrl();
    std::vector<std::pair<int, int>> afterChanges;   // position, type
    QObject::connect(ctrl, &QsciScintillaBase::SCN_MODIFIED, ctrl,
                     [&](int position, int type, const char*, int, int, int, int, int, int, int) {
                         if (type & (S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT))
                             afterChanges.push_back({position, type & (S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT)});
                     });
    const auto typeAndTakeBack = [&] {
        view->GoToPosition(8);
        QTest::keyClick(ctrl, Qt::Key_X);
        QTest::keyClick(ctrl, Qt::Key_Backspace);
    };
    const auto hasTextInterface = [&] {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(ctrl);
        return iface && iface->textInterface() != nullptr;
    };
    EXPECT_EQ(view->Sci(S::SCI_GETMODEVENTMASK) & afterChange, 0);
    typeAndTakeBack();
    EXPECT_TRUE(afterChanges.empty());
    EXPECT_FALSE(hasTextInterface());

    QAccessible::setActive(true);
    EXPECT_TRUE(hasTextInterface());
    typeAndTakeBack();
    EXPECT_EQ(afterChanges, (std::vector<std::pair<int, int>>{{8, int(S::SC_MOD_INSERTTEXT)},
                                                              {8, int(S::SC_MOD_DELETETEXT)}}));
    QAccessible::setActive(false);
    EXPECT_EQ(view->Sci(S::SCI_GETMODEVENTMASK) & afterChange, 0);
    EXPECT_FALSE(hasTextInterface());
    EXPECT_EQ(text(*view), "caf\xC3\xA9 au lait");
    view->GetDocument()->SetModifiedFlag(false);
}

TEST_F(ManuscriptViewTest, ClosingWithChangesNotYetReportedLeavesTheViewAlone)
{
    // Changes made by messages are reported when control is back in the event
    // loop; a view closed before that must not be reached by the report.
    for (int round = 0; round < 20; ++round) {
        auto view = open(std::string("It was there. Was it really there, the harbour? "));
        view->m_HighlightMode = 8;
        view->m_SpellingMode = 1;
        view->show();
        view->GetCtrl()->SendScintilla(S::SCI_INSERTTEXT, 5UL, "very ");
        view->GetCtrl()->SendScintilla(S::SCI_DELETERANGE, 0UL, 3L);
        view->GetDocument()->SetModifiedFlag(false);
        view.reset();
    }
    SUCCEED();
}

TEST_F(ManuscriptViewTest, ReadOnlyFileAsksBeforeTypingAndExportsOnSave)
{
    const QString file = write("Locked text.");
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    open(file).reset();   // unchanged: closes without a dialog
    auto view = open(file);
    view->GoToPosition(0);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        QTest::keyClicks(view->GetCtrl(), "x");
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.lastText(), "Do you want to allow modification of this read only document?");
    }
    EXPECT_EQ(text(*view), "Locked text.");
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        QTest::keyClicks(view->GetCtrl(), "x");
        QTest::keyClicks(view->GetCtrl(), "y");
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
    EXPECT_EQ(text(*view), "xyLocked text.");   // once allowed, the change goes in, once

    // Save offers the export instead of writing the read-only file.
    SaveDialogAnswer answer(QString{});
    view->OnCommand(CQuorvelWriterDoc::ID_FILE_SAVE);
    ASSERT_EQ(answer.captions.size(), 1);
    EXPECT_EQ(answer.captions[0], "Export Text file");
    EXPECT_EQ(twtest::readFile(file), "Locked text.");
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    view->GetDocument()->SetModifiedFlag(false);
}

// Closing a read-only manuscript with changes asks: export them, discard them
// or keep the document open. Cancel (of the question or of the export) keeps
// it open and modified; the file itself is never written.
TEST_F(ManuscriptViewTest, ClosingAChangedReadOnlyFileExportsDiscardsOrKeepsIt)
{
    const QString target = dir.file(QStringLiteral("Kept.txt"));
    const struct Case {
        const char* what;
        int answer;
        QString exportTo;   // empty: the export dialog is cancelled
        bool closes;
        bool exported;
    } cases[] = {
        {"cancel keeps it", tw::ui::IDCANCEL, {}, false, false},
        {"export cancelled keeps it", tw::ui::IDYES, {}, false, false},
        {"export then close", tw::ui::IDYES, target, true, true},
        {"discard then close", tw::ui::IDNO, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(target);
        const QString file = write("Locked text.");
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser);
        OpenView view = open(file);
        {
            twtest::MessageBoxRecorder allow({tw::ui::IDYES});
            view->GoToPosition(0);
            QTest::keyClicks(view->GetCtrl(), "New ");
        }
        ASSERT_TRUE(view->IsModified());
        twtest::MessageBoxRecorder boxes({c.answer});
        SaveDialogAnswer dialog(c.exportTo);
        bool closed = false;
        QObject::connect(view.get(), &CQuorvelWriterView::closeRequested, [&] { closed = true; });
        view->OnCommand(CQuorvelWriterDoc::ID_FILE_CLOSE);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("read-only")) << boxes.lastText().toStdString();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(view->IsModified(), !c.closes);
        EXPECT_EQ(dialog.captions.size(), c.answer == tw::ui::IDYES ? 1 : 0);
        EXPECT_EQ(twtest::readFile(file), "Locked text.");
        EXPECT_EQ(QFileInfo::exists(target), c.exported);
        if (c.exported) {
            EXPECT_EQ(twtest::readFile(target), "New Locked text.");
        }
        // Asked once: once it agreed, the shell's own close asks nothing more.
        if (c.closes) {
            EXPECT_TRUE(view->SaveBeforeClose());
            EXPECT_EQ(boxes.requests().size(), 1u);
        } else {
            view->GetDocument()->SetModifiedFlag(false);   // let the fixture close it
        }
        view.reset();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // The Save command offers the export; cancelling it saves nothing and says so by its result.
    const QString file = write("Locked text.");
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    OpenView view = open(file);
    {
        twtest::MessageBoxRecorder allow({tw::ui::IDYES});
        QTest::keyClicks(view->GetCtrl(), "x");
    }
    {
        SaveDialogAnswer dialog(QString{});
        EXPECT_FALSE(view->SaveDocument());
        EXPECT_EQ(dialog.captions.size(), 1);
    }
    EXPECT_TRUE(view->IsModified());
    // A silent save (before an item opens, Save Project) never asks and never writes it.
    EXPECT_FALSE(view->SaveModified());
    EXPECT_EQ(twtest::readFile(file), "Locked text.");
    view->GetDocument()->SetModifiedFlag(false);
    view.reset();
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Export As writes a side file only beside a ".txt" copy: exporting under the
// name of another text's file in another format leaves that text's ".meta".
TEST_F(ManuscriptViewTest, ExportWritesASideFileOnlyForATextCopy)
{
    const std::string otherMeta = "the markers of chapter two";
    const struct Case {
        const char* name;
        bool sideFile;
    } cases[] = {{"Chapter 2.rtf", false}, {"Chapter 2.TXT", false}, {"Chapter 2", true}, {"Copy.txt", true}};
    OpenView view = open(write("Chapter one.", QStringLiteral("Texts/Chapter 1.txt")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString meta = dir.file(QStringLiteral("Texts/") + QFileInfo(QString::fromLatin1(c.name)).completeBaseName()
                                      + QStringLiteral(".meta"));
        QFile::remove(meta);
        if (!c.sideFile)
            dir.write(QStringLiteral("Texts/Chapter 2.meta"), otherMeta);
        SaveDialogAnswer dialog(dir.file(QStringLiteral("Texts/") + QString::fromLatin1(c.name)));
        EXPECT_TRUE(view->ExportDocument());
        if (c.sideFile) {
            EXPECT_TRUE(QFileInfo::exists(meta));
        } else {
            EXPECT_EQ(twtest::readFile(meta), otherMeta);
        }
    }
}

// Export As with a name typed without an extension: the dialog is given
// ".txt" to add, and the chapter already holding "Chapter 2.txt" (and its
// ".meta") is not replaced without a question that names it.
TEST_F(ManuscriptViewTest, ExportUnderABareNameAsksBeforeReplacingAChapter)
{
    const std::string chapter = "The second chapter.", markers = "the markers of chapter two";
    OpenView view = open(write("Chapter one.", QStringLiteral("Texts/Chapter 1.txt")));
    for (const int answer : {int(tw::ui::IDNO), int(tw::ui::IDYES)}) {
        SCOPED_TRACE(answer == tw::ui::IDYES ? "replace" : "keep");
        const QString other = write(chapter, QStringLiteral("Texts/Chapter 2.txt"));
        const QString otherMeta = dir.write(QStringLiteral("Texts/Chapter 2.meta"), markers);
        SaveDialogAnswer dialog(dir.file(QStringLiteral("Texts/Chapter 2")));
        twtest::MessageBoxRecorder boxes({answer});
        EXPECT_EQ(view->ExportDocument(), answer == tw::ui::IDYES);
        EXPECT_EQ(dialog.suffixes, QStringList{QStringLiteral("txt")});
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("Chapter 2.txt already exists")))
            << boxes.lastText().toStdString();
        if (answer == tw::ui::IDYES) {
            EXPECT_EQ(twtest::readFile(other), "Chapter one.");
        } else {
            EXPECT_EQ(twtest::readFile(other), chapter);
            EXPECT_EQ(twtest::readFile(otherMeta), markers);
        }
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Texts/Chapter 2"))));
    }
}

// Export As under a ".txt" name that is free while a ".meta" of that name is
// there (another text's side file, which the save dialog does not ask about):
// the writer is asked first, No first. No exports the text without its side
// file and says so; Yes replaces it with this text's.
TEST_F(ManuscriptViewTest, ExportAsksBeforeReplacingASideFileWithoutItsText)
{
    const std::string otherMeta = "the markers of another text";
    OpenView view = open(write("Chapter one.", QStringLiteral("Texts/Chapter 1.txt")));
    select(*view, 0, 7);
    view->SetMarker(10);
    const QString copy = dir.file(QStringLiteral("Out/Copy.txt"));
    for (const int answer : {int(tw::ui::IDNO), int(tw::ui::IDYES)}) {
        SCOPED_TRACE(answer == tw::ui::IDYES ? "replace" : "keep");
        QFile::remove(copy);
        const QString meta = dir.write(QStringLiteral("Out/Copy.meta"), otherMeta);
        SaveDialogAnswer dialog(copy);
        twtest::MessageBoxRecorder boxes({answer});
        EXPECT_TRUE(view->ExportDocument());
        EXPECT_EQ(twtest::readFile(copy), "Chapter one.");
        ASSERT_EQ(boxes.requests().size(), answer == tw::ui::IDNO ? 2u : 1u);
        const tw::ui::MessageBoxRequest& asked = boxes.requests().front();
        EXPECT_TRUE(asked.text.contains(meta)) << asked.text.toStdString();
        EXPECT_EQ(asked.type & 0x0F, unsigned(tw::ui::MB_YESNO));
        EXPECT_TRUE(asked.type & tw::ui::MB_DEFBUTTON2);
        if (answer == tw::ui::IDNO) {
            EXPECT_EQ(twtest::readFile(meta), otherMeta);
            EXPECT_TRUE(boxes.lastText().contains(copy) && boxes.lastText().contains("were not"))
                << boxes.lastText().toStdString();
        } else {
            EXPECT_TRUE(twtest::readFile(meta).starts_with(std::string_view("\x5C\xAC\x00\x00", 4)));
        }
    }
}

// Export As onto another chapter of the project replaces its text and its
// side file: one question names it first, No first; No writes neither.
TEST_F(ManuscriptViewTest, ExportOntoAnotherChapterOfTheProjectAsksOnceNamingIt)
{
    edtest::ExportProject book;
    book.folder(QStringLiteral("Manuscript"), 2, QStringLiteral("Texts"));
    book.document(QStringLiteral("Harbour"), "Harbour text.");
    book.document(QStringLiteral("Storm"), "Storm text.");
    host.project = &book.project;
    const ProjectItemArray& items = book.project.m_Items;
    const QString harbour = book.project.ExistingItemPath(items.GetAt(1)->id);
    const QString storm = book.project.ExistingItemPath(items.GetAt(2)->id);
    const QString stormMeta = storm.left(storm.lastIndexOf(u'.')) + QStringLiteral(".meta");
    OpenView view = open(harbour);
    for (const int answer : {int(tw::ui::IDNO), int(tw::ui::IDYES)}) {
        SCOPED_TRACE(answer == tw::ui::IDYES ? "replace" : "keep");
        ASSERT_TRUE(tw::saveFileAtomic(storm, "Storm text."));
        ASSERT_TRUE(tw::saveFileAtomic(stormMeta, "the storm's tags"));
        SaveDialogAnswer dialog(storm);
        twtest::MessageBoxRecorder boxes({answer});
        EXPECT_EQ(view->ExportDocument(), answer == tw::ui::IDYES);
        ASSERT_EQ(boxes.requests().size(), 1u);
        const tw::ui::MessageBoxRequest& asked = boxes.requests().front();
        EXPECT_TRUE(asked.text.contains("\"Storm\"") && asked.text.contains(storm) && asked.text.contains(stormMeta))
            << asked.text.toStdString();
        EXPECT_TRUE(asked.type & tw::ui::MB_DEFBUTTON2);
        EXPECT_EQ(twtest::readFile(storm), answer == tw::ui::IDYES ? "Harbour text." : "Storm text.");
        EXPECT_EQ(twtest::readFile(stormMeta) == "the storm's tags", answer == tw::ui::IDNO);
    }
}

TEST_F(ManuscriptViewTest, ExportWritesACopyAndKeepsTheDocument)
{
    ProjectModel project;
    ProjectItem* folder = project.m_Items.AddFolder(QStringLiteral("Texts"), 1, QStringLiteral("Texts"), 2, 1);
    project.m_Items.AddDocument(folder, QStringLiteral("Plot: notes"), 2, QStringLiteral("Texts"),
                                QStringLiteral("Scene.txt"), 2);
    host.project = &project;
    const QString file = write("Plot text.");
    auto view = open(file);
    EXPECT_EQ(view->GetDocument()->GetTitle(), "Plot: notes");
    select(*view, 0, 4);
    view->SetMarker(13);

    const QString target = dir.file(QStringLiteral("Exported/Plot.txt"));
    QDir().mkpath(dir.file(QStringLiteral("Exported")));
    {
        SaveDialogAnswer answer(target);
        view->OnCommand(CQuorvelWriterDoc::ID_FILE_SAVE_AS);
        ASSERT_EQ(answer.offered.size(), 1);
        EXPECT_EQ(QFileInfo(answer.offered[0]).fileName(), "Plot");
    }
    EXPECT_EQ(twtest::readFile(target), "Plot text.");
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Exported/Plot.meta"))));
    EXPECT_EQ(view->DocumentPath(), file);
    EXPECT_TRUE(view->IsModified());

    // The document still saves to its own file.
    sci(*view, S::SCI_APPENDTEXT, 1, reinterpret_cast<long>("!"));
    EXPECT_TRUE(view->SaveModified());
    EXPECT_EQ(twtest::readFile(file), "Plot text.!");
    EXPECT_EQ(twtest::readFile(target), "Plot text.");
}

TEST_F(ManuscriptViewTest, ReopenTakesAnotherFileOrKeepsTheOldOne)
{
    const QString first = write("First text.", QStringLiteral("Texts/One.txt"));
    const QString second = write("Second text.", QStringLiteral("Texts/Two.txt"));
    auto view = open(first);
    sci(*view, S::SCI_APPENDTEXT, 1, reinterpret_cast<long>("!"));
    select(*view, 0, 5);
    view->SetMarker(10);
    ASSERT_TRUE(view->ReopenDocument(second));
    EXPECT_EQ(twtest::readFile(first), "First text.!");   // saved first
    EXPECT_EQ(text(*view), "Second text.");
    EXPECT_EQ(view->DocumentPath(), second);
    EXPECT_TRUE(markers(*view).empty());

    // A file that cannot be read leaves the view as it was.
    twtest::MessageBoxRecorder boxes;
    EXPECT_FALSE(view->ReopenDocument(dir.file(QStringLiteral("Texts/Missing.txt"))));
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(text(*view), "Second text.");
    EXPECT_EQ(view->DocumentPath(), second);
}

TEST_F(ManuscriptViewTest, TitleAndLinkedTagsFollowTheProject)
{
    ProjectModel project;
    ProjectItem* folder = project.m_Items.AddFolder(QStringLiteral("Archive"), 1, QStringLiteral("Archive"), 2, 1);
    project.m_Items.AddDocument(folder, QStringLiteral("Old draft"), 2, QStringLiteral("Archive"),
                                QStringLiteral("Scene.txt"), 2);
    project.m_Items.SetItemMarkers(QStringLiteral("Archive"), QStringLiteral("Scene.txt"), 250, 9);
    host.project = &project;
    host.links.AddItem(QStringLiteral("Renamed"), 0x123456, 12, 555, 4);
    const QString file = write("Old text.", QStringLiteral("Archive/Scene.txt"));
    {
        auto view = open(file);
        view->GetDocument()->m_Tags.AddItem(QStringLiteral("Stale name"), 0xE0E0E0, 2, 555, 0);
        view->GetDocument()->m_Tags.AddItem(QStringLiteral("Plain"), 0xE0E0E0, 0, 0, 0);
    }
    auto view = open(file);
    const CTextEditroTopBar& bar = *view->TopBar();
    EXPECT_EQ(bar.m_TitleEdit->text(), "Old draft");
    EXPECT_EQ(bar.m_DocIcon->m_nState, 1);   // archived
    EXPECT_EQ(bar.m_RevisionCounter->m_nValue, 99);
    EXPECT_EQ(bar.m_ColorTagCounter->m_nValue, 6);
    EXPECT_EQ(bar.TagList(), &view->GetDocument()->m_Tags);
    // The forced build after opening renames the linked tag.
    ASSERT_EQ(view->GetDocument()->m_Tags.GetSize(), 2);
    EXPECT_EQ(view->GetDocument()->m_Tags.items[0].text, "Renamed");
    EXPECT_EQ(view->GetDocument()->m_Tags.items[1].text, "Plain");

    // Activation rebuilds only when the project changed.
    const int builds = host.builds;
    host.links.items[0].text = QStringLiteral("Again");
    view->OnActivateView(true);
    EXPECT_EQ(host.builds, builds + 1);
    EXPECT_EQ(view->GetDocument()->m_Tags.items[0].text, "Renamed");
    host.linkStamp = 2;
    view->OnActivateView(true);
    EXPECT_EQ(view->GetDocument()->m_Tags.items[0].text, "Again");
}

TEST_F(ManuscriptViewTest, GoingToAPositionWrapsTheScreenNotTheWholeText)
{
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "It was a truth universally acknowledged that a single man in possession of a good fortune must be "
                "in want of a wife, however little known the feelings or views of such a man may be.\n";
    auto view = open(std::string("A short note."));
    view->resize(600, 400);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(view->ReopenDocument(write(text, QStringLiteral("Texts/Long.txt"))));
    const int near = int(text.size()) - 300;
    view->GoToPosition(near);
    // The lines between the top and the caret are wrapped in idle steps, not
    // all at once (a line not wrapped yet takes one display line).
    const auto height = [&](unsigned long line) {
        return sci(*view, S::SCI_VISIBLEFROMDOCLINE, line + 1) - sci(*view, S::SCI_VISIBLEFROMDOCLINE, line);
    };
    EXPECT_EQ(height(200), 1);
    // The caret's line comes on the screen.
    const auto caretOnScreen = [&] {
        const long shown = sci(*view, S::SCI_VISIBLEFROMDOCLINE,
                               static_cast<unsigned long>(sci(*view, S::SCI_LINEFROMPOSITION, near)));
        const long top = sci(*view, S::SCI_GETFIRSTVISIBLELINE);
        return shown >= top && shown < top + sci(*view, S::SCI_LINESONSCREEN);
    };
    EXPECT_TRUE(caretOnScreen());
    // And stays there while the lines above it are wrapped.
    TW_WAIT_TRUE(height(0) > 1 && height(200) > 1);
    EXPECT_TRUE(caretOnScreen());
    EXPECT_EQ(view->GetCaretPosition(), near);
}

TEST_F(ManuscriptViewTest, TheHighlightingWalkWaitsBehindAnotherTab)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "The harbour was cold, and the gulls were loud over the boats. ";
    QTabWidget window;
    OpenView front(new CQuorvelWriterView(2));
    OpenView behind(new CQuorvelWriterView(2));
    window.addTab(front.get(), QStringLiteral("Front"));
    window.addTab(behind.get(), QStringLiteral("Behind"));
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(front->OpenDocument(write(text, QStringLiteral("Texts/Front.txt"))));
    ASSERT_TRUE(behind->OpenDocument(write(text, QStringLiteral("Texts/Behind.txt"))));
    ASSERT_TRUE(front->IsHighlighting());
    ASSERT_TRUE(behind->IsHighlighting());
    // The same walk in front reaches the end; behind, it has not begun.
    ASSERT_TRUE(highlighted(*front));
    EXPECT_TRUE(behind->IsHighlighting());
    window.setCurrentIndex(1);
    EXPECT_TRUE(highlighted(*behind));
}

namespace {

// Types the text into the editor as keys ('\n' is the Return key).
void typeKeys(CQuorvelWriterView& view, const QString& keys)
{
    for (const QChar c : keys) {
        if (c == u'\n')
            QTest::keyClick(view.GetCtrl(), Qt::Key_Return);
        else if (c.unicode() < 128)
            QTest::keyClicks(view.GetCtrl(), QString(c));
        else
            for (const auto action : {QTest::Press, QTest::Release})
                QTest::sendKeyEvent(action, view.GetCtrl(), Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
    }
}

// The texts one Undo after another gives, down to where typing began.
std::vector<std::string> undoSteps(CQuorvelWriterView& view)
{
    std::vector<std::string> steps;
    while (sci(view, S::SCI_CANUNDO) && steps.size() < 50) {
        QTest::keyClick(view.GetCtrl(), Qt::Key_Z, Qt::ControlModifier);
        steps.push_back(text(view));
    }
    return steps;
}

// A novel's worth of text (well over what is read on a worker), each line
// ending as given.
std::string longText(const char* lineEnd)
{
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += "Chapter " + std::to_string(i) + ". The harbour was cold, and the gulls were loud over the boats."
                + lineEnd;
    return text;
}

// The side file of a text: the caret, two markers, a bookmark and a count.
std::string sideFile(int caret)
{
    CQuorvelWriterDoc doc;
    doc.m_CaretPos = caret;
    doc.m_MarkerStarts = {10, caret};
    doc.m_MarkerEnds = {20, caret + 5};
    doc.m_MarkerKinds = {10, 12};
    doc.m_BookmarkLines = {3};
    doc.m_WordCount = 4321;
    tw::ArchiveWriter ar;
    doc.SerializeMeta(ar);
    return ar.take();
}

} // namespace

TEST_F(ManuscriptViewTest, TypingIsTakenBackAWordOrALineAtATime)
{
    const struct {
        const char* before;
        const char* typed;
        std::vector<std::string> undone;
    } cases[] = {
        {"", "The tide came in.\nShe waited.",
         {"The tide came in.\nShe ", "The tide came in.\n", "The tide came in.", "The tide came ", "The tide ",
          "The ", ""}},
        {"", "\xE2\x80\x9C" "Don't,\xE2\x80\x9D she said.\n\n",
         {"\xE2\x80\x9C" "Don't,\xE2\x80\x9D she said.\n", "\xE2\x80\x9C" "Don't,\xE2\x80\x9D she said.",
          "\xE2\x80\x9C" "Don't,\xE2\x80\x9D she ", "\xE2\x80\x9C" "Don't,\xE2\x80\x9D ", "\xE2\x80\x9C", ""}},
        // Unspaced writing: a sentence at a time.
        {"", "\xE6\xBD\xAE\xE6\x9D\xA5\xE4\xBA\x86\xE3\x80\x82\xE5\xA5\xB9\xE7\xAD\x89\xE7\x9D\x80",
         {"\xE6\xBD\xAE\xE6\x9D\xA5\xE4\xBA\x86\xE3\x80\x82", ""}},
        // Typing on at the end of a saved chapter leaves the chapter alone.
        {"Chapter one.", " It rained", {"Chapter one. It ", "Chapter one. ", "Chapter one."}},
    };
    for (const auto& c : cases) {
        auto view = open(write(c.before));
        view->GetCtrl()->setFocus();
        select(*view, int(std::string(c.before).size()), int(std::string(c.before).size()));
        typeKeys(*view, QString::fromUtf8(c.typed));
        const std::string typed = std::string(c.before) + c.typed;
        EXPECT_EQ(text(*view), typed);
        EXPECT_EQ(undoSteps(*view), c.undone) << c.typed;
        // Redo brings every step back, in order.
        while (sci(*view, S::SCI_CANREDO))
            QTest::keyClick(view->GetCtrl(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(text(*view), typed);
    }
}

TEST_F(ManuscriptViewTest, APauseInTypingStartsAnUndoStep)
{
    auto view = open(std::string());
    typeKeys(*view, QStringLiteral("abc"));
    now += CQuorvelWriterCtrl::kTypingPauseMs;
    typeKeys(*view, QStringLiteral("def"));
    // Typing on after an Undo keeps everything before it.
    QTest::keyClick(view->GetCtrl(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(*view), "abc");
    typeKeys(*view, QStringLiteral("x"));
    EXPECT_EQ(text(*view), "abcx");
}

// A word a panel types in, or a smart tag's text, is an undo step of its own:
// one Undo takes it back and keeps the typing before it.
TEST_F(ManuscriptViewTest, AnInsertedWordIsAnUndoStepOfItsOwn)
{
    const std::function<void(CQuorvelWriterView&)> inserts[] = {
        [](CQuorvelWriterView& v) { v.InsertWord(QStringLiteral("sat"), 3); },
        [](CQuorvelWriterView& v) { v.InsertTextAtCaret(QStringLiteral(" sat")); },
    };
    for (const auto& insert : inserts) {
        auto view = open(std::string());
        typeKeys(*view, QStringLiteral("The cat"));
        insert(*view);
        EXPECT_NE(text(*view), "The cat");
        QTest::keyClick(view->GetCtrl(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(*view), "The cat");
    }
}

// Removing markers or a bookmark is one undo step: Undo gives them back, Redo
// takes them again, the text's own steps stay in order around it, and what
// Undo gave back is saved with the chapter.
TEST_F(ManuscriptViewTest, RemovedMarkersAndBookmarksComeBackWithUndo)
{
    const std::vector<Marker> marked{{0, 10, 10}, {6, 16, 12}};
    const struct {
        const char* what;
        std::function<void(CQuorvelWriterView&)> remove;
    } removals[] = {
        {"remove markers", [](CQuorvelWriterView& v) {
             select(v, 4, 14);
             v.OnCommand(CQuorvelWriterView::ID_REMOVE_MARKER);
         }},
        {"delete bookmark", [](CQuorvelWriterView& v) {
             v.GoToPosition(26);
             v.OnCommand(CQuorvelWriterView::ID_DELETE_BOOKMARK);
         }},
        {"toggle bookmark off", [](CQuorvelWriterView& v) {
             v.GoToPosition(26);
             v.OnCommand(CQuorvelWriterView::ID_TOGGLE_BOOKMARK);
         }},
    };
    for (const auto& r : removals) {
        const QString file = write("Alpha beta gamma delta.\nEpsilon zeta.\nEta theta.\n",
                                   QStringLiteral("Texts/%1.txt").arg(QString::fromUtf8(r.what)));
        {
            auto view = open(file);
            select(*view, 0, 10);
            view->OnCommand(CQuorvelWriterView::ID_MARK_REWRITE);
            select(*view, 6, 16);
            view->OnCommand(CQuorvelWriterView::ID_MARK_CLARIFY);
            view->GoToPosition(26);   // line 1
            view->OnCommand(CQuorvelWriterView::ID_TOGGLE_BOOKMARK);
            ASSERT_TRUE(view->SaveDocument());
        }
        auto view = open(file);
        view->GetCtrl()->setFocus();
        // Typed text before the removal keeps its own step.
        EXPECT_EQ(bookmarks(*view), std::vector<int32_t>{1}) << r.what;
        select(*view, 48, 48);
        typeKeys(*view, QStringLiteral(" Iota"));
        r.remove(*view);
        EXPECT_NE(std::pair(markers(*view), bookmarks(*view)), std::pair(marked, std::vector<int32_t>{1})) << r.what;
        QTest::keyClick(view->GetCtrl(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(markers(*view), marked) << r.what;
        EXPECT_EQ(bookmarks(*view), std::vector<int32_t>{1}) << r.what;
        EXPECT_EQ(text(*view), "Alpha beta gamma delta.\nEpsilon zeta.\nEta theta. Iota\n") << r.what;
        QTest::keyClick(view->GetCtrl(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_NE(std::pair(markers(*view), bookmarks(*view)), std::pair(marked, std::vector<int32_t>{1})) << r.what;
        QTest::keyClick(view->GetCtrl(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(view->GetDocument()->IsModified()) << r.what;
        ASSERT_TRUE(view->SaveDocument()) << r.what;
        view.reset();
        view = open(file);
        EXPECT_EQ(markers(*view), marked) << r.what;
        EXPECT_EQ(bookmarks(*view), std::vector<int32_t>{1}) << r.what;
    }
}

// Adding markers or a bookmark is one undo step too: the next Undo takes it
// back, and not the word typed before it; Redo puts it there again. Marking
// what is marked already changes nothing and takes no step.
TEST_F(ManuscriptViewTest, AddedMarkersAndBookmarksGoWithUndo)
{
    const std::string typed = "Alpha beta gamma delta.\nEpsilon zeta.\nEta theta. Iota\n";
    const struct {
        const char* what;
        std::function<void(CQuorvelWriterView&)> add;
        std::vector<Marker> markers;
        std::vector<int32_t> bookmarks;
    } additions[] = {
        {"mark", [](CQuorvelWriterView& v) {
             select(v, 0, 10);
             v.OnCommand(CQuorvelWriterView::ID_MARK_REWRITE);
         }, {{0, 10, 10}}, {}},
        {"mark, then mark the same again", [](CQuorvelWriterView& v) {
             select(v, 0, 10);
             v.OnCommand(CQuorvelWriterView::ID_MARK_REWRITE);
             select(v, 2, 8);
             v.OnCommand(CQuorvelWriterView::ID_MARK_REWRITE);
         }, {{0, 10, 10}}, {}},
        {"mark across a marked part", [](CQuorvelWriterView& v) {
             select(v, 6, 10);
             v.OnCommand(CQuorvelWriterView::ID_MARK_REWRITE);
             select(v, 0, 16);
             v.OnCommand(CQuorvelWriterView::ID_MARK_REWRITE);
         }, {{0, 16, 10}}, {}},
        {"toggle bookmark on", [](CQuorvelWriterView& v) {
             v.GoToPosition(26);
             v.OnCommand(CQuorvelWriterView::ID_TOGGLE_BOOKMARK);
         }, {}, {1}},
    };
    for (const auto& a : additions) {
        SCOPED_TRACE(a.what);
        auto view = open(write("Alpha beta gamma delta.\nEpsilon zeta.\nEta theta.\n",
                               QStringLiteral("Texts/%1.txt").arg(QString::fromUtf8(a.what))));
        view->GetCtrl()->setFocus();
        select(*view, 48, 48);
        typeKeys(*view, QStringLiteral(" Iota"));
        a.add(*view);
        EXPECT_EQ(markers(*view), a.markers);
        EXPECT_EQ(bookmarks(*view), a.bookmarks);
        QTest::keyClick(view->GetCtrl(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(*view), typed);
        if (std::string(a.what) == "mark across a marked part")
            EXPECT_EQ(markers(*view), (std::vector<Marker>{{6, 10, 10}}));
        else
            EXPECT_TRUE(markers(*view).empty());
        EXPECT_TRUE(bookmarks(*view).empty());
        QTest::keyClick(view->GetCtrl(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(markers(*view), a.markers);
        EXPECT_EQ(bookmarks(*view), a.bookmarks);
        EXPECT_EQ(text(*view), typed);
    }
}

// A printed chapter has the margins of "Print Setup" (about 25 mm when none
// were chosen, never the printer's few millimetres), and the markers' screen
// styles are back once the page is printed.
TEST_F(ManuscriptViewTest, PrintingTakesThePageSetupMargins)
{
    auto view = open(std::string("Alpha beta gamma delta.\nEpsilon zeta.\n"));
    select(*view, 0, 10);
    view->OnCommand(CQuorvelWriterView::ID_MARK_REWRITE);
    std::vector<long> screenStyles;
    for (int indicator = 10; indicator <= 14; ++indicator)
        screenStyles.push_back(sci(*view, S::SCI_INDICGETSTYLE, indicator));
    const struct { const char* name; int stored; double mm; } cases[] = {
        {"none chosen", -1, 25.0},
        {"half an inch chosen", 500, 12.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : {"LeftMargin", "TopMargin", "RightMargin", "BottomMargin"}) {
            if (c.stored < 0)
                tw::Settings::remove(QStringLiteral("PageSetup"), QString::fromLatin1(key));
            else
                tw::Settings::setInt(QStringLiteral("PageSetup"), QString::fromLatin1(key), c.stored);
        }
        const QString pdf = dir.file(QStringLiteral("chapter.pdf"));
        QMarginsF margins;
        assistants::setModalHook([&](QDialog& d) {
            QPrinter* printer = static_cast<QPrintDialog&>(d).printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            margins = printer->pageLayout().margins(QPageLayout::Millimeter);
            return int(QDialog::Accepted);
        });
        view->Print();
        assistants::setModalHook({});
        for (double side : {margins.left(), margins.top(), margins.right(), margins.bottom()})
            EXPECT_NEAR(side, c.mm, 0.3);
        EXPECT_GT(QFileInfo(pdf).size(), 0);
        for (int indicator = 10; indicator <= 14; ++indicator)
            EXPECT_EQ(sci(*view, S::SCI_INDICGETSTYLE, indicator), screenStyles[size_t(indicator - 10)]);
    }
}

// A long text is read on a worker: the view takes it whole at a later turn,
// byte for byte, with what its side file holds, unmodified and with no undo
// step; asking for the text, or the writer's key, takes it at once, and
// another file opened meanwhile wins.
TEST_F(ManuscriptViewTest, ALongTextComesInWholeFromAWorker)
{
    enum class Meanwhile { Nothing, AskForTheText, TypeAKey, OpenAnotherFile };
    const struct {
        const char* lineEnd;
        bool caretNearTheEnd;
        Meanwhile meanwhile;
    } cases[] = {
        {"\n", false, Meanwhile::Nothing},
        {"\r\n", true, Meanwhile::Nothing},
        {"\n", true, Meanwhile::AskForTheText},
        {"\n", true, Meanwhile::TypeAKey},
        {"\n", false, Meanwhile::OpenAnotherFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lineEnd == std::string("\n") ? "LF" : "CRLF") + " case "
                     + std::to_string(int(c.meanwhile)));
        const std::string text = longText(c.lineEnd);
        const int caret = c.caretNearTheEnd ? int(text.size() / 10 * 9) : 0;
        const QString file = write(text, QStringLiteral("Texts/Novel.txt"));
        dir.write(QStringLiteral("Texts/Novel.meta"), sideFile(caret));
        OpenView view(new CQuorvelWriterView(2));
        view->resize(600, 400);
        view->show();
        ASSERT_TRUE(view->OpenDocument(file));
        ASSERT_TRUE(view->IsLoading());
        std::string expected = text;
        switch (c.meanwhile) {
        case Meanwhile::Nothing:
            TW_WAIT_TRUE(!view->IsLoading());
            break;
        case Meanwhile::AskForTheText:
            break;   // TextBytes below
        case Meanwhile::TypeAKey:
            view->GetCtrl()->setFocus();
            QTest::keyClick(view->GetCtrl(), Qt::Key_X);
            EXPECT_FALSE(view->IsLoading());
            expected.insert(size_t(caret), "x");
            break;
        case Meanwhile::OpenAnotherFile:
            ASSERT_TRUE(view->ReopenDocument(write(std::string("A short note."), QStringLiteral("Texts/Note.txt"))));
            expected = "A short note.";
            QTest::qWait(300);
            break;
        }
        EXPECT_EQ(std::string(view->TextBytes()), expected);
        EXPECT_FALSE(view->IsLoading());
        if (c.meanwhile == Meanwhile::OpenAnotherFile)
            continue;
        EXPECT_EQ(view->IsModified(), c.meanwhile == Meanwhile::TypeAKey);
        EXPECT_EQ(sci(*view, S::SCI_CANUNDO), c.meanwhile == Meanwhile::TypeAKey ? 1 : 0);
        EXPECT_EQ(sci(*view, S::SCI_GETEOLMODE), c.lineEnd == std::string("\n") ? S::SC_EOL_LF : S::SC_EOL_CRLF);
        EXPECT_EQ(sci(*view, S::SCI_GETCODEPAGE), S::SC_CP_UTF8);
        EXPECT_EQ(view->GetCaretPosition(), caret + (c.meanwhile == Meanwhile::TypeAKey ? 1 : 0));
        std::vector<int32_t> starts, ends, kinds, lines;
        view->CollectMarkers(10, starts, ends, kinds);
        view->CollectMarkers(12, starts, ends, kinds);
        view->CollectBookmarks(lines);
        if (c.meanwhile != Meanwhile::TypeAKey) {
            EXPECT_EQ(starts, (std::vector<int32_t>{10, caret}));
            EXPECT_EQ(ends, (std::vector<int32_t>{20, caret + 5}));
        }
        EXPECT_EQ(lines, (std::vector<int32_t>{3}));
    }
}

namespace {

// Runs the event loop until the view's long text came in or was found unreadable.
void waitForTheText(CQuorvelWriterView& view)
{
    while (view.IsLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A view on the screen.
OpenView shownView()
{
    OpenView view(new CQuorvelWriterView(2));
    view->resize(600, 400);
    view->show();
    return view;
}

// Opens the long text at file into the view while every read of it fails.
void openWhileUnreadable(CQuorvelWriterView& view, const QString& file)
{
    const twtest::FailingReads failing(file);
    ASSERT_TRUE(view.OpenDocument(file));
    waitForTheText(view);
}

} // namespace

// A long chapter whose read fails (an I/O error) stays open and empty, and is
// never written over: not by a zoom and a close, not by Save, Save All or a
// close with no change at all (which would write its side file, with the
// markers and bookmarks, from the empty editor); and a zoom is no change.
TEST_F(ManuscriptViewTest, AChapterThatCouldNotBeReadIsNeverWrittenOver)
{
    const std::string novel = longText("\n");
    const std::string side = sideFile(1000);
    const struct {
        const char* what;
        std::function<void(CQuorvelWriterView&)> after;
        bool (CQuorvelWriterView::*save)();
    } cases[] = {
        {"the wheel zooms, the tab closes", [](CQuorvelWriterView& v) { sci(v, S::SCI_SETZOOM, 3); },
         &CQuorvelWriterView::SaveBeforeClose},
        {"Zoom In, Save All", [](CQuorvelWriterView& v) { v.OnCommand(CQuorvelWriterView::ID_ZOOM_IN); },
         &CQuorvelWriterView::SaveModified},
        {"Zoom Reset, Save", [](CQuorvelWriterView& v) { v.OnCommand(CQuorvelWriterView::ID_ZOOM_RESET); },
         &CQuorvelWriterView::SaveDocument},
        {"nothing, the tab closes", [](CQuorvelWriterView&) {}, &CQuorvelWriterView::SaveBeforeClose},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = write(novel, QStringLiteral("Texts/Novel.txt"));
        const QString meta = dir.write(QStringLiteral("Texts/Novel.meta"), side);
        twtest::MessageBoxRecorder boxes;
        OpenView view(new CQuorvelWriterView(2));
        view->resize(600, 400);
        view->show();
        {
            const twtest::FailingReads failing(file);
            ASSERT_TRUE(view->OpenDocument(file));
            waitForTheText(*view);
            EXPECT_GT(failing.Failed(), 0);
        }
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("could not be opened")) << boxes.lastText().toStdString();
        EXPECT_EQ(text(*view), "");
        c.after(*view);
        EXPECT_FALSE(view->IsModified());
        ((*view).*c.save)();
        view.reset();
        EXPECT_EQ(twtest::readFile(file), novel);
        EXPECT_EQ(twtest::readFile(meta), side);
    }
}

// A tab reused for a long chapter whose read fails holds that chapter's place
// and none of its text: typing is refused, and nothing is written over it, nor
// over the chapter the tab showed before.
TEST_F(ManuscriptViewTest, AReusedTabWhoseNewChapterCouldNotBeReadWritesOverNeither)
{
    const QString first = write("First text.", QStringLiteral("Texts/One.txt"));
    const std::string novel = longText("\n");
    const QString second = write(novel, QStringLiteral("Texts/Novel.txt"));
    twtest::MessageBoxRecorder boxes;
    OpenView view = open(first);
    view->resize(600, 400);
    view->show();
    {
        const twtest::FailingReads failing(second);
        ASSERT_TRUE(view->ReopenDocument(second));
        waitForTheText(*view);
    }
    EXPECT_EQ(view->DocumentPath(), second);
    view->GetCtrl()->setFocus();
    QTest::keyClicks(view->GetCtrl(), "typed");
    EXPECT_EQ(text(*view), "");
    view->OnCommand(CQuorvelWriterView::ID_ZOOM_IN);
    view->OnCommand(CQuorvelWriterView::ID_HIGHLIGHT_ADVERBS);
    view->SaveModified();
    view->SaveDocument();
    view.reset();
    EXPECT_EQ(twtest::readFile(first), "First text.");
    EXPECT_EQ(twtest::readFile(second), novel);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Texts/Novel.meta"))));
}

// A long chapter whose read fails says so in its tab at once, in a line over
// the editor; the first key typed into it hears why it is not taken, once.
// A file read whole into the tab takes the line away.
TEST_F(ManuscriptViewTest, AChapterThatCouldNotBeReadSaysSoInItsTab)
{
    const QString file = write(longText("\n"), QStringLiteral("Texts/Novel.txt"));
    twtest::MessageBoxRecorder boxes;
    OpenView view = shownView();
    EXPECT_FALSE(view->ReadFailedBanner()->isVisible());
    ASSERT_NO_FATAL_FAILURE(openWhileUnreadable(*view, file));
    ASSERT_EQ(boxes.requests().size(), 1u);   // the read's own report
    EXPECT_TRUE(view->ReadFailed());
    const QLabel* banner = view->ReadFailedBanner();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->text().contains("could not be read") && banner->text().contains(file))
        << banner->text().toStdString();
    EXPECT_EQ(view->GetCtrl()->geometry().top(), banner->geometry().bottom() + 1);

    view->GetCtrl()->setFocus();
    QTest::keyClicks(view->GetCtrl(), "typed");
    EXPECT_EQ(text(*view), "");
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_FALSE(boxes.requests().back().background);   // it answers the key: Return closes it
    EXPECT_TRUE(boxes.lastText().contains("Nothing can be typed here") && boxes.lastText().contains(file))
        << boxes.lastText().toStdString();
    QTest::keyClicks(view->GetCtrl(), "more");
    EXPECT_EQ(boxes.requests().size(), 2u);

    ASSERT_TRUE(view->ReopenDocument(write("A short note.", QStringLiteral("Texts/Note.txt"))));
    EXPECT_FALSE(view->ReadFailed());
    EXPECT_FALSE(view->ReadFailedBanner()->isVisible());
    EXPECT_EQ(view->GetCtrl()->geometry().top(), view->Metrics().TopBarHeight());
}

// Keys typed fast into a long chapter whose text is still on its way: the
// first one takes the text, whose read fails; the read's report answers that
// key, and no second box follows it, for that key or the next ones.
TEST_F(ManuscriptViewTest, KeysTypedBeforeAFailedReadCameHearOfItOnce)
{
    const QString file = write(longText("\n"), QStringLiteral("Texts/Novel.txt"));
    twtest::MessageBoxRecorder boxes;
    OpenView view = shownView();
    {
        const twtest::FailingReads failing(file);
        ASSERT_TRUE(view->OpenDocument(file));
        ASSERT_TRUE(view->IsLoading());
        view->GetCtrl()->setFocus();
        QTest::keyClicks(view->GetCtrl(), "typed");
    }
    EXPECT_TRUE(view->ReadFailed());
    EXPECT_EQ(text(*view), "");
    QTest::keyClicks(view->GetCtrl(), "more");
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_FALSE(boxes.requests().front().background);
    EXPECT_TRUE(boxes.lastText().contains("could not be opened")) << boxes.lastText().toStdString();
}

// A long chapter opened on its way to a menu (a right click in the Folders
// tree) whose read fails while the menu is open: the report waits for the
// menu to close instead of taking it down.
TEST_F(ManuscriptViewTest, AFailedReadIsReportedOnceTheOpenMenuHasClosed)
{
    const QString file = write(longText("\n"), QStringLiteral("Texts/Novel.txt"));
    twtest::MessageBoxRecorder boxes;
    OpenView view = shownView();
    QMenu menu;
    menu.addAction(QStringLiteral("Rename"));
    menu.popup(view->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(controls_test::waitUntil([&] { return QApplication::activePopupWidget() == &menu; }));
    ASSERT_NO_FATAL_FAILURE(openWhileUnreadable(*view, file));
    EXPECT_TRUE(view->ReadFailed());
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(boxes.requests().empty());
    menu.hide();
    ASSERT_TRUE(controls_test::waitUntil([&] { return !boxes.requests().empty(); }));
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains("could not be opened")) << boxes.lastText().toStdString();
}

// The walk of the highlighting over the whole text gives way while the
// editing component wraps the lines off the screen in idle steps (a step of
// each in one turn of the event loop kept the window from answering for
// both), and goes on to the end once they are wrapped.
TEST_F(ManuscriptViewTest, TheHighlightingWalkGivesWayWhileTheLinesAreWrapped)
{
    const std::string novel = twtest::longParagraphs(600u << 10);
    OpenView view = shownView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(view->OpenDocument(write(novel, QStringLiteral("Texts/Novel.txt"))));
    waitForTheText(*view);
    ASSERT_TRUE(view->IsHighlighting());
    const CQuorvelWriterCtrl* ctrl = view->GetCtrl();
    int turnsWrapping = 0;
    while (view->IsHighlighting()) {
        const int walked = view->Style().DocumentPosition();
        const bool wrapping = ctrl->WrapsInIdleSteps();
        QCoreApplication::processEvents();
        if (wrapping && ctrl->WrapsInIdleSteps()) {
            ++turnsWrapping;
            ASSERT_EQ(view->Style().DocumentPosition(), walked) << "a turn of the event loop walked while wrapping";
        }
    }
    EXPECT_GT(turnsWrapping, 0);
    // Wrapped whole: the last paragraph (before two line ends) takes more
    // than one line on the screen.
    const long last = sci(*view, S::SCI_GETLINECOUNT) - 3;
    EXPECT_GT(sci(*view, S::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(last + 1))
                  - sci(*view, S::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(last)),
              1);
    EXPECT_FALSE(ctrl->WrapsInIdleSteps());
}
