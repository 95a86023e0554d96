// The "Folders" pane: its tool bar and menu commands and the tree's
// notifications, against a frame that records what it is asked.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QToolBar>

#include "navigation/LeftBarWnd.h"
#include "navigation/MultiTreeCtrl.h"
#include "navigation/ProjectHost.h"
#include "NavTestEnv.h"
#include "support/QtPrinters.h"
#include "platform/FileIO.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

class RecordingHost : public ProjectHost {
public:
    ProjectModel* Project() override { return model; }
    void OpenProjectItem(int id, int callerKind, bool noOptionDialog) override
    {
        calls << QStringLiteral("open %1 %2 %3").arg(id).arg(callerKind).arg(noOptionDialog);
        if (opening)
            opening(id);
    }
    void AddNewProjectItem(int folderId, int kind) override { calls << QStringLiteral("add %1 %2").arg(folderId).arg(kind); }
    void RefreshOpenViews() override { calls << "refresh"; }
    QStringList SaveModifiedDocuments() override
    {
        calls << "save";
        return unsaved;
    }
    void ShredBinItems(const QStringList& paths) override { calls << "shred " + paths.join(','); }
    ProjectModel* model = nullptr;
    std::function<void(int id)> opening;   // what the frame does on the way (a report)
    QStringList calls;
    QStringList unsaved;   // the documents whose save fails
};

class PaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(model.CreateProject(env.Projects(), "saga.korrin"));
        host.model = &model;
        pane.Tree()->SetItems(&model.m_Items);
        pane.Tree()->RebuildItems();
    }
    int Id(const QString& title) const
    {
        for (int i = 0; i < model.m_Items.GetSize(); ++i)
            if (model.m_Items.GetAt(i)->title == title)
                return model.m_Items.GetAt(i)->id;
        return 0;
    }
    void Select(int id)
    {
        pane.Tree()->SelectItem(id);
        pane.Tree()->m_SelectedIsAddNew = 0;
    }

    NavTestEnv env;
    ProjectModel model;
    RecordingHost host;
    ScopedProjectHost installed{&host};
    CLeftBarWnd pane;
};

} // namespace

TEST_F(PaneTest, TheToolBarAddsToTheFirstFolderOfItsKindOrToNone)
{
    ASSERT_EQ(pane.ToolBar()->actions().size(), 11);   // ten buttons and a separator
    pane.ToolAction(CLeftBarWnd::ID_ADD_TEXT)->trigger();
    pane.ToolAction(CLeftBarWnd::ID_ADD_CHARACTER)->trigger();
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("add %1 2").arg(Id("Manuscript")),
                                       QStringLiteral("add %1 6").arg(Id("Characters"))}));
    EXPECT_EQ(pane.ToolAction(CLeftBarWnd::ID_ADD_CHARACTER)->toolTip(), "Add Character");

    // Without a Characters folder the frame is asked with no folder (it creates nothing).
    pane.Tree()->EmptyRows();
    model.m_Items.RemoveAt(model.m_Items.IndexOfId(Id("Characters")));
    host.calls.clear();
    pane.OnCommand(CLeftBarWnd::ID_ADD_CHARACTER);
    EXPECT_EQ(host.calls, QStringList{"add 0 6"});
    EXPECT_TRUE(model.CreateNewItem(0).isEmpty());
}

TEST_F(PaneTest, WordCountsAndRevisionsExcludeEachOther)
{
    CMultiTreeCtrl* tree = pane.Tree();
    EXPECT_TRUE(pane.ToolAction(CLeftBarWnd::ID_SHOW_REVISIONS)->isChecked());
    pane.ToolAction(CLeftBarWnd::ID_WORD_COUNT)->trigger();
    EXPECT_EQ(tree->m_ShowWordCounts, 1);
    EXPECT_EQ(tree->m_ShowRevisions, 0);
    EXPECT_FALSE(pane.ToolAction(CLeftBarWnd::ID_SHOW_REVISIONS)->isChecked());
    pane.ToolAction(CLeftBarWnd::ID_SHOW_REVISIONS)->trigger();
    EXPECT_EQ(tree->m_ShowRevisions, 1);
    EXPECT_EQ(tree->m_ShowWordCounts, 0);
    EXPECT_FALSE(pane.ToolAction(CLeftBarWnd::ID_WORD_COUNT)->isChecked());
}

TEST_F(PaneTest, DeletingAUserFolderAsksWithItsTitleAndHandsItsItemsToTheFolderAbove)
{
    ProjectItem* folder = model.m_Items.AddUserFolder(Id("Characters"), "Rock && Roll", "Texts");
    ASSERT_TRUE(folder);
    const int folderId = folder->id;
    const QString doc = model.CreateNewItem(folderId);
    ASSERT_FALSE(doc.isEmpty());
    pane.Tree()->RebuildItems();
    Select(folderId);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        pane.OnCommand(CLeftBarWnd::ID_DELETE_FOLDER);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.lastText(), "Remove folder: Rock & Roll?\r\n\r\nAll items inside the folder will be moved into "
                                    "the previous folder, \"Characters\" (1):\r\n- Untitled Text");
        EXPECT_TRUE(boxes.requests().back().type & tw::ui::MB_DEFBUTTON2);   // the default keeps
        EXPECT_TRUE(model.m_Items.FindById(folderId));
    }
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        pane.OnCommand(CLeftBarWnd::ID_DELETE_FOLDER);
        EXPECT_FALSE(model.m_Items.FindById(folderId));
        const int docIndex = model.m_Items.IndexOfId(model.FindItemId(doc));
        ASSERT_GE(docIndex, 0);
        EXPECT_EQ(model.m_Items.GetAt(model.m_Items.FolderIndexOf(docIndex))->title, "Characters");
    }
}

TEST_F(PaneTest, TheFirstFolderIsNotRemovedWhileItHoldsDocuments)
{
    // A user folder made first in the array (after the last folder), then given a document.
    ProjectItem* folder = model.m_Items.AddUserFolder(Id("Bin"), "Drafts", "Texts");
    ASSERT_EQ(model.m_Items.IndexOf(folder), 0);
    const int folderId = folder->id;
    ASSERT_FALSE(model.CreateNewItem(folderId).isEmpty());
    pane.Tree()->RebuildItems();
    Select(folderId);
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    pane.OnCommand(CLeftBarWnd::ID_DELETE_FOLDER);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith("The first folder cannot be removed"));
    EXPECT_TRUE(model.m_Items.FindById(folderId));
}

TEST_F(PaneTest, ShreddingAsksWithTheNumberOfItemsAndNothingForAnEmptyBin)
{
    {
        twtest::MessageBoxRecorder boxes;
        pane.OnCommand(CLeftBarWnd::ID_SHRED_BIN);
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_TRUE(host.calls.isEmpty());
    }
    const int note = model.FindItemId(model.CreateNewItem(model.GetTypeFolderId(7)));
    model.MoveItemToBin(note);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        pane.OnCommand(CLeftBarWnd::ID_SHRED_BIN);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("Permanently destroy 1 item in the BIN?\r\n- Untitled Note\r\n\r\n "
                                                "This operation"))
            << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.requests().back().type & tw::ui::MB_DEFBUTTON2);   // the default keeps
        EXPECT_TRUE(host.calls.isEmpty());
    }
    model.MoveItemToBin(model.FindItemId(model.CreateNewItem(model.GetTypeFolderId(7))));
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    pane.OnCommand(CLeftBarWnd::ID_SHRED_BIN);
    EXPECT_TRUE(boxes.lastText().startsWith("Permanently destroy 2 items in the BIN?"));
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_TRUE(host.calls[0].startsWith("shred Notes/"));
}

// The questions before documents go name them: "Delete Folder" the folder
// they go into and each document, "Shred Items in Bin" each document it
// destroys; a long list shows its first titles and how many more there are.
// A folder an older project keeps after the Bin hands its documents to the
// Bin, and its question says so.
TEST_F(PaneTest, TheQuestionsBeforeDocumentsGoNameThem)
{
    // A folder after the Bin, as the first import of an older version left it.
    ProjectItem* imported = model.m_Items.AddFolder("Imported Text", 10, "Texts", 10, 1);
    ASSERT_TRUE(model.m_Items.MoveRecord(model.m_Items.IndexOf(imported), model.m_Items.GetSize()));
    const int importedId = imported->id;
    for (int i = 1; i <= 17; ++i)
        model.m_Items.AddDocument(imported, QStringLiteral("Chapter %1 [imported]").arg(i), 2, "Texts",
                                  QStringLiteral("text%1.txt").arg(i, 5, 10, QChar('0')), 2);
    pane.Tree()->RebuildItems();
    Select(importedId);
    QString list;
    for (int i = 1; i <= 15; ++i)
        list += QStringLiteral("\r\n- Chapter %1 [imported]").arg(i);
    list += QStringLiteral("\r\n... and 2 more");
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        pane.OnCommand(CLeftBarWnd::ID_DELETE_FOLDER);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.lastText(), "Remove folder: Imported Text?\r\n\r\nAll items inside the folder will be moved "
                                    "into the previous folder, \"Bin\" (17):" + list +
                                        "\r\n\r\nThey are then in the Bin, where \"Shred Items in Bin\" destroys "
                                        "them.");
        EXPECT_TRUE(boxes.requests().back().type & tw::ui::MB_DEFBUTTON2);   // the default keeps
    }
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        pane.OnCommand(CLeftBarWnd::ID_SHRED_BIN);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.lastText(), "Permanently destroy 17 items in the BIN?" + list +
                                        "\r\n\r\n This operation cannot be undone. Once the files are shreded, they "
                                        "are gone...");
        EXPECT_TRUE(boxes.requests().back().type & tw::ui::MB_DEFBUTTON2);
        EXPECT_TRUE(host.calls.isEmpty());
    }
    // An empty folder says so.
    ProjectItem* empty = model.m_Items.AddUserFolder(Id("Notes"), "Empty", "Texts");
    pane.Tree()->RebuildItems();
    Select(empty->id);
    twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
    pane.OnCommand(CLeftBarWnd::ID_DELETE_FOLDER);
    EXPECT_EQ(boxes.lastText(), "Remove folder: Empty?\r\n\r\nThe folder holds no documents.");
}

TEST_F(PaneTest, TreeNotificationsOpenItemsAndRefreshViews)
{
    const int doc = Id("Untitled Document");
    Select(doc);
    pane.OnTreeNotify(8, 0);
    pane.OnTreeNotify(8, 3);
    pane.OnTreeNotify(8, 1);
    pane.OnTreeNotify(5, doc);
    pane.OnTreeNotify(5, Id("Manuscript"));   // a renamed folder has no open view
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("open %1 0 0").arg(doc), QStringLiteral("open %1 0 1").arg(doc),
                                       "refresh"}));

    // A drop on the Snapshot Archive makes a snapshot of the dragged item.
    host.calls.clear();
    pane.Tree()->m_DropFolderKind = 5;
    pane.OnTreeNotify(8, 2);
    EXPECT_EQ(host.calls, QStringList{"save"});
    int snapshots = 0;
    for (int i = 0; i < model.m_Items.GetSize(); ++i)
        snapshots += model.m_Items.GetAt(i)->kind == 5 && !model.m_Items.GetAt(i)->isFolder;
    EXPECT_EQ(snapshots, 1);

    // A document whose changes could not be saved has no snapshot taken of
    // its old file: the pane says so.
    host.calls.clear();
    int kind = 0;
    host.unsaved = {model.GetItemPath(doc, kind)};
    {
        twtest::MessageBoxRecorder boxes;
        pane.OnTreeNotify(8, 2);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("No snapshot was made")) << boxes.lastText().toStdString();
    }
    EXPECT_EQ(host.calls, QStringList{"save"});
    snapshots = 0;
    for (int i = 0; i < model.m_Items.GetSize(); ++i)
        snapshots += model.m_Items.GetAt(i)->kind == 5 && !model.m_Items.GetAt(i)->isFolder;
    EXPECT_EQ(snapshots, 1);
    // The same when the document's folder was replaced by a file, so that its
    // path can no longer be made: the document is told by its names.
    {
        const QString path = host.unsaved.front();
        const QString folder = QFileInfo(path).absolutePath();
        const QString aside = folder + ".aside";
        ASSERT_TRUE(QDir().rename(folder, aside));
        {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        twtest::MessageBoxRecorder boxes;
        pane.OnTreeNotify(8, 2);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("No snapshot was made")) << boxes.lastText().toStdString();
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(aside, folder));
    }
    host.unsaved.clear();

    // "<Add New>" double-clicked: a new item in that row's folder.
    host.calls.clear();
    CMultiTreeCtrl* tree = pane.Tree();
    tree->RebuildItems();
    const ProjectItem* addNew = tree->m_AddNewRows.front().get();
    tree->m_SelectedId = addNew->id;
    tree->m_SelectedIsAddNew = 1;
    pane.OnTreeNotify(8, 6);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("add %1 2").arg(Id("Manuscript"))});
}

TEST_F(PaneTest, AddingAFolderAfterTheLastOnePutsItFirstAndSelectsIt)
{
    Select(Id("Bin"));
    pane.OnCommand(CLeftBarWnd::ID_ADD_FOLDER_AFTER);
    const ProjectItem* first = model.m_Items.GetAt(0);
    EXPECT_EQ(first->title, "Folder");
    EXPECT_EQ(first->kind, 14);
    EXPECT_EQ(first->folderName, "Texts");
    EXPECT_EQ(pane.Tree()->m_SelectedId, first->id);
}

namespace {

// A right click on the row of the document with this title, as the mouse gives it.
void rightClick(CMultiTreeCtrl& tree, const QString& title)
{
    for (int row = 0; row < tree.RowCount(); ++row) {
        if (tree.m_Rows[size_t(row)]->title != title)
            continue;
        const QPointF at(120, row * tree.m_RowHeight + tree.m_ScrollOffset + tree.m_RowHeight / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, tree.mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&tree, &press);
        return;
    }
    ADD_FAILURE() << "no row " << title.toStdString();
}

} // namespace

// A right click opens the document on its way to the menu, and the menu comes
// after that, whatever the open says (a report of a file that cannot be read,
// a save that failed): not in the menu's own event loop, which a report takes
// down. A document whose file could not be read at the last try is not tried
// again by a right click (that was said): the menu comes alone. A click tries.
TEST_F(PaneTest, ARightClickOpensBeforeItsMenuComesAndRetriesNoFailedRead)
{
    CMultiTreeCtrl* tree = pane.Tree();
    const int doc = Id("Untitled Document");
    const QString path = model.ExistingItemPath(doc);
    ASSERT_FALSE(path.isEmpty());
    twtest::MessageBoxRecorder boxes;
    tree->m_RunMenu = [&](const std::vector<TreeMenuEntry>& entries, QPoint) {
        host.calls << QStringLiteral("menu of %1 after %2 reports").arg(entries.size()).arg(boxes.requests().size());
        return 0;
    };
    const QString side = path.left(path.lastIndexOf(u'.')) + QStringLiteral(".meta");
    tw::saveFileAtomic(side, "its tags");
    const struct {
        const char* what;
        std::function<void()> says;
    } cases[] = {
        {"a report of its own", [&] { tw::ui::messageBox(&pane, QStringLiteral("It cannot be opened.")); }},
        {"the notice of a read that failed",
         [&] {
             const twtest::FailingReads failing(side);
             std::string bytes;
             tw::readWholeFile(side, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.calls.clear();
        const size_t before = boxes.requests().size();
        host.opening = [&](int) { c.says(); };
        rightClick(*tree, "Untitled Document");
        EXPECT_EQ(host.calls, (QStringList{QStringLiteral("open %1 0 1").arg(doc),
                                           QStringLiteral("menu of 3 after %1 reports").arg(before + 1)}));
        drainEvents();
        EXPECT_EQ(host.calls.size(), 2);
        EXPECT_EQ(boxes.requests().size(), before + 1);
    }
    host.opening = nullptr;

    // Its file could not be read (the open said so): a right click brings the
    // menu alone, a click tries again.
    {
        const twtest::FailingReads failing(path);
        std::string bytes;
        ASSERT_FALSE(tw::readWholeFile(path, bytes, nullptr, tw::ReadFailure::CallerSays));
    }
    host.calls.clear();
    const size_t before = boxes.requests().size();
    rightClick(*tree, "Untitled Document");
    drainEvents();
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("menu of 3 after %1 reports").arg(before)});
    EXPECT_EQ(boxes.requests().size(), before);
    pane.OnTreeNotify(8, 0);
    EXPECT_EQ(host.calls.back(), QStringLiteral("open %1 0 0").arg(doc));

    // Read whole again: a right click opens it again.
    std::string bytes;
    ASSERT_TRUE(tw::readWholeFile(path, bytes));
    host.calls.clear();
    rightClick(*tree, "Untitled Document");
    EXPECT_EQ(host.calls.front(), QStringLiteral("open %1 0 1").arg(doc));
}
