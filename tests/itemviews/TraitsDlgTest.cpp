// The "Keywords" dialog on an item list's dictionary: adding and deleting
// entries, "Parent, Word" composition, pictures, the palette and the close
// prompt. Message boxes are answered by the recorder; the graph's clicks are
// given through its public click members.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ItemViewsTestSupport.h"
#include "controls/WordGraph.h"
#include "itemviews/ItemDictionaryEdit.h"
#include "itemviews/TraitsDlg.h"
#include "itemviews/TraitsWnd.h"
#include "support/TextEvents.h"

using namespace tw;
using itemviews_test::entriesOf;

namespace {

// Every test starts with a new list and dialog, as the test framework builds a new fixture for
// each one. The usual order is to fill the dictionary, set wordMode, call open(), and then give
// clicks and typed words. The dialog's handlers are called directly, so most tests need no visible
// window.
class KeywordsDialog : public ::testing::Test {
protected:
    // Copies wordMode and the list pointer into the request, then initializes the dialog on it.
    // The dictionary and wordMode must therefore be set beforehand: the start entry is shown
    // during this call. A non-empty replace text opens the dialog in replace mode.
    void open(const QString& replace = QString())
    {
        TraitsEditRequest r;
        r.list = &list;
        r.replaceText = replace;
        r.replacedColor = 0x204060;
        r.wordMode = wordMode;
        // The dialog calls back here when the owner has to repaint; the counter lets a test see
        // that one delivered word gives one repaint.
        r.repaintOwner = [this] { ++repaints; };
        dlg.SetRequest(r);
        dlg.InitDialog();
    }
    // Stands in for a mouse click: the handler reads the key, color and image from the graph, so
    // all three are set before it runs. A click on a plain word keeps image at -1, while the
    // picture test passes index 0.
    void click(const QString& key, COLORREF color = 0x8080FF, int image = -1)
    {
        dlg.graph()->m_strClickedKey = key;
        dlg.graph()->m_crClicked = color;
        dlg.graph()->m_nClickedImage = image;
        dlg.OnGraphClicked();
    }
    // setText replaces the whole field and raises Qt's textChanged but not textEdited. Tests about
    // the writer's own typing therefore send real key events instead.
    void type(const QString& text) { dlg.wordField()->setText(text); }
    // start entry "features": hair, eyes; "hair": blonde | red, dark
    void physical()
    {
        CDictionary& d = list.Dictionary();
        d.description = "features";
        d.wordStore.AddEntry("features", "hair, eyes", 8, 0, kKindDisplayFirst);
        // Two entries share the head word "hair", so deleting or refusing can be checked against
        // one entry while the other must stay untouched. entriesOf lists them as "blonde", then
        // "red, dark".
        d.wordStore.AddEntry("hair", "red, dark", 4, 0, kKindDisplayFirst);
        d.wordStore.AddEntry("hair", "blonde", 4, 0, kKindDisplayFirst);   // found first
    }

    // Members are destroyed in reverse order, so the dialog goes before the list its request
    // points to, and the folders outlast both.
    itemviews_test::DataFolders folders;
    TraitsItemList list;
    CTraitsDlg dlg;
    int wordMode = 0;
    int repaints = 0;
};

// The first word has no entry to go under, so it becomes a head word and the dictionary's
// description at once. It is stored in lower case: "Hair" typed gives "hair" in both places.
TEST_F(KeywordsDialog, FirstWordOfAnEmptyDictionaryBecomesTheStartEntry)
{
    open();
    EXPECT_EQ(dlg.m_strShownWord, "");
    type("Hair");
    EXPECT_TRUE(dlg.addEntryButton()->isEnabled());
    dlg.OnAddEntry();
    CDictionary& d = list.Dictionary();
    EXPECT_EQ(d.description, "hair");
    DictionaryEntry* e = d.wordStore.FindEntry("hair");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tags[0], kKindDisplayFirst);
    // The value equals the length of the head word, 4 for "hair", as in the entries built by hand,
    // which pass 8 for "features" and 5 for "faces".
    EXPECT_EQ(e->value, 4);
    EXPECT_EQ(e->GetText(), "");
    EXPECT_EQ(dlg.m_strShownWord, "hair");
    // With the new start entry shown and nothing else typed, there is neither a word to add nor
    // one that may be deleted.
    EXPECT_FALSE(dlg.deleteEntryButton()->isEnabled());
    EXPECT_FALSE(dlg.addEntryButton()->isEnabled());
    EXPECT_EQ(dlg.m_bDictionaryChanged, 1);
}

// With "hair" shown, later words go below it and are joined into one entry text, "Blonde, auburn".
// Head words are put in lower case but sub-entries are not, while the comparison for repeats
// ignores case.
TEST_F(KeywordsDialog, SubEntriesKeepTheirCaseAndAreNotRepeated)
{
    open();
    type("Hair");
    dlg.OnAddEntry();
    type("Blonde");
    dlg.OnAddEntry();
    type("auburn");
    dlg.OnAddEntry();
    EXPECT_EQ(entriesOf(list.Dictionary(), "hair"), QStringList{"Blonde, auburn"});
    // The flag is still set from the earlier adds, so it is cleared to show what the next add does
    // by itself.
    dlg.m_bDictionaryChanged = 0;
    type("blonde");
    dlg.OnAddEntry();
    EXPECT_EQ(entriesOf(list.Dictionary(), "hair"), QStringList{"Blonde, auburn"});
    EXPECT_EQ(dlg.m_bDictionaryChanged, 1);   // marked all the same
    dlg.m_bDictionaryChanged = 0;
    type(" HAIR ");                           // the shown word itself: shown again only
    dlg.OnAddEntry();
    EXPECT_EQ(dlg.m_bDictionaryChanged, 0);
    EXPECT_EQ(dlg.wordField()->text(), "hair");
}

// wordMode has to be set before open(), which copies it into the request. The prefix comes from
// the word clicked before: "hair" below "features" stays bare, and "blonde" below "hair" becomes
// "hair, blonde".
TEST_F(KeywordsDialog, ParentWordModeComposesBelowTheStartEntryOnly)
{
    physical();
    wordMode = 1;
    open();
    EXPECT_EQ(dlg.m_strShownWord, "features");
    click("hair");
    EXPECT_EQ(dlg.m_strCurrentWord, "hair");   // directly under the start entry: no prefix
    click("blonde", 0x30C0F0);
    EXPECT_EQ(dlg.m_strCurrentWord, "hair, blonde");
    EXPECT_EQ(dlg.m_crCurrent, 0x30C0F0u);
    // Adds the composed word to the list without ending the dialog, then returns to the start
    // entry, so the next word is composed from the beginning and not below "blonde".
    dlg.OnPlusAdd();
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list.items[0].text, "hair, blonde");
    EXPECT_EQ(list.items[0].color, 0x30C0F0u);
    // kind carries the text color here, chosen by the brightness of the fill: 0x30C0F0 has the
    // channels 30, C0 and F0 and gets black, while the dark 0x202020 in the last test gets white.
    EXPECT_EQ(list.items[0].kind, 0);   // black text on a light fill
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(dlg.m_strShownWord, "features");   // back at the start with an empty history
    EXPECT_EQ(dlg.graph()->m_history, QStringList{"features"});
}

// "blonde" is the single word of its entry, so removing it empties that entry, which goes as a
// whole. The second "hair" entry stays, and so does the word "hair" inside "features".
TEST_F(KeywordsDialog, DeletingALoneSubEntryRemovesOnlyTheEmptiedEntry)
{
    physical();
    open();
    click("hair");
    click("blonde");
    // The recorder has to exist before the handler runs, since the question is asked inside it;
    // the listed answers are used in order.
    twtest::MessageBoxRecorder boxes({ui::IDYES});
    dlg.OnDeleteEntry();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.lastText(), "Do you want to delete the entry: blonde\r\nand all associated sub-entries?");
    EXPECT_EQ(entriesOf(list.Dictionary(), "hair"), QStringList{"red, dark"});
    EXPECT_EQ(dlg.m_strShownWord, "hair");
    EXPECT_EQ(dlg.m_bDictionaryChanged, 1);
    EXPECT_EQ(entriesOf(list.Dictionary(), "features"), QStringList{"hair, eyes"});
}

// Two ways in which a delete must leave the dictionary alone: the question answered with NO, and a
// word that is the start entry. The start entry is recognized without regard to case, as
// "Features" is typed for "features".
TEST_F(KeywordsDialog, DeleteAsksAndRefusesTheStartEntry)
{
    physical();
    open();
    {
        // The block ends this recorder before the next one is made, so lastText() further down can
        // only come from the second part.
        twtest::MessageBoxRecorder boxes({ui::IDNO});
        click("hair");
        click("red");
        dlg.OnDeleteEntry();
        EXPECT_EQ(entriesOf(list.Dictionary(), "hair"), (QStringList{"blonde", "red, dark"}));
        EXPECT_EQ(dlg.m_bDictionaryChanged, 0);
    }
    twtest::MessageBoxRecorder boxes;
    dlg.ShowWord("features");
    type("Features");
    dlg.OnDeleteEntry();
    EXPECT_EQ(boxes.lastText(), "Start Entry cannot be removed");
    EXPECT_NE(list.Dictionary().wordStore.FindEntry("features"), nullptr);
}

// The same picture is added twice and gets two ids. The first is used by the node that is deleted,
// the second by the entry "other", so the test shows that the delete takes the picture with its
// last use and leaves the one still referred to.
TEST_F(KeywordsDialog, DeletingAPictureNodeRemovesTheUnusedPicture)
{
    CDictionary& d = list.Dictionary();
    CISImageEx img;
    itemviews_test::makePicture(img, 20, 10);
    const int id = d.AddImage(img);
    const int kept = d.AddImage(img);
    d.description = "faces";
    d.wordStore.AddEntry("faces", "round", 5, 0, kKindDisplayFirst);
    d.wordStore.AddEntry("faces", "<#IMG:" + std::to_string(id) + ">", 5, 0, kKindImage);
    d.wordStore.AddEntry("other", "<#IMG:" + std::to_string(kept) + ">", 5, 0, kKindImage);
    open();
    // The graph's key has no angle brackets, although the stored text is "<#IMG:n>". The field
    // then shows the key in lower case, and the delete must still find the stored entry from it.
    click(QStringLiteral("#IMG:%1").arg(id), 0xFFFFFF, 0);
    EXPECT_EQ(dlg.wordField()->text(), QStringLiteral("#img:%1").arg(id));
    twtest::MessageBoxRecorder boxes({ui::IDYES});
    dlg.OnDeleteEntry();
    EXPECT_EQ(entriesOf(d, "faces"), QStringList{"round"});
    ASSERT_EQ(d.images.m_entries.size(), 1u);
    EXPECT_EQ(d.images.m_entries[0]->m_nId, kept);
}

// First the size calculation alone, then a real file through the dialog with the same item height
// of 24, and finally a file that is no picture.
TEST_F(KeywordsDialog, DroppedPicturesAreFittedToTheItemHeight)
{
    // The expected sizes fit a box 24 high and 96 wide, four times the height, keeping the
    // proportions. 1000x500 is scaled by 24/500 to 48x24; 100x20 is bound by the width, 20 * 96 /
    // 100 = 19.2, giving 19. Pictures inside the box keep their size, and the slight shrink to
    // 96x19 is not sharpened.
    const struct { int w, h; int nw, nh; bool resize, sharpen; } cases[] = {
        {1000, 500, 48, 24, true, true},
        {50, 10, 50, 10, false, false},
        {60, 24, 60, 24, false, false},
        {100, 20, 96, 19, true, false},
        {1, 40, 0, 0, false, false},
    };
    for (const auto& k : cases) {
        const itemdict::PictureFit fit = itemdict::FitDroppedPicture(k.w, k.h, 24);
        // For an ignored picture the zeros in the table are mere fillers, so its size and flags
        // are not compared.
        if (k.w < 2) {
            EXPECT_TRUE(fit.ignore);
            continue;
        }
        EXPECT_EQ(fit.width, k.nw) << k.w << "x" << k.h;
        EXPECT_EQ(fit.height, k.nh) << k.w << "x" << k.h;
        EXPECT_EQ(fit.resize, k.resize) << k.w << "x" << k.h;
        EXPECT_EQ(fit.sharpen, k.sharpen) << k.w << "x" << k.h;
    }

    list.itemHeight = 24;
    open();
    type("Hair");
    dlg.OnAddEntry();
    QImage big(1000, 500, QImage::Format_ARGB32);
    // The source is half transparent, while the stored copy is expected at 24 bits per pixel,
    // which leaves no room for an alpha channel.
    big.fill(QColor(200, 30, 30, 128));
    const QString path = folders.dir.file("big.png");
    ASSERT_TRUE(big.save(path));
    dlg.AddDroppedPicture(path);
    CDictionary& d = list.Dictionary();
    ASSERT_EQ(d.images.m_entries.size(), 1u);
    const CISImageEx& stored = d.images.m_entries[0]->m_image;
    EXPECT_EQ(stored.Width(), 48u);
    EXPECT_EQ(stored.Height(), 24u);
    EXPECT_EQ(stored.BitsPerPixel(), 24);
    // "hair" was made with an empty text, so finding the picture reference here shows that the
    // picture went below the word being shown.
    const DictionaryEntry* e = d.wordStore.FindEntry("hair");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tags[0], kKindImage);
    EXPECT_EQ(e->GetText(), "<#IMG:" + std::to_string(d.images.m_entries[0]->m_nId) + ">");

    dlg.m_bDictionaryChanged = 0;
    // The name ends in .png but the content cannot be decoded. Such a drop must add no picture and
    // leave the flag clear, or the close prompt would ask about nothing.
    const QString junk = folders.dir.write("junk.png", "not a picture");
    dlg.AddDroppedPicture(junk);
    EXPECT_EQ(d.images.m_entries.size(), 1u);
    EXPECT_EQ(dlg.m_bDictionaryChanged, 0);
}

TEST_F(KeywordsDialog, PaletteSwatchesColourTheWordExceptBlack)
{
    open();
    TraitsItemList* palette = dlg.palette()->List();
    EXPECT_EQ(palette->GetSize(), 28);   // no palette file: the default swatches
    EXPECT_EQ(palette->items[27].color, 0x60178Au);
    // The default swatches have the indexes 0 to 27, so this black one gets index 28. Clicking it
    // must leave the color chosen from swatch 7 in place.
    palette->AddColorSwatch(0x000000, 0);
    dlg.OnPaletteClicked(7);
    EXPECT_EQ(dlg.m_crCurrent, 0x51B1CCu);
    dlg.OnPaletteClicked(28);
    EXPECT_EQ(dlg.m_crCurrent, 0x51B1CCu);

    // A changed palette is saved into the user's Settings folder at the close prompt.
    palette->modified = 1;
    dlg.PromptSaveChanges();
    TraitsItemList reread;
    EXPECT_EQ(reread.LoadFromFile(folders.userFolder("Settings") + "/colors.clr"), 1);
    // 28 default swatches and the black one added above: black is refused as a word color but
    // still saved with the palette.
    EXPECT_EQ(reread.GetSize(), 29);
}

// A word the dictionary's code page cannot hold would be stored as "?"s and
// written so at the close prompt: it is named first, and nothing is stored,
// as a head word or as a sub-entry, so the close has nothing to ask.
TEST_F(KeywordsDialog, AWordTheCodePageCannotHoldIsNamedAndNothingIsStored)
{
    physical();
    // An empty "shown" stands for no word shown, where a typed word becomes a head word. The last
    // case mixes a storable word with one that is not, and "auburn" must not be stored alone.
    const struct { const char* shown; const char* typed; } cases[] = {
        {"", "ἀλήθεια"},                     // a head word
        {"hair", "ἀλήθεια"},                 // a sub-entry of the word shown
        {"hair", "auburn, ἀλήθεια"},         // one word of several refuses them all
    };
    // The same dialog is opened again for each case; the refusals leave the dictionary as
    // physical() built it, so the expected entries stay the same throughout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open();
        if (*c.shown)
            click(QString::fromUtf8(c.shown));
        else
            dlg.ShowWord(QString());
        const int entries = list.Dictionary().GetEntryCount();
        type(QString::fromUtf8(c.typed));
        twtest::MessageBoxRecorder boxes;
        dlg.OnAddEntry();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("ἀλήθεια"))) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("cannot be stored")));
        EXPECT_EQ(list.Dictionary().GetEntryCount(), entries);
        EXPECT_EQ(entriesOf(list.Dictionary(), "hair"), (QStringList{"blonde", "red, dark"}));
        // The Greek word has seven letters, and a lossy conversion would leave one question mark
        // for each, so this is the head word that would turn up if the check came too late.
        EXPECT_EQ(list.Dictionary().wordStore.FindEntry("???????"), nullptr);
        EXPECT_EQ(dlg.m_bDictionaryChanged, 0);
        EXPECT_EQ(dlg.wordField()->text(), QString::fromUtf8(c.typed));   // as typed, to be changed
        // A recorder of its own keeps a question at the close apart from the box that refused the
        // word.
        twtest::MessageBoxRecorder none;
        EXPECT_TRUE(dlg.PromptSaveChanges());
        EXPECT_TRUE(none.requests().empty());
    }
}

TEST_F(KeywordsDialog, ClosePromptSetsTheDiscardFlagFromTheAnswer)
{
    open();
    {
        twtest::MessageBoxRecorder boxes;
        dlg.PromptSaveChanges();
        EXPECT_TRUE(boxes.requests().empty());   // no change, no question
        EXPECT_EQ(dlg.m_bDiscardChanges, 0);
    }
    dlg.m_bDictionaryChanged = 1;
    // The NO answers the direct call below and the YES answers reject(), so the discard flag is
    // first set and then cleared again by the later answer.
    twtest::MessageBoxRecorder boxes({ui::IDNO, ui::IDYES});
    dlg.PromptSaveChanges();
    EXPECT_EQ(dlg.m_bDiscardChanges, 1);
    EXPECT_EQ(boxes.lastText(),
              "You have made changes to the dictionary.\r\nPress YES to save the changes permanently, NO to ignore.");
    dlg.reject();
    EXPECT_EQ(dlg.m_bDiscardChanges, 0);
    const TraitsEditResult r = dlg.Result();
    EXPECT_FALSE(r.accepted);
    // No dictionary file is named in this test, and the change is still reported to the caller,
    // with the discard flag cleared by the YES.
    EXPECT_TRUE(r.dictionaryChanged);
    EXPECT_FALSE(r.discardChanges);
}

// YES at the close prompt writes the list's dictionary before the dialog
// closes: a failed write (the Dictionaries folder is a file) keeps the dialog
// open with the changes, and Cancel goes back to editing; nothing is delivered
// to the cloud until the dialog really closes.
TEST_F(KeywordsDialog, AFailedSaveOrCancelKeepsTheEditorOpen)
{
    // Names the file that YES writes in the user's Dictionaries folder; it is read back at the end
    // of the test.
    list.dictionaryFile = "traits.dcc";
    physical();
    open();
    // The window must really be shown here, because isVisible() is how the test tells a dialog
    // that stayed from one that closed.
    dlg.show();
    type("curly");
    dlg.OnAddEntry();
    ASSERT_EQ(dlg.m_bDictionaryChanged, 1);
    ASSERT_TRUE(QDir(folders.userFolder("Dictionaries")).removeRecursively());
    // The path is spelled out from the root of the temporary folder and must be the one
    // userFolder() gives, which the next line checks; otherwise the save would succeed and the
    // loop would test nothing.
    folders.dir.write("docs/Tamblewick/Dictionaries", "not a folder");
    ASSERT_TRUE(QFileInfo(folders.userFolder("Dictionaries")).isFile());
    // Both ways out, reject() and OnAdd(), must stop at the prompt. Neither Cancel nor a failed
    // write may lose the change, since the next round and the final save still rely on it.
    for (bool viaAdd : {false, true}) {
        {
            twtest::MessageBoxRecorder boxes({ui::IDCANCEL});
            viaAdd ? dlg.OnAdd() : dlg.reject();
            EXPECT_TRUE(dlg.isVisible());
        }
        // YES asks for the save, and OK answers the box that reports its failure, hence at least
        // two requests.
        twtest::MessageBoxRecorder boxes({ui::IDYES, ui::IDOK});
        viaAdd ? dlg.OnAdd() : dlg.reject();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_GE(boxes.requests().size(), 2u) << "the failure is said";
        EXPECT_EQ(list.GetSize(), 0) << "nothing delivered while the dialog stays";
    }
    // Takes the blocking file away without making the folder, so the save that follows has to
    // create it.
    QFile::remove(folders.userFolder("Dictionaries"));
    twtest::MessageBoxRecorder boxes({ui::IDYES});
    dlg.OnAdd();
    EXPECT_FALSE(dlg.isVisible());
    // One item, although OnAdd() ran three times: the two attempts stopped at the prompt added
    // nothing.
    EXPECT_EQ(list.GetSize(), 1);
    const TraitsEditResult r = dlg.Result();
    EXPECT_FALSE(r.dictionaryChanged) << "written already: nothing left for the cloud to save";
    CDictionary saved;
    ASSERT_EQ(saved.Load(folders.userFolder("Dictionaries/traits.dcc")), 1);
    EXPECT_TRUE(saved.wordStore.ContainsWord("curly") || entriesOf(saved, "features").join(",").contains("curly"));
}

// The field, the current word and the color come from the request and not from the start entry.
// The old word is not in the dictionary, so it can be added there but not deleted. The result is
// read from Result(), as the caller replaces the item itself.
TEST_F(KeywordsDialog, ReplaceModeStartsFromTheItemAndDeliversOnReplace)
{
    physical();
    open("old word");
    EXPECT_EQ(dlg.addButton()->text(), "Replace");
    EXPECT_EQ(dlg.m_crCurrent, 0x204060u);
    EXPECT_EQ(dlg.wordField()->text(), "old word");
    EXPECT_EQ(dlg.m_strCurrentWord, "old word");
    EXPECT_TRUE(dlg.addEntryButton()->isEnabled());
    EXPECT_FALSE(dlg.deleteEntryButton()->isEnabled());
    click("eyes", 0x112233);
    dlg.OnAdd();
    const TraitsEditResult r = dlg.Result();
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.word, "eyes");
    EXPECT_EQ(r.color, 0x112233u);
    EXPECT_EQ(list.GetSize(), 0);   // "Replace" appends nothing
}

// The word the dialog puts in its word field (the start entry it opens on, a
// word clicked in the graph, the item it replaces) is its own: the writer's
// first text, typed after a click inside it, pasted, composed or dropped,
// replaces it whole, and "Add" puts that text on the cloud.
TEST_F(KeywordsDialog, TheWritersFirstTextReplacesTheWordTheDialogPutInTheField)
{
    // Each way brings the same text by a different route into the line edit, so the rule cannot
    // depend on key presses alone.
    const struct {
        const char* how;
        std::function<void(QLineEdit*)> bring;
    } ways[] = {
        {"typed", [](QLineEdit* e) { QTest::keyClicks(e, QStringLiteral("stubborn")); }},
        {"typed after a click inside", [](QLineEdit* e) {
             // In a plain line edit a click drops the selection and places the cursor, so the
             // typed text would be inserted into the old word. The dialog must replace the word
             // even then.
             const QPoint middle(e->width() / 4, e->height() / 2);
             QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, middle);
             QTest::keyClicks(e, QStringLiteral("stubborn"));
         }},
        {"pasted", [](QLineEdit* e) {
             QApplication::clipboard()->setText(QStringLiteral("stubborn"));
             QTest::keySequence(e, QKeySequence::Paste);
         }},
        {"input method", [](QLineEdit* e) {
             // Composed text is not part of text() until it is committed, so the old word has to
             // give way across two separate events.
             twtest::composeText(e, QStringLiteral("s"));
             twtest::commitText(e, QStringLiteral("stubborn"));
         }},
        {"dropped", [](QLineEdit* e) { twtest::dropText(e, QStringLiteral("stubborn")); }},
    };
    for (const auto& way : ways) {
        // An empty string runs the case in add mode, "brave" in replace mode. Each round has its
        // own list and dialog, so no earlier typing or selection carries over.
        for (const char* replaced : {"", "brave"}) {
            SCOPED_TRACE(std::string(way.how) + (*replaced ? " in place of an item" : ", added"));
            TraitsItemList own;
            own.Dictionary().description = "traits";
            own.Dictionary().wordStore.AddEntry("traits", "brave, shy", 6, 0, kKindDisplayFirst);
            CTraitsDlg d;
            TraitsEditRequest r;
            r.list = &own;
            r.replaceText = QString::fromLatin1(replaced);
            d.SetRequest(r);
            // Unlike open(), this relies on showing the dialog to fill it: the field already holds
            // its word at the first check.
            d.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
            d.wordField()->setFocus();
            EXPECT_EQ(d.wordField()->text(), *replaced ? replaced : "traits");
            way.bring(d.wordField());
            EXPECT_EQ(d.wordField()->text(), "stubborn");
            EXPECT_EQ(d.m_strCurrentWord, "stubborn");
            // A word clicked in the graph is the dialog's again.
            d.graph()->m_strClickedKey = QStringLiteral("brave");
            d.OnGraphClicked();
            EXPECT_EQ(d.wordField()->text(), "brave");
            // The second round shows that the rule starts anew: the field held the writer's text
            // before the graph click, and the clicked word must again be replaced whole, not added
            // to.
            way.bring(d.wordField());
            EXPECT_EQ(d.wordField()->text(), "stubborn");
            twtest::MessageBoxRecorder none;
            d.OnAdd();
            EXPECT_TRUE(none.requests().empty());
            if (*replaced) {
                EXPECT_EQ(d.Result().word, "stubborn");
            } else {
                ASSERT_EQ(own.GetSize(), 1);
                EXPECT_EQ(own.items[0].text, "stubborn");
            }
        }
    }
}

// A word typed in the word field and not yet added is asked about before
// Escape, "Close" or the close box drops it, as the User Dictionary asks:
// "Add" ("Replace") keeps it as that button does, "Keep editing" keeps the
// dialog, and only "Close without it" lets it go.
TEST_F(KeywordsDialog, AWordTypedAndNotAddedIsAskedAboutBeforeTheDialogCloses)
{
    enum class Way { Escape, CloseButton, CloseBox };
    const struct {
        Way way;
        const char* name;
    } ways[] = {{Way::Escape, "Escape"}, {Way::CloseButton, "Close"}, {Way::CloseBox, "the close box"}};
    // The answers are the standard button ids, but their meaning is set by the box: YES delivers
    // the word, NO drops it and CANCEL returns to the dialog.
    const struct {
        int answer;
        const char* name;
        bool open;          // the dialog stays
        bool kept;          // the word reached the cloud
    } answers[] = {
        {ui::IDCANCEL, "keep editing", true, false},
        {ui::IDYES, "add", false, true},
        {ui::IDNO, "close without it", false, false},
    };
    for (const char* replaced : {"", "brave"}) {
        for (const auto& way : ways) {
            for (const auto& answer : answers) {
                SCOPED_TRACE(std::string(way.name) + ", " + answer.name + (*replaced ? ", replacing" : ""));
                TraitsItemList own;
                own.Dictionary().description = "traits";
                CTraitsDlg d;
                TraitsEditRequest r;
                r.list = &own;
                r.replaceText = QString::fromLatin1(replaced);
                d.SetRequest(r);
                d.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
                d.wordField()->setFocus();
                // Real key events are needed, since the question concerns text the writer typed
                // and not a word the dialog put in the field.
                QTest::keyClicks(d.wordField(), QStringLiteral("stubborn"));
                twtest::MessageBoxRecorder boxes({answer.answer});
                switch (way.way) {
                case Way::Escape: QTest::keyClick(d.wordField(), Qt::Key_Escape); break;
                case Way::CloseButton:
                    // The button is found by its label, so this case depends on the text "Close"
                    // staying as it is.
                    for (QPushButton* b : d.findChildren<QPushButton*>())
                        if (b->text() == "Close")
                            b->click();
                    break;
                case Way::CloseBox: d.close(); break;
                }
                ASSERT_EQ(boxes.requests().size(), 1u);
                EXPECT_TRUE(boxes.lastText().contains("stubborn")) << boxes.lastText().toStdString();
                // value(0) gives an empty string when the box has no button texts, so a missing
                // label fails the comparison and does not read past the list.
                EXPECT_EQ(boxes.requests()[0].buttonTexts.value(0), *replaced ? "Replace" : "Add");
                EXPECT_EQ(d.isVisible(), answer.open);
                EXPECT_EQ(d.wordField()->text(), "stubborn");
                if (*replaced) {
                    // In replace mode nothing is appended to the list, so whether the word was
                    // kept is read from the result: accepted, and with this word.
                    EXPECT_EQ(d.Result().accepted && d.Result().word == "stubborn", answer.kept);
                } else {
                    EXPECT_EQ(own.GetSize(), answer.kept ? 1 : 0);
                    if (answer.kept && own.GetSize() == 1)
                        EXPECT_EQ(own.items[0].text, "stubborn");
                }
            }
        }
    }
}

TEST_F(KeywordsDialog, AddAppendsAPictureItemWithACopyOfThePicture)
{
    CDictionary& d = list.Dictionary();
    CISImageEx img;
    itemviews_test::makePicture(img, 200, 50);
    d.AddImage(img);
    list.itemHeight = 20;
    open();
    // The word, picture and color are set directly in place of a graph click. The index refers to
    // the dictionary's pictures, where the one added above is the first.
    dlg.m_strCurrentWord = "sky";
    dlg.m_nPictureIndex = 0;
    dlg.m_crCurrent = 0x202020;
    dlg.OnAdd();
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_GT(list.items[0].imageId, 0);
    EXPECT_EQ(list.items[0].kind, 0xFFFFFF);   // white text on a dark fill
    ASSERT_EQ(list.images.m_entries.size(), 1u);
    // The item's copy is held by the list's own pictures and fitted to its height: 200x50 is
    // scaled by 20/50 to 80x20, which meets both limits exactly.
    EXPECT_LE(list.images.m_entries[0]->m_image.Width(), 80u);
    EXPECT_LE(list.images.m_entries[0]->m_image.Height(), 20u);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

} // namespace
