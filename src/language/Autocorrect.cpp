/*
 * Corrects a misspelt word, first from the loaded table and otherwise by rules. The rules work on
 * a lower-case copy in a fixed order: a swapped "ign" ending, then one misspelt stem, then one
 * misspelt ending, and two inner spellings if nothing else changed the word. Each step works on
 * the result of the one before.
 */
#include "language/Autocorrect.h"

#include <algorithm>

#include "language/DataFiles.h"
#include "language/TextRules.h"
#include "language/WordList.h"
#include "platform/CodePage.h"

namespace {
// Words that rightly end in "ign". They are compared whole, so a compound or prefixed form needs
// its own entry, or it would be turned into "ing".
const char* const kIgnWords[] = {
    "align", "antiforeign", "arraign", "assign", "benign", "campaign", "champaign", "codesign", "coign", "condign",
    "consign", "coreign", "cosign", "countercampaign", "countersign", "deign", "deraign", "design", "eloign",
    "ensign", "feign", "foreign", "indign", "malign", "misalign", "outdesign", "overdesign", "preassign", "realign",
    "reassign", "redesign", "reign", "resign", "sign", "sovereign", "unbenign", "verisign",
};

struct Pair { const char* from; const char* to; };

// Misspelt stems, tried in order; the first whose stem begins the word is applied.
// Every replacement keeps what the stem covered, so that the rest of the word
// still fits ("assymetrical" becomes "asymmetrical", "occurance" "occurrence").
const Pair kStems[] = {
    {"abondon", "abandon"}, {"abreviat", "abbreviat"}, {"accomadat", "accommodat"}, {"accomodat", "accommodat"},
    {"acheiv", "achiev"}, {"achievment", "achievement"}, {"acquaintence", "acquaintance"}, {"adquir", "acquir"},
    {"aquisition", "acquisition"}, {"agravat", "aggravat"}, {"allign", "align"}, {"ameria", "America"},
    {"archaelog", "archaeolog"}, {"archtyp", "archetyp"}, {"archetect", "architect"}, {"arguement", "argument"},
    {"assasin", "assassin"}, {"asociat", "associat"}, {"assymetr", "asymmetr"}, {"atempt", "attempt"},
    {"atribut", "attribut"}, {"avaialb", "availab"}, {"comision", "commission"}, {"contien", "conscien"},
    {"critisi", "critici"}, {"crticis", "criticis"}, {"critiz", "criticiz"}, {"desicant", "desiccant"},
    {"desicat", "desiccat"}, {"dissapoint", "disappoint"}, {"divsion", "division"}, {"dcument", "document"},
    {"embarass", "embarrass"}, {"emminent", "eminent"}, {"empahs", "emphas"}, {"enlargment", "enlargement"},
    {"envirom", "environm"}, {"enviorment", "environment"},
    {"exceded", "exceeded"}, {"excede", "exceed"}, {"exced", "exceed"},
    {"exilerat", "exhilarat"}, {"extraterrestial", "extraterrestrial"}, {"faciliat", "facilitat"},
    {"garantee", "guarantee"}, {"guerrila", "guerrilla"}, {"guidlin", "guidelin"}, {"girat", "gyrat"},
    {"harasm", "harassm"}, {"immitat", "imitat"}, {"imigra", "immigra"}, {"impliment", "implement"},
    {"inlcud", "includ"}, {"indenpenden", "independen"}, {"indisputib", "indisputab"}, {"isntall", "install"},
    {"insitut", "institut"}, {"knwo", "know"}, {"lsit", "list"}, {"mountian", "mountain"}, {"nmae", "name"},
    {"necassa", "necessa"}, {"negociat", "negotiat"}, {"neigbor", "neighbour"}, {"noticibl", "noticeabl"},
    {"ocasion", "occasion"}, {"occuranc", "occurrenc"}, {"priveledg", "privileg"}, {"recie", "recei"},
    {"recived", "received"}, {"reciver", "receiver"}, {"recepient", "recipient"}, {"reccomend", "recommend"},
    {"recquir", "requir"}, {"requirment", "requirement"}, {"respomd", "respond"}, {"repons", "respons"},
    {"ressurect", "resurrect"}, {"seperat", "separat"}, {"sevic", "servic"}, {"smoe", "some"},
    {"supercede", "supersede"}, {"superceed", "supersede"}, {"weild", "wield"},
};

// Tried in order like the stems, but at the end of the word. The entries with a semicolon mend a
// mistyped apostrophe: "we;ll" becomes "we'll".
const Pair kEndings[] = {
    {"bilites", "bilities"}, {"bilties", "bilities"}, {"blities", "bilities"}, {"bilty", "bility"},
    {"blity", "bility"}, {"n;t", "n't"}, {";ll", "'ll"}, {";re", "'re"}, {";ve", "'ve"}, {"sice", "since"},
};
} // namespace

std::string FixMisspelledStem(std::string word)
{
    // The first match ends the search, so a longer stem must stand before a shorter one that
    // begins it. "exceded" becomes "exceeded" by its own entry; "excede", if tried first, would
    // make it "exceedd".
    for (const auto& p : kStems)
        if (ReplacePrefix(word, p.from, p.to)) break;
    return word;
}

std::string FixMisspelledEnding(std::string word)
{
    for (const auto& p : kEndings)
        if (ReplaceSuffix(word, p.from, p.to)) break;
    return word;
}

CAutocorrectDictionary::CAutocorrectDictionary(bool loadDataFile)
{
    wordStore.SetAllowDuplicates(false);
    if (loadDataFile) {
        const QString path = lang::FindDictionaryFile(QStringLiteral("autocorrect.dcc"));
        if (!path.isEmpty()) Load(path);
    }
}

std::string CAutocorrectDictionary::CorrectWord(const std::string& word) const
{
    if (word.empty()) return {};
    if (loaded) {
        // A table entry wins over the rules and is returned as it stands, without lower-casing.
        std::string text = GetEntryText(word);
        if (!text.empty()) return text;
    }
    // The rule tables are written in lower case, so the word must be too. The one replacement with
    // a capital is "America".
    std::string w = tw::cp::lower8(word);
    // "comign" becomes "coming", while "foreign" is in the list and stays. Words of four letters
    // or fewer are left alone.
    if (w.size() >= 5 && EndsWith(w, "ign")
        && std::none_of(std::begin(kIgnWords), std::end(kIgnWords), [&](const char* s) { return w == s; }))
        ReplaceSuffix(w, "ign", "ing");
    // Stem and ending can both apply: "avaialbilties" first becomes "availabilties" and then
    // "availabilities".
    w = FixMisspelledStem(w);
    w = FixMisspelledEnding(w);
    // These are looked for anywhere in the word, so prefixed forms are caught as well:
    // "incompatable" becomes "incompatible".
    if (w == word) {
        lang::ReplaceAll(w, "compatab", "compatib");
        lang::ReplaceAll(w, "catagor", "categor");
    }
    // A word that no rule fits comes back in lower case, not empty, so the caller has to compare
    // to see whether anything was corrected.
    return w;
}
