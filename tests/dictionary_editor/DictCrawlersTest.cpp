// The editor's web passes, the head-word look-up and the index crawls, over a
// scripted fetch source, a scripted progress window and a clock whose waits
// cost nothing.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "DictFixtures.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/DictCrawlers.h"
#include "dictionary_editor/DictionaryEditorModel.h"
#include "dictionary_editor/WordIndex.h"
#include "language/PosLexicon.h"
#include <QDir>
#include "platform/Settings.h"
#include "platform/StorableWords.h"
#include "support/FailingReads.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgress.h"
#include "thesaurus/WebFailure.h"
#include "thesaurus/WebSources.h"

using namespace dicted;
using dicttest::add;
using dicttest::Entry;
using dicttest::entriesOf;

namespace {

using Lists = std::map<int, std::vector<std::string>>;

struct CrawlFixture : ::testing::Test {
    twtest::TempDir dir;
    CDictionary dict;
    CDictionary mainThesaurus;
    DictionaryEditorModel m;
    WordIndexer ix{m};
    DictCrawler crawler{m, ix};
    std::shared_ptr<ScriptedFetchSource> script = std::make_shared<ScriptedFetchSource>();
    uint32_t now = 0;
    int sleptMs = 0;
    // Stop is pressed at the pump numbered stopAt (counted over every window made).
    int stopAt = -1;
    int pumps = 0;
    std::vector<QString> cloud;

    struct ScriptedProgress : NullProgress {
        CrawlFixture* f;
        explicit ScriptedProgress(CrawlFixture* fx) : f(fx) {}
        void AddCloudText(const QString& t, uint32_t) override { f->cloud.push_back(t); }
        void AddCloudNumber(int n, uint32_t) override { f->cloud.push_back(QString::number(n)); }
        void SetCloudText(const QString& t, uint32_t) override { f->cloud = {t}; }
        void Pump() override
        {
            if (f->pumps++ == f->stopAt)
                Cancel();
        }
    };

    CrawlFixture()
    {
        CUserDiffData::SetDocumentsRootForTesting(dir.path());
        tw::Settings::setFile(dir.file("settings.ini"));
        m.m_Dictionary = &dict;
        m.m_MainThesaurusMode = 0;
        m.m_MainThesaurus = &mainThesaurus;
        m.ctrlHeld = [] { return false; };
        ix.m_SettingsFolder = dir.path();
        crawler.m_Source = script;
        crawler.m_Clock = {[this] { return now; }, [this](int ms) { now += uint32_t(ms); sleptMs += ms; }};
        m.makeProgress = [this]() -> std::unique_ptr<FetchProgress> { return std::make_unique<ScriptedProgress>(this); };
    }
    ~CrawlFixture() override
    {
        tw::Settings::setFile(QString());
        CUserDiffData::SetDocumentsRootForTesting(QString());
    }
    // A dictionary of one head word, its start entry, with one entry.
    static void startWith(CDictionary& d, const std::string& word, const std::string& synonyms)
    {
        add(d, word, {{synonyms, 21}});
        d.description = QString::fromStdString(word);
    }
    void answer(int mode, const std::string& word, Lists lists) { script->Set(mode, word, {std::move(lists), {}}); }
    std::vector<int> modesAsked() const
    {
        std::vector<int> out;
        for (const auto& r : script->Requests())
            out.push_back(r.first);
        return out;
    }
    void onlyPass(int pass)
    {
        int* switches[7] = {&m.m_LookupP6, &m.m_LookupP1, &m.m_LookupP2, &m.m_LookupP3,
                            &m.m_LookupP4, &m.m_LookupP5, &m.m_LookupP7};
        for (int p = 0; p < 7; ++p)
            *switches[p] = p + 1 == pass;
    }
};

// Fetch modes of the passes 1..7.
constexpr int kPassMode[8] = {0, 7, 1, 2, 3, 4, 6, 8};

} // namespace

TEST_F(CrawlFixture, WebPassesMergeByTheirRules)
{
    const std::string w24(24, 'a'), w25(25, 'b');
    struct Case {
        const char* what;
        int pass, reverse, maxFetch;
        Lists lists;
        int count;
        std::map<std::string, std::vector<Entry>> expected;
    } cases[] = {
        {"pass 2 forward: all words, long and multi-word dropped", 2, 0, 1,
         {{0, {"house", "home", "big house"}}, {2, {"dwell", w25}}, {4, {"ruin"}}}, 4,
         {{"abode", {{"dwell", 37}, {"house, home", 21}}}}},
        {"pass 2 reverse: first N in reverse", 2, 1, 1, {{0, {"house", "home"}}, {2, {"dwell"}}}, 3,
         {{"dwell", {{"abode", 37}}}, {"house", {{"abode", 21}}}, {"home", {}}}},
        {"24 characters stay", 3, 0, 35, {{1, {w24}}}, 1, {{"abode", {{w24, 16}}}}},
        {"LookupMaxFetch 0 merges no first-N text", 3, 0, 0, {{0, {"house"}}}, 1, {{"abode", {}}}},
        {"LookupMaxFetch 0 still merges whole lists", 6, 0, 0, {{6, {"house"}}}, 1, {{"abode", {{"house", 21}}}}},
        {"pass 4 adds antonyms forward", 4, 0, 35, {{0, {"house"}}, {4, {"ruin"}}}, 2,
         {{"abode", {{"house", 21}, {"ruin", 101}}}}},
        {"pass 5 counts lists 0-3, merges the second set", 5, 0, 35,
         {{0, {"a1", "a2", "a3"}}, {6, {"house"}}, {4, {"ruin", "wreck"}}}, 3,
         {{"abode", {{"house", 21}, {"ruin", 101}}}}},
        {"pass 7 forward: list 10 only without class words", 7, 0, 35, {{10, {"lodging"}}}, 1,
         {{"abode", {{"lodging", 0}}}}},
        {"pass 7 forward: class words keep list 10 out", 7, 0, 35, {{0, {"house"}}, {10, {"lodging"}}}, 2,
         {{"abode", {{"house", 21}}}}},
        {"pass 7 reverse: three class words let list 10 in", 7, 1, 35,
         {{0, {"house", "home", "flat"}}, {10, {"lodging"}}}, 4, {{"lodging", {{"abode", 0}}}}},
        {"pass 7 reverse: four class words keep it out", 7, 1, 35,
         {{0, {"house", "home", "flat", "den"}}, {10, {"lodging"}}}, 5, {{"lodging", {}}}},
        {"reverse: a two-word item adds no entry", 6, 1, 35, {{6, {"dwelling place"}}}, 1,
         {{"dwelling place", {}}, {"dwelling", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dict.wordStore.RemoveAll();
        script = std::make_shared<ScriptedFetchSource>();
        crawler.m_Source = script;
        m.m_LookupMaxFetch = c.maxFetch;
        m.m_Modified = 0;
        answer(kPassMode[c.pass], "abode", c.lists);
        EXPECT_EQ(crawler.LookupWebPass(c.pass, "abode", c.reverse), c.count);
        EXPECT_EQ(m.m_Modified, dict.GetEntryCount() > 0 ? 1 : 0) << "only what a pass adds marks the dictionary";
        for (const auto& [word, entries] : c.expected) {
            auto got = entriesOf(dict, word);
            std::sort(got.begin(), got.end(), [](const Entry& a, const Entry& b) { return a.text < b.text; });
            auto want = entries;
            std::sort(want.begin(), want.end(), [](const Entry& a, const Entry& b) { return a.text < b.text; });
            EXPECT_EQ(got, want) << word;
        }
    }

    // An answer with no words adds nothing and marks nothing.
    dict.wordStore.RemoveAll();
    m.m_Modified = 0;
    answer(1, "abode", {});
    EXPECT_EQ(crawler.LookupWebPass(2, "abode", 0), 0);
    EXPECT_EQ(m.m_Modified, 0);

    // In lexicon mode the fetch runs and counts, nothing is merged or marked.
    m.m_LexiconMode = 1;
    answer(1, "abode", {{0, {"house"}}});
    EXPECT_EQ(crawler.LookupWebPass(2, "abode", 0), 1);
    EXPECT_EQ(dict.GetEntryCount(), 0);
    EXPECT_EQ(m.m_Modified, 0);
    m.m_SearchText = "abode";
    for (int key : {4, 6})
        crawler.OnFunctionKey(key);
    EXPECT_EQ(m.m_Modified, 0);
}

TEST_F(CrawlFixture, FunctionKeysLookUpTheTypedWordAndAreRefusedWhileABatchRuns)
{
    const std::pair<int, int> keys[] = {{4, 3}, {5, 3}, {6, 2}, {7, 4}, {8, 1}, {9, 8}};
    m.m_SearchText = "  typed ";
    m.m_HeadWord = "shown";
    for (auto [key, mode] : keys) {
        crawler.OnFunctionKey(key);
        ASSERT_FALSE(script->Requests().empty());
        EXPECT_EQ(script->Requests().back(), (std::pair<int, std::string>{mode, "typed"})) << "F" << key;
    }
    // A key or a strip command while a pass or a crawl runs asks nothing and says why.
    const size_t asked = script->Requests().size();
    ix.m_BatchRunning = 1;
    for (const auto& command : std::vector<std::function<void()>>{[&] { crawler.OnFunctionKey(6); },
                                                                   [&] { crawler.OnLookupMenu(6); }}) {
        twtest::MessageBoxRecorder boxes;
        command();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().startsWith("A web look-up is running.")) << boxes.lastText().toStdString();
    }
    EXPECT_EQ(script->Requests().size(), asked);
}

// A key or a look-up strip button that cannot run says what it misses instead
// of doing nothing unseen; the strip's settings need no dictionary.
TEST_F(CrawlFixture, KeysAndStripCommandsSayWhatIsMissing)
{
    const QString noDictionary = QStringLiteral("No dictionary is loaded.");
    const QString noWord = QStringLiteral("Type the head word to look up first.");
    const QString unstorable = tw::unstorableWordsMessage({QStringLiteral("Москва")});
    struct Case {
        const char* what;
        bool dictionary;
        const char* typed;
        std::function<void()> command;
        QString said;
    };
    const Case cases[] = {
        {"F4 without a dictionary", false, "abode", [&] { crawler.OnFunctionKey(4); }, noDictionary},
        {"F9 without a dictionary", false, "abode", [&] { crawler.OnFunctionKey(9); }, noDictionary},
        {"F5 without a head word", true, "  ", [&] { crawler.OnFunctionKey(5); }, noWord},
        {"Next Word without a dictionary", false, "", [&] { crawler.OnLookupMenu(1); }, noDictionary},
        {"Load Index without a dictionary", false, "", [&] { crawler.OnLookupMenu(3); }, noDictionary},
        {"Lookup single entry without a dictionary", false, "abode", [&] { crawler.OnLookupMenu(6); },
         noDictionary},
        {"Deep Clean All without a dictionary", false, "", [&] { crawler.OnLookupMenu(11); }, noDictionary},
        // What a look-up finds is stored under the typed head word.
        {"F6 on a word the code page cannot hold", true, "Москва", [&] { crawler.OnFunctionKey(6); }, unstorable},
        {"Lookup single entry on a word the code page cannot hold", true, "Москва",
         [&] { crawler.OnLookupMenu(6); }, unstorable},
    };
    for (const Case& c : cases) {
        m.m_Dictionary = c.dictionary ? &dict : nullptr;
        m.m_SearchText = QString::fromUtf8(c.typed);
        twtest::MessageBoxRecorder boxes;
        c.command();
        ASSERT_EQ(boxes.requests().size(), 1u) << c.what;
        EXPECT_TRUE(boxes.lastText().startsWith(c.said)) << c.what << ": " << boxes.lastText().toStdString();
    }
    EXPECT_TRUE(script->Requests().empty());
    EXPECT_EQ(dict.GetEntryCount(), 0);

    m.m_Dictionary = nullptr;
    bool asked = false;
    crawler.editSettings = [&](FetchSettings&, const auto&) { return asked = true, false; };
    twtest::MessageBoxRecorder boxes;
    crawler.OnLookupMenu(8);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(CrawlFixture, HeadWordFilterTable)
{
    m.m_NoSearchWords.Add("Blocked", 1);
    struct Case {
        const char* word;
        int single, force, ignoreHyph;
        bool skipped;
    } cases[] = {
        {"-ish", 0, 0, 0, true},         {"x-ray", 0, 0, 0, false},     {"x-ray", 0, 0, 1, true},
        {"well_known", 0, 0, 0, false},  {"_x", 0, 0, 0, true},         {"abc1", 0, 0, 0, true},
        {"ab", 0, 0, 0, true},           {"abc", 0, 0, 0, false},       {"blocked", 0, 0, 0, true},
        {"blocked", 1, 0, 0, false},     {"blocked", 0, 1, 0, false},   {"two words", 0, 0, 0, true},
        {"a--b", 0, 0, 0, true},         {"don't", 0, 0, 0, true},      {"a/b", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        m.m_ForceSearch = c.force;
        m.m_LookupIgnoreHyph = c.ignoreHyph;
        EXPECT_EQ(crawler.SkipsWord(c.word, c.single), c.skipped)
            << c.word << " single " << c.single << " force " << c.force << " ignore " << c.ignoreHyph;
    }
}

TEST_F(CrawlFixture, HeadWordAsksTheMainThesaurusFirstThenThePasses)
{
    ScriptedProgress progress(this);
    ix.m_BatchRunning = 1;
    add(mainThesaurus, "abode", {{"house, home", 21}, {"dwell", 37}});
    crawler.LookupHeadWord(QString(), "Abode", progress, 0, 0, 0);
    EXPECT_TRUE(script->Requests().empty());
    EXPECT_EQ(entriesOf(dict, "abode").size(), 2u);
    EXPECT_EQ(cloud.back(), QStringLiteral("Thesaurus"));

    // Unknown to the thesaurus: all seven passes in pass order, a pause after each.
    cloud.clear();
    m.m_FetchPause = 2000;
    answer(1, "shelter", {{0, {"refuge"}}});
    crawler.LookupHeadWord(QString(), "shelter", progress, 0, 0, 0);
    EXPECT_EQ(modesAsked(), (std::vector<int>{7, 1, 2, 3, 4, 6, 8}));
    EXPECT_EQ(sleptMs, 7 * 2000 + 10);   // 5 ms per word found, waited in 10 ms steps
    EXPECT_EQ(entriesOf(dict, "shelter"), (std::vector<Entry>{{"refuge", 21}}));
    EXPECT_EQ(m.m_NoSearchWords.ContainsNoCase("shelter"), 0);

    // A pass switched off shows "-"; nothing found with a pass off does not mark the word.
    onlyPass(2);
    cloud.clear();
    crawler.LookupHeadWord(QString(), "zzyzx", progress, 0, 0, 0);
    EXPECT_EQ(std::count(cloud.begin(), cloud.end(), QStringLiteral("-")), 6);
    EXPECT_EQ(m.m_NoSearchWords.ContainsNoCase("zzyzx"), 0);

    // All seven ran and found nothing: remembered in the nosearch list.
    onlyPass(0);
    m.m_LookupP1 = m.m_LookupP2 = m.m_LookupP3 = m.m_LookupP4 = m.m_LookupP5 = m.m_LookupP6 = m.m_LookupP7 = 1;
    crawler.LookupHeadWord(QString(), "qwxyv", progress, 0, 0, 0);
    EXPECT_NE(m.m_NoSearchWords.ContainsNoCase("qwxyv"), 0);

    // Stop in the pause after pass 2: passes 3..7 do not run, the word is not remembered.
    const size_t before = script->Requests().size();
    pumps = 0;
    stopAt = 200 + 5;   // the first pause pumps 200 times
    crawler.LookupHeadWord(QString(), "vwxqz", progress, 0, 0, 0);
    EXPECT_EQ(script->Requests().size() - before, 2u);
    EXPECT_EQ(ix.m_BatchRunning, 0);
    EXPECT_EQ(m.m_NoSearchWords.ContainsNoCase("vwxqz"), 0);
}

TEST_F(CrawlFixture, LookupWithIndexFillsSavesAndStops)
{
    add(dict, "home", {{"house", 21}});
    m.m_FileName = "crawl.dic";
    onlyPass(2);
    m.m_FetchPause = 0;
    for (const char* w : {"home", "abode", "Paris", "  ", "shelter"})
        m.m_WordIndex.Add(w, 1);
    answer(1, "abode", {{0, {"dwelling"}}});
    answer(1, "shelter", {{0, {"refuge"}}});
    crawler.LookupWithIndex();
    EXPECT_EQ(m.m_Status, QStringLiteral("Done all !!!"));
    EXPECT_EQ(entriesOf(dict, "abode"), (std::vector<Entry>{{"dwelling", 21}}));
    EXPECT_EQ(entriesOf(dict, "shelter"), (std::vector<Entry>{{"refuge", 21}}));
    EXPECT_TRUE(entriesOf(dict, "paris").empty()) << "capitals skipped";
    EXPECT_EQ(modesAsked(), (std::vector<int>{1, 1}));
    CDictionary saved;
    ASSERT_EQ(saved.Load(DictionaryEditorModel::UserDictionaryPath("crawl.dic")), 1);
    EXPECT_EQ(entriesOf(saved, "shelter"), (std::vector<Entry>{{"refuge", 21}}));
    EXPECT_EQ(m.m_IndexPosition, 5);

    // Without a file name nothing is saved, and the status says so.
    m.m_FileName.clear();
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});   // no rewind: done at once
        crawler.LookupWithIndex();
    }
    EXPECT_EQ(m.m_Status, QStringLiteral("Done all - Dictionary not saved: it has no file name"));

    // Stopped: the status names position, size and word; the dictionary is not saved.
    m.m_FileName = "crawl.dic";
    QFile::remove(DictionaryEditorModel::UserDictionaryPath("crawl.dic"));
    pumps = 0;
    stopAt = 2;
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDYES});
        crawler.LookupWithIndex();
    }
    // Stop pressed during the skip run over home and abode is read at Paris.
    EXPECT_EQ(m.m_Status, QStringLiteral("3/5  Paris - Stopped"));
    EXPECT_FALSE(QFile::exists(DictionaryEditorModel::UserDictionaryPath("crawl.dic")));
}

TEST_F(CrawlFixture, CrawlsSaveEveryHundredPositionsAndReportFailedSaves)
{
    onlyPass(2);
    m.m_FetchPause = 0;
    for (int i = 0; i < 150; ++i)
        m.m_WordIndex.Add("word" + std::string(1, char('a' + i % 26)) + std::string(1, char('a' + i / 26)), 1);
    answer(1, "wordva", {{0, {"found"}}});   // position 100's word is index word 99
    m.m_FileName = "crawl.dic";
    // A folder where the file should be makes every save fail.
    QDir().mkpath(DictionaryEditorModel::UserDictionaryPath("crawl.dic"));
    twtest::MessageBoxRecorder boxes(std::vector<int>(10, tw::ui::IDOK));
    crawler.LookupWithIndex();
    EXPECT_TRUE(m.m_Status.startsWith("Done all - Dictionary not saved: could not write")) << m.m_Status.toStdString();
    EXPECT_GE(boxes.requests().size(), 2u) << "the periodic and the final save both failed";
}

TEST_F(CrawlFixture, SynonymsOfSynonymsWalkACopyOfTheHeadWordsEntries)
{
    onlyPass(2);
    m.m_FetchPause = 0;
    add(dict, "big", {{"large, huge", 21}, {"grow", 37}});
    m.m_WordIndex.Add("big", 1);
    answer(1, "large", {{1, {"ample"}}});
    answer(1, "huge", {{1, {"vast"}}});
    answer(1, "grow", {{2, {"swell"}}});
    crawler.LookupSynonymsOfSynonyms();
    std::vector<std::string> asked;
    for (const auto& r : script->Requests())
        asked.push_back(r.second);
    EXPECT_EQ(asked, (std::vector<std::string>{"large", "huge", "grow"}));
    EXPECT_EQ(entriesOf(dict, "grow"), (std::vector<Entry>{{"swell", 37}}));
    EXPECT_EQ(entriesOf(dict, "big").size(), 2u);
}

TEST_F(CrawlFixture, ReverseLookupMergesUnderTheSynonymsAndSkipsKnownWords)
{
    CPosLexicon lexicon;
    m.m_Lexicon = &lexicon;
    onlyPass(2);
    m.m_FetchPause = 0;
    add(dict, "home", {{"house", 21}});
    m.m_WordIndex.Add("home", 1);
    m.m_WordIndex.Add("abode", 1);
    answer(1, "abode", {{0, {"dwelling", "two words"}}});
    crawler.ReverseIndexLookup();
    EXPECT_EQ(entriesOf(dict, "dwelling"), (std::vector<Entry>{{"abode", 21}}));
    EXPECT_TRUE(entriesOf(dict, "abode").empty());
    EXPECT_NE(std::find(cloud.begin(), cloud.end(), QStringLiteral("SKIP")), cloud.end());

    // Force search reverses the existing entries of a head word, each once.
    m.m_ForceSearch = 1;
    m.m_WordIndex.RemoveAll();
    m.m_WordIndex.Add("home", 1);
    m.m_IndexPosition = 0;
    add(dict, "home", {{"den", 21}});
    crawler.ReverseIndexLookup();
    EXPECT_EQ(entriesOf(dict, "house"), (std::vector<Entry>{{"home", 21}}));
    EXPECT_EQ(entriesOf(dict, "den"), (std::vector<Entry>{{"home", 21}}));
}

TEST_F(CrawlFixture, PartOfSpeechCrawlWritesTagsAndFlags)
{
    // Not in lexicon mode: "Lookup with Index" crawls synonyms, the tag crawl does nothing.
    m.m_WordIndex.Add("abode", 1);
    crawler.CrawlPartsOfSpeech();
    EXPECT_TRUE(script->Requests().empty());

    m.m_LexiconMode = 1;
    m.m_FetchPause = 0;
    const uint8_t two[5] = {21, 37, 0, 0, 0};
    dict.wordStore.AddTaggedWord("lamp", 4, 2, two);
    dict.wordStore.AddTaggedWord("known", 5, 2, two);
    m.m_WordIndex.RemoveAll();
    for (const char* w : {"abode", "lamp", "known", "ab", "x_y", "quiet"})
        m.m_WordIndex.Add(w, 1);
    // abode found by the first pass (mode 4); quiet only by the third (mode 1).
    script->Set(4, "abode", {{{0, {"house"}}}, {21, 16}});
    script->Set(4, "lamp", {{{0, {"light"}}}, {21, 37, 16}});
    script->Set(4, "known", {{{0, {"x"}}}, {16}});
    script->Set(1, "quiet", {{{1, {"calm"}}}, {16}});
    m.m_ForceSearch = 1;
    crawler.LookupWithIndex();
    auto tagsOf = [this](const std::string& w) {
        const DictionaryEntry* e = dict.wordStore.FindEntry(w);
        return e ? std::vector<int>{int(e->flags), e->tags[0], e->tags[1], e->tags[2]} : std::vector<int>{};
    };
    EXPECT_EQ(tagsOf("abode"), (std::vector<int>{2, 21, 16, 0}));
    EXPECT_EQ(tagsOf("lamp"), (std::vector<int>{3, 21, 37, 16})) << "two tags raised to three";
    EXPECT_EQ(tagsOf("known"), (std::vector<int>{2, 21, 37, 0})) << "two tags kept against one";
    EXPECT_EQ(tagsOf("quiet"), (std::vector<int>{1, 16, 0, 0}));
    EXPECT_TRUE(tagsOf("ab").empty());
    EXPECT_TRUE(tagsOf("x_y").empty());
    EXPECT_EQ(m.m_Status, QStringLiteral("Found 4 new entries"));
    EXPECT_EQ(m.m_Modified, 1);
    for (const auto& r : script->Requests())
        EXPECT_TRUE(r.second != "ab" && r.second != "x_y") << r.second;
}

TEST_F(CrawlFixture, LookupStripDispatchesByCodeNotPosition)
{
    EXPECT_EQ(DictCrawler::LookupCodeAt(5), 6);
    EXPECT_EQ(DictCrawler::LookupCodeAt(8), 12);
    EXPECT_EQ(DictCrawler::LookupTooltipAt(8), QStringLiteral("Reverse Index Lookup"));
    EXPECT_EQ(DictCrawler::LookupCodeAt(11), 100);
    EXPECT_EQ(DictCrawler::LookupCodeAt(0), -1);
    EXPECT_EQ(DictCrawler::LookupCodeAt(DictCrawler::LookupButtonCount() + 1), -1);

    // Position 5 looks the typed word up once; refused while a batch runs.
    m.m_SearchText = "abode";
    onlyPass(2);
    ix.m_BatchRunning = 1;
    {
        twtest::MessageBoxRecorder boxes;
        crawler.OnLookupMenu(DictCrawler::LookupCodeAt(5));
    }
    EXPECT_TRUE(script->Requests().empty());
    ix.m_BatchRunning = 0;
    crawler.OnLookupMenu(DictCrawler::LookupCodeAt(5));
    EXPECT_EQ(modesAsked(), (std::vector<int>{1}));
    EXPECT_EQ(sleptMs, 0) << "a single look-up makes no pause";
}

TEST_F(CrawlFixture, LookupSettingsRoundTripAndStarredOptionsLastOneEditor)
{
    crawler.editSettings = [](FetchSettings& s, const dicted::DictCrawler::SettingsStore& store) {
        s.pass[0] = 0;        // "Use Web Pass 1"
        s.pass[1] = 0;        // "Use Web Pass 2"
        s.forceSearch = 1;    // starred: this editor only
        s.maxWordsPerClass = 12;
        return store(s, nullptr);   // the dialog's OK
    };
    crawler.OnLookupSettings();
    EXPECT_EQ(m.m_LookupP6, 0);
    EXPECT_EQ(m.m_LookupP1, 0);
    EXPECT_EQ(m.m_LookupP2, 1);
    EXPECT_EQ(m.m_ForceSearch, 1);
    EXPECT_EQ(tw::Settings::getInt("Settings", "LookupP6", 1), 0);
    EXPECT_EQ(tw::Settings::getInt("Settings", "LookupP1", 1), 0);
    EXPECT_EQ(tw::Settings::getInt("Settings", "LookupMaxFetch", 35), 12);

    DictionaryEditorModel next;
    EXPECT_EQ(next.m_LookupP6, 0);
    EXPECT_EQ(next.m_LookupP1, 0);
    EXPECT_EQ(next.m_LookupMaxFetch, 12);
    EXPECT_EQ(next.m_ForceSearch, 0);

    // Cancel changes nothing.
    crawler.editSettings = [](FetchSettings& s, const auto&) { s.pass[2] = 0; return false; };
    crawler.OnLookupSettings();
    EXPECT_EQ(m.m_LookupP2, 1);
}

TEST_F(CrawlFixture, PassesWithoutASourceAskNothingAndFailedOnesProveNothing)
{
    ScriptedProgress progress(this);
    m.m_FetchPause = 2000;
    m.m_LookupMainTH = 0;
    // Which modes have no source, which requests fail; what is asked, how long
    // it waits, what the cloud shows and whether the word joins the nosearch list.
    const struct {
        const char* word;
        std::vector<int> unserved, failing;
        std::vector<int> asked;
        int dashes, failed;
        bool remembered;
    } cases[] = {
        {"qwxya", {7, 6, 8}, {}, {1, 2, 3, 4}, 3, 0, true},
        {"qwxyb", {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, 7, 0, false},
        {"qwxyc", {}, {1}, {7, 1, 2, 3, 4, 6, 8}, 0, 1, false},
        {"qwxyd", {7, 2, 3, 4, 6, 8}, {1}, {1}, 6, 1, false},
    };
    for (const auto& c : cases) {
        script = std::make_shared<ScriptedFetchSource>();
        crawler.m_Source = script;
        for (int mode : c.unserved)
            script->SetServed(mode, false);
        for (int mode : c.failing)
            script->Set(mode, c.word, {{}, {}, true});
        cloud.clear();
        sleptMs = 0;
        ix.m_BatchRunning = 1;
        crawler.LookupHeadWord(QString(), c.word, progress, 0, 0, 0);
        EXPECT_EQ(modesAsked(), c.asked) << c.word;
        EXPECT_EQ(sleptMs, int(c.asked.size()) * 2000) << c.word << ": only a pass that asked waits";
        EXPECT_EQ(std::count(cloud.begin(), cloud.end(), QStringLiteral("-")), c.dashes) << c.word;
        EXPECT_EQ(std::count(cloud.begin(), cloud.end(), QStringLiteral("failed")), c.failed) << c.word;
        EXPECT_EQ(m.m_NoSearchWords.ContainsNoCase(c.word) != 0, c.remembered) << c.word;
        EXPECT_EQ(ix.m_BatchRunning, 1) << c.word;
    }
}

TEST_F(CrawlFixture, FunctionKeysWithoutASourceSayTheyHaveNoneAndFailuresChangeNothing)
{
    m.m_SearchText = "abode";
    for (int mode = 1; mode <= 8; ++mode)
        script->SetServed(mode, false);
    {
        twtest::MessageBoxRecorder boxes;
        for (int key = 4; key <= 9; ++key)
            crawler.OnFunctionKey(key);
        ASSERT_EQ(boxes.requests().size(), 6u);
        for (const auto& r : boxes.requests())
            EXPECT_TRUE(r.text.startsWith("No web source is set up for this look-up")) << r.text.toStdString();
    }
    EXPECT_TRUE(script->Requests().empty());
    EXPECT_EQ(m.m_Modified, 0);
    EXPECT_EQ(dict.GetEntryCount(), 0);

    // A request that fails marks nothing modified and is told in the status line.
    for (int mode = 1; mode <= 8; ++mode)
        script->SetServed(mode, true);
    script->Set(2, "abode", {{{0, {"house"}}}, {}, true});
    {
        twtest::MessageBoxRecorder boxes;
        crawler.OnFunctionKey(6);
        EXPECT_EQ(boxes.lastText(), QStringLiteral("The web look-up failed: the scripted request failed"));
    }
    EXPECT_EQ(script->Requests().size(), 1u);
    EXPECT_EQ(m.m_Modified, 0);
    EXPECT_EQ(dict.GetEntryCount(), 0);
    EXPECT_EQ(m.m_Status, QStringLiteral("The web look-up failed: the scripted request failed"));
    EXPECT_EQ(ix.m_BatchRunning, 0);
}

// With no network every look-up fails on the name of its source: each way
// into the web says that the computer seems to be offline and that nothing
// was changed; a crawl stops on the word it could not look up, so that the
// next one starts there, and the crawl's word lists are still saved.
TEST_F(CrawlFixture, OfflineLookUpsSaySoAndChangeNothing)
{
    const QString offline = QStringLiteral("The computer seems to be offline: the name of the web source could not be "
                                           "looked up. Nothing was changed.");
    EXPECT_EQ(WebLookupFailedMessage(kNameNotFound), offline);
    m.m_LookupMainTH = 0;
    m.m_FetchPause = 0;
    m.m_FileName = "crawl.dic";
    // Every request fails as the HTTP client's does without a network.
    struct Offline : FetchSource {
        std::vector<std::pair<int, std::string>> asked;
        void Run(CFetchData& f) override
        {
            asked.emplace_back(f.m_Mode, f.m_Word);
            f.m_Outcome = CFetchData::Outcome::Failed;
            f.m_Error = kNameNotFound;
        }
    };
    auto offlineSource = std::make_shared<Offline>();
    crawler.m_Source = offlineSource;
    const struct {
        const char* what;
        std::function<void()> command;
    } cases[] = {
        {"F6", [&] { crawler.OnFunctionKey(6); }},
        {"F4", [&] { crawler.OnFunctionKey(4); }},
        {"Lookup single entry", [&] { crawler.OnLookupMenu(6); }},
        {"Lookup with Index", [&] { crawler.LookupWithIndex(); }},
        {"Lookup Synonyms of Synonyms", [&] { crawler.LookupSynonymsOfSynonyms(); }},
    };
    for (const auto& c : cases) {
        m.m_SearchText = "abode";
        m.m_WordIndex.RemoveAll();
        for (const char* w : {"abode", "home", "house"})
            m.m_WordIndex.Add(w, 1);
        m.m_IndexPosition = 0;
        m.m_Modified = 0;
        offlineSource->asked.clear();
        twtest::MessageBoxRecorder boxes;
        c.command();
        EXPECT_EQ(boxes.lastText(), offline) << c.what;
        EXPECT_EQ(m.m_Status, offline) << c.what;
        EXPECT_EQ(m.m_Modified, 0) << c.what;
        EXPECT_EQ(dict.GetEntryCount(), 0) << c.what;
        EXPECT_EQ(ix.m_BatchRunning, 0) << c.what;
        EXPECT_EQ(m.m_IndexPosition, 0) << c.what << ": the crawl stops on its first word";
        EXPECT_FALSE(offlineSource->asked.empty()) << c.what;
        for (const auto& [mode, word] : offlineSource->asked)
            EXPECT_NE(word, "home") << c.what << ": no word after the failed one is asked";
    }
}

// The side word lists written when a crawl is stopped: a failed write is said
// in the status line and a message, and the lists stay in memory.
TEST_F(CrawlFixture, AStoppedCrawlSaysWhenItsWordListsCouldNotBeSaved)
{
    m.m_LookupMainTH = 0;
    m.m_FetchPause = 0;
    onlyPass(2);
    for (const char* w : {"qwxya", "qwxyb", "qwxyc"})
        m.m_WordIndex.Add(w, 1);
    m.m_NoSearchWords.AddOrCountNoCase("qwxyz");   // a word no web site knew
    m.m_FileName = "crawl.dic";
    QDir().mkpath(ix.NoSearchPath());   // a folder where the list's file should be
    stopAt = 0;
    twtest::MessageBoxRecorder boxes(std::vector<int>(6, tw::ui::IDOK));
    crawler.LookupWithIndex();
    EXPECT_TRUE(m.m_Status.contains("Stopped")) << m.m_Status.toStdString();
    EXPECT_TRUE(m.m_Status.contains("Could not write")) << m.m_Status.toStdString();
    ASSERT_FALSE(boxes.requests().empty());
    EXPECT_TRUE(boxes.lastText().startsWith("The crawl's word lists could not be saved")) << boxes.lastText().toStdString();
    EXPECT_NE(m.m_NoSearchWords.ContainsNoCase("qwxyz"), 0) << "the list is kept in memory";
}

// A Load that fails (a damaged file, or one the disk did not give) leaves the
// editor on the dictionary it had, and that dictionary stands in for no other
// file: a crawl then saves it, with what the crawl found, into its own file
// and says so, and a later Load shows what its own file holds and nothing of
// the edits dropped before it.
TEST_F(CrawlFixture, AfterAFailedLoadTheDictionaryTheEditorKeptIsTheOneSaved)
{
    CDictionary start, other;
    startWith(start, "home", "house");
    startWith(other, "bird", "robin");
    QDir().mkpath(dir.file("books"));
    const QString own = dir.file("books/crawl.dic"), failed = dir.file("books/failed.dic"),
                  next = dir.file("books/next.dic");
    onlyPass(2);
    m.m_FetchPause = 0;
    answer(1, "abode", {{0, {"dwelling"}}});
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "not read");
        ASSERT_EQ(start.Save(own), 1);
        ASSERT_EQ(other.Save(failed), 1);
        ASSERT_EQ(other.Save(next), 1);
        if (damaged) {
            const std::string whole = twtest::readFile(failed);
            QFile cut(failed);
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cut.write(whole.data(), qint64(whole.size() / 2));
        }
        m.chooseDictionaryFile = [&](const DictionaryChoice&) { return own; };
        m.OnLoad();
        ASSERT_EQ(m.m_FileName, "crawl.dic");
        m.OnSave();   // the graph says "Dictionary Saved"
        {
            std::unique_ptr<twtest::FailingReads> reads;
            if (!damaged)
                reads = std::make_unique<twtest::FailingReads>(failed);
            twtest::MessageBoxRecorder boxes(std::vector<int>(4, tw::ui::IDOK));
            m.chooseDictionaryFile = [&](const DictionaryChoice&) { return failed; };
            m.OnLoad();
            QCoreApplication::sendPostedEvents();
            EXPECT_FALSE(boxes.requests().empty()) << "the failure is said";
        }
        EXPECT_EQ(m.m_Status, QStringLiteral("The dictionary could not be loaded: failed.dic"));
        ASSERT_GE(m.m_Graph.nodes.size(), 2u);
        EXPECT_EQ(m.m_Graph.nodes[0].text, QStringLiteral("failed.dic"));
        EXPECT_EQ(m.m_Graph.nodes[1].text, QStringLiteral("Not Loaded"));
        EXPECT_EQ(m.m_FileName, "crawl.dic");

        m.m_WordIndex.RemoveAll();
        m.m_WordIndex.Add("abode", 1);
        m.m_IndexPosition = 0;
        {
            twtest::MessageBoxRecorder boxes;
            crawler.LookupWithIndex();
        }
        EXPECT_EQ(m.m_Status, QStringLiteral("Done all !!!"));
        CDictionary saved;
        ASSERT_EQ(saved.Load(own), 1);
        EXPECT_EQ(entriesOf(saved, "home"), (std::vector<Entry>{{"house", 21}}));
        EXPECT_EQ(entriesOf(saved, "abode"), (std::vector<Entry>{{"dwelling", 21}}));
        EXPECT_TRUE(entriesOf(saved, "bird").empty());

        // Edits dropped at the next Load do not come along into its dictionary.
        add(m.m_OwnDictionary, "hen", {{"chicken", 21}});
        m.m_Modified = 1;
        {
            twtest::MessageBoxRecorder boxes({tw::ui::IDNO});
            m.chooseDictionaryFile = [&](const DictionaryChoice&) { return next; };
            m.OnLoad();
        }
        ASSERT_EQ(m.m_FileName, "next.dic");
        EXPECT_EQ(entriesOf(m.m_OwnDictionary, "bird"), (std::vector<Entry>{{"robin", 21}}));
        EXPECT_TRUE(entriesOf(m.m_OwnDictionary, "hen").empty());
        EXPECT_TRUE(entriesOf(m.m_OwnDictionary, "abode").empty());
    }
}

// A word list whose file could not be read whole when the crawl began holds
// only the crawl's new words: its save reads the file again first. While the
// file still cannot be read it stays as it is and the status says the new
// words were not added; once it can, they are put after the file's words.
TEST_F(CrawlFixture, AWordListThatCouldNotBeReadIsReadAgainBeforeItsNewWordsAreAdded)
{
    CWordList onDisk;
    for (int i = 0; i < 500; ++i)
        onDisk.Add("known" + std::string(1, char('a' + i % 26)) + std::string(1, char('a' + i / 26)), 1);
    ASSERT_TRUE(onDisk.SaveToFile(ix.NoSearchPath()));
    const std::string bytes = twtest::readFile(ix.NoSearchPath());
    m.m_LookupMainTH = 0;
    m.m_FetchPause = 0;
    m.m_FileName = "crawl.dic";
    m.m_WordIndex.Add("qwxya", 1);   // no web site knows it: it joins the nosearch list
    {
        const twtest::FailingReads failing(ix.NoSearchPath());
        twtest::MessageBoxRecorder boxes(std::vector<int>(4, tw::ui::IDOK));
        crawler.LookupWithIndex();
        QCoreApplication::sendPostedEvents();   // the failed read is said once
        EXPECT_GE(failing.Failed(), 2) << "read when the crawl began and again before its save";
    }
    EXPECT_NE(m.m_NoSearchWords.ContainsNoCase("qwxya"), 0) << "kept in memory";
    EXPECT_EQ(twtest::readFile(ix.NoSearchPath()), bytes);
    EXPECT_FALSE(m.m_Status.contains("Done all !!!")) << m.m_Status.toStdString();
    EXPECT_TRUE(m.m_Status.contains("nosearch.wrd could not be read: the list was kept as it is and the 1 new words "
                                    "were not added"))
        << m.m_Status.toStdString();

    m.m_WordIndex.Add("qwxyb", 1);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});   // go on from the new word
        crawler.LookupWithIndex();
    }
    EXPECT_EQ(m.m_Status, QStringLiteral("Done all !!!"));
    CWordList after;
    ASSERT_EQ(after.LoadFromFile(ix.NoSearchPath()), 1);
    ASSERT_EQ(after.GetSize(), 502);
    EXPECT_EQ(after.GetWord(0), onDisk.GetWord(0));
    EXPECT_EQ(after.GetWord(499), onDisk.GetWord(499));
    EXPECT_EQ(after.GetWord(500), "qwxya");
    EXPECT_EQ(after.GetWord(501), "qwxyb");
}

// The word a crawl adds to a list whose file could not be read may be one the
// file holds already (in another letter case too): once the file reads, the
// list keeps it once, where the file has it, counted on both sides.
TEST_F(CrawlFixture, AWordTheUnreadListFileHoldsAlreadyIsStoredOnce)
{
    CWordList onDisk;
    for (int i = 0; i < 500; ++i)
        onDisk.Add("known" + std::string(1, char('a' + i % 26)) + std::string(1, char('a' + i / 26)), 1);
    onDisk.Add("QWXYA", 3);
    ASSERT_TRUE(onDisk.SaveToFile(ix.NoSearchPath()));
    m.m_LookupMainTH = 0;
    m.m_FetchPause = 0;
    m.m_FileName = "crawl.dic";
    m.m_WordIndex.Add("qwxya", 1);   // no web site knows it, and the unread file has it
    {
        const twtest::FailingReads failing(ix.NoSearchPath());
        twtest::MessageBoxRecorder boxes(std::vector<int>(4, tw::ui::IDOK));
        crawler.LookupWithIndex();
        QCoreApplication::sendPostedEvents();
    }
    m.m_WordIndex.Add("qwxyb", 1);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});   // go on from the new word
        crawler.LookupWithIndex();
    }
    EXPECT_EQ(m.m_Status, QStringLiteral("Done all !!!"));
    CWordList after;
    ASSERT_EQ(after.LoadFromFile(ix.NoSearchPath()), 1);
    ASSERT_EQ(after.GetSize(), 502);
    EXPECT_EQ(after.GetWord(499), onDisk.GetWord(499));
    EXPECT_EQ(after.GetWord(500), "QWXYA");
    EXPECT_EQ(after.GetCount(500), 4u);
    EXPECT_EQ(after.GetWord(501), "qwxyb");
}

// A damaged word list (one that does not parse) is moved aside and said once
// when the crawl reads it; the crawl goes on with an empty list, and its new
// words are saved in a whole file in its place, this crawl's and the next's.
TEST_F(CrawlFixture, ADamagedWordListIsKeptAsideAndTheCrawlsWordsAreSaved)
{
    const std::string damaged("\x05\0\0\0\x03\0\0\0ab", 10);
    const auto keptAside = [this](const QString& name) {
        return QDir(dir.path()).entryList({name + ".damaged-*"});
    };
    for (const QString& path : {ix.NoSearchPath(), ix.BailedPath()}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged.data(), qint64(damaged.size()));
    }
    m.m_LookupMainTH = 0;
    m.m_FetchPause = 0;
    m.m_FileName = "crawl.dic";
    m.m_WordIndex.Add("qwxya", 1);   // no web site knows it: it joins the nosearch list
    {
        twtest::MessageBoxRecorder boxes(std::vector<int>(4, tw::ui::IDOK));
        crawler.LookupWithIndex();
        ASSERT_EQ(boxes.requests().size(), 2u);
        EXPECT_TRUE(boxes.requests()[0].text.contains("nosearch.wrd is damaged")) << boxes.requests()[0].text.toStdString();
        EXPECT_TRUE(boxes.requests()[1].text.contains("bailed.wrd is damaged")) << boxes.requests()[1].text.toStdString();
        for (const auto& box : boxes.requests())
            EXPECT_TRUE(box.text.contains("It was kept as:")) << box.text.toStdString();
    }
    EXPECT_EQ(m.m_Status, QStringLiteral("Done all !!!"));
    for (const QString& name : {QStringLiteral("nosearch.wrd"), QStringLiteral("bailed.wrd")}) {
        const QStringList kept = keptAside(name);
        ASSERT_EQ(kept.size(), 1) << name.toStdString();
        EXPECT_EQ(twtest::readFile(dir.file(kept.first())), damaged);
    }
    EXPECT_FALSE(QFile::exists(ix.BailedPath())) << "an empty list writes no file";

    m.m_WordIndex.Add("qwxyb", 1);
    {
        twtest::MessageBoxRecorder boxes({tw::ui::IDNO});   // go on from the new word
        crawler.LookupWithIndex();
        EXPECT_EQ(boxes.requests().size(), 1u) << "the damage was said once";
    }
    EXPECT_EQ(m.m_Status, QStringLiteral("Done all !!!"));
    CWordList after;
    ASSERT_EQ(after.LoadFromFile(ix.NoSearchPath()), 1);
    ASSERT_EQ(after.GetSize(), 2);
    EXPECT_EQ(after.GetWord(0), "qwxya");
    EXPECT_EQ(after.GetWord(1), "qwxyb");
}

// Emptying the list of words no web site knows leaves a file that could not be
// read as it is (its words were never seen), and says so.
TEST_F(CrawlFixture, EmptyingTheNoSearchListKeepsAFileThatCouldNotBeRead)
{
    CWordList onDisk;
    onDisk.Add("qwxyv", 1);
    ASSERT_TRUE(onDisk.SaveToFile(ix.NoSearchPath()));
    const std::string bytes = twtest::readFile(ix.NoSearchPath());
    m.m_NoSearchWords.AddOrCountNoCase("qwxyz");
    QString error;
    {
        const twtest::FailingReads failing(ix.NoSearchPath());
        twtest::MessageBoxRecorder boxes(std::vector<int>(4, tw::ui::IDOK));
        EXPECT_FALSE(crawler.EmptyNoSearchList(&error));
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_TRUE(error.endsWith("nosearch.wrd could not be read: it is kept as it is")) << error.toStdString();
    EXPECT_EQ(twtest::readFile(ix.NoSearchPath()), bytes);
    EXPECT_EQ(m.m_NoSearchWords.GetSize(), 0) << "the words found since are forgotten";
}

TEST_F(CrawlFixture, CrawlsWithoutAnyWebSourceSaySoAndChangeNothingUnlessTheThesaurusIsWanted)
{
    for (int mode = 1; mode <= 8; ++mode)
        script->SetServed(mode, false);
    add(mainThesaurus, "abode", {{"house", 21}});
    m.m_FileName = "crawl.dic";
    m.m_FetchPause = 0;
    m.m_WordIndex.Add("abode", 1);
    m.m_SearchText = "abode";
    CPosLexicon lexicon(false);
    m.m_Lexicon = &lexicon;
    using Command = void (DictCrawler::*)();
    const struct {
        const char* what;
        Command command;
        int lexiconMode, thesaurusFirst;
        std::vector<int> answers;
        bool asked, filled;
    } cases[] = {
        {"single entry, thesaurus off", &DictCrawler::LookupSingleEntry, 0, 0, {}, false, false},
        {"single entry, the user declines", &DictCrawler::LookupSingleEntry, 0, 1, {tw::ui::IDNO}, true, false},
        {"with index, the user declines", &DictCrawler::LookupWithIndex, 0, 1, {tw::ui::IDNO}, true, false},
        {"synonyms of synonyms, thesaurus off", &DictCrawler::LookupSynonymsOfSynonyms, 0, 0, {}, false, false},
        {"reverse, the user declines", &DictCrawler::ReverseIndexLookup, 0, 1, {tw::ui::IDNO}, true, false},
        {"parts of speech", &DictCrawler::LookupWithIndex, 1, 1, {}, false, false},
        {"with index from the thesaurus alone", &DictCrawler::LookupWithIndex, 0, 1, {tw::ui::IDYES}, true, true},
    };
    for (const auto& c : cases) {
        dict.wordStore.RemoveAll();
        m.m_LexiconMode = c.lexiconMode;
        m.m_LookupMainTH = c.thesaurusFirst;
        m.m_IndexPosition = 0;
        m.m_Status.clear();
        QFile::remove(DictionaryEditorModel::UserDictionaryPath("crawl.dic"));
        twtest::MessageBoxRecorder boxes(c.answers);
        (crawler.*c.command)();
        ASSERT_GE(boxes.requests().size(), 1u) << c.what;
        EXPECT_TRUE(boxes.requests().front().text.startsWith("No web source is set up for this look-up")) << c.what;
        EXPECT_EQ(boxes.requests().front().text.contains("main thesaurus only"), c.asked) << c.what;
        EXPECT_EQ(!entriesOf(dict, "abode").empty(), c.filled) << c.what;
        EXPECT_EQ(QFile::exists(DictionaryEditorModel::UserDictionaryPath("crawl.dic")), c.filled) << c.what;
        EXPECT_EQ(ix.m_BatchRunning, 0) << c.what;
    }
    EXPECT_TRUE(script->Requests().empty());
}

TEST_F(CrawlFixture, EmptyingTheNoSearchListLooksItsWordsUpAgain)
{
    CWordList known;
    known.Add("qwxyv", 1);
    ASSERT_TRUE(known.SaveToFile(ix.NoSearchPath()));
    onlyPass(2);
    m.m_FetchPause = 0;
    m.m_WordIndex.Add("qwxyv", 1);
    m.m_FileName = "crawl.dic";
    crawler.LookupWithIndex();
    EXPECT_TRUE(script->Requests().empty()) << "skipped as no web site knows it";
    EXPECT_EQ(crawler.NoSearchCount(), 1);

    QString error;
    ix.m_BatchRunning = 1;
    EXPECT_FALSE(crawler.EmptyNoSearchList(&error)) << "refused while a crawl runs";
    ix.m_BatchRunning = 0;
    ASSERT_TRUE(crawler.EmptyNoSearchList(&error)) << error.toStdString();
    EXPECT_EQ(crawler.NoSearchCount(), 0);
    EXPECT_FALSE(QFile::exists(ix.NoSearchPath()));
    answer(1, "qwxyv", {{0, {"found"}}});
    twtest::MessageBoxRecorder boxes({tw::ui::IDYES});   // rewind
    crawler.LookupWithIndex();
    EXPECT_EQ(modesAsked(), std::vector<int>{1});
    EXPECT_EQ(entriesOf(dict, "qwxyv"), (std::vector<Entry>{{"found", 21}}));
}

// A crawl saves the dictionary into the file it was loaded from; a file of the
// name typed into the File Name box that is another dictionary is left alone
// (Save asks about it), and the status says so.
TEST_F(CrawlFixture, CrawlSavesWriteTheDictionarysOwnFileAndLeaveAnotherOne)
{
    CDictionary other, start;
    startWith(other, "bird", "robin");
    startWith(start, "home", "house");
    const QString users = DictionaryEditorModel::UserDictionaryPath("crawl.dic");
    const QString elsewhere = dir.file("elsewhere/crawl.dic");
    const QString keep = dir.file("elsewhere/keep.dic");
    QDir().mkpath(QFileInfo(users).absolutePath());
    QDir().mkpath(dir.file("elsewhere"));
    ASSERT_EQ(other.Save(users), 1);
    ASSERT_EQ(other.Save(keep), 1);
    ASSERT_EQ(start.Save(elsewhere), 1);
    const std::string otherBytes = twtest::readFile(users);
    m.chooseDictionaryFile = [&](const DictionaryChoice&) { return elsewhere; };
    m.OnLoad();
    ASSERT_EQ(m.m_Dictionary, &m.m_OwnDictionary);
    ASSERT_EQ(m.m_FileName, "crawl.dic");

    onlyPass(2);
    m.m_FetchPause = 0;
    m.m_WordIndex.Add("abode", 1);
    answer(1, "abode", {{0, {"dwelling"}}});
    crawler.LookupWithIndex();
    EXPECT_EQ(m.m_Status, QStringLiteral("Done all !!!"));
    EXPECT_EQ(twtest::readFile(users), otherBytes) << "the user's crawl.dic is another dictionary";
    CDictionary saved;
    ASSERT_EQ(saved.Load(elsewhere), 1);
    EXPECT_EQ(entriesOf(saved, "abode"), (std::vector<Entry>{{"dwelling", 21}}));

    m.m_FileName = "keep.dic";   // typed
    m.m_IndexPosition = 0;
    m.m_WordIndex.Add("shelter", 1);
    answer(1, "shelter", {{0, {"refuge"}}});
    twtest::MessageBoxRecorder boxes;
    crawler.LookupWithIndex();
    EXPECT_EQ(m.m_Status, "Done all - Dictionary not saved: keep.dic in " +
                              QDir::toNativeSeparators(dir.file("elsewhere")) +
                              " is another file; Save asks before replacing it");
    EXPECT_EQ(twtest::readFile(keep), otherBytes);
    EXPECT_EQ(twtest::readFile(users), otherBytes);
    EXPECT_TRUE(boxes.requests().empty()) << "an unattended crawl asks nothing";
    EXPECT_EQ(m.m_Modified, 1);
}
