#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/FailingReads.h"
#include "support/TestSupport.h"
#include "assistants/AssistantTestUtil.h"
#include "language/Dictionary.h"
#include "thesaurus/DeepDive.h"
#include "thesaurus/ThesaurusSynthesis.h"

namespace {

// Every entry of a dictionary as "word|kind|flags|text", for words asked by name.
std::string entriesOf(CDictionary& d, const std::string& word)
{
    std::string out;
    WordCursor c;
    for (const DictionaryEntry* e = d.wordStore.FindFirst(word, c); e; e = d.wordStore.FindNext(c)) {
        if (!out.empty())
            out += " / ";
        out += std::to_string(e->tags[0]) + ":" + std::to_string(e->flags) + ":" + e->GetText();
    }
    return out;
}

struct Fixture {
    asttest::Lexicon lexicon;
    CDictionary thesaurus;
    ThesaurusSynthesis synth;

    Fixture()
    {
        lexicon.add("cat", {21}).add("feline", {21}).add("kitty", {21}).add("run", {37}).add("running", {40})
            .add("sprint", {37}).add("dash", {37}).add("happy", {16}).add("glad", {16}).add("castle", {21})
            .add("quickly", {29}).add("fast", {29}).add("say", {21})
            .add("walk", {37}).add("quick", {16}).add("strolled", {38});
        const auto add = [this](const char* w, uint8_t kind, const char* text) {
            thesaurus.wordStore.AddEntry(w, text, int32_t(strlen(w)), 0, kind);
        };
        add("cat", 21, "feline, kitty, tabby, Moggy, house cat");
        add("cat", 103, "kitty");   // notes are never read
        add("feline", 21, "cat, kitty, lion");
        add("run", 37, "sprint, dash, race, jog");
        add("sprint", 37, "run, dash, rush");
        add("rush", 37, "hurry, dash, run");
        add("hurry", 37, "rush, hasten, sprint");
        add("happy", 16, "glad, cheerful, joyful");
        add("happy", 101, "sad");
        add("quickly", 29, "fast, rapidly");
        add("lion", 21, "big cat, feline");
        add("speedily", 29, "quickly, fast");
        add("quick", 16, "fast, rapid");
        add("walk", 37, "stroll, march");
        synth.m_pThesaurus = &thesaurus;
        synth.m_pSecondThesaurus = &thesaurus;
        synth.m_pLexicon = &lexicon;
    }
    void book(const std::string& text) { synth.AddBookText(text, "Book.txt", false); }
};


// "Cat" and "cat" are one word; "Cats" and "Sprinted" are known only through
// their base forms; kitty, glad, sad, dash, fast, castle, zorblax and quux have
// no thesaurus entry.
const char* kBook = "Cat feline kitty kitty. Cat happy glad sad. Sprinted dash quickly fast fast. "
                    "Cats castle cat zorblax Quux.";

TEST(ThesaurusSynthesis, PassesKeepOnlyTheBooksSynonyms)
{
    const struct {
        int depth;
        std::map<std::string, std::string> entries;   // missing words have none
        const char* status;
    } cases[] = {
        // One pass: no base forms, no next words, no inject words.
        {0,
         {{"cat", "21:1:kitty, feline"}, {"feline", "21:1:cat, kitty"}, {"happy", "16:1:glad / 101:1:sad"},
          {"quickly", "29:1:fast"}, {"sprint", ""}, {"lion", ""}, {"speedily", ""}},
         "Finished with 5 Entries, 0 unknown, Removed 0 duplicates"},
        // Pass 2 expands the synonyms pass 1 did not find in the book, and the inject words.
        {1,
         {{"cat", "21:10:kitty, feline"}, {"sprint", "37:10:dash"}, {"sprinted", ""}, {"cats", ""},
          {"lion", "21:1:feline"}, {"run", "37:1:dash"}, {"rush", "37:1:dash"},
          {"speedily", "29:1:fast, quickly"}, {"hurry", ""}},
         "Finished with 10 Entries, 8 unknown, Removed 1 duplicates"},
        // Pass 3 meets sprint and run again: their entries of two passes are merged.
        {2,
         {{"cat", "21:10:kitty, feline"}, {"sprint", "37:10:dash"}, {"lion", "21:10:feline"},
          {"run", "37:10:dash"}, {"rush", "37:10:dash"}, {"speedily", "29:10:fast, quickly"}, {"hurry", ""}},
         "Finished with 10 Entries, 8 unknown, Removed 3 duplicates"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.book(kBook);
        f.synth.AddBookText("Speedily lion.", "Inject.txt", true);   // lion is already a new word of pass 1
        EXPECT_EQ(f.synth.m_FirstEntry, "feline");
        f.synth.m_Depth = c.depth;
        ASSERT_EQ(f.synth.Start(), 1);
        for (const auto& [word, entry] : c.entries)
            EXPECT_EQ(entriesOf(f.synth.m_Dictionary, word), entry) << "depth " << c.depth << " " << word;
        EXPECT_EQ(f.synth.m_Status, c.status) << "depth " << c.depth;
        EXPECT_EQ(f.synth.m_FirstEntry, "feline");
        EXPECT_EQ(f.synth.m_SearchText, "feline");
        EXPECT_EQ(f.synth.m_Description, "Book.txt");
        EXPECT_TRUE(f.synth.m_Unsaved);
    }
}

TEST(ThesaurusSynthesis, CapitalisedSynonymIsKeptOnlyWhenTheBookSpellsItSo)
{
    Fixture f;
    f.thesaurus.wordStore.AddEntry("tom", "Moggy, tabby", 3, 0, 21);
    f.book("tom moggy tabby Moggy");   // vocabulary: tom, moggy, tabby, Moggy
    f.synth.m_WordIndex.RemoveWord("Moggy");
    f.synth.m_Depth = 0;
    ASSERT_EQ(f.synth.Start(), 1);
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "tom"), "21:1:tabby");
}

TEST(ThesaurusSynthesis, EmptyIndexAndEmptyFirstEntry)
{
    Fixture f;
    EXPECT_EQ(f.synth.Start(), -1);
    EXPECT_EQ(f.synth.m_Dictionary.GetEntryCount(), 0);

    f.book(kBook);
    f.synth.m_FirstEntry.clear();
    f.synth.m_Depth = 0;
    ASSERT_EQ(f.synth.Start(), 1);
    EXPECT_EQ(f.synth.m_FirstEntry, "word");
    EXPECT_EQ(f.synth.m_Dictionary.description, "word");   // the store keeps its start entry there
}

TEST(ThesaurusSynthesis, StopInPassTwoKeepsPassOneUnmerged)
{
    Fixture f;
    f.book(kBook);
    f.synth.m_Depth = 2;
    f.synth.host.pump = [&f] {
        if (f.synth.m_Status.startsWith("Preparing pass 2"))
            f.synth.m_StopRequested = 1;
    };
    EXPECT_EQ(f.synth.Start(), 0);
    EXPECT_EQ(f.synth.m_Status, "Aborted!");
    EXPECT_EQ(f.synth.m_FirstEntry, "");
    EXPECT_EQ(f.synth.m_SearchText, "");
    // "Cats" and "cat" each gave cat an entry in pass 1; no duplicate step ran.
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "cat"), "21:10:kitty, feline / 21:10:kitty, feline");
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "sprint"), "37:10:dash");
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "lion"), "");
    EXPECT_EQ(f.synth.m_Dictionary.GetEntryCount(), 7);
}

TEST(ThesaurusSynthesis, UnknownWordsFileBesideTheDictionary)
{
    twtest::TempDir dir;
    const std::string expected = "No synonyms\r\n"
                                 ",(JJ),glad\r\n,(NN),castle\r\n,(NN),kitty\r\n,(RB),fast\r\n,(VB),dash\r\n"
                                 "\r\nUnknown/misspelled words\r\n"
                                 ",(),quux\r\n,(),sad\r\n,(),zorblax\r\n";
    for (int depth : {0, 1}) {
        Fixture f;
        f.book(kBook);
        f.synth.m_WordIndex.AddEntry("hut--", "hut--", 0, 1, 0);
        f.synth.m_Depth = depth;
        f.synth.m_SaveUnknownWords = true;
        ASSERT_EQ(f.synth.Start(), 1);
        const QString path = dir.file(QStringLiteral("Book%1.dcc").arg(depth));
        QString error;
        ASSERT_TRUE(f.synth.Save(path, &error)) << error.toStdString();
        EXPECT_FALSE(f.synth.m_Unsaved);
        const QString list = dir.file(QStringLiteral("Book%1_unknown.csv.txt").arg(depth));
        if (depth == 0) {
            EXPECT_FALSE(QFile::exists(list));   // a single pass collects no unknown words
            EXPECT_EQ(f.synth.m_UnknownWordsPath, "");
            continue;
        }
        EXPECT_EQ(twtest::readFile(list), expected);
        EXPECT_EQ(f.synth.m_UnknownWordsPath, list);
        EXPECT_LT(f.synth.m_UnknownWords.FindExact("hut--"), 0);

        // The saved dictionary loads back with its start entry and description.
        CDictionary loaded;
        ASSERT_EQ(loaded.Load(path), 1);
        EXPECT_EQ(loaded.GetEntryCount(), f.synth.m_Dictionary.GetEntryCount());
        EXPECT_EQ(entriesOf(loaded, "sprint"), "37:10:dash");
        EXPECT_EQ(loaded.description, "feline");
        EXPECT_EQ(loaded.name, "Book.txt");
        EXPECT_EQ(loaded.version, "1.0");

        // Without the check box the list is not written again.
        f.synth.m_SaveUnknownWords = false;
        QFile::remove(list);
        ASSERT_TRUE(f.synth.Save(path, &error));
        EXPECT_FALSE(QFile::exists(list));
    }
    EXPECT_EQ(ThesaurusSynthesis::UnknownWordsPathFor("/a.b/Book"), "/a.b/Book_unknown.csv.txt");
}

// A synthesis of the book in one pass that keeps its unknown words.
void synthesiseKeepingUnknownWords(Fixture& f)
{
    f.book(kBook);
    f.synth.m_Depth = 1;
    f.synth.m_SaveUnknownWords = true;
    ASSERT_EQ(f.synth.Start(), 1);
}

// The list of unknown words is the writer's to fill in: a save writes over it
// only when it is the list this synthesis wrote there last, byte for byte;
// else the new list goes under the next free name and the status line says so.
TEST(ThesaurusSynthesis, AListTheWriterFilledInIsNeverWrittenOver)
{
    twtest::TempDir dir;
    Fixture f;
    synthesiseKeepingUnknownWords(f);
    const QString path = dir.file("Book.dic");
    const QString list = dir.file("Book_unknown.csv.txt");
    const QString second = dir.file("Book_unknown (2).csv.txt");
    QString error;
    ASSERT_TRUE(f.synth.Save(path, &error)) << error.toStdString();
    const std::string written = twtest::readFile(list);
    ASSERT_FALSE(written.empty());
    // Saved again untouched: the same file, written over, and no second one.
    ASSERT_TRUE(f.synth.Save(path, &error));
    EXPECT_EQ(f.synth.m_UnknownWordsPath, list);
    EXPECT_FALSE(QFile::exists(second));

    const std::string filledIn = written + ",(NN),zorblax\r\n";
    dir.write("Book_unknown.csv.txt", filledIn);
    ASSERT_TRUE(f.synth.Save(path, &error)) << error.toStdString();
    EXPECT_EQ(twtest::readFile(list), filledIn);
    EXPECT_EQ(twtest::readFile(second), written);
    EXPECT_EQ(f.synth.m_UnknownWordsPath, second);
    EXPECT_TRUE(f.synth.m_Status.contains("Book_unknown (2).csv.txt")) << f.synth.m_Status.toStdString();
    // The new list is the one written last: the next save replaces it.
    ASSERT_TRUE(f.synth.Save(path, &error));
    EXPECT_EQ(f.synth.m_UnknownWordsPath, second);
    EXPECT_FALSE(QFile::exists(dir.file("Book_unknown (3).csv.txt")));

    // Another synthesis (the dialog opened again) did not write either.
    Fixture g;
    synthesiseKeepingUnknownWords(g);
    ASSERT_TRUE(g.synth.Save(path, &error));
    EXPECT_EQ(twtest::readFile(list), filledIn);
    EXPECT_EQ(twtest::readFile(second), written);
    EXPECT_EQ(g.synth.m_UnknownWordsPath, dir.file("Book_unknown (3).csv.txt"));
}

// A list of unknown words whose reads fail cannot be told from one the writer
// filled in: it is kept as it is and the new list goes under the next free name.
TEST(ThesaurusSynthesis, AListWhoseReadsFailIsNeverWrittenOver)
{
    twtest::TempDir dir;
    Fixture f;
    synthesiseKeepingUnknownWords(f);
    const QString path = dir.file("Book.dic");
    const QString list = dir.file("Book_unknown.csv.txt");
    QString error;
    ASSERT_TRUE(f.synth.Save(path, &error)) << error.toStdString();
    const std::string written = twtest::readFile(list);
    {
        const twtest::FailingReads failing(list);
        twtest::MessageBoxRecorder boxes;
        ASSERT_TRUE(f.synth.Save(path, &error)) << error.toStdString();
        QCoreApplication::sendPostedEvents();
        EXPECT_GE(failing.Failed(), 1);
        EXPECT_EQ(boxes.requests().size(), 1u) << "the failed read is said once";
    }
    EXPECT_EQ(twtest::readFile(list), written);
    EXPECT_EQ(f.synth.m_UnknownWordsPath, dir.file("Book_unknown (2).csv.txt"));
    EXPECT_TRUE(f.synth.m_Status.contains("Book_unknown (2).csv.txt")) << f.synth.m_Status.toStdString();
}

TEST(ThesaurusSynthesis, FailedSaveIsReportedAndKeepsTheResultUnsaved)
{
    twtest::TempDir dir;
    Fixture f;
    f.book(kBook);
    f.synth.m_Depth = 1;
    f.synth.m_SaveUnknownWords = true;
    ASSERT_EQ(f.synth.Start(), 1);
    QString error;
    EXPECT_FALSE(f.synth.Save(dir.file("missing/Book.dic"), &error));
    EXPECT_TRUE(error.startsWith("The thesaurus could not be saved")) << error.toStdString();
    EXPECT_TRUE(f.synth.m_Unsaved);

    // The dictionary is written, but a folder stands where the list should go.
    QDir(dir.path()).mkpath("Book_unknown.csv.txt");
    error.clear();
    EXPECT_FALSE(f.synth.Save(dir.file("Book.dic"), &error));
    EXPECT_TRUE(error.startsWith("The list of unknown words could not be saved")) << error.toStdString();
    EXPECT_EQ(f.synth.m_UnknownWordsPath, "");
}

struct GraphRecorder : DeepDiveGraph {
    std::vector<std::string> nodes;   // "text:colour:id", shaded ones with a leading "~", the root with "*"
    void Clear() override { nodes.clear(); }
    void AddRootNode(const QString& t, uint32_t c, int id) override { add("*", t, c, id); }
    void AddNode(const QString& t, uint32_t c, int id) override { add("", t, c, id); }
    void AddNodeIfNew(const QString& t, uint32_t c, int id) override { add("", t, c, id); }
    void AddShadedNode(const QString& t, uint32_t c, int id) override { add("~", t, c, id); }
    void AddSecondaryNode(const QString& t) override { add("+", t, 0, 0); }
    int NodeCount() const override { return int(nodes.size()); }
    void add(const char* mark, const QString& t, uint32_t c, int id)
    {
        char colour[16];
        snprintf(colour, sizeof colour, "%06X", c);
        nodes.push_back(mark + t.toStdString() + ":" + colour + ":" + std::to_string(id));
    }
};

TEST(ThesaurusSynthesis, EntryGraphColoursByKindAndPass)
{
    Fixture f;
    f.book(kBook);
    f.synth.m_Depth = 1;
    ASSERT_EQ(f.synth.Start(), 1);
    GraphRecorder g;
    f.synth.ShowEntryGraph("Happy", g);
    const uint32_t adjective = LightenColor(0x56B5E9);
    char adj[16];
    snprintf(adj, sizeof adj, "%06X", adjective);
    EXPECT_EQ(g.nodes, (std::vector<std::string>{"*happy:ACDCA9:0", std::string("glad:") + adj + ":16",
                                                 "~sad:EAE2FF:101"}));
    f.synth.ShowEntryGraph("lion", g);   // written by the last pass
    EXPECT_EQ(g.nodes.front(), "*lion:B2A9DC:0");
    f.synth.ShowEntryGraph("nothing", g);
    EXPECT_EQ(g.nodes, std::vector<std::string>{"*nothing:B2A9DC:0"});
}

// --- deep clean-up -------------------------------------------------------------

struct ProgressRecorder : NullProgress {
    std::vector<QString> cloud;
    ProgressRecorder(int cancelAtPump = -1)
    {
        m_OnPump = [cancelAtPump](NullProgress& p) {
            if (p.m_Pumps == cancelAtPump)
                p.Cancel();
        };
    }
    void ShowCount(int done, int total) override { cloud = {QStringLiteral("%1/%2").arg(done).arg(total)}; }
    void SetCloudText(const QString& t, uint32_t) override { cloud = {t}; }
    void AddCloudText(const QString& t, uint32_t) override { cloud.push_back(t); }
    void AddCloudNumber(int n, uint32_t) override { cloud.push_back(QString::number(n)); }
};

TEST(ThesaurusSynthesis, DeepCleanUpKeepsASynonymInOneGroup)
{
    Fixture f;
    CWordStore& s = f.synth.m_Dictionary.wordStore;
    s.AddEntry("light", "lamp, glow", 5, 1, 21);
    s.AddEntry("light", "glow, ignite", 5, 1, 37);
    s.AddEntry("light", "bright", 5, 1, 16);
    s.AddEntry("glow", "light, shine", 4, 1, 21);
    s.AddEntry("shine", "glow", 5, 1, 21);
    s.AddEntry("shine", "glow", 5, 1, 37);
    ProgressRecorder progress;
    EXPECT_EQ(f.synth.DeepCleanUp(progress), 1);
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "light"), "16:1:bright / 37:1:ignite / 21:1:lamp, glow");
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "shine"), "21:1:glow");
    EXPECT_EQ(f.synth.m_Status, "Finished with 5 Entries, 0 unknown, Removed 1 duplicates");
    EXPECT_EQ(progress.cloud, (std::vector<QString>{"Cleaning up", "Wait"}));
    EXPECT_TRUE(f.synth.m_Unsaved);
    for (int slot = 2; slot < 16; ++slot)   // the marks are cleared again
        for (int i = 0; i < s.GetBucket(slot)->GetSize(); ++i)
            EXPECT_EQ(s.GetBucket(slot)->GetAt(i)->tags[4], 0);

    // Words moved out of a group without an entry going still make the result unsaved.
    ThesaurusSynthesis saved;
    saved.m_Dictionary.wordStore.AddEntry("light", "lamp, glow", 5, 1, 21);
    saved.m_Dictionary.wordStore.AddEntry("light", "glow, ignite", 5, 1, 37);
    EXPECT_EQ(saved.DeepCleanUp(progress), 0);
    EXPECT_EQ(entriesOf(saved.m_Dictionary, "light"), "37:1:ignite / 21:1:lamp, glow");
    EXPECT_TRUE(saved.m_Unsaved);

    ThesaurusSynthesis empty;
    EXPECT_EQ(empty.DeepCleanUp(progress), 0);
    EXPECT_FALSE(empty.m_Unsaved);
    EXPECT_EQ(empty.m_Status, "Finished with 0 Entries, 0 unknown, Removed 0 duplicates");
}

TEST(ThesaurusSynthesis, DeepCleanUpStopsAtCancelButRemovesTheSlotsEmptyEntries)
{
    Fixture f;
    CWordStore& s = f.synth.m_Dictionary.wordStore;
    s.AddEntry("shine", "gleam", 5, 1, 21);   // cleans gleam with the noun preferred
    s.AddEntry("gleam", "glint", 5, 1, 21);
    s.AddEntry("gleam", "glint", 5, 1, 37);
    s.AddEntry("abcdefgh", "x, y", 8, 1, 21);
    s.AddEntry("abcdefgh", "y", 8, 1, 37);
    // Slots 2 to 4 pump twice each; slot 5 once at its start and once per word.
    ProgressRecorder progress(10);
    EXPECT_EQ(f.synth.DeepCleanUp(progress), 1);
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "gleam"), "21:1:glint");
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "abcdefgh"), "37:1:y / 21:1:x, y");   // never reached
    EXPECT_EQ(f.synth.m_Status, "Finished with 4 Entries, 0 unknown, Removed 1 duplicates");
}

// --- CSV import ------------------------------------------------------------------

std::string link(const char* target, int kind)
{
    return std::to_string(kind) + ":" + std::to_string(HashWord(target)) + ":>";
}

TEST(ThesaurusSynthesis, CsvImportByModeSavedAndLoadedBack)
{
    const struct {
        int mode;
        int sort;
        const char* csv;
        std::map<std::string, std::string> entries;
        const char* status;
    } cases[] = {
        {0, 0, "say,(VB),speak,tell,utter\r\n", {{"say", "37:0:speak, tell, utter"}}, "Lines 1, Entries  1 (out of 1)"},
        // Blanks after the commas: the tag is not recognised, the lexicon decides; the words are trimmed.
        {0, 0, "say, (VB), speak, tell\r\n", {{"say", "21:0:speak, tell"}}, nullptr},
        // The later row's words come first.
        {0, 0, "Say,(NN),x\r\nsay,(NN),y\r\n", {{"say", "21:0:y, x"}}, "Lines 2, Entries  1 (out of 1)"},
        // Head words with a blank, empty head words and short rows are skipped and not counted.
        {0, 0, "big house,(NN),home\r\nlonely,(NN)\r\n ,(NN),a\r\nhome,(noun),house\r\n",
         {{"home", "21:0:house"}, {"big house", ""}, {"lonely", ""}}, "Lines 1, Entries  1 (out of 1)"},
        {0, 1, "word,(NN),c,B,a\r\n", {{"word", "21:0:a, B, c"}}, nullptr},
        {0, 2, "word,(NN),ccc,a,bb\r\n", {{"word", "21:0:a, bb, ccc"}}, nullptr},
        // Links to the head word for the synonyms without entries.
        {2, 0, "dash,(NN),hyphen\r\nrun,(VB),sprint,dash\r\n",
         {{"dash", "21:0:hyphen"}, {"hyphen", link("dash", 21)}, {"run", "37:0:sprint, dash"},
          {"sprint", link("run", 37)}},
         "Lines 2, Entries  4 (out of 4)"},
        // Reverse entries only.
        {3, 0, "run,(VB),sprint\r\n", {{"run", ""}, {"sprint", "37:0:run"}}, nullptr},
        // Both ways.
        {1, 0, "run,(VB),sprint,dash\r\nsprint,(VB),race\r\n",
         {{"run", "37:0:sprint, dash"}, {"sprint", "37:0:race, run"}, {"dash", "37:0:run"}, {"race", "37:0:sprint"}},
         nullptr},
        // The head word's thesaurus synonyms, or those of its base form with their past forms.
        {4, 0, "quick,(JJ),speedy\r\nwalked,(VB),ambled\r\n",
         {{"quick", "16:0:speedy"}, {"fast", "16:0:speedy"}, {"rapid", "16:0:speedy"}, {"walked", "37:0:ambled"},
          {"walk", "37:0:ambled"}, {"stroll", "37:0:ambled"}, {"strolled", "37:0:ambled"},
          {"march", "37:0:ambled"}, {"marched", ""}},   // a past form the lexicon does not know is not made up
         nullptr},
    };
    twtest::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        Fixture f;
        f.synth.m_DictionaryMode = c.mode;
        f.synth.m_SortMode = c.sort;
        const QString csv = dir.write(QStringLiteral("t%1.csv").arg(n), c.csv);
        ASSERT_EQ(f.synth.ImportCsv(csv), 1) << c.csv;
        EXPECT_EQ(f.synth.m_BookTitle, QStringLiteral("t%1").arg(n));
        if (c.status)
            EXPECT_EQ(f.synth.m_Status, c.status) << c.csv;
        const QString path = dir.file(QStringLiteral("t%1.dic").arg(n++));
        QString error;
        ASSERT_TRUE(f.synth.Save(path, &error)) << error.toStdString();
        CDictionary loaded;
        ASSERT_EQ(loaded.Load(path), 1);
        EXPECT_EQ(loaded.secondFormat, c.mode == 2 ? 1 : 0);
        EXPECT_EQ(loaded.GetEntryCount(), f.synth.m_Dictionary.GetEntryCount());
        for (const auto& [word, entry] : c.entries)
            EXPECT_EQ(entriesOf(loaded, word), entry) << c.csv << " " << word;
    }
}

TEST(ThesaurusSynthesis, CsvRowsAreCutToFiveHundredWords)
{
    std::string first = "big,(NN)", second = "big,(NN)";
    for (int i = 0; i < 600; ++i) {
        first += ",w" + std::to_string(i);
        second += ",v" + std::to_string(i);
    }
    Fixture f;
    std::vector<std::string> rows{first, second};
    size_t next = 0;
    const auto rowsOf = [&](QStringList& fields) {
        if (next >= rows.size())
            return false;
        fields = QString::fromStdString(rows[next++]).split(',');
        return true;
    };
    const auto words = [&] {
        CWordList list;
        list.AddCommaSeparated(f.synth.m_Dictionary.GetEntryText("big"));
        return list;
    };
    rows.resize(1);
    ASSERT_EQ(f.synth.ImportCsvRows(rowsOf), 1);
    EXPECT_EQ(words().GetSize(), 500);
    EXPECT_EQ(words().Words().back(), "w499");
    rows = {second};
    next = 0;
    ASSERT_EQ(f.synth.ImportCsvRows(rowsOf), 1);   // merged into the entry, the new words first
    EXPECT_EQ(words().GetSize(), 500);
    EXPECT_EQ(words().GetFirst(), "v0");
    EXPECT_EQ(words().Words().back(), "v499");
}

TEST(ThesaurusSynthesis, CsvStopKeepsTheRowsReadAndUnreadableFile)
{
    twtest::TempDir dir;
    Fixture f;
    f.synth.m_FirstEntry = "x";
    f.synth.m_DictionaryMode = 1;
    f.synth.host.pump = [&f] {
        if (f.synth.m_Status.startsWith("Lines 2, entries"))
            f.synth.m_StopRequested = 1;
    };
    const QString csv = dir.write("s.csv", "a,(NN),b\r\nc,(NN),d\r\ne,(NN),f\r\n");
    EXPECT_EQ(f.synth.ImportCsv(csv), 0);
    EXPECT_EQ(f.synth.m_Status, "Aborted!");
    EXPECT_EQ(f.synth.m_FirstEntry, "");
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "c"), "21:0:d");
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "d"), "21:0:c");
    EXPECT_EQ(entriesOf(f.synth.m_Dictionary, "e"), "");

    EXPECT_EQ(f.synth.ImportCsv(dir.file("none.csv")), -1);
}

} // namespace
