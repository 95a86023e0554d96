// The image board, character and place views opened from a project: titles
// and colour tags, dropped pictures, notes, strings, the page tab, wordsheet
// and "Keywords" commands, the card on the clipboard and the board export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "controls/GaugeCounter.h"
#include "controls/TitleControls.h"
#include "controls/WaitUntil.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "documents/BrowserDrop.h"
#include "documents/CharacterView.h"
#include "documents/ImageBoardWnd.h"
#include "documents/ImageView.h"
#include "documents/PlacesView.h"
#include "itemviews/ItemViewHooks.h"
#include "itemviews/TraitsActionDlg.h"
#include "itemviews/TraitsMultiWnd.h"
#include "itemviews/TraitsWnd.h"
#include "navigation/ProjectHost.h"
#include "platform/Archive.h"
#include "sheets/GridWnd.h"
#include "sheets/SheetHost.h"
#include "support/TestSupport.h"
#include "thesaurus/LoopbackServer.h"

namespace {

// Gives the bytes a record writes of itself, which the tests then put in a file for a view to open
// or an import to read. The record is taken by plain reference, so it must be a named object; a
// temporary does not bind.
template <class Record>
std::string Bytes(Record& r)
{
    tw::ArchiveWriter ar;
    r.Serialize(ar);
    return ar.take();
}

// Stands in for the project window: instead of opening an editor it notes what it was asked to
// open, so a test can compare the list.
class DictionaryHost : public ProjectHost {
public:
    int ShowDictionaryEditor(const QString& word) override
    {
        // The argument is called a word, but the "Keywords" command passes the cloud's dictionary
        // file here, "traits.dcc" in the test below.
        opened << word;
        return 1;
    }
    QStringList opened;
};

// Gives each test a temporary folder and a sheet host that answers from the titles table. The
// Write functions put small records on disk and return their paths for the views to open. No
// record gets a title there, so a title that shows in a view has come through the host.
class DocumentViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        // The title is looked up by the last part of the path: ".../Boards/wall.img" gives
        // "wall.img" and so "Evidence wall". A file not in the table, such as bo.chr, gets an
        // empty title. Each item has tag 4, and the kind follows the extension, with 12 for
        // whatever is neither .img nor .chr.
        sheetHost().getItemInfo = [this](const QString& p, int& marker, int& tag, int& kind) {
            marker = 0;
            tag = 4;
            kind = p.endsWith(QStringLiteral(".img")) ? 3 : p.endsWith(QStringLiteral(".chr")) ? 6 : 12;
            return titles.value(p.section(u'/', -1));
        };
        // Makes the colour depend on the tag, so a test can tell that the tag reached the lookup:
        // tag 4 gives 0x102030 + 4 = 0x102034.
        sheetHost().tagColor = [](int tag) { return uint32_t(0x102030 + tag); };
        titles[QStringLiteral("wall.img")] = QStringLiteral("Evidence wall");
        titles[QStringLiteral("ada.chr")] = QStringLiteral("Ada");
        titles[QStringLiteral("mill.plc")] = QStringLiteral("The Mill");
    }
    // The host is shared by the whole program and its getItemInfo holds this fixture's address, so
    // it is reset before the fixture goes away.
    void TearDown() override { sheetHost() = SheetHost(); }

    // The board has one string and no items. The string gives the settling timer something to do,
    // and the tests that count items start from 0.
    QString WriteBoard()
    {
        CImageBoardData board;
        board.m_ropes.AddRope(0.1, 0.1, 0.02);
        return dir.write(QStringLiteral("Boards/wall.img"), Bytes(board));
    }
    // The one trait and the description are what the card test expects to find again on the
    // clipboard. The wordsheet is left empty; tests that need cells add them.
    QString WriteCharacter()
    {
        CCharacterData c;
        c.m_strDescription = QStringLiteral("Tall and quiet.");
        c.m_traits.AddItem(QStringLiteral("brave"), 0xE1E1E1, 0, 0, 0);
        return dir.write(QStringLiteral("Characters/ada.chr"), Bytes(c));
    }
    QString WritePlace()
    {
        CPlacesData p;
        p.m_strDescription = QStringLiteral("Old stones.");
        return dir.write(QStringLiteral("Places/mill.plc"), Bytes(p));
    }

    twtest::TempDir dir;
    QHash<QString, QString> titles;
};

} // namespace

// Opens one view of each kind and checks what opening fills in from the host, that this does not
// count as a change, and that a board's strings come to rest.
TEST_F(DocumentViewsTest, ViewsOpenWithTitleAndColourTag)
{
    // The caller owns the view that Open returns. All three pointers are checked before the first
    // use, since a failed open would otherwise crash the test.
    std::unique_ptr<CImageView> board(CImageView::Open(WriteBoard(), nullptr));
    std::unique_ptr<CCharacterView> character(CCharacterView::Open(WriteCharacter(), nullptr));
    std::unique_ptr<CPlacesView> place(CPlacesView::Open(WritePlace(), nullptr));
    ASSERT_TRUE(board && character && place);
    EXPECT_EQ(board->Form()->TitleEdit()->text(), QStringLiteral("Evidence wall"));
    // The title must reach the record as well as the edit field; the file itself was written
    // without one.
    EXPECT_EQ(board->ImageDocument().Board().m_strTitle, QStringLiteral("Evidence wall"));
    EXPECT_EQ(character->Record().m_strName, QStringLiteral("Ada"));
    EXPECT_EQ(place->Form()->TitleEdit()->text(), QStringLiteral("The Mill"));
    for (CSheetKindView* v : {static_cast<CSheetKindView*>(board.get()), static_cast<CSheetKindView*>(character.get()),
                              static_cast<CSheetKindView*>(place.get())}) {
        EXPECT_EQ(v->Form()->Stepper()->m_nValue, 4);
        EXPECT_EQ(v->Form()->Stepper()->m_crHighlight, 0x102034u);
        // Opening has just put a title and a tag into the view, and none of that may mark the
        // sheet as modified.
        EXPECT_FALSE(v->IsModified());
    }
    EXPECT_EQ(character->GetDescriptionText(), QStringLiteral("Tall and quiet."));
    EXPECT_EQ(place->AllText(), QStringLiteral("Old stones."));
    // A board with strings lets them settle after opening; the timer stops by itself.
    QTimer* timer = board->Canvas()->StringTimer();
    EXPECT_TRUE(timer->isActive());
    int ticks = 0;
    // Drives the timer by hand instead of waiting for real time. The limit of 500 ticks turns
    // strings that do not settle into a failed check rather than an endless loop.
    while (timer->isActive() && ticks < 500) {
        board->Canvas()->Canvas().OnStringTimer();
        ++ticks;
    }
    EXPECT_FALSE(timer->isActive());
    const CRope* rope = board->ImageDocument().Board().m_ropes.GetAt(0);
    EXPECT_GT(rope->m_points[10]->y, rope->First()->y);
}

// One item dictionary file, edited in turn by the traits clouds of two open
// character sheets, the dictionary editor ("Edit Traits") and the "User
// Dictionary" dialog: whatever one of them saves, the next one starts from,
// and no window saves an older copy over another's work.
TEST_F(DocumentViewsTest, EveryWindowThatEditsAnItemDictionaryKeepsTheOthersWork)
{
    // Both roots are set for the whole process, so they point into the temporary folder before any
    // dictionary is looked for. The user's own dictionaries stay out of the test.
    CUserDiffData::SetDocumentsRootForTesting(dir.file(QStringLiteral("docs")));
    CUserDiffData::SetProgramFolderForTesting(dir.file(QStringLiteral("program")));
    // A destructor does the resetting so that it also happens when an ASSERT leaves the test
    // early. Being declared first, it runs after the views, the hooks and the host below are gone.
    const struct Restore {
        ~Restore()
        {
            CUserDiffData::SetDocumentsRootForTesting(QString());
            CUserDiffData::SetProgramFolderForTesting(QString());
        }
    } restore;
    {
        CDictionary shipped;
        // The third argument is the length of the head word, 5 for "brave"; addTo passes
        // word.size() in the same place.
        shipped.wordStore.AddEntry("brave", "bold, daring", 5, 0, 102);
        shipped.description = QStringLiteral("brave");
        QDir().mkpath(dir.file(QStringLiteral("program/Dictionaries")));
        ASSERT_EQ(shipped.Save(dir.file(QStringLiteral("program/Dictionaries/traits.dcc"))), 1);
    }
    // The user's copy lies apart from the shipped file. It is the one savedFile reads, and "brave"
    // is looked for there too, so the shipped entries must be carried over into it.
    const QString user = CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries")).GetUserFilePath(
        QStringLiteral("traits.dcc"));
    // Each window adds one head word and checks that it sees every word saved before.
    std::vector<std::string> saved = {"brave"};
    // Checks first and adds afterwards, so a window is not asked for the word it is just about to
    // add. When the second sheet adds "calm", for example, its dictionary must already hold
    // "brave" and "fierce", though "fierce" was saved through the first sheet.
    auto addTo = [&saved](CDictionary& d, const std::string& word, const char* window) {
        for (const std::string& w : saved)
            EXPECT_FALSE(d.GetEntryText(w).empty()) << window << " does not see " << w;
        d.wordStore.AddEntry(word, "yes", int32_t(word.size()), 0, 102);
        saved.push_back(word);
    };

    std::string nextWord;
    tw::itemviews::Hooks hooks;
    // Takes the place of the dialog a cloud opens on "Add". It works on the dictionary the cloud
    // hands over, so addTo sees exactly the copy the cloud would save. The word is read from
    // nextWord when the hook runs, not when it is installed.
    hooks.itemDictionaryEditor = [&](QWidget*, const tw::TraitsEditRequest& r) {
        addTo(r.list->Dictionary(), nextWord, "a traits cloud");
        tw::TraitsEditResult result;
        result.dictionaryChanged = true;   // the cloud saves the dictionary
        return result;
    };
    // setHooks installs the new hooks and returns the former ones, which are kept here and put
    // back on leaving the test. The hook refers to nextWord and saved, and both are declared
    // earlier, so they outlive it.
    const struct HooksBack {
        tw::itemviews::Hooks old;
        ~HooksBack() { tw::itemviews::setHooks(old); }
    } hooksBack{tw::itemviews::setHooks(hooks)};
    // Runs the dictionary editor's model without a window. The edit function is exchanged between
    // calls, so the same host can add a different word each time.
    struct EditorHost : ProjectHost {
        std::function<void(CDictionary&)> edit;
        int ShowDictionaryEditor(const QString& file) override
        {
            // The mode fields and the file name are set before OnInitDialog, which works from them
            // and must leave a loaded dictionary behind.
            dicted::DictionaryEditorModel editor;   // as "Edit Traits" opens it
            editor.m_MainThesaurusMode = 0;
            editor.m_TraitMode = 1;
            editor.m_AddDate = 0;
            editor.m_OpenFile = file;
            editor.OnInitDialog();
            EXPECT_TRUE(editor.m_Dictionary);
            if (!editor.m_Dictionary)
                return 0;
            edit(*editor.m_Dictionary);
            // The word went straight into the dictionary object, past the model's own commands, so
            // the model has to be told that there is something to save.
            editor.m_Modified = 1;
            return editor.SaveDictionary();
        }
    } host;
    // Must be set before the first "Edit Traits": calling an empty std::function throws.
    host.edit = [&](CDictionary& d) { addTo(d, "shy", "the dictionary editor"); };
    ScopedProjectHost scoped(&host);

    // The second sheet is a byte for byte copy of the first under another name, so both have the
    // same traits and work on the same dictionary file.
    const QString second = dir.write(QStringLiteral("Characters/bo.chr"), twtest::readFile(WriteCharacter()));
    std::unique_ptr<CCharacterView> ada(CCharacterView::Open(WriteCharacter(), nullptr));
    std::unique_ptr<CCharacterView> bo(CCharacterView::Open(second, nullptr));
    // Clicks "Add" in a sheet's traits cloud. Layout comes first because it places the button
    // whose rectangle is read next, and nextWord is set before the click because the hook reads it
    // while the click is handled.
    auto clickAdd = [&nextWord](CCharacterView& sheet, const std::string& word) {
        tw::CTraitsWnd* cloud = sheet.CharacterForm()->m_clouds[1];   // traits
        cloud->resize(400, 120);
        cloud->Layout(400, 120);
        const QPoint add = cloud->m_rcAdd.toQRect().center();
        nextWord = word;
        cloud->OnLButtonDown(add);
        cloud->OnLButtonUp(add);
    };
    // Loads the file from disk afresh, independent of what the windows hold in memory. It returns
    // the missing words rather than a yes or no, so a failed check names what was lost.
    auto savedFile = [&] {
        CDictionary back;
        EXPECT_EQ(back.Load(user), 1);
        std::vector<std::string> missing;
        for (const std::string& w : saved)
            if (back.GetEntryText(w).empty())
                missing.push_back(w);
        return missing;
    };

    // Both sheets were open before either word was saved, so the second one must take up "fierce"
    // before it adds "calm".
    clickAdd(*ada, "fierce");
    clickAdd(*bo, "calm");
    EXPECT_TRUE(ada->RunKeywordCommand(32873));   // "Edit Traits" from the first sheet
    EXPECT_EQ(savedFile(), std::vector<std::string>{});
    // "Edit Traits" was run from the first sheet, so nothing told this cloud directly that "shy"
    // was added. It must notice by itself that the file is newer than its copy.
    clickAdd(*bo, "wild");                          // the other sheet's next "Add"
    EXPECT_EQ(savedFile(), std::vector<std::string>{});
    {
        tw::CTraitsActionDlg dialog;
        ASSERT_TRUE(dialog.LoadDictionary(QStringLiteral("traits.dcc")));
        addTo(dialog.m_Dictionary, "gentle", "the user dictionary dialog");
        // Set by hand for the same reason as in the editor: addTo changes the dictionary without
        // going through the dialog's controls. Without it reject() would have no change to ask
        // about.
        dialog.m_bDictionaryChanged = 1;
        // Yes means keeping the changes, so this way of leaving the dialog saves "gentle". The
        // recorder must exist before reject(), which asks the question.
        twtest::MessageBoxRecorder keep({tw::ui::IDYES});
        dialog.reject();
    }
    // Now both clouds are behind the dialog's save. The first sheet is behind by more: since its
    // last use "wild", "gentle" and "loyal" have been added elsewhere.
    clickAdd(*bo, "loyal");
    clickAdd(*ada, "proud");
    EXPECT_EQ(savedFile(), std::vector<std::string>{});
    host.edit = [&](CDictionary& d) { addTo(d, "last", "the dictionary editor again"); };
    EXPECT_TRUE(bo->RunKeywordCommand(32873));
    EXPECT_EQ(savedFile(), std::vector<std::string>{});
}

// Covers a picture file dropped on the board and a note whose height follows its text.
TEST_F(DocumentViewsTest, DroppedPictureAndGrowingNote)
{
    std::unique_ptr<CImageView> view(CImageView::Open(WriteBoard(), nullptr));
    view->resize(900, 700);
    view->show();
    CImageBoardWnd* canvas = view->Canvas();
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString png = dir.file(QStringLiteral("tree.png"));
    ASSERT_TRUE(picture.save(png));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(png)});
    EXPECT_TRUE(canvas->DropFiles(&mime, QPoint(200, 150)));
    CImageBoardData& board = view->ImageDocument().Board();
    ASSERT_EQ(board.GetCount(), 1);
    // The item keeps the bare file name, not the full path the picture was dropped from.
    EXPECT_EQ(board.GetAt(0)->m_strPath, QStringLiteral("tree.png"));
    EXPECT_TRUE(view->IsModified());

    // Answers the request for item properties with false, so no dialog has to be worked. The note
    // is expected on the board all the same.
    canvas->Canvas().callbacks.itemProperties = [](BoardItemProperties&) { return false; };
    view->RunBoardCommand(boardcmd::ID_ADD_NOTE);
    ASSERT_EQ(board.GetCount(), 2);
    // Grabbing paints the canvas, and painting is what fits a note's height to its caption. The
    // first grab sets the height for the original text, the second, after two more text lines,
    // must make it larger.
    canvas->grab();
    const double h = board.GetAt(1)->h;
    board.GetAt(1)->m_strCaption += QStringLiteral("\nand another line\nand one more");
    canvas->grab();
    EXPECT_GT(board.GetAt(1)->h, h);
}

// Follows one character sheet through its page commands, saves it as the shell does and reads the
// file back to see what was kept.
TEST_F(DocumentViewsTest, CharacterPageCommandsAndCard)
{
    DictionaryHost host;
    ScopedProjectHost scoped(&host);
    const QString path = WriteCharacter();
    {
        std::unique_ptr<CCharacterView> view(CCharacterView::Open(path, nullptr));
        CCharacterWindow* form = view->CharacterForm();
        EXPECT_FALSE(form->m_grid->isVisibleTo(form));

        // A wordsheet command reaches the hidden sheet.
        CGridData& sheet = view->Record().m_sheet;
        // The command works on the cell under the cursor, so the cursor is placed directly in the
        // data while the grid is still hidden. Column comes before row: the cell to look for is
        // (2, 3).
        sheet.m_nCursorColumn = 2;
        sheet.m_nCursorRow = 3;
        EXPECT_TRUE(view->RunSheetCommand(32923));
        const CGridCell* cell = sheet.FindCell(2, 3);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->m_nType, kCellCheckbox);

        // The page tab is stored in the record.
        form->m_tabs->m_nActiveTab = 1;
        emit form->m_tabs->notify(4, 3500);
        QApplication::processEvents();
        EXPECT_EQ(view->Record().m_nPage, 1);
        EXPECT_TRUE(form->m_grid->isVisibleTo(form));

        // "Keywords": the editor opens on the cloud's file, the cloud forgets its dictionary.
        form->m_clouds[1]->List()->dictionaryFile = QStringLiteral("traits.dcc");
        EXPECT_TRUE(view->RunKeywordCommand(32873));
        // The host gets the file name although the cloud's own copy of it is cleared. Forgetting
        // it makes the cloud load the dictionary again at the next use, with whatever the editor
        // has saved.
        EXPECT_EQ(host.opened, QStringList{QStringLiteral("traits.dcc")});
        EXPECT_TRUE(form->m_clouds[1]->List()->dictionaryFile.isEmpty());

        view->CopyCardToClipboard();
        // The text is compared exactly, including the space after the name. The name comes from
        // the host's title, the description and the trait from the file.
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QStringLiteral("<character name=\"Ada \">\n  <description>Tall and quiet.</description>\n"
                                 "  <traits>brave</traits>\n</character>"));
        EXPECT_TRUE(view->SaveBeforeClose());   // as the shell closes it
    }
    // Closing saved the page and the sheet.
    CCharacterData back;
    // The view is gone by now, so this reads what really reached the disk.
    const std::string bytes = twtest::readFile(path);
    tw::ArchiveReader ar(bytes);
    back.Serialize(ar);
    EXPECT_EQ(back.m_nPage, 1);
    EXPECT_EQ(back.m_sheet.FindCell(2, 3)->m_nType, kCellCheckbox);
}

// The plain case: the character's own wordsheet is empty, so a template is taken over without a
// question. The tests further down cover filled sheets and files that do not load.
TEST_F(DocumentViewsTest, ImportTemplateMarksTheCharacterModified)
{
    CGridData sheet;
    sheet.m_strTitle = QStringLiteral("Template");
    sheet.SetCellText(1, 1, QStringLiteral("Height"));
    const QString xbl = dir.write(QStringLiteral("t.xbl"), Bytes(sheet));
    std::unique_ptr<CCharacterView> view(CCharacterView::Open(WriteCharacter(), nullptr));
    // Starts from a copy of the current hooks so that only the file dialog is replaced. The former
    // set goes back right after the import, since the hooks are shared and this one refers to a
    // local path.
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{xbl}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    view->ImportTemplate();
    tw::ui::setHooks(old);
    EXPECT_TRUE(view->IsModified());
    ASSERT_NE(view->Record().m_sheet.FindCell(1, 1), nullptr);
}

TEST_F(DocumentViewsTest, WordsheetPageShowsDataRowsAtUsualSizes)
{
    std::unique_ptr<CCharacterView> view(CCharacterView::Open(WriteCharacter(), nullptr));
    CCharacterWindow* form = view->CharacterForm();
    form->m_tabs->m_nActiveTab = 1;
    emit form->m_tabs->notify(4, 3500);
    // The view is resized while it is in use, so the later sizes also check that the page is laid
    // out again, down to a window only 520 high.
    for (const QSize size : {QSize(1000, 700), QSize(1200, 800), QSize(900, 520)}) {
        view->resize(size);
        view->show();
        QApplication::processEvents();
        const CGridWnd* grid = form->m_grid;
        ASSERT_TRUE(grid->isVisibleTo(form));
        // Whole rows only, as the division drops a row that is cut off: a grid 110 high with rows
        // of 20 gives 110 / 20 - 1 = 4 data rows.
        const int dataRows = grid->height() / grid->RowHeight() - 1;   // the header row takes one
        EXPECT_GE(grid->height(), grid->HeightForRows(4)) << size.width() << "x" << size.height();
        EXPECT_GE(dataRows, 4) << size.width() << "x" << size.height();
        // The palette stays under the grid, clear of it.
        EXPECT_GE(form->m_palette->geometry().top(), grid->geometry().bottom());
    }
}

// Each case offers a file that cannot be used as a template and checks that the filled sheet, its
// undo step and the unmodified state all survive, with one message that names the file.
TEST_F(DocumentViewsTest, ImportTemplateThatDoesNotLoadKeepsTheSheetAndItsUndo)
{
    CGridData sheet;
    sheet.SetCellText(1, 1, QStringLiteral("Height"));
    sheet.SetCellText(2, 1, QStringLiteral("Eyes"));
    const std::string body = Bytes(sheet);
    CCharacterData other;
    other.m_strDescription = QStringLiteral("Not a sheet");
    // With write set to false the file is not created and just its path is handed over, which is
    // how a file looks that has vanished since it was chosen.
    const struct { const char* name; std::string bytes; bool write; } cases[] = {
        {"notes.xbl", "Height, Eyes, Hair\n", true},         // another kind of file
        {"character.xbl", Bytes(other), true},                // a character, not a wordsheet
        {"cut.xbl", body.substr(0, body.size() - 20), true},  // a wordsheet cut short
        {"empty.xbl", std::string(), true},
        {"missing.xbl", std::string(), false},                // gone before it was read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString xbl = c.write ? dir.write(QString::fromLatin1(c.name), c.bytes)
                                    : dir.file(QString::fromLatin1(c.name));
        std::unique_ptr<CCharacterView> view(CCharacterView::Open(WriteCharacter(), nullptr));
        CGridData& own = view->Record().m_sheet;
        // The cell and the cursor on it give the colour command something to change, so that an
        // undo step exists before the import.
        own.SetCellText(3, 2, QStringLiteral("Age"));
        own.m_nCursorColumn = 3;
        own.m_nCursorRow = 2;
        own.SetColorOnSelection(0x75DBFF);   // leaves an undo snapshot
        // The sheet and the record each have a modified mark, and both are cleared so that
        // IsModified starts out false. Clearing must leave the undo step in place, as HasUndo is
        // checked after the import.
        own.ClearModified();
        view->Record().m_bModified = 0;
        tw::ui::Hooks hooks = tw::ui::hooks();
        hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{xbl}; };
        const tw::ui::Hooks old = tw::ui::setHooks(hooks);
        std::vector<tw::ui::MessageBoxRequest> shown;
        {
            twtest::MessageBoxRecorder boxes;
            view->ImportTemplate();
            // Copied out because the recorder and its list end with this block.
            shown = boxes.requests();
        }
        tw::ui::setHooks(old);
        ASSERT_NE(own.FindCell(3, 2), nullptr);
        EXPECT_EQ(own.FindCell(3, 2)->m_strText, QStringLiteral("Age"));
        EXPECT_TRUE(own.HasUndo());
        EXPECT_FALSE(view->IsModified());   // nothing for the close to write over the file
        // Exactly one box, the one that names the file. The sheet holds a cell, but a file that
        // does not load must not bring up the question about replacing it as well.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].text.contains(xbl)) << shown[0].text.toStdString();
    }
}

// A template that would replace a filled wordsheet asks first (the default
// keeps the sheet); once replaced, one Undo gives the sheet back.
TEST_F(DocumentViewsTest, ImportTemplateOverAFilledSheetAsksAndIsUndone)
{
    CGridData sheet;
    sheet.m_strTitle = QStringLiteral("Template");
    sheet.SetCellText(1, 1, QStringLiteral("Height"));
    const QString xbl = dir.write(QStringLiteral("t.xbl"), Bytes(sheet));
    const struct { const char* name; int answer; bool replaced; } cases[] = {
        {"the question's default", tw::ui::IDNO, false},
        {"replaced", tw::ui::IDYES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CCharacterView> view(CCharacterView::Open(WriteCharacter(), nullptr));
        CGridData& own = view->Record().m_sheet;
        // The sheet gets a title of its own as well as a cell, so the checks show whether Undo
        // brings back both.
        own.m_strTitle = QStringLiteral("Own sheet");
        own.SetCellText(3, 2, QStringLiteral("Scar over the left eye"));
        own.ClearModified();
        view->Record().m_bModified = 0;
        tw::ui::Hooks hooks = tw::ui::hooks();
        hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{xbl}; };
        const tw::ui::Hooks old = tw::ui::setHooks(hooks);
        {
            twtest::MessageBoxRecorder boxes({c.answer});
            view->ImportTemplate();
            ASSERT_EQ(boxes.requests().size(), 1u);
            // The second button is the default, so pressing Enter without reading keeps the sheet.
            EXPECT_TRUE(boxes.requests()[0].type & tw::ui::MB_DEFBUTTON2);
        }
        tw::ui::setHooks(old);
        // The template has a cell at (1, 1) and none at (3, 2), so the old cell's absence shows
        // that the sheet was replaced and not merged.
        EXPECT_EQ(own.FindCell(3, 2) == nullptr, c.replaced);
        EXPECT_EQ(view->IsModified(), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(own.FindCell(1, 1)->m_strText, QStringLiteral("Height"));
            EXPECT_EQ(own.m_strTitle, QStringLiteral("Template"));
            // A command that changes nothing leaves the template's undo step.
            own.m_nCursorColumn = 6;
            // Far from the one filled cell, so the insert has nothing to shift. If it still
            // recorded a step, the Undo below would take back that step and leave the template in
            // place.
            own.m_nCursorRow = 30;
            view->Grid()->RunContextItem(QStringLiteral("Insert Empty (Shift Cells >>)"));
            own.Undo();
        }
        // Both cases must end with the same sheet: untouched after No, brought back by a single
        // Undo after Yes.
        ASSERT_NE(own.FindCell(3, 2), nullptr);
        EXPECT_EQ(own.FindCell(3, 2)->m_strText, QStringLiteral("Scar over the left eye"));
        EXPECT_EQ(own.m_strTitle, QStringLiteral("Own sheet"));
    }
}

// Text is inserted once with a bare caret and once over a selection; only the second changes the
// description, but the first already marks the record.
TEST_F(DocumentViewsTest, DescriptionInsertAndPaletteMarkThePlace)
{
    std::unique_ptr<CPlacesView> view(CPlacesView::Open(WritePlace(), nullptr));
    QPlainTextEdit* edit = view->DescriptionEdit();
    // A bare caret is no insertion point, but the record is marked.
    view->InsertText(QStringLiteral("grey"), 0);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Old stones."));
    EXPECT_TRUE(view->IsModified());
    QTextCursor c = edit->textCursor();
    c.setPosition(0);
    // Selects positions 0 to 3, the word "Old". The insert replaces the selection, which makes
    // "Old stones." into "Grey stones.", and the record must follow the edit field at once.
    c.setPosition(3, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    EXPECT_EQ(view->SelectedText(), QStringLiteral("Old"));
    view->InsertText(QStringLiteral("Grey"), 0);
    EXPECT_EQ(view->Record().m_strDescription, QStringLiteral("Grey stones."));
}

// The export has a size of its own, 2000 by 8000, and does not follow the 1000 by 700 view. The
// file is read back from disk; had nothing been written, the image would be null and its size
// would not match.
TEST_F(DocumentViewsTest, BoardExportIsTwoThousandPixelsWide)
{
    std::unique_ptr<CCharacterView> view(CCharacterView::Open(WriteCharacter(), nullptr));
    view->resize(1000, 700);
    const QString out = dir.file(QStringLiteral("wall.png"));
    tw::ui::Hooks hooks = tw::ui::hooks();
    hooks.fileDialog = [&](const tw::ui::FileDialogRequest&) { return QStringList{out}; };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    view->Canvas()->ExportAsImage();
    tw::ui::setHooks(old);
    const QImage image(out);
    EXPECT_EQ(image.size(), QSize(2000, 8000));
}

TEST_F(DocumentViewsTest, ClosingABoardWhileAPictureIsOnItsWayNeitherWaitsNorCrashes)
{
    // The window goes at once; the fetch ends on its own and its picture
    // reaches nobody: no message, nothing added anywhere.
    using Reply = twtest::LoopbackServer::Reply;
    twtest::LoopbackServer server;
    Reply slow;
    // Long enough for the window to be closed before the answer comes. The body is no picture, so
    // if it still reached a board it would cause a message, which the recorder would catch.
    slow.delayBeforeMs = 300;
    slow.headers = "Content-Type: image/png\r\n";
    slow.body = "not yet a picture";
    server.setReply("/slow.png", slow);
    Reply silent;
    // This server gives no answer at all, so the fetch has to end by being cancelled.
    silent.silent = true;
    server.setReply("/silent.png", silent);
    const QString base = QString::fromStdString(server.base());
    twtest::MessageBoxRecorder boxes;
    size_t asked = 0;
    for (const char* path : {"/slow.png", "/silent.png"}) {
        auto view = std::unique_ptr<CImageView>(CImageView::Open(WriteBoard(), nullptr));
        view->resize(900, 700);
        view->show();
        QMimeData mime;
        mime.setUrls({QUrl(base + path)});
        ASSERT_TRUE(view->Canvas()->DropFiles(&mime, QPoint(300, 200))) << path;
        ASSERT_EQ(view->Canvas()->PendingFetches(), 1) << path;
        ++asked;
        // Waits until the request has reached the server, so that the window closes during a real
        // fetch and not before it starts. The count runs on over both cases.
        ASSERT_TRUE(controls_test::waitUntil([&] { return server.requests().size() == asked; })) << path;
        view->update();   // an event on its way to the closing window
        // Nothing is handled while the window is destroyed: an event handled
        // then could reach what is half gone.
        bool handledMeanwhile = false;
        // A probe: the queued call runs as soon as anything handles events, so it shows whether
        // destroying the view did. It refers to a variable of this loop pass, which is why
        // processEvents below must run it before the pass ends.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { handledMeanwhile = true; }, Qt::QueuedConnection);
        view.reset();
        EXPECT_FALSE(handledMeanwhile) << path;
        QCoreApplication::processEvents();
    }
    // The views are gone but their workers may still be running. Waiting for them and then
    // handling events gives a late result its chance to show up before the boxes are checked.
    EXPECT_TRUE(WaitForHandedOffWorkers(CThread::kWaitForever)) << "the cancelled fetches end at their next check";
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.requests().empty());
}

// Drops web addresses served by a local server, one good and four that fail in different ways,
// then picture data carried in the drop itself and an address that is not http.
TEST_F(DocumentViewsTest, PicturesDroppedFromAWebBrowserArriveOrSayWhy)
{
    using Reply = twtest::LoopbackServer::Reply;
    QImage image(90, 60, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    twtest::LoopbackServer server;
    const std::string body(bytes.constData(), size_t(bytes.size()));
    server.setReply("/pics/sea.png", Reply{200, "Content-Type: image/png\r\n", body});
    server.setReply("/gone.png", Reply{404, "", "Not here"});
    server.setReply("/page.png", Reply{200, "Content-Type: text/html\r\n", "<html>a page</html>"});
    server.setReply("/huge.png", Reply{200, "", std::string(300000, 'x')});
    Reply silent;
    silent.silent = true;
    server.setReply("/silent.png", silent);
    // PictureFetchLimits() returns a reference to shared limits. This copy holds the former
    // values, which are put back at the end.
    const CHTTPClient::Limits limits = PictureFetchLimits();
    // The huge answer has 300000 bytes, well over this cap, while the small picture in one colour
    // stays far below it.
    PictureFetchLimits().maxBytes = 200000;
    const QString base = QString::fromStdString(server.base());

    std::unique_ptr<CImageView> view(CImageView::Open(WriteBoard(), nullptr));
    view->resize(900, 700);
    view->show();
    CImageBoardWnd* canvas = view->Canvas();
    CImageBoardData& board = view->ImageDocument().Board();
    twtest::MessageBoxRecorder boxes;
    // The items number is the board's total after the drop, not what the drop adds: it stays at 1
    // because the first picture is the only one to arrive. A null message means that no box may
    // appear.
    const struct { const char* what; QString html; QString url; int items; const char* message; bool stalls = false; } drops[] = {
        {"the picture at its address", "<img src=\"" + base + "/pics/sea.png\">", {}, 1, nullptr},
        {"a missing picture", {}, base + "/gone.png", 1, "HTTP status 404"},
        {"a page, not a picture", {}, base + "/page.png", 1, "This is not a picture the program can read."},
        {"over the size cap", {}, base + "/huge.png", 1, "The picture is larger than"},
        {"a server that never answers", {}, base + "/silent.png", 1, "The picture could not be fetched from", true},
    };
    for (const auto& d : drops) {
        // Short time limits only where the server is meant to stall: a busy
        // machine must not make an answering server look silent.
        PictureFetchLimits().lowSpeedTimeS = d.stalls ? 1 : 3600;
        PictureFetchLimits().totalTimeoutMs = d.stalls ? 2000 : 3600 * 1000;
        // The recorder collects over all drops, so each one is measured against the count before
        // it.
        const size_t asked = boxes.requests().size();
        QMimeData mime;
        if (!d.html.isEmpty())
            mime.setHtml(d.html);
        if (!d.url.isEmpty())
            mime.setUrls({QUrl(d.url)});
        // The drop is accepted even where the fetch will fail; the failure is reported later, when
        // the fetch ends. One fetch is therefore pending right after each drop.
        ASSERT_TRUE(canvas->DropFiles(&mime, QPoint(300, 200))) << d.what;
        EXPECT_EQ(canvas->PendingFetches(), 1) << d.what;
        EXPECT_TRUE(controls_test::waitUntil([&] { return canvas->PendingFetches() == 0; })) << d.what;
        EXPECT_EQ(board.GetCount(), d.items) << d.what;
        if (d.message) {
            ASSERT_EQ(boxes.requests().size(), asked + 1) << d.what;
            EXPECT_TRUE(boxes.lastText().contains(QString::fromLatin1(d.message))) << d.what << ": "
                                                                                     << boxes.lastText().toStdString();
        } else {
            EXPECT_EQ(boxes.requests().size(), asked) << d.what;
        }
    }
    EXPECT_EQ(board.GetAt(0)->m_strPath, QStringLiteral("sea.png"));
    EXPECT_TRUE(view->IsModified());
    // A picture for a look only when asked for (TW_SHOTS names the folder).
    if (const QString shots = QString::fromLocal8Bit(qgetenv("TW_SHOTS")); !shots.isEmpty())
        view->grab().save(shots + QStringLiteral("/board-web-drop.png"));
    EXPECT_EQ(server.requests().front().agent, "Tamblewick/3.0");

    // The character sheet's canvas takes the picture data a browser carries, at once.
    {
        std::unique_ptr<CCharacterView> character(CCharacterView::Open(WriteCharacter(), nullptr));
        character->resize(900, 700);
        character->show();
        CImageBoardWnd* sheetCanvas = character->CharacterForm()->findChild<CImageBoardWnd*>();
        ASSERT_NE(sheetCanvas, nullptr);
        QMimeData mime;
        // The drop carries both the data and an address. The data must win: nothing is fetched,
        // and the address gives just the name, its last part.
        mime.setData("image/png", bytes);
        mime.setUrls({QUrl(base + "/pics/not-fetched.png")});
        ASSERT_TRUE(sheetCanvas->DropFiles(&mime, QPoint(100, 100)));
        EXPECT_EQ(sheetCanvas->PendingFetches(), 0);
        ASSERT_EQ(sheetCanvas->Board().GetCount(), 1);
        EXPECT_EQ(sheetCanvas->Board().GetAt(0)->m_strPath, QStringLiteral("not-fetched.png"));
    }
    // An address of another kind is refused with the reason.
    QMimeData ftp;
    // Refused without a fetch, yet DropFiles still returns true because the drop was dealt with by
    // showing the reason.
    ftp.setUrls({QUrl("ftp://example.org/a.png")});
    ASSERT_TRUE(canvas->DropFiles(&ftp, QPoint(10, 10)));
    EXPECT_TRUE(boxes.lastText().startsWith("Only pictures at web addresses"));
    PictureFetchLimits() = limits;
}

// A view smaller than its form's least size (a small screen, a large scale
// factor) scrolls the form instead of squeezing its controls; a larger view
// gives the form all its room.
TEST_F(DocumentViewsTest, FormsScrollInsteadOfCollapsing)
{
    std::unique_ptr<CImageView> board(CImageView::Open(WriteBoard(), nullptr));
    std::unique_ptr<CCharacterView> character(CCharacterView::Open(WriteCharacter(), nullptr));
    std::unique_ptr<CPlacesView> place(CPlacesView::Open(WritePlace(), nullptr));
    ASSERT_TRUE(board && character && place);
    for (CSheetKindView* v : {static_cast<CSheetKindView*>(board.get()), static_cast<CSheetKindView*>(character.get()),
                              static_cast<CSheetKindView*>(place.get())}) {
        const char* kind = v->metaObject()->className();
        auto* scroll = v->findChild<QScrollArea*>(QStringLiteral("formScroll"));
        ASSERT_NE(scroll, nullptr) << kind;
        const QSize least = v->Form()->MinimumFormSize();
        // Half the least size in both directions, so both scroll bars must get a range while the
        // form keeps its full least size.
        v->resize(least / 2);
        v->show();
        QApplication::processEvents();
        EXPECT_GE(v->Form()->width(), least.width()) << kind;
        EXPECT_GE(v->Form()->height(), least.height()) << kind;
        EXPECT_GE(v->Form()->TitleEdit()->width(), 3 * v->Form()->LineHeight()) << kind;
        EXPECT_TRUE(scroll->horizontalScrollBar()->maximum() > 0 && scroll->verticalScrollBar()->maximum() > 0) << kind;

        // Larger than the least size of each form, so the form must fill the viewport exactly and
        // grow beyond its minimum.
        v->resize(1400, 1000);
        QApplication::processEvents();
        EXPECT_EQ(v->Form()->size(), scroll->viewport()->size()) << kind;
        EXPECT_GT(v->Form()->width(), least.width()) << kind;
        v->hide();
    }
}

// A deleted picture, a moved note and a note's new colour on an image board
// are each taken back by Ctrl+Z on the board and brought again by
// Ctrl+Shift+Z, as a plot board's deleted card is.
TEST_F(DocumentViewsTest, ABoardsDeletedPictureMovedNoteAndNewColourAreUndone)
{
    CImageBoardData made;
    made.m_nWidth = made.m_nHeight = 884;
    CISImageEx picture;
    picture.Create(40, 30, 24);
    // The order of adding gives the indexes used in the cases: 0 for the picture, 1 for the note.
    // The two lie well apart, so a click in the middle of one cannot hit the other.
    made.AddImageItem(QStringLiteral("mill.png"), picture, 80, 80, 240, 180);
    made.AddNoteItem(QStringLiteral("Ask the miller"), 500, 420, 200, 90);
    const QString path = dir.write(QStringLiteral("Boards/wall.img"), Bytes(made));
    const struct { const char* name; int item; char op; } cases[] = {
        {"deleted picture", 0, 'd'},
        {"moved note", 1, 'm'},
        {"note's colour", 1, 'c'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CImageView> view(CImageView::Open(path, nullptr));
        ASSERT_TRUE(view);
        view->resize(900, 700);
        view->show();
        CImageBoardWnd* canvas = view->Canvas();
        // Paints once before positions are read, because a note's height is fitted while painting
        // and the click aims at the middle of its box.
        canvas->grab();
        CImageBoardData& board = view->ImageDocument().Board();
        ASSERT_EQ(board.GetCount(), 2);
        // Describes the board as text: kind, position and colour of each item, joined by "|". A
        // deletion, a move and a new colour each change it, and a failed comparison shows which
        // item differs.
        const auto state = [&board] {
            QStringList items;
            for (int i = 0; i < board.GetCount(); ++i) {
                const CImageBoardItem& it = *board.GetAt(i);
                items << QStringLiteral("%1 %2,%3 %4").arg(it.m_nKind).arg(it.x).arg(it.y).arg(it.m_crColor, 0, 16);
            }
            return items.join(u'|').toStdString();
        };
        const std::string before = state();
        const QPoint at = board.ItemBox(c.item).center();
        // The click selects the item. The Delete key and the colour command name no item, so they
        // depend on this selection.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(board.m_nSelected, c.item);
        twtest::MessageBoxRecorder yes({tw::ui::IDYES});
        switch (c.op) {
        case 'd': QTest::keyClick(canvas, Qt::Key_Delete); break;
        case 'm':
            // Press, move and release form one drag of 120 to the left and 90 up. A single Ctrl+Z
            // must take it all back.
            QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseMove(canvas, at + QPoint(-120, -90));
            QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, at + QPoint(-120, -90));
            break;
        case 'c': canvas->Canvas().SetItemColor(0x30C030); break;
        }
        const std::string after = state();
        // Makes sure the command did something; otherwise the undo check below would pass without
        // undoing anything.
        ASSERT_NE(after, before);
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(state(), before);
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(state(), after);
    }
}
