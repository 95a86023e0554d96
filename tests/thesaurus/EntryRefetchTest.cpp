// "Re-Fetch Entry" and the rhymes of the thesaurus pane against scripted
// sources: what each source files, the merge into a fixture main thesaurus,
// the saved user additions and the pane's commands.
#include <optional>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

#include "core/UserDiffData.h"
#include "language/Dictionary.h"
#include "platform/Settings.h"
#include "itemviews/TraitsWnd.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"
#include "thesaurus/EntryRefetch.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgress.h"
#include "thesaurus/SynonymDlg.h"

namespace {

using Words = std::vector<std::string>;

// Fills the lists of a mode by script; records what ran. Modes may be
// without a source, and every request may fail.
struct Script : FetchSource {
    // A mode with no entry here still counts as asked and answers with no word, because Run looks
    // it up with operator[]. That is different from a mode in unserved, which is never asked.
    std::map<int, std::map<int, Words>> lists;   // mode -> list -> words
    // Grows in the order the requests arrive. A failing request is recorded too, an unserved one
    // is not, and nothing here clears the list between runs.
    std::vector<int> modes;
    // Called after the mode is recorded and before any word is filled in, so a test can look at
    // the state of its dictionaries in the middle of a fetch.
    std::function<void(int mode)> during;
    std::set<int> unserved;
    bool failing = false;
    // The order of the steps matters: the unserved check comes before the recording, and the
    // failure check after it. So NotAsked leaves no trace in modes, while Failed does.
    void Run(CFetchData& f) override
    {
        if (unserved.count(f.m_Mode)) {
            f.m_Outcome = CFetchData::Outcome::NotAsked;
            return;
        }
        modes.push_back(f.m_Mode);
        if (during)
            during(f.m_Mode);
        if (failing) {
            // A failed request returns before the lists are read, so scripted words never arrive
            // together with an error.
            f.m_Outcome = CFetchData::Outcome::Failed;
            f.m_Error = "Could not connect to server";
            return;
        }
        for (const auto& [list, words] : lists[f.m_Mode])
            for (const std::string& w : words)
                f.m_Lists[list].AddOrCount(w);
    }
    // Has to use the same set as the first check in Run, or the code under test would be told a
    // mode is served and then get NotAsked from it.
    bool Serves(int mode) const override { return !unserved.count(mode); }
};

// numbered("verb", 3) gives verb0, verb1, verb2. The words are all different, so no joining of
// duplicates can blur a count that a test checks.
Words numbered(const char* stem, int n)
{
    Words w;
    for (int i = 0; i < n; ++i)
        w.push_back(stem + std::to_string(i));
    return w;
}

// Reduces the pending merges to (kind, text) pairs in filing order, so a whole list can be
// compared at once. The head word is dropped; a test that cares about it reads PendingMerges()
// itself.
std::vector<std::pair<int, std::string>> merges(const EntryRefetch& r)
{
    std::vector<std::pair<int, std::string>> out;
    for (const auto& m : r.PendingMerges())
        out.emplace_back(m.kind, m.text);
    return out;
}

struct Refetch : ::testing::Test {
    // Tests change the script after SetUp has installed it, and the code under test reaches this
    // same object, so later edits to lists, unserved or failing take effect at the next request.
    std::shared_ptr<Script> script = std::make_shared<Script>();
    twtest::TempDir dir;
    void SetUp() override
    {
        twtest::ensureApp();
        SetDefaultFetchSource(script);
        // The settings and the documents root both lead into the temporary folder, so a test
        // neither reads nor changes what the user of the machine has stored.
        tw::Settings::setFile(dir.file("Writer.ini"));
        CUserDiffData::SetDocumentsRootForTesting(dir.path());
    }
    void TearDown() override
    {
        // The source and the documents root are static settings that would outlast this test,
        // while the script and the folder belong to the fixture and go with it.
        SetDefaultFetchSource(nullptr);
        CUserDiffData::SetDocumentsRootForTesting(QString());
    }
    // A re-fetch that changes these two and saves the user additions at path.
    static RefetchContext contextOf(CDictionary& thesaurus, CDictionary& user, const QString& path)
    {
        RefetchContext context;
        // Both dictionaries are captured by reference and must outlive the context. The change
        // runs at once in the calling thread, and true reports that it ran.
        context.withThesaurus = [&thesaurus, &user](const std::function<void(CDictionary&, CDictionary&)>& change) {
            change(thesaurus, user);
            return true;
        };
        context.userFilePath = path;
        return context;
    }
};

TEST(CleanFetchedText, RepairsLettersAndDropsNoise)
{
    // Input is UTF-8 and output has one byte per letter: C3 A9 becomes E9. "etc." goes but its
    // comma stays, which leaves ", ," in the first case. Some literals are split because a hex
    // escape would otherwise swallow a following letter that is also a hex digit, as the "a" of
    // "ana".
    const struct { const char* in; const char* out; } cases[] = {
        {"\xC3\xA9tude, etc., friend(s)", "\xE9tude, , friend"},
        {"na\xC3\xAF" "ve, cr\xC3\xA8me, gar\xC3\xA7on, ma\xC3\xB1" "ana, \xC3\xA1gil, \xC3\xBC" "ber", "na\xEFve, cr\xE8me, gar\xE7on, ma\xF1" "ana, \xE1gil, \xFC" "ber"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanFetchedText(c.in), c.out) << c.in;
}

TEST_F(Refetch, CapsTheTrustedListsAsEachSourceSays)
{
    // Fifty words against a maximum of 35 make a cap visible. The same words go to three modes, so
    // a difference in what is filed comes from the mode and not from the words.
    const Words verbs = numbered("verb", 50);
    script->lists[2][2] = verbs;
    script->lists[1][2] = verbs;
    script->lists[6][8] = verbs;
    RefetchContext context;
    context.maximum = 35;
    EntryRefetch r(context);
    // The return value counts what was fetched, not what is filed: mode 2 reports 50 although its
    // merge holds 35 words.
    EXPECT_EQ(r.FetchAndMergeMode2("Walk"), 50);
    EXPECT_EQ(r.FetchAndMergeMode1("walk"), 50);
    EXPECT_EQ(r.FetchAndMergeMode6("walk"), 50);
    const auto m = merges(r);
    ASSERT_EQ(m.size(), 3u);
    CWordList first35, all;
    // The expected texts are built with CWordList itself, so the test does not depend on how
    // JoinComma separates words. Indices 0 to 34 make up the capped list.
    for (int i = 0; i < 50; ++i) {
        all.Add(verbs[size_t(i)], 1);
        if (i < 35)
            first35.Add(verbs[size_t(i)], 1);
    }
    // Mode 2 keeps to the maximum, while modes 1 and 6 file all fifty words under the same kind.
    EXPECT_EQ(m[0], std::make_pair(37, first35.JoinComma()));
    EXPECT_EQ(m[1], std::make_pair(37, all.JoinComma()));
    EXPECT_EQ(m[2], std::make_pair(37, all.JoinComma()));
    // The first merge came from the call with "Walk", so this shows that the head word is
    // lower-cased before it is filed.
    EXPECT_EQ(r.PendingMerges()[0].word, "walk");
}

TEST_F(Refetch, Mode7CleansItsListsAndHonoursStrictRules)
{
    script->lists[7][8] = {"the sky", "don&#39t", "the stroll"};     // single-word items
    // Each item tests one cleaning step: "the sky" loses its article, "don&#39t" gets its
    // apostrophe although the reference has no closing semicolon, and the overlong word is
    // dropped. "amble" passes unchanged.
    script->lists[7][2] = {"amble", "the sky", "don&#39t", "the extraordinarilylongwordthing"};
    script->lists[7][12] = {"trek"};
    script->lists[7][10] = {"hike"};                                  // list 0 stays empty
    // Four words go in and three are filed under kind 101, so "pause" shows where the list is cut.
    script->lists[7][4] = {"stand", "halt", "stop", "pause"};
    // Without strict rules, lists 2 and 12 join into one merge of kind 37 and list 10 gives kind
    // 21. Strict 1 leaves these two out and keeps the merges from lists 8 and 4.
    const struct { int strict; std::vector<std::pair<int, std::string>> filed; } cases[] = {
        {0,
         {{37, "amble, sky, don't, trek"}, {21, "hike"}, {37, "sky, don't, stroll"}, {101, "stand, halt, stop"}}},
        {1, {{37, "sky, don't, stroll"}, {101, "stand, halt, stop"}}},
    };
    for (const auto& c : cases) {
        RefetchContext context;
        context.strict = c.strict;
        // A new object for each case, so the merges pending from the first case cannot show up in
        // the second.
        EntryRefetch r(context);
        // The count is 8 under both rules: strictness changes what is filed, not the number
        // reported.
        EXPECT_EQ(r.FetchAndMergeMode7("walk"), 8);
        EXPECT_EQ(merges(r), c.filed) << "strict " << c.strict;
    }
}

TEST_F(Refetch, MergesWhileIdleSavesTheUserAdditionsAndShowsProgress)
{
    CDictionary thesaurus, user;
    // The third argument is the length of the head word here: 4 for "walk", 5 for "other".
    thesaurus.wordStore.AddEntry("walk", "go", 4, 0, 37);
    user.wordStore.AddEntry("other", "kept", 5, 0, 21);
    script->lists[2][2] = {"stroll", "amble"};
    script->lists[8][0] = {"hike"};
    bool idle = false;
    std::vector<std::string> seenDuringFetch;
    // Takes a copy of the entry's text each time a source runs. Had a merge slipped in between two
    // sources, a later copy would differ from "go".
    script->during = [&](int) { seenDuringFetch.push_back(thesaurus.GetEntryText("walk")); };
    RefetchContext context;
    context.withThesaurus = [&](const std::function<void(CDictionary&, CDictionary&)>& change) {
        idle = true;
        change(thesaurus, user);
        idle = false;
        return true;
    };
    context.userFilePath = dir.file("en_thesaurus.userdc");
    // Keeps the number shown for each source, in order, so it can be held against script->modes
    // position by position.
    struct Recorder : NullProgress {
        std::vector<int> numbers;
        void AddCloudNumber(int n, uint32_t) override { numbers.push_back(n); }
    } progress;
    const RefetchResult result = EntryRefetch(context).Run("Walk", progress);
    EXPECT_TRUE(result.merged);
    EXPECT_TRUE(result.saved) << result.error.toStdString();
    // This is the order in which the sources are asked. Mode 5 is not among them; the pane's rhyme
    // search asks for it separately.
    EXPECT_EQ(script->modes, (std::vector<int>{7, 1, 2, 3, 4, 6, 8}));
    // Read together with the modes above: mode 2 is third and brought two words, mode 8 is last
    // and brought one, and the sources without words show 0.
    EXPECT_EQ(progress.numbers, (std::vector<int>{0, 0, 2, 0, 0, 0, 1}));
    // The range has one step for each of the seven sources, and the position must end at its top.
    EXPECT_EQ(progress.m_RangeHigh, 7);
    EXPECT_EQ(progress.m_Pos, 7);
    // Words(7, "go") is seven copies of "go", one for each source asked.
    EXPECT_EQ(seenDuringFetch, Words(7, "go")) << "nothing merged while the sources ran";

    // The file is read into a new dictionary, so the checks concern what reached the disk and not
    // what user holds in memory.
    CDictionary saved;
    ASSERT_EQ(saved.Load(context.userFilePath), 1);
    EXPECT_EQ(saved.name, "User additions to Main Thesaurus.");
    EXPECT_EQ(saved.description, "walk");
    EXPECT_TRUE(saved.wordStore.ContainsWord("walk"));
    // "other" was in the user additions before the run; saving the new word must not cost the
    // older entries.
    EXPECT_TRUE(saved.wordStore.ContainsWord("other"));
    std::string tags;
    int cut = 0;
    const std::string entry = saved.FormatWordEntries("walk", 0, tags, 1000, cut);
    // Searches for each word by itself, so the test does not depend on the order or grouping that
    // FormatWordEntries chooses.
    for (const char* w : {"stroll", "amble", "hike"})
        EXPECT_NE(entry.find(w), std::string::npos) << w << " in " << entry;
}

TEST_F(Refetch, NothingFetchedChangesAndSavesNothing)
{
    // No source for any mode, every source answering with no word, every request failing.
    const struct {
        const char* what;
        std::set<int> unserved;
        bool failing;
        int asked, failed;
    } cases[] = {
        {"no source", {1, 2, 3, 4, 6, 7, 8}, false, 0, 0},
        {"empty answers", {}, false, 7, 0},
        {"offline", {2, 6}, true, 5, 5},
    };
    for (const auto& c : cases) {
        // The script is shared by all the cases, so both switches are set afresh in each round.
        script->unserved = c.unserved;
        script->failing = c.failing;
        CDictionary thesaurus, user;
        // The doubled "go" is deliberate: a clean-up of the entry would remove it, so the
        // unchanged text further down proves that the thesaurus was left alone.
        thesaurus.wordStore.AddEntry("walk", "go, go, stroll", 4, 0, 37);
        int reached = 0;
        RefetchContext context;
        context.withThesaurus = [&](const std::function<void(CDictionary&, CDictionary&)>& change) {
            ++reached;
            change(thesaurus, user);
            return true;
        };
        context.userFilePath = dir.file("en_thesaurus.userdc");
        // Numbers and texts go into one list, so the "-" of a source that is not set up can be
        // counted among the numbers of the others.
        struct Recorder : NullProgress {
            QStringList shown;
            void AddCloudNumber(int n, uint32_t) override { shown << QString::number(n); }
            void AddCloudText(const QString& t, uint32_t) override { shown << t; }
        } progress;
        const RefetchResult result = EntryRefetch(context).Run("walk", progress);
        EXPECT_FALSE(result.fetched) << c.what;
        EXPECT_FALSE(result.merged) << c.what;
        EXPECT_EQ(reached, 0) << c.what << ": the thesaurus is not even cleaned";
        EXPECT_EQ(thesaurus.GetEntryText("walk"), "go, go, stroll") << c.what;
        EXPECT_FALSE(QFileInfo::exists(context.userFilePath)) << c.what;
        EXPECT_EQ(result.asked, c.asked) << c.what;
        EXPECT_EQ(result.failed, c.failed) << c.what;
        // The failure text must be there exactly when at least one request failed; empty answers
        // are not a failure.
        EXPECT_EQ(result.failure.empty(), c.failed == 0) << c.what;
        EXPECT_EQ(progress.shown.count("-"), int(c.unserved.size())) << c.what << ": a source not set up shows \"-\"";
    }
}

TEST_F(Refetch, AFailedSaveIsReported)
{
    CDictionary thesaurus, user;
    script->lists[1][0] = {"stroll"};
    RefetchContext context;
    context.withThesaurus = [&](const std::function<void(CDictionary&, CDictionary&)>& change) {
        change(thesaurus, user);
        return true;
    };
    // The folder does not exist, so the file cannot be created. The merge in memory still counts
    // as done, which is why merged and saved are reported separately.
    context.userFilePath = dir.file("missing-folder/en_thesaurus.userdc");
    NullProgress progress;
    const RefetchResult result = EntryRefetch(context).Run("walk", progress);
    EXPECT_TRUE(result.merged);
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.error.isEmpty());
}

// The user additions the main frame could not read (a failing disk) are not
// written over by a re-fetch while the disk fails, whose few new words would
// replace them: the save is refused and said, and the file keeps every entry.
TEST_F(Refetch, UserAdditionsThatCouldNotBeReadAreNotWrittenOver)
{
    const QString path = dir.file("en_thesaurus.userdc");
    {
        CDictionary onDisk;
        // Makes fifty different six-letter words: i = 0 gives "wordaa", 25 "wordza", 26 "wordab"
        // and 49 "wordxb". With one letter alone the words would repeat after 26.
        for (int i = 0; i < 50; ++i)
            onDisk.wordStore.AddEntry("word" + std::string(1, char('a' + i % 26)) + char('a' + i / 26), "kept", 6, 0, 21);
        ASSERT_EQ(onDisk.Save(path), 1);
    }
    const std::string bytes = twtest::readFile(path);
    CDictionary thesaurus, user;
    // Held in an optional so that the failing can be ended in the middle of the test with reset().
    std::optional<twtest::FailingReads> failing(std::in_place, path);
    {
        // Without a recorder, a message box about the failed load would count as unanswered and
        // fail the test. Posted events are delivered inside this block, while the recorder still
        // answers.
        twtest::MessageBoxRecorder boxes;
        EXPECT_EQ(user.Load(path), 0);
        QCoreApplication::sendPostedEvents();
    }
    script->lists[1][0] = {"stroll"};
    RefetchContext context;
    context.withThesaurus = [&](const std::function<void(CDictionary&, CDictionary&)>& change) {
        change(thesaurus, user);
        return true;
    };
    context.userFilePath = path;
    NullProgress progress;
    const RefetchResult result = EntryRefetch(context).Run("walk", progress);
    // The fetched word does reach the dictionaries in memory; what is refused is the writing of
    // the file.
    EXPECT_TRUE(result.merged);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.error.contains("en_thesaurus.userdc")) << result.error.toStdString();
    // Reads have to work again before the test itself can compare the file with the bytes kept
    // from the start.
    failing.reset();
    EXPECT_EQ(twtest::readFile(path), bytes);
}

// The user additions that could not be read when the program started (its
// language data lives as long as the program): each re-fetch while the disk
// fails is refused and says why; another reader that reads the file whole may
// save it meanwhile; once the disk answers, the next save adds what every
// re-fetch brought to the file as it is then, and the claim is over.
TEST_F(Refetch, UserAdditionsAreStoredOnTopOfTheFileOnceItReadsWhole)
{
    const QString path = dir.file("en_thesaurus.userdc");
    {
        CDictionary onDisk;
        onDisk.wordStore.AddEntry("other", "kept", 5, 0, 21);
        ASSERT_EQ(onDisk.Save(path), 1);
    }
    const std::string bytes = twtest::readFile(path);
    CDictionary thesaurus, user;
    // Set before the first load, so it is already in force when that load fails and the additions
    // begin to gather.
    user.KeepChangesOnReload();   // as the language worker's
    std::optional<twtest::FailingReads> failing(std::in_place, path);
    {
        twtest::MessageBoxRecorder boxes;
        EXPECT_EQ(user.Load(path), 0);
        QCoreApplication::sendPostedEvents();
    }
    RefetchContext context;
    context.withThesaurus = [&](const std::function<void(CDictionary&, CDictionary&)>& change) {
        change(thesaurus, user);
        return true;
    };
    context.userFilePath = path;
    NullProgress progress;
    // Clears the script first, so each call brings just its own word. Otherwise a word found for
    // an earlier entry would also be filed under the next one.
    const auto refetch = [&](const std::string& word, const std::string& found) {
        script->lists.clear();
        script->lists[1][0] = {found};
        return EntryRefetch(context).Run(word, progress);
    };
    // Two refused rounds, bringing "walkish" and "runish", show that the second refusal does not
    // push out what the first one left waiting.
    for (const char* word : {"walk", "run"}) {
        SCOPED_TRACE(word);
        const RefetchResult refused = refetch(word, std::string(word) + "ish");
        EXPECT_TRUE(refused.merged);
        EXPECT_FALSE(refused.saved);
        EXPECT_TRUE(refused.error.contains("en_thesaurus.userdc") && refused.error.contains("could not be read"))
            << refused.error.toStdString();
    }
    EXPECT_TRUE(user.HasUnsavedChanges());
    failing.reset();
    EXPECT_EQ(twtest::readFile(path), bytes);

    // Another reader (the dictionary editor) reads the file whole and saves it.
    {
        // Changes the file between the failed load and the next save, so that save must build on
        // the file as it is now and not on an older state of it.
        CDictionary editor;
        ASSERT_EQ(editor.Load(path), 1);
        editor.wordStore.AddEntry("edited", "by hand", 6, 0, 21);
        EXPECT_EQ(editor.Save(path), 1);
    }
    // This one save has to carry three entries: "talk" from this call, and "walk" and "run" from
    // the refused ones.
    const RefetchResult saved = refetch("talk", "chat");
    EXPECT_TRUE(saved.saved) << saved.error.toStdString();
    EXPECT_FALSE(user.IsStandIn());
    EXPECT_FALSE(user.HasUnsavedChanges());
    CDictionary back;
    ASSERT_EQ(back.Load(path), 1);
    // The words come from three places: "other" from the first file, "edited" from the other
    // reader, and the rest from the re-fetches. A missing one tells which side was lost.
    for (const char* word : {"other", "edited", "walk", "run", "talk"})
        EXPECT_TRUE(back.wordStore.ContainsWord(word)) << word;
    EXPECT_NE(back.GetEntryText("run").find("runish"), std::string::npos) << back.GetEntryText("run");
}

// Additions made while the file could not be read, and no re-fetch after the
// disk answered: a plain save stores them on top of the file (what the
// program does before it ends).
TEST_F(Refetch, UserAdditionsLeftUnsavedAreStoredByTheNextSave)
{
    const QString path = dir.file("en_thesaurus.userdc");
    {
        CDictionary onDisk;
        onDisk.wordStore.AddEntry("other", "kept", 5, 0, 21);
        ASSERT_EQ(onDisk.Save(path), 1);
    }
    CDictionary thesaurus, user;
    user.KeepChangesOnReload();
    const RefetchContext context = contextOf(thesaurus, user, path);
    {
        // Ends with this block, so the file can be read again by the time of the save below.
        const twtest::FailingReads failing(path);
        twtest::MessageBoxRecorder boxes;
        EXPECT_EQ(user.Load(path), 0);
        QCoreApplication::sendPostedEvents();
        script->lists[1][0] = {"stroll"};
        NullProgress progress;
        EXPECT_FALSE(EntryRefetch(context).Run("walk", progress).saved);
    }
    // Checked before saving, because without waiting changes the save below would prove nothing
    // about them.
    ASSERT_TRUE(user.HasUnsavedChanges());
    QString error;
    EXPECT_EQ(user.Save(path, &error), 1) << error.toStdString();
    CDictionary back;
    ASSERT_EQ(back.Load(path), 1);
    EXPECT_TRUE(back.wordStore.ContainsWord("other"));
    EXPECT_TRUE(back.wordStore.ContainsWord("walk"));
}

// A word re-fetched while the additions could not be read, which the file
// holds already: once the disk answers, the next save (a further re-fetch,
// or the one before the program ends) keeps the file's words for it and adds
// the fetched ones; the file's other entries stay.
TEST_F(Refetch, AReFetchedWordTheFileHoldsKeepsItsWordsWithTheFetchedOnes)
{
    const QString path = dir.file("en_thesaurus.userdc");
    // Both ways to the next successful save must give the same file. Each round writes the file
    // anew and uses new dictionaries, so the first leaves nothing for the second.
    for (const bool atClose : {false, true}) {
        SCOPED_TRACE(atClose ? "the save before the program ends" : "the next re-fetch");
        {
            CDictionary onDisk;
            onDisk.wordStore.AddEntry("walk", "amble, saunter", 4, 0, 21);
            onDisk.wordStore.AddEntry("other", "kept", 5, 0, 21);
            ASSERT_EQ(onDisk.Save(path), 1);
        }
        CDictionary thesaurus, user;
        user.KeepChangesOnReload();
        const RefetchContext context = contextOf(thesaurus, user, path);
        NullProgress progress;
        {
            const twtest::FailingReads failing(path);
            twtest::MessageBoxRecorder boxes;
            EXPECT_EQ(user.Load(path), 0);
            QCoreApplication::sendPostedEvents();
            script->lists.clear();
            script->lists[1][0] = {"hike", "stroll"};
            EXPECT_FALSE(EntryRefetch(context).Run("walk", progress).saved);
        }
        if (atClose) {
            QString error;
            EXPECT_EQ(user.Save(path, &error), 1) << error.toStdString();
        } else {
            // "walk" is not fetched a second time here, so its new words can reach the file only
            // from what the refused re-fetch left in user.
            script->lists.clear();
            script->lists[1][0] = {"chat"};
            EXPECT_TRUE(EntryRefetch(context).Run("talk", progress).saved);
        }
        CDictionary back;
        ASSERT_EQ(back.Load(path), 1);
        // Compares the whole text: the file's own words come first in their old order, then the
        // fetched ones in theirs, with none lost or doubled.
        EXPECT_EQ(back.GetEntryText("walk"), "amble, saunter, hike, stroll");
        EXPECT_EQ(back.GetEntryText("other"), "kept");
    }
}

TEST(RhymesText, GroupsBecomeLines)
{
    CWordList rhymes;
    // An item between ## marks is a heading and gets a line of its own. The words of a group are
    // joined with ", ", which also stays at the end of a group that another heading follows; the
    // last group ends without it.
    for (const char* w : {"##Beat 1##", "bay", "day", "##Beat 2##", "away"})
        rhymes.Add(w, 1);
    EXPECT_EQ(RhymesText(rhymes), "Beat 1\r\nbay, day, \r\nBeat 2\r\naway");
}

// The pane's commands.
struct PaneCommands : Refetch {
    CDictionary thesaurus, user;
    int idleRuns = 0;
    QStringList lookups;
    // The callbacks capture the fixture, so it must outlive the pane. The tests keep to this by
    // making the pane a local of the test body.
    SynonymHost host()
    {
        SynonymHost h;
        h.listDictionaries = [] { return QStringList{"Horror.dic"}; };
        h.startLookup = [this](const QString& w) { lookups << w; };
        h.withThesaurus = [this](const std::function<void(CDictionary&, CDictionary&)>& change) {
            // Counts how often the pane got as far as changing the thesaurus; a refused command
            // must leave it at 0.
            ++idleRuns;
            change(thesaurus, user);
            return true;
        };
        return h;
    }
};

TEST_F(PaneCommands, RefetchRunsOnlyForTheMainThesaurusAndReportsAFailedSave)
{
    script->lists[1][2] = {"raise"};
    CSynonymDlg pane(host());
    pane.ShowEntry("Look Up", "verb", "", "", "", "", 0, 0, 0);
    // With another dictionary chosen, the command must stop before it asks a source, so both the
    // counter and the list of modes stay empty.
    pane.SwitchDictionary("Horror.dic");
    pane.RefetchEntry();
    EXPECT_EQ(idleRuns, 0);
    EXPECT_TRUE(script->modes.empty());

    pane.SwitchDictionary("en_thesaurus.dic");
    pane.RefetchEntry();
    EXPECT_EQ(idleRuns, 1);
    // The title "Look Up" leads to a new lookup of "up": the last word, in lower case.
    EXPECT_EQ(lookups.last(), "up");
    EXPECT_TRUE(QFileInfo::exists(CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("en_thesaurus.userdc")));

    // A user folder that cannot be written: the failure is told.
    const QString folder = CUserDiffData("Tamblewick", "Dictionaries").GetUserFolder();
    // A plain file takes the folder's place, so nothing can be created below that path. Unlike
    // withdrawn permissions, this also stops a test run as root.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Set up just before the command, so the one request counted below belongs to this re-fetch.
    twtest::MessageBoxRecorder boxes;
    pane.RefetchEntry();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith("The user additions could not be saved")) << boxes.lastText().toStdString();
}

// The user additions keep their head words in the code page: a head word it
// cannot hold is named, and nothing is fetched or stored ("?" marks would
// stand for its letters for good). A word it holds goes on as always.
TEST_F(PaneCommands, RefetchOfAWordOutsideTheCodePageNamesItAndStoresNothing)
{
    script->lists[1][2] = {"raise"};
    CSynonymDlg pane(host());
    pane.SwitchDictionary("en_thesaurus.dic");
    const QString userFile = CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("en_thesaurus.userdc");
    // One word mixes letters the code page holds with others it lacks, the other has none it
    // holds. Both must be refused, so a single missing letter is enough.
    for (const char* word : {"\xC5\x81\xC3\xB3d\xC5\xBA", "\xE6\xB8\xA1\xE6\xB2\xB3"}) {   // Łódź, 渡河
        const QString title = QString::fromUtf8(word);
        pane.ShowEntry(title, "noun", "", "", "", "", 0, 0, 0);
        twtest::MessageBoxRecorder boxes;
        pane.RefetchEntry();
        ASSERT_EQ(boxes.requests().size(), 1u) << word;
        // The message names the word in lower case, the form in which a re-fetch uses it.
        EXPECT_TRUE(boxes.lastText().contains(title.toLower())) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains("cannot be stored")) << boxes.lastText().toStdString();
        EXPECT_EQ(idleRuns, 0) << word;
        EXPECT_TRUE(script->modes.empty()) << word;
        EXPECT_TRUE(lookups.isEmpty()) << word;
        EXPECT_FALSE(QFileInfo::exists(userFile)) << word;
    }
    // The counterpart to the refused words: é is in the code page, so this one goes through. A
    // count of exactly 1 also confirms that neither refused word got this far.
    pane.ShowEntry(QString::fromUtf8("Caf\xC3\xA9"), "noun", "", "", "", "", 0, 0, 0);
    pane.RefetchEntry();
    EXPECT_EQ(idleRuns, 1);
    EXPECT_EQ(lookups.last(), QString::fromUtf8("caf\xC3\xA9"));
}

TEST_F(PaneCommands, RhymesShowAsGroupsInTheTextView)
{
    script->lists[5][0] = {"##Beat 1##", "bay", "day", "##Beat 2##", "away"};
    CSynonymDlg pane(host());
    pane.ShowEntry("Day", "noun", "Noun:\r\nlight", "", "", "", 0, 0, 0);
    // Counted after ShowEntry has filled the pane, so the comparison at the end shows what the
    // rhyme search alone did.
    const int cloudItems = pane.m_Cloud->List()->GetSize();
    pane.SearchWebForRhymes();
    EXPECT_EQ(script->modes, std::vector<int>{5});
    EXPECT_EQ(pane.m_MainText, "Beat 1\r\nbay, day, \r\nBeat 2\r\naway");
    // The stored text keeps "\r\n", while the text view gives back "\n" for each line end, so the
    // two are compared with different strings.
    EXPECT_EQ(pane.m_MainEdit->toPlainText(), "Beat 1\nbay, day, \nBeat 2\naway");
    EXPECT_EQ(pane.m_Cloud->List()->GetSize(), cloudItems) << "the cloud is not changed";
}

} // namespace
