#include <algorithm>
#include <atomic>
#include <thread>

#include <QFileInfo>

#include <gtest/gtest.h>

#include "AssistantTestUtil.h"
#include "assistants/LiveCorpus.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"

using namespace asttest;

namespace {

QString saveAssistant(const twtest::TempDir& dir, const QString& name, const std::string& text)
{
    CCorpus c;
    parse(c, text);
    c.m_strName = name;
    const QString path = dir.file(name + QStringLiteral(".ast"));
    EXPECT_EQ(c.SaveFile(path), 1);
    return path;
}

} // namespace

TEST(LiveCorpus, LoadsSwapInWhileLookUpsAndPredictionsRun)
{
    twtest::TempDir dir;
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "The fox ran over hill " + std::string(1, char('a' + i % 26)) + ".\n\n";
    const QString a = saveAssistant(dir, QStringLiteral("first"), many);
    const QString b = saveAssistant(dir, QStringLiteral("second"), "A fox slept. The fox woke.");

    LiveCorpus live;
    ASSERT_EQ(live.LoadFile(a), 1);
    CCorpusMatchList* board = &live.MatchList();
    std::atomic<bool> stop{false};
    std::atomic<int> lookups{0};
    std::thread worker([&] {
        while (!stop) {
            live.FindSuggestions("fox", "the fox", nullptr);
            // A reader of matched sentences holds the list's lock.
            std::lock_guard g(board->m_lock);
            for (const CorpusMatch& m : board->m_matches)
                EXPECT_FALSE(m.sentence->RebuildText().empty());
            ++lookups;
        }
    });
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(live.LoadFile(i % 2 ? a : b), 1);
        live.PredictPhrase("the", "fox", nullptr, 2, 1, 0);
    }
    while (lookups < 5)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(live.Read([](const CCorpus& c) { return c.m_strName; }), QStringLiteral("first"));
    EXPECT_EQ(&live.MatchList(), board);
}

TEST(LiveCorpus, AFailedLoadKeepsTheAssistantAndLoadsKeepThePredictionState)
{
    twtest::TempDir dir;
    const QString a = saveAssistant(dir, QStringLiteral("kept"), "One sentence here.");
    LiveCorpus live;
    Lexicon lexicon;
    live.SetLexicon(&lexicon);
    ASSERT_EQ(live.LoadFile(a), 1);
    live.PredictPhrase("", "", nullptr, 2, 1, 0);
    EXPECT_EQ(live.LoadFile(dir.file(QStringLiteral("missing.ast"))), 0);
    EXPECT_EQ(live.ContainsWord("sentence"), 1);
    ASSERT_EQ(live.LoadFile(a), 1);
    live.Read([&](const CCorpus& c) {
        EXPECT_EQ(c.m_pLexicon, &lexicon);
        EXPECT_EQ(c.m_strFileName, QStringLiteral("kept.ast"));
        EXPECT_EQ(c.m_PendingEndMark, ".");
        return 0;
    });
    live.Clear();
    EXPECT_EQ(live.ContainsWord("sentence"), 0);
    EXPECT_EQ(live.Read([](const CCorpus& c) { return c.m_strFileName; }), QString());
}

// A load, a parse and a save that are stopped leave everything as it was.
TEST(LiveCorpus, StoppedWorkLeavesTheAssistantAndTheFilesAsTheyWere)
{
    twtest::TempDir dir;
    std::string book;
    for (int i = 0; i < 6000; ++i)
        book += "The fox ran over hill number " + std::to_string(i) + " and slept.\n\n";
    const QString kept = saveAssistant(dir, QStringLiteral("kept"), "One sentence here.");
    const QString big = saveAssistant(dir, QStringLiteral("big"), book);
    const struct {
        const char* what;
        int stopAfterTicks;   // -1 never
        int result;
    } cases[] = {{"never stopped", -1, 1}, {"stopped at once", 0, -1}, {"stopped on the way", 2, -1}};
    for (const auto& c : cases) {
        LiveCorpus live;
        ASSERT_EQ(live.LoadFile(kept), 1) << c.what;
        std::vector<int> percents;
        int ticks = 0;
        CorpusProgress progress;
        progress.percent = [&](int p) { percents.push_back(p); };
        progress.stop = [&] { return c.stopAfterTicks >= 0 && ticks++ >= c.stopAfterTicks; };
        EXPECT_EQ(live.LoadFile(big, &progress), c.result) << c.what;
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << c.what;
        EXPECT_EQ(live.Read([](const CCorpus& x) { return x.m_strName; }),
                  c.result == 1 ? QStringLiteral("big") : QStringLiteral("kept"))
            << c.what;
        if (c.result == 1) {
            EXPECT_GE(percents.back(), 90) << c.what;
        }
    }

    // The parse of an appended book, stopped, adds nothing of it, also when
    // it is parsed in pieces on several threads.
    const struct {
        const char* what;
        CCorpus::ParseSharing sharing;
        int stopAfterTicks;
    } parses[] = {{"one thread, stopped on the way", {1}, 3},
                  {"in pieces, stopped at once", {4, 4096}, 0},
                  {"in pieces, stopped on the way", {4, 4096}, 3}};
    for (const auto& p : parses) {
        CCorpus corpus;
        corpus.m_ParseSharing = p.sharing;
        parse(corpus, "An earlier book. It stays.");
        tw::ArchiveWriter before;
        corpus.Serialize(before);
        corpus.m_CorpusText = book;
        int ticks = 0;
        CorpusProgress stopping;
        stopping.stop = [&] { return ticks++ >= p.stopAfterTicks; };
        EXPECT_EQ(corpus.SplitSentences(&stopping), 0) << p.what;
        tw::ArchiveWriter after;
        corpus.Serialize(after);
        EXPECT_TRUE(before.data() == after.data()) << p.what;
        // ... and a later parse still works from there.
        corpus.m_CorpusText = "A third book.";
        EXPECT_EQ(corpus.SplitSentences(), 1) << p.what;
        EXPECT_EQ(corpus.GetSentenceCount(), 3) << p.what;
        EXPECT_EQ(corpus.CountWord("book"), 2) << p.what;
    }
    CCorpus corpus;
    parse(corpus, "An earlier book. It stays. A third book.");

    // A save stopped before the writing writes nothing.
    CorpusProgress stopNow;
    stopNow.stop = [] { return true; };
    EXPECT_EQ(corpus.SaveFile(dir.file(QStringLiteral("never.ast")), nullptr, &stopNow), -1);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("never.ast"))));
    EXPECT_EQ(corpus.SaveFile(kept, nullptr, &stopNow), -1);
    CCorpus reread;
    ASSERT_EQ(reread.LoadFile(kept), 1);
    EXPECT_EQ(reread.m_strName, QStringLiteral("kept"));

    // A save is written as it is made: one stopped after its first blocks
    // leaves the old file; one not stopped reports its way to the end.
    ASSERT_GT(QFileInfo(big).size(), 1 << 20);   // more than one block of 1 MB
    CCorpus large;
    ASSERT_EQ(large.LoadFile(big), 1);
    int asked = 0;
    CorpusProgress stopLater;
    stopLater.stop = [&] { return ++asked > 2; };
    EXPECT_EQ(large.SaveFile(kept, nullptr, &stopLater), -1);
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(reread.LoadFile(kept), 1);
    EXPECT_EQ(reread.m_strName, QStringLiteral("kept"));
    std::vector<int> percents;
    CorpusProgress following;
    following.percent = [&](int p) { percents.push_back(p); };
    following.stop = [] { return false; };
    EXPECT_EQ(large.SaveFile(kept, nullptr, &following), 1);
    EXPECT_GE(percents.size(), 2u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.back(), 90);
    EXPECT_TRUE(twtest::readFile(kept) == twtest::readFile(big));
}
