/*
 * Turns English verbs into past and -ing forms and keeps a stored table of irregular ones. A past
 * form is looked up first in parallel vectors, where one index names one verb, and built by
 * spelling rules when no row matches. The rules return candidate spellings with the likeliest in
 * front, and the single-form functions take that front one. Loading fills a temporary table and
 * takes over its contents only after a complete read.
 */
#include "language/VerbTable.h"

#include "language/DataFiles.h"
#include "language/TextRules.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"

namespace {
bool IsVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// Ends in consonant, single vowel, consonant (not w, x or y): the case where
// English may double the last letter ("stop", "sit", "refer").
bool EndsConsonantVowelConsonant(const std::string& w)
{
    const size_t n = w.size();
    if (n < 3) return false;
    const char last = w[n - 1], mid = w[n - 2], before = w[n - 3];
    if (IsVowel(last) || last == 'w' || last == 'x' || last == 'y') return false;
    if (last < 'a' || last > 'z') return false;
    if (!IsVowel(mid)) return false;
    // "qu" counts as a consonant ("quit", "equip").
    const bool beforeIsConsonant = !IsVowel(before) || (before == 'u' && n >= 4 && w[n - 4] == 'q');
    // Two vowels in a row rule doubling out: in "rain" the letter before the i is a, so the plain
    // "rained" is built. The range test also rejects a hyphen, digit or capital there.
    return beforeIsConsonant && before >= 'a' && before <= 'z';
}

// Counts runs of vowels as a rough syllable count: "visit" gives 2 and "read" 1, as ea is one run.
// y is not counted, so "try" gives 0.
int VowelGroups(const std::string& w)
{
    int groups = 0;
    bool inVowel = false;
    for (size_t i = 0; i < w.size(); ++i) {
        const bool v = IsVowel(w[i]) && !(w[i] == 'u' && i > 0 && w[i - 1] == 'q');
        if (v && !inVowel) ++groups;
        inVowel = v;
    }
    return groups;
}

// For a word that may double its last letter: both spellings, the likelier
// first. One-syllable words double ("stopped"); longer ones usually do not
// ("visited"), except a final l ("travelled").
std::vector<std::string> DoublingPair(const std::string& verb, const std::string& ending)
{
    const std::string doubled = verb + verb.back() + ending;
    const std::string plain = verb + ending;
    if (VowelGroups(verb) <= 1 || verb.back() == 'l') return {doubled, plain};
    return {plain, doubled};
}
} // namespace

CVerbTable::CVerbTable(bool loadDataFile)
{
    allowDuplicates = true;
    if (loadDataFile) {
        const QString path = lang::FindDictionaryFile(QStringLiteral("verbs.verb"));
        if (!path.isEmpty()) Load(path);
    }
}

// The three vectors must have the same length: the loop runs over baseForms and reads the others
// at the same index. Read expects this exact order, bucket block first.
void CVerbTable::Write(tw::ArchiveWriter& ar) const
{
    CWordBucket::Write(ar);
    ar.writeI32(int32_t(baseForms.size()));
    for (size_t i = 0; i < baseForms.size(); ++i) {
        ar.writeStringA(baseForms[i]);
        ar.writeStringA(pastForms[i]);
        ar.writeStringA(thirdForms[i]);
    }
}

void CVerbTable::Read(tw::ArchiveReader& ar)
{
    // A rejected bucket block leaves the reader at a wrong offset: stop there.
    if (!CWordBucket::Read(ar)) throw tw::ArchiveError("bad bucket block");
    const int32_t rows = ar.readI32();
    if (rows < 0) throw tw::ArchiveError("negative row count");
    ar.checkCount(uint64_t(rows), 3);
    baseForms.clear();
    pastForms.clear();
    thirdForms.clear();
    for (int32_t i = 0; i < rows; ++i) {
        baseForms.push_back(ar.readStringA());
        pastForms.push_back(ar.readStringA());
        thirdForms.push_back(ar.readStringA());
    }
}

int CVerbTable::Load(const QString& path)
{
    lang::FileBytes bytes;
    if (path.isEmpty() || !bytes.Read(path)) return 0;
    // The argument must be false: a constructor that loads the data file would call Load again
    // from here.
    CVerbTable fresh(false);
    try {
        tw::ArchiveReader ar(bytes.View());
        fresh.Read(ar);
    } catch (const tw::ArchiveError&) {
        lang::ReportError(QStringLiteral("File is corrupted: ") + path);
        return 0;
    }
    SwapEntries(fresh);
    lastHash = 0;
    baseForms = std::move(fresh.baseForms);
    pastForms = std::move(fresh.pastForms);
    thirdForms = std::move(fresh.thirdForms);
    return 1;
}

int CVerbTable::Save(const QString& path) const
{
    tw::ArchiveWriter ar;
    Write(ar);
    return tw::saveFileAtomic(path, ar.data()) ? 1 : 0;
}

std::string CVerbTable::GetEntryText(const std::string& word) const
{
    const DictionaryEntry* e = Lookup(tw::cp::lower8(word));
    return e ? e->GetText() : std::string();
}

std::string CVerbTable::GetPastForm(const std::string& verb) const
{
    const std::string v = tw::cp::lower8(verb);
    // Rows are compared with the lower-cased verb, so a base form is found only if it is stored in
    // lower case. With duplicate rows the first one wins.
    for (size_t i = 0; i < baseForms.size(); ++i)
        if (baseForms[i] == v) return pastForms[i];
    return MakeRegularPast(v);
}

// A verb that already looks like a past form, such as "found", comes back unchanged. A final y
// changes only after a non-vowel: "try" gives "tried", while "play" falls through to "played".
// Each path returns at least one spelling, which MakeRegularPast relies on when it calls front().
std::vector<std::string> CVerbTable::RegularPastCandidates(const std::string& verb)
{
    const size_t n = verb.size();
    if (EndsWithEd(verb)) return {verb};
    if (n >= 2 && verb.back() == 'c') return {verb + "ked", verb + "ed"};
    if (n >= 2 && verb.back() == 'y' && !IsVowel(verb[n - 2])) return {verb.substr(0, n - 1) + "ied"};
    if (n >= 2 && verb.back() == 'e') return {verb + "d"};
    if (EndsConsonantVowelConsonant(verb)) return DoublingPair(verb, "ed");
    return {verb + "ed"};
}

std::string CVerbTable::MakeRegularPast(const std::string& verb) const
{
    return RegularPastCandidates(verb).front();
}

// Endings in ie, ee, oe and ye are tested before the general final e: "die" must give "dying" and
// "see" "seeing", where dropping the e would give "diing" and "seing". "be" is too short for the
// final-e rule and falls through to "being".
std::vector<std::string> CVerbTable::IngCandidates(const std::string& verb)
{
    const size_t n = verb.size();
    if (n > 3 && EndsWith(verb, "ing")) return {verb};
    if (n > 2 && EndsWith(verb, "ie")) return {verb.substr(0, n - 2) + "ying"};
    if (n >= 2 && (EndsWith(verb, "ee") || EndsWith(verb, "oe") || EndsWith(verb, "ye"))) return {verb + "ing"};
    if (n > 2 && verb.back() == 'e') return {verb.substr(0, n - 1) + "ing", verb + "ing"};
    if (n >= 2 && verb.back() == 'c') return {verb + "king", verb + "ing"};
    if (EndsConsonantVowelConsonant(verb)) return DoublingPair(verb, "ing");
    return {verb + "ing"};
}

std::string CVerbTable::MakeIngForm(const std::string& verb) const
{
    if (verb.empty()) return "ing";
    return IngCandidates(verb).front();
}
