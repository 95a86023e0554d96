// The main frame's project operations against the tab host, with every
// kind's own view: opening items (activate, reuse an unpinned tab, new
// window), tab colours, import and drop, shredding, reading items as text,
// the services of the document views and the faults mended on the way.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <optional>
#include <chrono>
#include <thread>
#include <unistd.h>

#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/AiWiring.h"
#include "app/DocumentsWiring.h"
#include "app/EditorWiring.h"
#include "app/Panes.h"
#include "app/SheetsWiring.h"
#include "ai/AiView.h"
#include "controls/TitleControls.h"
#include "sheets/SheetKindView.h"
#include "editor/CExportDlg.h"
#include "editor/CQuorvelWriterView.h"
#include "app/Panes.h"
#include "items/TraitsItemList.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/LeftBarWnd.h"
#include "navigation/MultiTreeCtrl.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/UnreadFiles.h"
#include "project/ProjectFiles.h"
#include "project/ProjectModel.h"
#include "OpenProjectFixture.h"
#include "ShellTestEnv.h"
#include "support/FailingReads.h"
#include "support/QtPrinters.h"
#include "support/TextEvents.h"

namespace {

// The file that holds a document's title: a text's or chat's side file,
// the document's own file for the other kinds.
QString titleFileOf(const QString& document)
{
    const int kind = GetDocumentKindFromPath(document);
    return kind == 2 || kind == 17 ? SideFilePath(document) : document;
}

// The title stored there: the string after its leading int32.
QString storedTitle(const QString& document)
{
    const std::string bytes = twtest::readFile(titleFileOf(document));
    try {
        tw::ArchiveReader ar(bytes);
        ar.readI32();
        return ar.readString();
    } catch (const tw::ArchiveError&) {
        return {};
    }
}

class OpsTest : public OpenProjectTest {
protected:
    int NewItem(int kind)
    {
        const QString p = Model().CreateNewItem(Model().GetTypeFolderId(kind));
        EXPECT_FALSE(p.isEmpty());
        return Model().FindItemId(p);
    }
    QString PathOf(int id)
    {
        int kind = 0;
        return Model().GetItemPath(id, kind);
    }
    QList<CChildFrame*> Tabs() const { return frame->TabHost()->Children(); }
    CChildFrame* Active() const { return frame->TabHost()->ActiveChild(); }
    DocumentView* View(CChildFrame* c) const { return c ? c->ActiveView() : nullptr; }
    void Pin(CChildFrame* c)
    {
        if (auto* t = dynamic_cast<CQuorvelWriterView*>(c->ViewWidget()))
            t->m_Pinned = 1;
        else if (auto* chat = dynamic_cast<tw::CAiView*>(c->ViewWidget()))
            chat->m_Pinned = 1;
        else if (auto* sheet = dynamic_cast<CSheetKindView*>(c->ViewWidget()); sheet && !sheet->IsPinned())
            emit sheet->Form()->pinClicked();
    }
    uint32_t ColourOf(CChildFrame* c) const
    {
        uint32_t colour = 0;
        EXPECT_TRUE(frame->TabHost()->TabColor(c, colour));
        return colour;
    }
    QString LastDocument() { return Model().m_LastDocument.fileName; }

};

} // namespace

TEST_F(OpsTest, OpeningAnItemActivatesReusesOrOpensAWindow)
{
    const int a = NewItem(2), b = NewItem(2);
    frame->OpenProjectItem(a, 0, false);
    ASSERT_EQ(Tabs().size(), 1);
    EXPECT_EQ(View(Active())->DocumentKind(), 2);
    EXPECT_EQ(LastDocument(), QFileInfo(PathOf(a)).fileName());

    // An unpinned text tab shows the next text.
    frame->OpenProjectItem(b, 0, false);
    ASSERT_EQ(Tabs().size(), 1);
    EXPECT_EQ(Active()->Document()->Path(), PathOf(b));
    EXPECT_EQ(View(Active())->DocumentPath(), PathOf(b));
    EXPECT_EQ(LastDocument(), QFileInfo(PathOf(b)).fileName());

    // A pinned one is kept: a new window opens.
    Pin(Active());
    frame->OpenProjectItem(a, 0, false);
    ASSERT_EQ(Tabs().size(), 2);
    EXPECT_EQ(Active()->Document()->Path(), PathOf(a));

    // An open document's tab is only activated: neither the last document nor the colours change.
    Model().SetLastDocument(PathOf(a));
    const int changes = frame->TabHost()->TabColorChanges();
    frame->OpenProjectItem(b, 0, false);
    EXPECT_EQ(Tabs().size(), 2);
    EXPECT_EQ(Active()->Document()->Path(), PathOf(b));
    EXPECT_EQ(LastDocument(), QFileInfo(PathOf(a)).fileName());
    EXPECT_EQ(frame->TabHost()->TabColorChanges(), changes);

    // Unknown ids open nothing.
    frame->OpenProjectItem(99999, 0, false);
    EXPECT_EQ(Tabs().size(), 2);
    EXPECT_EQ(frame->windowTitle(), "Tamblewick - Saga");
    EXPECT_EQ(frame->WordBoardPane()->Panel()->Cloud()->List(), &Model().m_WordBoard);
}

// A click on a document whose file cannot be reached opens nothing, says which
// document and why, and makes no folder again; an open one is only shown.
TEST_F(OpsTest, AClickOnADocumentThatCannotBeReachedSaysWhy)
{
    const struct {
        const char* name;
        int kind;
        bool folder;            // the document's folder goes, not only its file
        bool fileInItsPlace;    // a file takes the folder's place
        const char* why;
    } cases[] = {
        {"text, file gone", 2, false, false, "its file \"Texts/"},
        {"character, folder gone", 6, true, false, "its folder \"Characters\" is gone"},
        {"plot board, folder is a file", 16, true, true, "its folder \"Plots\" is not a folder"},
    };
    for (const auto& c : cases) {
        const int id = NewItem(c.kind);
        const QString file = PathOf(id);
        const QString folder = QFileInfo(file).path();
        if (c.folder) {
            ASSERT_TRUE(QDir(folder).removeRecursively()) << c.name;
            if (c.fileInItsPlace)
                ASSERT_TRUE(tw::saveFileAtomic(folder, "not a folder")) << c.name;
        } else {
            ASSERT_TRUE(QFile::remove(file)) << c.name;
        }
        const qsizetype tabs = Tabs().size();
        twtest::MessageBoxRecorder boxes;
        frame->OpenProjectItem(id, 0, false);
        EXPECT_EQ(Tabs().size(), tabs) << c.name;
        ASSERT_EQ(boxes.requests().size(), 1u) << c.name;
        const QString title = Model().m_Items.FindById(id)->title;
        EXPECT_TRUE(boxes.lastText().startsWith("\"" + title + "\" cannot be opened: ")) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8(c.why))) << boxes.lastText().toStdString();
        EXPECT_EQ(QFileInfo(folder).isDir(), !c.folder) << c.name;
        QFile::remove(folder);
        QDir().mkpath(folder);
    }
    // Open in a tab, its file gone meanwhile: the click shows the tab, and asks nothing.
    const int open = NewItem(2);
    frame->OpenProjectItem(open, 0, false);
    ASSERT_NE(Active(), nullptr);
    Pin(Active());
    const int other = NewItem(2);
    frame->OpenProjectItem(other, 0, false);
    ASSERT_TRUE(QFile::remove(PathOf(open)));
    twtest::MessageBoxRecorder boxes;
    frame->OpenProjectItem(open, 0, false);
    EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
    EXPECT_EQ(Active()->Document()->Path(), PathOf(open));
}

TEST_F(OpsTest, LinksNeverReplaceTheCallersOwnKindAndChatsNeverReuse)
{
    const int plot1 = NewItem(16), plot2 = NewItem(16), char1 = NewItem(6), char2 = NewItem(6);
    const int chat1 = NewItem(17), chat2 = NewItem(17);
    TraitsItemList links;
    frame->BuildDocumentTagList(links, true, nullptr);   // gives every record its link key
    auto key = [&](int id) { return Model().m_Items.FindById(id)->linkKey; };

    frame->OpenProjectItem(plot1, 0, false);
    frame->OpenItemByLinkKey(key(plot2), 16);   // from a plot board card
    EXPECT_EQ(Tabs().size(), 2);
    frame->OpenProjectItem(char1, 0, false);
    ASSERT_EQ(Tabs().size(), 3);
    EXPECT_EQ(View(Active())->ViewKind(), DocumentView::Character);
    frame->OpenItemByLinkKey(key(char2), 16);
    EXPECT_EQ(Tabs().size(), 3);   // the unpinned character tab shows it
    EXPECT_EQ(Active()->Document()->Path(), PathOf(char2));
    frame->OpenItemByLinkKey(0, 2);   // no key: nothing
    EXPECT_EQ(Tabs().size(), 3);

    frame->OpenProjectItem(chat1, 0, false);
    frame->OpenProjectItem(chat2, 0, false);
    EXPECT_EQ(Tabs().size(), 5);
    EXPECT_EQ(View(Active())->ViewKind(), DocumentView::AiChat);

    // Texts that carry kind 14 (a user folder's, in older projects) never reuse either.
    const int t1 = NewItem(2), t2 = NewItem(2);
    Model().m_Items.FindById(t1)->kind = 14;
    Model().m_Items.FindById(t2)->kind = 14;
    frame->OpenProjectItem(t1, 0, false);
    frame->OpenProjectItem(t2, 0, false);
    EXPECT_EQ(Tabs().size(), 7);
}

TEST_F(OpsTest, SnapshotsOpenByTheirExtensionAndOptionItemsOpenTheirDialogs)
{
    const int text = NewItem(2), character = NewItem(6);
    ASSERT_EQ(Model().CreateSnapshot(text), 1);
    ASSERT_EQ(Model().CreateSnapshot(character), 1);
    std::vector<int> snaps(2);
    for (int i = 0; i < Model().m_Items.GetSize(); ++i) {
        const ProjectItem* r = Model().m_Items.GetAt(i);
        if (!r->isFolder && r->kind == 5)
            snaps[r->fileName.endsWith(".txt") ? 0 : 1] = r->id;
    }
    ASSERT_TRUE(snaps[0] && snaps[1]);
    frame->OpenProjectItem(snaps[0], 0, false);
    EXPECT_EQ(Active()->Document()->Kind(), 2);
    EXPECT_EQ(View(Active())->ViewKind(), DocumentView::Manuscript);
    EXPECT_EQ(View(Active())->DocumentKind(), 5);   // the project kind the document carries
    frame->OpenProjectItem(snaps[1], 0, false);
    EXPECT_EQ(Active()->Document()->Kind(), 6);
    EXPECT_EQ(View(Active())->ViewKind(), DocumentView::Character);

    int keywords = 0, titles = 0;
    shell::services().userKeywords = [&](QWidget*, ShellProject&) { ++keywords; return false; };
    shell::services().projectTitle = [&](QWidget*, ProjectTitleFields&) { ++titles; return false; };
    int keywordsId = 0, titleId = 0;
    for (int i = 0; i < Model().m_Items.GetSize(); ++i) {
        const ProjectItem* r = Model().m_Items.GetAt(i);
        if (r->kind == 4 && !r->isFolder)
            (r->title == "Keywords" ? keywordsId : titleId) = r->id;
    }
    const int tabs = int(Tabs().size());
    frame->OpenProjectItem(keywordsId, 0, true);   // a right click: nothing
    EXPECT_EQ(keywords, 0);
    frame->OpenProjectItem(keywordsId, 0, false);
    frame->OpenProjectItem(titleId, 0, false);
    EXPECT_EQ(keywords, 1);
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(Tabs().size(), tabs);
}

// Project › Options › Project Title opens on the title the window and the
// export show: the book's own, or the project's name while it has none. The
// name left as shown is no title of the writer's; a title typed is stored.
TEST_F(OpsTest, ProjectTitleOpensOnTheTitleTheWindowAndTheExportShow)
{
    int titleId = 0;
    for (int i = 0; i < Model().m_Items.GetSize(); ++i) {
        const ProjectItem* r = Model().m_Items.GetAt(i);
        if (r->kind == 4 && !r->isFolder && r->title == "Project Title")
            titleId = r->id;
    }
    ASSERT_NE(titleId, 0);
    const QString name = Model().m_Name;
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(frame->windowTitle().endsWith(name)) << frame->windowTitle().toStdString();
    const struct {
        const char* name;
        QString bookTitle;   // stored before
        QString typed;       // "" leaves the field as shown
        QString shown;
        QString stored;      // the book title afterwards
    } cases[] = {
        {"no title of its own, left as shown", "", "", name, ""},
        {"no title of its own, one typed", "", "The Harbour", name, "The Harbour"},
        {"a title of its own", "Salt", "", "Salt", "Salt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame->m_Project.title = c.bookTitle;
        frame->SyncToModel();
        QString seen = "(not opened)";
        shell::services().projectTitle = [&](QWidget*, ProjectTitleFields& f) {
            seen = f.title;
            if (!c.typed.isEmpty())
                f.title = c.typed;
            return true;
        };
        frame->OpenProjectItem(titleId, 0, false);
        EXPECT_EQ(seen, c.shown);
        EXPECT_EQ(ExportBookTitle(Model(), c.bookTitle), c.shown);
        EXPECT_EQ(frame->m_Project.title, c.stored);
        EXPECT_EQ(Model().m_BookTitle, c.stored);
    }
}

TEST_F(OpsTest, TabColoursFollowTheKindAndTheColourTagAndRepaintOnlyOnAChange)
{
    const int text = NewItem(2), note = NewItem(7), other = NewItem(2), place = NewItem(12);
    for (int id : {text, note, other, place}) {
        frame->OpenProjectItem(id, 0, false);
        Pin(Active());
    }
    ASSERT_EQ(Tabs().size(), 4);
    EXPECT_EQ(ColourOf(Tabs()[0]), 0xF2D4C5u);
    EXPECT_EQ(ColourOf(Tabs()[1]), 0xC9F7F7u);
    EXPECT_EQ(ColourOf(Tabs()[3]), 0xF7F6C9u);
    frame->SetItemColorTag(PathOf(note), 0, 2);
    EXPECT_EQ(ColourOf(Tabs()[1]), 0xA1CEBEu);
    frame->SetItemColorTag(PathOf(other), 0, 7);
    EXPECT_EQ(ColourOf(Tabs()[2]), 0xF2D4C5u);
    const int changes = frame->TabHost()->TabColorChanges();
    frame->UpdateTabColors();
    EXPECT_EQ(frame->TabHost()->TabColorChanges(), changes);
    EXPECT_EQ(Model().m_Items.FindById(note)->colorTag, 2);
}

TEST_F(OpsTest, ItemsReadAsTextForTheAiContext)
{
    const int chat = NewItem(17), sheet = NewItem(15), place = NewItem(12), note = NewItem(7);
    ASSERT_TRUE(QFile(PathOf(chat)).remove());
    env.dir.write(QDir(env.dir.path()).relativeFilePath(PathOf(chat)), "[###User]: hello\n[###Assistant]: [hi]");
    env.dir.write(QDir(env.dir.path()).relativeFilePath(PathOf(note)), "\xEF\xBB\xBF" "caf\xC3\xA9");
    shell::services().exportSheetText = [&](int kind, const QString& p) {
        return QStringLiteral("%1 %2").arg(kind).arg(QFileInfo(p).suffix());
    };
    EXPECT_EQ(frame->ReadItemAsText(chat), "[User]: hello\n[Assistant]: [hi]");
    EXPECT_EQ(frame->ReadItemAsText(note), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(frame->ReadItemAsText(sheet), "");
    EXPECT_EQ(frame->ReadItemAsText(place), "12 plc");
    EXPECT_EQ(frame->ReadItemAsText(0), "");

    // A record that names a file outside the project reads as nothing.
    env.dir.write("Documents/Tamblewick/Projects/secret.txt", "keep out");
    ProjectItem* rec = Model().m_Items.FindById(note);
    rec->fileName = "../secret.txt";
    EXPECT_EQ(frame->ReadItemAsText(note), "");
    rec->folderName = "..";
    rec->fileName = "secret.txt";
    EXPECT_EQ(frame->ReadItemAsText(note), "");
    twtest::MessageBoxRecorder boxes;
    frame->OpenProjectItem(note, 0, false);
    EXPECT_TRUE(Tabs().isEmpty());
    EXPECT_TRUE(boxes.lastText().endsWith("is not inside the project folder.")) << boxes.lastText().toStdString();
}

TEST_F(OpsTest, ShreddingClosesTheOpenDocumentsOfTheBinFirst)
{
    const int note = NewItem(7), keep = NewItem(7);
    const QString file = PathOf(note);
    frame->OpenProjectItem(note, 0, false);
    Pin(Active());
    frame->OpenProjectItem(keep, 0, false);
    ASSERT_EQ(Tabs().size(), 2);
    ASSERT_TRUE(View(Tabs()[0]));
    View(Tabs()[0])->InsertText("last words", 3);   // unsaved when the shred begins
    Model().MoveItemToBin(note);
    QStringList paths;
    Model().m_Items.CollectBinPaths(paths);
    ASSERT_EQ(paths.size(), 1);
    frame->ShredBinItems(paths);
    waitUntil([] { return false; }, 50);   // the closed tab's view goes
    ASSERT_EQ(Tabs().size(), 1);
    EXPECT_EQ(Tabs()[0]->Document()->Path(), PathOf(keep));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Model().FindItemId(file), 0);
}

// Importing a document that is open with changes on screen copies what the
// writer sees: it is saved first; one whose changes cannot be saved is not
// imported, and the writer is told why.
TEST_F(OpsTest, AnOpenDocumentIsImportedAsTheWriterSeesIt)
{
    const int text = NewItem(2);
    const QString file = PathOf(text);
    frame->OpenProjectItem(text, 0, false);
    CChildFrame* tab = frame->FindOpenDocument(file);
    ASSERT_TRUE(tab && View(tab));
    View(tab)->InsertText("ZEBRAQUAGGA", 3);
    ASSERT_TRUE(View(tab)->IsModified());
    const auto importedCopies = [&] {
        QStringList paths;
        for (int i = 0; i < Model().m_Items.GetSize(); ++i) {
            const ProjectItem* it = Model().m_Items.GetAt(i);
            if (!it->isFolder && it->title.endsWith("[imported]"))
                paths << PathOf(it->id);
        }
        return paths;
    };
    {
        twtest::MessageBoxRecorder boxes;
        frame->ImportOrOpenFile(file);
        EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
    }
    ASSERT_EQ(importedCopies().size(), 1);
    EXPECT_NE(twtest::readFile(importedCopies().front()).find("ZEBRAQUAGGA"), std::string::npos)
        << twtest::readFile(importedCopies().front());
    EXPECT_FALSE(View(tab)->IsModified());

    View(tab)->InsertText("OKAPI", 3);
    {
        twtest::MessageBoxRecorder boxes;
        const twtest::FullDisk full;   // its changes cannot be saved
        frame->ImportOrOpenFile(file);
        ASSERT_FALSE(boxes.requests().empty());
        EXPECT_TRUE(boxes.lastText().contains("was not imported")) << boxes.lastText().toStdString();
    }
    EXPECT_EQ(importedCopies().size(), 1) << "a copy without the changes on screen was made";
    EXPECT_TRUE(View(tab)->IsModified());
}

TEST_F(OpsTest, AReusedTabThatCannotReadTheFileKeepsItsDocument)
{
    const int a = NewItem(2), b = NewItem(2);
    frame->OpenProjectItem(a, 0, false);
    // b's file is now something that cannot be read as a file.
    const QString bPath = PathOf(b);
    ASSERT_TRUE(QFile::remove(bPath));
    ASSERT_TRUE(QDir().mkpath(bPath));
    twtest::MessageBoxRecorder boxes;   // the view says it cannot open the file
    EXPECT_FALSE(frame->ReuseUnpinnedTab(bPath, 2));
    frame->OpenProjectItem(b, 0, false);
    ASSERT_EQ(Tabs().size(), 1);
    EXPECT_EQ(Active()->Document()->Path(), PathOf(a));
    EXPECT_EQ(View(Active())->DocumentPath(), PathOf(a));
    EXPECT_EQ(LastDocument(), QFileInfo(PathOf(a)).fileName());
}

TEST_F(OpsTest, AnAddButtonWithoutAFolderOfItsKindCreatesNothing)
{
    auto* pane = qobject_cast<CLeftBarWnd*>(frame->FoldersPane()->widget());
    ASSERT_TRUE(pane);
    frame->Tree()->EmptyRows();
    Model().m_Items.RemoveAt(Model().m_Items.IndexOfId(Model().GetTypeFolderId(6)));
    frame->Tree()->RebuildItems();
    const int records = Model().m_Items.GetSize();
    pane->OnCommand(CLeftBarWnd::ID_ADD_CHARACTER);
    EXPECT_EQ(Model().m_Items.GetSize(), records);
    EXPECT_TRUE(Tabs().isEmpty());
    // The main menu's command makes the folder first.
    ASSERT_TRUE(frame->TriggerCommand(ID_ADD_CHARACTER));
    ASSERT_EQ(Tabs().size(), 1);
    EXPECT_EQ(View(Active())->ViewKind(), DocumentView::Character);
    EXPECT_EQ(frame->Tree()->m_SelectedId, Model().FindItemId(Active()->Document()->Path()));
}

TEST_F(OpsTest, ARenameInTheTreeReachesTheOpenView)
{
    const int character = NewItem(6);
    frame->OpenProjectItem(character, 0, false);
    auto* pane = qobject_cast<CLeftBarWnd*>(frame->FoldersPane()->widget());
    CMultiTreeCtrl* tree = frame->Tree();
    tree->SelectItem(character);
    pane->OnCommand(CLeftBarWnd::ID_RENAME);
    ASSERT_TRUE(tree->RenameEditor());
    QWidget* editor = tree->RenameEditor()->editor();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Captain Aurelia Thistlewood");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return Active()->Document()->Title() != "Unnamed"; }));
    EXPECT_EQ(Active()->Document()->Title(), "Captain Aurelia This...");
    EXPECT_EQ(Model().m_Items.FindById(character)->title, "Captain Aurelia Thistlewood");
    auto* view = dynamic_cast<CSheetKindView*>(Active()->ViewWidget());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Form()->TitleEdit()->GetTitleText(), "Captain Aurelia Thistlewood");
}

// A name typed into the title of any kind of document shows in the Folders
// tree as soon as it shows in the tab.
TEST_F(OpsTest, ANameTypedInAnyKindShowsInTheTreeAtOnce)
{
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    frame->show();
    CMultiTreeCtrl* tree = frame->Tree();
    ASSERT_TRUE(tree);
    tree->installEventFilter(&paints);
    const struct { int kind; const char* name; } cases[] = {
        {6, "Ada Vell"}, {12, "Harrow Quay"}, {15, "Ship Names"}, {3, "Faces"}, {16, "Act One"},
        {8, "The Voyage"}, {2, "Landfall"}, {17, "Asking Ada"},
    };
    for (const auto& c : cases) {
        const int id = NewItem(c.kind);
        frame->OpenProjectItem(id, 0, false);
        ASSERT_TRUE(Active()) << c.name;
        auto* edit = Active()->ViewWidget()->findChild<tw::CTitleEdit*>();
        ASSERT_TRUE(edit) << c.name;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        waitUntil([] { return false; }, 50);   // the opening's repaints are over
        paints.count = 0;
        QTest::keyClicks(edit, c.name);
        EXPECT_EQ(Model().m_Items.FindById(id)->title, c.name);
        EXPECT_EQ(tree->GetItemTitle(id), c.name);
        EXPECT_TRUE(waitUntil([&] { return paints.count > 0; })) << c.name << ": the tree still shows the old name";
    }
    tree->removeEventFilter(&paints);
}

// The name the program gives a new document of any kind is its own text:
// the writer's first text takes its place whole, however it comes (a click
// into it and keys, a dead key, an input method, a paste, a drop), and is
// the document's name in the project and in the tree.
TEST_F(OpsTest, ANewDocumentsNameGivesWayWholeInEveryKind)
{
    const struct { int kind; const char* shown; } kinds[] = {
        {2, "Untitled Document <Type here to change>"}, {7, "Untitled Note"}, {8, "Untitled Timeline"},
        {6, "Unnamed"}, {12, "Untitled"}, {16, "Untitled Act"}, {15, "Untitled Wordsheet"}, {3, "Image Board"},
        {17, "Untitled AI Chat"},
    };
    const struct {
        const char* name;
        std::function<void(tw::CTitleEdit*)> bring;
        QString expected;
    } ways[] = {
        {"a click in the middle, then keys", [](tw::CTitleEdit* e) {
             QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier,
                               QPoint(e->fontMetrics().horizontalAdvance(e->text().left(4)), e->height() / 2));
             QTest::keyClicks(e, QStringLiteral("Voyage"));
         }, QStringLiteral("Voyage")},
        {"a dead key, then keys", [](tw::CTitleEdit* e) {
             e->setFocus();
             twtest::composeText(e, QStringLiteral("\u00B4"));
             twtest::commitText(e, QStringLiteral("\u00C9"));
             QTest::keyClicks(e, QStringLiteral("lan"));
         }, QStringLiteral("\u00C9lan")},
        {"an input method", [](tw::CTitleEdit* e) {
             e->setFocus();
             twtest::commitText(e, QStringLiteral("\u6E21\u6CB3"));
         }, QStringLiteral("\u6E21\u6CB3")},
        {"a paste", [](tw::CTitleEdit* e) {
             e->setFocus();
             QGuiApplication::clipboard()->setText(QStringLiteral("Port"));
             QTest::keySequence(e, QKeySequence::Paste);
         }, QStringLiteral("Port")},
        {"a drop", [](tw::CTitleEdit* e) { twtest::dropText(e, QStringLiteral("Act Two")); },
         QStringLiteral("Act Two")},
    };
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    for (const auto& k : kinds) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::to_string(k.kind) + ", " + w.name);
            const int id = NewItem(k.kind);
            frame->OpenProjectItem(id, 0, false);
            ASSERT_TRUE(Active());
            auto* sheet = dynamic_cast<CSheetKindView*>(Active()->ViewWidget());
            tw::CTitleEdit* edit = sheet ? sheet->Form()->TitleEdit()
                                         : Active()->ViewWidget()->findChild<tw::CTitleEdit*>("TopBarTitle");
            ASSERT_TRUE(edit);
            ASSERT_EQ(edit->text(), QString::fromUtf8(k.shown));
            w.bring(edit);
            EXPECT_EQ(edit->text(), w.expected);
            EXPECT_EQ(Model().m_Items.FindById(id)->title, w.expected);
            EXPECT_EQ(frame->Tree()->GetItemTitle(id), w.expected);
        }
    }
}

// A document of any kind found by Find Orphans while the file that holds
// its title cannot be read (a text's or chat's side file, the head of the
// others) is listed under a title that only stands in for the writer's. Once
// the disk gives the file again, the document opens under the writer's title,
// and saving it keeps that title in its file: the stand-in never reaches it.
// A text or chat opened while its side file still cannot be read takes the
// writer's title back when a save reads the side file again.
TEST_F(OpsTest, AFoundDocumentKeepsTheWritersTitleThatCouldNotBeReadWhenItWasFound)
{
    const struct { int kind; const char* writers; const char* standIn; } kinds[] = {
        {2, "Welcome", nullptr},   // the file's name
        {7, "Idea for chapter 2", nullptr}, {15, "Cast list", "Wordsheet"}, {6, "Mara", "Character"},
        {12, "Harrow Quay", "Settings"}, {8, "The Voyage", "Timeline"}, {16, "Act One", "Plot"},
        {3, "Faces", "Image"}, {17, "Asking Ada", "AI Chat"},
    };
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    CMultiTreeCtrl* tree = frame->Tree();
    ASSERT_TRUE(tree);
    for (const auto& k : kinds) {
        for (const bool openedWhileUnread : {false, true}) {
            const bool sideFile = k.kind == 2 || k.kind == 7 || k.kind == 17;
            if (openedWhileUnread && !sideFile)
                continue;   // a document whose own file cannot be read does not open
            SCOPED_TRACE(std::to_string(k.kind) + (openedWhileUnread ? ", opened while unread" : ""));
            // The writer names a new document and saves it; then its record is lost.
            int id = NewItem(k.kind);
            const QString file = PathOf(id);
            frame->OpenProjectItem(id, 0, false);
            ASSERT_TRUE(Active());
            auto* sheet = dynamic_cast<CSheetKindView*>(Active()->ViewWidget());
            tw::CTitleEdit* edit = sheet ? sheet->Form()->TitleEdit()
                                         : Active()->ViewWidget()->findChild<tw::CTitleEdit*>("TopBarTitle");
            ASSERT_TRUE(edit);
            edit->setFocus();
            QTest::keyClicks(edit, QString::fromUtf8(k.writers));
            ASSERT_EQ(Model().m_Items.FindById(id)->title, k.writers);
            View(Active())->MarkModified();
            ASSERT_TRUE(View(Active())->SaveDocument());
            ASSERT_TRUE(frame->TabHost()->CloseChild(Active()));
            ASSERT_EQ(storedTitle(file), k.writers);
            ASSERT_TRUE(Model().m_Items.RemoveAt(Model().m_Items.IndexOfId(id)));
            tree->RebuildItems();

            const QString standIn = k.standIn ? QString::fromUtf8(k.standIn) : QFileInfo(file).completeBaseName();
            std::optional<twtest::FailingReads> failing(std::in_place, titleFileOf(file));
            {
                twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
                frame->OnFindOrphans();
                tw::sayUnreadFiles();
                ASSERT_FALSE(boxes.requests().empty());
                ASSERT_TRUE(boxes.requests()[0].text.startsWith("Number of unreferenced files found : 1\r\n"))
                    << boxes.requests()[0].text.toStdString();
                // The file that could not be read is said.
                ASSERT_EQ(boxes.requests().size(), 2u);
                EXPECT_TRUE(boxes.lastText().contains(QFileInfo(titleFileOf(file)).fileName()))
                    << boxes.lastText().toStdString();
            }
            id = Model().FindItemId(file);
            ASSERT_NE(id, 0);
            EXPECT_EQ(Model().m_Items.FindById(id)->title, standIn);
            EXPECT_EQ(tree->GetItemTitle(id), standIn);

            twtest::MessageBoxRecorder boxes;
            if (!openedWhileUnread)
                failing.reset();
            frame->OpenProjectItem(id, 0, false);
            ASSERT_TRUE(Active());
            if (openedWhileUnread) {
                tw::sayUnreadFiles();
                failing.reset();
            }
            sheet = dynamic_cast<CSheetKindView*>(Active()->ViewWidget());
            edit = sheet ? sheet->Form()->TitleEdit() : Active()->ViewWidget()->findChild<tw::CTitleEdit*>("TopBarTitle");
            ASSERT_TRUE(edit);
            if (!openedWhileUnread)
                EXPECT_EQ(edit->text(), k.writers);
            // The writer changes the document (a chat saves only then).
            if (auto* chat = dynamic_cast<tw::CAiView*>(Active()->ViewWidget()))
                chat->OnCommand(tw::CAiView::ID_INCREASE_FONT);
            EXPECT_TRUE(View(Active())->SaveDocument());
            EXPECT_EQ(edit->text(), k.writers);
            EXPECT_EQ(Model().m_Items.FindById(id)->title, k.writers);
            EXPECT_EQ(storedTitle(file), k.writers);
            View(Active())->MarkModified();
            ASSERT_TRUE(frame->TabHost()->CloseChild(Active()));
            EXPECT_EQ(storedTitle(file), k.writers);
            tree->RebuildItems();
            EXPECT_EQ(tree->GetItemTitle(id), k.writers);
        }
    }
}

TEST_F(OpsTest, TheDocumentListGivesKeysOnceAndSkipsAnUnchangedProject)
{
    NewItem(2);
    TraitsItemList first;
    int64_t stamp = -1;
    frame->BuildDocumentTagList(first, false, &stamp);
    ASSERT_EQ(first.GetSize(), 4);   // two texts and the two option items
    TraitsItemList second;
    frame->BuildDocumentTagList(second, false, &stamp);
    EXPECT_EQ(second.GetSize(), 0);
    frame->RenameProjectItem(PathOf(Model().m_Items.GetAt(1)->id), "Renamed");
    frame->BuildDocumentTagList(second, false, &stamp);
    ASSERT_EQ(second.GetSize(), 4);
    EXPECT_EQ(second.items[0].text, "Renamed");
    EXPECT_EQ(second.items[0].linkId, first.items[0].linkId);

    Model().m_UserTags.AddItem("villain", 0x123456, 0, 0, 0);
    frame->RemoveProjectTag("villain", 0x123456);
    EXPECT_EQ(Model().m_UserTags.GetSize(), 0);
}

TEST_F(OpsTest, TheDictionaryEditorRunsWithTheWorkerIdleAndLookUpsWaitForIt)
{
    int runs = 0;
    bool busyInside = true;
    int before = 0;
    shell::services().dictionaryEditorForWord = [&](QWidget*, const QString& word) {
        ++runs;
        EXPECT_EQ(word, "wave");
        before = frame->Worker().CompletedLookups();
        frame->RequestThesaurusLookup("cat", "", true);
        waitUntil([] { return false; }, 100);
        busyInside = frame->Worker().IsRunning() || frame->Worker().CompletedLookups() != before;
        return QStringList();
    };
    EXPECT_EQ(frame->ShowDictionaryEditor("wave"), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(busyInside);
    ASSERT_TRUE(waitUntil([&] { return frame->Worker().CompletedLookups() == before + 1; }));
}

// The editors open on the language data. While a load that cannot be cut short
// runs, the wait shows the progress window, and its Stop gives up the command
// rather than leaving the writer waiting without end.
TEST_F(OpsTest, OpeningAnEditorDuringALoadShowsProgressAndStopGivesUp)
{
    int runs = 0;
    shell::services().dictionaryEditor = [&](QWidget*, bool) {
        ++runs;
        return QStringList();
    };
    shell::services().editMainThesaurus = [&](QWidget*) { ++runs; };
    shell::services().dictionaryEditorForWord = [&](QWidget*, const QString&) {
        ++runs;
        return QStringList();
    };
    const struct {
        const char* name;
        std::function<void()> open;
    } openings[] = {
        {"Dictionary Editor", [&] { frame->TriggerCommand(ID_DICTIONARY_EDITOR); }},
        {"Edit Thesaurus", [&] { frame->TriggerCommand(ID_EDIT_THESAURUS); }},
        {"Edit Lexicon", [&] { frame->TriggerCommand(ID_EDIT_LEXICON); }},
        {"a sheet's keyword", [&] { frame->ShowDictionaryEditor("wave"); }},
    };
    for (const auto& o : openings) {
        SCOPED_TRACE(o.name);
        auto release = std::make_shared<std::atomic<bool>>(false);
        ASSERT_TRUE(frame->Worker().StartLoadData(
            [release] {
                while (!*release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            {}));
        bool sawProgress = false;
        QTimer press;   // the writer presses Stop once the window is up
        QObject::connect(&press, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "FetchProgressDlg" && w->isVisible()) {
                    sawProgress = true;
                    if (auto* stop = w->findChild<QPushButton*>("stop"))
                        stop->click();
                }
        });
        press.start(20);
        // Without a way out the load ends on its own after a while.
        QTimer::singleShot(10000, &press, [release] { *release = true; });
        o.open();
        const bool loadStillRan = frame->Worker().IsRunning();
        press.stop();
        EXPECT_TRUE(sawProgress);
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(loadStillRan) << "the command waited for the load to end";
        *release = true;
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    }
    // With the worker idle every opening runs at once.
    for (const auto& o : openings)
        o.open();
    EXPECT_EQ(runs, 4);
}

TEST_F(OpsTest, TheMainThesaurusEditorHoldsLookUpsAndLooksTheShownWordUpAgain)
{
    frame->RequestThesaurusLookup("cat", "", true);
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    const int before = frame->Worker().CompletedLookups();
    bool busyInside = true;
    shell::services().editMainThesaurus = [&](QWidget*) {
        frame->RequestThesaurusLookup("dog", "", true);
        waitUntil([] { return false; }, 100);
        busyInside = frame->Worker().IsRunning() || frame->Worker().CompletedLookups() != before;
    };
    ASSERT_TRUE(frame->TriggerCommand(ID_EDIT_THESAURUS));
    EXPECT_FALSE(busyInside);
    ASSERT_TRUE(waitUntil([&] { return frame->Worker().CompletedLookups() > before && !frame->IsWorkerBusy(); }));
    EXPECT_EQ(frame->Worker().CurrentWord(), "cat");
}

// The dictionary editor keeps a copy of its own: whichever way it was opened,
// the frame reads again every file of its language data that the editor wrote
// (and only those), so that no later save writes its older copy over them.
TEST_F(OpsTest, TheFrameReadsAgainEveryLanguageFileTheEditorWrote)
{
    const QString folder = env.dir.file("Documents/Tamblewick/Dictionaries");
    QDir().mkpath(folder);
    auto write = [&](const char* name, const std::string& text) {
        CDictionary d;
        d.wordStore.AddEntry("cat", text, 3, 0, 21);
        ASSERT_EQ(d.Save(folder + "/" + name), 1);
    };
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
    frame->Thesaurus().fileName = "en_thesaurus.dic";   // as loaded from the shipped folder
    QStringList written;
    shell::services().dictionaryEditor = [&](QWidget*, bool) { return written; };
    shell::services().dictionaryEditorForWord = [&](QWidget*, const QString&) { return written; };
    const struct {
        const char* opening;
        std::function<void()> open;
        QStringList written;
        bool reloads;
    } cases[] = {
        {"Dictionary Editor", [&] { frame->TriggerCommand(ID_DICTIONARY_EDITOR); },
         {"en_thesaurus.userdc", "EN_THESAURUS.DIC", "lexicon.pos"}, true},
        {"Edit Lexicon", [&] { frame->TriggerCommand(ID_EDIT_LEXICON); },
         {"lexicon.pos", "en_thesaurus.dic", "en_thesaurus.userdc"}, true},
        {"a sheet's keyword", [&] { frame->ShowDictionaryEditor("traits.dcc"); },
         {"traits.dcc", "en_thesaurus.userdc", "en_thesaurus.dic", "lexicon.pos"}, true},
        {"nothing saved", [&] { frame->TriggerCommand(ID_EDIT_LEXICON); }, {}, false},
    };
    std::string shown = "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening);
        const std::string text = std::string("written by ") + c.opening;
        write("en_thesaurus.userdc", text);
        write("en_thesaurus.dic", text);
        write("lexicon.pos", text);   // the test's lexicon counts its loads
        const int loads = gate->loads;
        written = c.written;
        c.open();
        ASSERT_TRUE(waitUntil([&] { return !frame->IsWorkerBusy(); }));
        if (c.reloads)
            shown = text;
        EXPECT_EQ(frame->UserDictionary().GetEntryText("cat"), shown);
        EXPECT_EQ(frame->Thesaurus().GetEntryText("cat"), shown);
        EXPECT_EQ(gate->loads, loads + (c.reloads ? 1 : 0));
    }
}

// --- opening and closing projects ---------------------------------------------------------

TEST_F(OpsTest, AnotherOpenOrACloseWaitsUntilTheProjectHasOpened)
{
    gate->Close();
    frame->RequestThesaurusLookup("cat", "", true);
    ASSERT_TRUE(gate->WaitInside(1));
    frame->OpenProject(path);
    EXPECT_TRUE(frame->IsProjectOpening());
    {
        twtest::MessageBoxRecorder boxes;
        EXPECT_TRUE(frame->OpenProject(path).isEmpty());
        EXPECT_FALSE(frame->CloseProject());
        ASSERT_EQ(boxes.requests().size(), 2u);
        EXPECT_TRUE(boxes.lastText().startsWith("The project is still opening."));
    }
    gate->Open();
    ASSERT_TRUE(waitUntil([&] { return !frame->IsProjectOpening() && !frame->IsWorkerBusy(); }));
    EXPECT_TRUE(frame->CloseProject());
}

// A project file that cannot be written stops closing the project (and so
// every switch to another one) and closing the window: it says so, every
// document stays open, and the file-order list is not written either.
TEST_F(OpsTest, AProjectFileThatCannotBeSavedStopsTheCloseAndTheWindow)
{
    const int text = NewItem(2);
    frame->OpenProjectItem(text, 0, false);
    View(Active())->InsertText("chapter words", 3);
    const QString order = QFileInfo(path).absolutePath() + "/Texts/!fileorder.txt";
    QFile::remove(order);
    const std::string project = twtest::readFile(path);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));   // a folder where the project file goes: it cannot be written
    {
        twtest::MessageBoxRecorder boxes;
        EXPECT_FALSE(frame->CloseProject());
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("File could not be saved: " + path)) << boxes.lastText().toStdString();
        EXPECT_EQ(Tabs().size(), 1);
        EXPECT_EQ(frame->m_Project.filePath, path);
        EXPECT_FALSE(QFileInfo::exists(order));
        EXPECT_FALSE(frame->close());
        EXPECT_EQ(boxes.requests().size(), 2u);
        EXPECT_FALSE(QFileInfo::exists(order));
    }
    // The document itself was saved on the way: only the project file failed.
    EXPECT_EQ(twtest::readFile(PathOf(text)).rfind("chapter words", 0), 0u);
    ASSERT_TRUE(QDir().rmdir(path));
    EXPECT_TRUE(frame->CloseProject());
    EXPECT_TRUE(Tabs().isEmpty());
    EXPECT_NE(twtest::readFile(path), project);
    EXPECT_TRUE(QFileInfo::exists(order));
}

// A file its view refuses (a damaged character sheet) gives the view's
// message once and no tab: it neither becomes the last document nor takes
// over the unpinned tab of its kind.
TEST_F(OpsTest, AFileTheViewRefusesOpensNoTab)
{
    const int sound = NewItem(6), damaged = NewItem(6);
    ASSERT_TRUE(tw::saveFileAtomic(PathOf(damaged), std::string("\x39\x30\x00\x00 not a character", 20)));
    for (const bool unpinnedTabOpen : {false, true}) {
        SCOPED_TRACE(unpinnedTabOpen ? "with an unpinned character tab" : "with no tab");
        if (unpinnedTabOpen)
            frame->OpenProjectItem(sound, 0, false);
        ASSERT_EQ(Tabs().size(), unpinnedTabOpen ? 1 : 0);
        const QString last = LastDocument();
        twtest::MessageBoxRecorder boxes;
        frame->OpenProjectItem(damaged, 0, false);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("File is corrupted")) << boxes.lastText().toStdString();
        EXPECT_EQ(Tabs().size(), unpinnedTabOpen ? 1 : 0);
        if (unpinnedTabOpen) {
            EXPECT_EQ(View(Active())->DocumentPath(), PathOf(sound));
        }
        EXPECT_EQ(LastDocument(), last);
    }
}

TEST(ProjectFile, AFileThatCannotBeReadIsNeverSavedOver)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    const QString damaged = env.dir.write("p/Damaged/Damaged.korrin", std::string("\x05\x00\x00\x00garbage!", 12));
    const std::string before = twtest::readFile(damaged);
    const QString folderNamed = env.dir.file("p/Folder/Folder.korrin");
    QDir().mkpath(folderNamed);
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.OnCreate());
        {
            twtest::MessageBoxRecorder boxes;   // every question answered No/Cancel
            frame.OpenProject(damaged);
            EXPECT_TRUE(boxes.lastText().startsWith("The project file is damaged:"));
            ASSERT_TRUE(waitUntil([&] { return !frame.IsProjectOpening() && !frame.IsWorkerBusy(); }));
            frame.SaveAll();
            EXPECT_TRUE(frame.CloseProject());
            EXPECT_TRUE(boxes.lastText().startsWith("The project file was damaged when it was opened:"));
        }
        EXPECT_EQ(twtest::readFile(damaged), before);

        // A path that is no project file: reported, and no project is held.
        twtest::MessageBoxRecorder boxes;
        EXPECT_TRUE(frame.OpenProject(folderNamed).isEmpty());
        EXPECT_TRUE(boxes.lastText().startsWith("Project could not be opened: " + folderNamed));
        EXPECT_TRUE(frame.m_Project.filePath.isEmpty());
        EXPECT_EQ(frame.windowTitle(), "Tamblewick");
        frame.SaveAll();
        EXPECT_TRUE(frame.CloseProject());
        EXPECT_TRUE(QFileInfo(folderNamed).isDir());
        EXPECT_FALSE(frame.Action(ID_SAVE_PROJECT)->isEnabled());
        waitUntil([&] { return !frame.IsWorkerBusy(); });
    }
    if (geteuid() != 0) {
        // Without read access (not testable as root, who reads everything).
        const QString locked = env.dir.write("p/Locked/Locked.korrin", "bytes");
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        {
            CMainFrame frame;
            ASSERT_TRUE(frame.OnCreate());
            twtest::MessageBoxRecorder boxes;
            frame.OpenProject(locked);
            EXPECT_TRUE(frame.m_Project.filePath.isEmpty());
            EXPECT_TRUE(frame.CloseProject());
            waitUntil([&] { return !frame.IsWorkerBusy(); });
        }
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(twtest::readFile(locked), "bytes");
    }
    shell::services() = saved;
}

TEST(ProjectDrop, ProjectsOpenDocumentsAreImportedAndOtherFilesOnlyRefresh)
{
    ShellTestEnv env;
    const shell::Services saved = shell::services();
    shell::services().projectOpenCreate = [](QWidget*, ShellProject&, QStringList&) { return ProjectDialogResult{}; };
    QString first, second;
    for (QString* p : {&first, &second}) {
        ProjectModel made;
        ASSERT_TRUE(made.CreateProject(env.dir.file("Documents/Tamblewick/Projects"),
                                       p == &first ? "first.korrin" : "second.korrin"));
        *p = made.m_FilePath;
    }
    const QString text = env.dir.write("outside/Chapter.txt", "Once upon a time");
    const QString pdf = env.dir.write("outside/Manual.pdf", "%PDF");
    {
        CQuorvelWriterApp app;
        ASSERT_TRUE(app.InitInstance({first}, false));
        CMainFrame* frame = app.MainFrame();
        ASSERT_TRUE(waitUntil([&] { return !frame->IsProjectOpening() && !frame->IsWorkerBusy(); }));
        ASSERT_EQ(frame->m_Project.filePath, first);

        const int open = int(frame->TabHost()->Children().size());   // the project's last document
        frame->ImportOrOpenFile(text);
        ASSERT_EQ(frame->TabHost()->Children().size(), open + 1);
        CChildFrame* tab = frame->TabHost()->ActiveChild();
        const QString imported = tab->Document()->Path();
        EXPECT_NE(imported, text);
        EXPECT_TRUE(imported.startsWith(QFileInfo(first).absolutePath()));
        EXPECT_NE(frame->Model().FindItemId(imported), 0);

        // Nothing is imported from a PDF, but tabs and tree are brought up to date.
        frame->Model().SetItemMarkers(imported, 0, 2);
        const int records = frame->Model().m_Items.GetSize();
        frame->ImportOrOpenFile(pdf);
        EXPECT_EQ(frame->Model().m_Items.GetSize(), records);
        uint32_t colour = 0;
        EXPECT_TRUE(frame->TabHost()->TabColor(tab, colour));
        EXPECT_EQ(colour, 0xA1CEBEu);

        frame->ImportOrOpenFile(second);
        ASSERT_TRUE(waitUntil([&] { return !frame->IsProjectOpening() && !frame->IsWorkerBusy(); }));
        EXPECT_EQ(frame->m_Project.filePath, second);
        EXPECT_EQ(frame->windowTitle(), "Tamblewick - Second");
        EXPECT_EQ(app.m_KnownProjects.front(), second);
    }
    shell::services() = saved;
}
