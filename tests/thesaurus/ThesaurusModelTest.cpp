/*
 * Checks three parts of the thesaurus without any window: the comma-separated text of a word
 * cloud, the list of dictionaries with its swap target, and the deep dive that turns a word into a
 * graph of synonyms. The first two are fed literal strings and file lists. The deep dive runs
 * against a small in-memory thesaurus and lexicon and draws into a recorder, so a test can read
 * back which nodes were added and by which call. Its tests set filters, preset words or the corpus
 * callback first, then open a word, then perhaps show further words against that same opening
 * word.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "assistants/AssistantTestUtil.h"
#include "items/TraitsItemList.h"
#include "language/Dictionary.h"
#include "thesaurus/CloudItems.h"
#include "thesaurus/DeepDive.h"
#include "thesaurus/DictionaryChoice.h"

namespace {

TEST(CloudItems, HeadersColourTheWordsAfterThem)
{
    struct Item {
        QString text;
        uint32_t colour;
        int kind;
    };
    // A piece that matches a header sets the colour and kind of the words after it until the next
    // header: "book" and "tome" both get 21 from "Noun:", then "reserve" gets 37. "Spelling:" also
    // adds an item of its own, "Suggestion", and blank pieces add none.
    const struct {
        const char* text;
        std::vector<Item> items;
    } cases[] = {
        {"Noun:,book, tome,Verb:,reserve", {{"book", 0xFFCCA4, 21}, {"tome", 0xFFCCA4, 21}, {"reserve", 0xC1B7FF, 37}}},
        {"early, late,Notes:,odd", {{"early", 0xDCDCDC, 0}, {"late", 0xDCDCDC, 0}, {"odd", 0xDEDEDE, 0}}},
        {"Spelling:,form, from", {{"Suggestion", 0x96AEFF, 100}, {"form", 0xE2E7FB, 0}, {"from", 0xE2E7FB, 0}}},
        {"Adjective:,bright,Adverb:,brightly,Synonym:,lit,Antonym:,dim",
         {{"bright", 0x98E4FF, 16}, {"brightly", 0xF7C9E3, 29}, {"lit", 0xE3FFE2, 100}, {"dim", 0x706878, 0}}},
        {"a,, ,b", {{"a", 0xDCDCDC, 0}, {"b", 0xDCDCDC, 0}}},
        {"single word", {{"single word", 0xDCDCDC, 0}}},
        {"noun:,x", {{"x", 0xDEDEDE, 0}}},   // headers match exactly
        {"Verb:", {{"Verb:", 0xDCDCDC, 0}}},   // the text after the last comma is never a header
        {"", {}},
    };
    TraitsItemList list;
    for (const auto& c : cases) {
        // The leftover item shows that building replaces the list's contents; the empty text must
        // bring the size down to 0.
        list.AddItem("old", 0, 0, 0, 0);
        BuildCloudItemList(c.text, list);
        // Fatal on purpose, since the loop below indexes the list by the expected count.
        ASSERT_EQ(list.GetSize(), int(c.items.size())) << c.text;
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(list.items[i].text, c.items[i].text) << c.text;
            EXPECT_EQ(list.items[i].color, c.items[i].colour) << c.text << " " << i;
            EXPECT_EQ(list.items[i].kind, c.items[i].kind) << c.text << " " << i;
        }
    }
}

// The two helpers split the same title differently: "to run" is looked up as "run" but deep-dived
// as "to", and only the look-up lowers the capital of "Run".
TEST(CloudItems, LookUpWordAndDeepDiveWordOfATitle)
{
    EXPECT_EQ(TitleLookupWord("Run"), "run");
    EXPECT_EQ(TitleLookupWord("to run"), "run");
    EXPECT_EQ(TitleLookupWord(" Run"), "run");   // a blank at the start is only trimmed
    EXPECT_EQ(DeepDiveWordOf("to run"), "to");
    EXPECT_EQ(DeepDiveWordOf("Run"), "Run");
}

// Stands in for the search for picture files. Sea.jpg is left out so that one dictionary has no
// picture, which must come out as an empty path.
QString find(const QString& name)
{
    const QStringList present{"userdic.jpg", "en_thesaurus.jpg", "Horror.jpg"};
    return present.contains(name) ? "/d/" + name : QString();
}

TEST(DictionaryChoice, MainThesaurusFirstAndEachFileOnce)
{
    DictionaryChoice d;
    // The main thesaurus is passed in second place and must come out first; three items in all
    // show that it was not listed twice.
    d.Fill({"Horror.dic", "en_thesaurus.dic", "Sea.dic"}, find);
    EXPECT_EQ(d.m_FileNames, (QStringList{"en_thesaurus.dic", "Horror.dic", "Sea.dic"}));
    ASSERT_EQ(d.m_Items.size(), 3u);
    EXPECT_EQ(d.m_Items[0].text, "140K General Thesaurus");
    EXPECT_EQ(d.m_Items[0].picture, "/d/en_thesaurus.jpg");
    EXPECT_EQ(d.m_Items[1].text, "Horror");
    EXPECT_EQ(d.m_Items[1].picture, "/d/Horror.jpg");
    EXPECT_EQ(d.m_Items[2].picture, "");   // the combo's default picture stands in
    EXPECT_EQ(d.m_DefaultPicture, "/d/userdic.jpg");
    EXPECT_EQ(d.m_Selected, 0);
    EXPECT_EQ(d.m_Current, "en_thesaurus.dic");

    // Even an empty folder listing leaves the main thesaurus in the list, but then there is no
    // other dictionary to swap to.
    d.Fill({}, find);
    EXPECT_EQ(d.m_FileNames, QStringList{"en_thesaurus.dic"});
    EXPECT_EQ(d.SwapTarget(), "");   // "Swap Dictionaries" stays off
}

TEST(DictionaryChoice, SwapReturnsToTheLastOtherDictionary)
{
    DictionaryChoice d;
    d.Fill({"Horror.dic", "Sea.dic"}, find);
    EXPECT_EQ(d.Switch("Sea.dic"), "Sea.dic");
    EXPECT_EQ(d.m_LastOther, "Sea.dic");
    // From another dictionary the swap leads to the main thesaurus, and from there back to
    // m_LastOther, so repeated swaps alternate between the two.
    EXPECT_EQ(d.SwapTarget(), "en_thesaurus.dic");
    EXPECT_EQ(d.Switch("en_thesaurus.dic"), "en_thesaurus.dic");
    EXPECT_EQ(d.m_LastOther, "Sea.dic");   // choosing the main thesaurus keeps it
    EXPECT_EQ(d.SwapTarget(), "Sea.dic");
    // An unknown name gives an empty result and must leave m_Current as it was, which the last
    // check of this group confirms.
    EXPECT_EQ(d.Switch("Nope.dic"), "");
    EXPECT_FALSE(d.SelectName("nope.dic"));
    EXPECT_FALSE(d.SelectName("sea.dic"));   // names compare exactly
    EXPECT_EQ(d.m_Current, "en_thesaurus.dic");

    // A refill keeps the selection while the file is still there.
    d.SelectName("Horror.dic");
    d.Reload({"Horror.dic", "New.dic", "Sea.dic"}, find);
    // Reading the name through m_Selected checks that the index and m_Current still agree after
    // the refill; value() gives an empty string if the index is out of range.
    EXPECT_EQ(d.m_FileNames.value(d.m_Selected), "Horror.dic");
    EXPECT_EQ(d.m_Current, "Horror.dic");
    d.Reload({"Sea.dic"}, find);
    EXPECT_EQ(d.m_Selected, 0);
    EXPECT_EQ(d.m_Current, "en_thesaurus.dic");
}

// --- the deep dive ------------------------------------------------------------

struct Recorder : DeepDiveGraph {
    struct Node {
        QString text;
        uint32_t colour;
        int id;
        // Tells which call added the node: R root, N plain, S shaded, X secondary.
        char op;
    };
    std::vector<Node> nodes;
    void Clear() override { nodes.clear(); }
    // The root goes to the front whenever it arrives, so index 0 is the root once this has been
    // called. AddNodeIfNew depends on that.
    void AddRootNode(const QString& t, uint32_t c, int id) override { nodes.insert(nodes.begin(), {t, c, id, 'R'}); }
    void AddNode(const QString& t, uint32_t c, int id) override
    {
        if (!t.isEmpty())
            nodes.push_back({t, c, id, 'N'});
    }
    void AddNodeIfNew(const QString& t, uint32_t c, int id) override
    {
        // Starts behind the root, so a synonym spelled like the root is still added. Shaded and
        // secondary nodes do count as duplicates.
        for (size_t i = 1; i < nodes.size(); ++i)
            if (nodes[i].text == t)
                return;
        AddNode(t, c, id);
    }
    void AddShadedNode(const QString& t, uint32_t c, int id) override { nodes.push_back({t, c, id, 'S'}); }
    void AddSecondaryNode(const QString& t) override { nodes.push_back({t, 0xFFFFFF, 0, 'X'}); }
    int NodeCount() const override { return int(nodes.size()); }
    QStringList words(char op = 'N') const
    {
        QStringList out;
        for (const Node& n : nodes)
            if (n.op == op)
                out << n.text;
        return out;
    }
};

// googletest builds a new fixture for each test, so entries and filters set in one test do not
// reach another. The dive holds plain pointers to the two members declared before it, which
// therefore outlive it.
struct DeepDiveTest : ::testing::Test {
    CDictionary thesaurus;
    asttest::Lexicon lexicon;
    DeepDive dive;
    Recorder graph;
    void SetUp() override
    {
        auto add = [this](const std::string& w, uint8_t kind, const std::string& text) {
            thesaurus.wordStore.AddEntry(w, text, int32_t(w.size()), 1, kind);
        };
        // One entry per kind for the same word, so that each filter has something to pick and
        // something to leave out.
        add("ship", 21, "vessel, boat, watercraft, steamship");
        add("ship", 37, "send, dispatch");
        add("ship", 101, "wreck");
        add("ship", 103, "a note");
        add("ship", 100, "barque");
        add("walk", 37, "stroll, amble, saunter");
        add("quick", 16, "swift, rapid");
        add("dog", 21, "hound, cur, mutts");
        // "ships", "sailed" and "quickly" are known here but have no thesaurus entry. The kinds
        // matter: "strolled" (38), "strolling" (39) and "swiftly" (29) are the forms the
        // inflection test expects to be found.
        lexicon.add("ship", {21, 37}).add("ships", {24, 41}).add("sailed", {37, 38}).add("sailing", {37, 39})
            .add("walk", {37}).add("walked", {38}).add("walking", {39}).add("stroll", {37}).add("strolled", {38})
            .add("strolling", {39}).add("quickly", {29}).add("quick", {16}).add("swiftly", {29}).add("swift", {16})
            .add("dog", {21}).add("hound", {21}).add("vessel", {21}).add("boat", {21});
        dive.m_Thesaurus = &thesaurus;
        dive.m_Lexicon = &lexicon;
    }
    // The opening word must be set before Show, which compares the shown word with it and inflects
    // the result to match. With preset 0, Open leaves m_Filter alone, so a filter set beforehand
    // survives.
    void open(const std::string& word, int preset = 0)
    {
        dive.m_InitialWord = word;
        dive.Open(preset);
        dive.Show(word, graph);
    }
};

TEST_F(DeepDiveTest, FiltersByLengthAndGroup)
{
    // The length limit falls between "dispatch" with 8 letters, which is short, and "steamship"
    // with 9, which is long. Kind 16 has no entry for "ship", so just the root remains.
    const struct {
        int filter;
        QStringList nodes;
        QStringList shaded;
    } cases[] = {
        {kFilterAll, {"vessel", "boat", "watercraft", "steamship", "send", "dispatch", "a note", "barque"}, {"wreck"}},
        {kFilterShort, {"vessel", "boat", "send", "dispatch", "a note", "barque"}, {"wreck"}},
        {kFilterLong, {"watercraft", "steamship"}, {}},
        {37, {"send", "dispatch"}, {}},
        {kFilterOther, {"a note", "barque"}, {"wreck"}},
        {16, {}, {}},
    };
    for (const auto& c : cases) {
        dive.m_Filter = c.filter;
        open("ship");
        // Both lists are sorted because the order of the nodes is not under test here.
        QStringList got = graph.words('N'), want = c.nodes;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.filter;
        EXPECT_EQ(graph.words('S'), c.shaded) << c.filter;
        EXPECT_EQ(graph.words('R'), QStringList{"ship"});
    }
}

TEST_F(DeepDiveTest, CrossReferencedModeShowsOnlyTheAssistantsWords)
{
    // "wreck" and "a note" are listed although they must not appear: they show that kinds 101 and
    // 103 are dropped even when the corpus has the word. "strolled" is there without "stroll" to
    // test the match through an inflected form.
    const QStringList used{"vessel", "wreck", "a note", "barque", "strolled"};
    dive.m_CorpusContains = [&](const std::string& w) { return used.contains(QString::fromStdString(w)); };
    open("ship");
    QStringList got = graph.words('N');
    got.sort();
    EXPECT_EQ(got, (QStringList{"barque", "vessel"}));   // never antonyms, notes or pictures
    EXPECT_TRUE(graph.words('S').isEmpty());
    open("walk");
    EXPECT_EQ(graph.words('N'), QStringList{"stroll"});   // its past form is in the books
}

TEST_F(DeepDiveTest, PossessiveAndBaseFormFallbacks)
{
    open("dog's");
    EXPECT_EQ(graph.words('R'), QStringList{"dog"});
    // The ending is taken off for the look-up and put back on each synonym; "mutts" already ends
    // in s and gets the apostrophe alone.
    EXPECT_EQ(graph.words('N'), (QStringList{"hound's", "cur's", "mutts'"}));
    dive.Show("hound", graph);
    EXPECT_EQ(dive.m_ResultWord, "hound");   // the possessive ending belongs to that one display
    dive.Show("dog's", graph);
    EXPECT_EQ(dive.m_ResultWord, "dog's");

    // "ships" has no entry, so its base form becomes the root and the word asked for is kept as a
    // secondary node.
    open("ships");
    EXPECT_EQ(graph.words('R'), QStringList{"ship"});
    EXPECT_EQ(graph.words('X'), QStringList{"ships"});
    EXPECT_TRUE(dive.m_BaseForm);
    EXPECT_TRUE(graph.words('N').contains("vessel"));

    open("zzyzx");   // nothing known: the root alone
    EXPECT_EQ(graph.NodeCount(), 1);
}

TEST_F(DeepDiveTest, ResultIsInflectedLikeTheOpeningWord)
{
    const struct {
        const char* opening;
        const char* shown;
        const char* result;
    } cases[] = {
        {"sailed", "stroll", "strolled"},   // past tense
        {"sailing", "stroll", "strolling"}, // "-ing" wins over the past tense
        {"quickly", "swift", "swiftly"},    // adverb from an adjective
        {"walk", "stroll", "stroll"},
        {"sailed", "vessel", "vessel"},     // a noun stays a noun
    };
    for (const auto& c : cases) {
        open(c.opening);
        // Show changes the displayed word but not the opening word, so "stroll" shown after
        // "sailed" takes the past tense of "sailed".
        dive.Show(c.shown, graph);
        EXPECT_EQ(dive.m_ResultWord, c.result) << c.opening << " -> " << c.shown;
    }
    open("walk");
    EXPECT_EQ(dive.PairFirst(), "");   // the result is the opening word
    dive.Show("stroll", graph);
    EXPECT_EQ(dive.PairFirst(), "walk");
}

TEST_F(DeepDiveTest, PresetWordsOnlyForTheExactOpeningText)
{
    // The presets stay set through all three displays, so the later checks prove that they are
    // passed over, not that they are gone.
    dive.m_PresetWords = {"ship", "shop"};
    open("shpi [sic]");
    EXPECT_EQ(graph.words('N'), (QStringList{"ship", "shop"}));
    dive.Show("ship", graph);   // another word: its own synonyms
    EXPECT_TRUE(graph.words('N').contains("vessel"));
    open("Ship");               // a capitalised opening word shows its synonyms
    EXPECT_TRUE(graph.words('N').contains("vessel"));
    EXPECT_FALSE(graph.words('N').contains("shop"));
}

TEST_F(DeepDiveTest, PresetFilterPicksItsTab)
{
    EXPECT_EQ(dive.Open(21), 21);
    EXPECT_EQ(dive.m_Filter, 21);
    // Kind 101 has no tab of its own and falls under the tab for other kinds; 21 has one and comes
    // back unchanged.
    EXPECT_EQ(dive.Open(101), kFilterOther);
    EXPECT_EQ(dive.m_Filter, kFilterOther);
    dive.m_Filter = kFilterAll;
    EXPECT_EQ(dive.Open(0), -1);
    EXPECT_EQ(dive.m_Filter, kFilterAll);
}

TEST_F(DeepDiveTest, LinksWithAHighTargetHashAreFollowed)
{
    // A target whose hash has the top bit set: a signed reading misses it.
    std::string target;
    // Takes the first word whose hash is in the upper half of the 32-bit range; the check after
    // the loop stops the test if none of them qualifies.
    for (const char* w : {"harbour", "anchor", "mooring", "haven", "quay", "pier", "wharf", "jetty", "berth", "marina"})
        if (HashWord(w) >= 0x80000000u) {
            target = w;
            break;
        }
    ASSERT_FALSE(target.empty());
    thesaurus.secondFormat = 1;
    thesaurus.wordStore.AddEntry(target, "refuge, shelter", int32_t(target.size()), 1, 21);
    // A link is an entry with the text ">" that carries its target's hash in flags and the
    // target's length in value. It is built by hand here and handed over to the bucket of its own
    // head word, "port".
    auto link = std::make_unique<DictionaryEntry>();
    link->hash = HashWord("port");
    link->value = int32_t(target.size());
    link->flags = HashWord(target);
    link->tags[0] = 21;
    DictionaryEntry::SetTextUncompressed(*link, ">");
    thesaurus.wordStore.BucketOf("port")->InsertSorted(std::move(link));
    open("port");
    EXPECT_EQ(graph.words('N'), (QStringList{"refuge", "shelter"}));
}

TEST_F(DeepDiveTest, NoMoreThan121Nodes)
{
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += (i ? ", w" : "w") + std::to_string(i);
    thesaurus.wordStore.AddEntry("crowd", many, 5, 1, 21);
    // A second entry for the same word checks that the limit holds across entries and not just
    // within one.
    thesaurus.wordStore.AddEntry("crowd", "more, words", 5, 1, 21);
    open("crowd");
    // The root is counted too, so 120 of the 300 words fit beside it.
    EXPECT_EQ(graph.NodeCount(), 121);
}

} // namespace
