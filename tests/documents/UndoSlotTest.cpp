// Every command of the plot board, the image board and the timeline, run on
// an open document: a command that changes it is one undo step (Edit > Undo
// takes it back, Ctrl+Shift+Z brings it again); a command that changes
// nothing marks nothing and leaves the step before it (Ctrl+Z still takes
// that one back). Also the one level of undo itself.
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>
#include <QUrl>

#include "controls/InplaceEdit.h"
#include "controls/PresetImageDialog.h"
#include "controls/TextBoxKeys.h"
#include "controls/TitleControls.h"
#include "documents/BoardDialogs.h"
#include "documents/CharacterView.h"
#include "documents/ImageBoardWnd.h"
#include "documents/ImageView.h"
#include "documents/PlannerDialogs.h"
#include "documents/PlacesView.h"
#include "documents/PlannerWnd.h"
#include "documents/PlotBoardView.h"
#include "documents/PlotBoardWnd.h"
#include "documents/TimelineView.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/ProjectHost.h"
#include "navigation/SmartLink2Dlg.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"
#include "sheets/GridData.h"
#include "sheets/GridView.h"
#include "sheets/SheetHost.h"
#include "sheets/SheetUi.h"
#include "support/TestSupport.h"

namespace {

using EditCommand = DocumentView::EditCommand;

// One command of a kind: run so that it changes the document, and so that it
// changes nothing (null where the command always changes it).
template <class View>
struct Command {
    // Goes into the trace with "changing it" or "changing nothing", so a failure names the command
    // and the half that failed.
    const char* name;
    // Null where the command must never change the document, as for Zoom In; CheckEveryCommand
    // then runs the other half alone.
    std::function<void(View&)> change;
    std::function<void(View&)> noChange;
};

// How a kind is opened and looked at.
template <class View>
struct Kind {
    // Called anew for every half of every command, so no run sees the undo step or the selection
    // left by another.
    std::function<std::unique_ptr<View>()> open;   // shown, nothing unsaved
    // Gives the undo slot a step to hold before the command runs. Without it, a command that
    // wrongly replaced the step with an empty one could not be told from one that left the slot
    // alone.
    std::function<void(View&)> earlier;             // a change made before each command
    // The sole measure of change in CheckEveryCommand, which compares these strings. Whatever a
    // listed command can alter must appear in it, or the changing half fails on equal strings and
    // the other half proves nothing.
    std::function<std::string(View&)> state;        // what the document holds
    std::function<QWidget*(View&)> keys;            // the window that takes Ctrl+Z
};

// Sends one key with its modifiers and then runs the event loop once, so that work the key has
// queued is done before the caller looks at the document.
void Chord(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods)
{
    QTest::keyClick(w, key, mods);
    QApplication::processEvents();
}

// Runs each command on a fresh document in up to two halves and compares three states: first as
// opened, before with the earlier change made, after with the command run. A changing command must
// go from after to before by Undo and back by Redo. A command that changes nothing must leave
// before in place, with the earlier step still there to bring back first.
template <class View>
void CheckEveryCommand(const Kind<View>& kind, const std::vector<Command<View>>& commands)
{
    for (const Command<View>& c : commands) {
        for (const bool changes : {true, false}) {
            const auto& run = changes ? c.change : c.noChange;
            if (!run)
                continue;
            SCOPED_TRACE(std::string(c.name) + (changes ? ", changing it" : ", changing nothing"));
            std::unique_ptr<View> view = kind.open();
            ASSERT_TRUE(view);
            const std::string first = kind.state(*view);
            kind.earlier(*view);
            const std::string before = kind.state(*view);
            // If the earlier change did nothing, the last check of the unchanging half would
            // compare a state with itself.
            ASSERT_NE(before, first);
            // Saving clears the modified mark, so that a mark found after the run belongs to the
            // command. It must not clear the undo step: the unchanging half still takes the
            // earlier change back after this save.
            ASSERT_TRUE(view->OnFileSave());
            ASSERT_FALSE(view->IsModified());
            run(*view);
            // Some commands finish through queued events, so the state is read after these have
            // run.
            QApplication::processEvents();
            const std::string after = kind.state(*view);
            if (changes) {
                EXPECT_NE(after, before);
                EXPECT_TRUE(view->IsModified());
                // A new change leaves nothing to redo; Redo becomes possible after the Undo below.
                EXPECT_FALSE(view->CanRunEditCommand(EditCommand::Redo));
                ASSERT_TRUE(view->RunEditCommand(EditCommand::Undo));
                QApplication::processEvents();
                EXPECT_EQ(kind.state(*view), before);
                EXPECT_TRUE(view->CanRunEditCommand(EditCommand::Redo));
                // Undo went through the command interface, so Redo goes through the keys. Together
                // the two halves try both ways into the slot.
                Chord(kind.keys(*view), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                EXPECT_EQ(kind.state(*view), after);
                EXPECT_TRUE(view->IsModified());
            } else {
                EXPECT_EQ(after, before);
                EXPECT_FALSE(view->IsModified());
                EXPECT_TRUE(view->CanRunEditCommand(EditCommand::Undo));
                Chord(kind.keys(*view), Qt::Key_Z, Qt::ControlModifier);
                // Reaching first, not before, shows that the step taken back is the earlier
                // change. A step kept for the command that did nothing would have left the state
                // at before.
                EXPECT_EQ(kind.state(*view), first);
            }
        }
    }
}

// Seventeen significant digits tell any two different doubles apart. The state strings thus show a
// shift too small to see on screen, and an Undo must restore a position exactly, not nearly.
QString Num(double v)
{
    return QString::number(v, 'g', 17);
}

// A modal dialog of the sheet windows answered by a function of its own kind.
template <class Dialog>
class ModalAnswer {
public:
    // Installs a hook that gets each modal dialog in place of a user. A dialog of another kind
    // fails the test and is answered with Rejected, so the test goes on instead of hanging on a
    // window nobody closes.
    explicit ModalAnswer(std::function<int(Dialog&)> answer)
    {
        sheetui::setModalHook([answer](QDialog& d) {
            auto* dialog = dynamic_cast<Dialog*>(&d);
            EXPECT_TRUE(dialog);
            return dialog ? answer(*dialog) : int(QDialog::Rejected);
        });
    }
    // Resets the hook to none, not to the one before, so two of these must not be nested: the end
    // of the inner one would leave the outer without its hook.
    ~ModalAnswer() { sheetui::setModalHook(nullptr); }
};

// The open-file dialog answered with a path ("" for Cancel).
class FileAnswer {
public:
    // Keeps the hooks in force and swaps in its own file dialog. The path is captured by value,
    // since the hook is called later, when a command asks for a file. An empty path becomes an
    // empty list, which stands for Cancel.
    explicit FileAnswer(const QString& path) : m_old(tw::ui::hooks())
    {
        // Starts from a copy, so the other hooks, such as those for message boxes, keep working
        // while the file dialog is answered.
        tw::ui::Hooks hooks = m_old;
        hooks.fileDialog = [path](const tw::ui::FileDialogRequest&) {
            return path.isEmpty() ? QStringList() : QStringList{path};
        };
        tw::ui::setHooks(hooks);
    }
    ~FileAnswer() { tw::ui::setHooks(m_old); }

private:
    tw::ui::Hooks m_old;
};

// Builds the move event by hand, with no button as the one that changed and the left button as the
// one held, which is how Qt describes a move during a drag. It is sent straight to the widget, so
// the handler has run when this returns.
void Move(QWidget* w, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     mods);
    QApplication::sendEvent(w, &move);
}

// Presses, moves halfway, moves to the end and releases. From (100, 100) to (130, 100) the moves
// land on (115, 100) and (130, 100). The modifiers go with the moves alone; press and release
// carry none, so a Ctrl-drag copy has to be recognised while the mouse is moving.
void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    Move(w, from + (to - from) / 2, mods);
    Move(w, to, mods);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

// A drag that goes away and comes back to where it began.
void DragAndBack(QWidget* w, QPoint at)
{
    // The two moves away really shift or resize what was grabbed. The end of the drag must
    // therefore compare with the start, and not count moves, to find that nothing changed.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    Move(w, at + QPoint(50, 35));
    Move(w, at + QPoint(-20, 12));
    Move(w, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        // Answers questions about items without a project. The kind follows from the file's
        // ending: 3 for .img, 16 for .plb, 6 for .chr, 12 for .plc, and 8 for the rest, which here
        // takes in .tml and .xbl. Every item gets the title "Evidence".
        sheetHost().getItemInfo = [](const QString& p, int& marker, int& tag, int& kind) {
            marker = 0;
            tag = 0;
            kind = p.endsWith(QStringLiteral(".img")) ? 3 : p.endsWith(QStringLiteral(".plb")) ? 16
                 : p.endsWith(QStringLiteral(".chr")) ? 6 : p.endsWith(QStringLiteral(".plc")) ? 12 : 8;
            return QStringLiteral("Evidence");
        };
        QImage png(60, 40, QImage::Format_RGB32);
        png.fill(Qt::darkCyan);
        picture = dir.file(QStringLiteral("lamp.png"));
        png.save(picture);
        // A file that exists but holds plain text, for the commands that must refuse it and leave
        // the document as it was.
        notAPicture = dir.write(QStringLiteral("notes.txt"), "no picture");
    }
    // sheetHost() is shared by the whole program, so it is put back to its default state;
    // otherwise the function set in SetUp would still answer in later tests.
    void TearDown() override { sheetHost() = SheetHost(); }

    // The data written to the file name given in the test folder and opened
    // in its view; nullptr when it does not open.
    template <class View, class Data>
    View* OpenWritten(Data& data, const char* name)
    {
        // The data is written and read back instead of being handed to the view, so the view
        // starts as a user's file would open. The raw pointer returned belongs to the caller; the
        // tests here put it into a unique_ptr.
        tw::ArchiveWriter ar;
        data.Serialize(ar);
        return View::Open(dir.write(QString::fromLatin1(name), ar.take()), nullptr);
    }
    // The same, shown at the size given.
    template <class View, class Data>
    View* OpenShown(Data& data, const char* name, QSize size)
    {
        // Resizes before showing, so the first layout already has the size that the pixel
        // positions in the tests count on. A null view is passed on for the caller to check.
        View* view = OpenWritten<View>(data, name);
        if (view) {
            view->resize(size);
            view->show();
        }
        return view;
    }

    twtest::TempDir dir;
    QString picture, notAPicture;
    ProjectHost host;
    // Declared after host because it holds its address: members are destroyed in reverse order, so
    // the scope ends while the host is still alive.
    ScopedProjectHost scoped{&host};
};

} // namespace

// --- the one level of undo -----------------------------------------------------------------

namespace {

// A content of one number, enough to hold the slot's rules.
struct Counter {
    // Gives UndoSlot what it needs from a content: capture a state, compare with one, exchange
    // with one, and reach the modified mark. With a single int as the document, each rule of the
    // slot can be followed as a number.
    struct State {
        int value = 0;
    };
    int value = 0;
    int modified = 0;
    UndoSlot<Counter, State> undo;
    UndoSlot<Counter, State>& Undos() { return undo; }
    State CaptureUndo() const { return {value}; }
    // Lets a step see at its end that the value is what it was at its start, even if it was
    // something else in between.
    bool MatchesUndo(const State& s) const { return s.value == value; }
    // A swap, not a copy: the state that brought the old value back now holds the new one. One
    // stored state therefore serves Undo and Redo in turn.
    void ExchangeUndo(State& s) { std::swap(s.value, value); }
    // Returned by reference so that the slot can put the mark back after a step that changed
    // nothing.
    int& UndoModified() { return modified; }
};
using CounterStep = UndoSlot<Counter, Counter::State>::Step;

} // namespace

TEST(UndoSlot, AStepKeepsOnlyAChangeAndTheStepBeforeItStays)
{
    Counter c;
    {
        CounterStep step(c);
        c.value = 1;
    }
    EXPECT_EQ(c.modified, 1);
    ASSERT_TRUE(c.undo.CanUndo());
    EXPECT_FALSE(c.undo.CanRedo());
    // Stands for a save: the next step begins on an unmodified content with one step kept.
    c.modified = 0;
    {
        CounterStep step(c);   // changes nothing, though it marks the content on its way
        c.value = 5;
        c.modified = 1;
        c.value = 1;
    }
    // The value went from 1 to 5 and back to 1, so the step matches its start. The mark it set on
    // the way is put back to 0, and the kept step from 0 to 1 is still the one Undo finds.
    EXPECT_EQ(c.modified, 0);
    EXPECT_TRUE(c.undo.Undo(c));
    EXPECT_EQ(c.value, 0);
    EXPECT_TRUE(c.undo.CanRedo());
    // Redo swaps the stored state back in, so 0 becomes 1 and the slot again holds an undo.
    EXPECT_TRUE(c.undo.Redo(c));
    EXPECT_EQ(c.value, 1);
    EXPECT_FALSE(c.undo.Redo(c));   // Redo applies right after an Undo only
    EXPECT_TRUE(c.undo.Undo(c));     // a second Undo after Redo takes the change back again
    EXPECT_EQ(c.value, 0);
    EXPECT_TRUE(c.undo.Undo(c));     // and a second Undo in a row brings it again
    EXPECT_EQ(c.value, 1);
}

TEST(UndoSlot, AnInnerStepIsPartOfTheOuterAndUndoWaitsForIt)
{
    Counter c;
    {
        CounterStep outer(c);
        c.value = 2;
        {
            CounterStep inner(c);
            c.value = 3;
        }
        // The inner step has ended with a real change from 2 to 3, but the slot belongs to the
        // outer one until that closes. Undo must refuse here, or it would swap in an old state
        // under a command still at work.
        EXPECT_FALSE(c.undo.CanUndo());   // nothing kept yet: the outer step is open
        EXPECT_FALSE(c.undo.Undo(c));
        EXPECT_EQ(c.value, 3);
    }
    EXPECT_TRUE(c.undo.Undo(c));
    EXPECT_EQ(c.value, 0);   // one step for both
    // Forgotten (the content read anew) while a step is open: the step keeps nothing.
    {
        // Clear drops the open step's claim as well. When the block closes, the change to 9 must
        // not be kept, since the captured state belongs to content that is no longer there.
        CounterStep open(c);
        c.value = 9;
        c.undo.Clear();
    }
    EXPECT_FALSE(c.undo.CanUndo());
}

TEST(UndoSlot, TypingInOneFieldGoesOnAsOneStep)
{
    Counter c;
    for (int v = 1; v <= 3; ++v) {
        // The second argument is the merge key. Steps that follow each other with the same key
        // extend the first one, whose captured state stays the start: 1, 2 and 3 are written, yet
        // one Undo goes from 3 to 0.
        CounterStep step(c, 7);
        c.value = v;
    }
    EXPECT_TRUE(c.undo.Undo(c));
    EXPECT_EQ(c.value, 0);
    // With one level, a second Undo swaps again and brings back the end of the run, 3, and not one
    // of the values between.
    EXPECT_TRUE(c.undo.Undo(c));
    EXPECT_EQ(c.value, 3);
    // After an Undo, after another key or after EndMerge the typing starts a step of its own.
    const struct { const char* name; int key; bool endMerge; } cases[] = {
        {"another field", 8, false},
        {"the field shown anew", 7, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        {
            // The key is the same as in the loop above, but an Undo came in between, so this
            // starts a new step. The second case likewise follows the Undo calls of the first.
            CounterStep step(c, 7);
            c.value = 10;
        }
        if (k.endMerge)
            c.undo.EndMerge();
        {
            CounterStep step(c, k.key);
            c.value = 11;
        }
        // Going from 11 to 10 proves the two steps were kept apart. Merged, they would have gone
        // back to the value before both: 3 in the first case, 11 in the second.
        EXPECT_TRUE(c.undo.Undo(c));
        EXPECT_EQ(c.value, 10);
        EXPECT_TRUE(c.undo.Undo(c));
    }
}

// --- the plot board -----------------------------------------------------------------------

namespace {

// Returns the board the view itself works on, so a helper that writes to it changes what the next
// paint and command see.
CPlotBoardData& Plot(CPlotBoardView& v)
{
    return v.PlotDocument().Board();
}

// Turns a place given as fractions of the canvas into pixels, rounding down. On a canvas 1000 wide
// and 800 high, (0.1, 0.1) is the point (100, 80). The size is read at each call, so the result
// fits the canvas as it is then.
QPoint PlotAt(CPlotBoardView& v, double fx, double fy)
{
    const CPlotBoardData& b = Plot(v);
    return QPoint(int(b.canvasWidth * fx), int(b.canvasHeight * fy));
}

// Writes the selection straight into the board, -1 for none, so that choosing a card takes no
// click that could itself count as a command. It paints before and after, because the title, text
// and handle rectangles used by the tests come from painting.
void PlotSelect(CPlotBoardView& v, int card)
{
    v.Canvas()->grab();
    Plot(v).selected = card;
    v.Canvas()->grab();   // the selection's handles
}

// Opens the in-place editor of a card's title or text and ends it with text
// typed (or nothing).
void PlotEdit(CPlotBoardView& v, bool title, const QString& typed)
{
    // Selecting also paints the card, which gives it the title and text rectangles whose centres
    // are used below.
    PlotSelect(v, 0);
    const CPlotCard& card = *Plot(v).GetAt(0);
    v.Canvas()->EditAt(title ? card.titleRect.center() : card.textRect.center());
    ASSERT_TRUE(v.Canvas()->IsEditing());
    QWidget* editor = v.Canvas()->EditWindow()->editor();
    // Moves the caret to the end first, so the typing is added to the old text and does not
    // replace a selection. With nothing typed the text stays as it was.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, typed);
    // The editor holds the text until this call; ending the edit is what hands it to the card and
    // may make a step.
    v.Canvas()->EndEditing();
}

// Opens the Smart Link dialog for the first card and closes it with Return, after taking away its
// links if asked. Both ways leave through the same key, so the difference in the result is due to
// the removal.
void PlotLinks(CPlotBoardView& v, bool removeAll)
{
    PlotSelect(v, 0);
    // RunCommand does not return until the dialog is closed, so the work on it must be queued
    // beforehand. The timer fires inside the dialog's own event loop, where the dialog is the
    // active modal widget.
    QTimer::singleShot(0, [removeAll] {
        auto* dlg = qobject_cast<CSmartLink2Dlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        if (removeAll) {
            // Removing the links asks a question, which the recorder answers with Yes; it lives
            // just as long as that call.
            twtest::MessageBoxRecorder yes({tw::ui::IDYES});
            dlg->OnRemoveAll();
        }
        QTest::keyClick(dlg, Qt::Key_Return);
    });
    v.RunCommand(plotcmd::ID_SMART_LINK);
}

} // namespace

TEST_F(UndoTest, EveryPlotBoardCommandIsOneStepOrNone)
{
    using namespace plotcmd;
    Kind<CPlotBoardView> kind;
    kind.open = [this] {
        CPlotBoardData board;
        // The four numbers passed here are placeholders, replaced in the loop below by fractions
        // of the canvas. The first card then covers 0.02 to 0.32 across and 0.02 to 0.22 down, so
        // a press at (0.1, 0.1) hits it, and the second starts at (0.5, 0.5).
        board.AddCard(QStringLiteral("Opening"), QStringLiteral("A storm."), 0, 0, 10, 10);
        board.AddCard(QStringLiteral("Beta"), QStringLiteral("Calm."), 0, 0, 10, 10);
        const double at[2][2] = {{0.02, 0.02}, {0.5, 0.5}};
        for (int i = 0; i < 2; ++i) {
            CPlotCard& card = *board.GetAt(i);
            card.x = at[i][0];
            card.y = at[i][1];
            card.width = 0.3;
            card.height = 0.2;
        }
        // One linked item on the first card gives the Smart Link command something to remove, seen
        // in the state as a count going from 1 to 0.
        board.GetAt(0)->linkedItems.AddItem(QStringLiteral("tag"), 0xE1E1E1, 0, 0, 0);
        tw::ArchiveWriter ar;
        board.Serialize(ar);
        std::unique_ptr<CPlotBoardView> view(CPlotBoardView::Open(dir.write(QStringLiteral("plot.plb"), ar.take()), nullptr));
        if (view) {
            view->resize(1000, 800);
            view->show();
            view->Canvas()->grab();
            // Added at the end of the palette, so the test can find a known colour as the last
            // swatch, whatever else the palette holds.
            view->PlotForm()->PaletteList().AddColorSwatch(0x202020, 0x202020);
        }
        return view;
    };
    // Makes a third card before every command. That is why the restacking cases use index 2 for
    // the card already in front and index 0 for the one at the back.
    kind.earlier = [](CPlotBoardView& v) { v.RunCommand(ID_ADD_CARD); };
    kind.state = [](CPlotBoardView& v) {
        const CPlotBoardData& b = Plot(v);
        QStringList s{QString::number(b.backgroundColor, 16), QString::number(b.corkboard)};
        // The cards are listed in the order the board holds them and not sorted, so a change of
        // stacking alone gives another string.
        for (const auto& c : b.cards)
            s << QStringList{c->title, c->text, Num(c->x), Num(c->y), Num(c->width), Num(c->height),
                             QString::number(c->color, 16), QString::number(c->linkedItems.GetSize())}
                     .join(u',');
        return s.join(u'|').toStdString();
    };
    kind.keys = [](CPlotBoardView& v) { return static_cast<QWidget*>(v.Canvas()); };
    // Selects the first card so that its handles are laid out by the paint, then gives the centre
    // of the one asked for. The selection comes first: the rectangles are those of the selected
    // card.
    const auto handle = [](CPlotBoardView& v, CPlotBoardData::Handle h) {
        PlotSelect(v, 0);
        return Plot(v).handleRects[h].center();
    };
    // Makes a function that restacks one card, so a table row needs just a command and an index.
    // The same command changes the order for one index and finds the card already in place for the
    // other.
    const auto restack = [](int id, int card) {
        return [id, card](CPlotBoardView& v) {
            PlotSelect(v, card);
            v.RunCommand(id);
        };
    };
    const auto board = [](bool change) {
        return [change](CPlotBoardView& v) {
            // Both ways leave the dialog with accept(). OK on untouched settings must therefore be
            // seen as no change by comparing values, not by the button pressed.
            ModalAnswer<CImageCanvasDlg> answer([change](CImageCanvasDlg& d) {
                if (change) {
                    d.m_crColor = 0x203040;
                    d.findChild<QRadioButton*>(QStringLiteral("cork"))->setChecked(true);
                }
                d.accept();
                return d.result();
            });
            v.RunCommand(ID_BOARD_SETTINGS);
        };
    };
    const std::vector<Command<CPlotBoardView>> commands = {
        {"Add Plot Card", [](CPlotBoardView& v) { v.RunCommand(ID_ADD_CARD); }, nullptr},
        {"double-click on empty canvas",
         [](CPlotBoardView& v) {
             PlotSelect(v, -1);
             QTest::mouseDClick(v.Canvas(), Qt::LeftButton, Qt::NoModifier, PlotAt(v, 0.8, 0.1));
         },
         nullptr},
        {"Delete Item",
         [](CPlotBoardView& v) {
             // This command is run without an answer to any question, while the Delete key below
             // needs a recorder that says Yes.
             PlotSelect(v, 0);
             v.RunCommand(ID_DELETE_ITEM);
         },
         [](CPlotBoardView& v) {
             PlotSelect(v, -1);
             v.RunCommand(ID_DELETE_ITEM);
         }},
        {"the Delete key",
         [](CPlotBoardView& v) {
             PlotSelect(v, 0);
             twtest::MessageBoxRecorder yes({tw::ui::IDYES});
             QTest::keyClick(v.Canvas(), Qt::Key_Delete);
         },
         [](CPlotBoardView& v) {
             PlotSelect(v, 0);
             // The key is pressed on a selected card and the question answered with No, so the
             // command starts and stops halfway. That must leave no step and no modified mark.
             twtest::MessageBoxRecorder no({tw::ui::IDNO});
             QTest::keyClick(v.Canvas(), Qt::Key_Delete);
         }},
        {"moving a card",
         [](CPlotBoardView& v) { Drag(v.Canvas(), PlotAt(v, 0.1, 0.1), PlotAt(v, 0.2, 0.15)); },
         [](CPlotBoardView& v) { DragAndBack(v.Canvas(), PlotAt(v, 0.1, 0.1)); }},
        {"an edge resize",
         [=](CPlotBoardView& v) {
             // The left edge is pulled 30 pixels to the right, which alters both the card's x and
             // its width; one Undo has to restore the two together.
             const QPoint at = handle(v, CPlotBoardData::LeftEdge);
             Drag(v.Canvas(), at, at + QPoint(30, 0));
         },
         [=](CPlotBoardView& v) { DragAndBack(v.Canvas(), handle(v, CPlotBoardData::LeftEdge)); }},
        {"a corner resize",
         [=](CPlotBoardView& v) {
             const QPoint at = handle(v, CPlotBoardData::BottomRight);
             Drag(v.Canvas(), at, at + QPoint(40, 25));
         },
         [=](CPlotBoardView& v) { DragAndBack(v.Canvas(), handle(v, CPlotBoardData::BottomRight)); }},
        {"a Ctrl-drag copy",
         [](CPlotBoardView& v) {
             Drag(v.Canvas(), PlotAt(v, 0.1, 0.1), PlotAt(v, 0.2, 0.3), Qt::ControlModifier);
         },
         nullptr},
        {"a title typed in place", [](CPlotBoardView& v) { PlotEdit(v, true, QStringLiteral(" at sea")); },
         [](CPlotBoardView& v) { PlotEdit(v, true, QString()); }},
        {"a text typed in place", [](CPlotBoardView& v) { PlotEdit(v, false, QStringLiteral(" Gale.")); },
         [](CPlotBoardView& v) { PlotEdit(v, false, QString()); }},
        {"a palette colour",
         [](CPlotBoardView& v) {
             PlotSelect(v, 0);
             v.OnSwatch(v.PlotForm()->PaletteList().GetSize() - 1);
         },
         [](CPlotBoardView& v) {
             PlotSelect(v, -1);
             // The same swatch with no card selected: there is nothing to colour, so the board's
             // state must stay equal.
             v.OnSwatch(v.PlotForm()->PaletteList().GetSize() - 1);
         }},
        {"Bring to Front", restack(ID_BRING_FRONT, 0), restack(ID_BRING_FRONT, 2)},
        {"Send to Back", restack(ID_SEND_BACK, 1), restack(ID_SEND_BACK, 0)},
        {"Bring Forward", restack(ID_BRING_FORWARD, 0), restack(ID_BRING_FORWARD, 2)},
        {"Send Backward", restack(ID_SEND_BACKWARD, 1), restack(ID_SEND_BACKWARD, 0)},
        {"Smart Link", [](CPlotBoardView& v) { PlotLinks(v, true); }, [](CPlotBoardView& v) { PlotLinks(v, false); }},
        {"Board Settings", board(true), board(false)},
        {"Paste",
         [](CPlotBoardView& v) {
             // The copy is made in this half's own view. The other half pastes in a fresh view and
             // expects to find nothing, so a copied card must not outlive the view it came from.
             PlotSelect(v, 0);
             v.RunCommand(ID_COPY);
             v.RunCommand(ID_PASTE);
         },
         [](CPlotBoardView& v) { v.RunCommand(ID_PASTE); }},   // nothing copied yet
        {"Zoom In", nullptr, [](CPlotBoardView& v) { v.RunCommand(ID_ZOOM_IN); }},
    };
    CheckEveryCommand(kind, commands);
}

// --- the image board ------------------------------------------------------------------------

namespace {

// Like Plot for the plot board: the live board behind the view, not a copy.
CImageBoardData& Wall(CImageView& v)
{
    return v.ImageDocument().Board();
}

void WallSelect(CImageView& v, int item)
{
    CImageBoardWnd* canvas = v.Canvas();
    canvas->grab();
    canvas->Canvas().SelectItem(item);
    // Strings keep a selection of their own beside the one for items, so it is cleared as well.
    // Otherwise a string chosen earlier could still be selected next to the item, or when nothing
    // is meant to be.
    Wall(v).m_ropes.m_nSelected = -1;
    canvas->grab();   // the selection's handles
}

// The client point of a string's first end.
QPoint StringEnd(CImageView& v)
{
    // Points of a string are stored as fractions of the rope system's size. With a width of 800,
    // an x of 0.5 becomes pixel 400. The place is worked out anew at each call, since the end may
    // have been dragged.
    const CRopeSystem& ropes = Wall(v).m_ropes;
    const RopePoint* p = ropes.GetAt(0)->First();
    return QPoint(int(p->x * ropes.m_nWidth), int(p->y * ropes.m_nHeight));
}

} // namespace

TEST_F(UndoTest, EveryImageBoardCommandIsOneStepOrNone)
{
    using namespace boardcmd;
    Kind<CImageView> kind;
    kind.open = [this] {
        // The board has a picture at index 0, a note at index 1 and one string. The picture spans
        // 80 to 320 across and 80 to 260 down, the note starts at (500, 420), so drags on one do
        // not begin on the other.
        CImageBoardData made;
        made.m_nWidth = made.m_nHeight = 884;
        CISImageEx mill;
        mill.Create(40, 30, 24);
        made.AddImageItem(QStringLiteral("mill.png"), mill, 80, 80, 240, 180);
        made.AddNoteItem(QStringLiteral("Ask the miller"), 500, 420, 200, 90);
        made.m_ropes.AddRope(0.5, 0.1, 0.02);
        tw::ArchiveWriter ar;
        made.Serialize(ar);
        std::unique_ptr<CImageView> view(CImageView::Open(dir.write(QStringLiteral("wall.img"), ar.take()), nullptr));
        if (view) {
            view->resize(900, 700);
            view->show();
            QApplication::processEvents();
            view->Canvas()->grab();
            view->Canvas()->StopTimers();   // the string lies as it was read
            // Adding or double-clicking an item can ask for its properties. This answer accepts
            // them untouched, so no window comes up and blocks the run; the properties cases put
            // their own in its place.
            view->Canvas()->Canvas().callbacks.itemProperties = [](BoardItemProperties&) { return true; };
        }
        return view;
    };
    // Colours the picture, which changes neither the number of items nor their order. The indexes
    // 0 and 1 used in the commands still mean picture and note afterwards.
    kind.earlier = [](CImageView& v) {
        WallSelect(v, 0);
        v.Canvas()->Canvas().SetItemColor(0x123456);
    };
    kind.state = [](CImageView& v) {
        v.Canvas()->grab();   // notes and labelled pictures are as tall as the paint makes them
        const CImageBoardData& b = Wall(v);
        QStringList s{QString::number(b.m_crBackground, 16), QString::number(b.m_bCorkboard)};
        for (const auto& i : b.m_items)
            s << QStringList{QString::number(i->m_nKind), i->m_strCaption, i->m_strPath, Num(i->x), Num(i->y),
                             Num(i->w), Num(i->h), QString::number(i->m_crColor, 16), QString::number(i->m_bShadow)}
                     .join(u',');
        // A string is described by its colour, its size and its two ends. The points between are
        // left out, so the comparison rests on what the commands set.
        for (const auto& r : b.m_ropes.m_ropes)
            s << QStringList{QStringLiteral("string"), QString::number(r->m_crColor, 16), QString::number(r->m_nSize),
                             Num(r->First()->x), Num(r->First()->y), Num(r->Last()->x), Num(r->Last()->y)}
                     .join(u',');
        return s.join(u'|').toStdString();
    };
    kind.keys = [](CImageView& v) { return static_cast<QWidget*>(v.Canvas()); };
    const auto properties = [](int item, bool change) {
        return [item, change](CImageView& v) {
            WallSelect(v, item);
            // Replaces the answer set when the view was opened. It returns true in both halves, as
            // OK would; the shadow value alone decides whether the item changes.
            v.Canvas()->Canvas().callbacks.itemProperties = [change](BoardItemProperties& p) {
                if (change)
                    p.shadow = 1;
                return true;
            };
            QTest::mouseDClick(v.Canvas(), Qt::LeftButton, Qt::NoModifier, Wall(v).ItemBox(item).center());
        };
    };
    const auto stringDialog = [](bool change) {
        return [change](CImageView& v) {
            WallSelect(v, -1);
            // Colour and size come as references, so leaving them alone and returning true is OK
            // on an untouched dialog, which must not count as a change.
            v.Canvas()->Canvas().callbacks.stringDialog = [change](uint32_t& color, int& size) {
                if (change) {
                    color = 0x00C0C0;
                    size = 150;
                }
                return true;
            };
            // The string is selected by a single click first and then double-clicked at the same
            // end. Both points are asked for separately, so the second follows the string if the
            // first click moved it.
            QTest::mouseClick(v.Canvas(), Qt::LeftButton, Qt::NoModifier, StringEnd(v));
            QTest::mouseDClick(v.Canvas(), Qt::LeftButton, Qt::NoModifier, StringEnd(v));
        };
    };
    // With two items, index 1 is in front and index 0 at the back. Moving 0 forward or 1 backward
    // swaps them; the other way round there is nowhere to go.
    const auto restack = [](int id, int item) {
        return [id, item](CImageView& v) {
            WallSelect(v, item);
            v.RunBoardCommand(id);
        };
    };
    const auto canvasSettings = [](bool change) {
        return [change](CImageView& v) {
            ModalAnswer<CImageCanvasDlg> answer([change](CImageCanvasDlg& d) {
                if (change) {
                    d.m_crColor = 0x203040;
                    // The "solid" button is chosen together with a new colour, so the background
                    // and the corkboard flag are both in play and must be taken back as one step.
                    d.findChild<QRadioButton*>(QStringLiteral("solid"))->setChecked(true);
                }
                d.accept();
                return d.result();
            });
            v.RunBoardCommand(ID_CANVAS_SETTINGS);
        };
    };
    const auto handle = [](CImageView& v) {
        WallSelect(v, 0);
        return Wall(v).m_rcHandles[CImageBoardData::BottomRight].center();
    };
    // Local copies of the fixture's paths, so the lambdas in the table can capture them by value
    // and need no access to the test object.
    const QString png = picture, text = notAPicture;
    const std::vector<Command<CImageView>> commands = {
        {"Add Image",
         [png](CImageView& v) {
             FileAnswer answer(png);
             v.RunBoardCommand(ID_ADD_IMAGE);
         },
         [](CImageView& v) {
             FileAnswer cancel{QString()};
             v.RunBoardCommand(ID_ADD_IMAGE);
         }},
        {"Add Preset",
         [png](CImageView& v) {
             // The browser dialog is never worked through: the answer fills in its result and
             // returns Accepted, which is what the command reads after a choice. The other half
             // returns Rejected and leaves the result alone.
             ModalAnswer<tw::CImageBrowserDlg> answer([png](tw::CImageBrowserDlg& d) {
                 d.m_strResult = png;
                 return int(QDialog::Accepted);
             });
             v.RunBoardCommand(ID_ADD_PRESET);
         },
         [](CImageView& v) {
             ModalAnswer<tw::CImageBrowserDlg> cancel([](tw::CImageBrowserDlg&) { return int(QDialog::Rejected); });
             v.RunBoardCommand(ID_ADD_PRESET);
         }},
        {"a dropped file",
         [png](CImageView& v) {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(png)});
             // Calls the drop handler directly with the file's address, at a point right of the
             // picture and above the note.
             v.Canvas()->DropFiles(&mime, QPoint(600, 150));
         },
         [text](CImageView& v) {
             twtest::MessageBoxRecorder told;   // "notes.txt" is no picture: named, nothing added
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(text)});
             v.Canvas()->DropFiles(&mime, QPoint(600, 150));
         }},
        {"a pasted clipboard picture",
         [](CImageView& v) {
             QImage image(50, 30, QImage::Format_RGB32);
             image.fill(Qt::yellow);
             QGuiApplication::clipboard()->setImage(image);
             v.RunBoardCommand(ID_PASTE);
         },
         [](CImageView& v) {
             // Paste can draw on the system clipboard or on the board's own copy buffer. Both are
             // shared beyond this view, so both are emptied, or a picture left by another case
             // would be pasted here.
             QGuiApplication::clipboard()->clear();
             BoardCopyBufferFull() = false;
             v.RunBoardCommand(ID_PASTE);
         }},
        {"Add Note", [](CImageView& v) { v.RunBoardCommand(ID_ADD_NOTE); }, nullptr},
        {"Add String",
         [](CImageView& v) {
             // The tool takes two clicks, one for each end. The move between them lets the loose
             // end follow the mouse as it would for a user, and the whole sequence must make one
             // step.
             v.RunBoardCommand(ID_ADD_STRING);
             QTest::mouseClick(v.Canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 80));
             Move(v.Canvas(), QPoint(800, 200));
             QTest::mouseClick(v.Canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(800, 200));
         },
         nullptr},
        {"deleting a picture",
         [](CImageView& v) {
             WallSelect(v, 0);
             twtest::MessageBoxRecorder yes({tw::ui::IDYES});
             QTest::keyClick(v.Canvas(), Qt::Key_Delete);
         },
         [](CImageView& v) {
             WallSelect(v, 0);
             twtest::MessageBoxRecorder no({tw::ui::IDNO});
             QTest::keyClick(v.Canvas(), Qt::Key_Delete);
         }},
        {"deleting a string",
         [](CImageView& v) {
             WallSelect(v, -1);
             // A click on the string's end selects it, which the delete command needs. The other
             // half skips the click, so neither an item nor a string is selected.
             QTest::mouseClick(v.Canvas(), Qt::LeftButton, Qt::NoModifier, StringEnd(v));
             twtest::MessageBoxRecorder yes({tw::ui::IDYES});
             v.RunBoardCommand(ID_DELETE_ITEM);
         },
         [](CImageView& v) {
             WallSelect(v, -1);
             v.RunBoardCommand(ID_DELETE_ITEM);   // nothing selected
         }},
        {"moving a note",
         [](CImageView& v) {
             // The box is asked for before the drag starts, since it moves with the note. The drag
             // is aimed at the centre, away from the corners where a selected item has its
             // handles.
             const QPoint at = Wall(v).ItemBox(1).center();
             Drag(v.Canvas(), at, at + QPoint(-60, -40));
         },
         [](CImageView& v) { DragAndBack(v.Canvas(), Wall(v).ItemBox(1).center()); }},
        {"resizing a picture",
         [=](CImageView& v) {
             // Selecting the picture lays out its handles; dragging the bottom right one by (40,
             // 20) changes the size, which the state records in full precision.
             const QPoint at = handle(v);
             Drag(v.Canvas(), at, at + QPoint(40, 20));
         },
         [=](CImageView& v) { DragAndBack(v.Canvas(), handle(v)); }},
        {"a Ctrl-drag copy",
         [](CImageView& v) {
             const QPoint at = Wall(v).ItemBox(1).center();
             Drag(v.Canvas(), at, at + QPoint(-80, 60), Qt::ControlModifier);
         },
         nullptr},
        {"moving a string's end",
         [](CImageView& v) {
             WallSelect(v, -1);
             // Both arguments are worked out before the drag begins, so the target lies (-70, 90)
             // from where the end was at the press.
             Drag(v.Canvas(), StringEnd(v), StringEnd(v) + QPoint(-70, 90));
         },
         [](CImageView& v) {
             WallSelect(v, -1);
             DragAndBack(v.Canvas(), StringEnd(v));
         }},
        {"the item's properties", properties(1, true), properties(1, false)},
        {"the string's properties", stringDialog(true), stringDialog(false)},
        {"Bring to Front", restack(ID_BRING_FRONT, 0), restack(ID_BRING_FRONT, 1)},
        {"Send to Back", restack(ID_SEND_BACK, 1), restack(ID_SEND_BACK, 0)},
        {"Bring Forward", restack(ID_BRING_FORWARD, 0), restack(ID_BRING_FORWARD, 1)},
        {"Send Backward", restack(ID_SEND_BACKWARD, 1), restack(ID_SEND_BACKWARD, 0)},
        {"Copy and Paste",
         [](CImageView& v) {
             // Copying alone must not make a step, and pasting makes one: Undo has to return to
             // the state before the copy as well as before the paste.
             WallSelect(v, 1);
             v.RunBoardCommand(ID_COPY);
             v.RunBoardCommand(ID_PASTE);
         },
         nullptr},
        {"a palette colour",
         [](CImageView& v) {
             WallSelect(v, 1);
             v.Canvas()->Canvas().SetItemColor(0x30C030);
         },
         [](CImageView& v) {
             WallSelect(v, -1);
             // With no item selected the colour has nothing to go to, so this must neither mark
             // the board nor replace the step kept before it.
             v.Canvas()->Canvas().SetItemColor(0x30C030);
         }},
        {"Canvas Settings", canvasSettings(true), canvasSettings(false)},
    };
    CheckEveryCommand(kind, commands);
}

// OK in the properties of an item whose label box opened over the grey hint
// (a new picture's label placeholder, a new note's text), nothing touched:
// the item keeps its text, the board stays unmodified, and Ctrl+Z still
// brings back the picture deleted before.
TEST_F(UndoTest, UntouchedPropertiesOverAHintKeepTheTextAndTheStepBefore)
{
    const struct {
        const char* name;
        bool note;
    } cases[] = {{"a new picture", false}, {"a new note", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImageBoardData made;
        made.m_nWidth = made.m_nHeight = 884;
        CISImageEx mill;
        mill.Create(40, 30, 24);
        made.AddImageItem(QStringLiteral("mill.png"), mill, 80, 80, 240, 180);
        // The second item carries the hint as its stored text: a note gets it passed in here, a
        // picture gets the caption that AddImageItem gives it. Either way the test then takes the
        // caption from the opened board.
        if (c.note)
            made.AddNoteItem(QString::fromLatin1(CImageBoardData::kNoteHint), 500, 420, 200, 90);
        else
            made.AddImageItem(QStringLiteral("mill.png"), mill, 500, 420, 240, 180);
        tw::ArchiveWriter ar;
        made.Serialize(ar);
        std::unique_ptr<CImageView> view(CImageView::Open(dir.write(QStringLiteral("wall.img"), ar.take()), nullptr));
        ASSERT_TRUE(view);
        view->resize(900, 700);
        view->show();
        QApplication::processEvents();
        view->Canvas()->StopTimers();
        // Taken while the item is still at index 1. Once the picture before it is deleted, the
        // same item is found at index 0.
        const QString caption = Wall(*view).GetAt(1)->m_strCaption;
        ASSERT_FALSE(caption.isEmpty());

        WallSelect(*view, 0);
        {
            twtest::MessageBoxRecorder yes({tw::ui::IDYES});
            QTest::keyClick(view->Canvas(), Qt::Key_Delete);
        }
        ASSERT_EQ(Wall(*view).GetCount(), 1);
        // Clears the mark left by the deletion, so a modified board later on can be blamed on the
        // dialog. The deletion stays the step that Ctrl+Z finds.
        ASSERT_TRUE(view->OnFileSave());
        // The bytes on disk are kept too: they show a write that the modified mark would not.
        const std::string saved = twtest::readFile(view->DocumentPath());
        {
            ModalAnswer<CImagePropsDlg> ok([](CImagePropsDlg& d) {
                // Clicks the real OK button, so the dialog's own handling of the hint runs;
                // calling accept() on it might pass that by.
                d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                return d.result();
            });
            WallSelect(*view, 0);
            QTest::mouseDClick(view->Canvas(), Qt::LeftButton, Qt::NoModifier, Wall(*view).ItemBox(0).center());
        }
        QApplication::processEvents();
        EXPECT_EQ(Wall(*view).GetAt(0)->m_strCaption, caption);
        EXPECT_FALSE(view->IsModified());
        // With nothing unsaved this has to succeed and leave the file as it is, byte for byte.
        EXPECT_TRUE(view->SaveBeforeClose());
        EXPECT_EQ(twtest::readFile(view->DocumentPath()), saved);
        Chord(view->Canvas(), Qt::Key_Z, Qt::ControlModifier);
        // Two items again means that the step was still the deletion. A step made by OK would have
        // been undone instead, leaving one item.
        EXPECT_EQ(Wall(*view).GetCount(), 2);
    }
}

// --- the timeline and its planner ------------------------------------------------------------

namespace {

// Gives a point in the planner from a column, which may lie between two whole ones, and a row. The
// height is the middle of the row: with a top margin of 40 and rows of 20, row 3 is at 40 + 60 +
// 10 = 110.
QPoint PlannerAt(CCalendarPlaner* p, double column, int row)
{
    const PlannerCanvas& c = p->Canvas();
    return QPoint(c.ColumnX(column), c.m_nTopMargin + row * c.m_nRowHeight + c.m_nRowHeight / 2);
}

void PlannerSelect(CTimelineView& v, int item)
{
    v.PlannerWnd()->Canvas().m_nSelected = item;
    // The selection is written directly, past the code a click would run, so the form must be told
    // to show the item. The label and description boxes work on what they show, and typing tests
    // depend on that.
    v.TimelineForm()->UpdateItemFields(false);
    v.PlannerWnd()->grab();
}

// Picks a drawing tool and drags along one row, from one column to another. The command must come
// first, as it decides what the drag draws.
void PlannerDrawWith(CTimelineView& v, int command, double from, double to, int row)
{
    v.RunCommand(command);
    Drag(v.PlannerWnd(), PlannerAt(v.PlannerWnd(), from, row), PlannerAt(v.PlannerWnd(), to, row));
}

void LaneLabel(CTimelineView& v, int row, const char* typed)
{
    CCalendarPlaner* p = v.PlannerWnd();
    const PlannerCanvas& c = p->Canvas();
    // Aims 10 pixels from the left edge, in the lane column, and 4 below the top of the row, which
    // opens a line edit over the label.
    QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, QPoint(10, c.m_nTopMargin + row * c.m_nRowHeight + 4));
    auto* edit = p->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    // The caret goes to the end, so the text typed is added to a label already there: "Ada" with "
    // and Ben" becomes "Ada and Ben". Return then hands the text over, even if nothing was typed.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QString::fromLatin1(typed));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
}

} // namespace

TEST_F(UndoTest, EveryTimelineCommandIsOneStepOrNone)
{
    using namespace timelinecmd;
    // The planner's clipboard is shared by all planners in the program, so it is emptied before
    // the run in case another test has filled it.
    plannerClipboard().filled = false;
    Kind<CTimelineView> kind;
    kind.open = [this] {
        CPlannerData planner;
        // The three items lie in rows 0, 3 and 6, in columns 1 to 4, 8 to 12, and 20. Rows 9 and
        // 10 and the columns from 30 on are free, and the commands draw and copy there.
        planner.AddItem(0x111111, 1, 4, 0, 0)->m_strCaption = QStringLiteral("Storm");
        planner.AddItem(0x222222, 8, 12, 3, 0)->m_strCaption = QStringLiteral("Calm");
        planner.AddItem(0x333333, 20, 20, 6, CPlannerItem::Label)->m_strCaption = QStringLiteral("Dawn");
        planner.SetLaneLabel(2, QStringLiteral("Ada"));
        tw::ArchiveWriter ar;
        planner.Serialize(ar);
        std::unique_ptr<CTimelineView> view(
            CTimelineView::Open(dir.write(QStringLiteral("Timelines/plot.tml"), ar.take()), nullptr));
        if (view) {
            view->resize(1200, 800);
            view->show();
            view->PlannerWnd()->grab();   // the shapes' hit rectangles
        }
        return view;
    };
    kind.earlier = [](CTimelineView& v) {
        PlannerSelect(v, 0);
        v.PlannerWnd()->Canvas().SetSelectedColor(0x445566);
        // Nothing is selected when a command starts, so a command that needs an item has to pick
        // one itself.
        PlannerSelect(v, -1);
    };
    kind.state = [](CTimelineView& v) {
        const CPlannerData& d = v.Planner();
        QStringList s{QString::number(d.m_nStartDay), QString::number(d.m_nStartMonth), QString::number(d.m_nType),
                      QString::number(d.m_nLength), d.m_strUnit, QString::number(d.m_crTint, 16)};
        // Rows without a visible label are passed over. A label stored as empty text thus gives
        // the same string as no label at all.
        for (int row = 0; row < CPlannerData::kRows; ++row)   // the labels the lane column shows
            if (!d.LaneLabel(row).isEmpty())
                s << QStringLiteral("lane %1 %2").arg(row).arg(d.LaneLabel(row));
        // The width of an item's picture stands for the picture, enough to see one inserted. The
        // connection and link numbers show arrows and links, which have no other trace in this
        // string.
        for (const auto& i : d.m_items)
            s << QStringList{QString::number(i->m_nKind), i->m_strCaption, i->m_strDescription, Num(i->m_dStart),
                             Num(i->m_dEnd), QString::number(i->m_nRow), QString::number(i->m_crColor, 16),
                             QString::number(i->m_nConnection), QString::number(i->m_nLinkId),
                             QString::number(i->m_picture.Width())}
                     .join(u',');
        return s.join(u'|').toStdString();
    };
    kind.keys = [](CTimelineView& v) { return static_cast<QWidget*>(v.PlannerWnd()); };
    // Uses a tool where it has an effect, at row 10, which is empty: a click at column 30 for pins
    // and labels, a drag from 30 to 36 for the rest.
    const auto tool = [](int command, bool click) {
        return [command, click](CTimelineView& v) {
            if (click) {
                v.RunCommand(command);
                QTest::mouseClick(v.PlannerWnd(), Qt::LeftButton, Qt::NoModifier, PlannerAt(v.PlannerWnd(), 30, 10));
            } else {
                PlannerDrawWith(v, command, 30, 36, 10);
            }
        };
    };
    const auto toolMakingNothing = [](int command, bool click) {
        return [command, click](CTimelineView& v) {
            v.RunCommand(command);
            // A click in the header makes no pin or label; a click without a drag no range.
            const QPoint at = click ? QPoint(PlannerAt(v.PlannerWnd(), 30, 0).x(), 4) : PlannerAt(v.PlannerWnd(), 30, 10);
            // The tool is armed and the click delivered, so the command truly begins. It must end
            // without a new item and without a step.
            QTest::mouseClick(v.PlannerWnd(), Qt::LeftButton, Qt::NoModifier, at);
        };
    };
    const auto edge = [](bool end, bool change) {
        return [end, change](CTimelineView& v) {
            // The second item runs from column 8 to 12. Columns 8.2 and 11.8 lie just inside its
            // ends, near enough to take hold of an edge instead of the bar.
            const QPoint at = PlannerAt(v.PlannerWnd(), end ? 11.8 : 8.2, 3);
            if (change)
                Drag(v.PlannerWnd(), at, at + QPoint(end ? 60 : -60, 0));
            else
                DragAndBack(v.PlannerWnd(), at);
        };
    };
    const auto settings = [](bool change) {
        return [change](CTimelineView& v) {
            // The dialog has a hook of its own, which is cleared by hand after the command. A hook
            // left in place would answer the settings dialog in later cases.
            CTimelineSetupDlg::SetRunHook([change](CTimelineSetupDlg& d) {
                if (change)
                    d.findChild<QLineEdit*>(QStringLiteral("length"))->setText(QStringLiteral("40"));
                d.accept();
                return d.result();
            });
            v.RunCommand(ID_SETTINGS);
            CTimelineSetupDlg::SetRunHook(nullptr);
        };
    };
    const auto smartLink = [](bool change) {
        return [change](CTimelineView& v) {
            PlannerSelect(v, 1);
            // The change is made on the dialog's working copy: the link is removed and the colour
            // set to 0x0000FF. Accepting then brings the copy to the item, and the untouched half
            // accepts an equal one.
            CTimelineLinkDlg::SetRunHook([change](CTimelineLinkDlg& d) {
                if (change)
                    d.OnUnlink(), d.m_work.m_crColor = 0x0000FF;
                d.accept();
                return d.result();
            });
            v.RunCommand(ID_SMART_LINK);
            CTimelineLinkDlg::SetRunHook(nullptr);
        };
    };
    const auto typeInto = [](bool caption, bool change) {
        return [caption, change](CTimelineView& v) {
            PlannerSelect(v, 1);
            QWidget* field = caption ? static_cast<QWidget*>(v.TimelineForm()->CaptionEdit())
                                     : static_cast<QWidget*>(v.TimelineForm()->DescriptionEdit());
            // End reaches the end of the one-line label, while the description has several lines
            // and needs Ctrl+End. In the unchanging half this key is all that happens, so moving
            // the caret must make no step.
            QTest::keyClick(field, Qt::Key_End, caption ? Qt::NoModifier : Qt::ControlModifier);
            // One run of typing (a word goes on): one step.
            if (change)
                QTest::keyClicks(field, QStringLiteral("er"));
        };
    };
    const QString png = picture, text = notAPicture;
    const std::vector<Command<CTimelineView>> commands = {
        {"Event Range", tool(ID_RANGE, false), toolMakingNothing(ID_RANGE, false)},
        {"Start Event", tool(ID_START, false), toolMakingNothing(ID_START, false)},
        {"Horizontal Divider", tool(ID_DIVIDER, false), toolMakingNothing(ID_DIVIDER, false)},
        {"Note", tool(ID_NOTE, false), toolMakingNothing(ID_NOTE, false)},
        {"Pin", tool(ID_PIN, true), toolMakingNothing(ID_PIN, true)},
        {"Label", tool(ID_LABEL, true), toolMakingNothing(ID_LABEL, true)},
        {"moving a bar",
         [](CTimelineView& v) { Drag(v.PlannerWnd(), PlannerAt(v.PlannerWnd(), 10, 3), PlannerAt(v.PlannerWnd(), 14, 5)); },
         [](CTimelineView& v) { DragAndBack(v.PlannerWnd(), PlannerAt(v.PlannerWnd(), 10, 3)); }},
        {"moving a label",
         [](CTimelineView& v) { Drag(v.PlannerWnd(), PlannerAt(v.PlannerWnd(), 20.3, 6), PlannerAt(v.PlannerWnd(), 26, 8)); },
         [](CTimelineView& v) { DragAndBack(v.PlannerWnd(), PlannerAt(v.PlannerWnd(), 20.3, 6)); }},
        {"a bar's start", edge(false, true), edge(false, false)},
        {"a bar's end", edge(true, true), edge(true, false)},
        {"a Ctrl-drag copy",
         [](CTimelineView& v) {
             // The target has the same column and a free row, so the copy differs from the
             // original in its row. The command always adds an item, hence no other half.
             Drag(v.PlannerWnd(), PlannerAt(v.PlannerWnd(), 10, 3), PlannerAt(v.PlannerWnd(), 10, 9), Qt::ControlModifier);
         },
         nullptr},
        {"Connections",
         [](CTimelineView& v) {
             // Once the command is on, the first click picks the item the arrow starts from, in
             // row 0, and the second the one it leads to, in row 3.
             v.RunCommand(ID_CONNECTIONS);
             QTest::mouseClick(v.PlannerWnd(), Qt::LeftButton, Qt::NoModifier, PlannerAt(v.PlannerWnd(), 2, 0));
             QTest::mouseClick(v.PlannerWnd(), Qt::LeftButton, Qt::NoModifier, PlannerAt(v.PlannerWnd(), 10, 3));
         },
         [](CTimelineView& v) {   // the second click on empty sheet, and the item had no arrow
             v.RunCommand(ID_CONNECTIONS);
             QTest::mouseClick(v.PlannerWnd(), Qt::LeftButton, Qt::NoModifier, PlannerAt(v.PlannerWnd(), 2, 0));
             QTest::mouseClick(v.PlannerWnd(), Qt::LeftButton, Qt::NoModifier, PlannerAt(v.PlannerWnd(), 40, 20));
         }},
        {"a lane label", [](CTimelineView& v) { LaneLabel(v, 2, " and Ben"); },
         [](CTimelineView& v) { LaneLabel(v, 2, ""); }},
        // A row without a label left without one (an empty label is stored for it).
        {"a new lane label", [](CTimelineView& v) { LaneLabel(v, 5, "Ben"); },
         [](CTimelineView& v) { LaneLabel(v, 5, ""); }},
        {"Delete Item",
         [](CTimelineView& v) {
             PlannerSelect(v, 0);
             twtest::MessageBoxRecorder yes({tw::ui::IDYES});
             v.RunCommand(ID_DELETE_ITEM);
         },
         [](CTimelineView& v) {
             // Here the key is used in place of the command and the question answered with No, so
             // this half also covers the way from the keyboard to the question.
             PlannerSelect(v, 0);
             twtest::MessageBoxRecorder no({tw::ui::IDNO});
             QTest::keyClick(v.PlannerWnd(), Qt::Key_Delete);
         }},
        {"Paste",
         [](CTimelineView& v) {
             PlannerSelect(v, 1);
             v.RunCommand(ID_COPY);
             v.RunCommand(ID_PASTE);
         },
         [](CTimelineView& v) {
             // The half before this one filled the shared clipboard by copying. Unlike the plot
             // board's copy, it outlives the view, so it is emptied here by hand.
             plannerClipboard().filled = false;
             v.RunCommand(ID_PASTE);
         }},
        {"Insert Thumbnail",
         [png](CTimelineView& v) {
             FileAnswer answer(png);
             v.RunCommand(ID_THUMBNAIL);
         },
         [](CTimelineView& v) {
             FileAnswer cancel{QString()};
             v.RunCommand(ID_THUMBNAIL);
         }},
        {"a dropped picture", [png](CTimelineView& v) { v.PlannerWnd()->InsertPicture(png, false); },
         [text](CTimelineView& v) {
             // The recorder takes the message about the unreadable file, so no box waits for an
             // answer.
             twtest::MessageBoxRecorder told;
             v.PlannerWnd()->InsertPicture(text, false);
         }},
        {"a palette colour",
         [](CTimelineView& v) {
             PlannerSelect(v, 1);
             v.PlannerWnd()->Canvas().SetSelectedColor(0x30C030);
         },
         [](CTimelineView& v) {
             PlannerSelect(v, 1);
             // The earlier change coloured the first item, so this one still has the 0x222222 it
             // was made with. Setting an equal colour must count as nothing done.
             v.PlannerWnd()->Canvas().SetSelectedColor(0x222222);   // the colour it has
         }},
        {"Planner Settings", settings(true), settings(false)},
        {"Smart Link", smartLink(true), smartLink(false)},
        {"typing a label", typeInto(true, true), typeInto(true, false)},
        {"typing a description", typeInto(false, true), typeInto(false, false)},
    };
    CheckEveryCommand(kind, commands);
}

// The label and description boxes of a timeline's item keep no undo of their
// own: what is typed there is the timeline's step as it is typed, a run of
// typing at a time (a word, as in a chapter), and Ctrl+Z and Ctrl+Y there,
// or Edit > Undo and Redo reaching the box, are the timeline's. A step made
// after the typing (a Set Range) is the one Ctrl+Z in the box takes back.
TEST_F(UndoTest, TheTimelineItemBoxesUndoTheTimelinesStepsARunAtATime)
{
    using namespace timelinecmd;
    CPlannerData made;
    // The caption is the one the program gives a new label, not one typed by hand; the first
    // typing replaces it.
    made.AddItem(0x333333, 20, 20, 6, CPlannerItem::Label)->m_strCaption = CPlannerItem::GivenCaption(CPlannerItem::Label);
    std::unique_ptr<CTimelineView> view(OpenShown<CTimelineView>(made, "Timelines/plot.tml", QSize(1200, 800)));
    ASSERT_TRUE(view);
    // The boxes must take the keyboard focus for what follows, and Qt gives it to a widget in the
    // active window.
    QApplication::setActiveWindow(view.get());
    CPlannerData& planner = view->Planner();
    tw::CTitleEdit* caption = view->TimelineForm()->CaptionEdit();
    QPlainTextEdit* description = view->TimelineForm()->DescriptionEdit();
    PlannerSelect(*view, 0);
    // Looks the item up again at each check, so no pointer is kept across an Undo or Redo that may
    // put other items into the list.
    const auto item = [&] { return planner.GetAt(0); };

    caption->setFocus();
    QTest::keyClicks(caption, QStringLiteral("Rain"));
    ASSERT_EQ(item()->m_strCaption, "Rain");
    // Typed over the program's "Label", one run: Undo brings "Label" back whole, Redo "Rain".
    Chord(caption, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(item()->m_strCaption, "Label");
    Chord(caption, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(item()->m_strCaption, "Rain");
    EXPECT_EQ(caption->text(), "Rain");
    // Kept from the opened timeline and not written out as a number; the check against 40 further
    // down makes sure the settings step is a real change.
    const int length = planner.m_nLength;
    CTimelineSetupDlg::SetRunHook([](CTimelineSetupDlg& d) {
        d.findChild<QLineEdit*>(QStringLiteral("length"))->setText(QStringLiteral("40"));
        d.accept();
        return d.result();
    });
    view->RunCommand(ID_SETTINGS);
    CTimelineSetupDlg::SetRunHook(nullptr);
    ASSERT_EQ(planner.m_nLength, 40);
    ASSERT_NE(length, 40);
    caption->setFocus();
    // False although the box has text typed into it: asked whether it has an undo for the menu,
    // the box must decline, so that the menu turns to the timeline.
    EXPECT_FALSE(tw::TextBoxCanUndo(caption, true));   // Edit > Undo goes to the timeline
    Chord(caption, Qt::Key_Z, Qt::ControlModifier);
    // The latest step is the new length, made after the typing. Ctrl+Z in the box goes from 40
    // back to the old length and leaves "Rain", which shows that the box has no history of its own
    // in the way.
    EXPECT_EQ(planner.m_nLength, length);
    EXPECT_EQ(item()->m_strCaption, "Rain");
    EXPECT_EQ(caption->text(), "Rain");
    Chord(caption, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(planner.m_nLength, 40);
    EXPECT_EQ(item()->m_strCaption, "Rain");

    // A letter typed after the timeline's steps is a step of its own, which
    // the box's Undo (as Edit > Undo reaches it) takes back alone.
    caption->setFocus();
    QTest::keyClick(caption, Qt::Key_End);
    QTest::keyClicks(caption, QStringLiteral("y"));
    ASSERT_EQ(item()->m_strCaption, "Rainy");
    // This calls the box's Undo directly, without a key. Just the "y" goes, as it was typed after
    // other steps and so was not joined to the earlier "Rain".
    tw::TextBoxUndo(caption, true);
    EXPECT_EQ(item()->m_strCaption, "Rain");
    EXPECT_EQ(caption->text(), "Rain");

    description->setFocus();
    QTest::keyClicks(description, QStringLiteral("The rain falls"));
    ASSERT_EQ(item()->m_strDescription, "The rain falls");
    Chord(description, Qt::Key_Z, Qt::ControlModifier);
    // A new word starts a new run, and the space belongs to the word before it. The last run is
    // "falls", so "The rain " is left, with its blank.
    EXPECT_EQ(item()->m_strDescription, "The rain ");
    EXPECT_EQ(description->toPlainText(), "The rain ");
    Chord(description, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(item()->m_strDescription, "The rain falls");
    EXPECT_EQ(description->toPlainText(), "The rain falls");
    // Typing on after a Redo is a step of its own.
    QTest::keyClick(description, Qt::Key_End, Qt::ControlModifier);
    // Without the break after the Redo, the full stop would join "falls", and the Undo below would
    // take away both.
    QTest::keyClicks(description, QStringLiteral("."));
    Chord(description, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(item()->m_strDescription, "The rain falls");
}

// Ctrl+Z while the button is still held in a drag: on the image board and the
// timeline the drag so far is taken back and the moves after it drag nothing;
// on the plot board the undo waits for the drag, which is then one step.
TEST_F(UndoTest, AnUndoInTheMiddleOfADragLeavesNothingHalfDone)
{
    // Presses, moves by (60, 40), sends Ctrl+Z with the button still down, moves on to (120, 80)
    // and releases there. It returns the state before the press, right after the Undo, and after
    // the release. The caller decides what must be equal, since the boards differ in this.
    const auto drag = [](QWidget* w, QPoint at, const std::function<std::string()>& state) {
        const std::string before = state();
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
        Move(w, at + QPoint(60, 40));
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        const std::string afterUndo = state();
        Move(w, at + QPoint(120, 80));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at + QPoint(120, 80));
        return std::tuple{before, afterUndo, state()};
    };
    {
        SCOPED_TRACE("image board");
        CImageBoardData made;
        made.m_nWidth = made.m_nHeight = 884;
        made.AddNoteItem(QStringLiteral("Ask the miller"), 300, 300, 200, 90);
        tw::ArchiveWriter ar;
        made.Serialize(ar);
        std::unique_ptr<CImageView> view(CImageView::Open(dir.write(QStringLiteral("wall.img"), ar.take()), nullptr));
        ASSERT_TRUE(view);
        view->resize(900, 700);
        view->show();
        view->Canvas()->grab();
        CImageBoardData& b = Wall(*view);
        const auto state = [&b] { return (Num(b.GetAt(0)->x) + u',' + Num(b.GetAt(0)->y)).toStdString(); };
        const auto [before, afterUndo, after] = drag(view->Canvas(), b.ItemBox(0).center(), state);
        // The first equality says that the Undo put the note back; the second that the later move
        // and the release did not pick it up again.
        EXPECT_EQ(afterUndo, before);
        EXPECT_EQ(after, before);
    }
    {
        SCOPED_TRACE("timeline");
        CPlannerData planner;
        planner.AddItem(0x222222, 8, 12, 3, 0)->m_strCaption = QStringLiteral("Calm");
        tw::ArchiveWriter ar;
        planner.Serialize(ar);
        std::unique_ptr<CTimelineView> view(
            CTimelineView::Open(dir.write(QStringLiteral("Timelines/plot.tml"), ar.take()), nullptr));
        ASSERT_TRUE(view);
        view->resize(1200, 800);
        view->show();
        view->PlannerWnd()->grab();
        const CPlannerData& d = view->Planner();
        // Start column and row suffice here, since dragging a bar by its middle changes these two.
        const auto state = [&d] {
            return (Num(d.GetAt(0)->m_dStart) + u',' + QString::number(d.GetAt(0)->m_nRow)).toStdString();
        };
        const auto [before, afterUndo, after] = drag(view->PlannerWnd(), PlannerAt(view->PlannerWnd(), 10, 3), state);
        EXPECT_EQ(afterUndo, before);
        EXPECT_EQ(after, before);
    }
    {
        SCOPED_TRACE("plot board");
        CPlotBoardData board;
        board.AddCard(QStringLiteral("Opening"), QString(), 0, 0, 10, 10);
        // The card sits at (0, 0) and is 0.2 wide and high, so the press at (0.1, 0.1) lands on
        // its middle.
        board.GetAt(0)->width = board.GetAt(0)->height = 0.2;
        tw::ArchiveWriter ar;
        board.Serialize(ar);
        std::unique_ptr<CPlotBoardView> view(CPlotBoardView::Open(dir.write(QStringLiteral("plot.plb"), ar.take()), nullptr));
        ASSERT_TRUE(view);
        view->resize(1000, 800);
        view->show();
        view->Canvas()->grab();
        CPlotBoardData& b = Plot(*view);
        const auto state = [&b] { return (Num(b.GetAt(0)->x) + u',' + Num(b.GetAt(0)->y)).toStdString(); };
        const auto [before, duringDrag, after] = drag(view->Canvas(), PlotAt(*view, 0.1, 0.1), state);
        EXPECT_NE(duringDrag, before);   // the undo waited
        // The card moved on after the refused Undo, so the drag was neither ended nor cut off by
        // the key.
        EXPECT_NE(after, duringDrag);
        Chord(view->Canvas(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(state(), before);   // the whole drag was one step
    }
}

// The boards of the character and place sheets take their changes back and
// bring them again on their canvas's keys, as an image board does.
TEST_F(UndoTest, ACharacterOrPlaceBoardTakesItsChangesBackOnItsKeys)
{
    // Shared by both sheets through their common view class. The board is passed separately,
    // because the two record types have no common access to it here. A failed ASSERT leaves this
    // function alone, not the whole test.
    const auto check = [](CRecordView& view, CImageBoardData& board) {
        view.resize(1000, 800);
        view.show();
        CImageBoardWnd* canvas = view.Canvas();
        ASSERT_TRUE(canvas);
        // Adding a note can ask for its properties; accepting them untouched keeps a dialog from
        // waiting for an answer.
        canvas->Canvas().callbacks.itemProperties = [](BoardItemProperties&) { return true; };
        ASSERT_TRUE(view.RunBoardCommand(boardcmd::ID_ADD_NOTE));
        ASSERT_EQ(board.GetCount(), 1);
        EXPECT_TRUE(view.IsModified());
        Chord(canvas, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(board.GetCount(), 0);
        Chord(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(board.GetCount(), 1);

        // The main window's Edit menu reaches the same step, and the
        // description's typing when the keys are there.
        using Edit = DocumentView::EditCommand;
        // Edit > Undo is sent to whatever has the keyboard, so the window is made active and the
        // canvas focused before the menu's commands are tried.
        QApplication::setActiveWindow(&view);
        canvas->setFocus();
        ASSERT_TRUE(view.CanRunEditCommand(Edit::Undo));
        // The Redo just done used up what there was to redo, and Undo is possible again.
        EXPECT_FALSE(view.CanRunEditCommand(Edit::Redo));
        ASSERT_TRUE(view.RunEditCommand(Edit::Undo));
        EXPECT_EQ(board.GetCount(), 0);
        ASSERT_TRUE(view.RunEditCommand(Edit::Redo));
        EXPECT_EQ(board.GetCount(), 1);
        QPlainTextEdit* description = view.DescriptionEdit();
        // From here the same two commands must reach the typing in this box instead of the board.
        description->setFocus();
        QTest::keyClicks(description, QStringLiteral("Tall"));
        ASSERT_TRUE(view.RunEditCommand(Edit::Undo));
        EXPECT_EQ(description->toPlainText(), QString());
        ASSERT_TRUE(view.RunEditCommand(Edit::Redo));
        EXPECT_EQ(description->toPlainText(), QStringLiteral("Tall"));
        // The note is still there, so undoing and redoing the text did not touch the board's step.
        EXPECT_EQ(board.GetCount(), 1);
    };
    {
        SCOPED_TRACE("character");
        CCharacterData record;
        tw::ArchiveWriter ar;
        record.Serialize(ar);
        std::unique_ptr<CCharacterView> view(
            CCharacterView::Open(dir.write(QStringLiteral("Characters/ada.chr"), ar.take()), nullptr));
        ASSERT_TRUE(view);
        check(*view, view->Record().m_board);
    }
    {
        SCOPED_TRACE("place");
        CPlacesData record;
        tw::ArchiveWriter ar;
        record.Serialize(ar);
        std::unique_ptr<CPlacesView> view(
            CPlacesView::Open(dir.write(QStringLiteral("Places/mill.plc"), ar.take()), nullptr));
        ASSERT_TRUE(view);
        check(*view, view->Record().m_board);
    }
}

// --- a colour from a palette -------------------------------------------------------------------

namespace {

// An open view with a palette, and what its swatches colour.
struct Palette {
    // Owns the window. The other pointers lead into it and the colour function reads its document,
    // so none may be used once this is gone. A null view means that opening failed.
    std::unique_ptr<QWidget> view;
    DocumentView* document = nullptr;
    tw::CTraitsWnd* bar = nullptr;
    TraitsItemList* swatches = nullptr;
    std::function<uint32_t()> colour;
};

// Takes over the view passed as a raw pointer. It is a template so that one pointer can be stored
// both as a QWidget to own and as a DocumentView to send commands to, while the real type is still
// known.
template <class View>
Palette PaletteOf(View* view, tw::CTraitsWnd* bar, TraitsItemList* swatches, std::function<uint32_t()> colour)
{
    Palette p;
    p.view.reset(view);
    p.document = view;
    p.bar = bar;
    p.swatches = swatches;
    p.colour = std::move(colour);
    return p;
}

uint32_t CursorCellColour(const CGridData& sheet)
{
    const CGridCell* cell = sheet.FindCell(sheet.m_nCursorColumn, sheet.m_nCursorRow);
    // A cell that does not exist counts as white, 0xFFFFFF. An empty sheet can thus be compared
    // before the click, when the cell may not be there yet, and after an Undo that took it away.
    return cell ? cell->m_crBack : 0xFFFFFF;
}

} // namespace

// Right after a swatch click, with the keys still in the palette, Ctrl+Z and
// Edit > Undo take the colour back: the palette passes on the keys of the
// board or grid its swatches colour (a wordsheet's too).
TEST_F(UndoTest, APaletteColourIsTakenBackAtOnceByTheKeysAndTheEditMenu)
{
    const struct {
        const char* name;
        std::function<Palette()> open;   // with something selected for the swatch to colour
    } kinds[] = {
        {"plot board",
         [this] {
             CPlotBoardData board;
             board.AddCard(QStringLiteral("Opening"), QStringLiteral("A storm."), 0, 0, 10, 10);
             auto* v = OpenShown<CPlotBoardView>(board, "plot.plb", QSize(1000, 800));
             if (!v)
                 return Palette();
             // A card must be selected, or the swatch would have nothing to colour and the test
             // would stop at the check after the click.
             PlotSelect(*v, 0);
             return PaletteOf(v, v->PlotForm()->ColorCloud(), &v->PlotForm()->PaletteList(),
                              [v] { return Plot(*v).GetAt(0)->color; });
         }},
        {"image board",
         [this] {
             CImageBoardData made;
             made.m_nWidth = made.m_nHeight = 884;
             made.AddNoteItem(QStringLiteral("Ask the miller"), 300, 300, 200, 90);
             auto* v = OpenShown<CImageView>(made, "wall.img", QSize(900, 700));
             if (!v)
                 return Palette();
             v->Canvas()->StopTimers();
             WallSelect(*v, 0);
             return PaletteOf(v, v->ImageForm()->ColorCloud(), &v->ImageForm()->PaletteList(),
                              [v] { return Wall(*v).GetAt(0)->m_crColor; });
         }},
        {"timeline",
         [this] {
             CPlannerData planner;
             planner.AddItem(0x222222, 8, 12, 3, 0)->m_strCaption = QStringLiteral("Calm");
             auto* v = OpenShown<CTimelineView>(planner, "Timelines/plot.tml", QSize(1200, 800));
             if (!v)
                 return Palette();
             PlannerSelect(*v, 0);
             return PaletteOf(v, v->TimelineForm()->Palette(), &v->TimelineForm()->PaletteList(),
                              [v] { return v->Planner().GetAt(0)->m_crColor; });
         }},
        {"character's wordsheet",
         [this] {
             CCharacterData record;
             auto* v = OpenShown<CCharacterView>(record, "Characters/ada.chr", QSize(1000, 800));
             if (!v)
                 return Palette();
             // The character's wordsheet is on page 1, which must be showing for its palette to be
             // the one in use. The place's case needs no such step.
             v->CharacterForm()->ShowPage(1);
             CGridData& sheet = v->Record().m_sheet;
             // On a sheet the cursor takes the part of a selection: the swatch colours the cell it
             // is on, and CursorCellColour reads that same cell.
             sheet.m_nCursorColumn = sheet.m_nCursorRow = 1;
             return PaletteOf(v, v->CharacterForm()->m_palette, &v->CharacterForm()->m_paletteList,
                              [&sheet] { return CursorCellColour(sheet); });
         }},
        {"wordsheet",
         [this] {
             CGridData sheet;
             // This sheet starts with text in the cell, so the colour goes to a cell that already
             // exists; in the character and place cases the record is new.
             sheet.SetCellText(1, 1, QStringLiteral("Ann"));
             auto* v = OpenShown<CGridView>(sheet, "Sheets/names.xbl", QSize(1000, 800));
             if (!v)
                 return Palette();
             CGridData& shown = v->Sheet();
             shown.m_nCursorColumn = shown.m_nCursorRow = 1;
             return PaletteOf(v, v->GridForm()->PaletteBar(), &v->GridForm()->PaletteList(),
                              [&shown] { return CursorCellColour(shown); });
         }},
        {"place's wordsheet",
         [this] {
             CPlacesData record;
             auto* v = OpenShown<CPlacesView>(record, "Places/mill.plc", QSize(1000, 800));
             if (!v)
                 return Palette();
             CGridData& sheet = v->Record().m_sheet;
             sheet.m_nCursorColumn = sheet.m_nCursorRow = 1;
             return PaletteOf(v, v->PlacesForm()->m_palette, &v->PlacesForm()->m_paletteList,
                              [&sheet] { return CursorCellColour(sheet); });
         }},
    };
    constexpr uint32_t kSwatch = 0x202020;
    for (const auto& kind : kinds) {
        // Each way of undoing gets a view opened afresh, so the second does not start with a step
        // or colour left from the first.
        for (const bool menu : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (menu ? ", Edit > Undo" : ", Ctrl+Z"));
            Palette p = kind.open();
            ASSERT_TRUE(p.view);
            QApplication::setActiveWindow(p.view.get());
            p.swatches->AddColorSwatch(kSwatch, kSwatch);
            const uint32_t before = p.colour();
            // If the item already had the swatch's colour, the click would change nothing and the
            // Undo would have nothing to prove.
            ASSERT_NE(before, kSwatch);
            p.bar->grab();   // the swatches' boxes
            // The swatch added above is the last one in the list, and its rectangle was laid out
            // by the paint just before.
            QTest::mouseClick(p.bar, Qt::LeftButton, Qt::NoModifier, p.swatches->items.back().rect.center());
            QApplication::processEvents();   // the palette's notice is queued
            ASSERT_EQ(p.colour(), kSwatch);
            // This is the point of the test: the focus is in the palette, not on the board, when
            // the keys are sent.
            ASSERT_EQ(QApplication::focusWidget(), p.bar);
            if (menu) {
                ASSERT_TRUE(p.document->CanRunEditCommand(EditCommand::Undo));
                EXPECT_TRUE(p.document->RunEditCommand(EditCommand::Undo));
            } else {
                Chord(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
            }
            QApplication::processEvents();
            EXPECT_EQ(p.colour(), before);
        }
    }
}

// --- the text boxes of the forms ------------------------------------------------------------

namespace {

// The key bindings of a Linux desktop (X11, GNOME, KDE) while it lives, in
// place of the headless platform's, which are those of Windows: a text box
// knows Ctrl+Shift+Z as its Redo there, not Ctrl+Y.
class DesktopKeyBindings : public QPlatformTheme {
public:
    // Puts itself in the place of Qt's private theme pointer and remembers the old one. Key
    // bindings are looked up through that pointer, so they change for the whole program while this
    // lives. Several of these would have to end in reverse order to restore it properly.
    DesktopKeyBindings() : m_saved(QGuiApplicationPrivate::platform_theme)
    {
        QGuiApplicationPrivate::platform_theme = this;
    }
    ~DesktopKeyBindings() override { QGuiApplicationPrivate::platform_theme = m_saved; }
    // Answers just the question about the keyboard scheme and passes the rest to the saved theme,
    // so fonts, timings and the like stay as they were. Without a saved theme, Qt's defaults
    // answer.
    QVariant themeHint(ThemeHint hint) const override
    {
        if (hint == KeyboardScheme)
            return int(X11KeyboardScheme);
        return m_saved ? m_saved->themeHint(hint) : QPlatformTheme::themeHint(hint);
    }

private:
    // Borrowed from Qt, to be given back in the destructor and not deleted here.
    QPlatformTheme* m_saved;
};

} // namespace

// Ctrl+Y redoes in every text box of the character, place and timeline forms
// (and in a board's title), as Ctrl+Shift+Z does there and as the Edit menu
// shows, also with the key bindings of a Linux desktop, where the boxes
// themselves do not know it; in the character and place forms Edit > Undo
// and Redo reach the box that has the keys, whichever it is.
TEST_F(UndoTest, CtrlYRedoesInEveryTextBoxOfTheForms)
{
    struct Opened {
        std::unique_ptr<QWidget> view;
        DocumentView* document = nullptr;
        // Name and widget of each box to try; the widgets belong to the view above and live as
        // long as it does.
        std::vector<std::pair<const char*, QWidget*>> boxes;
    };
    // A generic lambda, so the view's own type is still known when its pointer is stored as both
    // QWidget and DocumentView. It takes ownership of the view.
    const auto opened = [](auto* v, std::vector<std::pair<const char*, QWidget*>> boxes) {
        Opened o;
        o.view.reset(v);
        o.document = v;
        o.boxes = std::move(boxes);
        return o;
    };
    const struct {
        const char* name;
        // Where this is false the loop stops after the keys: on the timeline, for one, the menu's
        // Undo belongs to the document and not to the box.
        bool editMenu;   // Edit > Undo and Redo reach the box too
        std::function<Opened()> open;
    } kinds[] = {
        {"character", true,
         [this, opened] {
             CCharacterData record;
             auto* v = OpenWritten<CCharacterView>(record, "Characters/ada.chr");
             return v ? opened(v, {{"description", v->DescriptionEdit()},
                                   {"other names", v->CharacterForm()->m_otherNames},
                                   {"title", v->Form()->TitleEdit()}})
                      : Opened();
         }},
        {"place", true,
         [this, opened] {
             CPlacesData record;
             auto* v = OpenWritten<CPlacesView>(record, "Places/mill.plc");
             return v ? opened(v, {{"description", v->DescriptionEdit()}, {"title", v->Form()->TitleEdit()}})
                      : Opened();
         }},
        {"timeline", false,
         [this, opened] {
             CPlannerData planner;
             planner.AddItem(0x222222, 8, 12, 3, 0)->m_strCaption = QStringLiteral("Calm");
             auto* v = OpenWritten<CTimelineView>(planner, "Timelines/plot.tml");
             if (v) {
                 v->resize(1200, 800);
                 v->show();
                 // The two item boxes work on the selected item, so one is chosen before they are
                 // typed into. The view is shown first, as selecting also paints the planner.
                 PlannerSelect(*v, 0);
             }
             return v ? opened(v, {{"item description", v->TimelineForm()->DescriptionEdit()},
                                   {"item label", v->TimelineForm()->CaptionEdit()},
                                   {"title", v->Form()->TitleEdit()}})
                      : Opened();
         }},
        {"image board", false,
         [this, opened] {
             CImageBoardData made;
             auto* v = OpenWritten<CImageView>(made, "wall.img");
             return v ? opened(v, {{"title", v->Form()->TitleEdit()}}) : Opened();
         }},
        {"plot board", false,
         [this, opened] {
             CPlotBoardData board;
             auto* v = OpenWritten<CPlotBoardView>(board, "plot.plb");
             return v ? opened(v, {{"title", v->Form()->TitleEdit()}}) : Opened();
         }},
    };
    // The boxes are of two kinds with different ways to read their text. A box that is neither
    // would give a null pointer at the second cast, so a new kind of box needs its own branch.
    const auto text = [](QWidget* box) {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            return plain->toPlainText();
        return qobject_cast<QLineEdit*>(box)->text();
    };
    // Must live until the last key is sent, so it stands before the loop and in the test's own
    // scope.
    const DesktopKeyBindings desktop;
    // Makes sure that Qt itself does not take Ctrl+Y for Redo here. If it did, the checks below
    // would pass without any help from the forms.
    ASSERT_FALSE(QKeySequence::keyBindings(QKeySequence::Redo).contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
    for (const auto& kind : kinds) {
        Opened o = kind.open();
        ASSERT_TRUE(o.view) << kind.name;
        o.view->resize(1200, 800);
        o.view->show();
        QApplication::setActiveWindow(o.view.get());
        for (const auto& [name, box] : o.boxes) {
            SCOPED_TRACE(std::string(kind.name) + ", " + name);
            ASSERT_TRUE(box);
            box->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), box);
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            const QString before = text(box);
            // The text begins with a space, so it makes a word of its own after whatever the box
            // held.
            QTest::keyClicks(box, QStringLiteral(" Tall"));
            const QString typed = text(box);
            ASSERT_NE(typed, before);
            Chord(box, Qt::Key_Z, Qt::ControlModifier);
            // Asks just for a difference, not for the text before: a box that undoes a run at a
            // time may keep part of what was typed, such as the space.
            ASSERT_NE(text(box), typed);
            Chord(box, Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(text(box), typed);
            if (!kind.editMenu)
                continue;
            // The Redo by key has restored the whole typing, so the menu starts from the same
            // place and goes through the same round again.
            ASSERT_TRUE(o.document->RunEditCommand(EditCommand::Undo));
            EXPECT_NE(text(box), typed);
            ASSERT_TRUE(o.document->CanRunEditCommand(EditCommand::Redo));
            ASSERT_TRUE(o.document->RunEditCommand(EditCommand::Redo));
            EXPECT_EQ(text(box), typed);
        }
    }
}

// Ctrl+Y in a card's in-place editor redoes the typing there, with the key
// bindings of a Linux desktop too, and never reaches the board under it: a
// colour taken back just before stays taken back.
TEST_F(UndoTest, CtrlYInACardEditorStaysInTheEditor)
{
    const DesktopKeyBindings desktop;
    constexpr uint32_t kSwatch = 0x202020;
    for (const bool title : {true, false}) {
        SCOPED_TRACE(title ? "title" : "text");
        CPlotBoardData board;
        board.AddCard(QStringLiteral("Opening"), QStringLiteral("A storm."), 40, 40, 400, 300);
        std::unique_ptr<CPlotBoardView> view(OpenShown<CPlotBoardView>(board, "plot.plb", QSize(1000, 800)));
        ASSERT_TRUE(view);
        QApplication::setActiveWindow(view.get());
        PlotSelect(*view, 0);
        // The colour before the swatch is what must be found at the very end; a Ctrl+Y that
        // slipped through to the board would turn it into kSwatch.
        const uint32_t before = Plot(*view).GetAt(0)->color;
        TraitsItemList& swatches = view->PlotForm()->PaletteList();
        swatches.AddColorSwatch(kSwatch, kSwatch);
        view->PlotForm()->ColorCloud()->grab();   // the swatches' boxes
        QTest::mouseClick(view->PlotForm()->ColorCloud(), Qt::LeftButton, Qt::NoModifier,
                          swatches.items.back().rect.center());
        QApplication::processEvents();   // the palette's notice is queued
        ASSERT_EQ(Plot(*view).GetAt(0)->color, kSwatch);
        // Leaves the board with a colour that can be redone. Without this pending Redo, a key
        // reaching the board would do nothing and go unnoticed.
        Chord(view->Canvas(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(Plot(*view).GetAt(0)->color, before);   // the board has a step to redo

        // Selects and paints again after the Undo, and the card is looked up anew below, so the
        // rectangles used are those of the card as it is now.
        PlotSelect(*view, 0);
        const CPlotCard& card = *Plot(*view).GetAt(0);
        view->Canvas()->EditAt(title ? card.titleRect.center() : card.textRect.center());
        ASSERT_TRUE(view->Canvas()->IsEditing());
        QWidget* box = view->Canvas()->EditWindow()->editor();
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral(" at dawn"));
        const QString typed = view->Canvas()->EditWindow()->text();
        Chord(box, Qt::Key_Z, Qt::ControlModifier);
        // The editor must have something to redo, or the Ctrl+Y that follows would prove nothing
        // about it.
        ASSERT_NE(view->Canvas()->EditWindow()->text(), typed);
        Chord(box, Qt::Key_Y, Qt::ControlModifier);
        // The redo must happen with the editor still open; one that closed and handed its text to
        // the card would be a change to the board.
        ASSERT_TRUE(view->Canvas()->IsEditing());
        EXPECT_EQ(view->Canvas()->EditWindow()->text().toStdString(), typed.toStdString());
        EXPECT_EQ(Plot(*view).GetAt(0)->color, before);
    }
}
