/*
 * Reads the open word sources line by line into the tables that the language data is later built
 * from. The line-based readers share one loop and pass it a parser, which skips lines it cannot
 * use. The word list and the affix file are decoded as a whole first, and their text is then
 * stored as Windows-1252. Each reader adds to the container it is given and keeps no state between
 * calls, so several files can be read into one container. A reader returns false when its file
 * cannot be opened; the affix reader also does so when a line breaks the format it supports.
 */
#include "LanguageSources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <QRegularExpression>
#include <QStringList>

#include "platform/CodePage.h"

namespace twdata {

namespace {

// Calls onLine for every line of the file; false when it cannot be read.
template <typename F>
bool forEachLine(const std::string& path, std::string* error, F onLine)
{
    // Binary mode leaves the "\r" of a CRLF file at the end of each line, so the callbacks must
    // tolerate it, by trimming or by reading with >>.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line))
        onLine(line);
    return true;
}

// A string of nothing but blanks gives an empty string, which callers test for to drop the entry.
std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Tags missing from the table are only put in upper case, so "nn" becomes "NN". Several
// punctuation tags fall together as "SYM", which is why the caller has to merge counts.
std::string mapTaggerTag(const std::string& tag, const std::string& word)
{
    static const std::map<std::string, std::string> kMap = {
        {"prps", "PP$"}, {"wps", "WP$"}, {"det", "DT"},
        {"pp", "SYM"}, {"pps", "SYM"}, {"ppl", "SYM"}, {"ppr", "SYM"}, {"ppd", "SYM"},
        {"lrb", "SYM"}, {"rrb", "SYM"},
    };
    // This one depends on the word: the comma has a tag of its own, other marks under "ppc" count
    // as symbols.
    if (tag == "ppc")
        return word == "," ? "CMM" : "SYM";
    auto it = kMap.find(tag);
    if (it != kMap.end())
        return it->second;
    std::string up = tag;
    for (char& c : up)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

// WordNet lemma: "_" to blank, adjective markers "(a)", "(p)", "(ip)" removed.
std::string cleanLemma(std::string w)
{
    // The cut is made only when the lemma ends in ")", so a bracket elsewhere stays: "galore(ip)"
    // becomes "galore".
    size_t paren = w.find('(');
    if (paren != std::string::npos && !w.empty() && w.back() == ')')
        w.erase(paren);
    std::replace(w.begin(), w.end(), '_', ' ');
    return w;
}

} // namespace

// Stores each word with its mapped tags, highest count first. A word that occurs again replaces
// its earlier entry.
bool readTaggerWords(const std::string& path, TaggedWords& out, std::string* error)
{
    return forEachLine(path, error, [&](const std::string& line) {
        // word: { tag: n, tag: n }   or   "quoted word": { ... }
        size_t brace = line.find(": {");
        if (brace == std::string::npos || line.rfind('}') == std::string::npos)
            return;
        std::string word = line.substr(0, brace);
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
            word = word.substr(1, word.size() - 2);
        if (word.empty())
            return;
        std::string body = line.substr(brace + 3, line.rfind('}') - brace - 3);
        std::vector<std::pair<std::string, int>> tags;
        std::stringstream ss(body);
        std::string item;
        while (std::getline(ss, item, ',')) {
            // The last colon separates tag and count; atoi skips the blank after it.
            size_t colon = item.rfind(':');
            if (colon == std::string::npos)
                continue;
            std::string tag = mapTaggerTag(trim(item.substr(0, colon)), word);
            int count = std::atoi(item.c_str() + colon + 1);
            // Different source tags can map to one name, so their counts are added: "pp: 3, ppr:
            // 2" gives SYM 5, not two SYM entries.
            auto it = std::find_if(tags.begin(), tags.end(), [&](auto& p) { return p.first == tag; });
            if (it != tags.end())
                it->second += count;
            else
                tags.emplace_back(tag, count);
        }
        // The stable sort keeps tags with equal counts in the order of the source line.
        std::stable_sort(tags.begin(), tags.end(), [](auto& a, auto& b) { return a.second > b.second; });
        if (!tags.empty())
            out[word] = std::move(tags);
    });
}

// Each line becomes one synset, stored under its offset. The fields must be read strictly in
// order, since the two counts say how many words and pointers follow. The word class comes from
// the caller, not from the line.
bool readWordNetData(const std::string& path, char pos, SynsetMap& out, std::string* error)
{
    return forEachLine(path, error, [&](const std::string& line) {
        if (line.empty() || line[0] == ' ')
            return; // licence header
        // The gloss after " | " is cut off; without that mark find returns npos and the whole line
        // is kept.
        std::istringstream ss(line.substr(0, line.find(" | ")));
        std::string offset, lexFile, type, wcntHex;
        ss >> offset >> lexFile >> type >> wcntHex;
        if (!ss)
            return;
        Synset s;
        s.pos = pos;
        // The word count is hexadecimal, so "0b" means eleven words, while the pointer count below
        // is decimal.
        int wcnt = static_cast<int>(std::strtol(wcntHex.c_str(), nullptr, 16));
        for (int i = 0; i < wcnt; ++i) {
            std::string w, lexId;
            ss >> w >> lexId;
            s.words.push_back(cleanLemma(w));
        }
        int pcnt = 0;
        ss >> pcnt;
        for (int i = 0; i < pcnt; ++i) {
            std::string sym, target, tpos, srcTgt;
            ss >> sym >> target >> tpos >> srcTgt;
            uint32_t t = static_cast<uint32_t>(std::strtoul(target.c_str(), nullptr, 10));
            if (sym == "&")
                s.similar.push_back(t);
            else if (sym == "!" && srcTgt.size() == 4) {
                // The four hex digits hold two word numbers counted from 1, source then target.
                // "0102" becomes indexes 0 and 1, and "0000", which relates whole synsets, becomes
                // -1 and -1.
                int from = static_cast<int>(std::strtol(srcTgt.substr(0, 2).c_str(), nullptr, 16));
                int to = static_cast<int>(std::strtol(srcTgt.substr(2, 2).c_str(), nullptr, 16));
                s.antonyms.push_back({from - 1, t, to - 1});
            }
        }
        // This is the same number that pointers give as their target, so similar and antonym links
        // can be looked up as keys.
        out[static_cast<uint32_t>(std::strtoul(offset.c_str(), nullptr, 10))] = std::move(s);
    });
}

bool readWordNetIndex(const std::string& path, WordNetIndex& out, std::string* error)
{
    return forEachLine(path, error, [&](const std::string& line) {
        if (line.empty() || line[0] == ' ')
            return;
        std::istringstream ss(line);
        std::string lemma, pos;
        int synsetCount = 0, pointerCount = 0;
        ss >> lemma >> pos >> synsetCount >> pointerCount;
        // The pointer symbols are not kept, but must be read past or they would be taken for the
        // counts that follow.
        for (int i = 0; i < pointerCount; ++i) {
            std::string p;
            ss >> p;
        }
        int senseCount = 0, tagged = 0;
        ss >> senseCount >> tagged;
        std::vector<uint32_t> offsets;
        for (int i = 0; i < synsetCount; ++i) {
            std::string o;
            // A line with fewer offsets than announced keeps those it has. Their order is the
            // sense order of the lemma.
            if (!(ss >> o))
                break;
            offsets.push_back(static_cast<uint32_t>(std::strtoul(o.c_str(), nullptr, 10)));
        }
        out.emplace_back(cleanLemma(lemma), std::move(offsets));
    });
}

// The first word on a line is the irregular form and the rest are its bases, so "better good well"
// gives "better" two bases. A form without a base is dropped.
bool readWordNetExceptions(const std::string& path, Exceptions& out, std::string* error)
{
    return forEachLine(path, error, [&](const std::string& line) {
        std::istringstream ss(line);
        std::string form, base;
        if (!(ss >> form))
            return;
        std::vector<std::string> bases;
        while (ss >> base)
            bases.push_back(cleanLemma(base));
        if (!bases.empty())
            out.emplace_back(cleanLemma(form), std::move(bases));
    });
}

bool readCodespell(const std::string& path, Misspellings& out, std::string* error)
{
    return forEachLine(path, error, [&](const std::string& line) {
        size_t arrow = line.find("->");
        if (arrow == std::string::npos)
            return;
        std::string wrong = trim(line.substr(0, arrow));
        std::string right = trim(line.substr(arrow + 2));
        // Several corrections, or a reason after a comma: not a safe automatic correction.
        if (wrong.empty() || right.empty() || right.find(',') != std::string::npos)
            return;
        out.emplace_back(wrong, right);
    });
}

namespace {

// A whole text file, decoded from UTF-8 or Windows-1252 as it was written.
bool readDecodedText(const std::string& path, QString& text, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    text = tw::cp::decodeText(ss.str());
    return true;
}

} // namespace

bool readWordList(const std::string& path, std::vector<ListedWord>& out, std::string* error)
{
    QString text;
    if (!readDecodedText(path, text, error))
        return false;
    // Entries with a digit are skipped below, which also drops the word count that opens a ".dic"
    // file.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString entry = line.trimmed();
        const qsizetype slash = entry.indexOf(QLatin1Char('/'));
        const QString word = slash < 0 ? entry : entry.left(slash);
        // A possessive is known by its word; a letter's ("B's", "p's and q's")
        // is kept, as the spelling test takes "'s" off no single letter.
        if (word.isEmpty() || (word.endsWith(QLatin1String("'s")) && word.size() > 3)
            || std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        // A word with a character outside Windows-1252 is left out rather than stored altered.
        bool lossless = true;
        std::string w = tw::cp::toCp1252(word, &lossless);
        if (lossless)
            out.push_back({std::move(w), slash < 0 ? std::string() : entry.mid(slash + 1).toStdString()});
    }
    return true;
}

// A class header must come before its rules. When a line is refused, reading stops, and "out" may
// already hold the classes from the lines before it.
bool readAffixFile(const std::string& path, AffixTable& out, std::string* error)
{
    QString text;
    if (!readDecodedText(path, text, error))
        return false;
    auto fail = [&](const QString& line, const char* why) {
        if (error)
            *error = path + ": " + why + ": " + line.toStdString();
        return false;
    };
    // Kept apart from "out" because out[flag] creates a class on first use, so its presence there
    // would not prove that a header was read.
    std::set<char> declared;
    const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(space, Qt::SkipEmptyParts);
        if (f.isEmpty())
            continue;
        // The table is keyed by a single char, so files that choose another flag form are refused
        // instead of being misread.
        if (f[0] == QLatin1String("FLAG"))
            return fail(line, "only one-character flags are read");
        const bool prefix = f[0] == QLatin1String("PFX");
        if (!prefix && f[0] != QLatin1String("SFX"))
            continue;
        if (f.size() < 4 || f[1].size() != 1 || f[1][0].unicode() > 0x7f)
            return fail(line, "an affix line needs a one-character flag");
        const char flag = static_cast<char>(f[1][0].unicode());
        // The class's header: "PFX A Y 1"; then its rules: "PFX A 0 re .".
        if (f[2] == QLatin1String("Y") || f[2] == QLatin1String("N")) {
            // "Y" or "N" may also be the strip field of a rule, so a header must have exactly four
            // fields and a number last. Anything else falls through and is checked as a rule.
            bool isCount = false;
            f[3].toInt(&isCount);
            if (isCount && f.size() == 4) {
                AffixClass& cls = out[flag];
                cls.prefix = prefix;
                cls.crossProduct = f[2] == QLatin1String("Y");
                declared.insert(flag);
                continue;
            }
        }
        AffixClass& cls = out[flag];
        if (f.size() < 5 || !declared.count(flag) || cls.prefix != prefix)
            return fail(line, "an affix rule needs strip, affix and condition under its class");
        AffixRule rule;
        // "ok" is reused for each field, so "lossless" gathers the result over all three.
        bool lossless = true, ok = true;
        auto field = [&](const QString& s) {
            std::string out8 = tw::cp::toCp1252(s, &ok);
            lossless = lossless && ok;
            // "0" stands for no letters: "SFX D 0 ed [^ey]" strips nothing and adds "ed", while
            // "SFX D y ied [^aeiou]y" strips "y" first.
            return s == QLatin1String("0") ? std::string() : out8;
        };
        rule.strip = field(f[2]);
        // An affix may carry further flags ("ies/X"); the forms need the letters only.
        rule.add = field(f[3].section(QLatin1Char('/'), 0, 0));
        rule.condition = field(f[4]);
        // A condition written as "0" comes back empty and is made ".", which matches any letter.
        if (rule.condition.empty())
            rule.condition = ".";
        // A rule that Windows-1252 cannot hold is left out, and the rest of its class is still
        // read.
        if (lossless)
            cls.rules.push_back(std::move(rule));
    }
    return true;
}

} // namespace twdata
