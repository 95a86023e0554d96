/*
 * Checks the verb table and the autocorrect dictionary, both of which put stored entries before
 * spelling rules. The verb tests build a small file, load it, save it again and ask for forms,
 * then repeat the load with damaged or unreadable files to see that the old table survives. The
 * autocorrect tests first run the rules alone and then add a data file whose entries win over
 * them.
 */
#include "LangTestUtil.h"
#include "core/UserDiffData.h"
#include "language/Autocorrect.h"
#include "language/TextRules.h"
#include "language/VerbTable.h"
#include <QCoreApplication>

#include "platform/Archive.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

using namespace langtest;

namespace {
// went -> go, gone -> go in the bucket; rows: go/went/gone and be/was/been.
std::string verbFile()
{
    // The bucket is written in hash order whichever word hashes lower, so that the saved copy can
    // match these bytes exactly.
    const uint32_t went = HashWord("went"), gone = HashWord("gone");
    const std::string a = entry(went, 0, 0, "go", 0), b = entry(gone, 0, 0, "go", 0);
    return bucket(2, went < gone ? a + b : b + a) + le32(2) + str8("go") + str8("went") + str8("gone")
           + str8("be") + str8("was") + str8("been");
}
} // namespace

TEST(VerbTable, GoldenFileReadsWritesBackAndAnswers)
{
    twtest::TempDir dir;
    const std::string bytes = verbFile();
    CVerbTable t(false);
    ASSERT_EQ(t.Load(dir.write("verbs.verb", bytes)), 1);
    ASSERT_EQ(t.Save(dir.file("copy.verb")), 1);
    EXPECT_EQ(twtest::readFile(dir.file("copy.verb")), bytes);
    EXPECT_EQ(t.GetEntryText("WENT"), "go");
    EXPECT_EQ(t.GetEntryText("walked"), "");
    EXPECT_EQ(t.GetPastForm("Go"), "went");
    // Walk is not in the table, so the regular rule answers, in lower case. GetEntryText has no
    // such fallback and gives an empty string for walked.
    EXPECT_EQ(t.GetPastForm("Walk"), "walked");

    twtest::MessageBoxRecorder boxes;
    std::string badMagic = bytes;
    badMagic[0] = 9;
    // Three kinds of damage: the last three bytes missing, a changed first byte, and a file that
    // ends right after the number 0x7FFFFFFF.
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 3), badMagic, bytes.substr(0, 8) + le32(0x7FFFFFFF)}) {
        const QString path = dir.write("bad.verb", bad);
        EXPECT_EQ(t.Load(path), 0);
        EXPECT_EQ(boxes.lastText(), "File is corrupted: " + path);
        EXPECT_EQ(t.GetPastForm("go"), "went");   // the table keeps what it had
        EXPECT_EQ(t.GetEntryText("gone"), "go");
    }
    EXPECT_EQ(t.Load(dir.file("missing.verb")), 0);
    EXPECT_EQ(t.Load(QString()), 0);
}

// A verb table whose reads fail keeps the table it had, and the file is not
// written over until it is read whole.
TEST(VerbTable, AFileWhoseReadsFailKeepsTheTableAndIsNotWrittenOver)
{
    twtest::TempDir dir;
    const std::string bytes = verbFile();
    const QString good = dir.write("good.verb", bytes);
    const QString path = dir.write("verbs.verb", bytes);
    CVerbTable t(false);
    ASSERT_EQ(t.Load(good), 1);
    {
        const twtest::FailingReads failing(path);
        twtest::MessageBoxRecorder boxes;
        EXPECT_EQ(t.Load(path), 0);
        // The message is posted rather than shown during Load, so it has to be delivered before
        // the boxes are counted.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains("verbs.verb")) << boxes.lastText().toStdString();
        // Proves that the load failed because of refused reads and not for some other reason.
        EXPECT_GE(failing.Failed(), 1);
    }
    EXPECT_EQ(t.GetPastForm("go"), "went");
    // Reads work again by now, yet the save is refused: the failed load is remembered for this
    // path until a whole load succeeds.
    EXPECT_EQ(t.Save(path), 0);
    EXPECT_EQ(twtest::readFile(path), bytes);
    ASSERT_EQ(t.Load(path), 1);
    EXPECT_EQ(t.Save(path), 1);
}

TEST(VerbTable, FindsItsDataFileInTheUserFolderFirst)
{
    twtest::TempDir dir;
    dir.write("docs/Tamblewick/Dictionaries/verbs.verb", verbFile());
    dir.write("prog/Dictionaries/verbs.verb", "garbage that is never read");
    // Both folders must be set before the table is built, since its default constructor looks for
    // the file. They are reset right after it, so that other tests do not see them.
    CUserDiffData::SetDocumentsRootForTesting(dir.file("docs"));
    CUserDiffData::SetProgramFolderForTesting(dir.file("prog"));
    CVerbTable t;
    CUserDiffData::SetDocumentsRootForTesting(QString());
    CUserDiffData::SetProgramFolderForTesting(QString());
    // The regular rule would give bed, so was can only come from the file.
    EXPECT_EQ(t.GetPastForm("be"), "was");
}

TEST(VerbTable, RegularRules)
{
    const CVerbTable t(false);
    struct C { const char* verb; const char* past; const char* ing; };
    // These are spelling rules alone, so make gives maked and see gives seed. A final y turns to i
    // after a consonant (carry, carried) but not after a vowel (play, played), and a final c takes
    // a k (panicked). One vowel before the last consonant doubles it (stop, stopped), two do not
    // (rain, rained). A word that already counts as a past form, such as found or need, stays as
    // it is.
    const C cases[] = {
        {"walk", "walked", "walking"}, {"bake", "baked", "baking"}, {"carry", "carried", "carrying"},
        {"play", "played", "playing"}, {"panic", "panicked", "panicking"}, {"rain", "rained", "raining"},
        {"walked", "walked", "walkeding"}, {"found", "found", "founding"}, {"need", "need", "needing"},
        {"c", "ced", "cing"}, {"die", "died", "dying"}, {"feel", "feeled", "feeling"}, {"boil", "boiled", "boiling"},
        {"sit", "sitted", "sitting"}, {"travel", "travelled", "travelling"}, {"set", "setted", "setting"},
        {"swim", "swimmed", "swimming"}, {"make", "maked", "making"}, {"see", "seed", "seeing"},
        {"look", "looked", "looking"}, {"visit", "visited", "visiting"}, {"stop", "stopped", "stopping"},
        {"sing", "singed", "sing"}, {"fix", "fixed", "fixing"}, {"show", "showed", "showing"},
        {"quit", "quitted", "quitting"}, {"be", "bed", "being"}, {"agree", "agreed", "agreeing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.MakeRegularPast(c.verb), c.past) << c.verb;
        EXPECT_EQ(t.MakeIngForm(c.verb), c.ing) << c.verb;
    }
    // Longer words keep both spellings for the lexicon to choose from.
    EXPECT_EQ(CVerbTable::IngCandidates("refer"), (std::vector<std::string>{"refering", "referring"}));
    EXPECT_EQ(CVerbTable::RegularPastCandidates("embed"), (std::vector<std::string>{"embeded", "embedded"}));

    struct E { const char* word; int ed; };
    // More than the last two letters decide: wound counts although it lacks ed, embed does not
    // although it has it, and capital ED is not recognised.
    for (const E e : {E{"Walked", 1}, E{"WALKED", 0}, E{"embed", 0}, E{"wound", 1}, E{"ed", 1}, E{"walk", 0}})
        EXPECT_EQ(EndsWithEd(e.word), e.ed) << e.word;
    // A word that is nothing but the suffix has no stem left, and the result is empty.
    EXPECT_EQ(ReplaceSuffixCopy("ie", "ie", "ying"), "");
    EXPECT_EQ(ReplaceSuffixCopy("die", "ie", "ying"), "dying");
    EXPECT_EQ(AppendChar("wal", 'k'), "walk");
}

TEST(Autocorrect, RulesWithoutADataFile)
{
    const CAutocorrectDictionary ac(false);
    struct C { const char* word; const char* corrected; };
    // The thign rule must leave design, sign and campaign alone. A word no rule changes still
    // comes back in lower case (Paris, paris), while amerian gains its capital; namerian shows
    // that this match does not start inside a word.
    const C cases[] = {
        {"thign", "thing"}, {"design", "design"}, {"Seperate", "separate"}, {"Paris", "paris"},
        {"abilites", "abilities"}, {"don;t", "don't"}, {"they;re", "they're"}, {"sice", "sice"},
        {"incompatable", "incompatible"}, {"Incompatable", "incompatable"}, {"amerian", "American"},
        {"namerian", "namerian"}, {"", ""}, {"sign", "sign"}, {"campaign", "campaign"},
        // Stems that keep the rest of the word intact.
        {"assymetrical", "asymmetrical"}, {"garantees", "guarantees"}, {"garantee", "guarantee"},
        {"occurance", "occurrence"}, {"occurances", "occurrences"}, {"excede", "exceed"}, {"exceded", "exceeded"},
        {"exceding", "exceeding"}, {"excedes", "exceeds"},
    };
    for (const auto& c : cases) EXPECT_EQ(ac.CorrectWord(c.word), c.corrected) << c.word;

    std::string w = "ing";
    EXPECT_EQ(ReplaceSuffix(w, "ing", "ed"), 0);
    w = "knwo";
    // Unlike a suffix, a prefix may be the whole word.
    EXPECT_EQ(ReplacePrefix(w, "knwo", "know"), 1);
    EXPECT_EQ(w, "know");
    w = "cat";
    // An empty suffix fits at the end of any word, so the replacement is simply appended.
    EXPECT_EQ(ReplaceSuffix(w, "", "s"), 1);
    EXPECT_EQ(w, "cats");
    EXPECT_EQ(FixMisspelledEnding("bilty"), "bilty");
    EXPECT_EQ(FixMisspelledStem("lsit"), "list");
}

TEST(Autocorrect, DataFileEntriesComeFirstAndUnchanged)
{
    twtest::TempDir dir;
    const std::string file = le32(0xD1C1) + storeWith(3, 1, entry(HashWord("Teh"), 3, 1, "The Word", 0)) + strW("")
                           + strW("ac|1.0") + u8(0);
    CAutocorrectDictionary ac(false);
    ASSERT_EQ(ac.Load(dir.write("autocorrect.dcc", file)), 1);
    EXPECT_EQ(ac.wordStore.GetBucket(3)->allowDuplicates, false);   // loading keeps the setting
    // The stored text comes back with its capitals and its space; the lower-casing of the rules
    // does not touch it.
    EXPECT_EQ(ac.CorrectWord("Teh"), "The Word");
    // Entries are found by exact case, and no rule covers teh.
    EXPECT_EQ(ac.CorrectWord("teh"), "teh");
    EXPECT_EQ(ac.CorrectWord("Seperate"), "separate");
}
