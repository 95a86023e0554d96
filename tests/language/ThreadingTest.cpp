/*
 * Checks the language classes when they are used from several threads and when their files are cut
 * short. A load that fails on a worker leaves its message to be shown by the window thread, and
 * one lexicon must answer two threads correctly at once. The damaged files are put together byte
 * by byte, so the point where each one ends is known.
 */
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
    // Joining first makes the write to result visible here and ensures that the load is over
    // before the boxes are counted.
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(boxes.requests().empty());   // the worker did not open a box itself
    // The message waits as an event for this thread, so it takes a turn of event handling to
    // appear.
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.lastText(), "Dictionary file corrupted: \r\n" + path);
}

TEST(LanguageThreads, LexiconAnswersTwoThreadsAtOnce)
{
    CPosLexicon lx(false);
    const uint8_t noun[5] = {21, 37, 0, 0, 0};
    for (const char* w : {"walk", "dog", "cat", "city", "love", "happy"}) lx.m_Words.AddTaggedWord(w, 0, 2, noun);
    // The threads share only the lexicon; first and ok belong to each one. None of the four words
    // asked for is stored as written, so each answer has to be worked out anew.
    const auto work = [&lx](bool& ok) {
        ok = true;
        for (int i = 0; i < 3000 && ok; ++i) {
            int first = 0;
            ok = lx.GetBaseForm("cities") == "city" && lx.DescribeWordTags("Dog's", first) == "Noun, Verb, Possessive"
                 && lx.IsKnownWord("walked") == 1 && lx.GetSpellingSuggestions("cta", true) == "cat";
        }
    };
    bool a = false, b = false;
    // std::thread copies its arguments, so the bool& parameter needs std::ref.
    std::thread t1(work, std::ref(a)), t2(work, std::ref(b));
    t1.join();
    t2.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

#include "language/VerbTable.h"
#include "language/WordList.h"

// Every prefix of a good file is refused (or, for a complete file, read) without a crash,
// and the object keeps what it held.
TEST(DamagedFiles, EveryTruncationOfEachKindIsRefused)
{
    using namespace langtest;
    twtest::TempDir dir;
    twtest::MessageBoxRecorder boxes;
    const std::string store = storeWith(3, 1, entry(HashWord("dog"), 3, 2, "dog", 0, 21, 37));
    const std::string dict = le32(0xD1C2) + store + strW("d") + strW("n|1") + u8(100) + le32(1) + le32(5) + le32(0)
                           + le32(0xFFFFFFFF) + u8(0) + u8(0) + u8(0);
    const std::string verbs = bucket(1, entry(HashWord("went"), 0, 0, "go", 0)) + le32(1) + str8("go") + str8("went")
                            + str8("gone");
    const std::string words = le32(2) + str8("a") + le32(1) + str8("b") + le32(2) + u8(0);

    CDictionary d;
    d.wordStore.AddEntry("keep", "kept", 4, 1, 0);
    CPosLexicon lx(false);
    lx.m_Words.AddEntry("keep", "keep", 0, 1, 21);
    CVerbTable vt(false);
    vt.baseForms = {"keep"};
    vt.pastForms = {"kept"};
    vt.thirdForms = {"kept"};
    CWordList wl;
    wl.Add("keep", 1);
    // Starts with the empty file and stops one byte short of the whole one.
    for (size_t n = 0; n < dict.size(); ++n) {
        const QString p = dir.write("t.bin", dict.substr(0, n));
        EXPECT_EQ(d.Load(p), 0) << n;
        EXPECT_EQ(lx.Load(p), 0) << n;
        // The shorter files run out earlier; without this test they would load whole and replace
        // the contents checked below.
        if (n < verbs.size()) {
            EXPECT_EQ(vt.Load(dir.write("v.bin", verbs.substr(0, n))), 0) << n;
        }
        if (n < words.size()) {
            EXPECT_EQ(wl.LoadFromFile(dir.write("w.bin", words.substr(0, n))), 0) << n;
        }
    }
    EXPECT_EQ(d.GetEntryText("keep"), "kept");
    EXPECT_EQ(lx.ContainsWord("keep"), 1);
    EXPECT_EQ(vt.GetPastForm("keep"), "kept");
    EXPECT_EQ(wl.GetWord(0), "keep");
    // The whole file loads, so the refusals above came from the cuts and not from badly built
    // bytes.
    EXPECT_EQ(d.Load(dir.write("t.bin", dict)), 1);
    EXPECT_EQ(d.GetEntryText("dog"), "dog");
    EXPECT_EQ(d.images.m_nNextId, 6);
}
