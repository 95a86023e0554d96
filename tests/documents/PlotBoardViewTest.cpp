// The plot board view on a file: linked items following the project, cards
// added, moved, Ctrl-duplicated, edited in place and deleted with the mouse
// and keys, chips opening their items, the palette, the zoom steps and the
// picture export.
#include <algorithm>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "controls/InplaceEdit.h"
#include "controls/JobWait.h"
#include "controls/TitleControls.h"
#include "documents/PlotBoardView.h"
#include "documents/PlotBoardWnd.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartLink2Dlg.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"
#include "sheets/SheetHost.h"
#include "support/QuestionWindow.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

using namespace plotcmd;

namespace {

class LinkHost : public ProjectHost {
public:
    void OpenItemByLinkKey(int32_t key, int callerKind) override { opened.push_back({key, callerKind}); }
    void BuildDocumentTagList(TraitsItemList& list, bool force, int64_t* savedStamp) override
    {
        if (!force && savedStamp && *savedStamp == stamp)
            return;
        if (savedStamp)
            *savedStamp = stamp;
        for (const TraitsItem& d : documents)
            list.AppendItem(&d);
    }
    std::vector<TraitsItem> documents;
    int64_t stamp = 1;
    std::vector<std::pair<int, int>> opened;
};

TraitsItem Link(const char* text, int linkId, int linkType, const char* note, uint32_t color = 0xE1E1E1)
{
    TraitsItem it;
    it.text = QString::fromUtf8(text);
    it.linkId = linkId;
    it.extra1 = linkType;
    it.note = QString::fromUtf8(note);
    it.color = color;
    return it;
}

void Send(QWidget* w, QEvent::Type type, const QPoint& at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();   // editors close on the next turn of the loop
}

class PlotBoardViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        sheetHost().getItemInfo = [](const QString&, int& marker, int& tag, int& kind) {
            marker = 0;
            tag = 2;
            kind = 16;
            return QStringLiteral("Act One");
        };
        host.documents = {Link("Chapter One", 41, 0, ""), Link("Heroine", 42, 0, "")};
        host.documents[0].colorTag = 3;
        host.documents[0].color = 0x30A030;
    }
    void TearDown() override { sheetHost() = SheetHost(); }

    // The board of OpenBoard, as the active window that takes the keys (null when
    // it did not open or never became active).
    std::unique_ptr<CPlotBoardView> OpenActiveBoard()
    {
        auto view = OpenBoard({});
        if (view) {
            view->activateWindow();
            if (!QTest::qWaitForWindowActive(view.get()))
                view.reset();
        }
        return view;
    }

    // A board with one card at (0.02, 0.02) of 0.3 x 0.2 carrying the given chips.
    std::unique_ptr<CPlotBoardView> OpenBoard(const std::vector<TraitsItem>& chips, bool locked = false)
    {
        CPlotBoardData board;
        board.locked = locked;
        board.AddCard(QStringLiteral("Opening"), QStringLiteral("A storm."), 0, 0, 10, 10);
        CPlotCard& card = *board.GetAt(0);
        card.x = card.y = 0.02;
        card.width = 0.3;
        card.height = 0.2;
        for (const TraitsItem& c : chips)
            card.linkedItems.AppendItem(&c);
        tw::ArchiveWriter ar;
        board.Serialize(ar);
        const QString path = dir.write(QStringLiteral("plot.plb"), ar.take());
        std::unique_ptr<CPlotBoardView> view(CPlotBoardView::Open(path, nullptr));
        if (view) {
            view->resize(1000, 800);
            view->show();
            Paint(view.get());
        }
        return view;
    }
    static void Paint(CPlotBoardView* view) { view->Canvas()->grab(); }
    // A second card "Beta" / "Calm." at (0.5, 0.5) of 0.3 x 0.2, selected.
    static void AddBeta(CPlotBoardData& board)
    {
        board.AddCard(QStringLiteral("Beta"), QStringLiteral("Calm."), 0, 0, 10, 10);
        CPlotCard& beta = *board.GetAt(board.GetCount() - 1);
        beta.x = beta.y = 0.5;
        beta.width = 0.3;
        beta.height = 0.2;
    }
    static CPlotBoardData& Board(CPlotBoardView* view) { return view->PlotDocument().Board(); }
    // Client point of a fraction of the canvas.
    static QPoint At(CPlotBoardView* view, double fx, double fy)
    {
        const CPlotBoardData& b = Board(view);
        return QPoint(int(b.canvasWidth * fx), int(b.canvasHeight * fy));
    }

    twtest::TempDir dir;
    LinkHost host;
    ScopedProjectHost scoped{&host};
};

} // namespace

TEST_F(PlotBoardViewTest, ChipsTakeRenamedTitlesWithoutMarkingTheBoard)
{
    auto view = OpenBoard({Link("Old chapter name", 41, 0, ""), Link("tag", 0, 0, "")});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Form()->TitleEdit()->text(), QStringLiteral("Act One"));
    EXPECT_EQ(Board(view.get()).title, QStringLiteral("Act One"));
    const TraitsItemList& chips = Board(view.get()).GetAt(0)->linkedItems;
    EXPECT_EQ(chips.items[0].text, QStringLiteral("Chapter One"));
    EXPECT_EQ(chips.items[0].color, 0x30A030u);
    EXPECT_EQ(chips.items[1].text, QStringLiteral("tag"));
    EXPECT_FALSE(view->IsModified());
    EXPECT_FALSE(chips.items[0].rect.isEmpty());   // painted as a chip

    // Activating again without a project change leaves the cards alone.
    host.documents[0].text = QStringLiteral("Chapter 1: Rain");
    view->OnActivateView(true);
    EXPECT_EQ(chips.items[0].text, QStringLiteral("Chapter One"));
    host.stamp = 2;
    view->OnActivateView(true);
    EXPECT_EQ(chips.items[0].text, QStringLiteral("Chapter 1: Rain"));
    EXPECT_FALSE(view->IsModified());
}

TEST_F(PlotBoardViewTest, CardsAreAddedMovedAndCtrlDuplicated)
{
    auto view = OpenBoard({});
    ASSERT_TRUE(view);
    CPlotBoardWnd* canvas = view->Canvas();
    CPlotBoardData& board = Board(view.get());

    // A press on empty canvas clears the selection; a press on a card selects
    // it. Neither changes the board.
    Send(canvas, QEvent::MouseButtonPress, At(view.get(), 0.6, 0.6));
    Send(canvas, QEvent::MouseButtonRelease, At(view.get(), 0.6, 0.6));
    EXPECT_EQ(board.selected, -1);
    const QPoint grab = At(view.get(), 0.1, 0.1);
    Send(canvas, QEvent::MouseButtonPress, grab);
    Send(canvas, QEvent::MouseButtonRelease, grab);
    EXPECT_EQ(board.selected, 0);
    EXPECT_FALSE(view->IsModified());

    // Moving: the card follows the pointer, and the board is changed.
    Send(canvas, QEvent::MouseButtonPress, grab);
    EXPECT_EQ(board.selected, 0);
    Send(canvas, QEvent::MouseMove, grab + QPoint(60, 30));
    Send(canvas, QEvent::MouseButtonRelease, grab + QPoint(60, 30));
    const double x = board.GetAt(0)->x, y = board.GetAt(0)->y;
    EXPECT_NEAR(x, 0.02 + 60.0 / board.canvasWidth, 2.0 / board.canvasWidth);
    EXPECT_NEAR(y, 0.02 + 30.0 / board.canvasHeight, 2.0 / board.canvasHeight);
    EXPECT_TRUE(view->IsModified());

    // Ctrl-dragging leaves the source and moves a copy; one undo removes it.
    Paint(view.get());
    const QPoint from = At(view.get(), x + 0.05, y + 0.05);
    Send(canvas, QEvent::MouseButtonPress, from);
    Send(canvas, QEvent::MouseMove, from + QPoint(80, 80), Qt::ControlModifier);
    Send(canvas, QEvent::MouseMove, from + QPoint(90, 90), Qt::ControlModifier);
    Send(canvas, QEvent::MouseButtonRelease, from + QPoint(90, 90));
    ASSERT_EQ(board.GetCount(), 2);
    EXPECT_EQ(board.GetAt(0)->x, x);
    EXPECT_EQ(board.selected, 1);
    EXPECT_EQ(board.GetAt(1)->title, QStringLiteral("Opening"));
    EXPECT_GT(board.GetAt(1)->x, x);
    view->RunCommand(ID_UNDO);
    ASSERT_EQ(board.GetCount(), 1);
    EXPECT_EQ(board.GetAt(0)->x, x);

    // A double-click on empty canvas adds a card there; "Add Plot Card" adds one in the middle.
    Send(canvas, QEvent::MouseButtonPress, At(view.get(), 0.7, 0.5));
    Send(canvas, QEvent::MouseButtonRelease, At(view.get(), 0.7, 0.5));
    Send(canvas, QEvent::MouseButtonDblClick, At(view.get(), 0.7, 0.5));
    ASSERT_EQ(board.GetCount(), 2);
    EXPECT_EQ(board.GetAt(1)->title, QString());   // it shows the hint, which is not its text
    EXPECT_NEAR(board.GetAt(1)->x + board.GetAt(1)->width / 2, 0.7, 0.01);
    view->RunCommand(ID_ADD_CARD);
    EXPECT_EQ(board.GetCount(), 3);
    EXPECT_EQ(board.selected, 2);
    EXPECT_TRUE(view->Command(ID_SMART_LINK)->isEnabled());
}

TEST_F(PlotBoardViewTest, WheelScrollsOneLineStepAndClicksFollowTheScroll)
{
    auto view = OpenBoard({});
    ASSERT_TRUE(view);
    CPlotBoardWnd* canvas = view->Canvas();
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(200, 200), canvas->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &e);
    };
    const int step = canvas->LineStep();
    EXPECT_EQ(step, canvas->BaseTextSize() + canvas->BaseTextSize() * 80 / 100);
    wheel(-360);   // one step, whatever the delta
    EXPECT_EQ(canvas->VerticalOffset(), -step);
    wheel(-120);
    EXPECT_EQ(canvas->VerticalOffset(), -2 * step);
    wheel(480);
    wheel(120);
    EXPECT_EQ(canvas->VerticalOffset(), 0);   // never past the top
    wheel(-120);
    // A click lands on the card under the pointer, shifted by the scroll.
    Paint(view.get());
    CPlotBoardData& board = Board(view.get());
    const QPoint inCard = At(view.get(), 0.1, 0.1) + QPoint(0, -step);
    Send(canvas, QEvent::MouseButtonPress, inCard);
    Send(canvas, QEvent::MouseButtonRelease, inCard);
    EXPECT_EQ(board.selected, 0);
    const QPoint aboveCard = At(view.get(), 0.1, 0.02) + QPoint(0, -step - 3);
    Send(canvas, QEvent::MouseButtonPress, aboveCard);
    Send(canvas, QEvent::MouseButtonRelease, aboveCard);
    EXPECT_EQ(board.selected, -1);
}

TEST_F(PlotBoardViewTest, TitleAndTextAreEditedInPlace)
{
    auto view = OpenBoard({});
    ASSERT_TRUE(view);
    CPlotBoardWnd* canvas = view->Canvas();
    CPlotBoardData& board = Board(view.get());
    const QPoint onTitle = board.GetAt(0)->titleRect.center();
    Send(canvas, QEvent::MouseButtonPress, onTitle);
    Send(canvas, QEvent::MouseButtonRelease, onTitle);
    Paint(view.get());
    Send(canvas, QEvent::MouseButtonDblClick, onTitle);
    ASSERT_TRUE(canvas->IsEditing());
    auto* line = qobject_cast<QLineEdit*>(canvas->EditWindow()->editor());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->selectedText(), QStringLiteral("Opening"));
    line->setText(QStringLiteral("Storm at sea"));
    Key(line, Qt::Key_Return);
    EXPECT_FALSE(canvas->IsEditing());
    EXPECT_EQ(board.GetAt(0)->title, QStringLiteral("Storm at sea"));

    // Escape in the body with nothing typed closes it, the board as it was.
    EXPECT_EQ(board.modified, 1);
    Paint(view.get());
    board.modified = 0;
    const QPoint onText = board.GetAt(0)->textRect.center();
    {
        twtest::MessageBoxRecorder boxes;
        Send(canvas, QEvent::MouseButtonDblClick, onText);
        ASSERT_TRUE(canvas->IsEditing());
        Key(canvas->EditWindow()->editor(), Qt::Key_Escape);
        EXPECT_FALSE(canvas->IsEditing());
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_EQ(board.GetAt(0)->text, QStringLiteral("A storm."));
        EXPECT_EQ(board.modified, 0);
    }

    // Escape after typing a paragraph in the body asks first: "Keep editing"
    // leaves the editor open with the paragraph, "Drop it" leaves the card as
    // it was, "Keep the text" (the default) stores it as one undo step.
    const QString typed = QStringLiteral("A storm.\nThe mast breaks and the boat turns.");
    const auto editAndEscape = [&](int answer) {
        Paint(view.get());
        if (!canvas->IsEditing())
            Send(canvas, QEvent::MouseButtonDblClick, onText);
        auto* multi = qobject_cast<QPlainTextEdit*>(canvas->EditWindow()->editor());
        EXPECT_TRUE(multi);
        if (!multi)
            return tw::ui::MessageBoxRequest();
        multi->setPlainText(typed);
        twtest::MessageBoxRecorder boxes({answer});
        Key(multi, Qt::Key_Escape);
        EXPECT_EQ(boxes.requests().size(), 1u);
        return boxes.requests().empty() ? tw::ui::MessageBoxRequest() : boxes.requests().front();
    };
    const tw::ui::MessageBoxRequest asked = editAndEscape(tw::ui::IDCANCEL);
    EXPECT_EQ(asked.type & 0x0F, unsigned(tw::ui::MB_YESNOCANCEL));
    EXPECT_EQ(asked.type & (tw::ui::MB_DEFBUTTON2 | tw::ui::MB_DEFBUTTON3), 0u);   // keeping is the default
    ASSERT_TRUE(canvas->IsEditing());
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(canvas->EditWindow()->editor())->toPlainText(), typed);
    EXPECT_EQ(board.GetAt(0)->text, QStringLiteral("A storm."));

    editAndEscape(tw::ui::IDNO);
    EXPECT_FALSE(canvas->IsEditing());
    EXPECT_EQ(board.GetAt(0)->text, QStringLiteral("A storm."));
    EXPECT_EQ(board.modified, 0);

    editAndEscape(tw::ui::IDYES);
    EXPECT_FALSE(canvas->IsEditing());
    EXPECT_EQ(board.GetAt(0)->text, typed);
    EXPECT_EQ(board.modified, 1);
    canvas->setFocus();
    Key(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(board.GetAt(0)->text, QStringLiteral("A storm."));

    // An editor still open when the view saves is committed first.
    Paint(view.get());
    Send(canvas, QEvent::MouseButtonDblClick, board.GetAt(0)->textRect.center());
    ASSERT_TRUE(canvas->IsEditing());
    qobject_cast<QPlainTextEdit*>(canvas->EditWindow()->editor())->setPlainText(QStringLiteral("Kept"));
    EXPECT_TRUE(view->OnFileSave());
    EXPECT_EQ(board.GetAt(0)->text, QStringLiteral("Kept"));
    EXPECT_FALSE(view->IsModified());
}

// Escape after a typed paragraph asks in a window of its own; whatever the
// answer, the board has the keys again at once: Ctrl+Z on the focused widget
// takes the kept text back, and after "Drop it" or Return a Ctrl+Z works too.
TEST_F(PlotBoardViewTest, TheBoardHasTheKeysAgainWhenItsEditorCloses)
{
    struct Case { const char* name; bool title; int answer; const char* afterEnd; const char* afterUndo; };
    const Case cases[] = {
        {"Escape, kept", false, tw::ui::IDYES, "A storm. Gale.", "A storm."},
        {"Escape, dropped", false, tw::ui::IDNO, "A storm.", "A storm."},
        {"Return in the title", true, 0, "Opening Gale.", "Opening"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = OpenActiveBoard();
        ASSERT_TRUE(view);
        CPlotBoardWnd* canvas = view->Canvas();
        CPlotBoardData& board = Board(view.get());
        const CPlotCard& card = *board.GetAt(0);
        const QPoint at = c.title ? card.titleRect.center() : card.textRect.center();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
        Paint(view.get());
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, at);
        ASSERT_TRUE(canvas->IsEditing());
        ASSERT_EQ(QApplication::focusWidget(), canvas->EditWindow()->editor());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, c.title ? Qt::NoModifier : Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), " Gale.");
        twtest::MessageBoxRecorder boxes({c.answer});
        const twtest::QuestionsInAWindow inAWindow;
        QTest::keyClick(QApplication::focusWidget(), c.title ? Qt::Key_Return : Qt::Key_Escape);
        twtest::waitFor([&] { return !canvas->IsEditing(); });
        EXPECT_EQ(boxes.requests().size(), c.title ? 0u : 1u);
        // Undo swaps the cards with their snapshot: the card is looked up anew.
        const auto field = [&] { return (c.title ? board.GetAt(0)->title : board.GetAt(0)->text).toStdString(); };
        EXPECT_EQ(field(), c.afterEnd);
        twtest::waitFor([&] { return view->isActiveWindow(); });
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), canvas);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_Z,
                        Qt::ControlModifier);
        EXPECT_EQ(field(), c.afterUndo);
    }
}

// A new card shows "<double-click to edit>" for its title and text without
// holding it: its editors open empty, and closing one with nothing typed
// leaves the card as it was, unmarked. A board from an older version that
// holds the hint as a card's text opens an empty editor over it too.
TEST_F(PlotBoardViewTest, AnEmptyCardOpensEmptyEditorsOverItsHint)
{
    const struct {
        const char* name;
        bool title;
        bool stored;        // the card holds the hint as its text
        const char* typed;  // then Return (title) or a click elsewhere (body)
        const char* after;  // the field afterwards
        bool changed;
    } cases[] = {
        {"new card, title untouched", true, false, "", "", false},
        {"new card, body untouched", false, false, "", "", false},
        {"new card, title typed", true, false, "Harbour", "Harbour", true},
        {"new card, body typed", false, false, "Fog rolls in.", "Fog rolls in.", true},
        {"older board, body untouched", false, true, "", "<double-click to edit>", false},
        {"older board, title typed", true, true, "Harbour", "Harbour", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = OpenActiveBoard();
        ASSERT_TRUE(view);
        CPlotBoardWnd* canvas = view->Canvas();
        CPlotBoardData& board = Board(view.get());
        view->RunCommand(ID_ADD_CARD);
        ASSERT_EQ(board.GetCount(), 2);
        CPlotCard& card = *board.GetAt(1);
        if (c.stored)
            card.title = card.text = QString::fromLatin1(CPlotBoardData::kEditHint);
        board.ClearUndo();
        board.modified = 0;
        Paint(view.get());
        board.selected = 1;
        const QPoint at = c.title ? card.titleRect.center() : card.textRect.center();
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, at);
        ASSERT_TRUE(canvas->IsEditing());
        EXPECT_EQ(canvas->EditWindow()->text(), QString());
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        twtest::MessageBoxRecorder boxes;
        if (c.title)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else
            view->setFocus();   // a click elsewhere
        twtest::waitFor([&] { return !canvas->IsEditing(); });
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_EQ(c.title ? card.title : card.text, QString::fromLatin1(c.after));
        EXPECT_EQ(board.modified != 0, c.changed);
        EXPECT_EQ(board.CanUndo(), c.changed);
    }
}

TEST_F(PlotBoardViewTest, AnOpenEditEndsBeforeACommandRestacksOrDeletes)
{
    // The toolbar and the menu take no focus, so the editor is still open
    // when their command runs: the typed title must land in the card it was
    // typed for, wherever the command puts that card.
    const struct { int id; int alpha; const char* titles; } cases[] = {
        {ID_BRING_FRONT, 0, "Beta|Storm"},
        {ID_SEND_BACK, 1, "Storm|Beta"},
        {ID_BRING_FORWARD, 0, "Beta|Storm"},
        {ID_SEND_BACKWARD, 1, "Storm|Beta"},
        {ID_DELETE_ITEM, 0, "Beta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto view = OpenBoard({});
        ASSERT_TRUE(view);
        CPlotBoardWnd* canvas = view->Canvas();
        CPlotBoardData& board = Board(view.get());
        AddBeta(board);
        board.GetAt(0)->title = QStringLiteral("Alpha");
        if (c.alpha == 1)
            board.SendToBack();   // Beta was selected by AddCard: it goes first
        ASSERT_EQ(board.GetAt(c.alpha)->title, QStringLiteral("Alpha"));
        board.selected = c.alpha;
        Paint(view.get());
        canvas->EditAt(board.GetAt(c.alpha)->titleRect.center());
        ASSERT_TRUE(canvas->IsEditing());
        auto* line = qobject_cast<QLineEdit*>(canvas->EditWindow()->editor());
        ASSERT_TRUE(line);
        line->setText(QStringLiteral("Storm"));
        EXPECT_TRUE(view->RunCommand(c.id));
        QApplication::processEvents();
        EXPECT_TRUE(view->OnFileSave());
        QStringList titles;
        for (int i = 0; i < board.GetCount(); ++i)
            titles << board.GetAt(i)->title;
        EXPECT_EQ(titles.join(u'|'), QString::fromLatin1(c.titles));
    }
}

TEST_F(PlotBoardViewTest, DeleteAsksAndALockedBoardKeepsItsCards)
{
    for (const bool locked : {false, true}) {
        auto view = OpenBoard({}, locked);
        ASSERT_TRUE(view);
        CPlotBoardWnd* canvas = view->Canvas();
        CPlotBoardData& board = Board(view.get());
        Send(canvas, QEvent::MouseButtonPress, At(view.get(), 0.1, 0.1));
        Send(canvas, QEvent::MouseButtonRelease, At(view.get(), 0.1, 0.1));
        twtest::MessageBoxRecorder answers({tw::ui::IDNO, tw::ui::IDYES});
        Key(canvas, Qt::Key_Delete);
        EXPECT_EQ(board.GetCount(), 1);
        Key(canvas, Qt::Key_Delete);
        ASSERT_EQ(answers.requests().size(), 2u);
        EXPECT_EQ(answers.lastText(), QStringLiteral("Delete selected plot card?"));
        // Enter on the question keeps the card.
        EXPECT_TRUE(answers.requests()[0].type & tw::ui::MB_DEFBUTTON2);
        EXPECT_EQ(board.GetCount(), locked ? 1 : 0) << locked;
        // A locked board keeps the card selected, but it cannot be restacked.
        EXPECT_EQ(view->Command(ID_DELETE_ITEM)->isEnabled(), locked) << locked;
        EXPECT_FALSE(view->Command(ID_BRING_FRONT)->isEnabled()) << locked;
        if (!locked) {
            Key(canvas, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(board.GetCount(), 1);
        }
    }
}

TEST_F(PlotBoardViewTest, OneUndoTakesBackTheLatestChangeAndLosesNoTypedText)
{
    // Steps: d delete, t commit a typed title, x type a body text and leave
    // the editor open (the next command commits it), a Add Card, u Undo,
    // m drag a card, c give a card a palette colour, f bring a card to the front. "after" is the board
    // after the step (title/text of each card; null: unchecked).
    struct Step { char op; int card; const char* text; const char* after; };
    const char* const both = "Opening/A storm.|Beta/Calm.";
    const struct { const char* name; std::vector<Step> steps; } cases[] = {
        {"delete, type into another card, undo",
         {{'d', 1, "", "Opening/A storm."},
          {'t', 0, "Storm", "Storm/A storm."},
          {'u', 0, "", "Opening/A storm."},
          {'u', 0, "", "Storm/A storm."},
          {'a', 0, "", "Storm/A storm.|/"},
          {'u', 0, "", "Storm/A storm."},
          {'u', 0, "", "Storm/A storm.|/"}}},
        {"type, add card, undo",
         {{'t', 1, "Squall", "Opening/A storm.|Squall/Calm."},
          {'x', 0, "Rain", nullptr},
          {'a', 0, "", nullptr},
          {'u', 0, "", "Opening/Rain|Squall/Calm."},
          {'u', 0, "", nullptr},
          {'u', 0, "", "Opening/Rain|Squall/Calm."},
          {'f', 0, "", "Squall/Calm.|Opening/Rain"},
          {'u', 0, "", "Opening/Rain|Squall/Calm."}}},
        {"delete, undo",
         {{'d', 0, "", "Beta/Calm."},
          {'u', 0, "", both},
          {'u', 0, "", "Beta/Calm."},
          {'u', 0, "", both}}},
        {"delete, type, move, colour, undo",
         {{'d', 1, "", "Opening/A storm."},
          {'t', 0, "Storm", "Storm/A storm."},
          {'m', 0, "", "Storm/A storm."},
          {'u', 0, "", "Storm/A storm."},
          {'c', 0, "", "Storm/A storm."},
          {'u', 0, "", "Storm/A storm."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = OpenBoard({});
        ASSERT_TRUE(view);
        CPlotBoardWnd* canvas = view->Canvas();
        CPlotBoardData& board = Board(view.get());
        AddBeta(board);
        board.ClearUndo();
        TraitsItemList& palette = view->PlotForm()->PaletteList();
        palette.AddColorSwatch(0x202020, 0x202020);
        auto state = [&board] {
            QStringList cards;
            for (int i = 0; i < board.GetCount(); ++i)
                cards << board.GetAt(i)->title + u'/' + board.GetAt(i)->text;
            return cards.join(u'|');
        };
        auto holds = [](const std::vector<std::unique_ptr<CPlotCard>>& cards, const QString& text) {
            return std::any_of(cards.begin(), cards.end(),
                               [&](const auto& card) { return card->title == text || card->text == text; });
        };
        QStringList typed;
        double movedFrom = -1;
        uint32_t colourBefore = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::string(1, step.op) + std::to_string(step.card));
            Paint(view.get());
            board.selected = step.card;
            switch (step.op) {
            case 'd': view->RunCommand(ID_DELETE_ITEM); break;
            case 't':
            case 'x': {
                CPlotCard& card = *board.GetAt(step.card);
                canvas->EditAt(step.op == 't' ? card.titleRect.center() : card.textRect.center());
                ASSERT_TRUE(canvas->IsEditing());
                QWidget* editor = canvas->EditWindow()->editor();
                if (auto* line = qobject_cast<QLineEdit*>(editor)) {
                    line->setText(QString::fromLatin1(step.text));
                    Key(line, Qt::Key_Return);
                } else {
                    qobject_cast<QPlainTextEdit*>(editor)->setPlainText(QString::fromLatin1(step.text));
                }
                typed << QString::fromLatin1(step.text);
                break;
            }
            case 'a': view->RunCommand(ID_ADD_CARD); break;
            case 'u': view->RunCommand(ID_UNDO); break;
            case 'f': view->RunCommand(ID_BRING_FRONT); break;
            case 'm': {
                movedFrom = board.GetAt(step.card)->x;
                const QPoint grab = board.CardRect(*board.GetAt(step.card)).center();
                Send(canvas, QEvent::MouseButtonPress, grab);
                Send(canvas, QEvent::MouseMove, grab + QPoint(60, 30));
                Send(canvas, QEvent::MouseMove, grab + QPoint(90, 40));
                Send(canvas, QEvent::MouseButtonRelease, grab + QPoint(90, 40));
                ASSERT_GT(board.GetAt(step.card)->x, movedFrom);
                break;
            }
            case 'c':
                colourBefore = board.GetAt(step.card)->color;
                view->OnSwatch(palette.GetSize() - 1);
                ASSERT_EQ(board.GetAt(step.card)->color, 0x202020u);
                break;
            }
            if (step.after) {
                EXPECT_EQ(state().toStdString(), step.after);
            }
            // Whatever was typed is on the board, in the open editor, or
            // comes back with the next Undo.
            for (const QString& text : typed)
                EXPECT_TRUE(holds(board.cards, text) || (board.UndoCards() && holds(*board.UndoCards(), text)) ||
                            (canvas->IsEditing() && canvas->EditWindow()->text() == text))
                    << text.toStdString();
            // The undo after a move puts the card back; after a colour, the colour.
            if (step.op == 'u' && movedFrom >= 0) {
                EXPECT_EQ(board.GetAt(0)->x, movedFrom);
                movedFrom = -1;
            } else if (step.op == 'u' && colourBefore) {
                EXPECT_EQ(board.GetAt(0)->color, colourBefore);
                colourBefore = 0;
            }
        }
        EXPECT_TRUE(view->Command(ID_UNDO)->isEnabled());
    }
}

TEST_F(PlotBoardViewTest, ChipDoubleClickOpensItsItemOrRefuses)
{
    twtest::TempDir files;
    const QString tool = files.write(QStringLiteral("run.sh"), "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    // Programs without the execute permission that a desktop still runs.
    const QString wine = files.write(QStringLiteral("game.exe"), "MZ\x90");
    const QString launcher = files.write(QStringLiteral("app.desktop"), "[Desktop Entry]\nExec=sh\n");
    const QString doc = files.write(QStringLiteral("notes.txt"), "text");
    auto view = OpenBoard({Link("Ch", 41, 0, ""), Link("Web", 0, 2, "https://example.org/notes"),
                           Link("Run", 0, 3, tool.toUtf8().constData()),
                           Link("W", 0, 3, wine.toUtf8().constData()),
                           Link("L", 0, 3, launcher.toUtf8().constData()),
                           Link("F", 0, 2, QUrl::fromLocalFile(doc).toString().toUtf8().constData()),
                           Link("D", 0, 3, doc.toUtf8().constData())});
    ASSERT_TRUE(view);
    QStringList opened;
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.openExternal = [&opened](const QString& target) {
        opened << target;
        return true;
    };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    twtest::MessageBoxRecorder answers;
    CPlotBoardWnd* canvas = view->Canvas();
    CPlotBoardData& board = Board(view.get());
    const auto& chips = board.GetAt(0)->linkedItems.items;
    for (size_t i = 0; i < chips.size(); ++i) {
        ASSERT_FALSE(chips[i].rect.isEmpty()) << i;
        // The first click selects the card (none is selected now), the second opens the chip.
        board.selected = -1;
        const QPoint at = chips[i].rect.center();
        Send(canvas, QEvent::MouseButtonPress, at);
        Send(canvas, QEvent::MouseButtonRelease, at);
        Send(canvas, QEvent::MouseButtonDblClick, at);
        Send(canvas, QEvent::MouseButtonRelease, at);
    }
    tw::ui::setHooks(old);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], std::make_pair(41, 16));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://example.org/notes"), QFileInfo(doc).canonicalFilePath()}));
    ASSERT_EQ(answers.requests().size(), 4u);
    const QString refused[] = {tool, wine, launcher, QUrl::fromLocalFile(doc).toString()};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(answers.requests()[i].text.contains(refused[i])) << answers.requests()[i].text.toStdString();
}

TEST_F(PlotBoardViewTest, PaletteZoomAndExport)
{
    auto view = OpenBoard({});
    ASSERT_TRUE(view);
    CPlotBoardData& board = Board(view.get());
    // A swatch with no card selected changes nothing.
    board.selected = -1;
    view->OnSwatch(0);
    EXPECT_FALSE(view->IsModified());
    ASSERT_TRUE(view->OnFileSave());
    TraitsItemList& palette = view->PlotForm()->PaletteList();
    palette.AddColorSwatch(0x202020, 0x202020);
    board.selected = 0;
    view->OnSwatch(palette.GetSize() - 1);
    EXPECT_EQ(board.GetAt(0)->color, 0x202020u);
    EXPECT_EQ(board.GetAt(0)->textColor, 0xFFFFFFu);
    view->OnSwatch(0);
    EXPECT_EQ(board.GetAt(0)->color, 0xC9F0F7u);
    EXPECT_EQ(board.GetAt(0)->textColor, 0u);
    ASSERT_TRUE(view->OnFileSave());

    // Zoom steps stop at 0.4 and 2.0 and are not changes of the document.
    for (int i = 0; i < 4; ++i)
        view->RunCommand(ID_ZOOM_OUT);
    EXPECT_EQ(board.zoom, 0.4f);
    view->RunCommand(ID_ZOOM_RESET);
    for (int i = 0; i < 6; ++i)
        view->RunCommand(ID_ZOOM_IN);
    EXPECT_EQ(board.zoom, 2.0f);
    EXPECT_FALSE(view->IsModified());

    // The export writes the whole canvas at the zoom (0.4 here, to keep the
    // test quick); a failed write is reported.
    view->RunCommand(ID_ZOOM_RESET);
    for (int i = 0; i < 3; ++i)
        view->RunCommand(ID_ZOOM_OUT);
    QString answer = dir.file(QStringLiteral("plot.png"));
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.fileDialog = [&answer](const tw::ui::FileDialogRequest&) { return QStringList{answer}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    {
        twtest::MessageBoxRecorder answers;
        view->RunCommand(ID_EXPORT_IMAGE);
        EXPECT_TRUE(answers.requests().empty());
        const QImage written(answer);
        EXPECT_EQ(written.width(), 150 * int(float(view->Canvas()->BaseTextSize()) * board.zoom));
        EXPECT_EQ(written.width(), written.height());
        answer = dir.file(QStringLiteral("no-such-folder/plot.png"));
        view->RunCommand(ID_EXPORT_IMAGE);
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_TRUE(answers.lastText().contains(QStringLiteral("could not be saved")));
    }
    tw::ui::setHooks(old);
}

TEST_F(PlotBoardViewTest, SmartLinkMarksTheBoardOnlyWhenTheLinksChanged)
{
    auto view = OpenBoard({Link("tag", 0, 0, "")});
    ASSERT_TRUE(view);
    CPlotBoardData& board = Board(view.get());
    board.selected = 0;
    ASSERT_FALSE(view->IsModified());
    // The dialog closed as it came: nothing to save.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    view->RunCommand(ID_SMART_LINK);
    EXPECT_FALSE(view->IsModified());
    EXPECT_FALSE(view->Command(ID_UNDO)->isEnabled());
    // Its links removed: the board is unsaved, and its file gets the change.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CSmartLink2Dlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        twtest::MessageBoxRecorder yes({tw::ui::IDYES});   // "Remove all links and tags from this card?"
        dlg->OnRemoveAll();
        QTest::keyClick(dlg, Qt::Key_Return);
    });
    view->RunCommand(ID_SMART_LINK);
    EXPECT_TRUE(view->IsModified());
    // One Undo brings the links back; a second takes them out again.
    view->RunCommand(ID_UNDO);
    EXPECT_EQ(board.GetAt(0)->linkedItems.GetSize(), 1);
    view->RunCommand(ID_UNDO);
    ASSERT_TRUE(view->OnFileSave());
    auto again = std::unique_ptr<CPlotBoardView>(CPlotBoardView::Open(dir.file(QStringLiteral("plot.plb")), nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(Board(again.get()).GetAt(0)->linkedItems.GetSize(), 0);
}

// The export draws and writes on a worker from a copy of the board: the file
// holds the picture the board itself draws (cards, chips, text colours), and
// Stop before the file is begun writes nothing and says nothing.
TEST_F(PlotBoardViewTest, ExportOnAWorkerWritesTheBoardsOwnPicture)
{
    auto view = OpenBoard({Link("Chapter One", 41, 0, ""), Link("a tag", 0, 0, "")});
    ASSERT_TRUE(view);
    CPlotBoardData& board = Board(view.get());
    board.AddCard(QStringLiteral("Dark"), QStringLiteral("White letters on a dark card."), 300, 200, 400, 250);
    board.GetAt(1)->color = 0x202020;
    board.GetAt(1)->textColor = 0xFFFFFF;
    CPlotBoardWnd* canvas = view->Canvas();
    board.UpdateGeometry(canvas->BaseTextSize());
    const QImage drawn = board.RenderCanvas(nullptr, 0).convertToFormat(QImage::Format_RGB32);

    const QString answer = dir.file(QStringLiteral("board.png"));
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.fileDialog = [&answer](const tw::ui::FileDialogRequest&) { return QStringList{answer}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    {
        twtest::MessageBoxRecorder answers;
        int looks = 0;
        const tw::JobWaitHook before = tw::SetJobWaitHook([&looks](JobProgress& progress) {
            if (looks++ == 0)
                progress.stopRequested = true;
        });
        canvas->ExportAsImage();
        tw::SetJobWaitHook(before);
        EXPECT_GE(looks, 1);
        EXPECT_FALSE(QFileInfo::exists(answer));
        EXPECT_TRUE(answers.requests().empty());

        canvas->ExportAsImage();
        EXPECT_TRUE(answers.requests().empty());
    }
    tw::ui::setHooks(old);
    EXPECT_EQ(QImage(answer).convertToFormat(QImage::Format_RGB32), drawn);
}

// A drag, an edge resize or a corner resize that ends where it began changed
// nothing: the board is not marked, and the undo of the command before it
// (a deleted card) stays, so that the card can still be brought back.
TEST_F(PlotBoardViewTest, ADragThatEndsWhereItBeganKeepsTheUndoBeforeIt)
{
    const struct {
        const char* name;
        int handle;   // -1: the card's body
    } cases[] = {
        {"move", -1},
        {"right edge", CPlotBoardData::RightEdge},
        {"top edge", CPlotBoardData::TopEdge},
        {"bottom-right corner", CPlotBoardData::BottomRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = OpenBoard({});
        ASSERT_TRUE(view);
        CPlotBoardWnd* canvas = view->Canvas();
        CPlotBoardData& board = Board(view.get());
        AddBeta(board);
        ASSERT_TRUE(view->OnFileSave());
        board.selected = 1;
        view->RunCommand(ID_DELETE_ITEM);
        ASSERT_EQ(board.GetCount(), 1);
        ASSERT_TRUE(view->OnFileSave());

        const QPoint body = board.CardRect(*board.GetAt(0)).center();
        Send(canvas, QEvent::MouseButtonPress, body);
        Send(canvas, QEvent::MouseButtonRelease, body);
        Paint(view.get());
        const QPoint grab = c.handle < 0 ? body : board.handleRects[c.handle].center();
        const double x = board.GetAt(0)->x, y = board.GetAt(0)->y;
        const double w = board.GetAt(0)->width, h = board.GetAt(0)->height;
        Send(canvas, QEvent::MouseButtonPress, grab);
        Send(canvas, QEvent::MouseMove, grab + QPoint(40, 30));
        Send(canvas, QEvent::MouseMove, grab);
        Send(canvas, QEvent::MouseButtonRelease, grab);
        EXPECT_EQ(board.GetAt(0)->x, x);
        EXPECT_EQ(board.GetAt(0)->y, y);
        EXPECT_EQ(board.GetAt(0)->width, w);
        EXPECT_EQ(board.GetAt(0)->height, h);
        EXPECT_FALSE(view->IsModified());

        view->RunCommand(ID_UNDO);
        ASSERT_EQ(board.GetCount(), 2);
        EXPECT_EQ(board.GetAt(1)->title, QStringLiteral("Beta"));
    }
}
