// The "Custom Keyword Highlighting" dialog and its "Customize" dialog on a
// project's keyword list.
#include <functional>
#include <memory>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/DrawHelpers.h"
#include "controls/TitleControls.h"
#include "controls/WaitUntil.h"
#include "core/UserDiffData.h"
#include "editor/CSettingsKWCustDlg.h"
#include "editor/CSettingsKWdlg.h"
#include "editor/CSpellExceptions.h"
#include "project/UserKeywordList.h"
#include "support/TestSupport.h"

namespace {

// The dialog on a fresh default list, with the user's folders in a temporary
// place and the "Customize" dialog answered by the test.
class KeywordDialog : public ::testing::Test {
protected:
    // The list pointer has to be set before OnInitDialog, which fills the word fields from it. A
    // test that changes the list afterwards must call OnInitDialog again or build its own dialog
    // to see the change in the fields.
    KeywordDialog()
    {
        twtest::ensureApp();
        CUserDiffData::SetDocumentsRootForTesting(documents.path());
        // Label and description come in by reference. The hook notes the label it was handed
        // before overwriting it, and it overwrites both even when it answers false, so a caller
        // that ignored the answer would store the new texts and fail the cancel check.
        CSettingsKWCustDlg::SetHook([this](QWidget*, QString& label, QString& description) {
            asked.push_back(label);
            label = newLabel;
            description = QStringLiteral("People of the book");
            return customizeAnswer;
        });
        dlg.m_KeywordList = &list;
        dlg.OnInitDialog();
    }
    // The hook and the documents root are static and outlive this fixture. The hook captures this,
    // so it must be cleared before the members go; the root must not keep naming a temporary
    // folder of a finished test.
    ~KeywordDialog() override
    {
        CSettingsKWCustDlg::SetHook({});
        CUserDiffData::SetDocumentsRootForTesting(QString());
    }
    // Changes the field only; the list keeps its old words until accept() stores them.
    void type(int category, const QString& text) { dlg.WordField(category)->setPlainText(text); }
    QString defaultPath() const { return documents.file(QStringLiteral("Tamblewick/Settings/default.kwd")); }

    twtest::TempDir documents;
    UserKeywordList list;
    // Declared after list, so it is destroyed first and its m_KeywordList pointer stays valid for
    // its whole life.
    CSettingsKWdlg dlg;
    // Labels passed to the hook, in call order; the size is the number of times "Customize" was
    // asked for.
    QStringList asked;
    QString newLabel = QStringLiteral("Names");
    // What the hook returns: true stands for OK, false for Cancel.
    bool customizeAnswer = true;
};

TEST_F(KeywordDialog, OkStoresLinesAndCommasAlikeCountingEqualCapitalsOnce)
{
    // Line breaks and commas both separate words, blanks around a word are dropped, and the result
    // is sorted and joined with ", ". So "pear\n  apple \nfig" splits into pear, apple and fig and
    // is stored as "apple, fig, pear", while ",, \n" holds separators and blanks only and stores
    // nothing.
    const struct {
        int category;
        const char* typed;
        const char* stored;
    } cases[] = {
        {0, "pear\n  apple \nfig", "apple, fig, pear"},
        {1, "pear, apple ,fig", "apple, fig, pear"},
        {2, "Anna, Anna\nAnna", "Anna"},
        {3, "", ""},
        {4, ",, \n", ""},
    };
    // Each row uses its own category, so a single accept() stores them all and no row overwrites
    // another.
    for (const auto& c : cases)
        type(c.category, QString::fromUtf8(c.typed));
    // The counterpart to row 2: three times "Anna" counts as one word, but "Bo" and "bo" differ in
    // capitals and count as two.
    type(5, QStringLiteral("Bo, bo"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    for (const auto& c : cases)
        EXPECT_EQ(list.GetCategoryWordsText(c.category), QString::fromUtf8(c.stored)) << c.typed;
    // Other capitals are another word.
    EXPECT_EQ(list.GetCategory(5)->words.GetSize(), 2);
}

// A word with letters the 8-bit code page lacks would be stored with "?" for
// them: OK names every such word, stores nothing of any field and keeps the
// dialog open with the words as typed; letters the code page has pass.
TEST_F(KeywordDialog, OkNamesWordsTheListCannotHoldAndStoresNothing)
{
    // Seeds a word that is already stored, so that a refused OK can be told from one that stored
    // part of the fields. The fixture filled the fields before this, hence the second
    // OnInitDialog.
    list.SetCategoryWords(0, QStringLiteral("kept"));
    dlg.OnInitDialog();
    type(0, QString::fromUtf8("Kraków, Łódź\nkept"));
    // "Łódź" stands in two fields on purpose: the message gathers the words of all fields and has
    // to name it once. "Kraków" and "Søren" have letters outside ASCII that the code page does
    // hold, so they must not be named.
    type(3, QString::fromUtf8("Søren, Dvořák, Łódź"));
    {
        twtest::MessageBoxRecorder boxes;
        dlg.accept();
        ASSERT_EQ(boxes.requests().size(), 1u);
        const QString said = boxes.lastText();
        EXPECT_TRUE(said.contains(QString::fromUtf8("Łódź"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8("Dvořák"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QString::fromUtf8("Kraków"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QString::fromUtf8("Søren"))) << said.toStdString();
        EXPECT_EQ(said.count(QString::fromUtf8("Łódź")), 1);
    }
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // All or nothing: "Kraków" and "Søren" could have been stored by themselves, yet category 0
    // keeps its old word and category 3 stays empty.
    EXPECT_EQ(list.GetCategoryWordsText(0), "kept");
    EXPECT_EQ(list.GetCategoryWordsText(3), "");
    // The typed text stays exactly as it was, line break included, not in the sorted comma form
    // the list would give.
    EXPECT_EQ(dlg.WordField(0)->toPlainText(), QString::fromUtf8("Kraków, Łódź\nkept"));

    type(0, QString::fromUtf8("Kraków\nkept"));
    type(3, QString::fromUtf8("Søren"));
    twtest::MessageBoxRecorder none;
    dlg.accept();
    EXPECT_TRUE(none.requests().empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The order ignores capitals: "kept" comes before "Kraków" because e sorts before r. Compared
    // by character code, the capital K would come first.
    EXPECT_EQ(list.GetCategoryWordsText(0), QString::fromUtf8("kept, Kraków"));
    EXPECT_EQ(list.GetCategoryWordsText(3), QString::fromUtf8("Søren"));
    // The list itself never takes such a word, whoever gives it.
    EXPECT_FALSE(list.SetCategoryWords(3, QString::fromUtf8("Łódź")));
    // One word that cannot be held refuses the whole text: "Søren" is not taken either, so the
    // exceptions stay at size 0. In the same way the refused call above leaves the category with
    // its earlier "Søren".
    EXPECT_FALSE(list.SetSpellingExceptions(QString::fromUtf8("Łódź, Søren")));
    EXPECT_EQ(list.GetCategoryWordsText(3), QString::fromUtf8("Søren"));
    EXPECT_EQ(list.SpellingExceptions().GetSize(), 0);
}

// The spelling exceptions alike, both for "Add" and for OK.
TEST(SpellExceptionsDialog, WordsTheListCannotHoldAreNamedAndNotStored)
{
    twtest::ensureApp();
    CSpellExceptions dlg;
    dlg.m_Exceptions = QStringLiteral("beta");
    dlg.m_Word = QString::fromUtf8("Łódź");
    {
        twtest::MessageBoxRecorder boxes;
        dlg.OnAdd();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8("Łódź")));
        // The message does not speak of another list.
        EXPECT_FALSE(boxes.lastText().contains(QStringLiteral("keyword"))) << boxes.lastText().toStdString();
    }
    EXPECT_EQ(dlg.listEdit()->toPlainText(), "beta");
    // Typed straight into the list box, this word never passes through OnAdd, so accept() has to
    // check the list by itself.
    dlg.listEdit()->setPlainText(QString::fromUtf8("beta, Gdańsk"));
    {
        twtest::MessageBoxRecorder boxes;
        dlg.accept();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8("Gdańsk")));
        EXPECT_FALSE(boxes.lastText().contains(QStringLiteral("keyword"))) << boxes.lastText().toStdString();
    }
    EXPECT_NE(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.listEdit()->toPlainText(), QString::fromUtf8("beta, Gdańsk"));
}

TEST_F(KeywordDialog, SaveAsDefaultWritesTheListWithoutUnconfirmedWords)
{
    list.SetCategoryWords(0, QStringLiteral("old"));
    // The fixture's dialog was filled before "old" was set, so a second dialog on the same list is
    // needed to show it.
    CSettingsKWdlg fresh;
    fresh.m_KeywordList = &list;
    fresh.OnInitDialog();
    EXPECT_EQ(fresh.WordField(0)->toPlainText(), "old");
    // Typed but not confirmed with OK: the list still holds "old", and the saved file must follow
    // the list, not the field.
    fresh.WordField(0)->setPlainText(QStringLiteral("new"));
    {
        twtest::MessageBoxRecorder boxes;
        fresh.findChild<QPushButton*>(QStringLiteral("SaveAsDefault"))->click();
        EXPECT_EQ(boxes.lastText(), "Saved as default for every new project");
    }
    // Read back into a separate list, so the check covers what is on disk and not what is in
    // memory.
    UserKeywordList saved;
    ASSERT_EQ(saved.LoadFromFile(defaultPath()), 1);
    EXPECT_EQ(saved.GetCategoryWordsText(0), "old");
    EXPECT_TRUE(fresh.isVisible() || !fresh.result());   // the dialog stays open
}

TEST_F(KeywordDialog, AFailedSaveIsReportedNotConfirmed)
{
    // mkpath also makes the parent folders, so the save fails only because its file name is taken
    // by a folder, not because the path is missing.
    QDir().mkpath(defaultPath());   // a folder where the file should go
    twtest::MessageBoxRecorder boxes;
    dlg.OnSaveAsDefault();
    // Exactly one message: the failure must not be followed by the confirmation of a successful
    // save.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith("The default set for new projects could not be saved"))
        << boxes.lastText().toStdString();
}

TEST_F(KeywordDialog, BannerClickCustomizesItsOwnCategoryAndCancelKeepsTheLabel)
{
    dlg.show();
    tw::CTitleWnd* banner = dlg.Banner(5);
    QTest::mouseClick(banner, Qt::LeftButton);
    // Waited for instead of checked at once, so the test also holds if the dialog is opened only
    // after the click has returned.
    TW_WAIT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Green");
    // The new name and description are in the list without OK having been pressed in the keyword
    // dialog.
    EXPECT_EQ(list.GetCategory(5)->name, "Names");
    EXPECT_EQ(list.GetCategory(5)->description, "People of the book");
    EXPECT_EQ(banner->title, "Names");
    EXPECT_EQ(dlg.Banner(4)->title, "Red");

    // The hook still writes "Other" into the label here; only its false answer tells the dialog to
    // leave category 1 alone.
    customizeAnswer = false;   // a cancelled "Customize" changes nothing
    newLabel = QStringLiteral("Other");
    dlg.CustomizeLabel(1);
    EXPECT_EQ(list.GetCategory(1)->name, "Reconsider");

    dlg.WordField(5)->setPlainText(QStringLiteral("dropped"));
    // IDNO is "Discard them": the typed word is dropped, but the name given through "Customize"
    // was stored at that time and survives the discard.
    twtest::MessageBoxRecorder discard({tw::ui::IDNO});
    dlg.reject();
    EXPECT_EQ(discard.requests().size(), 1u);
    EXPECT_EQ(list.GetCategory(5)->name, "Names");
    EXPECT_EQ(list.GetCategoryWordsText(5), "");
}

TEST_F(KeywordDialog, BannersAndFieldsShowTheCategoryColours)
{
    const tw::COLORREF face = tw::fromQColor(dlg.palette().color(QPalette::Active, QPalette::Button));
    // Mixes channel by channel: x is the share of a, the rest is b, the fraction is cut off and
    // the result is capped at 255. A channel of 101 over white with x = 0.2 gives 20.2 + 204 =
    // 224.2, so 224. The cut must match the dialog's, as the colours are compared exactly.
    const auto blend = [](tw::COLORREF a, tw::COLORREF b, double x) {
        const auto ch = [&](int ca, int cb) { return std::min(255, int(x * ca + (1 - x) * cb)); };
        return tw::RGB(ch(tw::GetRValue(a), tw::GetRValue(b)), ch(tw::GetGValue(a), tw::GetGValue(b)),
                       ch(tw::GetBValue(a), tw::GetBValue(b)));
    };
    // The first two categories are marked by an underline in the plain category colour, and their
    // fields stay white.
    for (int i : {0, 1}) {
        EXPECT_EQ(dlg.Banner(i)->underline, 1);
        EXPECT_EQ(dlg.Banner(i)->underlineColor, list.GetCategory(i)->colour);
        EXPECT_EQ(dlg.FieldColor(i), 0xFFFFFFu);
    }
    for (int i = 2; i < 8; ++i) {
        // Two steps: the banner box is 40 % category colour over the button face, and the field is
        // 20 % of that box over white. The field thus carries only 8 % of the category colour;
        // mixing it from the category colour directly would give another value.
        const tw::COLORREF box = blend(list.GetCategory(i)->colour, face, 0.4);
        EXPECT_EQ(dlg.Banner(i)->highlight, 1) << i;
        EXPECT_EQ(dlg.Banner(i)->highlightColor, box) << i;
        EXPECT_EQ(dlg.FieldColor(i), blend(box, 0xFFFFFF, 0.2)) << i;
        EXPECT_EQ(dlg.Banner(i)->background, face);
    }
    EXPECT_EQ(dlg.Banner(6)->title, "Blue");
    EXPECT_EQ(dlg.Banner(6)->subtitle, "Words will be highlited in blue");
}

TEST(KeywordDialogShort, AListWithFewerCategoriesLeavesTheRestEmpty)
{
    twtest::ensureApp();
    UserKeywordList list;
    // A new list already has its default categories; they go first so that the one added below is
    // the only one.
    list.RemoveAll();
    list.AddCategory(0, QStringLiteral("Only"), QStringLiteral("one"), 0x0000FF);
    CSettingsKWdlg dlg;
    dlg.m_KeywordList = &list;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.Banner(0)->title, "Only");
    EXPECT_EQ(dlg.Banner(3)->title, "");
    // Text in a field without a category has nowhere to go: accept() must neither store it nor add
    // a category for it.
    dlg.WordField(3)->setPlainText(QStringLiteral("ignored"));
    dlg.CustomizeLabel(3);   // no category: nothing opens
    dlg.accept();
    EXPECT_EQ(list.GetCategoryCount(), 1);
}

} // namespace

// Cancel, Escape and the close box of the keyword, label and spelling
// exception dialogs ask before typed changes go: "Keep the changes" stores
// them as OK does, "Discard them" drops them, "Keep editing" leaves the dialog
// open; with nothing typed they close without a question.
TEST(EditorDialogs, ClosingAsksBeforeTypedChangesGo)
{
    twtest::ensureApp();
    // Shared by the runs of the keyword case, whose functions capture it by reference; it is
    // declared before the cases and so outlives their dialogs.
    UserKeywordList list;
    // make builds a dialog with its starting data, type makes one unsaved change, and kept tells
    // after closing whether that change was stored. The casts in type and kept rely on being given
    // the dialog of their own row's make.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<void(QDialog&)> type;
        std::function<bool(QDialog&)> kept;
    } cases[] = {
        {"keywords",
         [&] {
             auto d = std::make_unique<CSettingsKWdlg>();
             d->m_KeywordList = &list;
             d->OnInitDialog();
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [](QDialog& d) { static_cast<CSettingsKWdlg&>(d).WordField(0)->setPlainText(QStringLiteral("harbour")); },
         [&](QDialog&) { return list.GetCategoryWordsText(0).contains(QStringLiteral("harbour")); }},
        {"label",
         [] {
             // Field and member are both set to "Green" by hand, so the dialog starts with no
             // difference between them and closing it untouched asks nothing.
             auto d = std::make_unique<CSettingsKWCustDlg>();
             d->m_strLabel = QStringLiteral("Green");
             d->findChild<QLineEdit*>(QStringLiteral("Label"))->setText(d->m_strLabel);
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [](QDialog& d) { d.findChild<QLineEdit*>(QStringLiteral("Label"))->setText(QStringLiteral("Names")); },
         [](QDialog& d) { return static_cast<CSettingsKWCustDlg&>(d).m_strLabel == QStringLiteral("Names"); }},
        {"spelling exceptions",
         [] {
             auto d = std::make_unique<CSpellExceptions>();
             d->m_Exceptions = QStringLiteral("beta");
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [](QDialog& d) { static_cast<CSpellExceptions&>(d).listEdit()->setPlainText(QStringLiteral("beta, Zeta")); },
         [](QDialog& d) { return static_cast<CSpellExceptions&>(d).m_Exceptions == QStringLiteral("beta, Zeta"); }},
        // A word typed over the one given and not added: kept, it is added.
        {"spelling exceptions, a word not added",
         [] {
             // The word box starts with "teh" and gets "zorblax" typed over it. Keeping the
             // changes must add the typed word only, giving "beta, zorblax" without "teh".
             auto d = std::make_unique<CSpellExceptions>();
             d->m_Word = QStringLiteral("teh");
             d->m_Exceptions = QStringLiteral("beta");
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [](QDialog& d) { static_cast<CSpellExceptions&>(d).wordEdit()->setText(QStringLiteral("zorblax")); },
         [](QDialog& d) { return static_cast<CSpellExceptions&>(d).m_Exceptions == QStringLiteral("beta, zorblax"); }},
    };
    // The three ways out: the Cancel button, found by its text without the & of its shortcut, the
    // Escape key, and closing the window. All must lead to the same question.
    const std::function<void(QDialog&)> closePaths[] = {
        [](QDialog& d) {
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text().remove(u'&') == QStringLiteral("Cancel"))
                    b->click();
        },
        [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](QDialog& d) { d.close(); },
    };
    for (const Case& c : cases) {
        for (size_t path = 0; path < std::size(closePaths); ++path) {
            SCOPED_TRACE(std::string(c.name) + ", close path " + std::to_string(path));
            {
                auto d = c.make();
                d->show();
                twtest::MessageBoxRecorder none;
                closePaths[path](*d);   // nothing typed: closes at once
                EXPECT_TRUE(none.requests().empty());
                EXPECT_FALSE(d->isVisible());
            }
            for (const int answer : {tw::ui::IDCANCEL, tw::ui::IDNO, tw::ui::IDYES}) {
                // An earlier Yes leaves "harbour" in the shared list. Without this reset, typing
                // it again would be no change, and kept would report true even after a discard.
                list.SetCategoryWords(0, QString());
                auto d = c.make();
                d->show();
                c.type(*d);
                twtest::MessageBoxRecorder boxes({answer});
                closePaths[path](*d);
                ASSERT_EQ(boxes.requests().size(), 1u) << answer;
                EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("Keep the changes?")));
                EXPECT_EQ(boxes.requests().front().buttonTexts,
                          QStringList({"Keep the changes", "Discard them", "Keep editing"}));
                EXPECT_EQ(boxes.requests().front().type & 0xF00u, 0u);
                EXPECT_EQ(d->isVisible(), answer == tw::ui::IDCANCEL) << answer;
                // Only Yes stores. After "Keep editing" the change is still just in the field, so
                // kept is false there as well as after a discard.
                EXPECT_EQ(c.kept(*d), answer == tw::ui::IDYES) << answer;
                // The dialog is still open with its unsaved change; hide() puts it away without
                // the question that closing it would bring up again.
                if (answer == tw::ui::IDCANCEL)
                    d->hide();
            }
        }
    }
}

// OK with a word typed over the one given and not added asks too: "Keep the
// changes" adds it, "Discard them" stores the list without it, "Keep editing"
// stays. The word the dialog opened with, a word already added and a word the
// list holds (other capitals) ask nothing.
TEST(SpellExceptionsDialog, OkAsksAboutATypedWordNotAdded)
{
    twtest::ensureApp();
    // Each row opens with the word "gamma" and the list "beta, teh". "BETA" counts as listed
    // because capitals are ignored here, and blanks count as no word. "gamma" itself ends up in
    // none of the stored lists. The stored text of the "keep editing" row is not compared, since
    // that dialog does not close.
    const struct {
        const char* what;
        const char* word;   // in the word box at OK
        bool clickAdd;      // "Add" clicked before OK
        int answer;         // 0: no question expected
        bool open;
        const char* stored;
    } cases[] = {
        {"kept", "zorblax", false, tw::ui::IDYES, false, "beta, teh, zorblax"},
        {"discarded", "zorblax", false, tw::ui::IDNO, false, "beta, teh"},
        {"keep editing", "zorblax", false, tw::ui::IDCANCEL, true, ""},
        {"the word given", "gamma", false, 0, false, "beta, teh"},
        {"added", "zorblax", true, 0, false, "beta, teh, zorblax"},
        {"already listed", "BETA", false, 0, false, "beta, teh"},
        {"blanks", "  ", false, 0, false, "beta, teh"},
    };
    for (const auto& c : cases) {
        CSpellExceptions dlg;
        dlg.m_Word = QStringLiteral("gamma");
        dlg.m_Exceptions = QStringLiteral("beta, teh");
        dlg.show();
        dlg.wordEdit()->setText(QString::fromLatin1(c.word));
        if (c.clickAdd)
            dlg.findChild<QPushButton*>(QStringLiteral("Add"))->click();
        // Set up after the click on "Add", so it counts only what OK asks. Rows with answer 0 give
        // it no answers, as no question may come.
        twtest::MessageBoxRecorder boxes(c.answer ? std::vector<int>{c.answer} : std::vector<int>{});
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text().remove(u'&') == QStringLiteral("OK"))
                b->click();
        ASSERT_EQ(boxes.requests().size(), c.answer ? 1u : 0u) << c.what;
        if (c.answer)
            EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("\"zorblax\""))) << boxes.lastText().toStdString();
        EXPECT_EQ(dlg.isVisible(), c.open) << c.what;
        // A dialog kept open has neither a result nor a stored list to compare, so these checks
        // apply to the closed ones only.
        if (!c.open) {
            EXPECT_EQ(dlg.result(), int(QDialog::Accepted)) << c.what;
            EXPECT_EQ(dlg.m_Exceptions, QString::fromLatin1(c.stored)) << c.what;
        }
    }
}
