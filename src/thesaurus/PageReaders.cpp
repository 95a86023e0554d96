// The web page readers: one per look-up mode. Each walks its page once from
// front to back between the markers of its source (WebSources.h), cleans and
// filters the words it finds and files them in the fetcher's lists by word
// class. A page without the expected form gives nothing; nothing is reported.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "language/PosLexicon.h"
#include "platform/CodePage.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/HTTPClient.h"
#include "thesaurus/ReaderRules.h"
#include "thesaurus/WebSources.h"

namespace webread {
namespace {

using sv = std::string_view;
constexpr size_t npos = sv::npos;

// An empty marker counts as missing, although string_view::find would match it at once. A marker
// that is empty therefore switches its test off instead of matching on every line.
size_t find(sv text, sv marker, size_t from = 0)
{
    return marker.empty() ? npos : text.find(marker, from);
}
bool has(sv text, sv marker)
{
    return find(text, marker) != npos;
}
// Moves text to just behind the first marker. If the marker is missing, text stays untouched, so a
// caller can go on reading from the old place or give up.
bool skipPast(sv& text, sv marker)
{
    const size_t p = find(text, marker);
    if (p == npos)
        return false;
    text.remove_prefix(p + marker.size());
    return true;
}
// The text becomes the text from the marker on (unless it is missing or at the start).
void cutBefore(sv& text, sv marker)
{
    const size_t p = find(text, marker);
    if (p != npos && p > 0)
        text.remove_prefix(p);
}
// The text keeps only what stands before the marker (unless it is missing or at the start).
void cutAt(sv& text, sv marker)
{
    const size_t p = find(text, marker);
    if (p != npos && p > 0)
        text = text.substr(0, p);
}
// Without the end text the whole rest is returned, so a cut-off page still yields something,
// possibly far longer than a word. This calls text.find directly, so the end text must not be
// empty or the result is empty.
sv upTo(sv text, sv end)
{
    const size_t p = text.find(end);
    return p == npos ? text : text.substr(0, p);
}
// An empty result means either that the marker is missing or that nothing follows it; callers that
// must tell the two apart ask has() first.
sv after(sv text, sv marker)
{
    const size_t p = find(text, marker);
    return p == npos ? sv() : text.substr(p + marker.size());
}
bool isBlank(char c)
{
    return lang::IsSpace8(c);
}
sv trim(sv s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}
sv trimLeft(sv s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}
sv trimRight(sv s)
{
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}
// Takes off blanks only, unlike trim: tabs and line breaks at the ends stay.
sv trimSpaces(sv s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}
// Removes every quote at both ends, paired or not; quotes inside the text stay.
sv trimQuotes(sv s)
{
    while (!s.empty() && s.front() == '"')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == '"')
        s.remove_suffix(1);
    return s;
}
std::string replaceAll(sv text, sv find, sv by)
{
    std::string out;
    // With nothing to look for, each search would succeed on the spot without moving on, and the
    // loop below would never end.
    if (find.empty())
        return std::string(text);
    size_t at = 0;
    // The search goes on behind the match in the source text, so what was put in is not itself
    // searched again.
    for (size_t p; (p = text.find(find, at)) != npos; at = p + find.size()) {
        out.append(text.substr(at, p - at));
        out.append(by);
    }
    out.append(text.substr(at));
    return out;
}
// The number as atoi reads it: blanks, a sign, digits; 0 when there are none.
int number(sv text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Past the cap more digits change nothing: a long run of them is not read on.
    constexpr long long kCap = 1000000000LL;
    long long v = 0;
    // While v is below the cap, v * 10 + 9 stays under ten thousand million and fits long long;
    // the cap itself fits int with either sign. "-12,5" gives -12, because reading ends at the
    // comma.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && v < kCap; ++i)
        v = std::min<long long>(v * 10 + (text[i] - '0'), kCap);
    return int(negative ? -v : v);
}
// Ignores case but not blanks: a head with a space before or after the word does not match, and
// the readers then drop the page.
bool sameWord(sv head, const std::string& word)
{
    return tw::cp::lower8(head) == tw::cp::lower8(word);
}

// Lines of a page: a line ends at "\n"; with leftTrim the rest is left-trimmed
// after every line, so blank lines vanish.
class Lines {
public:
    // Trimming takes place only after a line has been handed out, so the first line keeps its
    // leading blanks unless the caller trims the text beforehand. The lines are views into the
    // text, which must outlive them.
    Lines(sv text, bool leftTrim) : m_rest(text), m_trim(leftTrim) {}
    bool next(sv& line)
    {
        if (m_rest.empty())
            return false;
        const size_t nl = m_rest.find('\n');
        line = nl == npos ? m_rest : m_rest.substr(0, nl);
        // A line break at the very end leaves the rest empty, so no extra empty line follows it.
        m_rest = nl == npos ? sv() : m_rest.substr(nl + 1);
        if (m_trim)
            m_rest = trimLeft(m_rest);
        return true;
    }

private:
    sv m_rest;
    bool m_trim;
};


// The first occurrence of a marker at or after a point of a text read from
// front to back: a search goes on from where the last one stopped, so looking
// for the same marker again and again costs one pass over the text in all. A
// point before the last one asked for is searched from afresh.
class Ahead {
public:
    // Keeps views only: both the text and the marker must live as long as this object.
    Ahead(sv text, sv marker) : m_text(text), m_marker(marker) {}
    size_t from(size_t point)
    {
        if (m_marker.empty())
            return npos;
        // The stored hit still holds for a point between the last one asked for and the hit. Asked
        // from 10 with a hit at 50, a call from 30 returns 50 without searching, and one from 60
        // searches again. A stored npos also holds for all later points.
        if (!m_searched || point < m_point || (m_at != npos && m_at < point)) {
            m_at = m_text.find(m_marker, point);
            m_searched = true;
        }
        m_point = point;
        return m_at;
    }

private:
    sv m_text, m_marker;
    size_t m_at = npos, m_point = 0;
    bool m_searched = false;
};

// Turns a source's class name into 0 noun, 1 adjective, 2 verb, 3 adverb. The readers use that
// number for kClassKinds and as an offset into m_Lists, from base 0, 6 or 10 depending on the kind
// of word, so the order must not change. The match is exact, case included; -1 means the class has
// no list of its own.
int classIndex(int mode, sv c)
{
    switch (mode) {
    case 1:
        if (c == "noun" || c == "pronoun") return 0;
        if (c == "adjective" || c == "determiner") return 1;
        if (c == "verb") return 2;
        if (c == "adverb" || c == "preposition") return 3;
        return -1;
    case 4:
        if (c == "noun") return 0;
        if (c == "adj.") return 1;
        if (c == "verb") return 2;
        if (c == "adv.") return 3;
        return -1;
    case 6:
        if (c == "n") return 0;
        if (c == "adj") return 1;
        if (c == "v") return 2;
        if (c == "adv") return 3;
        return -1;
    default:
        if (c == "noun") return 0;
        if (c == "adjective") return 1;
        if (c == "verb") return 2;
        if (c == "adverb") return 3;
        return -1;
    }
}

// Passes on each word alone, one AddOrCount call per entry, so nothing else the group may hold
// about a word is carried over.
void addAll(CWordList& to, const CWordList& group)
{
    for (int i = 0; i < group.GetSize(); ++i)
        to.AddOrCount(group.GetWord(i));
}

// The words between commas of a text, trimmed, non-empty.
template <class F> void eachCommaPiece(sv text, F f)
{
    // The piece behind the last comma is handled before the loop ends: "a, ,b" calls f for "a" and
    // "b". The pieces are views into the text, so f must copy what it wants to keep.
    while (true) {
        const size_t comma = text.find(',');
        const sv piece = trim(comma == npos ? text : text.substr(0, comma));
        if (!piece.empty())
            f(piece);
        if (comma == npos)
            return;
        text.remove_prefix(comma + 1);
    }
}

} // namespace

// Used by the readers of modes 1 to 3; the others have filters of their own and do not look at
// these two settings.
bool PassesWordRules(const CFetchData& f, std::string_view w)
{
    if (w.empty())
        return false;
    if (!f.m_AllowHyphenated && w.find('-') != npos)
        return false;
    if (!f.m_AllowMultiWord && w.find(' ') != npos)
        return false;
    // A percent sign or a quote rules a word out whatever the settings are. Callers that expect
    // "%20" in a word must turn it into a blank first, as modes 2 and 3 do.
    return w.find('%') == npos && w.find('"') == npos;
}

int WordFormOf(const CFetchData& f, const std::string& word)
{
    if (!f.m_Lexicon)
        return 0;
    int second = 0, third = 0;
    const int form = f.m_Lexicon->GetTopTags(word, second, third);
    // InflectLike answers 39 with an "ing" form. A word tagged 39 that does not contain "ing" gets
    // 16 instead, which InflectLike leaves alone, so its synonyms stay as found. The 0 for a
    // missing lexicon has the same effect.
    return form == 39 && word.find("ing") == std::string::npos ? 16 : form;
}

// Brings a found word into the form of the word looked up, where the form comes from WordFormOf
// and cls from the page. Form 38 with "verb" gives the past form, while the same form with "noun"
// returns the word unchanged. Antonyms carry the class "ant" and follow the verb rules.
std::string InflectLike(const CFetchData& f, int form, const std::string& cls, std::string w)
{
    if (!f.m_Lexicon)
        return w;
    if (cls == "verb" || cls == "ant") {
        if (form == 38 || form == 40)
            return f.m_Lexicon->MakePastForm(w);
        if (form == 39)
            return f.m_Lexicon->MakeIngFormForLookup(w);
    } else if (cls == "noun" && form == 24) {
        return f.m_Lexicon->MakePlural(w);
    }
    return w;
}

// The counterpart of skipPast for a string that owns its text: it erases up to and including the
// marker and returns 1, or returns 0 and changes nothing.
int SkipPast(std::string& text, const std::string& marker)
{
    const size_t p = find(text, marker);
    if (p == npos)
        return 0;
    text.erase(0, p + marker.size());
    return 1;
}

std::string RequestPage(CFetchData& f, const QString& address, const QString& agent)
{
    CHTTPClient client;
    // The hook refers to f, which is fine because the client holding it ends with this function.
    client.m_ShouldStop = [&f] { return f.StopRequested(); };
    if (!client.Get(address, agent)) {
        // An empty return value could also be an empty page; only m_Outcome tells a failure apart.
        // On success m_Outcome is left as it was.
        f.m_Outcome = CFetchData::Outcome::Failed;
        // A stop request takes priority over the client's own message, since a stopped request can
        // also show up as a failed one.
        f.m_Error = f.StopRequested() ? std::string("stopped") : client.m_LastError;
        return std::string();
    }
    // A member of a local object is not moved on return by itself; without std::move the whole
    // page would be copied.
    return std::move(client.m_ResponseText);
}

std::string FetchPage(CFetchData& f, const WebSourceConfig& c, int mode, const std::string& word)
{
    const QString start = c.Address(mode);
    const QString blank = (mode == 1 || mode == 5) ? QStringLiteral("_") : QStringLiteral("%20");
    const std::optional<QString> form = EncodeWordForAddress(word, blank);
    // Checked before an agent is chosen, so a look-up that is never sent does not advance the
    // agent counter.
    if (!c.HasSource(mode) || !form) {
        f.m_Outcome = CFetchData::Outcome::NotAsked;   // no source for this mode, or no word to ask for
        return std::string();
    }
    QString suffix;
    // Mode 5 shares the suffix of mode 1; modes 7 and 8 have one each, and the remaining modes
    // send none.
    if (mode == 1 || mode == 5)
        suffix = c.Suffix(1);
    else if (mode == 7 || mode == 8)
        suffix = c.Suffix(mode);
    QString agent = c.ModeAgent(mode);
    if (!agent.isEmpty()) {
        // A source that names its own agent text gets it every time.
    } else if (mode == 2 || mode == 3) {
        agent = c.Agent("fixed");
    } else if (mode == 5) {
        agent = c.Agent("rhymes");
    } else {
        // Nine agent texts take turns: counter 0 gives "default", 1 to 8 give "alt1" to "alt8",
        // and after 8 the counter returns to 0. Only requests that reach this branch advance it.
        agent = f.m_AgentCounter <= 0 ? c.Agent("default") : c.Agent("alt" + std::to_string(f.m_AgentCounter));
        if (++f.m_AgentCounter > 8)
            f.m_AgentCounter = 0;
    }
    return RequestPage(f, start + *form + suffix, agent);
}

void ParsePageMode1(CFetchData& f, const WebSourceConfig& c, std::string pageText, const std::string& word,
                    int maximum)
{
    // All views below point into pageText, which this call owns; changing that string while
    // reading would leave them dangling. The other readers work the same way.
    sv page = pageText;
    if (has(page, c.Marker(1, "not-found")))
        return;
    // Only a head that names another word ends the reading. A page without the head marker is
    // still read, from its beginning.
    if (skipPast(page, c.Marker(1, "head")) && !sameWord(upTo(page, "</b>"), word))
        return;
    cutBefore(page, c.Marker(1, "section"));
    const std::string classMarker = c.Marker(1, "class");
    const std::string linkMarker = c.Marker(1, "link");
    std::string current;
    // The first class line is read ahead of the loop and removed, so the loop meets only the class
    // lines after it. Without this, the links of the first section would have no class.
    const size_t at = find(page, classMarker);
    if (at != npos) {
        sv rest = page.substr(at + classMarker.size());
        const size_t nl = rest.find('\n');
        current = std::string(trim(nl == npos ? rest : rest.substr(0, nl)));
        page = nl == npos ? sv() : rest.substr(nl + 1);
    }
    // Lines does not trim its first line, so the text is trimmed here.
    page = trimLeft(page);
    bool collecting = true;
    CWordList group;
    int links = 0;
    Lines lines(page, true);
    for (sv line; lines.next(line);) {
        if (f.StopRequested())
            return;
        if (line.empty())
            continue;
        if (has(line, classMarker)) {
            const std::string next(trim(after(line, classMarker)));
            const int n = group.GetSize();
            // A class line closes the section before it: the words gathered so far belong to
            // current, not to the class just read, and must be filed before current changes.
            if (n >= 1) {
                const int list = classIndex(1, current);
                if (list >= 0) {
                    f.AddKind(kClassKinds[list]);
                    addAll(f.m_Lists[list], group);
                }
            }
            group.RemoveAll();
            links = 0;
            // A repeated class is read on only if its last section gave 1 to 9 words. After 12
            // nouns another "noun" section is ignored, after 3 it is read too. Once ignored, the
            // class stays so while it repeats, because the group is then empty; a different class
            // starts the collecting again.
            if (next == current && (n == 0 || n >= 10)) {
                collecting = false;
            } else {
                collecting = true;
                current = next;
            }
        } else if (collecting && has(line, linkMarker)) {
            // Such a line holds only the end of an earlier link: there is no word in front of the
            // "</a>", and it must not use up one of the allowed links.
            if (line.substr(0, 4) == "</a>")
                continue;
            sv w = upTo(line, "</a>");
            const size_t q = w.find("\">");
            w = q == npos ? sv() : trim(w.substr(q + 2));
            // The limit applies to links seen, not words kept: with a maximum of 20 the
            // twenty-first link is never taken, even if earlier ones were refused.
            if (PassesWordRules(f, w) && links < maximum)
                group.AddOrCount(std::string(w));
            ++links;
        }
    }
}

void ParsePageMode2(CFetchData& f, const WebSourceConfig& c, std::string pageText, const std::string& word)
{
    sv page = pageText;
    const std::string head = c.Marker(2, "head");
    const size_t h = find(page, head);
    if (h != npos) {
        // One character behind the marker is skipped. The min is needed because substr throws when
        // its start lies past the end, as it would for a marker that closes the page.
        sv text = page.substr(std::min(page.size(), h + head.size() + 1));
        // Case counts here, as neither side is lowered, unlike in sameWord.
        if (tw::cp::fromCp1252(trimQuotes(upTo(text, ";"))) != tw::cp::fromCp1252(word))
            return;
    }
    const std::string start = c.Marker(2, "section-start");
    const size_t s = find(page, start);
    if (s != npos && s > 0) {
        page.remove_prefix(s);
        cutAt(page, c.Marker(2, "section-end"));
    }
    std::string cls;
    const size_t k = find(page, c.Marker(2, "class"));
    if (k != npos) {
        const std::string valueMarker = c.Marker(2, "class-value");
        // Searched from the class marker on, so that an equal value marker earlier on the page is
        // not taken for the class.
        const size_t v = find(page, valueMarker, k);
        if (v != npos) {
            sv value = page.substr(std::min(page.size(), v + valueMarker.size() + 1));
            cls = std::string(upTo(value, "\""));
        }
    }
    const std::string item = c.Marker(2, "item");
    const std::string noise = c.Marker(2, "noise");
    constexpr sv kItemEnd = "</span>";
    CWordList group;
    // One pass: the next item marker and the next end marker are each looked
    // for once from where the last search stopped. An item runs from its
    // marker to the next end marker (or the page's end when none is left); an
    // item that holds the next item's marker before its end never ended and
    // gives no word, so no byte of the page is cleaned twice.
    size_t end = 0;   // the first end marker at or after the item's start; npos: none is left
    for (size_t p = find(page, item); p != npos;) {
        if (f.StopRequested())
            return;
        const size_t start = p + item.size();
        const size_t next = find(page, item, start);
        // The end found earlier still serves as long as it is not before this item's start; once
        // no end is left, npos stays and no further search is made.
        if (end != npos && end < start)
            end = page.find(kItemEnd, start);
        const size_t stop = end == npos ? page.size() : end;
        p = next;
        // The next marker must lie wholly inside the item to spoil it. With a marker 5 long found
        // at 100, an end at 120 drops the item, while an end at 104 keeps it.
        if (stop == start || (next != npos && next + item.size() <= stop))
            continue;
        // Blanks are restored before the noise is taken out, so the noise marker is compared with
        // text that has real blanks. PassesWordRules would also refuse any "%" still left.
        std::string w = replaceAll(page.substr(start, stop - start), "%20", " ");
        w = replaceAll(w, noise, "");
        const sv cleaned = trimSpaces(w);
        if (PassesWordRules(f, cleaned))
            group.AddOrCount(std::string(cleaned));
    }
    // All words of the page share the one class read above; if it is unknown, they are all
    // dropped.
    const int list = classIndex(2, cls);
    if (list >= 0)
        addAll(f.m_Lists[list], group);
}

namespace {
// Mode 3's class from the text at a class marker: skip one more character,
// then from behind the first "\">" up to "</a>".
std::string mode3Class(sv fromMarker)
{
    if (!fromMarker.empty())
        fromMarker.remove_prefix(1);
    const size_t q = fromMarker.find("\">");
    return q == npos ? std::string() : std::string(upTo(fromMarker.substr(q + 2), "</a>"));
}
} // namespace

void ParsePageMode3(CFetchData& f, const WebSourceConfig& c, std::string pageText, const std::string& word,
                    int perClassMaximum, int secondBlock, int secondBlockMaximum)
{
    sv page = pageText;
    if (skipPast(page, c.Marker(3, "head")) && !sameWord(upTo(page, "</h1>"), word))
        return;
    const std::string classMarker = c.Marker(3, "class");
    // Read before the cut below, since the first class marker may stand ahead of the section and
    // would be lost with it.
    std::string current = has(page, classMarker) ? mode3Class(after(page, classMarker)) : std::string();
    cutBefore(page, c.Marker(3, "section-start"));
    int before[4];
    // The lists may already hold words. The starting sizes make perClassMaximum count only what
    // this call adds: a list that starts with 5 words and a maximum of 10 grows to 15 at most.
    for (int i = 0; i < 4; ++i)
        before[i] = f.m_Lists[i].GetSize();
    const std::string synonyms = c.Marker(3, "synonym-block"), second = c.Marker(3, "second-block"),
                      blockEnd = c.Marker(3, "block-end"), link1 = c.Marker(3, "link1"), link2 = c.Marker(3, "link2");
    int state = 0;
    bool firstBlock = true, firstSecond = true;
    std::string previous = current;
    Lines lines(page, true);
    for (sv raw; lines.next(raw);) {
        if (f.StopRequested())
            return;
        const sv line = trim(raw);
        if (line.empty())
            continue;
        if (has(line, synonyms)) {
            // previous is the class named before the latest class line. If two class lines in a
            // row say "noun", both are equal and the second one's synonym block is skipped, unless
            // it is the first block on the page.
            state = (current != previous || firstBlock) ? 1 : 0;
            firstBlock = false;
        } else if (secondBlock && has(line, second)) {
            state = (current != previous || firstSecond) ? 2 : 0;
            firstSecond = false;
        } else {
            // Not an either-or with the class test below, because one line may both end a block
            // and name the next class. A link on a line that ends a block is not read, as state is
            // already 0.
            if (has(line, blockEnd))
                state = 0;
            if (has(line, classMarker)) {
                previous = current;
                current = mode3Class(after(line, classMarker));
                continue;
            }
            if (state != 1 && state != 2)
                continue;
            sv from;
            if (has(line, link1))
                from = after(line, link1);
            else if (has(line, link2))
                from = after(line, link2);
            else
                continue;
            const size_t q = from.find("\">");
            // trimSpaces returns a view into the temporary string made by replaceAll; w must copy
            // it within this same statement, before the temporary is gone.
            const std::string w(
                trimSpaces(replaceAll(q == npos ? sv() : upTo(from.substr(q + 2), "</a>"), "%20", " ")));
            if (!PassesWordRules(f, w))
                continue;
            if (state == 1) {
                const int list = classIndex(3, current);
                if (list < 0)
                    continue;
                // The class is noted even when its list is already full and the word itself is not
                // added.
                f.AddKind(kClassKinds[list]);
                if (f.m_Lists[list].GetSize() < before[list] + perClassMaximum)
                    f.m_Lists[list].AddOrCount(w);
            } else if (f.m_Lists[4].GetSize() < secondBlockMaximum) {
                f.m_Lists[4].AddOrCount(w);
            }
        }
    }
}

void ParsePageMode4(CFetchData& f, const WebSourceConfig& c, std::string pageText, const std::string& word,
                    int leastRelevance)
{
    sv page = pageText;
    if (has(page, c.Marker(4, "not-found")))
        return;
    const size_t s = find(page, c.Marker(4, "section-start"));
    // A section marker at the very start of the page is treated like a missing one.
    if (s == npos || s == 0)
        return;
    page.remove_prefix(s);
    // Worked out once for the word looked up, then used to inflect every word found.
    const int form = WordFormOf(f, word);
    cutAt(page, c.Marker(4, "section-end"));
    const std::string antGroup = c.Marker(4, "antonym-group"), relevanceMarker = c.Marker(4, "relevance"),
                      end1 = c.Marker(4, "end1"), end2 = c.Marker(4, "end2"), group = c.Marker(4, "group"),
                      classKey = c.Marker(4, "class-key"), groupRelevance = c.Marker(4, "group-relevance"),
                      wordKey = c.Marker(4, "word-key");
    // state tells what the next items may be: 0 waits for a group, 1 for its class, 2 for its
    // relevance, 3 for its words. An item that does not fit the current state is passed over.
    int state = 0, relevance = 100;
    std::string cls;
    CWordList T, R;
    // Files the finished group and always empties both lists, even when the class is unknown, so
    // its words cannot slip into the next group. It reads cls, so it has to run before cls is
    // changed.
    auto deliver = [&] {
        const int list = classIndex(4, cls);
        if (!T.IsEmpty()) {
            if (cls == "ant") {
                addAll(f.m_Lists[4], T);
            } else if (list >= 0) {
                f.AddKind(kClassKinds[list]);
                addAll(f.m_Lists[list], T);
            }
        }
        if (!R.IsEmpty() && list >= 0)
            addAll(f.m_Lists[6 + list], R);
        T.RemoveAll();
        R.RemoveAll();
    };
    sv rest = page;
    while (true) {
        if (f.StopRequested())
            return;
        const size_t comma = rest.find(',');
        const sv item = comma == npos ? rest : rest.substr(0, comma);
        const bool last = comma == npos;
        if (has(item, antGroup)) {
            deliver();
            // state is left alone: at 3 from the group before, word reading goes on under the
            // class "ant". The sign is dropped, so -100 counts as 100.
            relevance = std::abs(number(after(item, relevanceMarker)));
            cls = "ant";
        } else if (has(item, end1) || has(item, end2)) {
            deliver();
            return;
        } else if (has(item, group)) {
            deliver();
            state = 1;
        } else if (state == 1 && has(item, classKey)) {
            cls = std::string(trimQuotes(after(item, classKey)));
            state = 2;
        } else if (state == 2 && has(item, groupRelevance)) {
            relevance = number(after(item, relevanceMarker));
            state = 3;
        } else if (state == 3) {
            // A relevance holds for the words behind it until another one is read, so it has to be
            // taken before the word in the same item is judged.
            if (has(item, relevanceMarker))
                relevance = std::abs(number(after(item, relevanceMarker)));
            if (has(item, wordKey)) {
                std::string w(trimQuotes(after(item, wordKey)));
                // The length is measured before inflecting: "cat" is dropped even if its plural
                // would be long enough. Hyphenated and multi-word entries are refused here
                // regardless of the settings in f.
                if (w.size() > 3 && w.find('-') == std::string::npos && w.find(' ') == std::string::npos
                    && relevance >= leastRelevance) {
                    w = InflectLike(f, form, cls, std::move(w));
                    if (cls == "ant") {
                        // Only antonyms with a relevance of 100 reach T, and with it list 4.
                        if (relevance == 100) {
                            T.AddOrCount(w);
                            R.AddOrCount(w);
                        } else if (relevance > 50) {
                            R.AddOrCount(w);
                        }
                    } else {
                        // T takes at most 26 different entries per group, while R has no such
                        // limit. A word with relevance 60 goes to both, one with 40 to T alone,
                        // provided leastRelevance let it through.
                        if (T.GetSize() < 26)
                            T.AddOrCount(w);
                        if (relevance > 50)
                            R.AddOrCount(w);
                    }
                }
            }
        }
        if (last)
            return;
        rest.remove_prefix(comma + 1);
    }
}

void ParsePageMode5(CFetchData& f, const WebSourceConfig& c, std::string pageText)
{
    // Emptied before anything is checked, so earlier contents are gone even if this page yields
    // nothing.
    f.m_Lists[0].RemoveAll();
    sv page = pageText;
    const std::string start = c.Marker(5, "section-start");
    const size_t s = find(page, start);
    if (s != npos && s > 0) {
        // The start marker stays in the text, because the loop below recognises each block heading
        // by that same marker.
        page.remove_prefix(s);
        cutAt(page, c.Marker(5, "section-end"));
    }
    page = trimLeft(page);
    Lines lines(page, true);
    for (sv line; lines.next(line);) {
        if (f.StopRequested())
            return;
        if (line.empty() || !has(line, start))
            continue;
        const std::string label(after(line, start));
        sv words;
        // The words stand on the line after their heading, so the loop takes two lines per block.
        // A heading on the last line gets an empty list but is still filed.
        if (!lines.next(words))
            words = sv();
        std::string cleaned;
        // Quotes and brackets are taken out first, so that splitting at the commas leaves bare
        // words.
        for (char ch : words)
            if (ch != '"' && ch != ']' && ch != '[')
                cleaned += ch;
        CWordList local;
        eachCommaPiece(cleaned, [&](sv w) { local.AddOrCount(std::string(w)); });
        local.RemoveCapitalised();
        if (local.GetSize() >= 2)
            local.SortNoCase();
        // The heading is an ordinary entry of the list, such as "##Beat 2##" for the label "2",
        // and is added before its words so that it introduces them.
        f.m_Lists[0].AddOrCount("##Beat " + label + "##");
        addAll(f.m_Lists[0], local);
    }
}

void ParsePageMode6(CFetchData& f, const WebSourceConfig& c, std::string pageText, const std::string& word)
{
    sv page = pageText;
    const std::string head = c.Marker(6, "head");
    const size_t h = find(page, head);
    if (h == npos || h == 0)
        return;
    sv at = page.substr(h);
    // One character behind the marker is skipped, and min keeps the start within the text. What
    // follows is read as language, ">", word, "<": "en>house<" passes for the word "house", and a
    // language other than "en" ends the reading.
    sv langStart = at.substr(std::min(at.size(), head.size() + 1));
    const size_t gt = langStart.find('>');
    if (gt == npos || langStart.substr(0, gt) != "en")
        return;
    if (!sameWord(upTo(langStart.substr(gt + 1), "<"), word))
        return;
    const std::string e1 = c.Marker(6, "end1"), e2 = c.Marker(6, "end2"), e3 = c.Marker(6, "end3"),
                      classGroup = c.Marker(6, "class-group"), groupEnd = c.Marker(6, "group-end"),
                      related = c.Marker(6, "related-link"), synonym = c.Marker(6, "synonym-link");
    CWordList T, R;
    std::string cls;
    int state = 0;
    // Synonyms go to lists 0 to 3 and related words to 6 to 9. Both are emptied even for an
    // unknown class, so nothing carries over to the next one.
    auto deliver = [&] {
        const int list = classIndex(6, cls);
        if (list >= 0) {
            if (!T.IsEmpty()) {
                f.AddKind(kClassKinds[list]);
                addAll(f.m_Lists[list], T);
            }
            if (!R.IsEmpty()) {
                f.AddKind(kClassKinds[list]);
                addAll(f.m_Lists[6 + list], R);
            }
        }
        T.RemoveAll();
        R.RemoveAll();
    };
    auto linkWord = [](sv line, const std::string& marker) {
        sv from = after(line, marker);
        // remove_prefix on an empty view is undefined, and the text is empty when the marker
        // closes the line.
        if (!from.empty())
            from.remove_prefix(1);
        return std::string(trim(upTo(from, "</a>")));
    };
    Lines lines(at, false);
    for (sv line; lines.next(line);) {
        if (f.StopRequested())
            return;
        if (has(line, e1) || has(line, e2) || has(line, e3)) {
            deliver();
            return;
        }
        if (has(line, classGroup)) {
            // Must come before cls is overwritten, since the waiting words belong to the old
            // class.
            deliver();
            cls = std::string(upTo(after(line, classGroup), "\""));
            state = 1;
        } else if (state == 1) {
            if (has(line, groupEnd)) {
                // The group's words stay in T and R; they are filed when the next class group or
                // an end marker is met.
                state = 0;
            } else if (has(line, related)) {
                const std::string w = linkWord(line, related);
                // Entries of several words are dropped here whatever m_AllowMultiWord says.
                if (w.find(' ') == std::string::npos)
                    R.AddOrCount(w);
            } else if (has(line, synonym)) {
                const std::string w = linkWord(line, synonym);
                if (w.find(' ') == std::string::npos)
                    T.AddOrCount(w);
            }
        }
    }
}

void ParsePageMode7(CFetchData& f, const WebSourceConfig& c, std::string pageText, const std::string& word)
{
    sv page = pageText;
    // Stricter than modes 1 to 3: without the head marker the page is not read at all.
    if (!skipPast(page, c.Marker(7, "head")))
        return;
    if (!sameWord(upTo(page, "</em>"), word))
        return;
    const std::string e1 = c.Marker(7, "end1"), e2 = c.Marker(7, "end2"), classMarker = c.Marker(7, "class"),
                      s1 = c.Marker(7, "switch1"), s2 = c.Marker(7, "switch2"), s3 = c.Marker(7, "switch3"),
                      wordMarker = c.Marker(7, "word"), listMarker = c.Marker(7, "list"),
                      secondList = c.Marker(7, "second-list");
    std::string cls;
    int state = 0;
    bool third = false;
    for (size_t end; (end = page.find("</span>")) != npos;) {
        if (f.StopRequested())
            return;
        sv item = trimRight(page.substr(0, end));
        // 7 is the length of "</span>". The text between two such ends forms one item, and what
        // stands behind the last one is not read.
        page.remove_prefix(end + 7);
        if (has(item, e1) || has(item, e2))
            return;
        if (has(item, classMarker)) {
            // Everything behind the marker up to the item's end is the class, trimmed on the right
            // only; a leading blank would make it unknown to classIndex.
            cls = std::string(after(item, classMarker));
            state = 1;
            continue;
        }
        if (state != 1)
            continue;
        if (has(item, s1) || has(item, s2) || has(item, s3)) {
            // Never switched back, so it also covers every class that follows on the page.
            third = true;
            continue;
        }
        const int list = classIndex(7, cls);
        // skipPast shortens item even if the class is unknown, and the tests below see only what
        // is left: a list marker is found only behind the word marker when both are present.
        if (skipPast(item, wordMarker) && list >= 0) {
            const std::string w(trim(upTo(item, "</")));
            if (!w.empty()) {
                f.AddKind(kClassKinds[list]);
                // For a verb, index 2, a single word goes to list 8 and the pieces of a comma list
                // go to list 2; after a switch marker both go to list 12.
                f.m_Lists[(third ? 10 : 6) + list].AddOrCount(w);
            }
        }
        if (skipPast(item, listMarker) && list >= 0) {
            eachCommaPiece(item, [&](sv w) {
                f.AddKind(kClassKinds[list]);
                f.m_Lists[(third ? 10 : 0) + list].AddOrCount(std::string(w));
            });
        }
        // These words go to list 4 whatever the class is, so no known class is asked for.
        if (skipPast(item, secondList))
            eachCommaPiece(item, [&](sv w) { f.m_Lists[4].AddOrCount(std::string(w)); });
    }
}

void ParsePageMode8(CFetchData& f, const WebSourceConfig& c, std::string pageText, const std::string& word,
                    int leastScore)
{
    sv page = pageText;
    const size_t s = find(page, c.Marker(8, "section"));
    if (s != npos && s > 0) {
        page.remove_prefix(std::min(page.size(), s + 20));
        if (skipPast(page, c.Marker(8, "head")) && !sameWord(upTo(page, "</a>"), word))
            return;
    }
    const std::string entry = c.Marker(8, "entry"), classList = c.Marker(8, "class-list"),
                      countMarker = c.Marker(8, "count"), voteMarker = c.Marker(8, "vote"),
                      voteKey = c.Marker(8, "vote-key");
    // The page is read from front to back (page is always what is left of
    // all); the markers an entry looks for further on are each searched for
    // once over the page, however many entries ask.
    const sv all = page;
    // Gives the position of a view within all, so it works only for views cut from all; an
    // unrelated or default view would give a meaningless distance.
    const auto at = [&all](sv rest) { return size_t(rest.data() - all.data()); };
    Ahead entries(all, entry), commas(all, ","), classLists(all, classList), votes(all, voteMarker),
        voteKeys(all, voteKey);
    int firstCount = 0;
    while (skipPast(page, entry)) {
        if (f.StopRequested())
            return;
        // The word runs to the next comma; one that runs into the next entry
        // never ended and is no word.
        const size_t comma = commas.from(at(page)), next = entries.from(at(page));
        const size_t end = comma == npos ? all.size() : comma;
        // As in mode 2, the next entry marker must fit completely before the end to count as
        // inside the word.
        const bool runsOn = next != npos && next + entry.size() <= end;
        const std::string w(runsOn ? sv() : trimQuotes(all.substr(at(page), end - at(page))));
        std::vector<std::string> codes;
        // Asking classLists first avoids having skipPast run through the rest of the page again
        // for each entry when no class list is left.
        if (classLists.from(at(page)) != npos && skipPast(page, classList)) {
            const size_t close = page.find('}');
            sv list = close == npos ? page : page.substr(0, close);
            // The brackets are taken off so that "[2,6]" gives the codes "2" and "6".
            if (!list.empty() && list.front() == '[')
                list.remove_prefix(1);
            if (!list.empty() && list.back() == ']')
                list.remove_suffix(1);
            eachCommaPiece(list, [&](sv code) { codes.emplace_back(code); });
            // An empty piece of all, not sv(): at() subtracts data pointers, and a default view
            // does not point into the page.
            page = close == npos ? all.substr(all.size()) : page.substr(close + 1);
        }
        while (!page.empty() && page.front() == ',')
            page.remove_prefix(1);
        int count = 0;
        // The count must stand right here, behind the commas; otherwise it remains 0 and the entry
        // scores 0.
        if (!countMarker.empty() && page.substr(0, countMarker.size()) == countMarker)
            count = number(page.substr(countMarker.size()));   // the number ends before a comma
        int voteCount = 1;
        const size_t vote = votes.from(at(page));
        const size_t v = vote == npos ? npos : vote - at(page);
        // A vote marker 30 or more characters ahead is ignored, and voteCount stays 1. When none
        // is left on the page, the key is looked for from the current point instead.
        if (v == npos || v < 30) {
            const size_t from = v == npos ? at(page) : vote + voteMarker.size();
            const size_t k = voteKeys.from(from);
            if (k != npos) {
                voteCount = number(all.substr(k + voteKey.size()));
                // voteCount is the divisor of the score below, so it must not be 0.
                if (voteCount == 0)
                    voteCount = 1;
            }
        }
        // Keeps the first count on the page that is not 0, as a measure for the later entries; it
        // does not change afterwards.
        if (firstCount == 0 && count != 0)
            firstCount = count;
        // A count of 50 with 40 votes scores 125, and any count below 10 scores 0. The clamp is
        // needed because a count of 1000000000 with one vote would give a value far beyond int.
        int score = count < 10 ? 0 : int(std::clamp(double(count) / voteCount * 100.0, -2e9, 2e9));
        // Counts from 10 to 19 are worth nothing on a page whose first count is 20 or more: after
        // a first count of 35, an entry with 15 scores 0. It is still kept if leastScore is 0 or
        // lower.
        if (count >= 10 && count <= 19 && firstCount >= 20)
            score = 0;
        if (score < leastScore || w.find(' ') != std::string::npos || w.empty())
            continue;
        // An entry without any codes goes to list 10. One that has codes, but none of the four
        // known below, is filed nowhere.
        if (codes.empty()) {
            f.m_Lists[10].AddOrCount(w);
            continue;
        }
        for (const std::string& code : codes) {
            // Maps the page's codes to the order of classIndex. A word with several known codes is
            // filed in each of their lists.
            const int list = code == "2" ? 0 : code == "1" ? 1 : code == "6" ? 2 : code == "4" ? 3 : -1;
            if (list < 0)
                continue;
            f.AddKind(kClassKinds[list]);
            f.m_Lists[list].AddOrCount(w);
        }
    }
}

} // namespace webread
