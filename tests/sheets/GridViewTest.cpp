// The wordsheet view opened from a project: title and colour tag, renaming,
// the pin, the palette, saving on close, export, and the crawl on close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "controls/GaugeCounter.h"
#include "controls/TitleControls.h"
#include "items/TraitsItemList.h"
#include "itemviews/TraitsWnd.h"
#include "platform/Archive.h"
#include "sheets/GridView.h"
#include "sheets/GridWeb.h"
#include "sheets/GridWebFetcher.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetHost.h"
#include "sheets/SheetTestUtil.h"
#include "sheets/SheetUi.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/WebSources.h"
#include "thesaurus/WordServiceFixture.h"

using namespace sheettest;

namespace {

// Builds the file the fixture opens: one text cell, "Ann", at column 1, row 1, written by the
// sheet's own Serialize. Several tests count on exactly this content: (1, 1) is their crawl word
// or cursor cell, and every other position starts without a cell.
std::string sheetBytes()
{
    CGridData g;
    g.SetCellText(1, 1, QStringLiteral("Ann"));
    tw::ArchiveWriter ar;
    g.Serialize(ar);
    return ar.take();
}

// Plays the project around the view. The fields below are the project's side of the state and the
// callbacks put into sheetHost() read or write them, so a test can change itemTag or look into
// renamed without a real project.
class GridViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.write(QStringLiteral("Sheets/names.xbl"), sheetBytes());
        SheetHost& h = sheetHost();
        // An unknown path gets an empty title and leaves the three output values alone. For the
        // fixture's own path the tag is read at call time, so a tag changed through
        // setItemColorTag is what the next question gets.
        h.getItemInfo = [this](const QString& p, int& marker, int& tag, int& kind) {
            if (p != path)
                return QString();
            marker = 2;
            tag = itemTag;
            kind = 15;
            return itemTitle;
        };
        // Path and new title are joined into one string, so a single comparison checks both that a
        // rename happened and which item it was for.
        h.renameProjectItem = [this](const QString& p, const QString& t) { renamed.append(p + u'=' + t); };
        h.setItemColorTag = [this](const QString&, int, int tag) { itemTag = tag; };
        h.setDocumentTitle = [this](QObject*, const QString& t) { tabTitle = t; };
    }
    // The host object outlives the fixture while its callbacks capture this; they have to go
    // before the next test, or they would write into a destroyed fixture.
    void TearDown() override { sheetHost() = SheetHost(); }

    twtest::TempDir dir;
    QString path;
    QString itemTitle = QStringLiteral("Names of the valley");
    int itemTag = 3;
    QStringList renamed;
    QString tabTitle;
};

} // namespace

// Follows the title in both directions. From the project it goes into the edit and the sheet
// without a rename coming back; from the edit it goes to the project, the tab and the sheet.
TEST_F(GridViewTest, OpensWithTitleAndColourTagAndRenamesFromTheTitleEdit)
{
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    ASSERT_TRUE(view);
    view->resize(900, 600);
    view->show();
    EXPECT_EQ(view->DocumentKind(), 15);
    EXPECT_EQ(view->DocumentPath(), path);
    tw::CTitleEdit* title = view->Form()->TitleEdit();
    EXPECT_EQ(title->text(), itemTitle);
    EXPECT_EQ(view->Sheet().m_strTitle, itemTitle);
    // The stepper's value and its highlight are separate outputs of the tag. For tag 3 they agree:
    // value 3 and palette colour 3. Tag 9 further down shows that they need not.
    EXPECT_EQ(view->Form()->Stepper()->m_nValue, 3);
    EXPECT_EQ(view->Form()->Stepper()->m_crHighlight, CSheetKindView::ColorTagColor(3));
    EXPECT_TRUE(renamed.isEmpty());   // setting the title from the project renames nothing
    EXPECT_FALSE(view->IsModified());

    // setText on the edit stands for typing. Unlike the title set on opening, this change does
    // reach renameProjectItem, and renamed gets its first entry.
    title->setText(QStringLiteral("A longer title for the valley"));
    EXPECT_EQ(renamed.last(), path + QStringLiteral("=A longer title for the valley"));
    EXPECT_EQ(tabTitle, QStringLiteral("A longer title for the valley"));
    EXPECT_EQ(view->Sheet().m_strTitle, QStringLiteral("A longer title for the valley"));

    view->SetTitleAndColorTag(QString(), 0, 9, path);   // tag 9: palette entry 2, stepper at 6
    EXPECT_EQ(title->text(), QString());
    EXPECT_EQ(view->Form()->Stepper()->m_nValue, 6);
    EXPECT_EQ(view->Form()->Stepper()->m_crHighlight, CSheetKindView::ColorTagColor(2));
    // Tag 0 is compared with a fixed grey and not with an entry from ColorTagColor, so a change to
    // the palette does not move this expectation.
    view->SetTitleAndColorTag(QString(), 0, 0, path);
    EXPECT_EQ(view->Form()->Stepper()->m_crHighlight, 0xF0F0F0u);
}

// The form's signals are emitted directly, which tests the view's connections to them without
// depending on where the controls lie or on the window being shown.
TEST_F(GridViewTest, PinAndColourTagStepper)
{
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->IsPinned());
    emit view->Form()->pinClicked();
    EXPECT_TRUE(view->IsPinned());
    // The step has to pass from the form through the view to setItemColorTag, which moves itemTag
    // from 3 to 5, and the highlight has to follow as well.
    emit view->Form()->colorTagStepped(5);
    EXPECT_EQ(itemTag, 5);
    EXPECT_EQ(view->Form()->Stepper()->m_crHighlight, CSheetKindView::ColorTagColor(5));
}

TEST_F(GridViewTest, PaletteSwatchColoursTheSelection)
{
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    ASSERT_TRUE(view);
    // Columns 1 to 2 of row 1. Only (1, 1) is in the file, so the checks on (2, 1) also require
    // that colouring an empty selected position yields a cell there.
    select(view->Sheet(), 1, 1, 2, 1);
    CGridWindow* form = view->GridForm();
    const uint32_t swatch = form->PaletteList().items[3].color;   // 0x9F9EF0: luma below 143
    // The 3 is the index of the item whose colour was read into swatch above; the two have to be
    // changed together.
    emit form->PaletteBar()->notify(8, 3);
    EXPECT_EQ(view->Sheet().FindCell(2, 1)->m_crBack, swatch);
    // The text turns white on a dark swatch and black on a light one. The limit is applied here
    // again instead of expecting a fixed white, so the line still holds if the palette entry
    // becomes a light colour.
    EXPECT_EQ(view->Sheet().FindCell(2, 1)->m_crText, CGridData::Luma(swatch) < 143 ? 0xFFFFFFu : 0u);
}

// Whoever closes the view asks it first, and a modified sheet is saved
// silently then; destroying the view writes nothing.
TEST_F(GridViewTest, ClosingSavesSilently)
{
    const std::string untouched = twtest::readFile(path);
    {
        std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
        ASSERT_TRUE(view);
        // The view goes out of scope without SaveBeforeClose, so this text must be lost. The inner
        // block makes sure the destructor has run before the file is compared.
        view->Sheet().SetCellText(2, 2, QStringLiteral("dropped"));
    }
    EXPECT_EQ(twtest::readFile(path), untouched);
    {
        std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
        ASSERT_TRUE(view);
        view->Sheet().SetCellText(2, 2, QStringLiteral("kept"));
        EXPECT_TRUE(view->IsModified());
        EXPECT_TRUE(view->SaveBeforeClose());
    }
    // A fresh document reads the file from disk, so the text found is what was written and not
    // what the closed view had in memory.
    CGridDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path, nullptr));
    EXPECT_EQ(back.Data().FindCell(2, 2)->m_strText, QStringLiteral("kept"));

    // Keeps the bytes of the "kept" version, because the next step deletes the file and the end of
    // the test puts it back.
    const std::string before = twtest::readFile(path);
    {
        std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));   // not modified: nothing written
        // With the file gone, a write by SaveBeforeClose would create it again and show up in the
        // check below. It still has to return true, since having nothing to save is no failure.
        QFile::remove(path);
        EXPECT_TRUE(view->SaveBeforeClose());
    }
    EXPECT_FALSE(QFile::exists(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(before.data(), qint64(before.size()));
}

// Counterpart of the deletion in the test above: there an unmodified sheet leaves the missing file
// missing, here a modified one creates it anew and then counts as unmodified.
TEST_F(GridViewTest, SaveWritesTheFileAgainAfterItWasDeleted)
{
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    ASSERT_TRUE(view);
    view->Sheet().SetCellText(3, 3, QStringLiteral("again"));
    QFile::remove(path);
    EXPECT_TRUE(view->OnFileSave());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(view->IsModified());
}

TEST_F(GridViewTest, ExportWritesACopyAndKeepsTheDocument)
{
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    ASSERT_TRUE(view);
    // The slash is deliberate. It cannot stand in a file name, and the proposed name below keeps
    // the part before it: "Valley/Names" gives "Valley".
    view->Form()->TitleEdit()->setText(QStringLiteral("Valley/Names"));
    view->Sheet().SetCellText(2, 2, QStringLiteral("edit"));
    const QString copy = dir.file(QStringLiteral("copy.xbl"));
    QString proposed, caption, filter, suffix;
    // Starts from the current hooks, so only the file dialog is replaced. The replacement notes
    // what it was asked for and answers with the path of the copy.
    tw::ui::Hooks h = tw::ui::hooks();
    h.fileDialog = [&](const tw::ui::FileDialogRequest& r) {
        proposed = r.directory;
        caption = r.caption;
        filter = r.filter;
        suffix = r.defaultSuffix;
        return QStringList{copy};
    };
    // The new hook refers to local strings of this test, so the old hooks must be back before it
    // returns. The export in between is checked with EXPECT, which lets a failure still reach the
    // line that restores them.
    const tw::ui::Hooks old = tw::ui::setHooks(h);
    EXPECT_TRUE(view->OnExportAs());
    tw::ui::setHooks(old);
    // The suggested name in the user's Documents folder; a name typed without
    // an extension gets ".xbl".
    EXPECT_EQ(proposed, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Valley"));
    EXPECT_EQ(caption, QStringLiteral("Export XBL"));
    EXPECT_EQ(filter, QStringLiteral("Z-Avavo Wordsheet (*.xbl)"));
    EXPECT_EQ(suffix, QStringLiteral("xbl"));
    EXPECT_TRUE(view->IsModified());   // its own file still has to be written
    EXPECT_EQ(view->DocumentPath(), path);
    // The edit was never saved to the sheet's own file, so finding it in the copy shows that the
    // export writes the sheet in memory.
    CGridDoc exported;
    ASSERT_TRUE(exported.OnOpenDocument(copy, nullptr));
    EXPECT_EQ(exported.Data().FindCell(2, 2)->m_strText, QStringLiteral("edit"));
}

// Both ways into a document must refuse a file that does not load: Open returns null and
// ReopenDocument returns false. Neither may touch the refused file or the document already open.
TEST_F(GridViewTest, ForeignFileIsRefusedAndKept)
{
    const std::string foreign = Bytes().i32(777).i32(1).i32(2).data();
    const QString other = dir.write(QStringLiteral("Sheets/other.xbl"), foreign);
    // Lives to the end of the test, so it also covers the message boxes of the ReopenDocument call
    // below.
    twtest::MessageBoxRecorder boxes;
    EXPECT_EQ(CGridView::Open(other, nullptr), nullptr);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("File is corrupted: ") + other)) << boxes.lastText().toStdString();
    // Compared byte for byte, so a refused file that was rewritten as an empty sheet would be
    // noticed.
    EXPECT_EQ(twtest::readFile(other), foreign);

    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    EXPECT_FALSE(view->ReopenDocument(other));   // a reused tab keeps its document
    EXPECT_EQ(view->DocumentPath(), path);
    EXPECT_EQ(view->Sheet().FindCell(1, 1)->m_strText, QStringLiteral("Ann"));
}

TEST_F(GridViewTest, ReopenTakesAnotherFile)
{
    // The second file differs from the fixture's in its cell and its zoom, so the checks after the
    // reopening cannot be met by leftovers of the first document.
    CGridData g;
    g.SetCellText(4, 4, QStringLiteral("second"));
    g.m_nZoom = 150;
    tw::ArchiveWriter ar;
    g.Serialize(ar);
    const QString second = dir.write(QStringLiteral("Sheets/second.xbl"), ar.take());
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    // An unsaved edit in the first file. ReopenDocument has to write it before it replaces the
    // document, which the last lines check on disk.
    view->Sheet().SetCellText(5, 5, QStringLiteral("pending"));
    ASSERT_TRUE(view->ReopenDocument(second));
    EXPECT_EQ(view->DocumentPath(), second);
    EXPECT_EQ(view->Sheet().FindCell(4, 4)->m_strText, QStringLiteral("second"));
    // Compares addresses: the grid control has to work on the very sheet the view now holds. A
    // control still tied to the former document would show and edit the wrong cells.
    EXPECT_EQ(&view->Grid()->Model(), &view->Sheet());
    EXPECT_EQ(view->Grid()->RowHeight(), 33);   // zoom 150 at a 12-pixel menu font
    CGridDoc first;
    ASSERT_TRUE(first.OnOpenDocument(path, nullptr));
    EXPECT_EQ(first.Data().FindCell(5, 5)->m_strText, QStringLiteral("pending"));   // saved before leaving
}

namespace {

// A look-up that never answers; it notes when it is destroyed.
class SilentFetcher : public GridWebFetcher {
public:
    // The flag belongs to the test and is written by the destructor, so it has to be declared
    // before the view that owns the crawl and with it this object.
    explicit SilentFetcher(bool* destroyed) : m_destroyed(destroyed) {}
    ~SilentFetcher() override { *m_destroyed = true; }
    // Keeps the callback and does not call it. The crawl therefore stays in its waiting state
    // until something else ends it.
    void Start(const std::string&, std::function<void(GridFetchLists)> done) override { m_done = std::move(done); }

private:
    bool* m_destroyed;
    std::function<void(GridFetchLists)> m_done;
};

} // namespace

TEST_F(GridViewTest, ClosingDuringACrawlStopsItFirst)
{
    bool destroyed = false;
    sheetHost().webFetcher = [&] { return std::make_unique<SilentFetcher>(&destroyed); };
    // A nonzero tag makes the word count as known to the lexicon, so the crawl goes on to the
    // look-up instead of striking the word.
    sheetHost().lexiconTopTag = [](const std::string&) { return 21; };
    {
        std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
        ASSERT_TRUE(view);
        cursor(view->Sheet(), 1, 1);
        view->Grid()->WebCrawlSynonyms();
        EXPECT_TRUE(view->Grid()->CrawlRunning());
        // Has to stop the crawl and then save. As the look-up never answers, an implementation
        // that waited for the answer would not come back from here.
        EXPECT_TRUE(view->SaveBeforeClose());   // as the shell closes it
        EXPECT_FALSE(view->Grid()->CrawlRunning());
    }
    EXPECT_TRUE(destroyed);
    CGridDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path, nullptr));
    EXPECT_EQ(back.Data().GetColumnWidth(2), 30);   // what the crawl did before the close was saved
}

// The grid is disabled while a crawl runs, so its Stop button has to sit in a window of its own
// that still takes clicks. This test finds that window and uses it.
TEST_F(GridViewTest, TheCrawlsStopWorksWhileTheSheetWaitsAndEndsTheLookUpThatRuns)
{
    bool destroyed = false;
    sheetHost().webFetcher = [&] { return std::make_unique<SilentFetcher>(&destroyed); };
    sheetHost().lexiconTopTag = [](const std::string&) { return 21; };
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    view->show();
    cursor(view->Sheet(), 1, 1);
    view->Grid()->WebCrawlSynonyms();
    ASSERT_TRUE(view->Grid()->CrawlRunning());
    EXPECT_FALSE(view->Grid()->isEnabled());
    QPushButton* stop = nullptr;
    // The dialog is reached through Qt's list of top-level windows, by class name, and the button
    // by its object name "stop". Renaming either one makes the ASSERT below fail.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QByteArray(w->metaObject()->className()) == "CGridCrawlDialog")
            stop = w->findChild<QPushButton*>("stop");
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->isEnabled());
    stop->click();   // the silent look-up never answers: only the Stop ends it
    // Waits at most 200 times 5 ms, about a second, so a Stop without effect fails the test
    // instead of hanging it.
    for (int i = 0; i < 200 && view->Grid()->CrawlRunning(); ++i)
        QTest::qWait(5);
    EXPECT_FALSE(view->Grid()->CrawlRunning());
    EXPECT_TRUE(destroyed);
    // A further turn of the event loop before the grid is checked: its being enabled again is not
    // required at the same moment at which CrawlRunning turns false.
    QTest::qWait(20);
    EXPECT_TRUE(view->Grid()->isEnabled());
}

TEST_F(GridViewTest, CrawlWithoutAWebSourceSaysSoAndChangesNothing)
{
    // The fixture sets no webFetcher, so the view uses the program's own look-up. With neither a
    // default source nor a configured one, there is nothing it could ask.
    SetDefaultFetchSource(nullptr);
    SetActiveWebSources(WebSourceConfig());   // the program's look-up worker, no source set up
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    cursor(view->Sheet(), 1, 1);
    // Taken before the command, because a crawl that starts sets this width even without an
    // answer. An equal width afterwards shows that the refusal came before the first change.
    const int width = view->Sheet().GetColumnWidth(2);
    twtest::MessageBoxRecorder boxes;
    view->RunCommand(32989);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("No web source is set up for this look-up")))
        << boxes.lastText().toStdString();
    EXPECT_FALSE(view->Grid()->CrawlRunning());
    EXPECT_EQ(view->Sheet().GetColumnWidth(2), width);
    EXPECT_EQ(view->Sheet().FindCell(3, 1), nullptr);
    EXPECT_FALSE(view->IsModified());
}

TEST_F(GridViewTest, CrawlOnTheWordServiceFillsItsColumn)
{
    SetDefaultFetchSource(nullptr);
    // Declared before the view and therefore destroyed after it, so the service is still there
    // while the view goes away.
    twtest::WordService service;
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    CGridData& g = view->Sheet();
    g.SetCellText(1, 1, QStringLiteral("light"));
    cursor(g, 1, 1);
    twtest::MessageBoxRecorder boxes;
    view->RunCommand(32989);
    ASSERT_TRUE(view->Grid()->CrawlRunning());
    // Up to 2000 times 5 ms, about ten seconds, since real requests are made here. The ASSERT
    // after the loop keeps a crawl that is still running from being judged by half its lists.
    for (int i = 0; i < 2000 && view->Grid()->CrawlRunning(); ++i)
        QTest::qWait(5);
    ASSERT_FALSE(view->Grid()->CrawlRunning());
    EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
    // Verbs, nouns, adjectives, adverbs and antonyms of "light", each sorted, from row 1 in column 3.
    const QStringList expected[] = {
        {"light", "(VB)", "ignite", "illume", "kindle"},
        {"light", "(NN)", "glow", "illumination", "lamp", "lightness", "Lucifer"},
        {"light", "(JJ)", "bright", "lite", "luminous", "pale", "weightless"},
        {"light", "(RB)", "lightly"},
        {"light", "(AN)", "dark", "extinguish", "heavy"},
    };
    // Reads each row from column 3 to the first missing cell, so a surplus word fails the
    // comparison just as a missing one does. "Lucifer" after "lightness" shows that the sorting
    // ignores case.
    for (int row = 1; row <= 5; ++row) {
        QStringList got;
        for (int c = 3; g.FindCell(c, row); ++c)
            got << g.FindCell(c, row)->m_strText;
        EXPECT_EQ(got, expected[row - 1]) << row;
    }
    EXPECT_EQ(g.FindCell(1, 1)->m_crBack, GridWebCrawl::kFoundColor);
    EXPECT_EQ(service.requests().size(), 4u) << "synonyms twice, means-like and antonyms";
}

TEST_F(GridViewTest, CommandStatesAndSetAroundWithoutSelection)
{
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    CGridData& g = view->Sheet();
    view->UpdateCommandStates();
    EXPECT_FALSE(view->Command(32913)->isEnabled());   // neither cursor nor selection
    EXPECT_FALSE(view->Command(32911)->isEnabled());
    cursor(g, 1, 1);
    view->UpdateCommandStates();
    EXPECT_FALSE(view->Command(32913)->isEnabled());   // a text cell is not a gauge
    EXPECT_TRUE(view->Command(32934)->isEnabled());
    // Column 2 from the header row down, the shape of a whole selected column. It enables Insert
    // Column (32925) and leaves Insert Row (32924) disabled.
    select(g, 2, 0, 2, 101);
    view->UpdateCommandStates();
    EXPECT_TRUE(view->Command(32911)->isEnabled());
    EXPECT_TRUE(view->Command(32925)->isEnabled());
    EXPECT_FALSE(view->Command(32924)->isEnabled());

    // The selection has to go first; otherwise the next command would have column 2 to work on and
    // not the cell under the cursor.
    g.ClearSelection();
    cursor(g, 1, 1);
    view->RunCommand(32948);   // "Set Around Selection" frames the cursor cell
    EXPECT_EQ(g.FindCell(1, 1)->m_nBorders, 0x0Fu);
    // This command changes a colour of the whole sheet, not of a cell. Its check mark is read
    // without another UpdateCommandStates, so running the command has to set it.
    view->RunCommand(32917);
    EXPECT_EQ(g.m_crEmptyCell, 0xECE6E2u);
    EXPECT_TRUE(view->Command(32917)->isChecked());
}

namespace {

// Runs the events until the condition holds.
template <typename Condition>
void waitFor(Condition condition)
{
    // The condition is tested before the first wait, so one that already holds returns at once.
    // There is no time limit: use it only for something that a coming event will change.
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A key typed where the keyboard focus is, as a writer types.
void typeKey(Qt::Key key)
{
    // Asks for the focus widget anew for each key, because an open cell editor may hold the focus
    // in place of the grid. A failed ASSERT leaves only this function; the calling test goes on.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(target, key);
}

} // namespace

// After Return ends a cell's editing, the keys go on in the sheet: the arrows
// move the cursor and typing opens the next cell, with no click between.
TEST_F(GridViewTest, AfterReturnTheKeysGoOnInTheSheet)
{
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    ASSERT_TRUE(view);
    view->resize(900, 600);
    view->show();
    // Keys are sent to QApplication's focus widget, which exists only in an active window, so the
    // activation has to be complete before the first key.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    CGridWnd* grid = view->Grid();
    CGridData& g = view->Sheet();
    cursor(g, 1, 2);
    grid->TakeFocus();
    grid->repaint();
    // Each entry is a key and the cursor expected after it. B opens (1, 2), Return stores it and
    // goes down to (1, 3), Right leads to (2, 3), where C is typed and dropped, and D ends up in
    // (3, 3) with the cursor below it.
    const struct { Qt::Key key; int column, row; } steps[] = {
        {Qt::Key_B, 1, 2}, {Qt::Key_Return, 1, 3}, {Qt::Key_Right, 2, 3}, {Qt::Key_C, 2, 3}, {Qt::Key_Escape, 2, 3},
        {Qt::Key_Right, 3, 3}, {Qt::Key_D, 3, 3}, {Qt::Key_Return, 3, 4},
    };
    twtest::MessageBoxRecorder drop({tw::ui::IDNO});   // Escape asks about the typed "c": "Drop it"
    for (const auto& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        typeKey(s.key);
        // Return and Escape are followed by a wait until the editor is closed; without it the next
        // key could still land in the old editor. The other keys go on at once.
        waitFor([&] { return s.key != Qt::Key_Return && s.key != Qt::Key_Escape ? true : !grid->EditorOpen(); });
        grid->repaint();
        EXPECT_EQ(g.m_nCursorColumn, s.column);
        EXPECT_EQ(g.m_nCursorRow, s.row);
    }
    EXPECT_EQ(g.FindCell(1, 2)->m_strText, QStringLiteral("b"));
    EXPECT_EQ(g.FindCell(2, 3), nullptr);   // Escape took back the "c" and left no cell
    ASSERT_NE(g.FindCell(3, 3), nullptr);
    EXPECT_EQ(g.FindCell(3, 3)->m_strText, QStringLiteral("d"));
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

// Printing to a file offers a file named after the sheet, not "print.pdf".
TEST_F(GridViewTest, APrintToAFileIsNamedAfterTheSheet)
{
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    ASSERT_TRUE(view);
    const struct { QString title; QString name; } cases[] = {
        {itemTitle, itemTitle},
        {QStringLiteral("Names: the north"), QStringLiteral("Names")},   // no separator in a file name
        {QString(), QStringLiteral("names")},                            // the file's name without a title
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        view->SetTitleAndColorTag(c.title, 0, 0, path);
        QStringList names;
        // Looks at the print dialog in place of the user: it notes the document name the printer
        // was given and rejects the dialog, so nothing is printed.
        sheetui::setModalHook([&](QDialog& d) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(&d))
                names << dialog->printer()->docName();
            return int(QDialog::Rejected);
        });
        view->OnFilePrint();
        // The hook above refers to names, which ends with this pass of the loop. Its replacement
        // refers to nothing local and turns an unexpected later dialog into a failure.
        sheetui::setModalHook([](QDialog&) { ADD_FAILURE() << "unexpected dialog"; return int(QDialog::Rejected); });
        EXPECT_EQ(names, QStringList{c.name});
    }
}

// Insert Row by a sheet's last row would push a cell off the sheet: the sheet
// says so and moves nothing, and the saved sheet opens again.
TEST_F(GridViewTest, InsertRowAtTheSheetsEdgeSaysWhyAndMovesNothing)
{
    std::unique_ptr<CGridView> view(CGridView::Open(path, nullptr));
    ASSERT_TRUE(view);
    CGridData& g = view->Sheet();
    // Widens the sheet to the last column a sheet can have, so that the "far right" cell lies
    // inside it and has no room to its right.
    g.m_nColumnCount = CGridData::kLastColumn + 1;
    text(g, 2, CGridData::kLastRow, QStringLiteral("last"));
    text(g, CGridData::kLastColumn, 3, QStringLiteral("far right"));
    // Row 5 and column 1, each selected over its full length. Inserting the row would push "last"
    // off the bottom, inserting the column would push "far right" off the right side.
    const struct { const char* name; int command; int left, top, right, bottom; } cases[] = {
        {"Insert Row", 32924, 0, 5, g.m_nColumnCount, 5},
        {"Insert Column", 32925, 1, 0, 1, g.m_nRowCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select(g, c.left, c.top, c.right, c.bottom);
        // A new recorder for each case, so the count of one means one message for this command and
        // not the sum of both.
        twtest::MessageBoxRecorder boxes;
        view->RunCommand(c.command);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("Nothing was moved"))) << boxes.lastText().toStdString();
        ASSERT_NE(g.FindCell(2, CGridData::kLastRow), nullptr);
    }
    ASSERT_TRUE(view->OnFileSave());
    // Opening the file again shows that a cell in the very last row survives both the writing and
    // the checks made on reading.
    CGridDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path, nullptr));
    ASSERT_NE(back.Data().FindCell(2, CGridData::kLastRow), nullptr);
    EXPECT_EQ(back.Data().FindCell(2, CGridData::kLastRow)->m_strText, QStringLiteral("last"));
}
