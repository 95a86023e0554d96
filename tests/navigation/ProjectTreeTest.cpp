// The project tree: its rows, badges, drag and drop, in-place rename and
// scrolling, mostly without painting.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "navigation/MultiTreeCtrl.h"
#include "navigation/ProjectTreeRows.h"
#include "NavTestEnv.h"
#include "support/QtPrinters.h"

namespace {

// Fixture for the rows without a window. Each test gets a fresh project in a temporary folder, and
// the rows work on that project's own item array, so a drag or a new item changes the model
// directly. After a test adds records to the model it calls RebuildItems, so that Row can find
// them.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(model.CreateProject(env.Projects(), "saga.korrin"));
        rows.SetItems(&model.m_Items);
        // Tall enough for all rows to fit, so the scroll offset stays 0 and Centre can turn a row
        // number into a y position without it.
        rows.SetClientHeight(2000);
        rows.RebuildItems();
    }
    QStringList Titles() const
    {
        QStringList t;
        for (const ProjectItem* r : rows.m_Rows)
            t << r->title;
        return t;
    }
    // Finds the first row with this title at or after "from", or gives -1. Several rows are titled
    // "<Add New>", so passing a folder's row as "from" picks the one that follows that folder.
    int Row(const QString& title, int from = 0) const
    {
        for (int i = from; i < rows.RowCount(); ++i)
            if (rows.m_Rows[size_t(i)]->title == title)
                return i;
        return -1;
    }
    // Reads the record array rather than the rows, so it shows whether a drop really moved a
    // record in the project.
    QStringList Order() const
    {
        QStringList t;
        for (int i = 0; i < model.m_Items.GetSize(); ++i)
            t << model.m_Items.GetAt(i)->title;
        return t;
    }
    // x = 80 lies to the right of the expander strip, so a press here lands on the row itself and
    // does not open or close a folder.
    QPoint Centre(int row) const { return QPoint(80, row * rows.m_RowHeight + rows.m_RowHeight / 2); }
    // Drags the row's record so that the drop line lies at the top of dropRow.
    std::vector<TreeNotification> Drag(int row, int dropRow)
    {
        // The drag runs in three steps: the press picks the record, a move of 10 pixels across
        // passes the five-pixel threshold, and the second move puts the pointer on the top edge of
        // dropRow. A dropRow equal to RowCount() means below the last row. The result is what the
        // release reports.
        rows.LButtonDown(Centre(row), false);
        rows.MouseMove(Centre(row) + QPoint(10, 0));
        rows.MouseMove(QPoint(80, dropRow * rows.m_RowHeight));
        EXPECT_EQ(rows.m_DropRow, dropRow);
        return rows.LButtonUp();
    }

    // Declared first on purpose: its constructor redirects the settings and folders before the
    // model exists, and its temporary folder is removed only after the rows and the model are
    // gone.
    NavTestEnv env;
    ProjectModel model;
    ProjectTreeRows rows;
};

} // namespace

TEST_F(TreeTest, ANewProjectShowsItsFoldersWithAddNewRowsOnlyWhereItemsCanBeAdded)
{
    EXPECT_EQ(Titles(), (QStringList{"Manuscript", "Untitled Document", "<Add New>", "Characters", "<Add New>",
                                     "Settings", "Plot Board", "Image Board", "Notes", "AI Chat", "<Add New>",
                                     "Planner", "Wordsheets", "Snapshot Archive", "Options", "Project Title",
                                     "Keywords", "Bin"}));
    // Row 0 is the Manuscript folder and row 1 its document, so row 2 is that folder's "<Add New>"
    // row. It carries the folder's kind, and its revision field holds the id of the folder to add
    // to.
    const ProjectItem* addText = rows.m_Rows[2];
    EXPECT_EQ(addText->kind, 2);
    EXPECT_EQ(addText->revision, model.m_Items.GetAt(0)->id);   // the folder's id
    EXPECT_TRUE(rows.RowIsAddNew(2));
    EXPECT_EQ(rows.FindAddNewRow(addText->id), addText);
    EXPECT_FALSE(rows.RowIsAddNew(1));

    // Each rebuild takes fresh ids from the array's counter.
    const int before = addText->id;
    const int next = model.m_Items.m_NextId;
    rows.RebuildItems();
    EXPECT_GT(rows.m_Rows[2]->id, before);
    // The tree shows three "<Add New>" rows, and each takes one id from the counter. An id
    // remembered from before a rebuild therefore no longer names the same row.
    EXPECT_EQ(model.m_Items.m_NextId, next + 3);

    // Neither the last folder of the array nor a user folder gets one.
    ProjectItemArray small;
    // Drafts is placed before Characters, which makes Characters the last folder of the array. The
    // two folders cover both exceptions, and the row count of 2 shows that neither got an extra
    // row.
    small.AddFolder("Characters", 6, "Characters", 6, 1);
    ProjectItem* user = small.AddUserFolder(0, "Drafts", "Texts");
    ASSERT_TRUE(user);
    ProjectTreeRows t;
    t.SetItems(&small);
    t.RebuildItems();
    ASSERT_EQ(t.RowCount(), 2);
    EXPECT_EQ(t.m_Rows[0]->title, "Drafts");
    EXPECT_EQ(t.m_Rows[1]->title, "Characters");
}

TEST_F(TreeTest, BadgesShowRevisionsOrWordCounts)
{
    // Shortening starts above 1000: 1000 is written out, 1001 becomes "1.0k" with one decimal, and
    // 10001 is already in whole thousands, "10k".
    EXPECT_EQ(ProjectTreeRows::FolderBadge(1500).text, "1.5k");
    EXPECT_EQ(ProjectTreeRows::FolderBadge(1000).text, "1000");
    EXPECT_TRUE(ProjectTreeRows::FolderBadge(0).empty());
    ProjectItem item;
    item.isFolder = 0;
    // A revision above 0 is shown when revisions are on. With revision 0 the badge falls back to
    // the word count, but only if word counts are on. With both switches off it is empty, even for
    // 1500 words at revision 3.
    const struct { int words; int revision; int showRevisions; int showWords; const char* badge; } cases[] = {
        {25000, 0, 0, 1, "25k"}, {1001, 0, 0, 1, "1.0k"}, {1000, 0, 0, 1, "1000"}, {10001, 0, 0, 1, "10k"},
        {1500, 3, 1, 0, "3"},    // revisions shown: the revision alone
        {1500, 0, 1, 0, ""},     // revision 0, word counts off
        {1500, 0, 1, 1, "1.5k"}, {0, 0, 0, 1, ""}, {1500, 3, 0, 0, ""},
    };
    for (const auto& c : cases) {
        item.wordCount = c.words;
        item.revision = c.revision;
        rows.m_ShowRevisions = c.showRevisions;
        rows.m_ShowWordCounts = c.showWords;
        EXPECT_EQ(rows.ItemBadge(item).text, QString::fromLatin1(c.badge)) << c.words << "/" << c.revision;
    }
    // Relies on the last case of the table, which left both switches off, so this badge is empty
    // and has no fill.
    EXPECT_EQ(rows.ItemBadge(item).fill, 0u);
    item.wordCount = 25000;
    rows.m_ShowWordCounts = 1;
    EXPECT_EQ(rows.ItemBadge(item).fill, 0xDEDFF7u);
    // The icon alone marks the record as an "<Add New>" row; its 25000 words would otherwise still
    // give a badge.
    item.icon = ProjectTreeRows::kAddNewIcon;
    EXPECT_TRUE(rows.ItemBadge(item).empty());   // never on "<Add New>" rows
}

TEST_F(TreeTest, APressBecomesADragOnlyBeyondFivePixelsAcrossOrFourDown)
{
    const int doc = Row("Untitled Document");
    // The limits themselves still count as a click: 5 across with 4 down does not drag, while 6
    // across or 5 down does. The sign of the horizontal distance makes no difference.
    const struct { int dx, dy; bool drag; } cases[] = {
        {5, 4, false}, {-5, -4, false}, {6, 0, true}, {0, 5, true}, {-6, 0, true},
    };
    for (const auto& c : cases) {
        rows.LButtonDown(Centre(doc), false);
        rows.MouseMove(Centre(doc) + QPoint(c.dx, c.dy));
        EXPECT_EQ(rows.m_Dragging, c.drag) << c.dx << "," << c.dy;
        // Ends the press, so that the next case starts from a new one.
        rows.LButtonUp();
    }
    // Folders and "<Add New>" rows never drag.
    for (int row : {Row("Manuscript"), Row("<Add New>")}) {
        rows.LButtonDown(Centre(row), false);
        rows.MouseMove(Centre(row) + QPoint(30, 0));
        EXPECT_FALSE(rows.m_Dragging);
        rows.LButtonUp();
    }
}

TEST_F(TreeTest, DropsMoveRecordsOnlyWhereTheyBelong)
{
    // The new character gets the title "Unnamed", by which the drags below find it.
    const QString character = model.CreateNewItem(model.GetTypeFolderId(6));
    ASSERT_FALSE(character.isEmpty());
    ProjectItem* archive = model.m_Items.FindFolderByKind(5);
    ASSERT_TRUE(archive);
    model.m_Items.AddSnapshotItem(archive, "Snap A", "Archive", "archive00001.txt");
    model.m_Items.AddSnapshotItem(archive, "Snap B", "Archive", "archive00002.txt");
    // The character and the snapshots went into the array behind the rows' back; without a rebuild
    // Row would not find them.
    rows.RebuildItems();
    const QStringList start = Order();

    // Onto the gap before "<Add New>": nothing moves, the click still counts.
    EXPECT_EQ(Drag(Row("Unnamed"), Row("<Add New>", Row("Characters"))), (std::vector<TreeNotification>{{8, 0}}));
    EXPECT_EQ(Order(), start);

    // Just above the next folder's row: the end of the folder before it.
    EXPECT_EQ(Drag(Row("Unnamed"), Row("Characters")), (std::vector<TreeNotification>{{8, 0}}));
    // The line above Characters lies below Manuscript's "<Add New>" row, so the character becomes
    // Manuscript's last record, right after "Untitled Document".
    EXPECT_EQ(Order().mid(0, 3), (QStringList{"Manuscript", "Untitled Document", "Unnamed"}));
    EXPECT_EQ(rows.m_DropFolderKind, 2);   // the parent reads the target's kind

    // Onto the Snapshot Archive: a snapshot is asked for, nothing moves.
    const QStringList beforeArchive = Order();
    EXPECT_EQ(Drag(Row("Untitled Document"), Row("Snap A")), (std::vector<TreeNotification>{{8, 2}}));
    EXPECT_EQ(Order(), beforeArchive);

    // A snapshot moves within the archive.
    Drag(Row("Snap B"), Row("Snap A"));
    EXPECT_LT(Order().indexOf("Snap B"), Order().indexOf("Snap A"));

    // Onto Options, or an option item anywhere: nothing.
    const QStringList beforeOptions = Order();
    // The line above the Bin is the end of Options, so this drop aims at Options and not at the
    // Bin.
    EXPECT_TRUE(Drag(Row("Unnamed"), Row("Bin")).empty());
    // Here the dragged record is the reason: the line above Settings is the end of Characters,
    // which would take an ordinary record.
    EXPECT_TRUE(Drag(Row("Keywords"), Row("Settings")).empty());
    EXPECT_EQ(Order(), beforeOptions);

    // Below the last row: appended, into the last folder (the Bin).
    Drag(Row("Unnamed"), rows.RowCount());
    EXPECT_EQ(Order().back(), "Unnamed");

    // Above every folder it would belong to no folder: refused.
    const QStringList beforeTop = Order();
    // Row 0 is the Manuscript folder itself, so no folder lies above the line.
    EXPECT_TRUE(Drag(Row("Untitled Document"), 0).empty());
    EXPECT_EQ(Order(), beforeTop);
}

TEST_F(TreeTest, ThePressRowDecidesTheNotificationAndTheContextMenu)
{
    // Code 8 with 0 reports a click on an item and with 1 a click on a folder. Menu 0 means that
    // the row has no context menu, as for Options and its items.
    const struct { const char* title; TreeNotification click; int menu; } cases[] = {
        {"Untitled Document", {8, 0}, 326}, {"Manuscript", {8, 1}, 316}, {"Options", {8, 1}, 0},
        {"Project Title", {8, 0}, 0}, {"Snapshot Archive", {8, 1}, 316}, {"Bin", {8, 1}, 324},
    };
    for (const auto& c : cases) {
        const int row = Row(c.title);
        rows.LButtonDown(Centre(row), false);
        EXPECT_EQ(rows.LButtonUp(), std::vector<TreeNotification>{c.click}) << c.title;
        EXPECT_EQ(rows.ContextMenuFor(row), c.menu) << c.title;
    }
    const int addNew = Row("<Add New>");
    rows.LButtonDown(Centre(addNew), false);
    // A plain click on "<Add New>" reports nothing; the right button and the double click have
    // codes of their own, 5 and 6.
    EXPECT_TRUE(rows.LButtonUp().empty());
    EXPECT_EQ(rows.ContextMenuFor(addNew), 384);
    EXPECT_EQ(rows.RButtonDown(Centre(addNew)), (std::vector<TreeNotification>{{8, 5}}));
    EXPECT_EQ(rows.LButtonDblClk(Centre(addNew)), (std::vector<TreeNotification>{{8, 6}}));
    EXPECT_EQ(rows.RButtonDown(Centre(Row("Manuscript"))), (std::vector<TreeNotification>{{8, 4}}));
    EXPECT_EQ(rows.RButtonDown(Centre(Row("Untitled Document"))), (std::vector<TreeNotification>{{8, 3}}));
    // A press below the rows clears the selection; a press the scroll bar takes posts nothing.
    rows.LButtonDown(QPoint(80, 1900), false);
    EXPECT_EQ(rows.m_SelectedId, 0);
    rows.LButtonUp();
    // The second argument says that the scroll bar took the press, so the release stays silent
    // even though the point lies on a document row.
    rows.LButtonDown(Centre(1), true);
    EXPECT_TRUE(rows.LButtonUp().empty());
    // The user folder menu offers "Delete Folder"; the Add New Item picture follows the kind.
    EXPECT_EQ(ProjectTreeRows::MenuEntries(325, 14)[2].command, 32839);
    // The same menu, 316, asked for with two folder kinds: only the picture of its first entry
    // differs.
    EXPECT_EQ(ProjectTreeRows::MenuEntries(316, 2)[0].picture, 336);
    EXPECT_EQ(ProjectTreeRows::MenuEntries(316, 6)[0].picture, 333);
}

TEST_F(TreeTest, TheExpanderStripOpensAndClosesAFolder)
{
    const int settings = Row("Settings");
    // Gives Settings an item, so that the folder has something to open.
    ASSERT_FALSE(model.CreateNewItem(rows.m_Rows[size_t(settings)]->id).isEmpty());
    rows.RebuildItems();
    const bool open = model.m_Items.FindFolderByKind(12)->open;
    rows.LButtonDown(QPoint(2, settings * rows.m_RowHeight + 3), false);   // in the strip
    rows.LButtonUp();
    EXPECT_NE(model.m_Items.FindFolderByKind(12)->open != 0, open);
    // The row is looked up again because the first press changed the tree. A press on the title
    // must leave the folder in the state the strip gave it.
    rows.LButtonDown(QPoint(150, Row("Settings") * rows.m_RowHeight + 3), false);   // on the title
    rows.LButtonUp();
    EXPECT_NE(model.m_Items.FindFolderByKind(12)->open != 0, open);
}

TEST_F(TreeTest, TheWheelStopsAtBothEnds)
{
    rows.SetClientHeight(5 * rows.m_RowHeight);
    rows.Wheel(120);
    EXPECT_EQ(rows.m_ScrollOffset, 0);
    for (int i = 0; i < 100; ++i)
        rows.Wheel(-120);
    // Offsets run from 0 down to a negative limit that leaves one spare row below the last. With
    // 18 rows and a view of five, that is 5 - 19 = -14 row heights, so 100 notches of one row each
    // go well past the end and must be held there.
    EXPECT_EQ(rows.m_ScrollOffset, 5 * rows.m_RowHeight - (rows.RowCount() + 1) * rows.m_RowHeight);
    EXPECT_EQ(rows.m_ScrollOffset, rows.ScrollRange());
    rows.Wheel(120);
    EXPECT_EQ(rows.m_ScrollOffset, rows.ScrollRange() + rows.m_RowHeight);
    rows.SetClientHeight(2000);   // all rows fit: back at the top
    EXPECT_EQ(rows.m_ScrollOffset, 0);
}

// --- the window ----------------------------------------------------------------------

namespace {

// Adds the real widget over the same project. The tree builds its own rows, apart from the
// inherited ones, so these tests use TreeRow and At instead of Row and Centre.
class TreeWindowTest : public TreeTest {
protected:
    void SetUp() override
    {
        // The project must exist before the tree is given its items.
        TreeTest::SetUp();
        tree.SetItems(&model.m_Items);
        tree.resize(260, 600);
        tree.show();
        tree.RebuildItems();
    }
    // Unlike Centre this adds the scroll offset, which is 0 or negative, because a test here
    // scrolls the tree.
    QPoint At(int row) const { return QPoint(120, row * tree.m_RowHeight + tree.m_ScrollOffset + tree.m_RowHeight / 2); }
    int TreeRow(const QString& title) const
    {
        for (int i = 0; i < tree.RowCount(); ++i)
            if (tree.m_Rows[size_t(i)]->title == title)
                return i;
        return -1;
    }
    // Delivers the event straight to the tree and returns once it is handled. As in Qt's own
    // events, a release no longer lists its button among those held.
    void Send(QEvent::Type type, QPoint pt, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(pt), tree.mapToGlobal(QPointF(pt)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&tree, &e);
    }

    CMultiTreeCtrl tree;
};

} // namespace

TEST_F(TreeWindowTest, ADoubleClickOnADocumentPostsOneClick)
{
    QSignalSpy spy(&tree, &CMultiTreeCtrl::notify);
    const QPoint pt = At(TreeRow("Untitled Document"));
    Send(QEvent::MouseButtonPress, pt);
    Send(QEvent::MouseButtonRelease, pt);
    // Qt reports a double click as press, release, double click, release. The second release must
    // not add another notification.
    Send(QEvent::MouseButtonDblClick, pt);
    Send(QEvent::MouseButtonRelease, pt);
    EXPECT_EQ(spy.count(), 0);   // posted, not sent
    drainEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 8);
    EXPECT_EQ(spy[0][1].toInt(), 0);
}

TEST_F(TreeWindowTest, EscapeInTheRenameEditKeepsTheTitleButStillReports)
{
    const ProjectItem* doc = model.m_Items.GetAt(1);
    ASSERT_EQ(doc->title, "Untitled Document");
    const uint64_t stamp = model.m_Items.m_ChangeStamp;
    QSignalSpy spy(&tree, &CMultiTreeCtrl::notify);
    tree.BeginRename(doc->id);
    ASSERT_TRUE(tree.RenameEditor());
    EXPECT_FALSE(tree.m_RenameRect.isEmpty());
    QWidget* editor = tree.RenameEditor()->editor();
    QTest::keyClicks(editor, "Typed");
    // Must be in place before Escape is pressed, since it answers the question that the typed text
    // brings up.
    twtest::MessageBoxRecorder drop({tw::ui::IDNO});   // asked first: "Drop it"
    QTest::keyClick(editor, Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(drop.requests().size(), 1u);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 5);
    EXPECT_EQ(spy[0][1].toInt(), doc->id);
    EXPECT_EQ(doc->title, "Untitled Document");
    // The change stamp moves on although the title is the same, so a list built by stamp is built
    // again after a cancelled rename.
    EXPECT_GT(model.m_Items.m_ChangeStamp, stamp);
    EXPECT_EQ(tree.m_RenameId, 0);

    // Enter keeps the typed title.
    tree.BeginRename(doc->id);
    QWidget* again = tree.RenameEditor()->editor();
    // Selects the old title, so that the typing replaces it instead of adding to it.
    QTest::keyClick(again, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(again, "Chapter & Verse");
    QTest::keyClick(again, Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(doc->title, "Chapter & Verse");
}

TEST_F(TreeWindowTest, BinRowsAreGreyWithoutAMenuEvenWhenTheBinRowIsScrolledAway)
{
    // Three documents in the Bin, and a tree too short to show its folder row.
    for (int i = 0; i < 3; ++i)
        model.MoveItemToBin(model.FindItemId(model.CreateNewItem(model.GetTypeFolderId(7))));
    tree.SetFolderExpanded(model.m_Items.FindFolderByKind(9), 1);
    tree.RebuildItems();
    const int bin = TreeRow("Bin");
    // The Bin is the last folder, so its row and three documents end the list: bin + 1 + 3 rows.
    ASSERT_EQ(tree.RowCount(), bin + 4);
    tree.resize(260, 3 * tree.m_RowHeight);
    // Puts the first Bin document at the top of the view. The limit for three visible rows is 3 -
    // (bin + 5) = -(bin + 2) row heights, so this offset is within range and painting has no cause
    // to correct it.
    tree.m_ScrollOffset = -(bin + 1) * tree.m_RowHeight;
    const QImage shot = tree.grab().toImage();
    EXPECT_EQ(tree.m_ScrollOffset, -(bin + 1) * tree.m_RowHeight);   // the Bin's row is out of view
    // The first visible row, near the right edge, where the row's background shows.
    const QColor grey = shot.pixelColor(tree.width() - 30, tree.m_RowHeight / 2 + 1);
    EXPECT_EQ(grey, QColor(0xE6, 0xE6, 0xE6));
    EXPECT_TRUE(tree.RowInBin(bin + 1));

    int menus = 0;
    // Stands in for the popup menu, which would otherwise wait for the user; here it only counts
    // the calls.
    tree.m_RunMenu = [&](const std::vector<TreeMenuEntry>&, QPoint) { ++menus; return 0; };
    Send(QEvent::MouseButtonPress, At(bin + 1), Qt::RightButton);
    EXPECT_EQ(menus, 0);
    // The right press still selects the row, though no menu opens.
    EXPECT_EQ(tree.m_SelectedId, tree.m_Rows[size_t(bin + 1)]->id);
    // This row is scrolled out above the view: its y works out to minus one and a half row
    // heights. The press reaches it because Send bypasses the window system.
    Send(QEvent::MouseButtonPress, At(bin - 1), Qt::RightButton);   // a Keywords option: no menu either
    EXPECT_EQ(menus, 0);
}

TEST_F(TreeWindowTest, AContextMenuCommandGoesToTheParent)
{
    QSignalSpy commands(&tree, &CMultiTreeCtrl::command);
    std::vector<TreeMenuEntry> offered;
    tree.m_RunMenu = [&](const std::vector<TreeMenuEntry>& entries, QPoint) {
        offered = entries;
        // Answers as if the user had chosen this command.
        return 32851;
    };
    Send(QEvent::MouseButtonPress, At(TreeRow("Untitled Document")), Qt::RightButton);
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_STREQ(offered[1].text, "Create Snapshot");
    // Checked without drainEvents: the command arrives during the press itself, unlike the posted
    // notifications.
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toInt(), 32851);
}
