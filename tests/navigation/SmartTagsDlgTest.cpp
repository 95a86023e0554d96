// The "Smart Tags" dialog on a host's tag row over the fixture project: the
// project's tags, naming, colours, actions and parameters, deleting and
// promoting tags, new dictionaries, and how the dialog ends.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "itemviews/TraitsActionDlg.h"
#include "itemviews/TraitsRLWnd.h"
#include "navigation/KeywordsDlg.h"
#include "navigation/SmartTagRules.h"
#include "TagDialogsEnv.h"

namespace {

QPushButton* button(QWidget* dlg, const char* text)
{
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == QLatin1String(text))
            return b;
    ADD_FAILURE() << "no button " << text;
    static QPushButton none;
    return &none;
}

class SmartTagsDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        twtest::ensureApp();
        dlg = std::make_unique<CKeywordsDlg>();
        dlg->SetTagRow(&row);
        dlg->OnInitDialog();
        dlg->resize(900, 700);
        dlg->show();
        drainEvents();
    }

    TraitsItemList& tags() { return *row.List(); }
    // The notice under the name that says why a name was not taken.
    QLabel* nameNotice()
    {
        if (auto* label = dlg->findChild<QLabel*>(QStringLiteral("TagNameNotice")))
            return label;
        ADD_FAILURE() << "no notice under the name";
        static QLabel none;
        return &none;
    }
    void typeName(const QString& text) { QTest::keyClicks(dlg->NameEdit(), text); }
    void chooseAction(int action)
    {
        dlg->ActionRadio(action)->click();
        drainEvents();
    }

    NavTestEnv env;
    TagHost host;
    ScopedProjectHost scoped{&host};
    tw::CTraitsRLWnd row;   // the top bar's tag row; its list is the document's tags
    std::unique_ptr<CKeywordsDlg> dlg;
};

TEST_F(SmartTagsDlg, ProjectTagsAreTheDocumentsTheUserTagsAndTheTemplate)
{
    const TraitsItemList& offered = *dlg->ProjectTagsCloud()->List();
    EXPECT_EQ(textsOf(offered),
              QStringList({"Anna", "Berlin", "Chapter One", "Chapter Two", "Loose ends", "Mood", "+New Tag"}));
    const TraitsItem& anna = offered.items[0];
    EXPECT_EQ(anna.kind, 6);
    EXPECT_EQ(anna.colorTag, 3);
    EXPECT_EQ(anna.linkId, host.LinkKeyOf("Anna"));
    EXPECT_EQ(anna.color, 0xD7C2A5u);   // the tag palette's colour 3
    EXPECT_TRUE(dlg->AddToUserTagsButton()->isHidden());
    EXPECT_TRUE(dlg->NameEdit()->text().isEmpty());
}

TEST_F(SmartTagsDlg, AProjectTagClickedTwiceIsInTheDocumentOnce)
{
    const struct { int kind; const char* text; } cases[] = {{6, "Anna"}, {0, "Mood"}, {0, "+New Tag"}};
    for (const auto& c : cases) {
        clickItem(dlg->ProjectTagsCloud(), c.kind, c.text);
        clickItem(dlg->ProjectTagsCloud(), c.kind, c.text);
    }
    EXPECT_EQ(textsOf(tags()), QStringList({"Anna", "Mood", "+New Tag"}));
    EXPECT_EQ(tags().items[0].linkId, host.LinkKeyOf("Anna"));
    EXPECT_EQ(tags().items[1].linkId, 0);
    EXPECT_EQ(dlg->m_SelectedIndex, 2);
    EXPECT_EQ(dlg->DocumentTagsCloud()->m_nSelected, 2);
}

TEST_F(SmartTagsDlg, LinkedTagsLockTheirNameAndAColourTagLocksTheColour)
{
    const struct {
        int kind;
        const char* text;
        bool nameEnabled, colorEnabled, notice, promotable;
    } cases[] = {
        {6, "Anna", false, false, true, false},     // linked, colour tag 3
        {12, "Berlin", false, true, false, false},  // linked, no colour tag
        {0, "Mood", true, true, false, true},       // a plain user tag
    };
    for (const auto& c : cases) {
        clickItem(dlg->ProjectTagsCloud(), c.kind, c.text);
        EXPECT_EQ(dlg->NameEdit()->text(), c.text);
        EXPECT_EQ(dlg->NameEdit()->isEnabled(), c.nameEnabled) << c.text;
        EXPECT_EQ(dlg->ColorCloud()->isEnabled(), c.colorEnabled) << c.text;
        EXPECT_EQ(dlg->ColorCloud()->m_strNotice,
                  c.notice ? QStringLiteral("Set by the linked item's Color Tag") : QString()) << c.text;
        EXPECT_EQ(dlg->AddToUserTagsButton()->isVisible(), c.promotable) << c.text;
        EXPECT_EQ(dlg->ActionRadio(0)->text(), c.kind ? "Open Linked Document" : "No Action") << c.text;
    }
    clickItem(dlg->ProjectTagsCloud(), 6, "Anna");
    EXPECT_EQ(dlg->ColorCloud()->m_crNotice, 0xD7C2A5u);
}

TEST_F(SmartTagsDlg, ANameTypedWithNothingSelectedMakesATagAndThenRenamesIt)
{
    typeName("H");
    ASSERT_EQ(tags().GetSize(), 1);
    EXPECT_EQ(tags().items[0].text, "H");
    EXPECT_EQ(tags().items[0].color, 0xF8E1CFu);
    EXPECT_FALSE(dlg->AddToUserTagsButton()->isHidden());
    typeName("ero");
    EXPECT_EQ(textsOf(tags()), QStringList({"Hero"}));

    // The add box makes "New Tag"; the next typing renames that one.
    clickAddBox(dlg->DocumentTagsCloud());
    EXPECT_EQ(textsOf(tags()), QStringList({"Hero", "New Tag"}));
    EXPECT_EQ(dlg->NameEdit()->text(), "New Tag");
    dlg->NameEdit()->selectAll();
    typeName("Villain");
    EXPECT_EQ(textsOf(tags()), QStringList({"Hero", "Villain"}));

    // Clicking a tag of the document shows it; the colour cloud recolours it.
    clickItem(dlg->DocumentTagsCloud(), 0);
    EXPECT_EQ(dlg->NameEdit()->text(), "Hero");
    clickItem(dlg->ColorCloud(), 1);
    EXPECT_EQ(tags().items[0].color, kPaletteColors14[1]);
    EXPECT_EQ(tags().items[1].color, 0xF8E1CFu);
}

// The name the add box gives a tag ("New Tag") is the dialog's, as long as
// the tag keeps it: the writer's first text, typed after a click in its
// middle or pasted, names the tag whole, also when the tag is chosen again.
TEST_F(SmartTagsDlg, TheNameTheAddBoxGivesGivesWayWholeToTheWritersFirstText)
{
    const struct {
        const char* how;
        std::function<void(QLineEdit*)> bring;
        bool chosenAgain = true;
    } ways[] = {
        {"typed at once after the add box, where the keys are", [this](QLineEdit*) {
             ASSERT_NE(dlg->focusWidget(), nullptr);
             QTest::keyClicks(dlg->focusWidget(), QStringLiteral("Anna"));
         }, false},
        {"typed after a click in its middle", [](QLineEdit* e) {
             QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() / 8, e->height() / 2));
             QTest::keyClicks(e, QStringLiteral("Anna"));
         }},
        {"typed", [](QLineEdit* e) {
             e->setFocus();
             e->setCursorPosition(4);
             QTest::keyClicks(e, QStringLiteral("Anna"));
         }},
        {"pasted", [](QLineEdit* e) {
             e->setFocus();
             e->setCursorPosition(4);
             QApplication::clipboard()->setText(QStringLiteral("Anna"));
             QTest::keySequence(e, QKeySequence::Paste);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        tags().RemoveAll();
        clickAddBox(dlg->DocumentTagsCloud());
        ASSERT_EQ(tags().GetSize(), 1);
        if (way.chosenAgain)
            clickItem(dlg->DocumentTagsCloud(), 0);   // chosen again
        ASSERT_EQ(dlg->NameEdit()->text(), "New Tag");
        way.bring(dlg->NameEdit());
        drainEvents();
        EXPECT_EQ(dlg->NameEdit()->text(), "Anna");
        EXPECT_EQ(tags().items[0].text, "Anna");
    }
}

TEST_F(SmartTagsDlg, ActionsSetTheirParameters)
{
    const QString web = WebSearchTemplate();
    ASSERT_TRUE(web.startsWith("https://") && web.endsWith("#SELTEXT#"));
    typeName("Hero");
    EXPECT_FALSE(dlg->ParameterEdit()->isEnabled());   // no action: nothing to set

    chooseAction(2);   // an empty parameter becomes the web search
    EXPECT_EQ(tags().items[0].note, web);
    EXPECT_EQ(tags().items[0].extra1, 2);
    EXPECT_EQ(dlg->ParameterEdit()->text(), web);
    EXPECT_TRUE(dlg->TipLabel()->isVisible());
    chooseAction(1);   // right after it, the tag's name comes back
    EXPECT_EQ(tags().items[0].note, "Hero");
    EXPECT_FALSE(dlg->TipLabel()->isVisible());

    // A page typed without its scheme keeps what was typed.
    dlg->ParameterEdit()->clear();
    QTest::keyClicks(dlg->ParameterEdit(), "mypage");
    chooseAction(2);
    EXPECT_EQ(tags().items[0].note, "https://mypage");
    chooseAction(1);
    EXPECT_EQ(tags().items[0].note, "https://mypage");

    // A comma is stored as a blank.
    dlg->ParameterEdit()->clear();
    QTest::keyClicks(dlg->ParameterEdit(), "a,b");
    EXPECT_EQ(tags().items[0].note, "a b");
    EXPECT_EQ(dlg->ParameterEdit()->text(), "a b");

    // The trigger is stored with the tag; "..." and "New" follow the action.
    dlg->TriggerRadio(1)->click();
    EXPECT_EQ(tags().items[0].extra2, 1);
    chooseAction(3);
    EXPECT_TRUE(dlg->BrowseButton()->isVisible());
    EXPECT_FALSE(dlg->NewButton()->isVisible());
    chooseAction(4);
    EXPECT_TRUE(dlg->NewButton()->isVisible());
    EXPECT_FALSE(dlg->ParameterEdit()->isEnabled());
    EXPECT_EQ(tags().items[0].extra1, 4);
}

TEST_F(SmartTagsDlg, OnlyTheProjectsOwnPlainTagsCanBeDeleted)
{
    QWidget* cloud = dlg->ProjectTagsCloud();
    const struct { int kind; const char* text; int answer; bool asked, removed; } cases[] = {
        {6, "Anna", tw::ui::IDYES, false, false},       // a document is never removed: nothing to ask
        {0, "+New Tag", tw::ui::IDYES, false, false},
        {0, "Mood", tw::ui::IDNO, true, false},         // a delete is asked first, and No keeps it
        {0, "Mood", tw::ui::IDYES, true, true},
    };
    for (const auto& c : cases) {
        clickItem(dlg->ProjectTagsCloud(), c.kind, c.text);
        twtest::MessageBoxRecorder box({c.answer});
        QTest::keyClick(cloud, Qt::Key_Delete);
        drainEvents();
        ASSERT_EQ(box.requests().size(), c.asked ? 1u : 0u) << c.text;
        if (c.asked) {
            EXPECT_EQ(box.lastText(), "Remove \"Mood\"?");
            EXPECT_TRUE(box.requests().back().type & tw::ui::MB_DEFBUTTON2);   // Enter keeps it
        }
        const bool offered = indexOf(*dlg->ProjectTagsCloud()->List(), c.kind, c.text) >= 0;
        EXPECT_EQ(offered, !c.removed) << c.text;
        EXPECT_EQ(host.model.m_UserTags.GetSize(), c.removed ? 0 : 1) << c.text;
    }
    EXPECT_EQ(host.model.m_UserTags.GetSize(), 0);
    EXPECT_TRUE(dlg->NameEdit()->text().isEmpty());
}

// The document's own tag of a project tag's name, with the action and text the
// writer gave it, is replaced only when the writer says so; one that holds
// what the project tag holds is refreshed without a question.
TEST_F(SmartTagsDlg, AProjectTagReplacesTheDocumentsOwnTagOfThatNameOnlyWhenAsked)
{
    typeName("Mood");
    chooseAction(1);
    dlg->ParameterEdit()->clear();
    QTest::keyClicks(dlg->ParameterEdit(), "She smiled at nobody.");
    ASSERT_EQ(tags().items[0].note, "She smiled at nobody.");
    clickAddBox(dlg->DocumentTagsCloud());   // another tag is being edited meanwhile
    ASSERT_EQ(dlg->m_SelectedIndex, 1);

    const struct { int answer; bool replaced; } cases[] = {{tw::ui::IDNO, false}, {tw::ui::IDYES, true}};
    for (const auto& c : cases) {
        twtest::MessageBoxRecorder box({c.answer});
        clickItem(dlg->ProjectTagsCloud(), 0, "Mood");
        ASSERT_EQ(box.requests().size(), 1u) << c.answer;
        EXPECT_TRUE(box.lastText().contains("\"Mood\"")) << box.lastText().toStdString();
        EXPECT_TRUE(box.requests().back().type & tw::ui::MB_DEFBUTTON2);   // Enter keeps the tag
        ASSERT_EQ(textsOf(tags()), QStringList({"Mood", "New Tag"}));
        const TraitsItem& mood = tags().items[0];
        EXPECT_EQ(mood.note, c.replaced ? "" : "She smiled at nobody.");
        EXPECT_EQ(mood.extra1, c.replaced ? 0 : 1);
        EXPECT_EQ(mood.color, c.replaced ? TraitsItemList::kUserTagColor : 0xF8E1CFu);
        // Either way the document's "Mood" is the tag shown.
        EXPECT_EQ(dlg->m_SelectedIndex, 0);
        EXPECT_EQ(dlg->NameEdit()->text(), "Mood");
        EXPECT_EQ(dlg->ParameterEdit()->text(), mood.note);
    }
    twtest::MessageBoxRecorder none;
    clickItem(dlg->ProjectTagsCloud(), 0, "Mood");   // now the same as the project's
    EXPECT_TRUE(none.requests().empty());
}

// Promoting a tag over a project tag of the same name with its own action
// and text asks too; No leaves the project's tag as it was.
TEST_F(SmartTagsDlg, PromotingOverAUserTagOfThatNameAsksFirst)
{
    host.model.m_UserTags.items[0].extra1 = 2;
    host.model.m_UserTags.items[0].note = "https://example.org/mood";
    typeName("Mood");
    chooseAction(1);
    const struct { int answer; int action; } cases[] = {{tw::ui::IDNO, 2}, {tw::ui::IDYES, 1}};
    for (const auto& c : cases) {
        twtest::MessageBoxRecorder box({c.answer});
        dlg->AddToUserTagsButton()->click();
        drainEvents();
        ASSERT_EQ(box.requests().size(), 1u);
        EXPECT_TRUE(box.requests().back().type & tw::ui::MB_DEFBUTTON2);
        ASSERT_EQ(textsOf(host.model.m_UserTags), QStringList({"Mood"}));
        EXPECT_EQ(host.model.m_UserTags.items[0].extra1, c.action);
    }
    EXPECT_EQ(host.model.m_UserTags.items[0].note, "Mood");
}

TEST_F(SmartTagsDlg, RemoveAllAsksAndEmptiesOnlyTheDocument)
{
    typeName("Hero");
    clickItem(dlg->ProjectTagsCloud(), 0, "Mood");
    const auto removeAll = [&](int answer) {
        twtest::MessageBoxRecorder box({answer});
        button(dlg.get(), "Remove all Tags")->click();
        EXPECT_EQ(box.lastText(), "Remove all tags from the current document?");
        EXPECT_TRUE(box.requests().back().type & tw::ui::MB_DEFBUTTON2);   // the default keeps
    };
    removeAll(tw::ui::IDNO);
    EXPECT_EQ(textsOf(tags()), QStringList({"Hero", "Mood"}));
    removeAll(tw::ui::IDYES);
    EXPECT_EQ(tags().GetSize(), 0);
    EXPECT_EQ(textsOf(host.model.m_UserTags), QStringList({"Mood"}));
    EXPECT_EQ(dlg->m_SelectedIndex, -1);
    typeName("s");   // the name edit still reads "Moods" now: a new tag of it
    EXPECT_EQ(textsOf(tags()), QStringList({"Moods"}));
}

TEST_F(SmartTagsDlg, APlainTagIsPromotedToTheUserDefinedTags)
{
    typeName("Plot twist");
    chooseAction(1);
    dlg->AddToUserTagsButton()->click();
    drainEvents();
    ASSERT_EQ(textsOf(host.model.m_UserTags), QStringList({"Mood", "Plot twist"}));
    EXPECT_EQ(host.model.m_UserTags.items[1].extra1, 1);
    EXPECT_EQ(host.model.m_UserTags.items[1].note, "Plot twist");
    const tw::CTraitsMultiWnd* cloud = dlg->ProjectTagsCloud();
    int key = -1;
    ASSERT_TRUE(cloud->ActiveKey(key));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(cloud->m_arrTabs[size_t(cloud->m_nActiveTab)].caption, "User Defined Tags");
    ASSERT_GE(cloud->m_nSelected, 0);
    EXPECT_EQ(cloud->List()->items[size_t(cloud->m_nSelected)].text, "Plot twist");
    EXPECT_EQ(textsOf(*cloud->List()).count("+New Tag"), 1);

    // A linked tag is not promoted.
    clickItem(dlg->ProjectTagsCloud(), 6, "Anna");
    dlg->OnAddToUserTags();
    EXPECT_EQ(host.model.m_UserTags.GetSize(), 2);
}

TEST_F(SmartTagsDlg, NewWritesAPartialDictionaryTheUserDictionaryDialogOpens)
{
    typeName("Places");
    chooseAction(4);
    const QString folder = env.dir.file("Documents/Tamblewick/Dictionaries");
    tw::ui::FileDialogRequest asked;
    tw::ui::Hooks hooks;
    hooks.fileDialog = [&](const tw::ui::FileDialogRequest& r) {
        asked = r;
        return QStringList{folder + "/Towns"};   // typed without an extension
    };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    dlg->NewButton()->click();
    tw::ui::setHooks(old);

    EXPECT_EQ(asked.kind, tw::ui::FileDialogRequest::Save);
    EXPECT_EQ(asked.caption, "Create New Dictionary");
    EXPECT_TRUE(asked.filter.contains("*.dcc"));
    EXPECT_EQ(asked.defaultSuffix, "dcc");
    ASSERT_TRUE(QFile::exists(folder + "/Towns.dcc"));
    EXPECT_EQ(tags().items[0].note, "Towns.dcc");
    EXPECT_EQ(dlg->ParameterEdit()->text(), "Towns.dcc");

    tw::CTraitsActionDlg userDictionary;
    ASSERT_TRUE(userDictionary.LoadDictionary("Towns.dcc"));
    EXPECT_EQ(userDictionary.m_Dictionary.description, "Towns");
}

TEST_F(SmartTagsDlg, BrowsingKeepsAFileNameForDictionariesAndAPathForFiles)
{
    typeName("Lookup");
    const struct { int action; const char* chosen; const char* caption; const char* stored; } cases[] = {
        {4, "/somewhere/else/Words.dcc", "Open Dictionary", "Words.dcc"},
        {3, "/usr/share/doc/notes.pdf", "Open File/Application", "/usr/share/doc/notes.pdf"},
    };
    for (const auto& c : cases) {
        chooseAction(c.action);
        QString caption;
        tw::ui::Hooks hooks;
        hooks.fileDialog = [&](const tw::ui::FileDialogRequest& r) {
            caption = r.caption;
            return QStringList{QString::fromLatin1(c.chosen)};
        };
        const tw::ui::Hooks old = tw::ui::setHooks(hooks);
        dlg->BrowseButton()->click();
        tw::ui::setHooks(old);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(tags().items[0].note, c.stored);
    }
}

// "Close" ends with OK and Esc with Cancel; the row's list keeps every change either way.
TEST(SmartTagsRun, CloseIsOkEscIsCancelAndNeitherUndoes)
{
    twtest::ensureApp();
    NavTestEnv env;
    TagHost host;
    ScopedProjectHost scoped(&host);
    for (const bool close : {true, false}) {
        tw::CTraitsRLWnd row;
        QTimer::singleShot(0, [close] {
            auto* dlg = qobject_cast<CKeywordsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            QTest::keyClicks(dlg->NameEdit(), "Hero");
            if (close) {
                ASSERT_TRUE(button(dlg, "Close")->isVisible());
                EXPECT_FALSE(button(dlg, "Cancel")->isVisible());
                button(dlg, "Close")->click();
            } else {
                QTest::keyClick(dlg, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(EditSmartTags(nullptr, &row), close ? tw::ui::IDOK : tw::ui::IDCANCEL);
        EXPECT_EQ(textsOf(*row.List()), QStringList({"Hero"}));
    }
}

} // namespace

// Once the user tag it came from is deleted the tag shown has no name: it is
// not promoted (the writer is told why), and the document's own tag keeps
// its name whatever else is set for it.
TEST_F(SmartTagsDlg, ANamelessTagIsNeitherPromotedNorWritten)
{
    clickItem(dlg->ProjectTagsCloud(), 0, "Mood");
    {
        twtest::MessageBoxRecorder yes({tw::ui::IDYES});
        QTest::keyClick(dlg->ProjectTagsCloud(), Qt::Key_Delete);
        drainEvents();
    }
    ASSERT_TRUE(dlg->NameEdit()->text().isEmpty());
    ASSERT_EQ(host.model.m_UserTags.GetSize(), 0);
    twtest::MessageBoxRecorder box({tw::ui::IDOK});
    dlg->AddToUserTagsButton()->click();
    drainEvents();
    ASSERT_EQ(box.requests().size(), 1u);
    EXPECT_TRUE(box.lastText().contains("needs a name")) << box.lastText().toStdString();
    EXPECT_EQ(textsOf(tags()), QStringList({"Mood"}));
    EXPECT_EQ(host.model.m_UserTags.GetSize(), 0);
    EXPECT_EQ(textsOf(*dlg->ProjectTagsCloud()->List()).count(""), 0);
    chooseAction(1);
    clickItem(dlg->ColorCloud(), 2);
    EXPECT_EQ(textsOf(tags()), QStringList({"Mood"}));
    EXPECT_EQ(tags().items[0].extra1, 1);
    EXPECT_EQ(tags().items[0].color, kPaletteColors14[2]);
}

// The tag row shows the same list as the dialog's document tags, each
// placing the tags as it draws them: a click in the dialog takes the tag
// drawn there, however the row drew them last.
TEST_F(SmartTagsDlg, ADocumentTagClickedIsTheOneShownWhileTheTagRowShowsThem)
{
    typeName("Dict");
    chooseAction(4);
    clickAddBox(dlg->DocumentTagsCloud());
    row.show();
    tw::CTraitsWnd* cloud = dlg->DocumentTagsCloud();
    const struct { int index; const char* name; int action; } clicks[] = {{0, "Dict", 4}, {1, "New Tag", 0}, {0, "Dict", 4}};
    for (const auto& c : clicks) {
        layOut(cloud);
        const QPoint at = tags().items.at(size_t(c.index)).rect.center();
        layOut(&row);   // the row draws the list in its own places
        QTest::mouseClick(cloud, Qt::LeftButton, {}, at);
        drainEvents();
        EXPECT_EQ(dlg->m_SelectedIndex, c.index) << c.name;
        EXPECT_EQ(cloud->m_nSelected, c.index) << c.name;
        EXPECT_EQ(dlg->NameEdit()->text(), c.name);
        EXPECT_TRUE(dlg->ActionRadio(c.action)->isChecked()) << c.name;
    }
    EXPECT_EQ(textsOf(tags()), QStringList({"Dict", "New Tag"}));
}

// A tag of the document is never named as another of its tags, nor left
// without a name: it keeps the last name it could take ("Her" on the way to
// "Hero"), and the notice says why. Closing
// with such a name typed, or choosing another tag, asks first; "Keep
// editing" stays.
TEST_F(SmartTagsDlg, ATagIsNotRenamedToAnotherTagsNameNorToNothing)
{
    typeName("Hero");
    clickAddBox(dlg->DocumentTagsCloud());
    dlg->NameEdit()->selectAll();
    typeName("Hero");
    EXPECT_EQ(textsOf(tags()), QStringList({"Hero", "Her"}));
    EXPECT_TRUE(nameNotice()->isVisibleTo(dlg.get()));
    EXPECT_TRUE(nameNotice()->text().contains("\"Hero\""));
    typeName(" ");   // "Hero " looks the same as "Hero"
    EXPECT_EQ(textsOf(tags()), QStringList({"Hero", "Her"}));
    EXPECT_TRUE(nameNotice()->isVisibleTo(dlg.get()));
    QTest::keyClick(dlg->NameEdit(), Qt::Key_Backspace);
    typeName("ine");
    EXPECT_EQ(textsOf(tags()), QStringList({"Hero", "Heroine"}));
    EXPECT_FALSE(nameNotice()->isVisibleTo(dlg.get()));
    dlg->NameEdit()->selectAll();
    QTest::keyClick(dlg->NameEdit(), Qt::Key_Backspace);
    EXPECT_EQ(textsOf(tags()), QStringList({"Hero", "Heroine"}));
    EXPECT_TRUE(nameNotice()->text().contains("needs a name"));
    typeName("Hero");

    const std::function<void()> ways[] = {
        [&] { dlg->accept(); },
        [&] { dlg->reject(); },
        [&] { clickItem(dlg->DocumentTagsCloud(), 0); },
        [&] { clickItem(dlg->ProjectTagsCloud(), 6, "Anna"); },
    };
    for (const auto& way : ways) {
        twtest::MessageBoxRecorder box({tw::ui::IDNO});   // keep editing
        way();
        drainEvents();
        ASSERT_EQ(box.requests().size(), 1u);
        EXPECT_TRUE(box.lastText().contains("\"Hero\"") && box.lastText().contains("\"Her\""))
            << box.lastText().toStdString();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->m_SelectedIndex, 1);
        EXPECT_EQ(dlg->NameEdit()->text(), "Hero");
        EXPECT_EQ(textsOf(tags()), QStringList({"Hero", "Her"}));
    }
    twtest::MessageBoxRecorder box({tw::ui::IDYES});   // let the name go
    clickItem(dlg->DocumentTagsCloud(), 0);
    EXPECT_EQ(box.requests().size(), 1u);
    EXPECT_EQ(dlg->m_SelectedIndex, 0);
    EXPECT_EQ(dlg->NameEdit()->text(), "Hero");
    EXPECT_FALSE(nameNotice()->isVisibleTo(dlg.get()));
    EXPECT_EQ(textsOf(tags()), QStringList({"Hero", "Her"}));
}
