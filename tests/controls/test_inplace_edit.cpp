/*
 * Drives CInplaceEdit with synthetic keys, clicks and focus changes, and checks the text it
 * reports, its width and where the focus goes. One table test calls the numeric filter directly;
 * the others open an editor over a window, type into editor() and read the result from its signals
 * or its widget. An editor is made with new and deletes itself after it ends, so its fate is
 * followed through a QPointer and its report through a spy. Recorded answers have to be in place
 * before Escape is pressed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "controls/InplaceEdit.h"
#include "platform/UiHooks.h"
#include "support/QuestionWindow.h"
#include "support/TestSupport.h"
#include "WaitUntil.h"

using namespace tw;

TEST(InplaceEdit, NumericFilter)
{
    struct Case { const char* text; int min, max; const char* result; }; // result null: unchanged
    // A maximum of 0 sets no upper limit here: 99999 passes with 0 and 0, while 3 with a minimum
    // of 5 is raised to 5. In these rows malformed text becomes the minimum, so "abc" with 7 gives
    // "7". "007" and "+5" count as malformed although their values are in range, and 99999999999,
    // too big for an int, gives "0" instead of passing.
    const Case cases[] = {
        {"12a", 0, 255, "0"}, {"300", 0, 255, "255"}, {"-5", 0, 255, "0"}, {"007", 0, 255, "0"},
        {"+5", 0, 255, "0"}, {" 5", 0, 255, "0"}, {"", 0, 255, "0"}, {"12", 0, 255, nullptr},
        {"255", 0, 255, nullptr}, {"99999", 0, 0, nullptr}, {"3", 5, 0, "5"}, {"abc", 7, 0, "7"},
        {"-3", -10, 10, nullptr}, {"99999999999", 0, 0, "0"},
    };
    for (const auto& c : cases) {
        const auto r = CInplaceEdit::numericReplacement(c.text, c.min, c.max);
        if (c.result)
            EXPECT_EQ(r.value_or("<none>"), QString(c.result)) << c.text;
        else
            EXPECT_FALSE(r.has_value()) << c.text;
    }
}

namespace {
// Gives each test an active window and a second control that can take the focus. `other` sits at y
// 150, clear of the editors, the tallest of which spans 10 to 90.
struct Host : ::testing::Test {
    QWidget parent;
    QLineEdit* other = nullptr;
    void SetUp() override
    {
        parent.resize(400, 200);
        other = new QLineEdit(&parent);
        other->setGeometry(0, 150, 100, 20);
        parent.show();
        parent.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    }
    // Leaves the other options at their defaults. Callers set m_bReportEnter, m_nKey or
    // m_bSendLiveText on the editor that is already open, so those have to work when set after
    // BeginEdit().
    CInplaceEdit* open(const QString& text, bool numeric = false)
    {
        auto* e = new CInplaceEdit;
        e->m_bNumeric = numeric;
        e->BeginEdit(QRect(10, 10, 60, 24), &parent, text, parent.font());
        return e;
    }
};
} // namespace

TEST_F(Host, EscapeSendsTheOpeningText)
{
    CInplaceEdit* e = open("old");
    QPointer<CInplaceEdit> alive(e);
    QSignalSpy spy(e, &CInplaceEdit::finished);
    QTest::keyClicks(e->editor(), "new");
    twtest::MessageBoxRecorder drop({tw::ui::IDNO});   // "Drop it"
    QTest::keyClick(e->editor(), Qt::Key_Escape);
    TW_WAIT_TRUE(alive.isNull()); // deletes itself
    // The spy keeps its records after the sender is gone, so they can be read once the editor has
    // deleted itself.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toString(), "old");
}

TEST_F(Host, EnterAndFocusLossReportOnce)
{
    CInplaceEdit* e = open("x");
    e->m_bReportEnter = true;
    QSignalSpy spy(e, &CInplaceEdit::finished);
    // End drops any selection and puts the caret after "x", so the keys append to it instead of
    // replacing it.
    QTest::keyClick(e->editor(), Qt::Key_End);
    QTest::keyClicks(e->editor(), "yz");
    QTest::keyClick(e->editor(), Qt::Key_Return);
    TW_WAIT_EQ(spy.count(), 1);
    // Argument 0 tells how the edit ended: 13 after Return when m_bReportEnter is set, and m_nKey,
    // 4 below, after losing the focus with the same flag.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 13);
    EXPECT_EQ(spy.at(0).at(1).toString(), "xyz");

    CInplaceEdit* f = open("keep");
    f->m_bReportEnter = true;
    f->m_nKey = 4;
    QPointer<CInplaceEdit> alive(f);
    QSignalSpy spy2(f, &CInplaceEdit::finished);
    other->setFocus();
    TW_WAIT_TRUE(alive.isNull());
    ASSERT_EQ(spy2.count(), 1);
    EXPECT_EQ(spy2.at(0).at(0).toInt(), 4);
}

TEST_F(Host, NumericTypingIsReplacedAndSelected)
{
    CInplaceEdit* e = open("", true);
    e->m_bSendLiveText = true;
    QSignalSpy live(e, &CInplaceEdit::liveText);
    // BeginEdit() works with a QLineEdit and BeginEditMultiline() with a QPlainTextEdit; the casts
    // in these tests depend on that.
    auto* line = static_cast<QLineEdit*>(e->editor());
    QTest::keyClicks(line, "3");
    // Passes through "30", which is in range, to "300", which becomes "255" under the default
    // limits. The new text is left selected, so the next key replaces it whole.
    QTest::keyClicks(line, "00"); // 300
    EXPECT_EQ(line->text(), "255");
    EXPECT_EQ(line->selectedText(), "255");
    EXPECT_EQ(live.last().at(1).toString(), "255");
    QTest::keyClicks(line, "a"); // replaces the selection: "a" is malformed
    EXPECT_EQ(line->text(), "0");
    QTest::keyClick(line, Qt::Key_Return);
}

TEST_F(Host, AutoGrowNeverShrinks)
{
    // open() is not used because m_bAutoGrow and the spy are set before BeginEdit(), so growth is
    // watched from the opening on.
    auto* e = new CInplaceEdit;
    e->m_bNumeric = false;
    e->m_bAutoGrow = true;
    QSignalSpy grow(e, &CInplaceEdit::widthChanged);
    e->BeginEdit(QRect(10, 10, 20, 24), &parent, "", parent.font());
    QTest::keyClicks(e->editor(), "a rather long text that does not fit");
    ASSERT_GE(grow.count(), 2);
    int last = 0;
    for (const auto& args : grow) {
        EXPECT_GT(args.at(1).toInt(), last);
        last = args.at(1).toInt();
    }
    EXPECT_EQ(e->width(), last);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(e->editor(), Qt::Key_Backspace);
    EXPECT_EQ(e->width(), last);
    QTest::keyClick(e->editor(), Qt::Key_Return);
}

TEST_F(Host, MultilineEnterAddsALineAndRightClickCloses)
{
    auto* e = new CInplaceEdit;
    e->m_bNumeric = false;
    e->m_bSelectAll = false;
    QSignalSpy spy(e, &CInplaceEdit::finished);
    e->BeginEditMultiline(QRect(10, 10, 200, 80), &parent, "one", parent.font());
    auto* ed = static_cast<QPlainTextEdit*>(e->editor());
    EXPECT_EQ(ed->textCursor().position(), 3); // no click point: caret at the end
    QTest::keyClick(ed, Qt::Key_Return);
    QTest::keyClicks(ed, "two");
    // Lets queued events run first, so that an end merely posted by Return would already be
    // counted.
    controls_test::handlePending();
    EXPECT_EQ(spy.count(), 0);
    // Mouse events of a QPlainTextEdit arrive at its viewport, so the click is sent there and not
    // to the edit itself.
    QTest::mouseClick(ed->viewport(), Qt::RightButton);
    TW_WAIT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toString(), "one\ntwo");
}

TEST(InplaceEditOpen, EmptyTextNoSelectAllLeavesCaretAtStart)
{
    QWidget parent;
    auto* e = new CInplaceEdit;
    e->m_bSelectAll = false;
    e->BeginEdit(QRect(0, 0, 50, 20), &parent, "", parent.font());
    EXPECT_EQ(static_cast<QLineEdit*>(e->editor())->cursorPosition(), 0);
    // Nothing has ended this edit, so it is deleted by hand, while the parent still exists.
    delete e;
}

// Escape never drops typed words unasked, in a one-line editor (a card's
// title, a cell, a rename) or a multi-line one (a paragraph): with the
// opening text it closes at once; after typing, the writer is asked, and the
// focus the question takes away does not close the editor meanwhile.
TEST_F(Host, EscapeAsksBeforeDroppingTypedText)
{
    const struct {
        const char* typed;
        std::vector<int> answers;   // to the questions, in turn
        bool asked;
        const char* reported;       // null: still open
    } cases[] = {
        {"", {}, false, "one"},
        {" two", {tw::ui::IDYES}, true, "one two"},
        {" two", {tw::ui::IDNO}, true, "one"},
        {" two", {tw::ui::IDCANCEL}, true, nullptr},
    };
    for (const bool multiline : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(multiline ? "multi-line" : "one line");
        SCOPED_TRACE(c.answers.empty() ? 0 : c.answers.front());
        auto* e = new CInplaceEdit;
        e->m_bNumeric = false;
        e->m_bSelectAll = false;
        QPointer<CInplaceEdit> alive(e);
        QSignalSpy spy(e, &CInplaceEdit::finished);
        if (multiline)
            e->BeginEditMultiline(QRect(10, 10, 200, 80), &parent, "one", parent.font());
        else
            e->BeginEdit(QRect(10, 10, 200, 24), &parent, "one", parent.font());
        QTest::keyClick(e->editor(), Qt::Key_End);
        QTest::keyClicks(e->editor(), c.typed);
        twtest::MessageBoxRecorder boxes(c.answers);
        // Copied after the recorder is made, so `answer` is the recorder's function and questions
        // passed on by the wrapper are still recorded.
        tw::ui::Hooks hooks = tw::ui::hooks();
        const auto answer = hooks.messageBox;
        hooks.messageBox = [this, answer](const tw::ui::MessageBoxRequest& r) {
            other->setFocus();   // as the question's own window would
            // Delivers the focus loss while the question is still open, the moment at which the
            // editor must not close itself.
            QApplication::processEvents();
            return answer(r);
        };
        const tw::ui::Hooks recording = tw::ui::setHooks(hooks);
        QTest::keyClick(e->editor(), Qt::Key_Escape);
        QApplication::processEvents();   // the editor answers Escape on the next turn
        // processEvents() does not carry out a deleteLater() made here, so pending deletions are
        // sent explicitly before `alive` is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tw::ui::setHooks(recording);
        if (c.reported) {
            EXPECT_TRUE(alive.isNull());   // deleted itself
            EXPECT_EQ(spy.count(), 1);
            if (spy.count() == 1)
                EXPECT_EQ(spy.at(0).at(1).toString(), QString::fromUtf8(c.reported));
        } else {
            EXPECT_FALSE(alive.isNull());
            EXPECT_EQ(spy.count(), 0);
            if (alive) {
                EXPECT_EQ(e->text(), QStringLiteral("one two"));
                EXPECT_TRUE(e->editor()->hasFocus());   // back to editing
            }
        }
        EXPECT_EQ(boxes.requests().size(), c.asked ? 1u : 0u);
        // Cancel leaves the editor open and nothing else in the test would end it. `alive` is
        // tested, not `e`, which dangles once the editor has deleted itself.
        if (alive)
            delete e;
        if (!c.asked || boxes.requests().empty())
            continue;
        const tw::ui::MessageBoxRequest& q = boxes.requests().front();
        EXPECT_EQ(q.type & 0x0F, unsigned(tw::ui::MB_YESNOCANCEL));
        EXPECT_EQ(q.type & (tw::ui::MB_DEFBUTTON2 | tw::ui::MB_DEFBUTTON3), 0u);   // keeping is the default
    }
}

// However the editor ends, the keyboard focus it held goes back to the window
// it was opened over, also when a question took the keys meanwhile; a click
// on another control keeps the focus there.
TEST_F(Host, EveryWayTheEditorEndsGivesTheFocusBackToItsOwner)
{
    parent.setFocusPolicy(Qt::ClickFocus);   // as the boards and sheets
    enum class End { Return, Escape, EscapeAskedKeep, EscapeAskedDrop, RightClick, OwnerEnds, ClickElsewhere };
    const struct {
        End end;
        bool multiline;
        const char* name;
    } cases[] = {
        {End::Return, false, "Return"},
        {End::Escape, false, "Escape"},
        {End::Escape, true, "Escape, nothing typed"},
        {End::EscapeAskedKeep, true, "Escape, kept"},
        {End::EscapeAskedDrop, true, "Escape, dropped"},
        {End::EscapeAskedKeep, false, "Escape in one line, kept"},
        {End::RightClick, true, "right click"},
        {End::OwnerEnds, false, "ended by its owner"},
        {End::ClickElsewhere, false, "another control"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier row's question may have left the window inactive, and the check on the
        // editor's focus needs it active.
        parent.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
        auto* e = new CInplaceEdit;
        e->m_bNumeric = false;
        QPointer<CInplaceEdit> alive(e);
        if (c.multiline)
            e->BeginEditMultiline(QRect(10, 10, 200, 80), &parent, "one", parent.font());
        else
            e->BeginEdit(QRect(10, 10, 60, 24), &parent, "one", parent.font());
        ASSERT_TRUE(e->editor()->hasFocus());
        const bool asked = c.end == End::EscapeAskedKeep || c.end == End::EscapeAskedDrop;
        twtest::MessageBoxRecorder boxes({c.end == End::EscapeAskedKeep ? tw::ui::IDYES : tw::ui::IDNO});
        const twtest::QuestionsInAWindow inAWindow;
        if (asked)
            QTest::keyClicks(e->editor(), " two");
        switch (c.end) {
        case End::Return: QTest::keyClick(e->editor(), Qt::Key_Return); break;
        case End::Escape:
        case End::EscapeAskedKeep:
        case End::EscapeAskedDrop: QTest::keyClick(e->editor(), Qt::Key_Escape); break;
        case End::RightClick:
            // The cast holds because the right-click row is multi-line.
            QTest::mouseClick(static_cast<QPlainTextEdit*>(e->editor())->viewport(), Qt::RightButton);
            break;
        case End::OwnerEnds:
            // Hiding comes first, so the focus has to move on before the editor is destroyed on a
            // later turn.
            e->hide();
            e->deleteLater();
            break;
        case End::ClickElsewhere: other->setFocus(Qt::MouseFocusReason); break;
        }
        TW_WAIT_TRUE(alive.isNull());
        EXPECT_EQ(boxes.requests().size(), asked ? 1u : 0u);
        TW_WAIT_TRUE(parent.isActiveWindow());
        controls_test::handlePending();
        QWidget* expected = c.end == End::ClickElsewhere ? static_cast<QWidget*>(other) : &parent;
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
}
