// Mouse and keyboard through QTest on the rich text window, alone and in a dialog.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "RichTextTestUtil.h"
#include "ai/TextRendererWnd.h"
#include "support/QtPrinters.h"

using richtest::cells;

namespace {

// Shows a small rich text window and feeds it the key and mouse events a user would cause, then
// reads the outcome back from the renderer inside it: its cells, caret, selection, undo count and
// menu. Input goes to the window, while starting states such as a caret, a selection or a lock are
// set on the renderer directly. Cell strings end in "$", the end marker, which takes an index of
// its own. The last test builds its own dialog instead of using the fixture, because it concerns
// keys that the window and its surroundings both want.
class RendererWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        wnd.resize(300, 200);
        r.SetMeasurer(std::make_unique<tw::FixedMeasurer>(8, 14));
        richtest::defineRoles(r);
        r.DefineStyle(9, tw::RGB(0, 128, 0), tw::RGB(255, 255, 255), true, 2, "Embedding");
        wnd.show();
        QApplication::setActiveWindow(&wnd);
        wnd.setFocus();
        // The layout is computed again once the measurer and the styles are in place, because
        // pointOf derives its click positions from it.
        wnd.Relayout();
    }

    // The middle of a cell, in window coordinates.
    QPoint pointOf(uint64_t i)
    {
        const tw::Cell c = r.CellAt(i);
        // Cell positions count from the top of the whole text, so the height of the lines scrolled
        // off above is taken away to get a point in the window.
        return {r.m_TextOrigin.x() + c.x + c.width / 2,
                r.m_TextOrigin.y() + c.y - int(r.FirstLine() * r.LineStep()) + 5};
    }

    void keys(const QString& text) { QTest::keyClicks(&wnd, text); }

    tw::TextRendererWnd wnd;
    // Bound to a member of wnd, so it has to stay declared after it: members are initialised in
    // order of declaration.
    tw::TextRenderer& r = wnd.m_Renderer;
};

} // namespace

TEST_F(RendererWindow, DeleteOnTheEndMarkerRecordsNothingAndBackspaceRemovesTheLastCharacter)
{
    keys("ab");
    ASSERT_EQ(cells(r), "ab$");
    // Taken after the typing, so the test does not depend on how many undo steps two typed letters
    // make.
    const size_t steps = r.UndoCount();
    QTest::keyClick(&wnd, Qt::Key_Delete);
    EXPECT_EQ(cells(r), "ab$");
    EXPECT_EQ(r.UndoCount(), steps);
    QTest::keyClick(&wnd, Qt::Key_Backspace);
    EXPECT_EQ(cells(r), "a$");
}

TEST_F(RendererWindow, HomeAndEndGoFurtherWhenPressedTwice)
{
    keys("abc");
    QTest::keyClick(&wnd, Qt::Key_Return);
    keys("def");
    // The cells are a b c, the break at 3, d e f and the end marker at 7. The caret starts on "e";
    // the first Home goes to the line's start at 4, the second to the start of the text.
    r.SetCaret(5);
    QTest::keyClick(&wnd, Qt::Key_Home);
    EXPECT_EQ(r.Caret(), 4u);
    QTest::keyClick(&wnd, Qt::Key_Home);
    EXPECT_EQ(r.Caret(), 0u);
    QTest::keyClick(&wnd, Qt::Key_End);
    EXPECT_EQ(r.Caret(), 3u);   // before the line break
    QTest::keyClick(&wnd, Qt::Key_End);
    EXPECT_EQ(r.Caret(), 7u);   // the end marker
    // From column 3 of the second line, Up lands on column 3 of the first, which is the break
    // itself.
    QTest::keyClick(&wnd, Qt::Key_Up);
    EXPECT_EQ(r.Caret(), 3u);
}

TEST_F(RendererWindow, TypingOverASelectionIsOneUndoStep)
{
    keys("abcdef");
    // Drops the steps made by the typing, so that the count of 1 below belongs to the replacement
    // alone.
    r.ClearUndoHistory();
    // The end is exclusive: cells 1 to 3, "bcd", are replaced, which leaves "axef".
    r.SetSelection(1, 4);
    keys("x");
    EXPECT_EQ(cells(r), "axef$");
    EXPECT_EQ(r.UndoCount(), 1u);
    QTest::keyClick(&wnd, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cells(r), "abcdef$");
    QTest::keyClick(&wnd, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(cells(r), "axef$");
}

TEST_F(RendererWindow, ShiftEnterInsertsAContinuationLineBreak)
{
    QTest::keyClick(&wnd, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&wnd, Qt::Key_Return);
    EXPECT_EQ(r.CellAt(0).style, tw::kContinuationStyle);
    EXPECT_EQ(r.CellAt(1).code, u'\n');
    // The plain Return comes right after a continuation break and must not take over its style.
    EXPECT_EQ(r.CellAt(1).style, 0);
}

TEST_F(RendererWindow, ShiftRightThreeTimesSelectsThreeCells)
{
    keys("abcdefgh");
    r.SetCaret(4);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&wnd, Qt::Key_Right, Qt::ShiftModifier);
    // Three steps from 4 cover cells 4, 5 and 6, so the exclusive end is 7.
    EXPECT_EQ(r.SelStart(), 4u);
    EXPECT_EQ(r.SelEnd(), 7u);
    QTest::keyClick(&wnd, Qt::Key_Left);
    EXPECT_FALSE(r.HasSelection());
}

TEST_F(RendererWindow, ClicksPlaceTheCaretAndDragsSelect)
{
    keys("hello world");
    QTest::mouseClick(&wnd, Qt::LeftButton, {}, pointOf(2));
    EXPECT_EQ(r.Caret(), 2u);
    QTest::mousePress(&wnd, Qt::LeftButton, {}, pointOf(0));
    // A move event has no button of its own; the left button is passed among the held ones, which
    // is what makes this a drag.
    QMouseEvent move(QEvent::MouseMove, pointOf(4), wnd.mapToGlobal(pointOf(4)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&wnd, &move);
    QTest::mouseRelease(&wnd, Qt::LeftButton, {}, pointOf(4));
    // The drag ends on cell 4, which stays outside the selection: cells 0 to 3 are "hell".
    EXPECT_EQ(r.GetSelectedText(), "hell");
    QTest::mouseDClick(&wnd, Qt::LeftButton, {}, pointOf(8));
    EXPECT_EQ(r.GetSelectedText(), "world");
}

TEST_F(RendererWindow, ARightClickBelowTheTextPutsTheCaretOnTheEndMarkerFirst)
{
    keys("one two");
    r.SetCaret(0);
    uint64_t caretAtMenu = 0;
    std::vector<tw::TextMenuItem> shown;
    // The handler takes the place of the popup menu: it notes the caret at the moment the menu is
    // asked for and returns a command as if the user had picked it.
    r.SetMenuHandler([&](QPoint, const std::vector<tw::TextMenuItem>& items) {
        caretAtMenu = r.Caret();
        shown = items;
        return int(tw::kCmdShowWhitespace);
    });
    const bool whitespace = r.m_bShowWhitespace;
    // The single line of text ends well above this point. The caret was put on 0 before, so
    // finding it on the last cell shows that the click moved it before the menu came.
    QTest::mouseClick(&wnd, Qt::RightButton, {}, QPoint(100, 150));
    EXPECT_EQ(caretAtMenu, r.CellCount() - 1);
    EXPECT_NE(r.m_bShowWhitespace, whitespace);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].text, "Add Tag");
    EXPECT_EQ(shown[0].submenu.size(), 3u);
    EXPECT_EQ(shown[1].text, "Add Function");
}

TEST_F(RendererWindow, ALockedRendererIgnoresEditsButSelectsAndOffersAGreyedMenu)
{
    keys("locked words");
    r.SetCaret(0);
    const size_t steps = r.UndoCount();
    r.m_bLocked = true;
    keys("zz");
    QTest::keyClick(&wnd, Qt::Key_Backspace);
    QTest::keyClick(&wnd, Qt::Key_Z, Qt::ControlModifier);
    // A single click, which moves the caret in an unlocked renderer, leaves it on 0 here; the
    // double click below still selects a word.
    QTest::mouseClick(&wnd, Qt::LeftButton, {}, pointOf(3));
    EXPECT_EQ(cells(r), "locked words$");
    EXPECT_EQ(r.UndoCount(), steps);
    EXPECT_EQ(r.Caret(), 0u);

    QTest::mouseDClick(&wnd, Qt::LeftButton, {}, pointOf(9));
    EXPECT_EQ(r.GetSelectedText(), "words");

    std::map<QString, bool> enabled;
    r.SetMenuHandler([&](QPoint, const std::vector<tw::TextMenuItem>& items) {
        for (const auto& item : items)
            if (!item.text.isEmpty())
                enabled[item.text] = item.enabled;
        return int(tw::kCmdUndo);   // refused while locked
    });
    QTest::mouseClick(&wnd, Qt::RightButton, {}, pointOf(9));
    for (const char* name : {"Add Tag", "Add Function", "Undo", "Redo", "Cut", "Paste"})
        EXPECT_FALSE(enabled[name]) << name;
    EXPECT_TRUE(enabled["Copy"]);
    EXPECT_TRUE(enabled["Select All"]);
    EXPECT_EQ(cells(r), "locked words$");
}

TEST_F(RendererWindow, AFunctionTagCallsBackOnlyWhenReleasedOnItself)
{
    r.LoadFromString("go [###Embedding] now");
    // The text was loaded through the renderer, so the window is laid out again before pointOf is
    // used on the new cells.
    wnd.Relayout();
    int calls = 0;
    QString name;
    r.SetOnTagClick([&](uint64_t, uint8_t, const QString& n, uint8_t kind) {
        ++calls;
        name = n;
        EXPECT_EQ(kind, 2);
    });
    // The whole tag is one cell, number 3 after "go "; cell 6 is the "o" of "now". Press and
    // release on different cells must not call back, nor leave the tag marked as pressed for the
    // click that follows.
    QTest::mousePress(&wnd, Qt::LeftButton, {}, pointOf(3));
    QTest::mouseRelease(&wnd, Qt::LeftButton, {}, pointOf(6));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r.PressedTag(), -1);
    QTest::mouseClick(&wnd, Qt::LeftButton, {}, pointOf(3));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(name, "Embedding");
}

TEST(RendererInADialog, KeepsEnterAndCtrlZWhileTabMovesOn)
{
    QDialog dialog;
    auto* wnd = new tw::TextRendererWnd(&dialog);
    auto* next = new QLineEdit(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(wnd);
    layout->addWidget(next);
    // A rival for Ctrl+Z on the dialog: its run count staying at 0 shows that the key reached the
    // text window as an undo.
    auto* accelerator = new QAction(&dialog);
    accelerator->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    int acceleratorRuns = 0;
    QObject::connect(accelerator, &QAction::triggered, [&] { ++acceleratorRuns; });
    dialog.addAction(accelerator);
    dialog.resize(300, 300);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    wnd->setFocus();
    tw::TextRenderer& r = wnd->m_Renderer;

    QTest::keyClicks(wnd, "ab");
    QTest::keyClick(wnd, Qt::Key_Return);
    EXPECT_EQ(cells(r), "ab\n$");
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(wnd, Qt::Key_Z, Qt::ControlModifier);
    // One undo takes back only the line break; the typed letters are a separate step.
    EXPECT_EQ(cells(r), "ab$");
    EXPECT_EQ(acceleratorRuns, 0);

    // SetText leaves nothing to undo, so the next Ctrl+Z must not bring the earlier text back.
    wnd->SetText("fresh");
    QTest::keyClick(wnd, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cells(r), "fresh$");

    QTest::keyClick(wnd, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(cells(r), "fresh$");
}
