#include <thread>

#include <QCoreApplication>

#include "LangTestUtil.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "support/TestSupport.h"

TEST(LanguageThreads, WorkerLoadFailureIsShownOnTheWindowThread)
{
    twtest::ensureApp();
    twtest::MessageBoxRecorder boxes;
    twtest::TempDir dir;
    const QString path = dir.write("bad.dic", langtest::le32(0xD1C1) + "xx");
    CDictionary d;
    int result = -1;
    std::thread worker([&] { result = d.Load(path); });
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(boxes.requests().empty());   // the worker did not open a box itself
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.lastText(), "Dictionary file corrupted: \r\n" + path);
}

TEST(LanguageThreads, LexiconAnswersTwoThreadsAtOnce)
{
    CPosLexicon lx(false);
    const uint8_t noun[5] = {21, 37, 0, 0, 0};
    for (const char* w : {"walk", "dog", "cat", "city", "love", "happy"}) lx.m_Words.AddTaggedWord(w, 0, 2, noun);
    const auto work = [&lx](bool& ok) {
        ok = true;
        for (int i = 0; i < 3000 && ok; ++i) {
            int first = 0;
            ok = lx.GetBaseForm("cities") == "city" && lx.DescribeWordTags("Dog's", first) == "Noun, Verb, Possessive"
                 && lx.IsKnownWord("walked") == 1 && lx.GetSpellingSuggestions("cta", true) == "cat";
        }
    };
    bool a = false, b = false;
    std::thread t1(work, std::ref(a)), t2(work, std::ref(b));
    t1.join();
    t2.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}
