// The tag search window and its tag picker over the fixture project: the
// options kept between windows, what AND, OR and NOT find, result colours,
// picked and typed tags, and opening a result.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "navigation/FindTagDlg.h"
#include "navigation/FindTagSelectDlg.h"
#include "navigation/SmartTagRules.h"
#include "TagDialogsEnv.h"

namespace {

// The main frame's search state and one window over it.
class TagSearch : public ::testing::Test {
protected:
    void SetUp() override { twtest::ensureApp(); }
    // Runs before the fixture's members are destroyed, so the window goes while the list and
    // options it works on still exist. If it has already closed itself the pointer is null and the
    // delete does nothing. The hook is static and would otherwise stay set for later tests.
    void TearDown() override
    {
        delete window;
        CFindTagSelectDlg::SetRunHook(nullptr);
    }
    // Replaces any earlier window but keeps the fixture's tags and options, as reopening from the
    // main frame does. The new window therefore starts from what the last search left.
    CFindTagDlg* Open()
    {
        delete window;
        window = qobject_cast<CFindTagDlg*>(CreateFindTagWindow(nullptr, searchTags, matchWhole, mode));
        window->resize(700, 420);
        window->show();
        drainEvents();
        return window;
    }
    // Needs an open window. The tags go straight into the list the window shares, without the
    // picker, while the options and the search go through the window's own controls.
    QStringList Search(const QStringList& tags, int searchMode, bool whole)
    {
        searchTags.RemoveAll();
        for (const QString& t : tags)
            searchTags.AddItem(t, 0xC8DCDC, 0, 0, 0);
        window->ModeRadio(searchMode)->setChecked(true);
        window->MatchWholeBox()->setChecked(whole);
        window->SearchButton()->click();
        return textsOf(window->Results());
    }

    // The order of these members matters: the scoped host takes the address of the host above it,
    // so it must be built after it and destroyed before it.
    NavTestEnv env;
    TagHost host;
    ScopedProjectHost scoped{&host};
    TraitsItemList searchTags;
    int matchWhole = 1, mode = 1;
    // Turns null by itself when the window is destroyed, which is how the tests see that it
    // closed.
    QPointer<CFindTagDlg> window;
};

TEST_F(TagSearch, TheFirstWindowShowsOrAndWholeTagsALaterOneTheLastSearch)
{
    Open();
    EXPECT_TRUE(window->ModeRadio(1)->isChecked());
    EXPECT_TRUE(window->MatchWholeBox()->isChecked());
    EXPECT_EQ(window->windowTitle(), "Find Documents with Tags");
    Search({"Berlin"}, 2, false);
    // The search has written its options back into the fixture's variables, from which the next
    // window is set up.
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(matchWhole, 0);
    window->CloseButton()->click();
    // Lets a deletion left to the event loop happen before the pointer is checked.
    drainEvents();
    EXPECT_TRUE(window.isNull());   // it deletes itself

    Open();
    EXPECT_TRUE(window->ModeRadio(2)->isChecked());
    EXPECT_FALSE(window->MatchWholeBox()->isChecked());
    EXPECT_EQ(textsOf(searchTags), QStringList({"Berlin"}));   // the tags stay with the frame
}

// Mode 0 wants all the tags, 1 at least one and 2 none of them. With no tags, 0 and 2 therefore
// find every text and 1 finds nothing. For Anna and Berlin, Chapter One has both, Chapter Two only
// Berlin and Loose ends neither, which gives the three rows with that pair. Case is ignored, and
// without whole matching a part such as Ann is enough.
TEST_F(TagSearch, ModesAndWholeTagMatchingFindTheTextDocuments)
{
    Open();
    // The character Anna and the place Berlin are documents too but are not results. The lists are
    // compared in order.
    const QStringList allTexts = {"Chapter One", "Chapter Two", "Loose ends"};
    const struct { QStringList tags; int mode; bool whole; QStringList found; } cases[] = {
        {{}, 0, true, allTexts},
        {{}, 1, true, {}},
        {{}, 2, true, allTexts},
        {{"anna"}, 1, true, {"Chapter One"}},
        {{"anna"}, 1, false, {"Chapter One"}},
        {{"Ann"}, 1, true, {}},
        {{"Ann"}, 1, false, {"Chapter One"}},
        {{"Anna", "Berlin"}, 0, true, {"Chapter One"}},
        {{"Anna", "Berlin"}, 1, true, {"Chapter One", "Chapter Two"}},
        {{"Anna", "Berlin"}, 2, true, {"Loose ends"}},
        {{"Berl"}, 2, false, {"Loose ends"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Search(c.tags, c.mode, c.whole), c.found) << c.tags.join(",").toStdString() << " mode " << c.mode
                                                            << " whole " << c.whole;
}

TEST_F(TagSearch, ResultsTakeTheirColourTagOrAFreshPaleColourAtEverySearch)
{
    Open();
    Search({"Berlin"}, 1, true);
    const TraitsItemList& results = window->Results();
    ASSERT_EQ(results.GetSize(), 2);
    // Copied out as a value, because the next search fills the results anew. The host's pale
    // colours count up from 0xE0D0D1, so no two calls give the same one.
    const uint32_t first = results.items[0].color;   // Chapter One: no colour tag
    EXPECT_EQ(results.items[1].color, 0xA1CEBEu);     // Chapter Two: colour tag 2
    EXPECT_EQ(results.items[1].colorTag, 2);
    // The result carries the document's link key, by which a click opens it.
    EXPECT_EQ(results.items[0].linkId, host.LinkKeyOf("Chapter One"));
    Search({"Berlin"}, 1, true);
    EXPECT_NE(window->Results().items[0].color, first);
    EXPECT_EQ(window->Results().items[1].color, 0xA1CEBEu);
}

TEST_F(TagSearch, ClickingAResultOpensItAndTheWindowStays)
{
    Open();
    Search({"Berlin"}, 1, true);
    // Berlin in mode 1 finds Chapter One and Chapter Two, so index 1 is Chapter Two.
    clickItem(window->ResultCloud(), 1);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].first, host.LinkKeyOf("Chapter Two"));
    EXPECT_EQ(host.opened[0].second, 2);
    EXPECT_TRUE(window->isVisible());
}

// A click on the add box brings up the picker, and the run hook stands in for the user: it works
// the picker and returns the button pressed. A null pick leaves the cloud alone, and a null text
// means that nothing may be added. The rounds add to one list, which the deletion at the end
// relies on.
TEST_F(TagSearch, ThePickerAddsTypedAndPickedTags)
{
    Open();
    // Picked from the cloud: keeps its colour. Picked and then typed over:
    // the typed text takes the picked name's place whole, in the typed
    // colour. Typed: the typed colour. Cancelled or empty: nothing.
    const struct { int kind; const char* pick; const char* typed; int answer; const char* text; uint32_t color; } cases[] = {
        {6, "Anna", "", tw::ui::IDOK, "Anna", 0xD7C2A5},
        {6, "Anna", "Rose", tw::ui::IDOK, "Rose", 0xC8DCDC},
        {0, nullptr, "Fog", tw::ui::IDOK, "Fog", 0xC8DCDC},
        {0, nullptr, "Rain", tw::ui::IDCANCEL, nullptr, 0},
        {0, nullptr, "", tw::ui::IDOK, nullptr, 0},
        {500, "General Tag", "", tw::ui::IDOK, "General Tag", 0xE5E0D8},
    };
    for (const auto& c : cases) {
        // The hook holds the current row by reference, so it is set again for every round and used
        // only within it.
        CFindTagSelectDlg::SetRunHook([&c](CFindTagSelectDlg& picker) {
            picker.resize(800, 300);
            picker.show();
            int key = -1;
            EXPECT_TRUE(picker.TypesCloud()->ActiveKey(key));
            EXPECT_EQ(key, 6);   // "Characters" first
            if (c.pick) {
                clickItem(picker.TypesCloud(), c.kind, c.pick);
                EXPECT_EQ(picker.TagEdit()->text(), c.pick);
            }
            // Nothing is selected here first: if the typed text were merely appended, the second
            // row would give AnnaRose instead of Rose.
            QTest::keyClicks(picker.TagEdit(), c.typed);
            return c.answer;
        });
        const int before = searchTags.GetSize();
        clickAddBox(window->SearchCloud());
        if (!c.text) {
            EXPECT_EQ(searchTags.GetSize(), before) << c.typed;
            continue;
        }
        ASSERT_EQ(searchTags.GetSize(), before + 1) << c.text;
        const TraitsItem& added = searchTags.items.back();
        EXPECT_EQ(added.text, c.text);
        EXPECT_EQ(added.color, c.color) << c.text;
        // Even a tag picked from a character is added as plain text, with neither its link key nor
        // its kind.
        EXPECT_EQ(added.linkId, 0);
        EXPECT_EQ(added.kind, 0);
    }

    // A click selects a search tag; Delete removes it and clears the selection.
    clickItem(window->SearchCloud(), 1);
    // The rows have left Anna, Rose, Fog and General Tag, so index 1 is Rose, the one missing from
    // the list below.
    EXPECT_EQ(window->m_Selection, 1);
    twtest::MessageBoxRecorder yes({tw::ui::IDYES});   // a delete is asked first
    QTest::keyClick(window->SearchCloud(), Qt::Key_Delete);
    drainEvents();
    EXPECT_EQ(window->m_Selection, -1);
    EXPECT_EQ(textsOf(searchTags), QStringList({"Anna", "Fog", "General Tag"}));
}

// The tag is put into the list directly and the fixture's first options apply, mode 1 with whole
// tags, so Anna finds only Chapter One. Both keys go to the window itself, not to a button.
TEST_F(TagSearch, EnterSearchesAndEscCloses)
{
    Open();
    searchTags.AddItem("Anna", 0xC8DCDC, 0, 0, 0);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(textsOf(window->Results()), QStringList({"Chapter One"}));
    EXPECT_FALSE(window.isNull());
    QTest::keyClick(window, Qt::Key_Escape);
    drainEvents();
    EXPECT_TRUE(window.isNull());
}

TEST(TagSearchRules, ParametersAndDictionaryNames)
{
    const QString web = WebSearchTemplate();
    const struct { const char* in; QString page; QString text; } cases[] = {
        {"", web, "Name"},
        {"mypage", "https://mypage", "mypage"},
        {"http://x.org", "http://x.org", "http://x.org"},
        {"HTTPS://x.org", "HTTPS://x.org", "HTTPS://x.org"},
        {"https://duckduckgo.com/?q=#SELTEXT#", web, "Name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebPageParameter(c.in), c.page) << c.in;
        EXPECT_EQ(TextAtCursorParameter(c.in, "Name"), c.text) << c.in;
    }
    EXPECT_TRUE(web.contains(WebSearchHostFragment()));
    // Tags are stored in one string with commas between them, so a comma inside a tag would split
    // it. Each becomes one space, which is why the double comma leaves two.
    EXPECT_EQ(StoredTagParameter("a,b,,c"), "a b  c");
    // The extension is added only when the file name has none. A dot in a folder's name, as in
    // /d.x, does not count, and an empty path stays empty.
    EXPECT_EQ(NewDictionaryPath("/d/Towns"), "/d/Towns.dcc");
    EXPECT_EQ(NewDictionaryPath("/d/Towns.dic"), "/d/Towns.dic");
    EXPECT_EQ(NewDictionaryPath("/d.x/Towns"), "/d.x/Towns.dcc");
    EXPECT_EQ(NewDictionaryPath(""), "");
}

} // namespace
