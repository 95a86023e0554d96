// The packed sentences and index of an assistant hold and find what the whole
// load of the same file holds and finds, for the shipped assistant and for
// files out of the usual order or cut short.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "AssistantTestUtil.h"
#include "WholeLoad.h"
#include "platform/FileIO.h"
#include "support/TestSupport.h"

using namespace asttest;

namespace {

std::string sentence(int32_t start, const std::vector<std::string>& words)
{
    std::string s = le32(uint32_t(start)) + le32(uint32_t(start + 10)) + le32(uint32_t(words.size()));
    for (const auto& w : words)
        s += str8(w) + u8(1) + u8(21) + std::string(4, '\0') + u8(0);
    return s + u8(0);
}

// Three sentences and an index whose 4-letter bucket is given.
std::string fileWith(const std::string& bucket4)
{
    std::string f = strW("Odd") + strW("") + strW("u") + strW("s") + le32(3);
    f += sentence(0, {"Anne", "came", "home"}) + sentence(10, {"came", "Anne"}) + sentence(20, {"home", ",", "gone"});
    for (int slot = 2; slot < 16; ++slot)
        f += slot == 4 ? bucket4 : bucketBlock({});
    return f + u8(0);
}

} // namespace

TEST(CorpusStore, ShippedAssistantHoldsAndFindsWhatTheWholeLoadDoes)
{
    const QString path = twtest::programDir() + QStringLiteral("/Assistants/Ilsa Morrow.ast");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "no shipped assistant in this build";
    std::string bytes;
    ASSERT_TRUE(tw::readWholeFile(path, bytes));
    const WholeLoad whole(bytes);
    CCorpus corpus;
    ASSERT_EQ(corpus.LoadFile(path), 1);
    ASSERT_GT(corpus.GetSentenceCount(), 30000);
    // Besides every indexed word: words never indexed, and lengths at the edges of the buckets.
    EXPECT_EQ(whole.Compare(corpus, {"", "a", "I", "the", "and", "zqxv", "extraordinarily", "incomprehensibleness"}), "");
    // Stored again, it is the same file.
    twtest::TempDir dir;
    ASSERT_EQ(corpus.SaveFile(dir.file(QStringLiteral("again.ast"))), 1);
    EXPECT_TRUE(twtest::readFile(dir.file(QStringLiteral("again.ast"))) == bytes);
}

TEST(CorpusStore, OddAndDamagedFilesHoldAndFindWhatTheWholeLoadDoes)
{
    const uint32_t anne = HashWord("anne"), came = HashWord("came"), home = HashWord("home"), gone = HashWord("gone");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"in order", fileWith(bucketBlock({indexEntry("anne", std::min(anne, came), 1, 1, 22), indexEntry("came", std::max(anne, came), 0, 1, 38)}))},
        {"hashes falling", fileWith(bucketBlock({indexEntry("home", std::max({anne, came, home}), 2, 0, 21),
                                            indexEntry("came", came, 1, 0, 38), indexEntry("anne", std::min({anne, came, home}), 0, 0, 22),
                                            indexEntry("gone", gone, 2, 2, 38)}))},
        {"one hash in two places", fileWith(bucketBlock({indexEntry("came", came, 0, 1, 38), indexEntry("home", home, 0, 2, 21),
                                                    indexEntry("came", came, 1, 0, 38)}))},
        {"an entry pointing nowhere", fileWith(bucketBlock({indexEntry("came", came, 7, 99, 38), indexEntry("anne", anne, -1, 0, 22)}))},
        {"a hash that is not the word's", fileWith(bucketBlock({indexEntry("anne", came, 1, 1, 22)}))},
        // Token numbers past what an entry keeps packed, beside ones that fit.
        {"token numbers of very long sentences", fileWith(bucketBlock({indexEntry("anne", std::min(anne, came), 1, 1023, 22),
                                                                  indexEntry("anne", std::min(anne, came), 0, 1024, 22),
                                                                  indexEntry("came", std::max(anne, came), 2, 0xFFFFFFFFu, 38),
                                                                  indexEntry("came", std::max(anne, came), 1, 0, 38)}))},
        {"cut in a sentence", fileWith(bucketBlock({})).substr(0, 60)},
        {"cut in the index", fileWith(bucketBlock({indexEntry("came", came, 0, 1, 38), indexEntry("home", home, 0, 2, 21)})).substr(0, 190)},
        {"a wrong magic number", fileWith(le32(111) + le32(0) + le32(0))},
    };
    twtest::TempDir dir;
    for (const auto& c : cases) {
        twtest::MessageBoxRecorder boxes;   // a wrong magic number is reported
        const WholeLoad whole(c.bytes);
        CCorpus corpus;
        ASSERT_EQ(corpus.LoadFile(dir.write(QStringLiteral("odd.ast"), c.bytes)), 1) << c.what;
        EXPECT_EQ(whole.Compare(corpus, {"anne", "came", "home", "gone", "away"}), "") << c.what;
        // Stored again, the index is what the file held.
        if (!corpus.m_bDamaged) {
            ASSERT_EQ(corpus.SaveFile(dir.file(QStringLiteral("again.ast"))), 1) << c.what;
            EXPECT_EQ(WholeLoad(twtest::readFile(dir.file(QStringLiteral("again.ast")))).Compare(corpus, {"anne", "came"}), "")
                << c.what;
        }
    }
}

TEST(CorpusStore, BuiltAndAppendedAssistantsReadBackAsTheyWereBuilt)
{
    Lexicon lexicon;
    lexicon.add("fox", {21}).add("ran", {38}).add("hid", {38});
    CCorpus corpus;
    parse(corpus, "The fox ran, and I hid. A fox hid again and again.", &lexicon);
    twtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("built.ast"));
    // Appending after a load puts the new words in front of their equals, as in one build.
    ASSERT_EQ(corpus.SaveFile(path), 1);
    CCorpus loaded;
    ASSERT_EQ(loaded.LoadFile(path), 1);
    parse(loaded, "Another fox ran home.", &lexicon);
    parse(corpus, "Another fox ran home.", &lexicon);
    ASSERT_EQ(corpus.SaveFile(path), 1);
    EXPECT_EQ(WholeLoad(twtest::readFile(path)).Compare(loaded, {"fox", "again"}), "");
}
