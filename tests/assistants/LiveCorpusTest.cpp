#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "AssistantTestUtil.h"
#include "assistants/LiveCorpus.h"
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
