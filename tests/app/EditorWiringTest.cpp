// The manuscript editor inside the shell: its views for the text kinds, the
// document commands of the File menu, saving before the frame closes, and the
// project document list it links tags with.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/EditorWiring.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "assistants/AssistantDialogs.h"
#include "core/UserDiffData.h"
#include "editor/CExportDlg.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "items/TraitsItemList.h"
#include "navigation/MultiTreeCtrl.h"
#include "platform/FileIO.h"
#include "navigation/ProjectHost.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"
#include "thesaurus/DeepDiveSynDlg.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/SynonymDlg.h"
#include "controls/Statics.h"
#include "ShellTestEnv.h"
#include "support/FailingReads.h"
#include "support/QtPrinters.h"

#include <Qsci/qsciscintillabase.h>

namespace {

// A text opened in the shell's manuscript view, once the frame's worker has
// loaded the language data; nullptr when it did not open there.
CQuorvelWriterView* openText(CQuorvelWriterApp& app, const QString& path)
{
    // Gives the tests a loaded view in one call. The tab is opened with kind 2 and taken from the
    // tab host as the active child, so this relies on the document just opened being the active
    // one. The cast yields nullptr when that tab holds another sort of view, which callers assert
    // on before using the pointer.
    CMainFrame* frame = app.MainFrame();
    if (!app.OpenProjectDocument(path, 2))
        return nullptr;
    auto* view = qobject_cast<CQuorvelWriterView*>(frame->TabHost()->ActiveChild()->ViewWidget());
    waitUntil([&] { return !frame->IsWorkerBusy(); });
    return view;
}

} // namespace

TEST(EditorWiring, TextKindsOpenInTheManuscriptViewAndSaveBeforeTheFrameCloses)
{
    ShellTestEnv env;
    // A copy by value of the shared service table. The last line of the test assigns it back, so
    // the replacement below does not leak into the tests that run after this one.
    const shell::Services saved = shell::services();
    // Stands in for the open-or-create dialog. It returns a default result and leaves the project
    // and the list untouched, so no project is chosen through it and nobody has to answer a
    // window.
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    const QString text = env.dir.write("Texts/ch1.txt", "Once upon a time.");
    const QString note = env.dir.write("Notes/idea.txt", "An idea.");
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        CMainFrame* frame = app.MainFrame();
        QAction* save = frame->Action(CQuorvelWriterDoc::ID_FILE_SAVE);
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        // Checked before any document is open. The same action is checked again after the two
        // texts have opened, so the pair shows that its state follows the open documents.
        EXPECT_FALSE(save->isEnabled());

        ASSERT_NE(app.OpenProjectDocument(text, 2), nullptr);
        ASSERT_NE(app.OpenProjectDocument(note, 7), nullptr);
        // A file that is not a ".txt" has no text view.
        EXPECT_EQ(app.OpenProjectDocument(env.dir.write("Texts/loud.TXT", "x"), 2), nullptr);
        const QList<CChildFrame*> children = frame->TabHost()->Children();
        // The size is asserted before indexing. The tabs stand in the order of opening, so index 0
        // is the chapter and index 1 the note, whose kind 7 is read back from its view below.
        ASSERT_EQ(children.size(), 2);
        auto* first = qobject_cast<CQuorvelWriterView*>(children[0]->ViewWidget());
        auto* second = qobject_cast<CQuorvelWriterView*>(children[1]->ViewWidget());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->DocumentKind(), 7);
        EXPECT_TRUE(save->isEnabled());
        // The tab takes the document's title ("<Text>" outside a project).
        EXPECT_TRUE(waitUntil([&] { return children[0]->Document()->Title() == "<Text>"; }));

        // Save writes the active document; Close saves and closes its tab.
        second->InsertTextAtCaret(QStringLiteral("Great "));
        // The note was opened last and is therefore the active document that Save acts on. Its
        // caret still stands at the start, which is why "Great " ends up in front of "An idea."
        save->trigger();
        EXPECT_EQ(twtest::readFile(note), "Great An idea.");
        // The first insertion moved the caret, so it is put back to the start. Otherwise "Small "
        // would not come before "Great " in the text expected after Close.
        second->GoToPosition(0);
        second->InsertTextAtCaret(QStringLiteral("Small "));
        frame->Action(CQuorvelWriterDoc::ID_FILE_CLOSE)->trigger();
        EXPECT_EQ(twtest::readFile(note), "Small Great An idea.");
        // The file is compared right after the command, but the tab's removal is polled, since it
        // may need further turns of the event loop. From here on only the first view is used.
        EXPECT_TRUE(waitUntil([&] { return frame->TabHost()->Children().size() == 1; }));

        // Closing the frame writes the manuscripts first.
        frame->TabHost()->Activate(children[0]);
        first->InsertTextAtCaret(QStringLiteral("Twice "));
        EXPECT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
        // No Save command has been triggered for this chapter, so "Twice " can reach the disk only
        // through the closing of the frame. The wait before it lets the worker finish first.
        frame->close();
        EXPECT_EQ(twtest::readFile(text), "Twice Once upon a time.");
        EXPECT_TRUE(QFileInfo::exists(env.dir.file("Texts/ch1.meta")));
    }
    // Stands outside the block on purpose: the application object is destroyed at the closing
    // brace, and after that the host must no longer hand out a project.
    EXPECT_EQ(projectHost()->Project(), nullptr);
    shell::services() = saved;
}

TEST(EditorWiring, DocumentListForLinks)
{
    // The list is built straight from a model in memory, with no application, frame or file on
    // disk. The folder "Texts" is in the model too, yet the expected size is 2, so folders must
    // not appear as entries.
    ProjectModel project;
    ProjectItem* folder = project.m_Items.AddFolder("Texts", 1, "Texts", 2, 1);
    project.m_Items.AddDocument(folder, "Harbour", 2, "Texts", "a.txt", 2);
    project.m_Items.AddDocument(folder, "Lighthouse", 2, "Texts", "b.txt", 2);
    project.m_Items.SetItemMarkers("Texts", "b.txt", 0, 2);

    TraitsItemList list;
    // The same variable goes through all three calls. Starting from -1, the first call fills its
    // list; the second finds the project unchanged against the stamp and adds nothing; the third
    // builds regardless because its flag is true.
    int64_t stamp = -1;
    BuildDocumentTagList(project, list, false, stamp);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.items[0].text, "Harbour");
    EXPECT_EQ(list.items[0].kind, 2);
    // The link id depends on the folder and file name and not on the title, so "Harbour" is found
    // under the key of "Texts" and "a.txt".
    EXPECT_EQ(list.items[0].linkId, ProjectItemArray::ComputeLinkKey("Texts", "a.txt"));
    EXPECT_EQ(list.items[1].colorTag, 2);
    EXPECT_EQ(list.items[1].color, CMainFrame::TagColor(2));
    // Nothing is built again while the project is unchanged, unless forced.
    TraitsItemList again;
    BuildDocumentTagList(project, again, false, stamp);
    EXPECT_EQ(again.GetSize(), 0);
    BuildDocumentTagList(project, again, true, stamp);
    EXPECT_EQ(again.GetSize(), 2);
}

TEST(EditorWiring, ExportRunsOnTheOpenProjectWithItsAuthorAndTitle)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    QString path;
    {
        // The project is made and saved in its own block, so this model is gone before the
        // application loads the same file. Author and title can then reach the dialog only by way
        // of the disk; the path alone is carried over.
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        made.m_Author = QStringLiteral("Mara Quill");
        made.m_BookTitle = QStringLiteral("Tides");
        ASSERT_TRUE(made.Save());
        path = made.m_FilePath;
    }
    ProjectModel* shown = nullptr;
    QString author, title;
    // Runs in place of the dialog and notes what it was set up with. The lambda holds references
    // to locals of this test, so it has to be removed before they go out of scope.
    CExportDlg::SetRunHook([&](CExportDlg& dlg) {
        shown = dlg.m_pProject;
        author = dlg.m_Options.author;
        title = dlg.m_Options.title;
        // Reports the dialog as not accepted, so the test ends at the dialog's initial values and
        // needs no target file.
        return false;
    });
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        CMainFrame* frame = app.MainFrame();
        EXPECT_FALSE(frame->Action(ID_EXPORT_MANUSCRIPT)->isEnabled());
        frame->OpenProject(path);
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
        ASSERT_TRUE(frame->TriggerCommand(ID_EXPORT_MANUSCRIPT));
        // Compares addresses: the dialog must work on the frame's own model and not on a copy. The
        // check has to come before the block ends, while the frame still exists.
        EXPECT_EQ(shown, &frame->Model());
        EXPECT_EQ(author, "Mara Quill");
        EXPECT_EQ(title, "Tides");
        frame->close();
    }
    CExportDlg::SetRunHook({});
    shell::services() = saved;
}

TEST(EditorWiring, AssistantSuggestionsOpenTheAssistantsCrossReferencedSynonyms)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    const QString text = env.dir.write("Texts/ch1.txt", "The (harbour), at night.");
    // Collects one heading for each deep dive dialog met by the hook. The entries are later joined
    // with a bar, so a single comparison fails on a wrong heading, on no dialog and on a second
    // dialog alike.
    QStringList headings;
    assistants::setModalHook([&](QDialog& dlg) {
        if (auto* deepDive = qobject_cast<CDeepDiveSynDlg*>(&dlg))
            headings << deepDive->m_Heading->text();
        // Every dialog that reaches the hook is turned down, whatever its type, so none waits for
        // input.
        return int(QDialog::Rejected);
    });
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        CMainFrame* frame = app.MainFrame();
        CQuorvelWriterView* view = openText(app, text);
        ASSERT_NE(view, nullptr);
        // Counting from 0, the opening bracket is at 4 and the word fills 5 to 11, so 8 falls
        // between "r" and "b". The brackets and the comma beside the word must not become part of
        // it.
        view->GoToPosition(8);   // inside "harbour"
        auto* command = frame->findChild<QAction*>(QStringLiteral("ManuscriptCommand%1").arg(CQuorvelWriterView::ID_ASSISTANT_SUGGESTIONS));
        ASSERT_NE(command, nullptr);
        command->trigger();
        // Not the thesaurus pane's plain deep dive ("Deep Dive into Synonyms").
        EXPECT_EQ(headings.join(u'|').toStdString(), "Assistant cross-referenced Synonyms");
        frame->close();
    }
    assistants::setModalHook({});
    shell::services() = saved;
}

// A web source that records what it was asked and delivers a word for it.
struct RecordingSource : FetchSource {
    // One entry per run, in order. An empty vector is the proof that the web was not asked.
    std::vector<int> modes;
    void Run(CFetchData& f) override
    {
        modes.push_back(f.m_Mode);
        // Delivers a real result, so that a fetch started by mistake would have something to store
        // and the check on the user file would mean something.
        f.m_Lists[0].AddOrCount("town");
    }
    bool Serves(int) const override { return true; }
};

// A chapter word the code page cannot hold reaches the thesaurus pane whole,
// by every road from the text (a double click, the look-up of the word at the
// caret, the pane's own look-up of the word it shows): Re-Fetch Entry names it
// and neither asks the web nor stores anything.
TEST(EditorWiring, AChapterWordTheCodePageCannotHoldReachesReFetchWholeAndIsNotStored)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    // Shared ownership lets the test go on reading the recorded modes after the source has been
    // handed over as the default.
    auto source = std::make_shared<RecordingSource>();
    SetDefaultFetchSource(source);
    // The literal is split before "d" because a hex escape takes in every hex digit that follows;
    // unsplit, "\xB3d" would be read as one escape.
    const QString word = QString::fromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA");   // Łódź
    const QString text = env.dir.write("Texts/ch1.txt", "We left " + word.toStdString() + " at dawn.");
    const QString userFile = CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("en_thesaurus.userdc");
    struct Road {
        const char* what;
        std::function<void(CQuorvelWriterView&, CSynonymDlg&)> take;
    };
    const Road roads[] = {
        {"a double click", [](CQuorvelWriterView& view, CSynonymDlg&) {
             // "We left " takes up 0 to 7, so 10 lies inside the word whether positions count
             // characters (8 to 11) or UTF-8 bytes (8 to 14).
             view.GoToPosition(10);
             // The editor's signal is emitted directly with position, line and modifiers, so no
             // mouse coordinates have to be worked out.
             emit view.GetCtrl()->SCN_DOUBLECLICK(10, 0, 0);
         }},
        {"the look-up at the caret", [&](CQuorvelWriterView& view, CSynonymDlg&) {
             // Moves behind "at dawn." so that the typed space and word form a new last word with
             // the caret at its end.
             QTest::keyClick(view.GetCtrl(), Qt::Key_End);
             for (const QChar c : " " + word) {   // typed: letters the keyboard sends as text
                 QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                 QApplication::sendEvent(view.GetCtrl(), &press);
             }
         }},
        {"the pane's own look-up of the word it shows", [&](CQuorvelWriterView&, CSynonymDlg& pane) {
             pane.ShowEntry(word, "", "", "", "", "", 0, 0, 0);
             pane.ShowFullEntry();
         }},
    };
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        CMainFrame* frame = app.MainFrame();
        frame->show();
        frame->ThesaurusPane()->show();
        CQuorvelWriterView* view = openText(app, text);
        ASSERT_NE(view, nullptr);
        auto* pane = dynamic_cast<CSynonymDlg*>(frame->ThesaurusPane()->Panel());
        ASSERT_NE(pane, nullptr);
        for (const Road& road : roads) {
            SCOPED_TRACE(road.what);
            // Overwrites the title left by the previous road. Without this, a road that delivered
            // nothing would still pass the title check from the second round on.
            pane->ShowEntry("nothing", "", "", "", "", "", 0, 0, 0);
            // Taken before the road starts. Waiting for an idle worker alone could succeed before
            // the look-up had begun; the higher count shows that one has finished since.
            const int lookups = frame->Worker().CompletedLookups();
            road.take(*view, *pane);
            ASSERT_TRUE(waitUntil([&] { return frame->Worker().CompletedLookups() > lookups && !frame->IsWorkerBusy(); }));
            QCoreApplication::processEvents();
            ASSERT_EQ(pane->m_Title.toLower(), word.toLower()) << pane->m_Title.toStdString();   // the pane's own look-up asks in lower case
            // A new recorder for each road, so exactly one message is expected per round. The
            // recorded modes are not cleared, so a web request on one road also fails the rounds
            // after it.
            twtest::MessageBoxRecorder boxes;
            pane->RefetchEntry();
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_TRUE(boxes.lastText().contains(word.toLower())) << boxes.lastText().toStdString();
            EXPECT_TRUE(boxes.lastText().contains("cannot be stored")) << boxes.lastText().toStdString();
            EXPECT_TRUE(source->modes.empty());
            EXPECT_FALSE(QFileInfo::exists(userFile));
        }
        frame->close();
    }
    SetDefaultFetchSource(nullptr);
    shell::services() = saved;
}

TEST(EditorWiring, ExportWritesWhatTheDialogShowsInOneLineEnding)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    // Plays the part of the title dialog: the project was made without author or title, and these
    // values come in when the hook below clicks the button.
    shell::services().projectTitle = [](QWidget*, ProjectTitleFields& f) {
        f.author = QStringLiteral("Mara Quill");
        f.title = QStringLiteral("Tides");
        return true;
    };
    QString path, second;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        path = made.m_FilePath;
    }
    QString shownAuthor, shownTitle;
    // The order matters: the click fills the fields, they are read while the dialog exists, and
    // then it is accepted. The result is read back instead of returning true, so an acceptance the
    // dialog refuses is not reported as a success.
    CExportDlg::SetRunHook([&](CExportDlg& dlg) {
        dlg.findChild<QPushButton*>(QStringLiteral("EditTitle"))->click();
        shownAuthor = dlg.findChild<QLineEdit*>(QStringLiteral("BookAuthor"))->text();
        shownTitle = dlg.findChild<QLineEdit*>(QStringLiteral("BookTitle"))->text();
        dlg.accept();
        return dlg.result() == QDialog::Accepted;
    });
    const QString target = env.dir.file("book.txt");
    tw::ui::Hooks oldHooks = tw::ui::hooks();
    tw::ui::Hooks h = oldHooks;
    h.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{target}; };
    tw::ui::setHooks(h);
    // Made after the hooks are set and released before the old ones return, so the two are undone
    // in reverse order. The pointer makes that early release possible.
    auto boxes = std::make_unique<twtest::MessageBoxRecorder>();
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        CMainFrame* frame = app.MainFrame();
        frame->OpenProject(path);
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
        // A second chapter written in the editor (line ends as the editor saves them).
        ProjectItemArray& items = frame->Model().m_Items;
        // Zero means "not found yet" and also keeps the loop running, so the search stops at the
        // first folder of kind 2.
        int manuscript = 0;
        for (int i = 0; i < items.GetSize() && !manuscript; ++i)
            if (items.GetAt(i)->isFolder && items.GetAt(i)->kind == 2)
                manuscript = items.GetAt(i)->id;
        const QString chapter = frame->Model().CreateNewItem(manuscript);
        ASSERT_FALSE(chapter.isEmpty());
        // Finds the new item by the end of its path. The slash in front of the name keeps a mere
        // tail from matching: "1.txt" would otherwise fit a path ending in "/ch11.txt".
        for (int i = 0; i < items.GetSize(); ++i)
            if (!items.GetAt(i)->isFolder && chapter.endsWith(u'/' + items.GetAt(i)->fileName))
                items.GetAt(i)->title = QStringLiteral("Storm");
        { QFile f(chapter); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write("It was dark.\nThe sea rose."); }
        // The file object above has left its block by now, so the chapter is flushed and closed
        // before the export reads it.
        ASSERT_TRUE(frame->TriggerCommand(ID_EXPORT_MANUSCRIPT));
        frame->close();
    }
    // Copied out because the recorder is destroyed on the next line, while the messages are
    // examined after all hooks are restored.
    const std::vector<tw::ui::MessageBoxRequest> said = boxes->requests();
    boxes.reset();
    tw::ui::setHooks(oldHooks);
    CExportDlg::SetRunHook({});
    shell::services() = saved;
    EXPECT_EQ(shownAuthor, "Mara Quill");
    EXPECT_EQ(shownTitle, "Tides");
    // The one report: where the book went.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said.front().text.contains(target)) << said.front().text.toStdString();
    const std::string bytes = twtest::readFile(target);
    EXPECT_TRUE(bytes.starts_with("\r\n\r\n\r\n\r\n\t\t\tTIDES\r\n\t\t\tMARA QUILL\r\n")) << bytes;
    // The chapter was written with a bare line feed between its two lines, and the export must
    // turn it into a carriage return and line feed. The two tabs are expected before the first
    // line and not before the second.
    EXPECT_NE(bytes.find("\t\t\tChapter 1\r\n\t\t\tSTORM\r\n\r\n\r\n\t\tIt was dark.\r\nThe sea rose.\r\n"),
              std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("UNTITLED"), std::string::npos) << bytes;
    // Visits each line feed and looks at the byte before it; the test for a position above 0
    // guards that index. In "a\r\nb\n" the one at 2 passes and the one at 4 fails.
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        EXPECT_TRUE(at > 0 && bytes[at - 1] == '\r') << "a lone line feed at " << at;
}

// A chapter on a failing disk: its click says once that it cannot be read;
// a right click on its row in the Folders tree then brings the row's menu,
// with no second report on the way.
TEST(EditorWiring, ARightClickOnAChapterThatCannotBeReadBringsItsMenu)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    QString path, chapter;
    {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"), "saga.korrin"));
        chapter = made.CreateNewItem(made.GetTypeFolderId(2));
        ASSERT_FALSE(chapter.isEmpty());
        // The title is what the row is later searched by, so it must be set before the project is
        // saved.
        made.m_Items.FindById(made.FindItemId(chapter))->title = QStringLiteral("Storm");
        ASSERT_TRUE(tw::saveFileAtomic(chapter, "It was dark."));
        ASSERT_TRUE(made.Save());
        path = made.m_FilePath;
    }
    twtest::MessageBoxRecorder boxes;
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        CMainFrame* frame = app.MainFrame();
        frame->OpenProject(path);
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
        CMultiTreeCtrl* tree = frame->Tree();
        ASSERT_NE(tree, nullptr);
        tree->RebuildItems();
        // Stays -1 when no row bears the title. The assertion after the loop stops the test then,
        // since the click position is calculated from this number.
        int row = -1;
        for (int i = 0; i < tree->RowCount() && row < 0; ++i)
            if (tree->m_Rows[size_t(i)]->title == QStringLiteral("Storm"))
                row = i;
        ASSERT_GE(row, 0);
        int menus = 0;
        // Replaces the popup, which would otherwise wait for a choice, by a counter.
        tree->m_RunMenu = [&](const std::vector<TreeMenuEntry>&, QPoint) {
            ++menus;
            return 0;
        };
        {
            // Created after the project has loaded, so the failure strikes the opening of the
            // chapter and not the start. It lasts until the end of this block, before the frame
            // closes.
            const twtest::FailingReads failing(chapter);
            // Later checks are relative to this count, so messages from start-up or loading do not
            // disturb them.
            const size_t before = boxes.requests().size();
            frame->OpenProjectItem(frame->Model().FindItemId(chapter), 0, false);
            ASSERT_EQ(boxes.requests().size(), before + 1);
            EXPECT_TRUE(boxes.lastText().contains(chapter)) << boxes.lastText().toStdString();

            // Aims at the middle of the row: its top is row times height, shifted by the scroll
            // offset. With row 2, height 20 and offset 0, y is 50, inside the span from 40 to 60.
            const QPointF at(120, row * tree->m_RowHeight + tree->m_ScrollOffset + tree->m_RowHeight / 2);
            QMouseEvent press(QEvent::MouseButtonPress, at, tree->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                              Qt::NoModifier);
            QApplication::sendEvent(tree, &press);
            QCoreApplication::processEvents();
            EXPECT_EQ(menus, 1);
            // Still one more than before: the report from opening the chapter is the only one, and
            // the right click has added none.
            EXPECT_EQ(boxes.requests().size(), before + 1) << boxes.lastText().toStdString();
        }
        frame->close();
    }
    shell::services() = saved;
}
