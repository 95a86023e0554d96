// The main window's Edit menu (Undo to Replace) and File menu (Print, Print
// Preview) over every kind of document, in the real window: which commands
// each kind offers and when, what they do, and that the keys stay the
// documents' own.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <QApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>

#include "ShellTestEnv.h"
#include "ai/AiDialogHook.h"
#include "ai/AiView.h"
#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "assistants/AssistantDialogs.h"
#include "documents/CharacterView.h"
#include "documents/ImageBoardWnd.h"
#include "documents/PlannerCanvas.h"
#include "documents/PlannerWnd.h"
#include "documents/PlotBoardView.h"
#include "documents/PlotBoardWnd.h"
#include "documents/RecordView.h"
#include "documents/TimelineView.h"
#include "controls/TitleControls.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "project/ProjectModel.h"
#include "controls/InplaceEdit.h"
#include "sheets/GridView.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetUi.h"
#include "support/TestSupport.h"
#include "support/TextEvents.h"

namespace {

const int kCommands[] = {ID_EDIT_UNDO,  ID_EDIT_REDO, ID_EDIT_CUT,     ID_EDIT_COPY,
                         ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL, ID_EDIT_FIND,
                         ID_EDIT_REPLACE, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW};

class EditCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = shell::services();
        shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult(); };
        // Every print dialog is seen and cancelled.
        const auto record = [this](QDialog& d) {
            dialogs << QString::fromLatin1(d.metaObject()->className());
            QPrinter* printer = nullptr;
            if (auto* print = qobject_cast<QPrintDialog*>(&d))
                printer = print->printer();
            else if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&d))
                printer = preview->printer();
            if (printer)
                leftMargins << printer->pageLayout().margins(QPageLayout::Millimeter).left();
            return int(QDialog::Rejected);
        };
        assistants::setModalHook(record);
        sheetui::setModalHook(record);
        savedAiHook = tw::setAiDialogHook(record);
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        for (int kind : {2, 17, 15, 6, 12, 3, 16, 8})
            items[kind] = made.CreateNewItem(made.GetTypeFolderId(kind));
        ASSERT_TRUE(made.Save());
        app = std::make_unique<CQuorvelWriterApp>();
        ASSERT_TRUE(app->InitInstance({made.m_FilePath}, false));
        frame = app->MainFrame();
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(waitUntil([&] {
            return QApplication::activeWindow() == frame && !frame->IsWorkerBusy() && !frame->IsProjectOpening();
        }));
    }
    void TearDown() override
    {
        if (frame) {
            for (CChildFrame* c : frame->TabHost()->Children())
                frame->TabHost()->SaveChildBeforeClose(c);
            frame->hide();
        }
        app.reset();
        assistants::setModalHook({});
        sheetui::setModalHook({});
        tw::setAiDialogHook(savedAiHook);
        shell::services() = saved;
    }
    // Opens the kind's document with the focus on w (or on the view).
    QWidget* Open(int kind)
    {
        EXPECT_NE(app->OpenProjectDocument(items[kind], kind), nullptr);
        CChildFrame* child = frame->FindOpenDocument(items[kind]);
        frame->TabHost()->Activate(child);
        return child->ViewWidget();
    }
    void Focus(QWidget* w)
    {
        w->setFocus();
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == w; })) << w->metaObject()->className();
    }
    // The commands that are on, as the menus show them.
    std::vector<int> Enabled()
    {
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                emit top->menu()->aboutToShow();
        std::vector<int> on;
        for (int id : kCommands)
            if (frame->Action(id)->isEnabled())
                on.push_back(id);
        return on;
    }
    bool Run(int id) { return frame->TriggerCommand(id); }

    ShellTestEnv env;
    shell::Services saved;
    tw::AiDialogHook savedAiHook;
    std::map<int, QString> items;
    std::unique_ptr<CQuorvelWriterApp> app;
    CMainFrame* frame = nullptr;
    QStringList dialogs;
    QList<double> leftMargins;   // of the printers the print dialogs were given
};

QMenu* menuOf(CMainFrame* frame, const QString& title)
{
    for (QAction* a : frame->menuBar()->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

QStringList texts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

// The menus hold the commands in the usual places; their keys are shown but
// held by the documents (a second claim would leave Qt running neither).
TEST_F(EditCommandsTest, TheMenusShowTheCommandsAndLeaveTheKeysToTheDocuments)
{
    EXPECT_EQ(texts(menuOf(frame, "&Edit")).mid(0, 13),
              (QStringList{"&Undo\tCtrl+Z", "&Redo\tCtrl+Y", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V",
                           "&Delete\tDel", "-", "Select &All\tCtrl+A", "-", "&Find...\tCtrl+F",
                           "&Replace...\tCtrl+H", "-"}));
    const QStringList file = texts(menuOf(frame, "&File"));
    const qsizetype print = file.indexOf("&Print...\tCtrl+P");
    ASSERT_GE(print, 0);
    EXPECT_EQ(file.mid(print, 3), (QStringList{"&Print...\tCtrl+P", "Print Pre&view", "P&rint Setup..."}));
    for (int id : kCommands)
        EXPECT_TRUE(frame->Action(id)->shortcuts().isEmpty()) << id;
    // Nothing open: nothing to edit or print.
    for (CChildFrame* c : frame->TabHost()->Children())
        frame->TabHost()->CloseChild(c);
    ASSERT_TRUE(frame->TabHost()->Children().isEmpty());
    EXPECT_TRUE(Enabled().empty());
}

// Each kind offers what it has, enabled as it applies to an empty document
// with the focus in its main window (the clipboard holds text).
TEST_F(EditCommandsTest, EachKindEnablesWhatAppliesToIt)
{
    QGuiApplication::clipboard()->setText("Ada Vell");
    const struct {
        int kind;
        const char* name;
        std::vector<int> enabled;
    } cases[] = {
        {2, "text", {ID_EDIT_PASTE, ID_EDIT_FIND, ID_EDIT_REPLACE, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW}},
        {17, "chat", {ID_EDIT_PASTE, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW}},
        {15, "wordsheet", {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_FIND, ID_EDIT_REPLACE,
                           ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW}},
        {6, "character (its board)", {}},
        {3, "image board", {ID_EDIT_PASTE}},
        {16, "plot board", {ID_EDIT_PASTE}},
        {8, "timeline", {}},
    };
    for (const auto& c : cases) {
        QWidget* view = Open(c.kind);
        QWidget* focus = view;
        if (auto* text = dynamic_cast<CQuorvelWriterView*>(view))
            focus = text->GetCtrl();
        else if (auto* grid = view->findChild<CGridWnd*>(); grid && c.kind == 15)
            focus = grid;
        else if (auto* board = view->findChild<CImageBoardWnd*>())
            focus = board;
        Focus(focus);
        EXPECT_EQ(Enabled(), c.enabled) << c.name;
    }
}

// In a chapter the commands edit the text as its keys would, and print
// through the printing dialogs.
TEST_F(EditCommandsTest, AChapterIsEditedAndPrintedFromTheMenus)
{
    auto* view = dynamic_cast<CQuorvelWriterView*>(Open(2));
    ASSERT_TRUE(view);
    Focus(view->GetCtrl());
    QTest::keyClicks(view->GetCtrl(), "Ada came ashore.");
    EXPECT_TRUE(Run(ID_EDIT_SELECT_ALL));
    EXPECT_TRUE(Run(ID_EDIT_COPY));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Ada came ashore.");
    EXPECT_TRUE(Run(ID_EDIT_CLEAR));
    EXPECT_EQ(view->GetAllText(), "");
    EXPECT_FALSE(frame->TriggerCommand(ID_EDIT_COPY));   // nothing selected
    EXPECT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(view->GetAllText(), "Ada came ashore.");
    EXPECT_TRUE(Run(ID_EDIT_REDO));
    EXPECT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(view->GetAllText(), "Ada came ashore.Ada came ashore.");
    EXPECT_TRUE(Run(ID_EDIT_SELECT_ALL));
    EXPECT_TRUE(Run(ID_EDIT_CUT));
    EXPECT_EQ(view->GetAllText(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Ada came ashore.Ada came ashore.");

    EXPECT_TRUE(Run(ID_FILE_PRINT));
    EXPECT_TRUE(Run(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(dialogs, (QStringList{"QPrintDialog", "QPrintPreviewDialog"}));
    // No page margins set: the printer's own, not a text up to the paper's edge.
    ASSERT_EQ(leftMargins.size(), 2);
    EXPECT_GT(leftMargins[0], 0.0);
    EXPECT_GT(leftMargins[1], 0.0);
    EXPECT_TRUE(Run(ID_EDIT_FIND));
    EXPECT_TRUE(waitUntil([&] {
        QWidget* find = view->findChild<QDialog*>();
        return find && find->isVisible();
    }));
}

// A field that has the focus (here a character's description) takes the
// editing commands; printing and finding stay the document's.
TEST_F(EditCommandsTest, TheFocusedFieldTakesTheEditingCommands)
{
    auto* view = dynamic_cast<CRecordView*>(Open(6));
    ASSERT_TRUE(view);
    QPlainTextEdit* description = view->DescriptionEdit();
    ASSERT_TRUE(description);
    Focus(description);
    QTest::keyClicks(description, "brave");
    EXPECT_TRUE(Run(ID_EDIT_SELECT_ALL));
    EXPECT_TRUE(Run(ID_EDIT_CUT));
    EXPECT_EQ(description->toPlainText(), "");
    EXPECT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(description->toPlainText(), "bravebrave");
    EXPECT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(description->toPlainText(), "brave");
    EXPECT_EQ(view->GetDescriptionText(), "brave");
    EXPECT_FALSE(frame->Action(ID_FILE_PRINT)->isEnabled());
    EXPECT_FALSE(frame->Action(ID_EDIT_FIND)->isEnabled());
}

// A chat copies, pastes and prints; it has no find.
TEST_F(EditCommandsTest, AChatEditsItsInputAndPrints)
{
    auto* chat = dynamic_cast<tw::CAiView*>(Open(17));
    ASSERT_TRUE(chat);
    Focus(chat);
    QTest::keyClicks(chat, "Hello");
    EXPECT_TRUE(Run(ID_EDIT_SELECT_ALL));
    EXPECT_TRUE(Run(ID_EDIT_CUT));
    EXPECT_EQ(chat->m_Input.GetPlainText(), "");
    EXPECT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_EQ(chat->m_Input.GetPlainText(), "Hello");
    EXPECT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(chat->m_Input.GetPlainText(), "");
    EXPECT_FALSE(frame->TriggerCommand(ID_EDIT_FIND));
    EXPECT_TRUE(Run(ID_FILE_PRINT));
    EXPECT_EQ(dialogs, QStringList{"QPrintDialog"});
}

// Ctrl+Z takes back the last command of the document the writer is in, and
// Ctrl+Y brings it again, wherever that command left the keyboard focus: here
// in the thesaurus pane after a pick.
TEST_F(EditCommandsTest, UndoKeysReachTheDocumentWhereverTheFocusWasLeft)
{
    const auto ctrl = [](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key, Qt::ControlModifier);
    };
    // A word of a chapter replaced from a pane that keeps the focus.
    auto* view = dynamic_cast<CQuorvelWriterView*>(Open(2));
    ASSERT_TRUE(view);
    const auto pickInChapter = [&](const std::function<QWidget*()>& paneWidget) {
        Focus(view->GetCtrl());
        view->GetCtrl()->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        QTest::keyClicks(view->GetCtrl(), "The sea was cold.");
        view->GetCtrl()->SendScintilla(QsciScintillaBase::SCI_SETSEL, 12, 16);
        QWidget* pane = paneWidget();
        ASSERT_TRUE(pane);
        Focus(pane);
        frame->InsertTextInActiveView(QStringLiteral("bitter"), 0);
        ASSERT_EQ(view->GetAllText(), "The sea was bitter.");
        EXPECT_EQ(QApplication::focusWidget(), pane);
        ctrl(Qt::Key_Z);
        EXPECT_EQ(view->GetAllText(), "The sea was cold.");
        ctrl(Qt::Key_Y);
        EXPECT_EQ(view->GetAllText(), "The sea was bitter.");
        view->GetCtrl()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        view->GetCtrl()->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    };
    {
        SCOPED_TRACE("the thesaurus's entry text");
        pickInChapter([&]() -> QWidget* {
            QWidget* contents = frame->ThesaurusPane()->Panel() ? frame->ThesaurusPane()->Panel()->Widget() : nullptr;
            if (!contents)
                return nullptr;
            QApplication::processEvents();
            // The entry text, or the word cloud that shows in its place.
            for (QWidget* w : contents->findChildren<QWidget*>())
                if (qobject_cast<QPlainTextEdit*>(w) && w->isVisible() && w->focusPolicy() != Qt::NoFocus)
                    return w;
            for (QWidget* w : contents->findChildren<QWidget*>())
                if (w->isVisible() && (w->focusPolicy() & Qt::ClickFocus) && !qobject_cast<QLineEdit*>(w) &&
                    !qobject_cast<QComboBox*>(w))
                    return w;
            return nullptr;
        });
    }
    {
        // The timeline toolbar's Delete, said Yes to, while the caret is in
        // the item's label: the form shows no item any more.
        SCOPED_TRACE("the timeline's label after Delete");
        auto* timeline = dynamic_cast<CTimelineView*>(Open(8));
        ASSERT_TRUE(timeline);
        CCalendarPlaner* planner = timeline->PlannerWnd();
        CPlannerItem* item = timeline->Planner().AddItem(0x3344EE, 1, 4, 1, 8);
        item->m_strCaption = QStringLiteral("Dawn");
        planner->Canvas().m_nSelected = timeline->Planner().GetCount() - 1;
        emit planner->notify(PlannerCanvas::kNotifySelection, planner->Selected());
        QApplication::processEvents();
        tw::CTitleEdit* caption = timeline->TimelineForm()->CaptionEdit();
        Focus(caption);
        const int count = timeline->Planner().GetCount();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            {
                twtest::MessageBoxRecorder yes({tw::ui::IDYES});
                timeline->Command(timelinecmd::ID_DELETE_ITEM)->trigger();
            }
            ASSERT_EQ(timeline->Planner().GetCount(), count - 1);
            ctrl(Qt::Key_Z);
            EXPECT_EQ(timeline->Planner().GetCount(), count);
            ctrl(Qt::Key_Y);
            EXPECT_EQ(timeline->Planner().GetCount(), count - 1);
            ctrl(Qt::Key_Z);
            ASSERT_EQ(timeline->Planner().GetCount(), count);
            planner->Canvas().m_nSelected = count - 1;
            emit planner->notify(PlannerCanvas::kNotifySelection, planner->Selected());
            QApplication::processEvents();
            Focus(caption);
        }
    }
}

namespace {

// The first action under the window (a menu's or a toolbar's) with the text.
QAction* ActionNamed(QWidget* root, const QString& text)
{
    for (QAction* a : root->findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The sheet of a wordsheet, character or place view, shown and with its
// cursor on the first cell.
CGridWnd* SheetOf(QWidget* view)
{
    if (auto* character = dynamic_cast<CCharacterView*>(view))
        character->CharacterForm()->ShowPage(1);
    auto* grid = view->findChild<CGridWnd*>();
    if (grid) {
        grid->Model().m_nCursorColumn = 1;
        grid->Model().m_nCursorRow = 1;
        grid->Model().ClearSelection();
    }
    return grid;
}

QString CellText(const CGridWnd* grid, int column, int row)
{
    const CGridCell* cell = grid->Model().FindCell(column, row);
    return cell ? cell->m_strText : QString();
}

// Text that an input method brings to the focus object w, as the platform's
// input context hands it over: composed there when w takes input methods,
// else the keys as they were pressed (a dead key alone brings no text).
struct ComposedInput {
    QStringList preedits;   // the composition as it goes on
    QString commit;         // what it ends in
    std::vector<std::pair<Qt::Key, QString>> rawKeys;   // the keys themselves
};

void Bring(QWidget* w, const ComposedInput& in)
{
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(w, &query);
    if (query.value(Qt::ImEnabled).toBool()) {
        for (const QString& p : in.preedits)
            twtest::composeText(QApplication::focusWidget(), p);
        twtest::commitText(QApplication::focusWidget(), in.commit);
        return;
    }
    for (const auto& [key, text] : in.rawKeys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}

QByteArray Utf16(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

} // namespace

// A closed cell's first letter that comes composed (a dead key and the
// letter after it, an input method's text) opens the cell's editor with that
// letter whole, in the sheet of every kind that has one, as a typed letter
// does; Enter and Ctrl+S store it.
TEST_F(EditCommandsTest, AComposedFirstLetterOfACellArrivesWhole)
{
    const struct {
        const char* name;
        ComposedInput first;
        QString more;   // typed after it
        QString expected;
    } ways[] = {
        {"dead diaeresis, U", {{}, QStringLiteral("Ü"), {{Qt::Key_Dead_Diaeresis, {}}, {Qt::Key_U, "U"}}},
         QStringLiteral("ber"), QStringLiteral("Über")},
        {"dead acute, e", {{}, QStringLiteral("é"), {{Qt::Key_Dead_Acute, {}}, {Qt::Key_E, "e"}}}, {},
         QStringLiteral("é")},
        {"dead acute, e, then poque", {{}, QStringLiteral("é"), {{Qt::Key_Dead_Acute, {}}, {Qt::Key_E, "e"}}},
         QStringLiteral("poque"), QStringLiteral("époque")},
        {"an input method's composition",
         {{QStringLiteral("du"), QStringLiteral("duhe")}, QStringLiteral("渡河"), {{Qt::Key_D, "d"}, {Qt::Key_U, "u"}}},
         {}, QStringLiteral("渡河")},
    };
    for (const auto& [kind, name] : {std::pair{15, "wordsheet"}, {6, "character"}, {12, "place"}}) {
        QWidget* view = Open(kind);
        CGridWnd* grid = SheetOf(view);
        ASSERT_TRUE(grid) << name;
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(name) + ": " + w.name);
            SheetOf(view);
            Focus(grid);
            ASSERT_FALSE(grid->EditorOpen());
            Bring(grid, w.first);
            ASSERT_TRUE(grid->EditorOpen());
            QWidget* line = grid->Editor()->editor();
            EXPECT_EQ(QApplication::focusWidget(), line);
            QTest::keyClicks(line, w.more);
            EXPECT_EQ(grid->Editor()->text(), w.expected);
            QTest::keyClick(line, Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return !grid->EditorOpen(); }));
            EXPECT_EQ(CellText(grid, 1, 1), w.expected);
            Focus(grid);
            QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
            const QByteArray stored = QByteArray::fromStdString(twtest::readFile(items[kind]));
            EXPECT_TRUE(stored.contains(Utf16(w.expected)));
        }
    }
}

// Ctrl+Y brings back what Ctrl+Z took back, in every kind of document, with
// the keyboard focus where the command left it.
TEST_F(EditCommandsTest, TheRedoKeyRedoesInEveryKind)
{
    const auto ctrl = [](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key, Qt::ControlModifier);
    };
    const auto trigger = [](QWidget* view, const char* text) {
        QAction* a = ActionNamed(view->parentWidget() ? view->parentWidget() : view, QString::fromLatin1(text));
        ASSERT_TRUE(a) << text;
        a->trigger();
    };
    // A sheet's first row removed from its command ("-Row" on the toolbar of
    // a wordsheet, "Delete Row" in a record's "Wordsheet" menu).
    const auto sheetRow = [&](const char* command) {
        return [this, command, &trigger](QWidget* view) -> std::function<QString()> {
            CGridWnd* grid = SheetOf(view);
            grid->Model().SetCellText(1, 1, QStringLiteral("Ada"));
            grid->Model().SetCellText(1, 2, QStringLiteral("Bel"));
            Focus(grid);
            grid->SelectRow();
            trigger(view, command);
            return [grid] { return CellText(grid, 1, 1); };
        };
    };
    const struct {
        int kind;
        const char* name;
        // Runs the command, from where the writer would, and gives what shows it.
        std::function<std::function<QString()>(QWidget*)> command;
        QString before;
    } cases[] = {
        {15, "wordsheet", sheetRow("-Row"), QStringLiteral("Ada")},
        {6, "character", sheetRow("Delete Row"), QStringLiteral("Ada")},
        {12, "place", sheetRow("Delete Row"), QStringLiteral("Ada")},
        {3, "image board", [&](QWidget* view) -> std::function<QString()> {
             auto* canvas = view->findChild<CImageBoardWnd*>();
             Focus(canvas);
             trigger(view, "Note");
             return [canvas] { return QString::number(canvas->Board().GetCount()); };
         }, QStringLiteral("0")},
        {16, "plot board", [&](QWidget* view) -> std::function<QString()> {
             CPlotBoardWnd* canvas = dynamic_cast<CPlotBoardView*>(view)->Canvas();
             Focus(canvas);
             trigger(view, "Add Card");
             return [canvas] { return QString::number(canvas->Board().GetCount()); };
         }, QStringLiteral("0")},
        {8, "timeline", [&](QWidget* view) -> std::function<QString()> {
             auto* timeline = dynamic_cast<CTimelineView*>(view);
             CCalendarPlaner* planner = timeline->PlannerWnd();
             timeline->Planner().AddItem(0x3344EE, 1, 4, 1, 8)->m_strCaption = QStringLiteral("Dawn");
             planner->Canvas().m_nSelected = timeline->Planner().GetCount() - 1;
             emit planner->notify(PlannerCanvas::kNotifySelection, planner->Selected());
             QApplication::processEvents();
             Focus(planner);
             twtest::MessageBoxRecorder yes({tw::ui::IDYES});
             timeline->Command(timelinecmd::ID_DELETE_ITEM)->trigger();
             return [timeline] { return QString::number(timeline->Planner().GetCount()); };
         }, QStringLiteral("1")},
        {2, "chapter", [&](QWidget* view) -> std::function<QString()> {
             auto* chapter = dynamic_cast<CQuorvelWriterView*>(view);
             Focus(chapter->GetCtrl());
             QTest::keyClicks(chapter->GetCtrl(), "Ada");
             return [chapter] { return chapter->GetAllText(); };
         }, QString()},
        {17, "chat", [&](QWidget* view) -> std::function<QString()> {
             auto* chat = dynamic_cast<tw::CAiView*>(view);
             Focus(chat);
             QGuiApplication::clipboard()->setText("Hello");
             QTest::keyClick(chat, Qt::Key_V, Qt::ControlModifier);
             return [chat] { return chat->m_Input.GetPlainText(); };
         }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* view = Open(c.kind);
        const std::function<QString()> shown = c.command(view);
        const QString after = shown();
        ASSERT_NE(after, c.before);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ctrl(Qt::Key_Z);
            EXPECT_EQ(shown(), c.before);
            ctrl(Qt::Key_Y);
            EXPECT_EQ(shown(), after);
            ctrl(Qt::Key_Y);   // nothing more to redo: it stays
            EXPECT_EQ(shown(), after);
        }
        ctrl(Qt::Key_Z);   // left as it was
    }
}

// Edit > Paste into a name field that shows its grey cue ends the cue first,
// as the paste key does: the pasted name is the field's whole text.
TEST_F(EditCommandsTest, PasteIntoAFieldShowingItsCueKeepsThePastedText)
{
    QWidget* view = Open(6);
    tw::CTitleEdit* names = nullptr;
    for (tw::CTitleEdit* e : view->findChildren<tw::CTitleEdit*>())
        if (e->cueText == QStringLiteral("<Other names>"))
            names = e;
    ASSERT_TRUE(names);
    Focus(names);
    ASSERT_TRUE(names->cueShown());
    QGuiApplication::clipboard()->setText("Ada Vell");
    EXPECT_TRUE(Run(ID_EDIT_PASTE));
    EXPECT_FALSE(names->cueShown());
    EXPECT_EQ(names->text(), "Ada Vell");
    EXPECT_EQ(names->GetTitleText(), "Ada Vell");
}
