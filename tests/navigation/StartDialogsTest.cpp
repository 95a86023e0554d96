// The project tile window, the start dialog, the new-project dialog and the
// project title dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "controls/TitleControls.h"
#include "navigation/ProjectDlg.h"
#include "navigation/ProjectOpenCreateDlg.h"
#include "navigation/ProjectStart.h"
#include "navigation/ProjectTitleDlg.h"
#include "navigation/ProjectWnd.h"
#include "NavTestEnv.h"
#include "support/QtPrinters.h"

// Drives the project tiles and the start, new-project and title dialogs directly through their
// handlers and fields, without running a modal loop. A tile press becomes a number with the tile
// index in the high word and a code in the low word, 8 for a selection and 6 for a removal, and
// the start dialog turns it into a chosen path, a button text or a change of the list. Run hooks,
// interface hooks and message box recorders stand in for the user's answers. Hooks and settings
// outlive a single dialog, so tests put hooks back and set the settings they depend on before a
// dialog or model is made.
TEST(ProjectTiles, TheScrollRangeLeavesRoomBelowTheLastRow)
{
    ProjectTiles tiles;
    tiles.SetMenuFontHeight(12);
    const int b = 17;
    // The 10 spare pixels are less than a tile, so the width still gives three columns once the
    // bar's 17 pixels are taken off.
    const int w = 3 * tiles.m_TileWidth + b + 10;   // three columns
    const int h = 4 * tiles.m_TileHeight;
    // The row figure is count / 3 + 2 in whole numbers: 101 gives 33 + 2 = 35 and 102 gives 34 + 2
    // = 36. A full last row therefore leaves a row more room below it than one that is a tile
    // short.
    const struct { int count; int rows; } cases[] = {{101, 35}, {102, 36}, {3, 3}};
    for (const auto& c : cases) {
        tiles.RemoveAllTiles();
        for (int i = 0; i < c.count; ++i)
            tiles.AddTile(QStringLiteral("P%1").arg(i), QStringLiteral("/p%1.korrin").arg(i));
        EXPECT_EQ(tiles.Columns(w, b), 3);
        // The range is the lowest offset the tiles may reach, so it is zero or less when there is
        // something to scroll. With 101 tiles it is 4 - 35 = -31 tile heights; with 3 tiles it is
        // 4 - 3 = +1, which means that nothing scrolls.
        EXPECT_EQ(tiles.ScrollRange(w, h, b), h - c.rows * tiles.m_TileHeight) << c.count;
        tiles.m_ScrollOffset = 0;
        // Far more wheel steps than the list needs, so the offset has to stop at the range instead
        // of running past it.
        for (int i = 0; i < 500; ++i)
            tiles.Wheel(-120, w, h, b);
        // The min with 0 covers the three-tile case, where the range is positive and the offset
        // must stay at 0.
        EXPECT_EQ(tiles.m_ScrollOffset, std::min(0, tiles.ScrollRange(w, h, b)));
        tiles.Wheel(120, w, h, b);
        // One step back moves up by m_Unit from the bottom, again capped at 0 for the list that
        // does not scroll.
        EXPECT_EQ(tiles.m_ScrollOffset, std::min(0, tiles.ScrollRange(w, h, b) + tiles.m_Unit));
        for (int i = 0; i < 500; ++i)
            tiles.Wheel(120, w, h, b);
        EXPECT_EQ(tiles.m_ScrollOffset, 0);
    }
}

TEST(ProjectTiles, HitTestsClampToTheTilesAndNeverDivideByZero)
{
    ProjectTiles tiles;
    tiles.SetMenuFontHeight(12);
    for (int i = 0; i < 5; ++i)
        tiles.AddTile("T", QStringLiteral("/p%1").arg(i));
    const int b = 17;
    const int w = 3 * tiles.m_TileWidth + b;
    // The margin is kept in the tiles and depends on the width, so it has to be computed again
    // whenever a test changes the width, before positions are asked for.
    tiles.ComputeMargin(w, b);
    const int tw = tiles.m_TileWidth, th = tiles.m_TileHeight;
    // The index is row * 3 + column. The point (tw / 2, th + 1) lies in row 1, column 0, hence 3.
    // The point at 5 * th would be row 5, column 2, index 17, and is clamped to the last tile, 4.
    // Above the tiles there is no clamping, and -1 means no tile.
    const struct { int x, y; int index; } cases[] = {
        {tw / 2, th / 2, 0}, {tw + 1, th / 2, 1}, {tw / 2, th + 1, 3},
        {2 * tw + 5, 5 * th, 4},    // below the last tile: the last tile
        {-5, th + 3, 3},            // the left margin: the row's first tile
        {5, -1, -1},                // above the tiles
    };
    for (const auto& c : cases)
        EXPECT_EQ(tiles.HitTest(c.x, c.y, w, b), c.index) << c.x << "," << c.y;

    // A window narrower than one tile still lays out one column.
    const int narrow = tw / 2;
    EXPECT_EQ(tiles.Columns(narrow, b), 1);
    // With one column the index equals the row, so a point just below the first tile height hits
    // tile 1.
    EXPECT_EQ(tiles.HitTest(10, th + 5, narrow, b), 1);
    tiles.ComputeMargin(narrow, b);
    EXPECT_EQ(tiles.TileRect(2, narrow, b).top(), 2 * th);
    // Five tiles in one column give 5 / 1 + 2 = 7 rows, by the same rule as in the scroll range
    // test.
    EXPECT_EQ(tiles.ScrollRange(narrow, th, b), th - 7 * th);

    // Selection: a release after a press on a tile notifies; the scroll bar's press does not.
    tiles.ComputeMargin(w, b);
    // The last argument tells whether the scroll bar took the press. With false the press selects
    // the tile under the point, here row 1, column 0, index 3.
    tiles.LButtonDown(tw / 2, th + 1, w, b, false);
    // The notification comes from the release, not the press, and carries index 3 in the high word
    // with the selection code 8.
    EXPECT_EQ(tiles.LButtonUp(), std::vector<int>{(3 << 16) | 8});
    // The point lies over tile 0, but the press belongs to the scroll bar, so the selection must
    // stay at 3 and the release must report nothing.
    tiles.LButtonDown(tw / 2, 1, w, b, true);
    EXPECT_TRUE(tiles.LButtonUp().empty());
    EXPECT_EQ(tiles.m_Selection, 3);
    // The right button selects and notifies on the press itself, with no release needed.
    EXPECT_EQ(tiles.RButtonDown(tw + 2, 2, w, b), std::vector<int>{(1 << 16) | 8});
    // A double click sends the same number as a plain selection. What sets it apart is
    // m_OpenOnSelect, which the start dialog reads when the notification arrives.
    EXPECT_EQ(tiles.LButtonDblClk(), std::vector<int>{(1 << 16) | 8});
    EXPECT_TRUE(tiles.m_OpenOnSelect);
    // The removal request is built from the current selection, tile 1, with code 6 in place of 8.
    EXPECT_EQ(tiles.RemoveRequest(), (1 << 16) | 6);
}

TEST(ProjectTiles, MissingPictureShowsBoxesInADarkFrame)
{
    NavTestEnv env;   // no "default.png" in either data folder
    CProjectWnd wnd;
    wnd.resize(3 * wnd.m_TileWidth + 40, 2 * wnd.m_TileHeight);
    wnd.AddTile("New Project", "NEW");
    wnd.AddTile("Saga", "/x/Saga.korrin");
    // With no tile selected, the colours read below are those of the ordinary, unselected state.
    wnd.m_Selection = -1;
    // With a thumbnail loaded the placeholder boxes checked below do not apply, so the test is
    // skipped rather than failed.
    if (wnd.HasThumbnail())
        GTEST_SKIP() << "a default.png is in the shared image cache";
    wnd.ComputeMargin(wnd.width(), 17);
    for (int i = 0; i < 2; ++i) {
        // The box is found in the same three steps for both tiles: the tile's rectangle, the
        // picture area inside it, then the placeholder inside that area.
        const QRect box = wnd.PlaceholderRect(wnd.ThumbnailArea(wnd.TileRect(i, wnd.width(), 17)));
        // Tile 0 is the New Project tile and gets a white box; the project's tile gets a light
        // blue one.
        EXPECT_EQ(wnd.ColorAt(box.center()), i == 0 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xC5, 0xE0, 0xFF));
        // One pixel in from the corner still lies on the frame, which has the same dark grey for
        // both kinds of tile.
        EXPECT_EQ(wnd.ColorAt(box.topLeft() + QPoint(1, 1)), QColor(0x40, 0x40, 0x40));
    }
}

// --- the start dialog --------------------------------------------------------------------

namespace {

// Gives each test its own environment, model and project list. The dialog works on the model and
// list through pointers, so the tests can read its changes straight from these members.
class StartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The predecessor's folder is absent unless a test makes it.
        tw::Settings::setInt("Settings", "Migrated", 1);
    }
    // Lays out an introduction with files at known depths: a/b/c is the third folder level and is
    // still copied, a/b/c/d is the fourth and is not. The short contents let a test tell a shipped
    // file from one the writer already had.
    void ShipIntroduction()
    {
        const QString root = env.dir.file("Program/Projects/IntroductionV3/");
        env.dir.write("Program/Projects/IntroductionV3/IntroductionV3.korrin", "P");
        env.dir.write("Program/Projects/IntroductionV3/Texts/Text00001.txt", "one");
        env.dir.write("Program/Projects/IntroductionV3/a/b/c/three.txt", "3");
        env.dir.write("Program/Projects/IntroductionV3/a/b/c/d/four.txt", "4");
    }
    // Has to run before OnInitDialog or DoModal, since filling the tiles and copying the
    // introduction work on this list.
    void Prepare(CProjectOpenCreateDlg& dlg)
    {
        dlg.m_Project = &model;
        dlg.m_ProjectList = &list;
    }

    // Declared before the model so that it is constructed first and destroyed last. The model
    // takes its default location from the settings while it is being constructed.
    NavTestEnv env;
    ProjectModel model;
    QStringList list;
};

} // namespace

TEST_F(StartTest, TheFirstStartCopiesTheIntroductionThreeLevelsDeepAndListsItOnce)
{
    ShipIntroduction();
    const QString copy = env.Projects() + "/IntroductionV3";
    const QString other = env.dir.file("elsewhere/introductionv3.KORRIN");
    const struct { QStringList before; QStringList after; } cases[] = {
        {{}, {copy + "/IntroductionV3.korrin"}},
        {{other}, {other}},   // the same file name in another case and folder: not listed again
    };
    for (const auto& c : cases) {
        // With 0 the guide counts as not yet copied. The first pass leaves 10 behind, so without
        // this line the second pass would copy nothing.
        tw::Settings::setInt("Settings", "CopyGuide", 0);
        // Removes the first pass's copy, so the files found below were written by the current
        // dialog.
        QDir(copy).removeRecursively();
        list = c.before;
        CProjectOpenCreateDlg dlg;
        Prepare(dlg);
        // The hook takes the place of the modal loop and its return value becomes the result of
        // DoModal. It is set for the whole class, so it is cleared right after use.
        CProjectOpenCreateDlg::SetRunHook([](CProjectOpenCreateDlg&) { return tw::ui::IDCANCEL; });
        EXPECT_EQ(dlg.DoModal(), tw::ui::IDCANCEL);
        CProjectOpenCreateDlg::SetRunHook({});
        EXPECT_EQ(list, c.after);
        EXPECT_EQ(dlg.m_ListChanged, 1);   // saved by the caller even after Cancel
        // The value 10 marks the introduction as dealt with; later dialogs that find it copy
        // nothing.
        EXPECT_EQ(tw::Settings::getInt("Settings", "CopyGuide", 0), 10);
        EXPECT_TRUE(QFile::exists(copy + "/IntroductionV3.korrin"));
        EXPECT_TRUE(QFile::exists(copy + "/Texts/Text00001.txt"));
        EXPECT_TRUE(QFile::exists(copy + "/a/b/c/three.txt"));
        EXPECT_FALSE(QFile::exists(copy + "/a/b/c/d/four.txt"));
        EXPECT_EQ(dlg.ProjectWnd()->m_Titles.front(), "New Project");
    }
    // The next start copies nothing.
    QDir(copy).removeRecursively();
    CProjectOpenCreateDlg dlg;
    Prepare(dlg);
    // The setting is still 10 from the loop, so the deleted copy stays deleted and the list counts
    // as unchanged.
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_ListChanged, 0);
    EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(StartTest, AWritersOwnIntroductionIsNeverWrittenOverWhenTheGuideSettingIsMissing)
{
    // A new settings file beside a Documents folder carried over: the guide
    // setting is gone, the writer's copy of the introduction is not.
    ShipIntroduction();
    const QString copy = env.Projects() + "/IntroductionV3";
    // The project file decides how much is copied. If it is there, the whole copy is left out,
    // even files that are missing such as three.txt. If it is missing, the gaps are filled, but a
    // file that exists keeps its contents.
    const struct {
        const char* name;
        bool projectFileKept;   // the writer's project file is there
        // Pairs of a file and its expected contents; empty contents mean that the file must not
        // exist.
        std::vector<std::pair<QString, std::string>> after;
    } cases[] = {
        {"whole project", true,
         {{"IntroductionV3.korrin", "mine"}, {"Texts/Text00001.txt", "my chapter"}, {"a/b/c/three.txt", ""}}},
        // Only the project file is missing: what the writer has stays theirs,
        // the rest of the introduction comes back.
        {"project file missing", false,
         {{"IntroductionV3.korrin", "P"}, {"Texts/Text00001.txt", "my chapter"}, {"a/b/c/three.txt", "3"}}},
    };
    for (const auto& c : cases) {
        QDir(copy).removeRecursively();
        if (c.projectFileKept)
            env.dir.write("Documents/Tamblewick/Projects/IntroductionV3/IntroductionV3.korrin", "mine");
        env.dir.write("Documents/Tamblewick/Projects/IntroductionV3/Texts/Text00001.txt", "my chapter");
        // Removes the key altogether instead of writing 0, because a new settings file has no such
        // key at all.
        tw::Settings::remove("Settings", "CopyGuide");
        list.clear();
        CProjectOpenCreateDlg dlg;
        Prepare(dlg);
        dlg.OnInitDialog();
        // The introduction is listed in both cases, whether or not files were copied.
        EXPECT_EQ(list, QStringList{copy + "/IntroductionV3.korrin"}) << c.name;
        for (const auto& [file, bytes] : c.after) {
            if (bytes.empty())
                EXPECT_FALSE(QFile::exists(copy + "/" + file)) << c.name << " " << file.toStdString();
            else
                EXPECT_EQ(twtest::readFile(copy + "/" + file), bytes) << c.name << " " << file.toStdString();
        }
    }
}

TEST_F(StartTest, WithoutAShippedIntroductionNothingIsCopiedButTheGuideIsMarked)
{
    // A value between 0 and 10 still counts as not done, so the guide step runs and raises it to
    // 10.
    tw::Settings::setInt("Settings", "CopyGuide", 3);
    CProjectOpenCreateDlg dlg;
    Prepare(dlg);
    dlg.OnInitDialog();
    EXPECT_TRUE(list.isEmpty());
    // The flag is set although the list stays empty: it follows the guide step, not an actual new
    // entry.
    EXPECT_EQ(dlg.m_ListChanged, 1);
    EXPECT_EQ(tw::Settings::getInt("Settings", "CopyGuide", 0), 10);
}

TEST_F(StartTest, TilesFollowTheListWithDuplicatesCollapsedAndTheButtonFollowsTheTile)
{
    // A guide value of 10 keeps the introduction out of the list, so the tiles below come from the
    // test's own paths.
    tw::Settings::setInt("Settings", "CopyGuide", 10);
    list = {"/b/saga.korrin", "/a/Notes.korrin", "/b/saga.korrin", "/c/x.y.korrin"};
    CProjectOpenCreateDlg dlg;
    Prepare(dlg);
    dlg.OnInitDialog();
    // The first of two equal paths keeps its place and the later one goes. The list itself is
    // shortened, not just the tiles, yet m_ListChanged stays 0.
    EXPECT_EQ(list, (QStringList{"/b/saga.korrin", "/a/Notes.korrin", "/c/x.y.korrin"}));
    EXPECT_EQ(dlg.m_ListChanged, 0);
    // A title is the file name without its last suffix and with a capital first letter, so
    // x.y.korrin becomes X.y. The New Project tile comes first, which puts list entry n at tile n
    // + 1.
    EXPECT_EQ(dlg.ProjectWnd()->m_Titles, (QStringList{"New Project", "Saga", "Notes", "X.y"}));
    // The word NEW stands where a project has its path. It also becomes the chosen path while this
    // tile is selected, and the button then says Create.
    EXPECT_EQ(dlg.ProjectWnd()->m_Paths.front(), "NEW");
    EXPECT_EQ(dlg.OkButton()->text(), "Create");
    EXPECT_EQ(dlg.m_ChosenPath, "NEW");

    // Selection and notification are set together, as a real click leaves them. Tile 2 is list
    // entry 1, the Notes project.
    dlg.ProjectWnd()->m_Selection = 2;
    dlg.OnTileNotify((2 << 16) | 8);
    EXPECT_EQ(dlg.OkButton()->text(), "Open");
    EXPECT_EQ(dlg.m_ChosenPath, "/a/Notes.korrin");
    dlg.ProjectWnd()->m_Selection = 0;
    // Index 0 in the high word leaves just the code, 8.
    dlg.OnTileNotify(8);
    EXPECT_EQ(dlg.OkButton()->text(), "Create");
}

// A project made beside another whose name differs in letter case only is
// a project of its own: both keep their tile, each titled so that the two are
// told apart, and removing one from the list leaves the other.
TEST_F(StartTest, ProjectsWhoseNamesDifferInLetterCaseKeepATileEach)
{
    tw::Settings::setInt("Settings", "CopyGuide", 10);
    model.m_DefaultLocation = env.dir.file("Books");
    // The test needs a file system that tells Sea and sea apart; otherwise the second project's
    // folder would already exist.
    const QString sea = env.dir.write("Books/Sea/Sea.korrin", "P");
    list = {sea};
    CProjectOpenCreateDlg dlg;
    Prepare(dlg);
    dlg.OnInitDialog();
    // Plays the user in the new-project dialog: types the name, presses OK and returns the code
    // that the modal loop would have given. If OnOK refuses the name, the result is not Accepted
    // and the start dialog sees a cancel.
    CProjectDlg::SetRunHook([](CProjectDlg& d) {
        d.NameEdit()->setText("sea");
        d.OnOK();
        return d.result() == QDialog::Accepted ? tw::ui::IDOK : tw::ui::IDCANCEL;
    });
    twtest::MessageBoxRecorder boxes;
    // The New Project tile is selected after the start, so OK opens the new-project dialog instead
    // of a project.
    dlg.OnOK();
    CProjectDlg::SetRunHook({});
    EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
    const QString lower = env.dir.file("Books/sea/sea.korrin");
    ASSERT_EQ(dlg.m_ChosenPath, lower);
    ASSERT_TRUE(QFile::exists(lower));

    // The next start: the new project at the head of the list, the old one after it.
    list = {lower, sea, lower};
    CProjectOpenCreateDlg next;
    Prepare(next);
    next.OnInitDialog();
    EXPECT_EQ(list, (QStringList{lower, sea}));
    // With the usual capital first letter both tiles would read Sea, so the titles keep the names
    // as they are on disk.
    EXPECT_EQ(next.ProjectWnd()->m_Titles, (QStringList{"New Project", "sea", "Sea"}));
    twtest::MessageBoxRecorder yes({tw::ui::IDYES});
    next.ProjectWnd()->m_Selection = 1;
    // Tile 1 is the lower-case project. Its removal must compare paths exactly, or the other entry
    // would go with it.
    next.OnTileNotify((1 << 16) | 6);
    EXPECT_EQ(list, QStringList{sea});
    EXPECT_EQ(next.ProjectWnd()->m_Titles, (QStringList{"New Project", "Sea"}));
}

TEST_F(StartTest, ADoubleClickOpensAtOnceAndRemovingAsksFirst)
{
    tw::Settings::setInt("Settings", "CopyGuide", 10);
    const QString saga = env.dir.write("p/Saga/Saga.korrin", "P");
    list = {saga, "/gone/Old.korrin"};
    CProjectOpenCreateDlg dlg;
    Prepare(dlg);
    dlg.OnInitDialog();
    dlg.ProjectWnd()->m_Selection = 1;
    // Set by hand here, as a double click on the tiles does it. The next selection notification
    // then accepts the dialog at once and clears the flag, so that a later single click does not
    // open anything.
    dlg.ProjectWnd()->m_OpenOnSelect = true;
    dlg.OnTileNotify((1 << 16) | 8);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_ChosenPath, saga);
    EXPECT_FALSE(dlg.ProjectWnd()->m_OpenOnSelect);

    // The New Project tile is no project of the list: its right button opens
    // no menu, and no question is asked about removing it.
    CProjectWnd* tiles = dlg.ProjectWnd();
    int menus = 0;
    // Replaces the popup menu: counts each opening and answers as if Remove had been picked. The
    // comma expression returns the second value, not the count.
    tiles->m_RunMenu = [&menus](QPoint) { return ++menus, int(CProjectWnd::ID_REMOVE); };
    // Size and margin have to be settled before TileRect is asked for a place to click, or the
    // point could miss the tile.
    tiles->resize(3 * tiles->m_TileWidth + 40, 3 * tiles->m_TileHeight);
    const int bar = tiles->m_ScrollBar.m_nThickness;
    tiles->ComputeMargin(tiles->width(), bar);
    const auto rightClick = [&](int index) {
        const QPoint at = tiles->TileRect(index, tiles->width(), bar).center();
        QTest::mouseClick(tiles, Qt::RightButton, {}, at);
        QApplication::processEvents();   // the notifications are queued
    };
    {
        // The recorder would answer Yes, so a question wrongly asked about the New Project tile
        // would also show as a shorter list.
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        rightClick(0);
        EXPECT_EQ(tiles->m_Selection, 0);
        EXPECT_EQ(menus, 0);
        // Sends the removal code for tile 0 directly, past the menu, to check that the dialog
        // refuses it too.
        dlg.OnTileNotify(6);
        EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
        EXPECT_EQ(list.size(), 2);
        EXPECT_EQ(dlg.m_ListChanged, 0);
    }
    // The answers are used up in order: No for the removal through the menu, then Yes for the one
    // sent directly below.
    twtest::MessageBoxRecorder boxes({tw::ui::IDNO, tw::ui::IDYES});
    rightClick(2);   // a project's tile: "Remove" asks first, the default keeps
    EXPECT_EQ(menus, 1);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith("Do you want to remove 'Old' from this list?"));
    EXPECT_TRUE(boxes.requests().back().type & tw::ui::MB_DEFBUTTON2);
    EXPECT_EQ(list.size(), 2);
    dlg.ProjectWnd()->m_Selection = 2;
    dlg.OnTileNotify((2 << 16) | 6);
    EXPECT_EQ(list, QStringList{saga});
    EXPECT_EQ(dlg.m_ListChanged, 1);
    // The New Project tile and the one project left.
    EXPECT_EQ(dlg.ProjectWnd()->Count(), 2);
}

// "Go to Folder" on a project's tile hands the project's folder to the
// desktop; when the desktop has no program for folders the writer is told
// why and where the folder is.
TEST_F(StartTest, GoToFolderOnATileSaysWhyAndWhereWhenTheDesktopRefuses)
{
    tw::Settings::setInt("Settings", "CopyGuide", 10);
    const QString saga = env.dir.write("p/Saga/Saga.korrin", "P");
    list = {saga};
    CProjectOpenCreateDlg dlg;
    Prepare(dlg);
    dlg.OnInitDialog();
    CProjectWnd* tiles = dlg.ProjectWnd();
    tiles->m_RunMenu = [](QPoint) { return int(CProjectWnd::ID_GO_TO_FOLDER); };
    tiles->resize(3 * tiles->m_TileWidth + 40, 3 * tiles->m_TileHeight);
    const int bar = tiles->m_ScrollBar.m_nThickness;
    tiles->ComputeMargin(tiles->width(), bar);
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "opened");
        QStringList handed;
        // Hooks are shared by the whole program, so the old set is kept, one entry is replaced in
        // a copy, and the old set goes back right after the click. The replacement refers to
        // locals of this pass and must not outlive it.
        tw::ui::Hooks old = tw::ui::hooks();
        tw::ui::Hooks hooks = old;
        // Records the path and reports whether the desktop took it; false is what leads to the
        // message.
        hooks.openExternal = [&](const QString& p) { handed << p; return !refused; };
        tw::ui::setHooks(hooks);
        twtest::MessageBoxRecorder boxes;
        QTest::mouseClick(tiles, Qt::RightButton, {}, tiles->TileRect(1, tiles->width(), bar).center());
        tw::ui::setHooks(old);
        // Checked after the hooks are restored, because a failed ASSERT leaves the test at once.
        ASSERT_EQ(handed.size(), 1);
        // Compared as folders rather than as text, so the spelling of the path, such as a trailing
        // slash, does not matter.
        EXPECT_EQ(QDir(handed[0]), QDir(env.dir.file("p/Saga")));
        if (refused) {
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_TRUE(boxes.lastText().contains("no program on this desktop opens folders"))
                << boxes.lastText().toStdString();
            EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(env.dir.file("p/Saga"))))
                << boxes.lastText().toStdString();
        } else {
            EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
        }
    }
}

TEST_F(StartTest, AProjectWhoseFolderWasRenamedGetsTheFolderName)
{
    tw::Settings::setInt("Settings", "CopyGuide", 10);
    // The folder holds Old.korrin, while the list names a file called after the folder that does
    // not exist yet. OK has to find the project file that is there and rename it to the listed
    // path.
    const QString old = env.dir.write("p/My Book/Old.korrin", "P");
    const QString wanted = env.dir.file("p/My Book/My Book.korrin");
    list = {wanted};
    CProjectOpenCreateDlg dlg;
    Prepare(dlg);
    dlg.OnInitDialog();
    dlg.ProjectWnd()->m_Selection = 1;
    twtest::MessageBoxRecorder boxes;
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_ChosenPath, wanted);
    EXPECT_TRUE(QFile::exists(wanted));
    EXPECT_FALSE(QFile::exists(old));
    // The writer is told about the rename, but the project opens all the same.
    EXPECT_TRUE(boxes.lastText().startsWith("The project file had different name than the project folder."));
}

TEST_F(StartTest, AMissingProjectIsRemovedFromTheListOnlyWhenTheUserSaysYes)
{
    tw::Settings::setInt("Settings", "CopyGuide", 10);
    const QString gone = env.dir.file("p/Gone/Gone.korrin");
    // The list and the dialog are set up afresh for each answer, since Yes empties the list.
    for (int answer : {tw::ui::IDNO, tw::ui::IDYES}) {
        list = {gone};
        CProjectOpenCreateDlg dlg;
        Prepare(dlg);
        dlg.OnInitDialog();
        dlg.ProjectWnd()->m_Selection = 1;
        // Two boxes come up one after the other: the first shows the bare path and takes OK, the
        // second asks about the removal and takes the answer under test.
        twtest::MessageBoxRecorder boxes({tw::ui::IDOK, answer});
        dlg.OnOK();
        ASSERT_EQ(boxes.requests().size(), 2u);
        EXPECT_EQ(boxes.requests()[0].text, gone);
        EXPECT_TRUE(boxes.lastText().startsWith("The file doesn't seem to exist, or it is inaccessible."));
        EXPECT_TRUE(boxes.requests().back().type & tw::ui::MB_DEFBUTTON2);   // the default keeps
        // Neither answer opens anything; the start dialog stays for another choice.
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(list.isEmpty(), answer == tw::ui::IDYES);
        EXPECT_EQ(dlg.m_ListChanged, answer == tw::ui::IDYES ? 1 : 0);
    }
}

TEST_F(StartTest, TheMigrationWizardOpensOnceHalfASecondAfterTheFirstStart)
{
    tw::Settings::setInt("Settings", "CopyGuide", 10);
    // The order matters: the predecessor's folder is made in the second pass and is not removed
    // again, so the case without it has to come first.
    const struct { bool predecessor; int wizards; } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases) {
        tw::Settings::setInt("Settings", "Migrated", 0);
        if (c.predecessor)
            QDir().mkpath(env.dir.file("Documents/KorrinWriter"));
        int wizards = 0;
        CProjectOpenCreateDlg dlg;
        Prepare(dlg);
        // Takes the place of the wizard. It gets the project list itself, so a path appended here
        // should turn up as a tile.
        dlg.m_RunMigration = [&](QWidget*, QStringList* l) {
            ++wizards;
            l->append("/migrated/Old.korrin");
            return true;
        };
        dlg.OnInitDialog();
        // The mark is set during OnInitDialog, before the wizard has run and even when there is
        // nothing to migrate.
        EXPECT_EQ(tw::Settings::getInt("Settings", "Migrated", 0), 1);
        EXPECT_EQ(dlg.MigrationTimer().isActive(), c.predecessor);
        EXPECT_EQ(dlg.MigrationTimer().interval(), 500);
        // Returns at once when the timer was never started; otherwise it waits for the half second
        // to pass.
        waitUntil([&] { return !dlg.MigrationTimer().isActive(); });
        QApplication::processEvents();
        EXPECT_EQ(wizards, c.wizards);
        if (c.predecessor) {
            EXPECT_EQ(dlg.m_ListChanged, 1);
            // The tiles were filled before the wizard ran, so the new title shows that they are
            // filled again afterwards.
            EXPECT_EQ(dlg.ProjectWnd()->m_Titles.back(), "Old");
        }
        // Never again once marked.
        CProjectOpenCreateDlg next;
        Prepare(next);
        next.OnInitDialog();
        EXPECT_FALSE(next.MigrationTimer().isActive());
    }
}

TEST_F(StartTest, ANewProjectIsCreatedInTheDialogsModelAtTheChosenLocation)
{
    tw::Settings::setInt("Settings", "CopyGuide", 10);
    model.m_DefaultLocation = env.dir.file("Books");
    CProjectOpenCreateDlg dlg;
    Prepare(dlg);
    dlg.OnInitDialog();
    int runs = 0;
    // The first run cancels and the second creates the project, which shows that the start dialog
    // can be used again after a cancel.
    CProjectDlg::SetRunHook([&](CProjectDlg& d) {
        ++runs;
        if (runs == 1)
            return tw::ui::IDCANCEL;   // back in the start dialog with nothing changed
        d.NameEdit()->setText("My Novel: Book 1.2");
        d.OnOK();
        return d.result() == QDialog::Accepted ? tw::ui::IDOK : tw::ui::IDCANCEL;
    });
    dlg.OnOK();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_NewProjectCreated, 0);
    // The cancelled run must leave the model without a file, as it is the same model that the
    // second run fills.
    EXPECT_TRUE(model.m_FilePath.isEmpty());
    dlg.OnOK();
    CProjectDlg::SetRunHook({});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_NewProjectCreated, 1);
    // The colon and the dot both become underscores; the spaces stay.
    const QString folder = env.dir.file("Books/My Novel_ Book 1_2");
    EXPECT_EQ(dlg.m_ChosenPath, folder + "/My Novel_ Book 1_2.korrin");
    EXPECT_TRUE(QFile::exists(dlg.m_ChosenPath));
    EXPECT_EQ(model.m_FilePath, dlg.m_ChosenPath);
    EXPECT_FALSE(model.m_FirstDocumentPath.isEmpty());
    // The stored folder is the location that holds the projects, with a slash at the end, not the
    // new project's own folder.
    EXPECT_EQ(tw::Settings::getString("Project", "SaveFolder3"), env.dir.file("Books") + "/");
}

TEST(NewProjectDialog, TheNameBecomesASafeFolderNameAndAnExistingFolderIsRefused)
{
    NavTestEnv env;
    // A folder and a plain file of the same name both block a new project, so there is one of
    // each.
    QDir().mkpath(env.dir.file("Books/Taken"));
    env.dir.write("Books/File", "x");
    CProjectDlg dlg(env.dir.file("Books"));
    EXPECT_EQ(dlg.PathEdit()->text(), env.dir.file("Books"));   // as given until a name is typed
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    dlg.NameEdit()->setText("My Novel: Book 1.2");
    EXPECT_EQ(dlg.PathEdit()->text(), env.dir.file("Books") + "/My Novel_ Book 1_2");
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    // Each sign is replaced by one underscore and none is dropped or merged, so the length stays
    // the same: the five signs after z give five underscores.
    EXPECT_EQ(CProjectDlg::CleanName("a+b-c*d^e&f$g%h#i~j@k:l,m;n.o\\p/q|r!s?t(u)v=w{x}y[z]'\"><"),
              "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t_u_v_w_x_y_z_____");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_ProjectFileName, "My Novel_ Book 1_2.korrin");
    EXPECT_EQ(dlg.m_ProjectFolder, env.dir.file("Books") + "/My Novel_ Book 1_2");

    for (const char* taken : {"Taken", "File"}) {
        // This location ends in a slash, unlike the one above; both forms have to lead to the same
        // folder.
        CProjectDlg again(env.dir.file("Books") + "/");
        again.NameEdit()->setText(taken);
        twtest::MessageBoxRecorder boxes;
        again.OnOK();
        EXPECT_NE(again.result(), QDialog::Accepted) << taken;
        EXPECT_EQ(boxes.lastText(), "The project with that name already exist.\r\nYou need to use a new name.");
    }
    // An empty name does nothing; a new location keeps the typed name.
    CProjectDlg empty(env.dir.file("Books"));
    // Typing and then clearing shows that the button is disabled again, not just disabled at the
    // start.
    empty.NameEdit()->setText("x");
    empty.NameEdit()->clear();
    EXPECT_FALSE(empty.OkButton()->isEnabled());
    // Calls the handler directly, past the disabled button, as the handler has to refuse an empty
    // name by itself.
    empty.OnOK();
    EXPECT_NE(empty.result(), QDialog::Accepted);
    empty.NameEdit()->setText("Taken");
    tw::ui::Hooks old = tw::ui::hooks();
    tw::ui::Hooks hooks = old;
    // Stands in for the folder picker and returns the picked folder. It is put back after the one
    // call that needs it.
    hooks.fileDialog = [&](const tw::ui::FileDialogRequest& r) {
        EXPECT_EQ(r.caption, "Location for Projects");
        return QStringList{env.dir.file("Elsewhere")};
    };
    tw::ui::setHooks(hooks);
    empty.OnBrowseLocation();
    tw::ui::setHooks(old);
    EXPECT_EQ(empty.PathEdit()->text(), env.dir.file("Elsewhere") + "/Taken");
    empty.OnOK();
    EXPECT_EQ(empty.result(), QDialog::Accepted);   // the same name elsewhere is free
}

// The first project of a new user: the location starts as the user's
// "Projects" data folder (unless one was chosen before), the folder picker
// opens there or at the nearest folder above it, and a missing location is
// named as the problem it is.
TEST_F(StartTest, TheFirstProjectGoesIntoTheUsersProjectsFolder)
{
    const QString projects = env.Projects() + "/";
    const struct {
        const char* stored;   // nullptr: never written
        QString location;
    } stored[] = {
        {nullptr, projects},
        {"", projects},
        {"  ", projects},
        {"/srv/Books/", "/srv/Books/"},
    };
    for (const auto& c : stored) {
        tw::Settings::remove("Project", "SaveFolder3");
        if (c.stored)
            tw::Settings::setString("Project", "SaveFolder3", c.stored);
        // A new model is made for each row, because the location is read while the model is being
        // constructed.
        EXPECT_EQ(ProjectModel().m_DefaultLocation, c.location) << (c.stored ? c.stored : "(none)");
    }
    tw::Settings::remove("Project", "SaveFolder3");

    QDir().mkpath(env.dir.file("Documents/Tamblewick"));
    // Projects is removed while its parent stays, so the picker has to go up one level to find a
    // folder that exists.
    QDir(env.Projects()).removeRecursively();
    const struct {
        QString location, start;
    } starts[] = {
        {projects, env.dir.file("Documents/Tamblewick")},   // "Projects" is made with the first project
        {env.dir.file("Documents"), env.dir.file("Documents")},
        {QString(), QDir::homePath()},
        {QStringLiteral("relative/Books"), QDir::homePath()},
    };
    for (const auto& c : starts) {
        CProjectDlg dlg(c.location);
        // Tells a picker that never opened apart from one that opened with an empty folder.
        QString offered = "(no picker)";
        tw::ui::Hooks old = tw::ui::hooks();
        tw::ui::Hooks hooks = old;
        hooks.fileDialog = [&](const tw::ui::FileDialogRequest& r) {
            offered = r.directory;
            // An empty list is what a cancelled picker returns.
            return QStringList();
        };
        tw::ui::setHooks(hooks);
        dlg.OnBrowseLocation();
        tw::ui::setHooks(old);
        EXPECT_EQ(offered, c.start) << c.location.toStdString();
    }

    // An empty or relative location gives no place to create the project in. The message has to
    // name that field and must not blame missing permissions.
    for (const QString& location : {QString(), QStringLiteral("relative/Books")}) {
        CProjectDlg nowhere(location);
        nowhere.NameEdit()->setText("Harbour");
        twtest::MessageBoxRecorder boxes;
        nowhere.OnOK();
        EXPECT_NE(nowhere.result(), QDialog::Accepted);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("Projects Location")) << boxes.lastText().toStdString();
        EXPECT_FALSE(boxes.lastText().contains("permissions"));
    }

    // From the start dialog with the defaults: the project lands in "Projects".
    tw::Settings::setInt("Settings", "CopyGuide", 10);
    // The fixture's model was built before this test changed the settings, so a new one is made
    // now that the stored location is gone. That is also why the pointers are set here and not by
    // Prepare.
    ProjectModel fresh;
    CProjectOpenCreateDlg start;
    start.m_Project = &fresh;
    start.m_ProjectList = &list;
    start.OnInitDialog();
    QString shown;
    CProjectDlg::SetRunHook([&](CProjectDlg& d) {
        // Read before the name is typed, since from then on the field shows the location and the
        // name together.
        shown = d.PathEdit()->text();
        d.NameEdit()->setText("Harbour");
        d.OnOK();
        return d.result() == QDialog::Accepted ? tw::ui::IDOK : tw::ui::IDCANCEL;
    });
    twtest::MessageBoxRecorder boxes;
    start.OnOK();
    CProjectDlg::SetRunHook({});
    EXPECT_EQ(shown, projects);
    EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
    EXPECT_EQ(start.m_ChosenPath, projects + "Harbour/Harbour.korrin");
    EXPECT_TRUE(QFile::exists(start.m_ChosenPath));
}

TEST(ProjectTitleDialog, ListsTheDataFilesAndStoresTheMainThesaurusAsEmpty)
{
    NavTestEnv env;
    // One dictionary lies in the user's data folder and one in the program's, so the count of 2
    // below shows that both are read.
    env.dir.write("Documents/Tamblewick/Dictionaries/Fantasy.dic", "D");
    env.dir.write("Program/Dictionaries/en_thesaurus.dic", "D");
    env.dir.write("Documents/Tamblewick/Assistants/Noir.ast", "A");
    // No name, the main thesaurus's own file name and a file that is gone all select the Main
    // Thesaurus entry.
    const char* starts[] = {"", "en_thesaurus.dic", "Missing.dic"};
    for (const char* start : starts) {
        CProjectTitle dlg;
        dlg.m_Thesaurus = start;
        dlg.m_Assistant = "Gone.ast";
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.ThesaurusList()->currentText(), "Main Thesaurus") << start;
        EXPECT_EQ(dlg.ThesaurusList()->count(), 2);
        EXPECT_EQ(dlg.AssistantList()->currentIndex(), -1);   // an assistant that is gone: no selection
    }
    CProjectTitle dlg;
    dlg.m_Title = "Old Title";
    dlg.m_Assistant = "Gone.ast";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.TitleEdit()->text(), "Old Title");
    dlg.ThesaurusList()->setCurrentIndex(1);
    EXPECT_EQ(dlg.ThesaurusList()->currentText(), "Fantasy");
    // The list shows the name without its suffix, but the field stores the file name. It changes
    // as soon as the entry is picked, before the dialog is accepted.
    EXPECT_EQ(dlg.m_Thesaurus, "Fantasy.dic");
    dlg.ThesaurusList()->setCurrentIndex(0);
    // The main thesaurus is stored as an empty text, not as en_thesaurus.dic.
    EXPECT_EQ(dlg.m_Thesaurus, "");
    EXPECT_EQ(dlg.m_Assistant, "Gone.ast");   // kept unless another is picked
    dlg.AssistantList()->setCurrentIndex(0);
    EXPECT_EQ(dlg.m_Assistant, "Noir.ast");
    dlg.TitleEdit()->setText("The Long Tide");
    dlg.accept();
    EXPECT_EQ(dlg.m_Title, "The Long Tide");
}

// The new-project dialog opens titled as the command that opened it, with
// the name field taking the keys at once. Escape, the close box and Cancel
// never create the project: with a name typed they ask whether to close
// without it, and going on editing is the default.
TEST(NewProjectDialog, OpensReadyForTheNameAndOnlyOkCreatesTheProject)
{
    NavTestEnv env;
    QDir().mkpath(env.dir.file("Books"));
    {
        CProjectDlg dlg(env.dir.file("Books"));
        EXPECT_EQ(dlg.windowTitle(), "New Project");
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        ASSERT_TRUE(QApplication::focusWidget());
        // The keys go to whatever has the focus, not to the name field by name, so this fails if
        // the dialog opens with the focus elsewhere.
        QTest::keyClicks(QApplication::focusWidget(), "Salt Roads");
        EXPECT_EQ(dlg.NameEdit()->text(), "Salt Roads");
        EXPECT_EQ(dlg.PathEdit()->text(), env.dir.file("Books") + "/Salt Roads");
    }
    enum class Way { Escape, CloseBox, Cancel };
    const struct { int answer; bool open; } answers[] = {
        {tw::ui::IDYES, false},   // "Close without it"
        {tw::ui::IDNO, true},     // "Keep editing"
    };
    for (const Way way : {Way::Escape, Way::CloseBox, Way::Cancel}) {
        for (const auto& a : answers) {
            SCOPED_TRACE("way " + std::to_string(int(way)) + ", answer " + std::to_string(a.answer));
            CProjectDlg dlg(env.dir.file("Books"));
            dlg.show();
            dlg.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            // Typed text is what brings up the question, and here it goes straight to the name
            // field because the focus has been checked above.
            QTest::keyClicks(dlg.NameEdit(), "Salt Roads");
            twtest::MessageBoxRecorder boxes({a.answer});
            if (way == Way::Escape)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else if (way == Way::CloseBox)
                dlg.close();
            else
                QTest::mouseClick(dlg.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(boxes.requests().front().buttonTexts, QStringList({"Close without it", "Keep editing"}));
            // The mask keeps just the bits that choose the default button, so other flags in the
            // type do not matter.
            EXPECT_EQ(boxes.requests().front().type & 0xF00u, unsigned(tw::ui::MB_DEFBUTTON2));   // keep editing
            EXPECT_EQ(dlg.isVisible(), a.open);
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            // The file name is filled in by OK, so it has to be empty whichever answer was given.
            EXPECT_EQ(dlg.m_ProjectFileName, "");
            EXPECT_FALSE(QFileInfo::exists(env.dir.file("Books/Salt Roads")));
            EXPECT_EQ(dlg.NameEdit()->text(), "Salt Roads");
        }
    }
}

// The question before typed text goes names what the writer changed, and
// only that.
TEST(ProjectDialogs, TheQuestionNamesTheFieldsTheWriterChanged)
{
    NavTestEnv env;
    const struct {
        bool title, author, notes;
        const char* named;
    } cases[] = {
        {false, true, false, "You changed the author in this window."},
        {true, false, false, "You changed the title in this window."},
        {false, false, true, "You changed the notes in this window."},
        {true, true, false, "You changed the title and the author in this window."},
        {true, true, true, "You changed the title, the author and the notes in this window."},
    };
    for (const auto& c : cases) {
        CProjectTitle dlg;
        // The fields are set before OnInitDialog, which puts them into the edits; a field counts
        // as changed when its edit differs from what was loaded.
        dlg.m_Title = "Sea Story";
        dlg.m_Author = "Jane Austen";
        dlg.m_Notes = "Old notes";
        dlg.OnInitDialog();
        dlg.show();
        if (c.title)
            dlg.TitleEdit()->setText("Harbour Lights");
        if (c.author)
            dlg.AuthorEdit()->setText("Mara Quill");
        if (c.notes)
            dlg.NotesEdit()->setPlainText("New notes");
        // No discards the text, so reject finishes after this single question.
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
        dlg.reject();
        ASSERT_EQ(boxes.requests().size(), 1u) << c.named;
        EXPECT_TRUE(boxes.lastText().startsWith(QString::fromLatin1(c.named))) << boxes.lastText().toStdString();
    }
}

// Typed text in the project title dialog is never dropped unasked: the close
// box, Escape and Cancel ask first, Yes keeps it (as OK), No drops it, Cancel
// goes on editing; a dialog with nothing typed closes at once.
TEST(ProjectDialogs, TypedTextIsKeptDroppedOrEditedOnAsTheWriterSays)
{
    NavTestEnv env;
    QDir().mkpath(env.dir.file("Books"));
    enum class Way { Escape, CloseBox, Cancel };
    // Escape is sent to the dialog itself as a key event, so this test does not depend on an
    // active window or on which field has the focus.
    const auto close = [](QDialog& dlg, Way way) {
        if (way == Way::Escape) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&dlg, &esc);
        } else if (way == Way::CloseBox) {
            dlg.close();
        } else {
            dlg.reject();
        }
    };
    // The result column counts for the rows that close the dialog. For Cancel, which leaves it
    // open, the result is not compared.
    const struct { int answer; bool open; QDialog::DialogCode result; } answers[] = {
        {tw::ui::IDYES, false, QDialog::Accepted},
        {tw::ui::IDNO, false, QDialog::Rejected},
        {tw::ui::IDCANCEL, true, QDialog::Rejected},
    };
    for (const Way way : {Way::Escape, Way::CloseBox, Way::Cancel}) {
        for (const auto& a : answers) {
            const std::string trace = "way " + std::to_string(int(way)) + ", answer " + std::to_string(a.answer);
            {
                CProjectTitle dlg;
                dlg.m_Notes = "Old notes";
                dlg.OnInitDialog();
                dlg.show();
                dlg.NotesEdit()->setPlainText("Old notes\nThe lighthouse keeper lies.");
                twtest::MessageBoxRecorder boxes({a.answer});
                close(dlg, way);
                ASSERT_EQ(boxes.requests().size(), 1u) << trace;
                EXPECT_TRUE(boxes.lastText().contains("notes")) << trace;
                // The one question before typed text goes: keeping it is the default.
                EXPECT_EQ(boxes.requests().front().buttonTexts,
                          QStringList({"Keep the changes", "Discard them", "Keep editing"}));
                // None of the default-button bits is set, which makes the first button, "Keep the
                // changes", the default.
                EXPECT_EQ(boxes.requests().front().type & 0xF00u, 0u);
                EXPECT_EQ(dlg.isVisible(), a.open) << trace;
                if (!a.open) {
                    EXPECT_EQ(dlg.result(), a.result) << trace;
                }
                // The field takes the typed notes just when the answer was Yes. After No, and
                // while editing goes on, it still holds the old text.
                EXPECT_EQ(dlg.m_Notes, a.result == QDialog::Accepted && !a.open
                                           ? "Old notes\nThe lighthouse keeper lies."
                                           : "Old notes")
                    << trace;
            }
        }
        // Nothing typed: no question.
        CProjectTitle untouched;
        untouched.m_Notes = "Old notes";
        untouched.OnInitDialog();
        untouched.show();
        twtest::MessageBoxRecorder boxes;
        // Filling the edits in OnInitDialog must not count as typing, or this dialog would ask as
        // well.
        close(untouched, way);
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_FALSE(untouched.isVisible());
    }
}
