// The shipped word service through the JSON word-list reader: the answer form,
// every mode of the shipped sources file on fixture answers served by a
// loopback server, what becomes of each kind of answer, and the thesaurus
// pane's web commands on it (also with the addresses emptied and offline).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "core/UserDiffData.h"
#include "language/Dictionary.h"
#include "platform/Settings.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"
#include "thesaurus/EntryRefetch.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/SynonymDlg.h"
#include "thesaurus/WordServiceFixture.h"

namespace {

using Words = std::vector<std::string>;
using Outcome = CFetchData::Outcome;

TEST(JsonWords, ReadsWordListsAndRefusesOtherAnswers)
{
    struct Case {
        std::string text;
        bool list;
        Words words;
    } cases[] = {
        {R"([{"word":"caf\u00e9","score":12,"tags":["syn","adj","n"]},{"score":3},{"word":"\ud83d\ude00"},)"
         R"({"word":" two words ","numSyllables":2,"tags":[["n"],{"x":1}],"extra":{"word":"inner"}}])",
         true,
         {"caf\xE9", "two words"}},
        {"[]", true, {}},
        {"  [ ]  ", true, {}},
        {R"([[{"word":"deeper"}], 5, "text", null])", true, {}},
        {R"({"word":"object"})", false, {}},
        {"42", false, {}},
        {"<html>busy</html>", false, {}},
        {R"([{"word":"cut off")", false, {}},
        {"[" + std::string(100000, '[') + std::string(100000, ']') + "]", true, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<webread::JsonWord> read{{"stale"}};
        const bool list = webread::ReadJsonWords(c.text, read);
        EXPECT_EQ(list, c.list) << c.text.substr(0, 60);
        if (!list)
            continue;
        Words words;
        for (const auto& w : read)
            words.push_back(w.word);
        EXPECT_EQ(words, c.words) << c.text.substr(0, 60);
    }
    std::vector<webread::JsonWord> first;
    ASSERT_TRUE(webread::ReadJsonWords(cases[0].text, first));
    EXPECT_EQ(first[0].wordClass, 1) << "the first class tag";
    EXPECT_TRUE(first[0].synonym);
    EXPECT_EQ(first[0].score, 12);
    EXPECT_EQ(first[1].syllables, 2);
    EXPECT_EQ(first[1].wordClass, -1) << "tags that are not texts are passed over";
}

struct ShippedService : ::testing::Test {
    twtest::WordService service;
    void SetUp() override { SetDefaultFetchSource(nullptr); }
};

TEST_F(ShippedService, EveryModeFilesTheFixtureAnswersAsItsCallersReadThem)
{
    struct Case {
        const char* what;
        int mode, a, b, c;
        std::map<int, Words> lists;
        std::vector<int> kinds;
        std::vector<std::string> queries;   // the service's queries asked, in order
    } cases[] = {
        {"mode 1: synonyms by class; blanks, hyphens and unclassed words out", 1, 35, 0, 0,
         {{0, {"illumination", "lightness", "Lucifer"}}, {1, {"luminous", "weightless", "lite"}},
          {2, {"ignite", "illume"}}, {3, {"lightly"}}},
         {21, 37, 16, 29}, {"rel_syn"}},
        {"mode 1 with at most 2 a class, refused words counted", 1, 2, 0, 0,
         {{0, {"illumination"}}, {1, {"luminous", "weightless"}}, {2, {"ignite", "illume"}}, {3, {"lightly"}}},
         {21, 37, 16, 29}, {"rel_syn"}},
        {"mode 2: means-like words by class, no kinds", 2, 0, 0, 0,
         {{0, {"illumination", "lamp", "glow", "daylight"}}, {1, {"bright", "pale"}}, {2, {"kindle"}}, {3, {"softly"}}},
         {}, {"ml"}},
        {"mode 3 with its second block: the antonyms too", 3, 35, 1, 2,
         {{0, {"illumination", "lightness", "Lucifer"}}, {1, {"luminous", "weightless", "lite"}},
          {2, {"ignite", "illume"}}, {3, {"lightly"}}, {4, {"dark", "heavy"}}},
         {21, 37, 16, 29}, {"rel_syn", "rel_ant"}},
        {"mode 3 without it asks no antonyms", 3, 1, 0, 10,
         {{0, {"illumination"}}, {1, {"luminous"}}, {2, {"ignite"}}, {3, {"lightly"}}},
         {21, 37, 16, 29}, {"rel_syn"}},
        {"mode 4 at relevance 100: the marked synonyms, beside them too, and antonyms", 4, 100, 0, 0,
         {{0, {"illumination"}}, {2, {"kindle"}}, {4, {"dark", "heavy", "extinguish"}}, {6, {"illumination"}},
          {8, {"kindle"}}},
         {21, 37}, {"ml", "rel_ant"}},
        {"mode 4 at relevance 50: by score against the best", 4, 50, 0, 0,
         {{0, {"illumination", "lamp", "glow"}}, {1, {"bright", "pale"}}, {2, {"kindle"}},
          {4, {"dark", "heavy", "extinguish"}}, {6, {"illumination", "lamp", "glow"}}, {7, {"bright", "pale"}},
          {8, {"kindle"}}},
         {21, 16, 37}, {"ml", "rel_ant"}},
        {"mode 5: rhymes by syllables, capitals out, sorted", 5, 0, 0, 0,
         {{0, {"##Beat 1##", "bright", "night", "white", "##Beat 2##", "delight", "in sight", "tonight", "##Beat 3##",
               "satellite"}}},
         {}, {"rel_rhy"}},
    };
    size_t asked = 0;
    for (const Case& c : cases) {
        CFetchData f;
        ASSERT_EQ(twtest::FetchMode(f, c.mode, "light", c.a, c.b, c.c), 1) << c.what;
        EXPECT_EQ(f.m_Outcome, Outcome::Answered) << c.what;
        for (int l = 0; l < CFetchData::kListCount; ++l) {
            const auto it = c.lists.find(l);
            EXPECT_EQ(f.m_Lists[l].Words(), it == c.lists.end() ? Words{} : it->second) << c.what << ", list " << l;
        }
        EXPECT_EQ(f.m_Kinds, c.kinds) << c.what;
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), asked + c.queries.size()) << c.what;
        for (size_t i = 0; i < c.queries.size(); ++i) {
            const auto& r = requests[asked + i];
            EXPECT_NE(r.target.find(c.queries[i] + "=light"), std::string::npos) << c.what << ": " << r.target;
            EXPECT_EQ(r.target.rfind("/words?md=", 0), 0u) << r.target;
            EXPECT_EQ(r.agent, "Tamblewick/1.0 (desktop writing program; word look-ups)") << c.what;
        }
        asked = requests.size();
    }
    // Modes the shipped file leaves without a source ask nothing.
    for (int mode : {6, 7, 8}) {
        CFetchData f;
        EXPECT_FALSE(CFetchData::ModeServed(mode));
        ASSERT_EQ(twtest::FetchMode(f, mode, "light"), 1);
        EXPECT_EQ(f.m_Outcome, Outcome::NotAsked) << "mode " << mode;
    }
    EXPECT_EQ(service.requests().size(), asked);
}

TEST_F(ShippedService, TheAgentTextIsTheSameOnEveryRequest)
{
    CFetchData f;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(f.FetchMode1("light", 35), 1);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 10u);
    for (const auto& r : requests)
        EXPECT_EQ(r.agent, requests.front().agent);
    EXPECT_EQ(QString::fromStdString(requests.front().agent), service.config.ModeAgent(1));
}

TEST_F(ShippedService, OnlyARealAnswerCountsAsOne)
{
    using Reply = twtest::LoopbackServer::Reply;
    Reply serverError;
    serverError.status = 500;
    serverError.body = "[]";
    Reply busyPage;
    busyPage.body = "<html>Too many requests</html>";
    Reply cut;
    cut.body = R"([{"word":"sun"},{"word":"lamp"}])";
    cut.cutAt = 10;
    Reply empty;
    empty.body = "[]";
    const struct {
        const char* word;
        Reply reply;
        Outcome outcome;
    } cases[] = {
        {"zzyzx", empty, Outcome::Answered},
        {"lamp", serverError, Outcome::Failed},
        {"lantern", busyPage, Outcome::Failed},
        {"torch", cut, Outcome::Failed},
    };
    for (const auto& c : cases)
        service.answer("rel_syn", c.word, c.reply);
    for (const auto& c : cases) {
        CFetchData f;
        ASSERT_EQ(f.FetchMode1(c.word, 35), 1);
        EXPECT_EQ(f.m_Outcome, c.outcome) << c.word;
        EXPECT_EQ(f.TotalWords(), 0) << c.word;
        EXPECT_EQ(f.m_Error.empty(), c.outcome == Outcome::Answered) << c.word;
    }
    // An empty address asks nothing; neither does an empty word.
    const size_t before = service.requests().size();
    CFetchData nothing;
    ASSERT_EQ(nothing.FetchMode1("", 35), 1);
    EXPECT_EQ(nothing.m_Outcome, Outcome::NotAsked);
    service.emptyAddresses();
    for (int mode = 1; mode <= 8; ++mode) {
        CFetchData f;
        EXPECT_FALSE(CFetchData::ModeServed(mode));
        ASSERT_EQ(twtest::FetchMode(f, mode, "light", 35), 1);
        EXPECT_EQ(f.m_Outcome, Outcome::NotAsked) << "mode " << mode;
    }
    EXPECT_EQ(service.requests().size(), before);
}

TEST(WebSourcesFile, ChangesCountFromTheNextLookUp)
{
    twtest::TempDir dir;
    CUserDiffData::SetDocumentsRootForTesting(dir.path());
    SetDefaultFetchSource(nullptr);
    UseWebSourcesFile();
    const QString path = CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("websources.txt");
    auto write = [&](const char* text, int second) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + second), QFileDevice::FileModificationTime);
    };
    write("[mode5]\naddress=http://127.0.0.1:1/words?rel_rhy=\n", 0);
    EXPECT_TRUE(CFetchData::ModeServed(5));
    EXPECT_FALSE(CFetchData::ModeServed(1));
    write("[mode5]\naddress=\n", 1);   // the user empties it
    EXPECT_FALSE(CFetchData::ModeServed(5));
    write("[mode5\naddress=x\n", 2);   // damaged: no sources
    EXPECT_FALSE(CFetchData::ModeServed(5));
    SetActiveWebSources(WebSourceConfig());
    CUserDiffData::SetDocumentsRootForTesting(QString());
}

// A "websources.txt" the disk does not give is no "no sources": it is said,
// a look-up that needs a source says why there is none, and once the disk
// answers the next look-up reads the file again (its time has not changed).
TEST(WebSourcesFile, AFailedReadIsSaidAndReadAgainAtTheNextLookUp)
{
    twtest::TempDir dir;
    CUserDiffData::SetDocumentsRootForTesting(dir.path());
    SetDefaultFetchSource(nullptr);
    UseWebSourcesFile();
    const QString path = dir.write("Tamblewick/Dictionaries/websources.txt",
                                   "[mode5]\naddress=http://127.0.0.1:1/words?rel_rhy=\n");
    ASSERT_EQ(CUserDiffData("Tamblewick", "Dictionaries").FindDataFile("websources.txt"), path);
    twtest::MessageBoxRecorder boxes;
    {
        const twtest::FailingReads failing(path);
        EXPECT_FALSE(CFetchData::ModeServed(5));
        EXPECT_FALSE(CFetchData::ModeServed(5));
        EXPECT_TRUE(NoWebSourceMessage().contains(path)) << NoWebSourceMessage().toStdString();
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_EQ(boxes.requests().size(), 1u);   // once, however many look-ups
    EXPECT_TRUE(boxes.lastText().contains(path)) << boxes.lastText().toStdString();
    EXPECT_TRUE(CFetchData::ModeServed(5));
    EXPECT_FALSE(NoWebSourceMessage().contains(path));
    SetActiveWebSources(WebSourceConfig());
    CUserDiffData::SetDocumentsRootForTesting(QString());
}

// The pane's commands on the service.
struct PaneOnTheService : ShippedService {
    twtest::TempDir dir;
    CDictionary thesaurus, user;
    int merges = 0;
    void SetUp() override
    {
        ShippedService::SetUp();
        tw::Settings::setFile(dir.file("Writer.ini"));
        CUserDiffData::SetDocumentsRootForTesting(dir.path());
        thesaurus.wordStore.AddEntry("light", "glow", 5, 0, 21);
    }
    void TearDown() override { CUserDiffData::SetDocumentsRootForTesting(QString()); }
    SynonymHost host()
    {
        SynonymHost h;
        h.withThesaurus = [this](const std::function<void(CDictionary&, CDictionary&)>& change) {
            ++merges;
            change(thesaurus, user);
            return true;
        };
        return h;
    }
    std::string entriesOf(const CDictionary& d, const std::string& word) const
    {
        std::string all;
        WordCursor cursor;
        for (const DictionaryEntry* e = d.wordStore.FindFirst(word, cursor); e; e = d.wordStore.FindNext(cursor))
            all += e->GetText() + "|";
        return all;
    }
    QString userFile() const { return CUserDiffData("Tamblewick", "Dictionaries").GetUserFilePath("en_thesaurus.userdc"); }
};

TEST_F(PaneOnTheService, RefetchOfLightMergesTheSynonymsAndRhymesShowTheRhymes)
{
    CSynonymDlg pane(host());
    pane.ShowEntry("Light", "noun", "Noun:\r\nglow", "", "", "", 0, 0, 0);
    twtest::MessageBoxRecorder boxes;
    pane.RefetchEntry();
    EXPECT_TRUE(boxes.requests().empty()) << boxes.lastText().toStdString();
    EXPECT_EQ(merges, 1);
    const std::string merged = entriesOf(thesaurus, "light");
    for (const char* w : {"glow", "illumination", "ignite", "luminous", "lightly", "kindle", "bright", "dark"})
        EXPECT_NE(merged.find(w), std::string::npos) << w << " in " << merged;
    EXPECT_EQ(merged.find("well-lit"), std::string::npos) << merged;
    CDictionary saved;
    ASSERT_EQ(saved.Load(userFile()), 1);
    EXPECT_EQ(entriesOf(saved, "light"), merged);

    pane.SearchWebForRhymes();
    EXPECT_EQ(pane.m_MainText, "Beat 1\r\nbright, night, white, \r\nBeat 2\r\ndelight, in sight, tonight, \r\nBeat 3\r\n"
                               "satellite");
}

TEST_F(PaneOnTheService, WithoutASourceOrOfflineTheCommandsSaySoAndChangeNothing)
{
    CSynonymDlg pane(host());
    pane.ShowEntry("Light", "noun", "Noun:\r\nglow", "", "", "", 0, 0, 0);
    auto unchanged = [&](const char* what) {
        EXPECT_EQ(merges, 0) << what;
        EXPECT_EQ(entriesOf(thesaurus, "light"), "glow|") << what;
        EXPECT_FALSE(QFileInfo::exists(userFile())) << what;
        EXPECT_EQ(pane.m_MainText, "Noun:\r\nglow") << what;
    };
    // Nothing answers on the port: every request fails.
    WebSourceConfig offline = service.config;
    for (int mode = 1; mode <= 5; ++mode)
        for (const char* key : {"address", "antonyms"})
            if (!offline.Stored("mode" + std::to_string(mode), key).empty())
                offline.Set("mode" + std::to_string(mode), key, "http://127.0.0.1:1/words?q=");
    SetActiveWebSources(offline);
    {
        twtest::MessageBoxRecorder boxes;
        pane.RefetchEntry();
        pane.SearchWebForRhymes();
        ASSERT_EQ(boxes.requests().size(), 2u);
        for (const auto& r : boxes.requests())
            EXPECT_TRUE(r.text.startsWith("The web look-up failed: ")) << r.text.toStdString();
        unchanged("offline");
    }
    service.emptyAddresses();
    EXPECT_FALSE(EntryRefetch::AnySourceSetUp());
    EXPECT_FALSE(CSynonymDlg::CanSearchWebForRhymes());
    twtest::MessageBoxRecorder boxes;
    pane.RefetchEntry();
    pane.SearchWebForRhymes();
    ASSERT_EQ(boxes.requests().size(), 2u);
    for (const auto& r : boxes.requests())
        EXPECT_TRUE(r.text.startsWith("No web source is set up for this look-up")) << r.text.toStdString();
    unchanged("no source");
}

} // namespace
