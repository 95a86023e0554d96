#include "language/PosLexicon.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "language/TextRules.h"
#include "language/WordList.h"
#include "language/DataFiles.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"

using lang::EqualsNoCase;
using tw::cp::lower8;

namespace {
struct TagInfo { const char* tag; const char* description; const char* lookup; };
const TagInfo kTags[40] = {
    {"CC", "Coord Conjuncn", "Coord Conjuncn"}, {"CD", "Cardinal number", "Cardinal number"},
    {"DT", "Determiner", "Determiner"}, {"EX", "Existential there", "Existential there"},
    {"FW", "Foreign Word", "Foreign Word"}, {"IN", "Preposition", "Preposition"},
    {"JJ", "Adjective", "Adjective"}, {"JJR", "Adj. comparative", "Adj. comparative"},
    {"JJS", "Adj. superlative", "Adj. superlative"}, {"LS", "List item", "List item"},
    {"MD", "Modal", "Modal"}, {"NN", "Noun", "Noun"}, {"NNP", "Proper noun", "Proper noun"},
    {"NNPS", "Proper noun, plural", "Proper noun plural"}, {"NNS", "Noun, plural", "Noun plural"},
    {"POS", "Possessive ending", "Possessive ending"}, {"PDT", "Predeterminer", "Predeterminer"},
    {"PP$", "Possessive pronoun", "Possessive pronoun"}, {"PRP", "Personal pronoun", "Personal pronoun"},
    {"RB", "Adverb", "Adverb"}, {"RBR", "Adverb, comparative", "Adverb comparative"},
    {"RBS", "Adverb, superlative", "Adverb superlative"}, {"RP", "Particle", "Particle"},
    {"SYM", "Symbol", "Symbol"}, {"TO", "to", "to"}, {"UH", "Interjection", "Interjection"},
    {"URL", "url", "url"}, {"VB", "Verb", "Verb"}, {"VBD", "Verb, past tense", "Verb past tense"},
    {"VBG", "Verb, gerund", "Verb gerund"}, {"VBN", "Verb, past part", "Verb past part"},
    {"VBP", "Verb, present", "Verb present"}, {"VBZ", "Verb, present", "Verb present"},
    {"WDT", "Wh-determiner", "Wh-determiner"}, {"WP", "Pronoun", "Pronoun"},
    {"WP$", "Possessive-Wh", "Possessive-Wh"}, {"WRB", "Wh-adverb", "Wh-adverb"},
    {"CMM", "Comma", "Comma"}, {"CNT", "Contraction", "Contraction"}, {"UNC", "Uncountable", "Uncountable"},
};

using Rule = const char* const[2];
#define RULES(name, ...) const char* const name[][2] = {__VA_ARGS__}

// Base forms by the last letter of an unknown word.
RULES(kSuffixD, {"tted", "t"}, {"gged", "g"}, {"pped", "p"}, {"dded", "d"}, {"lled", "l"}, {"bbed", "b"},
      {"nned", "n"}, {"ied", "y"}, {"med", ""}, {"red", ""}, {"ed", ""}, {"ed", "y"}, {"ed", "e"}, {"d", ""});
RULES(kSuffixG, {"ying", "e"}, {"ging", ""}, {"pping", "p"}, {"rring", "r"}, {"ing", "e"}, {"ing", ""});
RULES(kSuffixY, {"cally", "c"}, {"ily", "y"}, {"ally", "al"}, {"ally", ""}, {"ly", ""});
RULES(kSuffixS, {"es", ""}, {"ies", "y"}, {"s", ""});
RULES(kSuffixT, {"hiest", "hy"}, {"est", ""}, {"gest", ""}, {"iest", "y"});
RULES(kSuffixR, {"gger", "g"}, {"hier", "hy"});

// Base forms by tag.
RULES(kTagPast, {"tted", "t"}, {"nned", "n"}, {"gged", "g"}, {"pped", "p"}, {"dded", "d"}, {"lled", "l"},
      {"bbed", "b"}, {"ied", "y"}, {"red", ""}, {"ed", ""}, {"ed", "y"}, {"ed", "e"}, {"d", ""}, {"med", ""});
RULES(kTagVBG, {"pping", "p"}, {"rring", "r"}, {"bbing", "b"}, {"tting", "t"}, {"mming", "m"}, {"ying", "e"},
      {"ging", ""}, {"ing", "e"}, {"ing", ""});
RULES(kTagVBZ, {"ies", "y"}, {"es", ""}, {"s", ""});
RULES(kTagNNS, {"ses", "sis"}, {"oes", "o"}, {"ies", "y"}, {"ves", "fe"}, {"ves", "f"}, {"es", "e"}, {"es", ""},
      {"s", ""});
RULES(kTagNNSn, {"men", "man"});
RULES(kTagRB, {"cally", "c"}, {"ily", "y"}, {"ally", "al"}, {"ally", ""}, {"ly", "le"}, {"ly", ""});
// "er" -> "y" comes last: tried earlier it turns taller into tally and harder
// into hardy whenever those words are known.
RULES(kTagComparative, {"ier", "y"}, {"dder", "d"}, {"ger", ""}, {"hier", "hy"}, {"ler", "le"}, {"er", "e"},
      {"er", ""}, {"er", "y"});
RULES(kTagJJ, {"ied", "y"}, {"mmed", "m"}, {"ed", ""});
RULES(kTagNN, {"ves", "f"});
RULES(kTagSuperlative, {"gest", ""}, {"hiest", "hy"}, {"iest", "y"}, {"est", ""}, {"est", "e"});

// Inflections.
RULES(kAdverb, {"ble", "bly"}, {"ue", "uly"}, {"y", "ily"}, {"e", "ely"}, {"", "ly"}, {"", "edly"}, {"ous", "osly"},
      {"ful", "fully"});
RULES(kPlural, {"", "s"}, {"ax", "axes"}, {"us", "uses"}, {"us", "i"}, {"sis", "ses"}, {"fe", "ves"}, {"f", "ves"},
      {"ve", "s"}, {"qu", "ies"}, {"ch", "es"}, {"ss", "es"}, {"sh", "es"}, {"ix", "ices"}, {"ex", "ices"},
      {"y", "ies"}, {"", "es"});
#undef RULES

template <size_t N> constexpr size_t Count(const char* const (&)[N][2]) { return N; }

const char* const kNonMannerLy[] = {
    "only", "costly", "currently", "elderly", "costly", "daily", "deadly", "lately", "likely", "luckily",
    "presumably", "unfortunately", "unlikely", "usually", "chilly", "weekly", "monthly", "yearly",
};

std::string TrimTrailingCommas(std::string s)
{
    s = lang::TrimRight(s);
    while (!s.empty() && s.back() == ',') s.pop_back();
    return s;
}
} // namespace

// ---- tag helpers -----------------------------------------------------------

std::string GetPosTagDescription(int tag)
{
    return (tag >= 10 && tag <= 49) ? kTags[tag - 10].description : std::string();
}

int GetPosTagIdByDescription(const std::string& text)
{
    const std::string upper = tw::cp::upper8(text);
    for (int i = 0; i < 40; ++i)
        if (upper == kTags[i].tag) return 10 + i;
    const std::string lower = lower8(text);
    for (int i = 0; i < 40; ++i)
        if (EqualsNoCase(lower, kTags[i].lookup)) return 10 + i;
    return 0;
}

int GetWordGroupOfTag(int tag)
{
    if (tag >= 16 && tag <= 18) return 16;
    if (tag >= 29 && tag <= 31) return 29;
    if (tag >= 37 && tag <= 42) return 37;
    if ((tag >= 21 && tag <= 24) || tag == 27 || tag == 28 || tag == 49) return 21;
    if (tag >= 100 && tag <= 104) return tag;
    return 0;
}

std::string GetGroupAbbreviationOfTag(int tag)
{
    switch (GetWordGroupOfTag(tag)) {
    case 16: return "JJ";
    case 29: return "RB";
    case 37: return "VB";
    case 21: return "NN";
    case 100: return "SY";
    case 101: return "AN";
    case 102: return "FT";
    case 103: return "NT";
    case 104: return "IM";
    default: return "OT";
    }
}

int IsMannerLyAdverb(const std::string& word)
{
    if (word.size() < 3 || !EndsWith(word, "ly")) return 0;
    const std::string w = lower8(word);
    for (const char* s : kNonMannerLy)
        if (w == s) return 0;
    return 1;
}

// ---- lexicon ---------------------------------------------------------------

CPosLexicon::CPosLexicon(bool loadDataFiles) : m_VerbTable(loadDataFiles), m_Autocorrect(loadDataFiles) {}

int CPosLexicon::Load(const QString& path)
{
    lang::FileBytes bytes;
    if (!bytes.Read(path)) return 0;
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    CWordStore fresh;
    QString nameVersion;
    try {
        tw::ArchiveReader ar(bytes.View());
        if (ar.readI32() != 0xD1C1) return 0;
        if (!fresh.Read(ar, path.mid(slash + 1))) return 0;
        ar.readString();                 // description
        nameVersion = ar.readString();
        ar.readU8();
    } catch (const tw::ArchiveError&) {
        lang::ReportError(QStringLiteral("Dictionary file corrupted: \r\n") + path);
        return 0;
    }
    {
        std::unique_lock gate(m_loadGate);
        m_Words.Swap(fresh);
        ++m_generation;
    }
    const int bar = nameVersion.indexOf(QLatin1Char('|'));
    if (bar >= 0) m_strVersion = nameVersion.mid(bar + 1);
    return 1;
}

int CPosLexicon::ContainsWord(const std::string& word) const { return Known(word) ? 1 : 0; }

std::string CPosLexicon::ReplaceSuffixIfKnown(const std::string& word, const std::string& suffix,
                                              const std::string& replacement) const
{
    const std::string candidate = ReplaceSuffixCopy(word, suffix, replacement);
    return (!candidate.empty() && Known(candidate)) ? candidate : std::string();
}

bool CPosLexicon::HasGroup(const std::string& word, int group, int otherGroup) const
{
    const DictionaryEntry* e = m_Words.Lookup(word);
    if (!e) return false;
    const uint32_t n = std::min<uint32_t>(e->flags, 5);
    for (uint32_t i = 0; i < n; ++i) {
        const int g = GetWordGroupOfTag(e->tags[i]);
        if (g == group || g == otherGroup) return true;
    }
    return false;
}

std::string CPosLexicon::FirstKnown(const std::string& word, const char* const (*rules)[2], size_t n, int group,
                                    int otherGroup) const
{
    // The lexicon knows many short words of other classes (us, ti, bas): a
    // candidate of the class the form belongs to is taken first, so that used
    // gives use and tired tire; the plain rule order decides when none is.
    if (group > 0)
        for (size_t i = 0; i < n; ++i) {
            std::string r = ReplaceSuffixIfKnown(word, rules[i][0], rules[i][1]);
            if (!r.empty() && HasGroup(r, group, otherGroup)) return r;
        }
    for (size_t i = 0; i < n; ++i) {
        std::string r = ReplaceSuffixIfKnown(word, rules[i][0], rules[i][1]);
        if (!r.empty()) return r;
    }
    return {};
}

namespace {
void CopyEntry(const DictionaryEntry* e, int& value, int& tagCount, uint8_t tags[5])
{
    std::memcpy(tags, e->tags, 5);
    tagCount = int(e->flags);
    value = e->value;
}

void Clear(int& value, int& tagCount, uint8_t tags[5])
{
    std::memset(tags, 0, 5);
    tagCount = 0;
    value = 0;
}

void SwapGerund(const std::string& word, uint8_t tags[5])
{
    if (!EndsWith(word, "ing")) return;
    for (int i = 1; i <= 3; ++i)
        if (tags[i] == 39) {
            tags[i] = tags[0];
            tags[0] = 39;
            return;
        }
}
} // namespace

int CPosLexicon::GetTags(const std::string& word, int, int& value, int& tagCount, uint8_t tags[5]) const
{
    const DictionaryEntry* e = m_Words.Lookup(word);
    if (!e) {
        Clear(value, tagCount, tags);
        return 0;
    }
    CopyEntry(e, value, tagCount, tags);
    SwapGerund(word, tags);
    if (tags[0] == 21 && EndsWith(word, "s")) tags[0] = 24;
    return 1;
}

int CPosLexicon::GetTagsWithFallback(std::string word, int previousTag, int& value, int& tagCount, uint8_t tags[5]) const
{
    const DictionaryEntry* e = m_Words.Lookup(word);
    bool possessive = false;
    if (!e) {
        const std::string w = ReplaceSuffixCopy(word, "'s", "");
        if (!w.empty()) {
            word = w;
            possessive = true;
            e = m_Words.Lookup(word);
        }
    }
    if (!e) {
        const std::string b = GetBaseFormBySuffix(word);
        if (!b.empty()) {
            word = b;
            e = m_Words.Lookup(word);
        }
    }
    if (!e) {
        Clear(value, tagCount, tags);
        return 0;
    }
    CopyEntry(e, value, tagCount, tags);
    if (previousTag == 12 && (tags[0] == 37 || tags[0] == 38 || tags[0] == 41)) tags[0] = 21;
    SwapGerund(word, tags);
    const int t = tags[0];
    if (t >= 21 && t <= 24 && previousTag == 20) tags[0] = 37;
    else if (t == 21 && EndsWith(word, "s")) tags[0] = 24;
    else if (t == 22 && possessive) tags[1] = 25;
    return 1;
}

int CPosLexicon::GetWordGroup(const std::string& word) const
{
    const DictionaryEntry* e = m_Words.Lookup(word);
    return (e && e->flags > 0) ? GetWordGroupOfTag(e->tags[0]) : 0;
}

int CPosLexicon::GetTopTags(const std::string& word, int& second, int& third) const
{
    second = third = 0;
    const DictionaryEntry* e = m_Words.Lookup(word);
    if (!e || e->flags == 0) return 0;
    second = e->tags[1];
    if (e->flags >= 2) third = e->tags[2];
    return e->tags[0];
}

int CPosLexicon::GetTagAndUncountable(const std::string& word, int& uncountable) const
{
    uncountable = 0;
    const DictionaryEntry* e = m_Words.Lookup(word);
    if (!e || e->flags == 0) return 0;
    const uint32_t n = std::min<uint32_t>(e->flags, 5);
    for (uint32_t i = 0; i < n; ++i)
        if (e->tags[i] == 49) uncountable = 49;
    return e->tags[0];
}

std::string CPosLexicon::GetGroupAbbreviation(const std::string& word) const
{
    const DictionaryEntry* e = m_Words.Lookup(word);
    if (!e || e->flags == 0) return {};
    return GetGroupAbbreviationOfTag(e->tags[0]);
}

std::string CPosLexicon::DescribeWordTags(std::string word, int& firstTag) const
{
    const DictionaryEntry* e = m_Words.Lookup(word);
    bool possessive = false;
    if (!e && word.size() > 1) {
        if (tw::cp::isUpper8(static_cast<unsigned char>(word[0]))) {
            word = lower8(word);
            e = m_Words.Lookup(word);
        }
        if (!e && ReplaceSuffix(word, "n't", "")) e = m_Words.Lookup(word);
        if (!e && ReplaceSuffix(word, "'s", "")) {
            e = m_Words.Lookup(word);
            possessive = e != nullptr;
        }
        if (!e && ReplaceSuffix(word, "s'", "s")) {
            e = m_Words.Lookup(word);
            possessive = e != nullptr;
        }
    }
    std::string text;
    if (e) {
        const uint32_t n = std::min<uint32_t>(e->flags, 5);
        for (uint32_t i = 0; i < n; ++i) text += GetPosTagDescription(e->tags[i]) + ", ";
        firstTag = e->tags[0];
        if (possessive) text += "Possessive";
    }
    return TrimTrailingCommas(text);
}

namespace {

bool IsVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// A stem of one syllable that ends in one vowel and one consonant (stop, dad,
// won): English doubles that consonant before "ed" and "ing" (stopped,
// dadding), so the stem plus the ending alone (woned, dading) is a slip.
// Final w, x, y and h never double (snowed, boxed, played, oohed).
bool DoublesLastConsonant(const std::string& stem)
{
    const size_t n = stem.size();
    if (n < 2)
        return false;
    const char last = stem[n - 1];
    if (last < 'a' || last > 'z' || IsVowel(last) || last == 'w' || last == 'x' || last == 'y' || last == 'h')
        return false;
    if (!IsVowel(stem[n - 2]))
        return false;
    for (size_t i = 0; i + 2 < n; ++i)   // another vowel before: two syllables or a long vowel (visit, rain)
        if (IsVowel(stem[i]))
            return false;
    return true;
}

// Whether a stem that ends in "e" keeps it before "ing": agreeing, dyeing,
// canoeing, being.
bool KeepsEBeforeIng(const std::string& stem)
{
    return stem.size() <= 2 || EndsWith(stem, "ee") || EndsWith(stem, "ye") || EndsWith(stem, "oe");
}

// Stems whose "e" may stay or go before "ing": cueing and cuing, glueing,
// queueing, bingeing and binging. A longer stem in "ue" drops it: arguing,
// continuing (argueing is a slip).
bool MayKeepEBeforeIng(const std::string& stem)
{
    if (EndsWith(stem, "inge") || EndsWith(stem, "queue"))
        return true;
    return EndsWith(stem, "ue") && std::none_of(stem.begin(), stem.end() - 2, IsVowel);
}

// A stem ending in a consonant and "y" (carry, baby): English turns the "y"
// into "i" before "ed" and "es" (carried, babies), and keeps it only after a
// vowel (played, days).
bool EndsConsonantY(const std::string& stem)
{
    const size_t n = stem.size();
    return n >= 2 && stem[n - 1] == 'y' && !IsVowel(stem[n - 2]);
}

// A stem that takes "es" for its plural or third person: church, box, bus, buzz, wish.
bool TakesEs(const std::string& stem)
{
    return EndsWith(stem, "s") || EndsWith(stem, "x") || EndsWith(stem, "z") || EndsWith(stem, "ch")
           || EndsWith(stem, "sh");
}

// An adjective in "ue" after a consonant, which drops the "e" before "ly"
// (true: truly, due: duly); not one whose "u" is silent (vague, unique).
bool DropsUeE(const std::string& adjective)
{
    const size_t n = adjective.size();
    return n >= 3 && EndsWith(adjective, "ue") && !IsVowel(adjective[n - 3]) && adjective[n - 3] != 'g'
           && adjective[n - 3] != 'q';
}

// Whether the entry holds the tag among the tags in use.
bool HasTag(const DictionaryEntry* e, int tag)
{
    if (!e)
        return false;
    const uint32_t n = std::min<uint32_t>(e->flags, 5);
    return std::find(e->tags, e->tags + n, uint8_t(tag)) != e->tags + n;
}

// A tag of an inflected form that takes no ending of its own: a plural, a
// past, a participle or a third person. (A gerund is a noun as well, which
// takes "s": feelings, sighings; a compared word may be one too: betters.)
bool IsInflectedTag(int tag)
{
    return tag == 23 || tag == 24 || tag == 38 || tag == 40 || tag == 42;
}

} // namespace

// The spelling test's last step for a word the lexicon does not list: a known
// word with "ed", "ing", "s" or "ly", spelt as English spells that ending on
// that stem.
bool CPosLexicon::KnownByEnding(const std::string& word) const
{
    if (word.empty())
        return false;
    switch (word.back()) {
    case 'd': {
        if (!EndsWith(word, "ed") || word.size() < 4)
            return false;
        const std::string stem = word.substr(0, word.size() - 2);
        // A stem in "y" after a consonant takes "ied": sallied, reapplied (carryed is a slip).
        if (EndsWith(word, "ied") && stem.size() >= 2 && EndsConsonantY(stem.substr(0, stem.size() - 1) + "y")
            && Known(stem.substr(0, stem.size() - 1) + "y"))
            return TakesEd(stem.substr(0, stem.size() - 1) + "y");
        // A stem ending in "e" takes "d" alone: hoped, agreed, freed (hopeed is a slip).
        if (const std::string e = word.substr(0, word.size() - 1); Known(e))
            return TakesEd(e) && !SlipOnShorterWord(e, stem);
        if (stem.back() == 'e' || EndsConsonantY(stem))
            return false;
        if (Known(stem))   // needed, walked; not woned, regreted
            return !DoublesLastConsonant(stem) && !SpeltOtherwiseBeforeEnding(stem) && TakesEd(stem);
        // The doubled consonant of a short stem: stopped.
        const std::string single = stem.substr(0, stem.size() - 1);
        return stem.size() >= 3 && stem[stem.size() - 1] == stem[stem.size() - 2] && DoublesLastConsonant(single)
               && Known(single) && TakesEd(single);
    }
    case 'g': {
        if (!EndsWith(word, "ing") || word.size() < 5)
            return false;
        const std::string stem = word.substr(0, word.size() - 3);
        if (TakesVerbEnding(stem)) {
            if (stem.back() == 'e' ? KeepsEBeforeIng(stem) || MayKeepEBeforeIng(stem)
                                   : !DoublesLastConsonant(stem) && !SpeltOtherwiseBeforeEnding(stem))
                return true;   // walking, dyeing; not hopeing, dading, forgeting
        }
        // A dropped "e": hoping, moving; "ie" becomes "y": dying, lying.
        if (stem.back() != 'e' && TakesVerbEnding(stem + 'e') && !KeepsEBeforeIng(stem + 'e')
            && !SlipOnShorterWord(stem + 'e', stem))
            return true;
        if (EndsWith(stem, "y") && TakesVerbEnding(stem.substr(0, stem.size() - 1) + "ie"))
            return true;
        const std::string single = stem.substr(0, stem.size() - 1);
        return stem.size() >= 3 && stem[stem.size() - 1] == stem[stem.size() - 2] && DoublesLastConsonant(single)
               && TakesVerbEnding(single);
    }
    case 's': {
        if (word.size() < 2)
            return false;
        const std::string stem = word.substr(0, word.size() - 1);
        // "ies" for a stem in "y" after a consonant (sallies), "es" for one
        // ending in s, x, z, ch or sh (reapproaches); the plain "s" for
        // neither (babys, boxs are slips). A stem in "ch" said as k takes
        // the plain "s" (conchs, stomachs), but not one whose "ches" the
        // lexicon lists (beachs, batchs). No "s" on a form that is itself
        // inflected (wents, mens).
        if (EndsWith(word, "ies")) {
            const std::string y = word.substr(0, word.size() - 3) + "y";
            if (EndsConsonantY(y) && Known(y))
                return true;
        }
        if (EndsWith(word, "es") && TakesEs(word.substr(0, word.size() - 2)) && Known(word.substr(0, word.size() - 2)))
            return true;
        return Known(stem) && !EndsConsonantY(stem) && !OnlyInflected(stem)
               && (!TakesEs(stem) || (EndsWith(stem, "ch") && !Known(stem + "es")));
    }
    case 'y':
        return KnownLyForm(word);
    default:
        return false;
    }
}

// Whether the lexicon reads the word only as inflected forms (went, taught,
// men): English puts no ending of its own on such a form.
bool CPosLexicon::OnlyInflected(const std::string& word) const
{
    const DictionaryEntry* e = m_Words.Lookup(word);
    if (!e)
        return false;
    const uint32_t n = std::min<uint32_t>(e->flags, 5);
    for (uint32_t i = 0; i < n; ++i)
        if (!IsInflectedTag(e->tags[i]))
            return false;
    return n > 0;
}

// Whether the verb table records the word as an irregular form of another
// word (went, taught, men, better).
bool CPosLexicon::IsIrregularForm(const std::string& word) const
{
    const std::string lower = lower8(word);
    const std::string base = m_VerbTable.GetEntryText(lower);
    return !base.empty() && base != lower;
}

// Whether a word made of the stem ending in "e" and an ending ("caped",
// "caping") is rather a slip on the shorter known word, which takes that
// ending otherwise: baned for banned, claded for clad. The stem in "e" must
// then be a verb of its own (a coned cone).
bool CPosLexicon::SlipOnShorterWord(const std::string& withE, const std::string& shorter) const
{
    const DictionaryEntry* e = m_Words.Lookup(withE);
    if (HasTag(e, 37) || HasTag(e, 41) || !Known(shorter))
        return false;
    return IsIrregularForm(shorter) || SpeltOtherwiseBeforeEnding(shorter);
}

// Whether English builds the known word stem into forms in "ed" and "ing": a
// verb read as a base (not a past or participle: taughted, wenting are slips,
// and so is lefted beside the adjective left, and oversawed whatever tags
// oversaw has), or a word that is no verb and not first an adjective (bearded
// and hooded come from nouns; safed is a slip, and so is overlied on the
// adverb overly).
bool CPosLexicon::TakesVerbEnding(const std::string& stem) const
{
    const DictionaryEntry* e = m_Words.Lookup(stem);
    if (!e || OnlyInflected(stem) || IsIrregularForm(stem))
        return false;
    const uint32_t n = std::min<uint32_t>(e->flags, 5);
    bool verb = false, base = false;
    for (uint32_t i = 0; i < n; ++i) {
        verb = verb || GetWordGroupOfTag(e->tags[i]) == 37;
        base = base || e->tags[i] == 37 || e->tags[i] == 41;
    }
    if (verb)
        return base;
    return n == 0 || (GetWordGroupOfTag(e->tags[0]) != 16 && GetWordGroupOfTag(e->tags[0]) != 29);
}

// Whether the lexicon lists a form in "ed" or "ing" of the stem that ends it
// otherwise: its last consonant doubled (forgetting, regretted: forgeting and
// regreted are slips, whatever the stem's syllables) or its "c" made "ck"
// (panicked: paniced is a slip).
bool CPosLexicon::SpeltOtherwiseBeforeEnding(const std::string& stem) const
{
    const size_t n = stem.size();
    if (n < 2)
        return false;
    const char last = stem[n - 1];
    if (last == 'c')
        return Known(stem + "ked") || Known(stem + "king");
    if (last < 'a' || last > 'z' || IsVowel(last) || last == 'w' || last == 'x' || last == 'y' || last == 'h'
        || !IsVowel(stem[n - 2]))
        return false;
    const std::string doubled = stem + last;
    return Known(doubled + "ed") || Known(doubled + "ing");
}

// Whether English builds the known word stem into a form in "ed" that the
// lexicon does not list itself (see TakesVerbEnding). Not a verb the verb
// table gives another past, whatever that past looks like: the word itself
// (cut, spread: cutted and spreaded are slips), another word (went, thought,
// bled: goed, thinked, bleeded) or the same with "t" (meant: meaned). A regular past that
// lives beside such a past (misspelled beside misspelt, burned beside burnt)
// is listed by the lexicon itself.
bool CPosLexicon::TakesEd(const std::string& stem) const
{
    if (!TakesVerbEnding(stem))
        return false;
    // A regular past of the stem: walked, hoped, stopped, carried, panicked
    // (a stem in "ed" is no past of itself: shed).
    const auto regular = [&stem](const std::string& form) {
        const size_t n = stem.size();
        if (form == stem + "ed" || form == stem + stem.back() + "ed" || (stem.back() == 'c' && form == stem + "ked"))
            return true;
        return (stem.back() == 'e' && form == stem + "d")
               || (EndsConsonantY(stem) && form == stem.substr(0, n - 1) + "ied");
    };
    const std::vector<std::string>& bases = m_VerbTable.baseForms;
    for (size_t i = 0; i < bases.size(); ++i)
        if (bases[i] == stem)
            return regular(m_VerbTable.pastForms[i]) || regular(m_VerbTable.thirdForms[i]);
    return true;
}

// Whether English puts "ly" on the known word base: an adjective (quick), a
// participle (marked, knowing) or a noun that is no verb (friend, week); not
// a verb (runly), an adverb (soonly) or an inflected form (betterly).
bool CPosLexicon::TakesLy(const std::string& base) const
{
    const DictionaryEntry* e = m_Words.Lookup(base);
    if (!e)
        return false;
    if (e->flags == 0 || HasTag(e, 16) || HasTag(e, 39) || HasTag(e, 40))
        return true;
    return (HasTag(e, 21) || HasTag(e, 49)) && !HasTag(e, 37) && !HasTag(e, 41);
}

// A word in "ly" the lexicon does not list, spelt as English builds it on a
// known base: an adjective's "y" after a consonant becomes "ily" (angrily;
// the plain "ly" only on a word of one syllable: shyly, dryly), its "le"
// after a consonant becomes "ly" (ably, gently), its "ll" takes "y" (fully),
// its "ic" takes "ally" (basically), its "ue" after a consonant drops the
// "e" (truly, duly; vaguely and uniquely say no "u"); any other base takes
// "ly" as it stands (quickly, solely, friendly), unless the lexicon lists its
// adverb without the "e" (wholly: wholely is a slip).
bool CPosLexicon::KnownLyForm(const std::string& word) const
{
    if (word.size() < 4 || !EndsWith(word, "ly"))
        return false;
    const std::string stem = word.substr(0, word.size() - 2);
    const size_t n = stem.size();
    const auto adjective = [this](const std::string& b) { return HasTag(m_Words.Lookup(b), 16); };
    if (EndsWith(word, "ily")) {
        const std::string y = stem.substr(0, n - 1) + "y";
        if (EndsConsonantY(y) && adjective(y))
            return true;
    }
    if ((EndsWith(word, "ically") && adjective(word.substr(0, word.size() - 4)))
        || (EndsWith(word, "lly") && EndsWith(stem, "l") && adjective(stem + "l"))
        || (!IsVowel(stem.back()) && adjective(stem + "le")) || (DropsUeE(stem + "e") && adjective(stem + "e")))
        return true;
    if (!Known(stem) || !TakesLy(stem))
        return false;
    if (EndsConsonantY(stem))
        return std::none_of(stem.begin(), stem.end() - 1, IsVowel);
    if ((EndsWith(stem, "le") && n >= 3 && !IsVowel(stem[n - 3])) || (EndsWith(stem, "ue") && DropsUeE(stem))
        || EndsWith(stem, "ll") || EndsWith(stem, "ic"))
        return false;   // ablely, truely, fullly, basicly
    return !(stem.back() == 'e' && Known(stem.substr(0, n - 1) + "ly"));
}

int CPosLexicon::IsKnownWord(std::string word) const
{
    if (word == "\r\n" || word == "\n") return 1;
    // A contraction the lexicon lists whole ("shan't", "won't") is known as it
    // stands, also capitalised ("Hallowe'en").
    if (Known(word) || Known(lower8(word))) return 1;
    StripContraction(word);
    if (Known(word)) return 1;
    const std::string lower = lower8(word);
    if (lower != word) {
        if (Known(lower)) return 1;
        // A name in capitals ("ELINOR" in a heading) is known by its capitalised form.
        if (word.size() > 1 && tw::cp::upper8(word) == word) {
            std::string capitalised = lower;
            capitalised[0] = word[0];
            return Known(capitalised) ? 1 : 0;
        }
        return 0;
    }
    if (std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }))
        return 1;
    // A word the misspelling table lists is a slip, however well it is built
    // of a known word and an ending (occured, begining, truely).
    if (m_Autocorrect.ListsMisspelling(word))
        return 0;
    return KnownByEnding(word) ? 1 : 0;
}


std::string CPosLexicon::StripSimpleSuffix(const std::string& word) const
{
    if (word.empty()) return {};
    switch (word.back()) {
    case 'd': return ReplaceSuffixIfKnown(word, "ed", "");
    case 'g': return ReplaceSuffixIfKnown(word, "ing", "");
    case 'y': return ReplaceSuffixIfKnown(word, "ly", "");
    case 's': return ReplaceSuffixIfKnown(word, "s", "");
    default: return {};
    }
}

// ---- base forms ------------------------------------------------------------

std::string CPosLexicon::GetBaseFormBySuffix(const std::string& word) const
{
    if (word.empty()) return {};
    switch (word.back()) {
    case 'd': return FirstKnown(word, kSuffixD, Count(kSuffixD));
    case 'g': return FirstKnown(word, kSuffixG, Count(kSuffixG));
    case 'y': return FirstKnown(word, kSuffixY, Count(kSuffixY));
    case 's': return FirstKnown(word, kSuffixS, Count(kSuffixS));
    case 't': return FirstKnown(word, kSuffixT, Count(kSuffixT));
    case 'r': return FirstKnown(word, kSuffixR, Count(kSuffixR));
    default: return {};
    }
}

// Irregular plurals, comparisons and -ing forms (mice, children, better, worst,
// lying) are kept in the verb table's map of inflected forms too; the base must
// be a known word.
std::string CPosLexicon::IrregularBase(const std::string& word) const
{
    std::string base = m_VerbTable.GetEntryText(lower8(word));
    return !base.empty() && Known(base) ? base : std::string();
}

std::string CPosLexicon::GetBaseFormByTag(const std::string& word, int tag) const
{
    if (tag < 10 || word.empty()) return {};
    const char last = word.back();
    switch (tag) {
    case 38:
    case 40: {
        std::string base = m_VerbTable.GetEntryText(lower8(word));
        if (!base.empty()) return base;
        return last == 'd' ? FirstKnown(word, kTagPast, Count(kTagPast), 37) : std::string();
    }
    case 39:
        // Recorded forms first: lying is lie, not the le that "ying" -> "e" makes.
        if (const std::string irregular = IrregularBase(word); !irregular.empty()) return irregular;
        return last == 'g' ? FirstKnown(word, kTagVBG, Count(kTagVBG), 37) : std::string();
    case 42:
        if (word == "does") return "do";
        if (word == "has") return "have";
        return last == 's' ? FirstKnown(word, kTagVBZ, Count(kTagVBZ), 37) : std::string();
    case 24: {
        if (const std::string irregular = IrregularBase(word); !irregular.empty()) return irregular;
        if (last == 's') {
            std::string r = FirstKnown(word, kTagNNS, Count(kTagNNS), 21);
            if (!r.empty()) return r;
        }
        return last == 'n' ? FirstKnown(word, kTagNNSn, Count(kTagNNSn), 21) : std::string();
    }
    case 29: return last == 'y' ? FirstKnown(word, kTagRB, Count(kTagRB), 16) : std::string();
    case 17:
    case 30:
        if (const std::string irregular = IrregularBase(word); !irregular.empty()) return irregular;
        return last == 'r' ? FirstKnown(word, kTagComparative, Count(kTagComparative), 16, 29) : std::string();
    case 16: return last == 'd' ? FirstKnown(word, kTagJJ, Count(kTagJJ)) : std::string();
    case 21: return last == 's' ? FirstKnown(word, kTagNN, Count(kTagNN), 21) : std::string();
    case 18:
    case 31:
        if (const std::string irregular = IrregularBase(word); !irregular.empty()) return irregular;
        return last == 't' ? FirstKnown(word, kTagSuperlative, Count(kTagSuperlative), 16, 29) : std::string();
    default: return {};
    }
}

std::string CPosLexicon::GetBaseForm(std::string word) const
{
    if (word.size() < 3) return word;
    while (!word.empty() && word.back() == '\'') word.pop_back();
    const DictionaryEntry* e = m_Words.Lookup(word);
    if (!e) {
        bool found = false;
        const std::string stem = ReplaceSuffixCopy(word, "'s", "");
        if (!stem.empty()) {
            word = stem;
            found = Known(word);
        }
        if (!found && !word.empty()) {
            const unsigned char c = static_cast<unsigned char>(word[0]);
            if (tw::cp::toUpper8(c) == c) {
                word = lower8(word);
                found = Known(word);
            }
        }
        const size_t dash = word.find('-');
        if (dash != std::string::npos && dash >= 3) {
            word.erase(std::remove(word.begin(), word.end(), '-'), word.end());
            found = Known(word);
        }
        if (found) {
            e = m_Words.Lookup(word);
        } else {
            std::string b = GetBaseFormBySuffix(word);
            if (!b.empty()) return b;
            b = ReplaceSuffixIfKnown(word, "er", "");
            if (!b.empty()) return b;
            b = ReplaceSuffixIfKnown(word, "n't", "");
            if (!b.empty()) {
                const std::string v = m_VerbTable.GetEntryText(b);
                return v.empty() ? b : v;
            }
            return {};
        }
    }
    if (e->tags[0] != 22 && e->tags[0] != 23) word = lower8(word);
    const size_t dash = word.find('-');
    if (dash != std::string::npos && dash >= 3) {
        word.erase(std::remove(word.begin(), word.end(), '-'), word.end());
        return word;
    }
    for (int i = 0; i < 5; ++i) {
        std::string b = GetBaseFormByTag(word, e->tags[i]);
        if (!b.empty()) return b;
        // Read as a base verb before any inflected reading (feed, shed, seed):
        // the word is its own base, not fe, shy or se, unless the verb table
        // records one for it (are is be).
        if (e->tags[i] == 37 || e->tags[i] == 41) {
            const std::string recorded = IrregularBase(word);
            return recorded.empty() ? word : recorded;
        }
    }
    return word;
}

// ---- inflections -----------------------------------------------------------

std::string CPosLexicon::MakeAdverb(const std::string& adjective) const
{
    std::string r = FirstKnown(adjective, kAdverb, Count(kAdverb));
    return r.empty() ? adjective : r;
}

std::string CPosLexicon::PickKnownForm(const std::string& base, const std::vector<std::string>& candidates,
                                       int group) const
{
    // The lexicon also knows misspellings and unrelated words (begining, knifes):
    // a form of the right word group (-1: none) that the verb table records for
    // this very base wins over them.
    const std::string lowerBase = lower8(base);
    for (const auto& c : candidates)
        if (!c.empty() && HasGroup(c, group, -1) && m_VerbTable.GetEntryText(c) == lowerBase) return c;
    for (const auto& c : candidates)
        if (!c.empty() && Known(c)) return c;
    return {};
}

std::string CPosLexicon::MakePlural(const std::string& noun) const
{
    static const char* const irregular[][2] = {{"mouse", "mice"}, {"foot", "feet"}, {"tooth", "teeth"},
                                               {"man", "men"}, {"woman", "women"}, {"child", "children"}};
    for (const auto& p : irregular)
        if (noun == p[0]) return p[1];
    std::vector<std::string> candidates;
    for (const auto& rule : kPlural) candidates.push_back(ReplaceSuffixCopy(noun, rule[0], rule[1]));
    // Recorded forms count only for a word read first as a noun: has is recorded
    // for have, but as its verb form.
    std::string r = PickKnownForm(noun, candidates, GetWordGroup(noun) == 21 ? 21 : -1);
    return r.empty() ? noun : r;
}

std::string CPosLexicon::MakePastForm(std::string verb) const
{
    if (EndsWith(verb, "ing")) {
        // A word whose base form is unknown is kept rather than lost.
        std::string base = GetBaseForm(verb);
        if (!base.empty()) verb = base;
    }
    std::vector<std::string> candidates{m_VerbTable.GetPastForm(verb)};
    for (auto& c : CVerbTable::RegularPastCandidates(lower8(verb))) candidates.push_back(std::move(c));
    if (std::string r = PickKnownForm(verb, candidates, 37); !r.empty()) return r;
    if (Known(verb + "ed")) return verb + "ed";
    std::string r = ReplaceSuffixIfKnown(verb, "g", "gged");
    if (!r.empty()) return r;
    return verb;
}

std::string CPosLexicon::MakeIngForm(std::string verb) const
{
    if (EndsWithEd(verb)) {
        std::string base = GetBaseForm(verb);
        if (!base.empty()) verb = base;
    }
    // A verb that itself ends in "ing" (sing, bring) has a form of its own.
    if (verb.size() > 3 && EndsWith(verb, "ing") && Known(verb + "ing")) return verb + "ing";
    if (std::string r = PickKnownForm(verb, CVerbTable::IngCandidates(verb), 37); !r.empty()) return r;
    if (Known(verb + "ing")) return verb + "ing";
    return verb;
}

std::string CPosLexicon::MakeIngFormForLookup(std::string verb) const
{
    // The same sound spelling rules; only forms the lexicon knows are offered.
    return MakeIngForm(std::move(verb));
}

std::string CPosLexicon::GetSpellingSuggestions(const std::string& word, bool comma) const
{
    if (word.empty()) return {};
    const std::string corrected = m_Autocorrect.CorrectWord(word);
    std::string a = corrected != word ? corrected : std::string();
    // A correction is offered only when the lexicon knows every word of it.
    if (!a.empty()) {
        CWordList parts;
        parts.AddSpaceSeparated(a);
        for (const auto& p : parts.Words())
            if (!Known(p) && !Known(lower8(p))) {
                a.clear();
                break;
            }
    }
    const std::string w = lower8(word);
    const size_t n = w.size();
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz";
    CWordList result;
    if (!a.empty()) result.Add(a, 1);
    // No known word lies one edit away from a run of letters longer than any
    // word: its candidates are not made (each would be as long as the run).
    if (n > kLongestSpelledWord + 1) return comma ? result.JoinComma() : result.JoinLines();

    // The candidates in the order they are made, each with how likely it is
    // the meant word: how often the word occurs (the lexicon's count) times
    // how often its slip is made per candidate. Two letters swapped is a
    // common slip with few candidates; a replaced letter, with 25 candidates
    // at every place, the least likely one per candidate.
    constexpr int64_t kSwapped = 20, kAddedOrDropped = 2, kReplaced = 1;
    struct Candidate {
        std::string word;
        int64_t likelihood;
    };
    std::vector<Candidate> found;
    // Only the known candidates are kept: a handful, whatever the word.
    std::unordered_set<std::string> seen;
    const auto offer = [&](std::string c, int64_t slip) {
        if (c.empty() || c == a) return;
        const DictionaryEntry* e = m_Words.Lookup(c);
        if (e && seen.insert(c).second)
            found.push_back({std::move(c), (int64_t(std::max(e->value, 0)) + 1) * slip});
    };
    for (size_t i = 0; i < n; ++i)
        for (int l = 0; l < 26; ++l) offer(w.substr(0, i) + alphabet[l] + w.substr(i), kAddedOrDropped);
    for (int l = 0; l < 26; ++l) offer(w + alphabet[l], kAddedOrDropped);
    if (n > 1) {
        for (size_t j = 0; j < n; ++j) offer(w.substr(0, j) + w.substr(j + 1), kAddedOrDropped);
        for (size_t k = 0; k + 1 < n; ++k) {
            std::string t = w;
            std::swap(t[k], t[k + 1]);
            offer(t, kSwapped);
        }
    }
    for (size_t p = 0; p < n; ++p)
        for (int l = 0; l < 26; ++l) {
            std::string t = w;
            t[p] = alphabet[l];
            offer(t, kReplaced);
        }
    // Most likely first; equals keep the order they were made in.
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& x, const Candidate& y) { return x.likelihood > y.likelihood; });
    for (Candidate& c : found) result.Add(std::move(c.word), 1);
    return comma ? result.JoinComma() : result.JoinLines();
}
