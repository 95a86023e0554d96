#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "LangTestUtil.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "language/TextRules.h"
#include "platform/Archive.h"
#include "support/TestSupport.h"

using namespace langtest;

namespace {
// A lexicon without data files, filled with words and their tags.
struct Lexicon : CPosLexicon {
    Lexicon() : CPosLexicon(false) {}
    Lexicon& add(const std::string& word, std::initializer_list<uint8_t> tags = {21}, int value = 0)
    {
        uint8_t t[5] = {};
        size_t i = 0;
        for (uint8_t x : tags) t[i++] = x;
        m_Words.AddTaggedWord(word, value, uint32_t(tags.size()), t);
        return *this;
    }
    Lexicon& words(std::initializer_list<const char*> ws)
    {
        for (const char* w : ws) add(w);
        return *this;
    }
};

// The memory the process has mapped now.
int64_t MappedBytes()
{
    int64_t mapped = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        long pages = 0;
        if (std::fscanf(f, "%ld", &pages) == 1)
            mapped = int64_t(pages) * sysconf(_SC_PAGESIZE);
        std::fclose(f);
    }
    return mapped;
}

std::string tagsOf(const uint8_t t[5], int count)
{
    std::string s;
    for (int i = 0; i < count && i < 5; ++i) s += std::to_string(t[i]) + " ";
    return s;
}
} // namespace

TEST(PosTags, DescriptionsAndLookUpTexts)
{
    EXPECT_EQ(GetPosTagDescription(9), "");
    EXPECT_EQ(GetPosTagDescription(50), "");
    EXPECT_EQ(GetPosTagDescription(10), "Coord Conjuncn");
    EXPECT_EQ(GetPosTagDescription(49), "Uncountable");
    struct C { const char* text; int id; };
    for (const C c : {C{"nn", 21}, C{"NN", 21}, C{"noun", 21}, C{"pp$", 27}, C{"Verb present", 41}, C{"Verb, present", 0},
                      C{"Adverb comparative", 30}, C{"Noun plural", 24}, C{"Noun, plural", 0}, C{"xyz", 0}})
        EXPECT_EQ(GetPosTagIdByDescription(c.text), c.id) << c.text;
    struct G { int tag, group; const char* abbr; };
    for (const G g : {G{28, 21, "NN"}, G{49, 21, "NN"}, G{18, 16, "JJ"}, G{31, 29, "RB"}, G{42, 37, "VB"},
                      G{101, 101, "AN"}, G{13, 0, "OT"}}) {
        EXPECT_EQ(GetWordGroupOfTag(g.tag), g.group);
        EXPECT_EQ(GetGroupAbbreviationOfTag(g.tag), g.abbr);
    }
}

TEST(PosLexicon, TagQueries)
{
    Lexicon lx;
    lx.add("cats", {21}).add("cat", {21}).add("running", {21, 39}).add("run", {37, 38, 41, 42}, 7)
      .add("Peter", {22}).add("can", {20}).add("walks", {42}).add("he", {28}).add("there", {13})
      .add("rice", {21, 49}).add("solo", {16});
    lx.m_Words.FindEntry("solo")->flags = 1;
    lx.m_Words.FindEntry("solo")->tags[1] = 77;   // a stored byte beyond the tag count

    int value, count;
    uint8_t t[5];
    struct C { const char* word; int ret; const char* tags; };
    for (const C c : {C{"cats", 1, "24 "}, C{"cat", 1, "21 "}, C{"running", 1, "39 21 "}, C{"nothing", 0, ""}}) {
        EXPECT_EQ(lx.GetTags(c.word, 0, value, count, t), c.ret) << c.word;
        EXPECT_EQ(tagsOf(t, count), c.tags) << c.word;
    }
    lx.GetTags("run", 0, value, count, t);
    EXPECT_EQ(value, 7);

    struct F { const char* word; int prev; const char* tags; };
    for (const F f : {F{"run", 12, "21 38 41 42 "}, F{"walks", 12, "42 "}, F{"cats", 20, "37 "}, F{"cat", 20, "37 "},
                      F{"cats", 0, "24 "}, F{"catted", 0, "21 "}}) {
        EXPECT_EQ(lx.GetTagsWithFallback(f.word, f.prev, value, count, t), 1) << f.word;
        EXPECT_EQ(tagsOf(t, count), f.tags) << f.word;
    }
    ASSERT_EQ(lx.GetTagsWithFallback("Peter's", 0, value, count, t), 1);
    EXPECT_EQ(t[0], 22);
    EXPECT_EQ(t[1], 25);
    EXPECT_EQ(lx.GetTagsWithFallback("zzz", 0, value, count, t), 0);
    EXPECT_EQ(count, 0);

    EXPECT_EQ(lx.GetWordGroup("he"), 21);
    EXPECT_EQ(lx.GetWordGroup("there"), 0);
    EXPECT_EQ(lx.GetGroupAbbreviation("there"), "OT");
    EXPECT_EQ(lx.GetGroupAbbreviation("zzz"), "");
    int second, third, unc;
    EXPECT_EQ(lx.GetTopTags("solo", second, third), 16);
    EXPECT_EQ(second, 77);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(lx.GetTagAndUncountable("rice", unc), 21);
    EXPECT_EQ(unc, 49);
}

TEST(PosLexicon, DescribeWordTagsAndKnownWords)
{
    Lexicon lx;
    lx.add("dog", {21, 37}).add("cat", {21}).add("cats", {24}).add("hello", {35}).add("do", {37}).add("Peter", {22}).add("walk", {37}).add("you", {28});
    lx.add("shan't", {48, 20});   // "sha" is no word: the whole contraction is
    struct C { const char* word; const char* text; int first; };
    for (const C c : {C{"dog", "Noun, Verb", 21}, C{"dog's", "Noun, Verb, Possessive", 21}, C{"cat's", "Noun, Possessive", 21},
                      C{"cats'", "Noun, plural, Possessive", 24}, C{"dogs'", "", -1},
                      C{"Hello", "Interjection", 35}, C{"don't", "Verb", 37}, C{"Peter's", "", -1}, C{"xyz", "", -1}}) {
        int first = -1;
        EXPECT_EQ(lx.DescribeWordTags(c.word, first), c.text) << c.word;
        EXPECT_EQ(first, c.first) << c.word;
    }
    struct K { const char* word; int known; };
    for (const K k : {K{"\n", 1}, K{"\r\n", 1}, K{"3.14", 1}, K{"2024-01-02", 1}, K{"", 1}, K{"Xyzzy", 0}, K{"xyzzy", 0},
                      K{"walked", 1}, K{"walking", 1}, K{"you're", 1}, K{"Walk", 1}, K{"WALKED", 0},
                      K{"shan't", 1}, K{"PETER", 1}, K{"PETERS", 0}})
        EXPECT_EQ(lx.IsKnownWord(k.word), k.known) << k.word;
    EXPECT_EQ(lx.StripSimpleSuffix("walks"), "walk");
    EXPECT_EQ(lx.StripSimpleSuffix("walkx"), "");
    std::string w = "can't";
    EXPECT_EQ(StripContraction(w), 1);
    EXPECT_EQ(w, "ca");
    for (const char* s : {"I'm", "o'clock", "a"}) {
        w = s;
        EXPECT_EQ(StripContraction(w), 0);
    }
}

// The spelling test's endings follow English spelling: a stem ending in "e"
// takes "d" and drops the "e" before "ing"; a short stem of one vowel and one
// consonant doubles it. A slip made of a known stem and the plain ending stays
// unknown, and every real form built by those rules stays known.
TEST(PosLexicon, KnownWordsFollowEnglishEndings)
{
    Lexicon lx;
    lx.words({"hope", "like", "move", "smile", "tremble", "win", "won", "dad", "agree", "free", "see", "need", "die",
              "dye", "stop", "hop", "walk", "be", "open", "cue", "binge"});
    struct K { const char* word; int known; };
    for (const K k : {// slips
                      K{"hopeed", 0}, K{"likeed", 0}, K{"moveed", 0}, K{"smileed", 0}, K{"trembleed", 0},
                      K{"woned", 0}, K{"dading", 0}, K{"stoped", 0}, K{"hopeing", 0}, K{"dieing", 0},
                      K{"agreeed", 0},
                      // real forms
                      K{"hoped", 1}, K{"liked", 1}, K{"moved", 1}, K{"smiled", 1}, K{"trembled", 1}, K{"agreed", 1},
                      K{"freed", 1}, K{"seed", 1}, K{"needed", 1}, K{"dying", 1}, K{"dyeing", 1}, K{"hoping", 1},
                      K{"hopping", 1}, K{"hopped", 1}, K{"stopped", 1}, K{"stopping", 1}, K{"dadding", 1},
                      K{"agreeing", 1}, K{"being", 1}, K{"walked", 1}, K{"walking", 1}, K{"opened", 1},
                      K{"winning", 1}, K{"moves", 1}, K{"cueing", 1}, K{"cuing", 1}, K{"bingeing", 1},
                      K{"binging", 1}})
        EXPECT_EQ(lx.IsKnownWord(k.word), k.known) << k.word;
}

// The commonest misspellings are unknown, however well they are built of a
// known word and an ending: those the misspelling table lists, a "y" kept
// before "ed" or "s" after a consonant, "s" where English writes "es", "ue"
// kept before "ing" by a longer stem, "ed" on a verb whose past is another
// word, the word itself or the same in "t" (cutted, meaned; cutting is
// right), or on an adjective. And a stem in "y" takes "ied" and "ies" as
// English does; the regular past the lexicon lists beside a past in "t"
// (dwelled) stays known.
TEST(PosLexicon, CommonMisspellingsAreUnknownAndYStemsTakeIed)
{
    Lexicon lx;
    lx.add("occur", {37}).add("refer", {37}).add("begin", {37}).add("commit", {37}).add("true", {16, 29})
      .add("argue", {37}).add("carry", {37, 21}).add("baby", {21}).add("church", {21}).add("go", {37, 21})
      .add("think", {37}).add("safe", {16, 21}).add("sally", {21, 37}).add("reapply", {37}).add("resupply", {37, 21})
      .add("hope", {37, 21}).add("walk", {37, 21}).add("beard", {21}).add("play", {37, 21}).add("day", {21})
      .add("box", {21, 37}).add("wish", {21, 37}).add("cue", {21, 37}).add("glue", {21, 37}).add("continue", {37})
      .add("approach", {37, 21}).add("blind", {16, 37}).add("conch", {21}).add("dwell", {37}).add("spell", {37, 21})
      .add("begin", {37}).add("shine", {37, 21}).add("shined", {38, 40}).add("hood", {21}).add("blue", {16, 21, 37})
      .add("mow", {37}).add("grab", {37, 21}).add("tie", {37, 21}).add("cut", {37, 38, 40, 21})
      .add("spread", {37, 38, 40, 21}).add("bleed", {37}).add("mean", {37, 16}).add("hit", {37, 38, 40, 21})
      // The regular past beside a past in "t" is listed, as the shipped lexicon lists it.
      .add("dwelled", {38, 40}).add("spelled", {38, 40});
    for (const char* slip : {"occured", "refered", "begining", "commited", "truely", "churchs"})
        lx.m_Autocorrect.wordStore.AddEntry(slip, "x", 0, 0, 0);
    lx.m_Autocorrect.loaded = 1;
    const std::string rows[][3] = {{"go", "went", "gone"}, {"think", "thought", "thought"}, {"dwell", "dwelt", "dwelt"},
                                   {"spell", "spelt", "spelt"}, {"begin", "began", "begun"}, {"shine", "shone", "shone"},
                                   {"mow", "mowed", "mown"}, {"cut", "cut", "cut"}, {"spread", "spread", "spread"},
                                   {"bleed", "bled", "bled"}, {"mean", "meant", "meant"}, {"hit", "hit", "hit"}};
    for (const auto& r : rows) {
        lx.m_VerbTable.baseForms.push_back(r[0]);
        lx.m_VerbTable.pastForms.push_back(r[1]);
        lx.m_VerbTable.thirdForms.push_back(r[2]);
    }
    struct K { const char* word; int known; };
    for (const K k : {// slips
                      K{"occured", 0}, K{"refered", 0}, K{"begining", 0}, K{"commited", 0}, K{"truely", 0},
                      K{"argueing", 0}, K{"continueing", 0}, K{"carryed", 0}, K{"babys", 0}, K{"churchs", 0},
                      K{"boxs", 0}, K{"wishs", 0}, K{"goed", 0}, K{"thinked", 0}, K{"safed", 0}, K{"begined", 0},
                      // a regular past on a verb whose past is the word itself, another, or in "t"
                      K{"cutted", 0}, K{"cuted", 0}, K{"spreaded", 0}, K{"bleeded", 0}, K{"meaned", 0}, K{"hitted", 0},
                      // real forms
                      K{"cutting", 1}, K{"spreading", 1}, K{"bleeding", 1}, K{"meaning", 1}, K{"hitting", 1},
                      K{"occurs", 1}, K{"begins", 1}, K{"arguing", 1}, K{"continuing", 1},
                      K{"carried", 1}, K{"carries", 1}, K{"babies", 1}, K{"churches", 1}, K{"sallied", 1},
                      K{"sallies", 1}, K{"reapplied", 1}, K{"resupplied", 1}, K{"resupplies", 1}, K{"hoped", 1},
                      K{"walked", 1}, K{"bearded", 1}, K{"played", 1}, K{"days", 1}, K{"boxes", 1}, K{"wished", 1},
                      K{"cueing", 1}, K{"glueing", 1}, K{"gluing", 1}, K{"approaches", 1}, K{"blinded", 1}, K{"conchs", 1},
                      K{"thinks", 1}, K{"going", 1}, K{"dwelled", 1}, K{"spelled", 1}, K{"shined", 1}, K{"hooded", 1},
                      K{"blued", 1}, K{"mowed", 1}, K{"grabbed", 1}, K{"tied", 1}, K{"thinking", 1}, K{"safes", 1}})
        EXPECT_EQ(lx.IsKnownWord(k.word), k.known) << k.word;
    // Without its table the lexicon still judges by the rules alone.
    lx.m_Autocorrect.loaded = 0;
    EXPECT_EQ(lx.IsKnownWord("occured"), 1);
}

// An ending goes onto a known word only as English spells it there: "ly" on
// an adjective as its adverb is built (angrily, ably, wholly, basically,
// fully, truly), a final consonant doubled where the lexicon lists it doubled
// (forgetting, regretted, panicked), "ches" where it lists "ches" (beaches),
// and no ending at all on a form that is itself a past or a plural (taught,
// went, men).
TEST(PosLexicon, EndingsGoOnlyWhereEnglishPutsThem)
{
    Lexicon lx;
    lx.add("angry", {16}).add("able", {16, 21}).add("whole", {16, 21}).add("wholly", {29}).add("true", {16, 29})
      .add("basic", {16, 21}).add("full", {16, 29}).add("gentle", {16}).add("shy", {16, 37}).add("quick", {16})
      .add("friend", {21}).add("sole", {16, 21}).add("table", {21, 37}).add("run", {37, 21}).add("soon", {29})
      .add("forget", {37}).add("forgetting", {39}).add("regret", {37, 21}).add("regretted", {38, 40})
      .add("visit", {37, 21}).add("panic", {21, 37}).add("panicked", {38, 40}).add("beach", {21, 37})
      .add("beaches", {24, 42}).add("batch", {21, 37}).add("batches", {24}).add("conch", {21}).add("teach", {37})
      .add("taught", {38, 40}).add("go", {37}).add("went", {38}).add("leave", {37, 21}).add("left", {38, 40, 16, 21})
      .add("men", {24}).add("better", {17, 30}).add("walk", {37, 21}).add("mark", {21, 37}).add("marked", {40, 16})
      .add("single", {16, 21}).add("vague", {16}).add("due", {16, 21}).add("sighing", {39});
    const std::string rows[][3] = {{"teach", "taught", "taught"}, {"go", "went", "gone"}, {"leave", "left", "left"}};
    for (const auto& r : rows) {
        lx.m_VerbTable.baseForms.push_back(r[0]);
        lx.m_VerbTable.pastForms.push_back(r[1]);
        lx.m_VerbTable.thirdForms.push_back(r[2]);
    }
    struct K { const char* word; int known; };
    for (const K k : {// "ly" on the wrong base
                      K{"angryly", 0}, K{"ablely", 0}, K{"wholely", 0}, K{"truely", 0}, K{"basicly", 0},
                      K{"fullly", 0}, K{"gentlely", 0}, K{"tably", 0}, K{"runly", 0}, K{"soonly", 0},
                      K{"betterly", 0}, K{"singlely", 0}, K{"duely", 0}, K{"vaguly", 0},
                      // a doubled consonant missed
                      K{"forgeting", 0}, K{"regreted", 0}, K{"regreting", 0}, K{"paniced", 0}, K{"panicing", 0},
                      // "chs" for "ches"
                      K{"beachs", 0}, K{"batchs", 0},
                      // an ending on a past or a plural
                      K{"taughted", 0}, K{"wented", 0}, K{"wenting", 0}, K{"taughting", 0}, K{"lefted", 0},
                      K{"wents", 0}, K{"mens", 0}, K{"taughts", 0},
                      // real forms
                      K{"angrily", 1}, K{"ably", 1}, K{"gently", 1}, K{"basically", 1}, K{"fully", 1},
                      K{"truly", 1}, K{"duly", 1}, K{"singly", 1}, K{"vaguely", 1}, K{"shyly", 1}, K{"quickly", 1}, K{"friendly", 1}, K{"solely", 1},
                      K{"markedly", 1}, K{"visited", 1}, K{"visiting", 1}, K{"regrets", 1}, K{"conchs", 1},
                      K{"walked", 1}, K{"walking", 1}, K{"walks", 1}, K{"lefts", 1}, K{"runs", 1},
                      K{"sighings", 1}})
        EXPECT_EQ(lx.IsKnownWord(k.word), k.known) << k.word;
}

TEST(PosLexicon, GoldenFileLoadsAndBadFilesKeepTheWords)
{
    twtest::TempDir dir;
    const std::string store = storeWith(3, 1, entry(HashWord("dog"), 0, 2, "dog", 0, 21, 37));
    const std::string file = le32(0xD1C1) + store + strW("Lexicon") + strW("English|2024.1") + u8(100) + le32(0) + u8(0) + u8(0);
    Lexicon lx;
    ASSERT_EQ(lx.Load(dir.write("lexicon.pos", file)), 1);
    EXPECT_EQ(lx.m_strVersion, "2024.1");
    EXPECT_EQ(lx.GetWordGroup("dog"), 21);
    // The same bytes are what the dictionary container writes for it.
    CDictionary d;
    ASSERT_EQ(d.Load(dir.file("lexicon.pos")), 1);
    ASSERT_EQ(d.Save(dir.file("again.pos")), 1);
    EXPECT_EQ(twtest::readFile(dir.file("again.pos")), file);

    twtest::MessageBoxRecorder boxes;
    std::string badBucket = file;
    badBucket[4 + 12] = 0;
    for (const std::string& bad : {le32(0xD1C2) + file.substr(4), file.substr(0, 40), badBucket, std::string("ab")}) {
        EXPECT_EQ(lx.Load(dir.write("bad.pos", bad)), 0);
        EXPECT_EQ(lx.GetWordGroup("dog"), 21);
        EXPECT_EQ(lx.m_strVersion, "2024.1");
    }
    EXPECT_EQ(lx.Load(dir.file("missing.pos")), 0);
}

TEST(BaseForms, BySuffixByTagAndGeneral)
{
    Lexicon lx;
    lx.words({"stop", "cry", "love", "hop", "run", "happy", "basic", "natural", "box", "city", "big", "tall", "nice",
              "fireman", "analysis", "wolf", "walk", "do", "wellknown", "bag", "children"});
    lx.add("Paris", {22}).add("the", {12}).add("dogs", {24}).add("dog", {21}).add("is", {42}).add("running", {39})
      .add("walked", {16, 38});
    struct S { const char* word; const char* base; };
    for (const S s : {S{"stopped", "stop"}, S{"cried", "cry"}, S{"loved", "love"}, S{"hopping", "hop"}, S{"running", ""},
                      S{"happily", "happy"}, S{"basically", "basic"}, S{"naturally", "natural"}, S{"boxes", "box"},
                      S{"cities", "city"}, S{"biggest", "big"}, S{"happiest", "happy"}, S{"bigger", "big"},
                      S{"bagging", "bag"}, S{"boxx", ""}})
        EXPECT_EQ(lx.GetBaseFormBySuffix(s.word), s.base) << s.word;

    struct T { const char* word; int tag; const char* base; };
    for (const T t : {T{"has", 42, "have"}, T{"Does", 42, ""}, T{"children", 24, ""}, T{"firemen", 24, "fireman"},
                      T{"analyses", 24, "analysis"}, T{"wolves", 24, "wolf"}, T{"nicer", 17, "nice"},
                      T{"tallest", 18, "tall"}, T{"running", 39, ""}, T{"walked", 9, ""}})
        EXPECT_EQ(lx.GetBaseFormByTag(t.word, t.tag), t.base) << t.word;
    Lexicon empty;
    EXPECT_EQ(empty.GetBaseFormByTag("has", 42), "have");

    for (const S s : {S{"is", "is"}, S{"dog's", "dog"}, S{"dogs'", "dog"}, S{"Paris", "Paris"}, S{"The", "the"},
                      S{"well-known", "wellknown"}, S{"quickness", ""}, S{"children", "children"}, S{"running", "running"},
                      S{"walked", "walk"}, S{"don't", "do"}})
        EXPECT_EQ(lx.GetBaseForm(s.word), s.base) << s.word;
}

TEST(Inflections, AdverbsPluralsPastAndIngForms)
{
    Lexicon lx;
    lx.words({"possibly", "truly", "happily", "widely", "quickly", "beautifully", "beautiful", "mice", "analyses",
              "knives", "leaves", "indices", "indexes", "churches", "boxes", "walk", "hugged",
              "dying", "feeling", "sitting", "travelling", "making", "swimming", "looking", "seeing", "visiting",
              "stopped", "went", "singing", "sing", "panicked", "referring", "planned"});
    lx.add("walked", {38}).add("walking", {39});
    struct P { const char* in; const char* out; };
    for (const P p : {P{"possible", "possibly"}, P{"true", "truly"}, P{"happy", "happily"}, P{"wide", "widely"},
                      P{"quick", "quickly"}, P{"beautiful", "beautifully"}, P{"zzz", "zzz"}})
        EXPECT_EQ(lx.MakeAdverb(p.in), p.out) << p.in;
    for (const P p : {P{"mouse", "mice"}, P{"Mouse", "Mouse"}, P{"analysis", "analyses"}, P{"knife", "knives"},
                      P{"leaf", "leaves"}, P{"index", "indices"}, P{"church", "churches"}, P{"box", "boxes"},
                      P{"zzz", "zzz"}})
        EXPECT_EQ(lx.MakePlural(p.in), p.out) << p.in;
    EXPECT_EQ(Lexicon().MakePlural("child"), "children");

    // Past forms: the verb table's spelling, sound regular rules, and the word kept when unknown.
    lx.m_VerbTable.baseForms = {"go"};
    lx.m_VerbTable.pastForms = {"went"};
    lx.m_VerbTable.thirdForms = {"gone"};
    for (const P p : {P{"walking", "walked"}, P{"hug", "hugged"}, P{"Go", "went"}, P{"stop", "stopped"},
                      P{"panic", "panicked"}, P{"plan", "planned"}, P{"refer", "refer"}, P{"blorping", "blorping"},
                      P{"xyz", "xyz"}})
        EXPECT_EQ(lx.MakePastForm(p.in), p.out) << p.in;

    for (const P p : {P{"walked", "walking"}, P{"die", "dying"}, P{"feel", "feeling"}, P{"sit", "sitting"},
                      P{"travel", "travelling"}, P{"make", "making"}, P{"swimming", "swimming"}, P{"look", "looking"},
                      P{"see", "seeing"}, P{"visit", "visiting"}, P{"sing", "singing"}, P{"refer", "referring"},
                      P{"blorped", "blorped"}, P{"embed", "embed"}}) {
        EXPECT_EQ(lx.MakeIngForm(p.in), p.out) << p.in;
        EXPECT_EQ(lx.MakeIngFormForLookup(p.in), p.out) << p.in;
    }
}

TEST(Inflections, RecordedFormsWinOverKnownMisspellings)
{
    // A real lexicon also holds misspellings and unrelated words that a rule can
    // build; the forms the verb table records for the word decide.
    Lexicon lx;
    lx.words({"knives", "leaves", "le", "lie", "tally", "tall", "hardy", "hard", "haves"});
    lx.add("begining", {39}).add("beginning", {39, 21}).add("occured", {38}).add("occurred", {38, 40})
      .add("knifes", {42}).add("leafs", {42, 24}).add("lying", {39}).add("has", {42, 24}).add("have", {41, 37, 21}).add("knife", {21, 37}).add("leaf", {21});
    for (const auto& [form, base] : {std::pair{"beginning", "begin"}, {"occurred", "occur"}, {"knives", "knife"},
                                     {"leaves", "leaf"}, {"lying", "lie"}, {"has", "have"}})
        lx.m_VerbTable.AddEntry(form, base, 0, 0, 0);
    EXPECT_EQ(lx.MakeIngForm("begin"), "beginning");
    EXPECT_EQ(lx.MakePastForm("occur"), "occurred");
    EXPECT_EQ(lx.MakePlural("knife"), "knives");
    EXPECT_EQ(lx.MakePlural("leaf"), "leaves");
    EXPECT_EQ(lx.MakePlural("have"), "haves");   // has is recorded for have, but as a verb
    EXPECT_EQ(lx.GetBaseFormByTag("lying", 39), "lie");
    EXPECT_EQ(lx.GetBaseForm("lying"), "lie");
    EXPECT_EQ(lx.GetBaseFormByTag("taller", 17), "tall");
    EXPECT_EQ(lx.GetBaseFormByTag("harder", 30), "hard");
}

TEST(BaseForms, ShortWordsOfOtherClassesDoNotWin)
{
    // us, ti and fe are known words, but not verbs; feed and shed are verbs in their own right.
    Lexicon lx;
    lx.add("us", {28}).add("use", {37}).add("ti", {21}).add("tire", {37, 21}).add("fe", {21}).add("fee", {21, 37})
      .add("shy", {16, 37}).add("used", {40, 38, 16}).add("tired", {16, 40, 38}).add("feed", {21, 37, 41, 38})
      .add("shed", {37, 38, 40}).add("are", {41, 21}).add("be", {37});
    lx.m_VerbTable.AddEntry("are", "be", 0, 0, 0);
    struct C { const char* word; const char* base; };
    for (const C c : {C{"used", "use"}, C{"tired", "tire"}, C{"feed", "feed"}, C{"shed", "shed"}, C{"are", "be"}})
        EXPECT_EQ(lx.GetBaseForm(c.word), c.base) << c.word;
    EXPECT_EQ(lx.GetBaseFormByTag("used", 38), "use");
    EXPECT_EQ(lx.GetBaseFormByTag("feed", 38), "fee");   // as a past form it is one
    EXPECT_EQ(lx.MakeIngForm("feed"), "feed");          // feeding is not in this lexicon; the word is kept
    lx.add("feeding", {39}).add("shedding", {39});
    EXPECT_EQ(lx.MakeIngForm("feed"), "feeding");
    EXPECT_EQ(lx.MakeIngForm("shed"), "shedding");
}

TEST(Inflections, MannerAdverbs)
{
    struct C { const char* word; int manner; };
    for (const C c : {C{"quickly", 1}, C{"Only", 0}, C{"costly", 0}, C{"fly", 1}, C{"ly", 0}, C{"QUICKLY", 0},
                      C{"fast", 0}, C{"", 0}, C{"yearly", 0}})
        EXPECT_EQ(IsMannerLyAdverb(c.word), c.manner) << c.word;
}

TEST(SpellingSuggestions, EditsInOrderAndTheCorrectionFirst)
{
    Lexicon lx;
    lx.words({"the", "tea", "ten"});
    EXPECT_EQ(lx.GetSpellingSuggestions("teh", true), "the, tea, ten");
    EXPECT_EQ(lx.GetSpellingSuggestions("teh", false), "the\r\ntea\r\nten\r\n");
    EXPECT_EQ(lx.GetSpellingSuggestions("", true), "");
    EXPECT_EQ(lx.GetSpellingSuggestions("qqqqqq", true), "");
    EXPECT_EQ(lx.GetSpellingSuggestions("qqqqqq", false), "");
    lx.words({"hello", "a", "ab"});
    EXPECT_EQ(lx.GetSpellingSuggestions("Hello", true), "hello");
    EXPECT_EQ(lx.GetSpellingSuggestions("b", true), "ab, a");   // insertions, appends, replacements

    // The rules' correction comes first when the lexicon knows it, and only then.
    lx.words({"separate", "thing"});
    EXPECT_EQ(lx.GetSpellingSuggestions("seperate", true), "separate");
    EXPECT_EQ(lx.GetSpellingSuggestions("thign", true), "thing");
    EXPECT_EQ(lx.GetSpellingSuggestions("garanteez", true), "");
}

// A run of letters longer than any word (a key held down, a line pasted
// without spaces) is asked about by the thesaurus pane and the spelling cloud
// like any word: it gets no suggestions, within a few megabytes, however long
// it is; the longest words still get theirs.
TEST(SpellingSuggestions, ARunLongerThanAnyWordTakesLittleMemory)
{
    Lexicon lx;
    const std::string longest = "pneumonoultramicroscopicsilicovolcanoconiosis";
    lx.words({"the", "tea", longest.c_str()});
    std::string slip = longest;
    std::swap(slip[10], slip[11]);
    EXPECT_EQ(lx.GetSpellingSuggestions(slip, true), longest);
    EXPECT_EQ(lx.GetSpellingSuggestions(longest + "s", true), longest);
    if (twtest::underAddressSanitizer())
        GTEST_SKIP() << "the address space cannot be limited under the sanitizer";
    const int64_t mapped = MappedBytes();
    ASSERT_GT(mapped, 0);
    for (const std::string& run : {std::string(4000, 'e'), std::string(65, 't') + "he", longest + longest}) {
        const std::string failed = twtest::inChild(
            [&]() -> std::string {
                const std::string s = lx.GetSpellingSuggestions(run, true);
                return s.empty() ? std::string() : "suggested " + s.substr(0, 60);
            },
            {.addressSpaceBytes = mapped + (int64_t(48) << 20)});
        EXPECT_EQ(failed, "") << run.size() << " letters";
    }
}

TEST(SpellingSuggestions, CommonWordsAndCommonSlipsComeFirst)
{
    // The lexicon's counts: how often each word occurs.
    Lexicon lx;
    const std::pair<const char*, int> counts[] = {{"only", 900}, {"bony", 3}, {"the", 5000}, {"ate", 40},
                                                  {"hue", 2}, {"cat", 60}, {"cut", 400}, {"who", 50}, {"two", 60}};
    for (const auto& [word, count] : counts)
        lx.add(word, {21}, count);
    const struct { const char* typed; const char* suggested; } cases[] = {
        {"ony", "only, bony"},   // made in the other order: the frequent word wins
        {"hte", "the, ate, hue"},
        {"cqt", "cut, cat"},     // a replaced letter each
        {"hwo", "who, two"},     // two letters swapped is the likelier slip
    };
    for (const auto& c : cases)
        EXPECT_EQ(lx.GetSpellingSuggestions(c.typed, true), c.suggested) << c.typed;
}
