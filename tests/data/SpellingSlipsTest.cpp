// The spelling test of the shipped lexicon over the plain word lists it is
// built from: every real word of them is known, and slips made up from their
// words by the commonest wrong endings are not.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "language/PosLexicon.h"
#include "platform/CodePage.h"
#include "support/TestSupport.h"

namespace {

// The plain word lists of the build (one word a line, UTF-8; their paths
// joined by "|"), as the editor's spelling test sees their words: in
// Windows-1252, those it cannot hold left out.
std::vector<std::string> readWordLists()
{
    std::vector<std::string> words;
    const QString lists = QStringLiteral(TW_TEST_DICT_WORD_LISTS);
    for (const QString& path : lists.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString word = QString::fromUtf8(line).trimmed();
            bool lossless = true;
            std::string w = tw::cp::toCp1252(word, &lossless);
            if (!word.isEmpty() && lossless)
                words.push_back(std::move(w));
        }
    }
    return words;
}

class SpellingOverWordLists : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_words = new std::vector<std::string>(readWordLists());
        s_listed = new std::unordered_set<std::string>(s_words->begin(), s_words->end());
        s_lexicon = new CPosLexicon(false);
        const QString dictionaries = twtest::programDir() + "/Dictionaries/";
        ASSERT_EQ(s_lexicon->m_VerbTable.Load(dictionaries + "verbs.verb"), 1);
        ASSERT_EQ(s_lexicon->m_Autocorrect.Load(dictionaries + "autocorrect.dcc"), 1);
        ASSERT_EQ(s_lexicon->Load(dictionaries + "lexicon.pos"), 1);
    }
    static void TearDownTestSuite()
    {
        delete s_words;
        delete s_listed;
        delete s_lexicon;
        s_words = nullptr;
        s_listed = nullptr;
        s_lexicon = nullptr;
    }
    void SetUp() override
    {
        if (s_words->empty())
            GTEST_SKIP() << "the lexicon was built without plain word lists";
    }

    static bool listed(const std::string& w) { return s_listed->count(w) != 0; }
    static bool hasGroup(const std::string& w, int group)
    {
        const DictionaryEntry* e = s_lexicon->m_Words.Lookup(w);
        if (!e)
            return false;
        for (uint32_t i = 0; i < std::min<uint32_t>(e->flags, 5); ++i)
            if (GetWordGroupOfTag(e->tags[i]) == group)
                return true;
        return false;
    }

    static std::vector<std::string>* s_words;
    static std::unordered_set<std::string>* s_listed;
    static CPosLexicon* s_lexicon;
};

std::vector<std::string>* SpellingOverWordLists::s_words = nullptr;
std::unordered_set<std::string>* SpellingOverWordLists::s_listed = nullptr;
CPosLexicon* SpellingOverWordLists::s_lexicon = nullptr;

bool isVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }
bool isLowerWord(const std::string& w)
{
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}
bool endsWith(const std::string& w, const std::string& end)
{
    return w.size() >= end.size() && w.compare(w.size() - end.size(), end.size(), end) == 0;
}
std::string cut(const std::string& w, size_t n) { return w.substr(0, w.size() - n); }

} // namespace

// Every word of the lists is a word of the spelling test, but for the few
// that the misspelling table names (codespell's list: "focussed", "heros"),
// which the lexicon leaves out on purpose, and the possessives of those and
// of words the lists do not name themselves ("Kinko's"): a possessive is
// known by its word.
TEST_F(SpellingOverWordLists, EveryListedWordIsKnown)
{
    std::vector<std::string> unknown;
    size_t leftOut = 0;
    for (const std::string& w : *s_listed) {
        if (s_lexicon->IsKnownWord(w))
            continue;
        const std::string stem = endsWith(w, "'s") ? cut(w, 2) : std::string();
        if (s_lexicon->m_Autocorrect.ListsMisspelling(w)
            || (stem.size() > 1 && (s_lexicon->m_Autocorrect.ListsMisspelling(stem) || !listed(stem))))
            ++leftOut;
        else
            unknown.push_back(w);
    }
    std::sort(unknown.begin(), unknown.end());
    std::string shown;
    for (size_t i = 0; i < std::min<size_t>(unknown.size(), 40); ++i)
        shown += unknown[i] + " ";
    EXPECT_TRUE(unknown.empty()) << unknown.size() << " of " << s_listed->size() << " listed words unknown: " << shown;
    EXPECT_LT(leftOut, 100u);
}

// Slips of five kinds, made up from the listed words: "ly" on an adjective
// that takes it otherwise (angryly for angrily, ablely for ably, wholely for
// wholly, basicly for basically), a doubled consonant missed (forgeting,
// regreted), "chs" for "ches" (beachs), the past of a past (taughted) and
// the regular past of a verb whose past is irregular, the same word or
// another (cutted, readed, bleeded, keeped).
// A made-up slip that the lists have as a word of its own is no slip; one
// that the lexicon lists itself (its other sources hold a few: "luged" of
// the verb luge) is named, and the spelling test's rules know none of the rest.
TEST_F(SpellingOverWordLists, MadeUpSlipsAreUnknown)
{
    struct Kind {
        const char* name;
        std::unordered_set<std::string> slips;
    };
    Kind kinds[] = {{"ly on the wrong base", {}}, {"doubled consonant missed", {}}, {"chs for ches", {}},
                    {"past of a past", {}}, {"regular past of an irregular verb", {}}};
    auto add = [](Kind& k, const std::string& slip) {
        if (!listed(slip))
            k.slips.insert(slip);
    };
    for (const std::string& a : *s_words) {
        if (!isLowerWord(a) || a.size() < 4)
            continue;
        // The adverb of an adjective, as English builds it.
        if (endsWith(a, "ly") && hasGroup(a, 29)) {
            std::vector<std::string> bases;
            if (endsWith(a, "ily"))
                bases.push_back(cut(a, 3) + "y");              // angrily: angry
            if (endsWith(a, "ically"))
                bases.push_back(cut(a, 4));                    // basically: basic
            if (endsWith(a, "lly") && endsWith(cut(a, 1), "ll"))
                bases.push_back(cut(a, 1));                    // fully: full
            if (!isVowel(a[a.size() - 3]))
                bases.push_back(cut(a, 1) + "e");              // ably: able
            bases.push_back(cut(a, 2) + "e");                  // wholly: whole, truly: true
            for (const std::string& b : bases)
                if (b + "ly" != a && listed(b) && hasGroup(b, 16))
                    add(kinds[0], b + "ly");
        }
        // A form with a doubled final consonant of a listed verb.
        for (const std::string ending : {"ed", "ing"}) {
            if (!endsWith(a, ending))
                continue;
            const std::string stem = cut(a, ending.size());
            const size_t n = stem.size();
            if (n < 3 || stem[n - 1] != stem[n - 2] || isVowel(stem[n - 1]) || !isVowel(stem[n - 3]))
                continue;
            // Not the form of a verb in "e" (coned, coning: cone).
            const std::string single = cut(stem, 1);
            if (listed(single) && hasGroup(single, 37) && !(listed(single + "e") && hasGroup(single + "e", 37)))
                add(kinds[1], single + ending);
        }
        // A plural or third person in "ches".
        if (endsWith(a, "ches") && listed(cut(a, 2)))
            add(kinds[2], cut(a, 2) + "s");
    }
    // The irregular pasts and participles of the verb table.
    const CVerbTable& verbs = s_lexicon->m_VerbTable;
    for (size_t i = 0; i < verbs.baseForms.size(); ++i)
        for (const std::string& form : {verbs.pastForms[i], verbs.thirdForms[i]})
            if (isLowerWord(form) && !endsWith(form, "ed") && form != verbs.baseForms[i] && listed(form))
                add(kinds[3], form + (endsWith(form, "e") ? "d" : "ed"));
    // The past in "ed" of a verb the table gives another past, spelt as
    // English spells that ending on the verb (hoped, carried, stopped).
    const auto regularPast = [](const std::string& v) {
        const size_t n = v.size();
        if (endsWith(v, "e"))
            return v + "d";
        if (n >= 2 && v[n - 1] == 'y' && !isVowel(v[n - 2]))
            return cut(v, 1) + "ied";
        const char last = v[n - 1];
        const bool oneVowel = std::count_if(v.begin(), v.end(), isVowel) == 1;
        if (n >= 2 && oneVowel && isVowel(v[n - 2]) && !isVowel(last) && std::string("hwxy").find(last) == std::string::npos)
            return v + last + "ed";
        return v + "ed";
    };
    // Not one that is the past of another word in "e" (casted of caste,
    // springed of springe).
    for (size_t i = 0; i < verbs.baseForms.size(); ++i) {
        const std::string& base = verbs.baseForms[i];
        const std::string slip = regularPast(base);
        const auto regular = [&](const std::string& form) {
            return form == slip || form == base + "ed" || form == base + base.back() + "ed";
        };
        const std::string eStem = cut(slip, 1);
        if (isLowerWord(base) && base.size() >= 2 && listed(base) && !regular(verbs.pastForms[i])
            && !regular(verbs.thirdForms[i]) && !(eStem != base && s_lexicon->ContainsWord(eStem)))
            add(kinds[4], slip);
    }

    for (const Kind& k : kinds) {
        std::vector<std::string> accepted, lexicon;
        for (const std::string& slip : k.slips)
            if (s_lexicon->ContainsWord(slip))
                lexicon.push_back(slip);
            else if (s_lexicon->IsKnownWord(slip))
                accepted.push_back(slip);
        std::sort(lexicon.begin(), lexicon.end());
        std::string inLexicon;
        for (const std::string& w : lexicon) inLexicon += w + " ";
        std::printf("%s: %zu in the lexicon: %s\n", k.name, lexicon.size(), inLexicon.c_str());
        std::sort(accepted.begin(), accepted.end());
        std::string shown;
        for (size_t i = 0; i < std::min<size_t>(accepted.size(), 30); ++i)
            shown += accepted[i] + " ";
        std::printf("%s: %zu of %zu made-up slips known\n", k.name, accepted.size(), k.slips.size());
        EXPECT_GT(k.slips.size(), 50u) << k.name;
        EXPECT_TRUE(accepted.empty()) << k.name << ": " << accepted.size() << " of " << k.slips.size()
                                      << " known: " << shown;
    }
}

