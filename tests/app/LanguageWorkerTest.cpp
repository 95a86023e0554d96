// The language worker: loading, look-ups, the one-word queue and the
// thesaurus selection, over a small fixture thesaurus and a fake lexicon.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QFile>
#include <QThread>

#include "app/LanguageWorker.h"
#include "assistants/LiveCorpus.h"
#include "editor/WordMarks.h"
#include "ShellTestEnv.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gate = std::make_shared<FakeLexicon::Shared>();
        shell::setLexiconFactory([g = gate] { return std::make_unique<FakeLexicon>(g); });
        WriteDictionary("en_thesaurus.dic", "Main Thesaurus",
                        {{"run", "sprint, dash, jog"}, {"cat", "feline, kitty"}, {"big", Many(25)}});
        worker = std::make_unique<CLanguageWorker>();
        QObject::connect(worker.get(), &CLanguageWorker::lookupDone,
                         [this](const LookupResult& r) { results.push_back(r); });
        QObject::connect(worker.get(), &CLanguageWorker::thesaurusStatus,
                         [this](const ThesaurusStatus& s) { statuses.push_back(s); });
        QObject::connect(worker.get(), &CLanguageWorker::dictionariesLoaded,
                         [this](const ThesaurusStatus& s) { loaded.push_back(s); });
    }
    void TearDown() override
    {
        gate->Open();
        worker.reset();
    }
    static std::string Many(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += (i ? ", w" : "w") + std::to_string(i);
        return s;
    }
    QString WriteDictionary(const QString& file, const QString& name,
                            std::initializer_list<std::pair<std::string, std::string>> entries)
    {
        CDictionary d;
        d.name = name;
        for (const auto& [word, text] : entries)
            d.wordStore.AddEntry(word, text, 0, 0, 100);
        const QString path = env.Documents() + "/Tamblewick/Dictionaries/" + file;
        QDir().mkpath(env.Documents() + "/Tamblewick/Dictionaries");
        EXPECT_TRUE(d.Save(path));
        return path;
    }
    void LoadAll()
    {
        ASSERT_TRUE(worker->StartLoadDictionaries());
        ASSERT_TRUE(waitUntil([&] { return !loaded.empty() && !worker->IsBusy(); }));
    }
    LookupResult LookUp(const std::string& word)
    {
        const size_t before = results.size();
        worker->RequestThesaurusLookup(QString::fromStdString(word), "", true);
        EXPECT_TRUE(waitUntil([&] { return results.size() > before && !worker->IsBusy(); })) << word;
        return results.empty() ? LookupResult{} : results.back();
    }

    ShellTestEnv env;
    std::shared_ptr<FakeLexicon::Shared> gate;
    std::unique_ptr<CLanguageWorker> worker;
    std::vector<LookupResult> results;
    std::vector<ThesaurusStatus> statuses;
    std::vector<ThesaurusStatus> loaded;
};

} // namespace

TEST_F(WorkerTest, LoadsTheThesaurusAndPostsItsResults)
{
    LoadAll();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].title, "Thesaurus Loaded");
    EXPECT_EQ(loaded[0].text, "Main Thesaurus");
    EXPECT_EQ(loaded[0].colour, 0xC8C8FFu);
    EXPECT_EQ(worker->WorkerMode(), CLanguageWorker::ModeLookup);

    const LookupResult cat = LookUp("cat");
    EXPECT_EQ(cat.entryTitle, "cat");
    EXPECT_EQ(cat.currentTag, 21);
    EXPECT_TRUE(cat.entryText.contains("feline")) << cat.entryText.toStdString();
    EXPECT_EQ(cat.nothingFound, 0);

    const LookupResult none = LookUp("zzz");
    EXPECT_TRUE(none.entryText.isEmpty());
    EXPECT_EQ(none.nothingFound, 1);
}

TEST_F(WorkerTest, TextViewAddsTheBaseFormEntry)
{
    LoadAll();
    worker->SetSynColorView(false);
    const struct { std::string word; QString baseTitle; std::string described; } cases[] = {
        {"running", "run [-ning]", "running"},
        {"Running", "run [Running]", "Running"},
        {"the running", "", "running"},   // the whole text is asked; the last word is described
        {" running", "", " running"},     // a leading blank: no reduction
        {"run", "", "run"},               // no base form of its own
    };
    for (const auto& c : cases) {
        gate->described.clear();
        const LookupResult r = LookUp(c.word);
        EXPECT_EQ(r.baseTitle, c.baseTitle) << c.word;
        ASSERT_FALSE(gate->described.empty());
        EXPECT_EQ(gate->described.back(), c.described) << c.word;
        if (!c.baseTitle.isEmpty()) {
            EXPECT_TRUE(r.baseEntry.contains("sprint")) << c.word;
            EXPECT_TRUE(r.baseClasses.startsWith("{ ") && r.baseClasses.endsWith(" }")) << c.word;
        }
    }
    // The cloud view never asks for the base form.
    worker->SetSynColorView(true);
    EXPECT_TRUE(LookUp("running").baseTitle.isEmpty());
}

TEST_F(WorkerTest, ConciseModeCutsLongListsToTwenty)
{
    LoadAll();
    LookupResult r = LookUp("big");
    EXPECT_EQ(r.entryTruncated, 1);
    EXPECT_TRUE(r.entryText.contains("w19"));
    EXPECT_FALSE(r.entryText.contains("w20"));
    worker->SetConciseEntries(false);
    r = LookUp("big");
    EXPECT_EQ(r.entryTruncated, 0);
    EXPECT_TRUE(r.entryText.contains("w24"));
}

TEST_F(WorkerTest, RequestsWhileBusyKeepOnlyTheLatestWord)
{
    LoadAll();
    gate->described.clear();
    gate->inside = 0;
    gate->Close();
    worker->RequestThesaurusLookup("alpha", "", false);
    ASSERT_TRUE(gate->WaitInside(1));
    for (const char* w : {"beta", "gamma", "delta"})
        worker->RequestThesaurusLookup(w, "", false);
    EXPECT_EQ(worker->QueuedWord(), "delta");
    gate->Open();
    ASSERT_TRUE(waitUntil([&] { return !results.empty() && !worker->IsBusy(); }));
    // alpha's result was dropped; only delta ran after it.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].word, "delta");
    EXPECT_EQ(gate->described, (std::vector<std::string>{"alpha", "delta"}));
}

TEST_F(WorkerTest, SameWordAndContextWhileIdleDoesNothingUnlessForced)
{
    LoadAll();
    LookUp("cat");
    const int runs = worker->CompletedLookups();
    worker->RequestThesaurusLookup("cat", "", false);
    EXPECT_FALSE(worker->IsBusy());
    worker->RequestThesaurusLookup("cat", "tail", false);   // new context: looks up again
    ASSERT_TRUE(waitUntil([&] { return worker->CompletedLookups() == runs + 1 && !worker->IsBusy(); }));
    worker->RequestThesaurusLookup("cat", "tail", true);
    ASSERT_TRUE(waitUntil([&] { return worker->CompletedLookups() == runs + 2 && !worker->IsBusy(); }));
}

TEST_F(WorkerTest, WordRequestedWhileLoadingIsLookedUpAfterwards)
{
    gate->Close();
    ASSERT_TRUE(worker->StartLoadDictionaries());
    worker->RequestThesaurusLookup("cat", "", false);
    EXPECT_TRUE(worker->IsBusy());
    gate->Open();
    ASSERT_TRUE(waitUntil([&] { return !results.empty() && !worker->IsBusy(); }));
    EXPECT_EQ(results.back().word, "cat");
    EXPECT_TRUE(results.back().entryText.contains("feline"));
}

TEST_F(WorkerTest, SelectThesaurusReportsItsStatus)
{
    LoadAll();
    const QString extra = WriteDictionary("extra.dic", "Sea Words", {{"wave", "breaker, swell"}});

    worker->SelectThesaurus("missing.dic");
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].title, "Error Loading");
    EXPECT_EQ(statuses[0].text, "missing.dic");
    EXPECT_EQ(statuses[0].colour, 0x0000FFu);
    EXPECT_FALSE(worker->SecondaryActive());

    statuses.clear();
    worker->SelectThesaurus("extra.dic");
    // The file loads on the worker; its entries are shown when it is done.
    ASSERT_TRUE(waitUntil([&] { return statuses.size() >= 2 && !worker->IsBusy(); }));
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].title, "Loading...");
    EXPECT_EQ(statuses[0].text, "extra");
    EXPECT_EQ(statuses[0].colour, 0xC8C8C8u);
    EXPECT_EQ(statuses[1].title, "Sea Words");
    EXPECT_EQ(statuses[1].text, "1 entries");
    EXPECT_EQ(statuses[1].colour, 0xFFC8C8u);
    EXPECT_TRUE(worker->SecondaryActive());

    statuses.clear();
    worker->SelectThesaurus("en_thesaurus.dic");
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].title, "Main Thesaurus");
    EXPECT_EQ(statuses[0].text, "3 entries");
    EXPECT_EQ(statuses[0].colour, 0x00C8FFu);
    EXPECT_FALSE(worker->SecondaryActive());

    // Already loaded as the secondary thesaurus: not read again.
    QFile::remove(extra);
    statuses.clear();
    worker->SelectThesaurus("extra.dic");
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].text, "1 entries");
    EXPECT_TRUE(worker->SecondaryActive());

    // With a current word, selecting looks it up again in the chosen dictionary.
    LookUp("wave");
    EXPECT_TRUE(results.back().entryText.contains("swell"));
}

TEST_F(WorkerTest, DataJobsLoadOnTheWorkerAndHoldLookUpsUntilDone)
{
    LoadAll();
    QThread* loadThread = nullptr;
    int modeDuringLoad = -1;
    bool done = false;
    ASSERT_TRUE(worker->StartLoadData(
        [&] {
            loadThread = QThread::currentThread();
            modeDuringLoad = worker->WorkerMode();
        },
        [&] { done = true; }));
    // Asked for while the job runs: kept, and looked up once it is done.
    worker->RequestThesaurusLookup("cat", "", true);
    ASSERT_TRUE(waitUntil([&] { return done && !results.empty() && !worker->IsBusy(); }));
    EXPECT_NE(loadThread, QThread::currentThread());
    EXPECT_EQ(modeDuringLoad, int(CLanguageWorker::ModeLoadData));
    EXPECT_EQ(worker->WorkerMode(), int(CLanguageWorker::ModeLookup));
    EXPECT_EQ(results.back().word, "cat");
}

// A view's word-marks worker reads the assistant owned by the language worker:
// when the language worker goes, the marks worker has ended first and posts nothing.
TEST_F(WorkerTest, GoingEndsTheWordMarksWorkersThatReadItsData)
{
    LiveCorpus corpus;
    WordMarkInputs inputs;
    inputs.highlightMode = 2;
    inputs.corpus = &corpus;
    QObject view;
    int delivered = 0;
    auto marks = std::make_unique<WordMarksWorker>(&view, "alpha beta gamma", inputs,
                                                   [&](std::shared_ptr<WordMarks>) { ++delivered; });
    // The assistant is held elsewhere: the marks worker waits at its first
    // look-up until the holder sees it asked to stop (or the test lets go).
    std::atomic<bool> held { false }, letGo { false };
    std::thread holder([&] {
        corpus.Read([&](const CCorpus&) {
            held = true;
            while (!marks->StopRequested() && !letGo)
                std::this_thread::yield();
            return 0;
        });
    });
    while (!held)
        std::this_thread::yield();
    ASSERT_TRUE(marks->Start());
    ASSERT_TRUE(marks->IsRunning());

    worker.reset();
    const bool endedFirst = !marks->IsRunning();
    letGo = true;
    holder.join();
    EXPECT_TRUE(endedFirst);
    marks.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}

// The main thesaurus that could not be read at the start is changed in place
// (Re-Fetch Entry, the editor of the main thesaurus) while what it holds only
// stands in: once its file is read again whole, each head word changed keeps
// the file's words, with the ones added meanwhile on top.
TEST_F(WorkerTest, TheMainThesaurusChangedInPlaceKeepsTheFilesWordsWhenReadAgain)
{
    const QString path = env.Documents() + "/Tamblewick/Dictionaries/en_thesaurus.dic";
    {
        twtest::MessageBoxRecorder boxes;
        const twtest::FailingReads failing(path);
        LoadAll();
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_TRUE(worker->Thesaurus().IsStandIn());
    worker->Thesaurus().wordStore.AddEntry("run", "hurry", 3, 0, 100);
    worker->Thesaurus().wordStore.AddEntry("wistful", "dreamy", 7, 0, 100);
    loaded.clear();
    LoadAll();
    EXPECT_FALSE(worker->Thesaurus().IsStandIn());
    EXPECT_EQ(worker->Thesaurus().GetEntryText("run"), "sprint, dash, jog, hurry");
    EXPECT_EQ(worker->Thesaurus().GetEntryText("cat"), "feline, kitty");
    EXPECT_EQ(worker->Thesaurus().GetEntryText("wistful"), "dreamy");
}
