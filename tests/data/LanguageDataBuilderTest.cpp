#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "LanguageDataBuilder.h"
#include "support/TestSupport.h"

using namespace twdata;

namespace {

// The -ed, -er and -est rules of Hunspell's en_US affix file.
const char* const kEnUsSuffixes =
    "SFX D Y 4\n"
    "SFX D   0     d          e\n"
    "SFX D   y     ied        [^aeiou]y\n"
    "SFX D   0     ed         [^ey]\n"
    "SFX D   0     ed         [aeiou]y\n"
    "\n"
    "SFX T N 4\n"
    "SFX T   0     st         e\n"
    "SFX T   y     iest       [^aeiou]y\n"
    "SFX T   0     est        [aeiou]y\n"
    "SFX T   0     est        [^ey]\n"
    "\n"
    "SFX R Y 4\n"
    "SFX R   0     r          e\n"
    "SFX R   y     ier        [^aeiou]y\n"
    "SFX R   0     er         [aeiou]y\n"
    "SFX R   0     er         [^ey]\n";

AffixTable readAffixes(const twtest::TempDir& dir, const std::string& text)
{
    AffixTable table;
    std::string error;
    EXPECT_TRUE(readAffixFile(dir.write("test.aff", text).toStdString(), table, &error)) << error;
    return table;
}

std::vector<std::string> tagsIn(const LanguageData& d, const std::string& w)
{
    for (const auto& r : d.lexicon)
        if (r.word == w)
            return r.tags;
    return {};
}

} // namespace

TEST(LanguageDataBuilder, RegularInflections)
{
    struct { const char* base; const char* plural; const char* past; const char* ing; bool dbl; } cases[] = {
        {"walk", "walks", "walked", "walking", false},
        {"stop", "stops", "stopped", "stopping", true},
        {"carry", "carries", "carried", "carrying", false},
        {"bake", "bakes", "baked", "baking", false},
        {"die", "dies", "died", "dying", false},
        {"see", "sees", "seed", "seeing", false},
        {"panic", "panics", "panicked", "panicking", true},
        {"box", "boxes", "boxed", "boxing", false},
        {"play", "plays", "played", "playing", false},
        {"watch", "watches", "watched", "watching", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(regularPlural(c.base), c.plural) << c.base;
        EXPECT_EQ(regularPast(c.base, c.dbl), c.past) << c.base;
        EXPECT_EQ(regularIng(c.base, c.dbl), c.ing) << c.base;
        EXPECT_EQ(endsConsonantVowelConsonant(c.base), c.dbl) << c.base;
    }
}

TEST(LanguageDataBuilder, TagsAntonymsAndAutocorrectFromSmallSources)
{
    SourceData src;
    src.tagged["walk"] = {{"VB", 10}, {"NN", 5}};
    src.tagged["ran"] = {{"VBD", 7}};
    src.tagged["the"] = {{"DT", 1000}, {"JJ", 1}};
    src.tagged[","] = {{"CMM", 100}};
    src.synsets[2][1] = Synset{'a', {"happy"}, {2}, {{0, 3, 0}}};
    src.synsets[2][2] = Synset{'a', {"glad"}, {1}, {}};
    src.synsets[2][3] = Synset{'a', {"unhappy"}, {}, {{0, 1, 0}}};
    src.index[2] = {{"happy", {1}}, {"unhappy", {3}}};
    src.index[1] = {{"run", {9}}, {"walk", {10}}};
    src.synsets[1][9] = Synset{'v', {"run", "sprint"}, {}, {}};
    src.synsets[1][10] = Synset{'v', {"walk", "stroll"}, {}, {}};
    src.exceptions[1] = {{"ran", {"run"}}};
    src.misspellings = {{"teh", "the"}, {"walk", "wake"}, {"hapy", "happy"}, {"zzq", "qqz"}};
    src.uncountable = {};
    src.contractions = {{"don't", {"VBP"}}};
    LanguageData d = buildLanguageData(src);

    auto tagsOf = [&](const std::string& w) {
        for (const auto& r : d.lexicon)
            if (r.word == w)
                return r.tags;
        return std::vector<std::string>{};
    };
    EXPECT_EQ(tagsOf("the"), (std::vector<std::string>{"DT"}));     // rare noise tag dropped
    EXPECT_EQ(tagsOf("walk"), (std::vector<std::string>{"VB", "NN"}));
    EXPECT_EQ(tagsOf("walked"), (std::vector<std::string>{"VBD", "VBN"}));
    EXPECT_EQ(tagsOf("don't").front(), "CNT");
    EXPECT_EQ(tagsOf(",").front(), "CMM");

    bool glad = false, antonym = false;
    for (const auto& e : d.thesaurus) {
        if (e.word == "happy" && e.kind == 16 && e.text.find("glad") != std::string::npos)
            glad = true;
        if (e.word == "happy" && e.kind == 101 && e.text == "unhappy")
            antonym = true;
    }
    EXPECT_TRUE(glad);
    EXPECT_TRUE(antonym);
    // Real words are never "corrected"; corrections must be known words.
    EXPECT_EQ(d.autocorrect, (std::vector<std::pair<std::string, std::string>>{{"hapy", "happy"}, {"teh", "the"}}));
    // An irregular form shows its base word's senses.
    std::vector<std::pair<int, std::string>> ran;
    for (const auto& e : d.thesaurus)
        if (e.word == "ran")
            ran.emplace_back(e.kind, e.text);
    EXPECT_EQ(ran, (std::vector<std::pair<int, std::string>>{{37, "sprint"}}));
}

// The thesaurus lists each sense's words most common first by the tagged word
// counts, equal counts in WordNet's order; a word shows once in a word class,
// in its first sense; and an inflected form shows its base word's senses in
// the form's own word classes only.
TEST(LanguageDataBuilder, ThesaurusSensesMostCommonFirstOnceAndFormsInTheirOwnClasses)
{
    enum { N = 0, V = 1, A = 2 };
    SourceData src;
    src.tagged["black"] = {{"JJ", 135}, {"NN", 12}};
    src.tagged["dark"] = {{"JJ", 12}, {"NN", 4}};
    src.tagged["gloomy"] = {{"JJ", 7}};
    src.tagged["sinister"] = {{"JJ", 3}};
    src.tagged["darkness"] = {{"NN", 9}};
    src.tagged["was"] = {{"VBD", 4895}};
    src.tagged["be"] = {{"VB", 3000}};
    src.tagged["exist"] = {{"VB", 30}};
    src.tagged["live"] = {{"VB", 50}};
    src.tagged["lights"] = {{"NNS", 11}};
    src.tagged["darker"] = {{"JJR", 1}};
    // dark: two adjective senses, the first with two similar satellites,
    // and three noun senses, the last only the word itself.
    src.synsets[A][10] = Synset{'a', {"dark"}, {11, 12}, {{0, 14, 0}}};
    src.synsets[A][11] = Synset{'a', {"Stygian", "aphotic"}, {10}, {}};
    src.synsets[A][12] = Synset{'a', {"gloomy", "black"}, {10}, {}};
    src.synsets[A][13] = Synset{'a', {"dark", "black", "sinister", "Black"}, {}, {}};
    src.synsets[A][14] = Synset{'a', {"light"}, {}, {{0, 10, 0}}};
    src.synsets[N][20] = Synset{'n', {"dark", "darkness"}, {}, {{0, 40, 0}}};
    src.synsets[N][21] = Synset{'n', {"darkness", "shadow"}, {}, {}};
    src.synsets[N][22] = Synset{'n', {"dark"}, {}, {}};
    src.synsets[N][30] = Synset{'n', {"beryllium", "Be", "glucinium", "atomic number 4"}, {}, {}};
    src.synsets[V][31] = Synset{'v', {"be", "exist"}, {}, {}};
    src.synsets[V][32] = Synset{'v', {"be", "live"}, {}, {}};
    src.synsets[N][40] = Synset{'n', {"light", "lamp"}, {}, {}};
    src.synsets[V][41] = Synset{'v', {"light", "ignite"}, {}, {}};
    src.synsets[N][50] = Synset{'n', {"are", "ar"}, {}, {}};
    src.synsets[V][51] = Synset{'v', {"go", "move"}, {}, {}};
    src.tagged["are"] = {{"VBP", 3000}};
    src.tagged["goes"] = {{"VBZ", 40}};
    src.index[N] = {{"are", {50}}, {"be", {30}}, {"dark", {20, 21, 22}}, {"light", {40}}};
    src.index[V] = {{"be", {31, 32}}, {"go", {51}}, {"light", {41}}};
    src.index[A] = {{"dark", {10, 13}}, {"light", {14}}};
    src.exceptions[V] = {{"are", {"be"}}, {"was", {"be"}}};
    const LanguageData d = buildLanguageData(src);

    auto entriesOf = [&](const std::string& w) {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& e : d.thesaurus)
            if (e.word == w)
                out.emplace_back(e.kind, e.text);
        return out;
    };
    using Entries = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(entriesOf("dark"), (Entries{{21, "darkness"}, {21, "shadow"},
                                          {16, "black, gloomy, Stygian, aphotic"}, {16, "sinister"},
                                          {101, "light"}}));
    EXPECT_EQ(entriesOf("be"), (Entries{{21, "beryllium, glucinium, atomic number 4"}, {37, "exist"}, {37, "live"}}));
    // "was" is a form of the verb only: none of the element's names.
    EXPECT_EQ(entriesOf("was"), (Entries{{37, "exist"}, {37, "live"}}));
    EXPECT_EQ(entriesOf("lights"), (Entries{{21, "lamp"}, {37, "ignite"}}));
    EXPECT_EQ(entriesOf("darker"), (Entries{{16, "black, gloomy, Stygian, aphotic"}, {16, "sinister"},
                                            {101, "light"}}));
    // A head word of its own that is also a form of a verb gets the verb's
    // senses beside its own; a present in "-es" finds its verb.
    EXPECT_EQ(entriesOf("are"), (Entries{{21, "ar"}, {37, "exist"}, {37, "live"}}));
    EXPECT_EQ(entriesOf("goes"), (Entries{{37, "move"}}));
    // A regular form the word counts lack gets no entries.
    EXPECT_TRUE(entriesOf("lighted").empty());
}

TEST(LanguageDataBuilder, ComparisonForms)
{
    struct { const char* adjective; const char* er; const char* est; } cases[] = {
        {"sweet", "sweeter", "sweetest"}, {"wise", "wiser", "wisest"}, {"happy", "happier", "happiest"},
        {"big", "bigger", "biggest"}, {"pleasant", "pleasanter", "pleasantest"}, {"grey", "greyer", "greyest"},
        {"few", "fewer", "fewest"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(regularComparison(c.adjective), std::make_pair(std::string(c.er), std::string(c.est))) << c.adjective;
}

TEST(LanguageDataBuilder, WordListNamesComparativesAndClosedClassWords)
{
    SourceData src;
    src.tagged["walk"] = {{"VB", 10}};
    src.tagged["dear"] = {{"JJ", 10}};
    src.index[0] = {{"horse", {1}}, {"th", {2}}};       // "th": thorium, WordNet's lower case
    src.index[1] = {{"walk", {3}}};
    src.index[2] = {{"sweet", {4}}, {"dear", {5}}, {"handsome", {6}}, {"famous", {7}}};
    src.closedClass = {{"cannot", {"MD"}}, {"thee", {"PRP"}}, {"walk", {"UH"}}};
    src.wordList = {{"Elinor", "M"},  {"dearer", ""},    {"handsome", "PYTR"}, {"horses", ""},
                    {"walked", ""},   {"sweetest", ""},  {"curricle", ""},     {"unreserve", ""},
                    {"superadd", "DGS"}, {"Walk", ""},   {"hastily", ""},      {"Pyrenees", ""},
                    {"stiff", "SMDNRYPXTG"}, {"phony", "PTGDRSM"}, {"kosher", "DSG"}, {"walk", "SDG"},
                    {"go", "JMRHZG"}};
    twtest::TempDir dir;
    src.affixes = readAffixes(dir, kEnUsSuffixes);
    LanguageData d = buildLanguageData(src);

    auto tagsOf = [&](const std::string& w) {
        for (const auto& r : d.lexicon)
            if (r.word == w)
                return r.tags;
        return std::vector<std::string>{};
    };
    using Tags = std::vector<std::string>;
    EXPECT_EQ(tagsOf("Elinor"), Tags{"NNP"});
    EXPECT_EQ(tagsOf("sweeter"), Tags{});                  // in no source
    EXPECT_EQ(tagsOf("sweetest"), Tags{"JJS"});             // listed
    EXPECT_EQ(tagsOf("dearer"), Tags{"JJR"});
    EXPECT_EQ(tagsOf("handsomer"), Tags{"JJR"});            // the flags allow -er and -est
    EXPECT_EQ(tagsOf("handsomest"), Tags{"JJS"});
    EXPECT_EQ(tagsOf("famouser"), Tags{});
    EXPECT_EQ(tagsOf("cannot"), Tags{"MD"});
    EXPECT_EQ(tagsOf("thee"), Tags{"PRP"});
    EXPECT_EQ(tagsOf("walk"), Tags{"VB"});                  // a tagged word keeps its tags
    EXPECT_EQ(tagsOf("Walk"), Tags{});                      // known through its lower case
    EXPECT_EQ(tagsOf("curricle"), Tags{"NN"});
    EXPECT_EQ(tagsOf("superadd"), (Tags{"VB", "NN"}));      // takes -ed, -ing and -s
    EXPECT_EQ(tagsOf("unreserve"), Tags{"NN"});
    EXPECT_EQ(tagsOf("hastily"), (Tags{"RB", "JJ"}));
    EXPECT_EQ(tagsOf("Pyrenees"), Tags{"NNP"});
    EXPECT_EQ(tagsOf("horses"), Tags{"NNS"});               // built from WordNet already
    EXPECT_EQ(tagsOf("th"), Tags{});                        // a symbol, not a word
    // The "ed" forms the word list's flags allow are listed, as Hunspell builds them.
    EXPECT_EQ(tagsOf("superadded"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsOf("stiffed"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsOf("phonied"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsOf("koshered"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsOf("walked"), (Tags{"VBD", "VBN"}));      // built from WordNet already, once
    EXPECT_EQ(tagsOf("goed"), Tags{});                      // no flag for it
    EXPECT_EQ(tagsOf("handsomed"), Tags{});
}

TEST(LanguageDataBuilder, DerivedTagsFollowTheBaseWord)
{
    const std::map<std::string, std::vector<std::string>> known = {
        {"grandpapa", {"NN"}}, {"repass", {"VB"}}, {"kind", {"JJ", "NN"}}, {"clergyman", {"NN"}},
        {"Darcy", {"NNP"}}, {"cheerful", {"JJ"}}, {"stop", {"VB", "NN"}},
    };
    auto tagsOf = [&](const std::string& w) -> const std::vector<std::string>* {
        auto it = known.find(w);
        return it == known.end() ? nullptr : &it->second;
    };
    using Tags = std::vector<std::string>;
    const struct { const char* word; const char* flags; Tags tags; } cases[] = {
        {"grandpapas", "", {"NNS"}},
        {"repassed", "", {"VBD", "VBN"}},
        {"repassing", "", {"VBG"}},
        {"stopped", "", {"VBD", "VBN"}},
        {"stops", "", {"NNS", "VBZ"}},
        {"kindest", "", {"JJS"}},
        {"clergymen", "", {"NNS"}},
        {"cheerfully", "", {"RB"}},
        {"Darcys", "", {"NNPS"}},
        {"Norland", "M", {"NNP"}},
        {"unreserve", "", {"NN"}},
        {"conversable", "", {"JJ"}},
        {"gratulation", "", {"NN"}},
        {"recompose", "DSG", {"VB"}},
        {"massy", "RT", {"JJ"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deriveTags(c.word, c.flags, tagsOf), c.tags) << c.word;
}

// A word list's prefix flags make words as Hunspell makes them: the prefix on
// the word, and on each of its suffixed forms where prefix and suffix are both
// cross products; a rule applies only where its condition matches and takes
// its strip off first. A word the list names itself is listed once.
TEST(LanguageDataBuilder, PrefixFlagsMakeWordsAsHunspellDoes)
{
    twtest::TempDir dir;
    const std::string aff = std::string("SET UTF-8\n"
                                        "# prefixes\n"
                                        "PFX A Y 1\n"
                                        "PFX A   0     re         .\n"
                                        "\n"
                                        "PFX U Y 1\n"
                                        "PFX U   0     un         .\n"
                                        "\n"
                                        "PFX I Y 2\n"
                                        "PFX I   0     in         [^p]\n"
                                        "PFX I   0     im         p\n"
                                        "\n"
                                        "PFX E N 1\n"
                                        "PFX E   in    en         in\n"
                                        "\n")
        + kEnUsSuffixes;
    const AffixTable affixes = readAffixes(dir, aff);
    std::vector<ListedWord> list;
    std::string error;
    ASSERT_TRUE(readWordList(dir.write("test.dic", "7\napply/ADG\nreapply/D\nkind/URT\npossible/I\nactive/I\n"
                                                   "inquire/ED\nplay/AD\n")
                                 .toStdString(),
                             list, &error))
        << error;
    ASSERT_EQ(list.size(), 7u);

    auto formsOf = [&](const ListedWord& l) {
        std::vector<std::string> words;
        for (const AffixForm& f : affixForms(l, affixes))
            words.push_back(f.word);
        std::sort(words.begin(), words.end());
        return words;
    };
    using Words = std::vector<std::string>;
    // G has no rules here: it makes nothing.
    EXPECT_EQ(formsOf(list[0]), (Words{"applied", "apply", "reapplied", "reapply"}));
    // T does not cross: no "unkindest".
    EXPECT_EQ(formsOf(list[2]), (Words{"kind", "kinder", "kindest", "unkind", "unkinder"}));
    EXPECT_EQ(formsOf(list[3]), (Words{"impossible", "possible"}));
    EXPECT_EQ(formsOf(list[4]), (Words{"active", "inactive"}));
    // "in" becomes "en"; E does not cross: no "enquired".
    EXPECT_EQ(formsOf(list[5]), (Words{"enquire", "inquire", "inquired"}));
    EXPECT_EQ(formsOf(list[6]), (Words{"play", "played", "replay", "replayed"}));
    const auto unhappy = affixForms({"kind", "URT"}, affixes);
    ASSERT_EQ(unhappy.size(), 5u);
    EXPECT_EQ(unhappy.back().word, "unkinder");
    EXPECT_EQ(unhappy.back().prefix, 'U');
    EXPECT_EQ(unhappy.back().suffix, 'R');

    SourceData src;
    src.tagged["apply"] = {{"VB", 40}};
    src.tagged["kind"] = {{"JJ", 30}, {"NN", 20}};
    src.index[2] = {{"kind", {1}}, {"unkind", {2}}};
    src.wordList = list;
    src.affixes = affixes;
    const LanguageData d = buildLanguageData(src);
    using Tags = std::vector<std::string>;
    EXPECT_EQ(tagsIn(d, "reapply"), Tags{"VB"});               // of its base word's class
    EXPECT_EQ(tagsIn(d, "reapplied"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsIn(d, "applied"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsIn(d, "replayed"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsIn(d, "impossible"), Tags{"JJ"});
    EXPECT_EQ(tagsIn(d, "inactive"), Tags{"JJ"});
    EXPECT_EQ(tagsIn(d, "enquire"), Tags{"VB"});
    EXPECT_EQ(tagsIn(d, "unkind"), Tags{"JJ"});
    EXPECT_EQ(tagsIn(d, "unkinder"), Tags{"JJR"});              // WordNet's adjective, compared as listed
    EXPECT_EQ(tagsIn(d, "unkindest"), Tags{});
    for (const char* never : {"inpossible", "reapplyed", "inquireed", "enquired", "unkindest", "unpossible"})
        EXPECT_EQ(tagsIn(d, never), Tags{}) << never;
    EXPECT_EQ(std::count_if(d.lexicon.begin(), d.lexicon.end(), [](const LexiconRow& r) { return r.word == "reapplied"; }),
              1);
}

// The affix reader takes one-character flags only, and says so.
TEST(LanguageDataBuilder, AffixFileWithOtherFlagsIsRefused)
{
    twtest::TempDir dir;
    struct { const char* text; bool ok; } cases[] = {
        {"FLAG long\nPFX Aa Y 1\nPFX Aa 0 re .\n", false},
        {"PFX A Y 1\nPFX A 0 re\n", false},                   // no condition
        {"SFX D 0 ed [^ey]\n", false},                         // a rule before its class
        {"PFX A Y 1\nPFX A 0 re/X .\n", true},                 // a continuation class is read past
    };
    for (const auto& c : cases) {
        AffixTable table;
        std::string error;
        EXPECT_EQ(readAffixFile(dir.write("case.aff", c.text).toStdString(), table, &error), c.ok) << c.text;
        EXPECT_EQ(error.empty(), c.ok) << c.text;
    }
    AffixTable table;
    std::string error;
    EXPECT_FALSE(readAffixFile(dir.file("missing.aff").toStdString(), table, &error));
    EXPECT_NE(error.find("missing.aff"), std::string::npos);
}

// A plain word list (one word a line, no flags) names rare real forms beside
// an irregular one; a word it names that codespell calls a misspelling stays
// out of the lexicon and in the autocorrect table.
TEST(LanguageDataBuilder, PlainWordListNamesRareFormsButNoMisspelling)
{
    twtest::TempDir dir;
    SourceData src;
    src.tagged["kneel"] = {{"VB", 12}};
    src.tagged["occur"] = {{"VB", 30}};
    src.tagged["occurred"] = {{"VBD", 20}};
    src.index[1] = {{"kneel", {1}}, {"occur", {2}}};
    src.exceptions[1] = {{"knelt", {"kneel"}}};
    src.misspellings = {{"occured", "occurred"}};
    std::string error;
    ASSERT_TRUE(readWordList(dir.write("words", "kneeled\nknelt\noccured\nElinor's\n").toStdString(),
                             src.wordList, &error))
        << error;
    const LanguageData d = buildLanguageData(src);
    using Tags = std::vector<std::string>;
    EXPECT_EQ(tagsIn(d, "kneeled"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsIn(d, "occured"), Tags{});
    EXPECT_EQ(tagsIn(d, "Elinor's"), Tags{});
    EXPECT_EQ(d.autocorrect, (std::vector<std::pair<std::string, std::string>>{{"occured", "occurred"}}));
}

// A verb of more than one syllable doubles its last consonant where the word
// list doubles it and has no single form (backlogged, not backloged), and
// not where the list has the single one (traveled, as the corpus has
// neither); a letter's plural ("B's") stays a word, as the spelling test takes
// "'s" off no single letter.
TEST(LanguageDataBuilder, WordListDecidesDoublingAndKeepsLettersPlurals)
{
    twtest::TempDir dir;
    SourceData src;
    src.index[1] = {{"backlog", {1}}, {"travel", {2}}};
    std::string error;
    ASSERT_TRUE(readWordList(dir.write("words", "backlogged\nbacklogging\ntraveled\nB's\nElinor's\n").toStdString(),
                             src.wordList, &error))
        << error;
    const LanguageData d = buildLanguageData(src);
    using Tags = std::vector<std::string>;
    EXPECT_EQ(tagsIn(d, "backloged"), Tags{});
    EXPECT_EQ(tagsIn(d, "backloging"), Tags{});
    EXPECT_EQ(tagsIn(d, "backlogged"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsIn(d, "backlogging"), Tags{"VBG"});
    EXPECT_EQ(tagsIn(d, "traveled"), (Tags{"VBD", "VBN"}));
    EXPECT_EQ(tagsIn(d, "travelling"), Tags{});
    EXPECT_FALSE(tagsIn(d, "B's").empty());
    EXPECT_EQ(tagsIn(d, "Elinor's"), Tags{});
}
