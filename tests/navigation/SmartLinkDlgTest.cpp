// The "Smart Link" dialog on a plot board card's list over the fixture
// project: typed tags, linked documents, the palette and its file, and
// removing everything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "itemviews/ItemViewHooks.h"
#include "platform/FileIO.h"
#include "support/FailingReads.h"
#include "navigation/SmartLink2Dlg.h"
#include "navigation/SmartTagRules.h"
#include "TagDialogsEnv.h"

namespace {

// Drives a CSmartLink2Dlg with simulated clicks and keystrokes and checks what ends up in card,
// the list the dialog edits in place. SetUp builds the dialog once per test, and a test may call
// Open again to get a second one over the same card and the same files on disk. A document, an add
// box or typed text puts items into the card; m_CurrentIndex says which of them the name edit and
// the palette then change, with -1 for none. The last test leaves the fixture aside and goes
// through EditCardLinks, where the dialog runs modally.
class SmartLinkDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        Open();
    }
    // The assignment replaces an earlier dialog, while env, host and card stay, so a second call
    // shows what a newly opened dialog reads from disk. The list and the index are set before
    // OnInitDialog so that initialisation already works on this card with nothing selected.
    void Open()
    {
        dlg = std::make_unique<CSmartLink2Dlg>();
        dlg->m_LinkList = &card;
        dlg->m_CurrentIndex = -1;
        dlg->OnInitDialog();
        dlg->resize(900, 560);
        dlg->show();
        drainEvents();
    }

    // The palette's add box, with the colour dialog answering colour.
    void addColour(tw::COLORREF colour)
    {
        tw::itemviews::Hooks hooks;
        hooks.pickColor = [colour](QWidget*, tw::COLORREF& c) {
            c = colour;
            return true;
        };
        // The hook has to be in place before the click, because the click is what asks for a
        // colour. The earlier hooks go back afterwards so that no later colour request gets this
        // answer.
        const tw::itemviews::Hooks old = tw::itemviews::setHooks(hooks);
        clickAddBox(dlg->ColorCloud());
        tw::itemviews::setHooks(old);
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // dialog goes before the card and the host it works on, and scoped goes before the host it
    // points to.
    NavTestEnv env;
    TagHost host;
    ScopedProjectHost scoped{&host};
    TraitsItemList card;   // the card's links and tags
    std::unique_ptr<CSmartLink2Dlg> dlg;
};

TEST_F(SmartLinkDlg, TypingOnAnEmptyCardMakesAPlainTagAndRenamesIt)
{
    EXPECT_TRUE(dlg->NameEdit()->isEnabled());
    QTest::keyClicks(dlg->NameEdit(), "H");
    ASSERT_EQ(card.GetSize(), 1);
    const TraitsItem& tag = card.items[0];
    EXPECT_EQ(tag.text, "H");
    EXPECT_EQ(tag.color, 0xF8E1CFu);
    EXPECT_EQ(tag.linkId, 0);
    EXPECT_EQ(tag.kind, 0);
    EXPECT_EQ(dlg->m_CurrentIndex, 0);
    // The first key made item 0 and selected it, so these keys go on in the same tag (He, Her,
    // Hero) and the card still holds one item.
    QTest::keyClicks(dlg->NameEdit(), "ero");
    EXPECT_EQ(textsOf(card), QStringList({"Hero"}));
    EXPECT_EQ(dlg->LinksCloud()->m_nSelected, 0);
}

TEST_F(SmartLinkDlg, TheDocumentsAreOfferedByKindWithTheManuscriptTabFirst)
{
    const tw::CTraitsMultiWnd* docs = dlg->DocumentsCloud();
    int key = -1;
    ASSERT_TRUE(docs->ActiveKey(key));
    EXPECT_EQ(key, 2);
    // The list holds items of several kinds at once although a single tab is active. They come in
    // name order, except for the general item of kind 500, which closes the list.
    EXPECT_EQ(textsOf(*docs->List()),
              QStringList({"Anna", "Berlin", "Chapter One", "Chapter Two", "Loose ends", "Mood", "Non Linked Item"}));
    EXPECT_EQ(docs->List()->items.back().kind, 500);
    ASSERT_EQ(docs->m_arrTabs.size(), 11u);
    EXPECT_EQ(docs->m_arrTabs[9].caption, "User Tags");
}

TEST_F(SmartLinkDlg, ADocumentClickedTwiceStaysOneRefreshedItem)
{
    // This item shares the document's name but has a colour of its own. The first click must find
    // it by that name and refresh it instead of appending a second Anna.
    TraitsItem stale;
    stale.text = "Anna";
    stale.color = 0x123456;
    card.AppendItem(&stale);
    clickItem(dlg->DocumentsCloud(), 6, "Anna");
    clickItem(dlg->DocumentsCloud(), 6, "Anna");
    ASSERT_EQ(textsOf(card), QStringList({"Anna"}));
    const TraitsItem& anna = card.items[0];
    EXPECT_EQ(anna.color, 0xD7C2A5u);
    EXPECT_EQ(anna.kind, 6);
    EXPECT_EQ(anna.colorTag, 3);
    EXPECT_EQ(anna.linkId, host.LinkKeyOf("Anna"));
    EXPECT_EQ(anna.extra2, 1);
    EXPECT_EQ(dlg->m_CurrentIndex, 0);

    // The general item and a user tag come as plain tags.
    clickItem(dlg->DocumentsCloud(), 500, "Non Linked Item");
    clickItem(dlg->DocumentsCloud(), 0, "Mood");
    EXPECT_EQ(textsOf(card), QStringList({"Anna", "Non Linked Item", "Mood"}));
    // In the documents cloud this item has kind 500; on the card it must have kind 0 and no link.
    EXPECT_EQ(card.items[1].linkId, 0);
    EXPECT_EQ(card.items[1].kind, 0);
}

TEST_F(SmartLinkDlg, LinkedDocumentsLockTheNameAndAColourTagLocksThePalette)
{
    const struct { int kind; const char* text; bool nameEnabled, paletteEnabled; } cases[] = {
        {6, "Anna", false, false},     // colour tag 3
        {12, "Berlin", false, true},   // no colour tag
        {0, "Mood", true, true},       // a plain tag
    };
    for (const auto& c : cases) {
        // Each click also adds the item to the card, so after the loop Anna is at 0, Berlin at 1
        // and Mood at 2. The clicks by index below rely on that order.
        clickItem(dlg->DocumentsCloud(), c.kind, c.text);
        EXPECT_EQ(dlg->NameEdit()->text(), c.text);
        EXPECT_EQ(dlg->NameEdit()->isEnabled(), c.nameEnabled) << c.text;
        EXPECT_EQ(dlg->ColorCloud()->isEnabled(), c.paletteEnabled) << c.text;
        EXPECT_EQ(dlg->ColorCloud()->m_strNotice.isEmpty(), c.paletteEnabled) << c.text;
    }
    clickItem(dlg->LinksCloud(), 0);   // back to Anna in the card
    EXPECT_EQ(dlg->ColorCloud()->m_strNotice, "Set by the linked item's Color Tag");
    EXPECT_EQ(dlg->ColorCloud()->m_crNotice, 0xD7C2A5u);

    // Berlin has no colour tag: a swatch recolours the link.
    clickItem(dlg->LinksCloud(), 1);
    clickItem(dlg->ColorCloud(), 2);
    EXPECT_EQ(card.items[1].color, kPaletteColors5[2]);
    EXPECT_EQ(card.items[1].linkId, host.LinkKeyOf("Berlin"));
}

TEST_F(SmartLinkDlg, ASwatchWithNothingSelectedOnlyChangesTheWorkingColour)
{
    clickItem(dlg->ColorCloud(), 1);
    EXPECT_EQ(card.GetSize(), 0);
    EXPECT_EQ(dlg->m_Current.color, kPaletteColors5[1]);
    QTest::keyClicks(dlg->NameEdit(), "Rain");
    ASSERT_EQ(card.GetSize(), 1);
    // The new tag starts with the default colour, not with the swatch clicked before it.
    EXPECT_EQ(card.items[0].color, 0xF8E1CFu);
}

TEST_F(SmartLinkDlg, WithoutAPaletteFileSixSwatchesAndAnAddedOneIsSaved)
{
    const TraitsItemList& palette = dlg->Palette();
    ASSERT_EQ(palette.GetSize(), 6);
    const uint32_t expected[] = {0xC9F0F7, 0xC9CAF7, 0xF7C9E4, 0xF7CDC9, 0xEFF7C9, 0xFFFFFF};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(palette.items[size_t(i)].color, expected[i]);
        // A swatch carries its colour in kind as well as in color.
        EXPECT_EQ(uint32_t(palette.items[size_t(i)].kind), expected[i]);
    }
    const QString file = env.dir.file("Documents/Tamblewick/Settings/timecolors.clr");
    // Showing the default swatches writes nothing; the file first appears when a colour is added.
    EXPECT_FALSE(QFile::exists(file));

    addColour(0x336699);
    ASSERT_TRUE(QFile::exists(file));

    Open();
    ASSERT_EQ(dlg->Palette().GetSize(), 7);
    EXPECT_EQ(dlg->Palette().items.back().color, 0x336699u);
}

// A palette file that cannot be read (a failing disk) leaves the dialog with
// the default swatches; once the file reads again (another window read it),
// a colour added here is saved beside the writer's own colours in the file,
// not with the stand-in defaults over them.
TEST_F(SmartLinkDlg, AColourAddedOverAPaletteThatCouldNotBeReadKeepsTheWritersColours)
{
    const QString file = env.dir.file("Documents/Tamblewick/Settings/timecolors.clr");
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        TraitsItemList mine;
        mine.AddColorSwatch(0x112233, 0x112233);
        mine.AddColorSwatch(0x445566, 0x445566);
        ASSERT_EQ(mine.SaveToFile(file), 1);
    }
    twtest::MessageBoxRecorder boxes;
    {
        // Reads fail only while this object lives, so the dialog opens without the file's colours
        // and later reads succeed again.
        const twtest::FailingReads failing(file);
        Open();
    }
    tw::sayUnreadFiles();
    ASSERT_EQ(dlg->Palette().GetSize(), 6);   // the defaults stand in
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains("timecolors.clr")) << boxes.lastText().toStdString();
    std::string whole;
    // This successful read plays the part of the other window, and has to come before the colour
    // is added.
    ASSERT_TRUE(tw::readWholeFile(file, whole));

    addColour(0x336699);

    TraitsItemList back;
    ASSERT_EQ(back.LoadFromFile(file), 1);
    std::vector<uint32_t> colors;
    for (const TraitsItem& item : back.items)
        colors.push_back(item.color);
    EXPECT_EQ(colors, (std::vector<uint32_t>{0x112233, 0x445566, 0x336699}));
}

TEST_F(SmartLinkDlg, RemoveAllEmptiesTheCardAndStartsAfresh)
{
    clickItem(dlg->DocumentsCloud(), 12, "Berlin");
    QTest::keyClicks(dlg->NameEdit(), "x");   // locked: Berlin is linked
    clickAddBox(dlg->LinksCloud());
    EXPECT_EQ(textsOf(card), QStringList({"Berlin", "New Tag"}));

    QPushButton* removeAll = nullptr;
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == "Remove all Links and tags")
            removeAll = b;
    ASSERT_NE(removeAll, nullptr);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});   // the default: both stay
        removeAll->click();
        EXPECT_EQ(textsOf(card), QStringList({"Berlin", "New Tag"}));
    }
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
    removeAll->click();
    EXPECT_EQ(card.GetSize(), 0);
    EXPECT_EQ(dlg->m_CurrentIndex, -1);
    EXPECT_TRUE(dlg->NameEdit()->text().isEmpty());
    // With the index back at -1, the first key makes a new tag and the other two rename it.
    QTest::keyClicks(dlg->NameEdit(), "Fog");
    EXPECT_EQ(textsOf(card), QStringList({"Fog"}));
}

// The name the add box gives a tag ("New Tag") gives way whole to the
// writer's first text, typed after a click in its middle or pasted.
TEST_F(SmartLinkDlg, TheNameTheAddBoxGivesGivesWayWholeToTheWritersFirstText)
{
    enum Way { AtOnce, Typed, Pasted };
    for (Way way : {AtOnce, Typed, Pasted}) {
        SCOPED_TRACE(way == AtOnce ? "typed at once after the add box, where the keys are"
                     : way == Pasted ? "pasted" : "typed after a click in its middle");
        const bool paste = way == Pasted;
        card.RemoveAll();
        clickAddBox(dlg->LinksCloud());
        ASSERT_EQ(dlg->NameEdit()->text(), "New Tag");
        QLineEdit* e = dlg->NameEdit();
        if (way == AtOnce) {
            ASSERT_NE(dlg->focusWidget(), nullptr);
            // The keys go to whichever widget has the focus, so this also checks that the add box
            // moves it to the name edit.
            QTest::keyClicks(dlg->focusWidget(), QStringLiteral("Anna"));
        } else {
            // An eighth of the width puts the cursor inside the text, where an ordinary insertion
            // would split "New Tag" around the typed letters.
            QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() / 8, e->height() / 2));
            if (paste) {
                QApplication::clipboard()->setText(QStringLiteral("Anna"));
                QTest::keySequence(e, QKeySequence::Paste);
            } else {
                QTest::keyClicks(e, QStringLiteral("Anna"));
            }
        }
        // Only the first key may replace the given name; the following ones must append, or just
        // the last letter would remain.
        EXPECT_EQ(e->text(), "Anna");
        EXPECT_EQ(textsOf(card), QStringList({"Anna"}));
    }
}

TEST(SmartLinkRun, TheCardKeepsWhatTheDialogLeftAfterClose)
{
    twtest::ensureApp();
    NavTestEnv env;
    TagHost host;
    ScopedProjectHost scoped(&host);
    // Removing them all asks first; the default keeps them.
    for (const int answer : {int(tw::ui::IDNO), int(tw::ui::IDYES)}) {
        TraitsItemList card;
        card.AddItem("Old", 0xFFFFFF, 0, 0, 0);
        twtest::MessageBoxRecorder boxes({answer});
        // The timer is set before EditCardLinks because that call blocks in its modal loop, and
        // the lambda runs inside that loop.
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<CSmartLink2Dlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->OnRemoveAll();
            QTest::keyClick(dlg, Qt::Key_Return);   // "Close" is the default button
        });
        EditCardLinks(nullptr, &card);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.requests().back().type & tw::ui::MB_DEFBUTTON2);
        // No leaves "Old" in the card, so one item remains; Yes leaves none. Closing the dialog
        // changes neither result.
        EXPECT_EQ(card.GetSize(), answer == tw::ui::IDYES ? 0 : 1);
    }
}

} // namespace
