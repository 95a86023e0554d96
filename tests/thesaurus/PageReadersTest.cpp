// The page readers on fixture pages served by a loopback server, through the
// look-up worker's entries, and the worker's own rules.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <QElapsedTimer>
#include <QThread>

#include "LoopbackServer.h"
#include "assistants/AssistantTestUtil.h"
#include "support/TestSupport.h"
#include "thesaurus/EntryRefetch.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgress.h"
#include "thesaurus/ReaderRules.h"
#include "thesaurus/WebSources.h"
#include "thesaurus/WordServiceFixture.h"

namespace {

using Reply = twtest::LoopbackServer::Reply;
using Words = std::vector<std::string>;

// The fixture sources: every mode's address on the loopback server, markers
// that fit the fixture pages, nine distinct agent texts.
WebSourceConfig fixtureSources(const std::string& base)
{
    WebSourceConfig c;
    const char* text = R"(
[agents]
default=Tamblewick/1.0 (0)
alt1=Tamblewick/1.0 (1)
alt2=Tamblewick/1.0 (2)
alt3=Tamblewick/1.0 (3)
alt4=Tamblewick/1.0 (4)
alt5=Tamblewick/1.0 (5)
alt6=Tamblewick/1.0 (6)
alt7=Tamblewick/1.0 (7)
alt8=Tamblewick/1.0 (8)
fixed=Tamblewick/1.0 (fixed)
rhymes=Tamblewick/1.0 (rhymes)
[mode1]
suffix=.html
not-found=<p>No entry</p>
head=<b>
section=<div id="syn">
class=Class:
link=<a href=
[mode2]
head=var word=
section-start=<main>
section-end=</main>
class=data-class
class-value=value=
item=<span class="w">
noise=<i>
[mode3]
head=<h1>
class=class="pos"
section-start=<div class="entry">
synonym-block=<h3>Synonyms</h3>
second-block=<h3>Related</h3>
block-end=</ul>
link1=<a class="syn"
link2=<a class="alt"
[mode4]
not-found=No results
section-start=SECTION
section-end=</end>
antonym-group=ANTS
relevance=rel:
end1=END1
end2=END2
group=GROUP
class-key=cls=
group-relevance=GREL
word-key=w=
[mode5]
section-start=Beat:\x20
section-end=</pre>
[mode6]
head=<meta lang
end1=<footer
end2=<nav
end3=<aside
class-group=<section class="
group-end=</section>
related-link=<a rel="r"
synonym-link=<a rel="s"
[mode7]
suffix=?full=1
head=<em class="hw">
end1=<span class="end">
end2=<span class="stop">
class=<span class="pos">
switch1=<span class="more">
switch2=<span class="also">
switch3=<span class="extra">
word=<span class="w">
list=<span class="list">
second-list=<span class="ant">
[mode8]
suffix=/json
section=<!--results-->
head=<a class="hw">
entry={"w":
class-list="c":
count="n":
vote="v"
vote-key==
)";
    QString error;
    EXPECT_TRUE(c.Parse(text, &error)) << error.toStdString();
    c.Set("mode5", "section-start", "Beat: ");
    for (int mode = 1; mode <= 8; ++mode)
        c.Set("mode" + std::to_string(mode), "address", base + "/m" + std::to_string(mode) + "/");
    return c;
}

struct Readers : ::testing::Test {
    twtest::LoopbackServer server;
    void SetUp() override
    {
        twtest::ensureApp();
        SetActiveWebSources(fixtureSources(server.base()));
    }
    void TearDown() override { SetActiveWebSources(WebSourceConfig()); }
    void serve(int mode, const std::string& word, const std::string& body)
    {
        Reply r;
        r.body = body;
        server.setReply("/m" + std::to_string(mode) + "/" + word, r);
    }
};

Words words(const CWordList& l)
{
    return l.Words();
}

std::vector<uint32_t> counts(const CWordList& l)
{
    return l.Counts();
}


std::string mode1Page(const std::string& head, int firstVerbs, const std::string& tail)
{
    std::string p = "<html><b>" + head + "</b>\n<div id=\"syn\">\nClass: verb\n";
    for (int i = 0; i < firstVerbs; ++i)
        p += "<a href=\"/w/v" + std::to_string(i) + "\">verb" + std::to_string(i) + "</a>\n";
    return p + tail;
}

TEST_F(Readers, Mode1TakesLinkGroupsByClass)
{
    const std::string second = "Class: verb\n<a href=\"/w/x\">extra</a>\nClass: noun\n<a href=\"/w/h\">hike</a>\n"
                               "<a href=\"/w/t\">two words</a>\n<a href=\"/w/d\">a-b</a>\nClass: adverb\n";
    // A second "verb" group after 12 words is not collected; after 5 it is.
    serve(1, "walk12.html", mode1Page("Walk12", 12, second));
    serve(1, "walk5.html", mode1Page("walk5", 5, second));
    CFetchData f12, f5;
    ASSERT_EQ(f12.FetchMode1("walk12", 35), 1);
    ASSERT_EQ(f5.FetchMode1("walk5", 35), 1);
    EXPECT_EQ(f12.m_Lists[2].GetSize(), 12);
    EXPECT_EQ(f12.m_Lists[2].FindExact("extra"), -1);
    EXPECT_EQ(f5.m_Lists[2].GetSize(), 6);
    EXPECT_EQ(f5.m_Lists[2].GetWord(5), "extra");
    EXPECT_EQ(words(f5.m_Lists[0]), Words{"hike"});   // blanks and hyphens dropped
    EXPECT_EQ(f5.m_Kinds, (std::vector<int>{37, 21}));

    // Maximum 3: the first three links of a group, rejected ones counted.
    serve(1, "max.html",
          mode1Page("max", 0,
                    "<a href=\"/w/p\">50%off</a>\n<a href=\"/w/a\">amble</a>\n<a href=\"/w/b\">bustle</a>\n"
                    "<a href=\"/w/c\">canter</a>\nClass: noun\n"));
    CFetchData max;
    ASSERT_EQ(max.FetchMode1("max", 3), 1);
    EXPECT_EQ(words(max.m_Lists[2]), (Words{"amble", "bustle"}));
}

TEST_F(Readers, Mode3CapsEachClassPerCallAndTheSecondBlockInTotal)
{
    std::string body = "<h1>walk</h1>\n<a class=\"pos\" href=\"#\">verb</a>\n<div class=\"entry\">\n"
                       "<h3>Synonyms</h3>\n";
    for (int i = 0; i < 15; ++i)
        body += "<li><a class=\"syn\" href=\"/x\">s" + std::to_string(i) + "</a></li>\n";
    body += "</ul>\n<h3>Related</h3>\n";
    for (int i = 0; i < 8; ++i)
        body += "<li><a class=\"alt\" href=\"/x\">r" + std::to_string(i) + "</a></li>\n";
    body += "</ul>\n";
    serve(3, "walk", body);
    std::string second = body;
    for (size_t p; (p = second.find(">s")) != std::string::npos;)
        second.replace(p, 2, ">t");
    serve(3, "stroll", second.replace(second.find("walk"), 4, "stroll"));
    CFetchData f;
    ASSERT_EQ(f.FetchMode3("walk", 10, 1, 5), 1);
    ASSERT_EQ(f.FetchMode3("stroll", 10, 1, 5), 1);
    EXPECT_EQ(f.m_Lists[2].GetSize(), 20);
    EXPECT_EQ(f.m_Lists[4].GetSize(), 5) << "the second block's maximum holds over both calls";
    EXPECT_EQ(f.m_Kinds, std::vector<int>{37});
}

TEST_F(Readers, Mode4KeepsRelevantWordsInTheRequestedForm)
{
    serve(4, "walked",
          "<div>x</div>SECTION,GROUP,cls=verb,GREL rel:-70,rel:100 w=stroll,rel:90 w=ramble,rel:40 w=saunter,"
          "w=run,rel:100 w=step-out,ANTS rel:-100,w=stand,rel:60 w=halt,END1,GROUP,cls=noun,GREL,rel:100 "
          "w=nothing</end>");
    asttest::Lexicon lexicon;
    lexicon.add("walked", {38});
    const auto past = [&lexicon](const char* w) { return lexicon.MakePastForm(w); };
    const struct { int least; const CPosLexicon* lexicon; Words verbs, related, antonyms; } cases[] = {
        {0, nullptr, {"stroll", "ramble", "saunter"}, {"stroll", "ramble"}, {"stand"}},
        {100, nullptr, {"stroll"}, {"stroll"}, {"stand"}},
        // The requested word is a past form: every verb found is put in its past form.
        {0, &lexicon, {past("stroll"), past("ramble"), past("saunter")}, {past("stroll"), past("ramble")}, {past("stand")}},
    };
    for (const auto& c : cases) {
        CFetchData f;
        f.m_Lexicon = c.lexicon;
        ASSERT_EQ(f.FetchMode4("walked", c.least), 1);
        EXPECT_EQ(words(f.m_Lists[2]), c.verbs) << c.least;
        EXPECT_EQ(words(f.m_Lists[8]), c.related) << c.least;
        EXPECT_EQ(words(f.m_Lists[4]), c.antonyms) << c.least;
        EXPECT_TRUE(f.m_Lists[0].IsEmpty()) << "the reader ends at the first end marker";
    }
}

TEST_F(Readers, Mode5GroupsRhymesAndStartsAfresh)
{
    serve(5, "day.html", "<html>\n<pre>\nBeat: 1\n[\"hay\", \"May\", \"day\", \"bay\"]\nBeat: 2\n"
                         "[\"okay\",\"away\" ]\n</pre>\nBeat: 3\n[\"nope\", \"never\"]\n");
    CFetchData f;
    f.m_Lists[0].AddOrCount("stale");
    ASSERT_EQ(f.FetchMode5("day"), 1);
    EXPECT_EQ(words(f.m_Lists[0]), (Words{"##Beat 1##", "bay", "day", "hay", "##Beat 2##", "away", "okay"}));
    ASSERT_EQ(f.FetchMode5("day"), 1);
    EXPECT_EQ(f.m_Lists[0].GetSize(), 7) << "each call empties list 0 first";
}

TEST_F(Readers, Modes26And7FillTheirLists)
{
    serve(2, "walk", "<script>var word= \"walk\";</script><main><div data-class value=\"verb\">"
                     "<span class=\"w\">stroll</span><span class=\"w\"><i>go%20on</span><span class=\"w\"></span>"
                     "<span class=\"w\"> amble </span></main><span class=\"w\">outside</span>");
    serve(6, "walk", "<html>\n<meta lang=en>walk</meta>\n<section class=\"v\">\n<a rel=\"s\">stroll</a>\n"
                     "<a rel=\"r\">march</a>\n<a rel=\"s\">go on</a>\n</section>\n<a rel=\"s\">ignored</a>\n"
                     "<section class=\"n\">\n<a rel=\"s\">hike</a>\n<footer>\n<a rel=\"s\">late</a>\n");
    serve(7, "walk?full=1",
          "<em class=\"hw\">walk</em>\n<span class=\"pos\">verb</span>\n<span class=\"w\">stroll</span>\n"
          "<span class=\"list\">amble, the sky, don&#39t,, ramble</span>\n<span class=\"ant\">stand, halt</span>\n"
          "<span class=\"more\">more</span>\n<span class=\"w\">trek</span>\n<span class=\"list\">hike</span>\n"
          "<span class=\"end\">x</span>\n<span class=\"w\">late</span>\n");
    CFetchData f2, f6, f7;
    ASSERT_EQ(f2.FetchMode2("walk"), 1);
    EXPECT_EQ(words(f2.m_Lists[2]), (Words{"stroll", "amble"}));   // "go on" has a blank
    EXPECT_TRUE(f2.m_Kinds.empty());
    ASSERT_EQ(f6.FetchMode6("walk"), 1);
    EXPECT_EQ(words(f6.m_Lists[2]), Words{"stroll"});
    EXPECT_EQ(words(f6.m_Lists[8]), Words{"march"});
    EXPECT_EQ(words(f6.m_Lists[0]), Words{"hike"});
    EXPECT_EQ(f6.m_Kinds, (std::vector<int>{37, 21}));
    ASSERT_EQ(f7.FetchMode7("walk"), 1);
    EXPECT_EQ(words(f7.m_Lists[8]), Words{"stroll"});
    EXPECT_EQ(words(f7.m_Lists[2]), (Words{"amble", "the sky", "don&#39t", "ramble"}));
    EXPECT_EQ(words(f7.m_Lists[4]), (Words{"stand", "halt"}));
    EXPECT_EQ(words(f7.m_Lists[12]), (Words{"trek", "hike"}));
}

// Mode 2's items as the reader took them when it cleaned the whole rest of
// the page for every item: each item from its marker to the next "</span>",
// or to the page's end.
CWordList mode2ItemsTheLongWay(const CFetchData& f, const std::string& page, const std::string& item,
                               const std::string& noise)
{
    auto replaceAll = [](std::string text, const std::string& find, const std::string& by) {
        if (find.empty())
            return text;
        std::string out;
        size_t at = 0;
        for (size_t p; (p = text.find(find, at)) != std::string::npos; at = p + find.size())
            out += text.substr(at, p - at) + by;
        return out + text.substr(at);
    };
    CWordList group;
    for (size_t p = page.find(item); p != std::string::npos; p = page.find(item, p + item.size())) {
        const std::string text = page.substr(p + item.size());
        const size_t end = text.find("</span>");
        if (end == 0)
            continue;
        std::string w = replaceAll(replaceAll(text.substr(0, end), "%20", " "), noise, "");
        const size_t first = w.find_first_not_of(' '), last = w.find_last_not_of(' ');
        w = first == std::string::npos ? std::string() : w.substr(first, last - first + 1);
        if (webread::PassesWordRules(f, w))
            group.AddOrCount(w);
    }
    CWordList delivered;   // each word of the group once, as the reader delivers it
    for (int i = 0; i < group.GetSize(); ++i)
        delivered.AddOrCount(group.GetWord(i));
    return delivered;
}

// The reader goes through the page once, and takes what it took before it
// did: every item with its end marker, an item whose end marker is missing
// (the last of a page cut short), noise, "%20", empty items, items that run
// into the next item (which no rule lets through), with and without blanks
// and hyphens allowed.
TEST_F(Readers, Mode2ReadsEveryPageAsItDidInOnePass)
{
    const WebSourceConfig c = fixtureSources("http://127.0.0.1:1");
    const std::string head = "var word= \"walk\";<main><div data-class value=\"verb\">";
    std::string runOn;   // items without end markers, each holding the noise marker
    for (int i = 0; i < 300; ++i)
        runOn += "<span class=\"w\">stroll" + std::to_string(i) + "<i>";
    const std::string pages[] = {
        "<span class=\"w\">stroll</span><span class=\"w\"><i>go%20on</span><span class=\"w\"></span>"
        "<span class=\"w\"> amble </span><span class=\"w\">amble</span>",
        "<span class=\"w\">stroll</span><span class=\"w\">march<i></span><span class=\"w\">hike<i>",
        "<span class=\"w\">stroll</span><span class=\"w\">march<span class=\"w\">hike</span>",
        "<span class=\"w\">well-being</span><span class=\"w\">%20</span><span class=\"w\">50%</span>"
        "<span class=\"w\">say \"hi\"</span><span class=\"w\">a<i>b</span><span class=\"w\"><i><i></span>",
        "<span class=\"w\">stroll<span class=\"w\">march<i><span class=\"w\">go on",
        "<span class=\"w\"></span></span><span class=\"w\">x</spa",
        runOn,
        runOn + "</span>",
        "<span class=\"w\">",
        "no items at all",
    };
    int index = 0;
    for (const std::string& body : pages) {
        for (int allow = 0; allow < 4; ++allow) {
            CFetchData f;
            f.m_AllowMultiWord = allow & 1;
            f.m_AllowHyphenated = (allow >> 1) & 1;
            webread::ParsePageMode2(f, c, head + body + "</main>", "walk");
            const CWordList expected = mode2ItemsTheLongWay(f, body, "<span class=\"w\">", "<i>");
            EXPECT_EQ(words(f.m_Lists[2]), words(expected)) << "page " << index << ", allow " << allow;
            EXPECT_EQ(counts(f.m_Lists[2]), counts(expected)) << "page " << index << ", allow " << allow;
        }
        ++index;
    }
}

// An item that runs into the next item's marker never ended: it gives no word
// even where the markers would pass the word rules, so that no part of the
// page is read twice.
TEST_F(Readers, Mode2TakesNoItemThatRunsIntoTheNext)
{
    WebSourceConfig c = fixtureSources("http://127.0.0.1:1");
    c.Set("mode2", "item", "<w>");
    CFetchData f;
    webread::ParsePageMode2(f, c, "x<main><div data-class value=\"verb\"><w>stroll<w>march</span><w>hike</main>",
                            "walk");
    EXPECT_EQ(words(f.m_Lists[2]), (Words{"march", "hike"}));
}

// A look-up stopped while its page is read reads no further and delivers
// nothing, whichever reader reads it.
TEST_F(Readers, AStoppedReaderReadsNoFurther)
{
    const WebSourceConfig c = fixtureSources("http://127.0.0.1:1");
    const std::string pages[9] = {
        "",
        mode1Page("walk", 3, "Class: noun\n"),
        "<main><div data-class value=\"verb\"><span class=\"w\">stroll</span></main>",
        "<h1>walk</h1>\n<a class=\"pos\" href=\"#\">verb</a>\n<div class=\"entry\">\n<h3>Synonyms</h3>\n"
        "<li><a class=\"syn\" href=\"/x\">stroll</a></li>\n",
        "x SECTION,GROUP,cls=verb,GREL rel:-70,rel:100 w=stroll,END1</end>",
        "<pre>\nBeat: 1\n[\"hay\", \"day\"]\n</pre>",
        "<html>\n<meta lang=en>walk</meta>\n<section class=\"v\">\n<a rel=\"s\">stroll</a>\n<footer>\n",
        "<em class=\"hw\">walk</em>\n<span class=\"pos\">verb</span>\n<span class=\"w\">stroll</span>\n",
        "{\"w\":\"stroll\",\"c\":[6]},\"n\":150,\"v\"=2},",
    };
    for (int mode = 1; mode <= 8; ++mode) {
        for (bool stopped : {false, true}) {
            CFetchData f;
            if (stopped)
                f.RequestStop();
            const std::string& page = pages[mode];
            switch (mode) {
            case 1: webread::ParsePageMode1(f, c, page, "walk", 10); break;
            case 2: webread::ParsePageMode2(f, c, page, "walk"); break;
            case 3: webread::ParsePageMode3(f, c, page, "walk", 10, 0, 1); break;
            case 4: webread::ParsePageMode4(f, c, page, "walk", 0); break;
            case 5: webread::ParsePageMode5(f, c, page); break;
            case 6: webread::ParsePageMode6(f, c, page, "walk"); break;
            case 7: webread::ParsePageMode7(f, c, page, "walk"); break;
            case 8: webread::ParsePageMode8(f, c, page, "walk", 50); break;
            }
            if (stopped)
                EXPECT_EQ(f.TotalWords(), 0) << "mode " << mode;
            else
                EXPECT_GT(f.TotalWords(), 0) << "mode " << mode << ": the page should give words";
        }
    }
}

// The writer's Stop in the progress window of "Re-Fetch Entry" ends the
// look-up that waits for its page, asks no other source and merges nothing.
TEST_F(Readers, StopInTheRefetchProgressEndsTheLookUps)
{
    Reply slow;
    slow.body = "<em class=\"hw\">walk</em>\n<span class=\"pos\">verb</span>\n<span class=\"w\">stroll</span>\n";
    slow.delayBeforeMs = 3000;
    server.setReply("/m7/walk?full=1", slow);
    struct StoppedProgress : NullProgress {
        StoppedProgress() { Cancel(); }
    } progress;
    int merges = 0;
    RefetchContext context;
    context.withThesaurus = [&](const auto&) {
        ++merges;
        return true;
    };
    const RefetchResult result = EntryRefetch(context).Run("walk", progress);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(merges, 0);
    // A Stop pressed before the first request went out may ask no source at all; what
    // matters is that no source after the first one is asked.
    const auto asked = server.requests();
    EXPECT_LE(asked.size(), 1u) << "no other source is asked after Stop";
    for (const auto& r : asked)
        EXPECT_EQ(r.target.rfind("/m7/", 0), 0u) << r.target;
}

// A look-up stopped between connecting and sending its request line asked
// for nothing: the server takes no such connection for a request (the test
// above counts the sources asked by the requests the server recorded).
TEST_F(Readers, AConnectionClosedBeforeItsRequestLineIsNoRequest)
{
    const std::string base = server.base();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(std::stoi(base.substr(base.rfind(':') + 1))));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    // Nothing is sent; the server is done with the connection once it closes it.
    ::shutdown(fd, SHUT_WR);
    char buf[256];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    ::close(fd);
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().target;
}

// Mode 8's entries as the reader took them when every entry searched the rest
// of the page for its class list and its vote: lists 0 to 3 and 10, in order.
std::vector<Words> mode8TheLongWay(const std::string& pageText, int leastScore)
{
    using S = std::string;
    const S entry = "{\"w\":", classList = "\"c\":", countMarker = "\"n\":", voteMarker = "\"v\"", voteKey = "=";
    auto number = [](const S& t) { return std::atoi(t.c_str()); };
    std::vector<Words> lists(11);
    auto add = [&](int list, const S& w) {
        if (std::find(lists[list].begin(), lists[list].end(), w) == lists[list].end())
            lists[list].push_back(w);
    };
    S page = pageText;
    int firstCount = 0;
    for (size_t e; (e = page.find(entry)) != S::npos;) {
        page = page.substr(e + entry.size());
        S w = page.substr(0, page.find(','));
        while (!w.empty() && w.front() == '"')
            w.erase(0, 1);
        while (!w.empty() && w.back() == '"')
            w.pop_back();
        std::vector<S> codes;
        if (const size_t l = page.find(classList); l != S::npos) {
            page = page.substr(l + classList.size());
            const size_t close = page.find('}');
            S list = close == S::npos ? page : page.substr(0, close);
            if (!list.empty() && list.front() == '[')
                list.erase(0, 1);
            if (!list.empty() && list.back() == ']')
                list.pop_back();
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                S piece = list.substr(at, comma - at);
                piece.erase(0, piece.find_first_not_of(' '));
                if (!piece.empty())
                    codes.push_back(piece.substr(0, piece.find_last_not_of(' ') + 1));
                at = comma + 1;
            }
            page = close == S::npos ? S() : page.substr(close + 1);
        }
        page.erase(0, page.find_first_not_of(','));
        const int count = page.compare(0, countMarker.size(), countMarker) == 0 ? number(page.substr(countMarker.size())) : 0;
        int votes = 1;
        const size_t v = page.find(voteMarker);
        if (v == S::npos || v < 30) {
            const S from = v == S::npos ? page : page.substr(v + voteMarker.size());
            if (const size_t k = from.find(voteKey); k != S::npos) {
                votes = number(from.substr(k + voteKey.size()));
                if (votes == 0)
                    votes = 1;
            }
        }
        if (firstCount == 0 && count != 0)
            firstCount = count;
        int score = count < 10 ? 0 : int(double(count) / votes * 100.0);
        if (count >= 10 && count <= 19 && firstCount >= 20)
            score = 0;
        if (score < leastScore || w.find(' ') != S::npos || w.empty())
            continue;
        if (codes.empty())
            add(10, w);
        for (const S& code : codes)
            if (code == "2" || code == "1" || code == "6" || code == "4")
                add(code == "2" ? 0 : code == "1" ? 1 : code == "6" ? 2 : 3, w);
    }
    return lists;
}

// Mode 8 looks for each marker once over the page, and takes what it took
// when every entry searched the rest of the page: entries without class
// lists, without votes, with votes far off or only a vote key, and words that
// run to the page's end. An entry's word that runs into the next entry (no
// comma between them) never ended and gives no word.
TEST_F(Readers, Mode8ReadsEveryPageAsItDidInOnePass)
{
    const WebSourceConfig c = fixtureSources("http://127.0.0.1:1");
    std::string noLists, noVotes;
    for (int i = 0; i < 200; ++i) {
        noLists += "{\"w\":\"w" + std::to_string(i) + "\",\"n\":" + std::to_string(150 + i) + "},";
        noVotes += "{\"w\":\"v" + std::to_string(i) + "\",\"c\":[6]},\"n\":" + std::to_string(20 + i) + "},";
    }
    const std::string pages[] = {
        R"({"w":"stroll","c":[6,2]},"n":15,"v"=1},{"w":"amble","c":[6]},"n":150,"v"=2},{"w":"plain","c":},"n":80})",
        noLists,
        noVotes,
        noVotes + "\"v\"=4",
        noLists + "= 3",
        R"({"w":"far","c":[1]},"n":300,"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx","v"=9},{"w":"near","c":[4]},"n":300,"v"=0})",
        R"({"w":"last","c":[2]},"n":400)",
        R"({"w":"a"},"n":99,{"w":"b","c":[6,})",
    };
    int index = 0;
    for (const std::string& page : pages) {
        CFetchData f;
        webread::ParsePageMode8(f, c, page, "walk", 50);
        const std::vector<Words> expected = mode8TheLongWay(page, 50);
        for (int list : {0, 1, 2, 3, 10})
            EXPECT_EQ(words(f.m_Lists[list]), expected[list]) << "page " << index << ", list " << list;
        ++index;
    }
    // Taken the long way, the word was "runs{"w":"on".
    CFetchData f;
    webread::ParsePageMode8(f, c, R"({"w":"runs{"w":"on","c":[6]},"n":300,"v"=1})", "walk", 50);
    EXPECT_EQ(f.TotalWords(), 0);
}

TEST_F(Readers, Mode8ScoresByCountAndVotes)
{
    const std::string head = "<html><!--results--> xxxxxxxxxxxxxxxxxx<a class=\"hw\">walk</a>";
    serve(8, "walk/json", head + R"({"w":"stroll","c":[6,2]},"n":15,"v"=1},{"w":"amble","c":[6]},"n":150,"v"=2},)"
                                 R"({"w":"wander","c":[6]},"n":5},{"w":"plain","c":},"n":80},{"w":"go on","c":[6]},"n":99})");
    serve(8, "walks/json", R"({"w":"first","c":[2]},"n":25},{"w":"stroll","c":[6]},"n":15,"v"=1})");
    CFetchData f, g;
    f.m_Maximum = 7;
    ASSERT_EQ(f.FetchMode8("walk"), 1);
    EXPECT_EQ(f.m_Maximum, 50);
    EXPECT_EQ(words(f.m_Lists[2]), (Words{"stroll", "amble"}));   // 1500 and 7500; "wander" scores 0
    EXPECT_EQ(words(f.m_Lists[0]), Words{"stroll"});
    EXPECT_EQ(words(f.m_Lists[10]), Words{"plain"});
    ASSERT_EQ(g.FetchMode8("walks"), 1);
    EXPECT_EQ(words(g.m_Lists[0]), Words{"first"});
    EXPECT_TRUE(g.m_Lists[2].IsEmpty()) << "count 15 scores 0 after a first count of 25";
}

TEST_F(Readers, MissingHeadMarkersAndForeignHeads)
{
    // Without the head marker modes 1, 3 and 8 still read the page; 6 and 7 give nothing.
    serve(1, "bare.html", "<div id=\"syn\">\nClass: noun\n<a href=\"/w/x\">thing</a>\nClass: verb\n");
    serve(3, "bare", "<a class=\"pos\" href=\"#\">noun</a>\n<h3>Synonyms</h3>\n<a class=\"syn\" href=\"/\">thing</a>\n");
    serve(8, "bare/json", R"({"w":"thing","c":[2]},"n":80})");
    serve(6, "bare", "<section class=\"n\">\n<a rel=\"s\">thing</a>\n<footer>\n");
    serve(7, "bare?full=1", "<span class=\"pos\">noun</span><span class=\"w\">thing</span>");
    // A head about another word gives nothing.
    serve(1, "other.html", mode1Page("different", 3, "Class: noun\n"));
    const struct { int mode; const char* word; bool found; } cases[] = {
        {1, "bare", true}, {3, "bare", true}, {8, "bare", true}, {6, "bare", false}, {7, "bare", false},
        {1, "other", false},
    };
    for (const auto& c : cases) {
        CFetchData f;
        ASSERT_EQ(twtest::FetchMode(f, c.mode, c.word, 35, 0, 0), 1);
        EXPECT_EQ(f.TotalWords() > 0, c.found) << c.mode << " " << c.word;
    }
}

TEST_F(Readers, NinthAndTenthRequestsRotateTheAgent)
{
    CFetchData f;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(f.FetchMode6("w" + std::to_string(i)), 1);
    f.FetchMode2("fixed");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 11u);
    EXPECT_EQ(requests[0].agent, "Tamblewick/1.0 (0)");
    EXPECT_EQ(requests[1].agent, "Tamblewick/1.0 (1)");
    EXPECT_EQ(requests[8].agent, "Tamblewick/1.0 (8)");
    EXPECT_EQ(requests[9].agent, "Tamblewick/1.0 (0)");
    EXPECT_EQ(requests[10].agent, "Tamblewick/1.0 (fixed)");
}

TEST_F(Readers, TheWordArrivesEncoded)
{
    CFetchData f;
    f.FetchMode4("a/b?c&d#e f\xE9", 0);
    f.FetchMode1("ice cream", 3);
    f.FetchMode7("x\ny");   // refused: no request
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Hexadecimal digits of either case are the same (RFC 3986); the URL library writes them small.
    EXPECT_EQ(QString::fromStdString(requests[0].target).toUpper().toStdString(), "/M4/A%2FB%3FC%26D%23E%20F%C3%A9");
    EXPECT_EQ(requests[1].target, "/m1/ice_cream.html");
}

TEST_F(Readers, LookUpsAccumulateAndAnEmptyPageChangesNothing)
{
    serve(6, "walk", "<html><meta lang=en>walk</meta>\n<section class=\"v\">\n<a rel=\"s\">stroll</a>\n<a rel=\"s\">amble</a>\n"
                     "<footer>\n");
    serve(1, "walk.html", mode1Page("walk", 0, "<a href=\"/w\">stroll</a>\n<a href=\"/w\">trek</a>\nClass: noun\n"));
    CFetchData f;
    ASSERT_EQ(f.FetchMode6("walk"), 1);
    ASSERT_EQ(f.FetchMode1("walk", 35), 1);
    EXPECT_EQ(words(f.m_Lists[2]), (Words{"stroll", "amble", "trek"}));
    EXPECT_EQ(counts(f.m_Lists[2]), (std::vector<uint32_t>{2, 1, 1}));
    const Words before = words(f.m_Lists[2]);
    const auto kinds = f.m_Kinds;
    for (int mode : {1, 2, 3, 4, 6, 7, 8})
        ASSERT_EQ(twtest::FetchMode(f, mode, "nothing-here", 35, 1, 5), 1) << mode;
    EXPECT_EQ(words(f.m_Lists[2]), before);
    EXPECT_EQ(f.m_Kinds, kinds);
    EXPECT_EQ(f.TotalWords(), 3);
}

// A look-up started while another runs is refused, never nested.
TEST_F(Readers, OneLookUpAtATime)
{
    Reply slow;
    slow.body = "<meta lang=en>slow</meta>\n";
    slow.delayBeforeMs = 300;
    server.setReply("/m6/slow", slow);
    CFetchData outer, inner;
    int nested = -1;
    outer.m_Pump = [&] {
        if (nested == -1)
            nested = inner.FetchMode6("walk");
    };
    EXPECT_EQ(outer.FetchMode6("slow"), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_FALSE(CFetchData::LookupRunning());
    EXPECT_EQ(inner.FetchMode6("walk"), 1) << "free again afterwards";
}

TEST_F(Readers, DestroyingAFetcherMidTransferReturnsAtOnce)
{
    Reply silent;
    silent.silent = true;
    server.setReply("/m6/", silent);
    {
        CFetchData f;
        f.m_Word = "walk";
        ASSERT_TRUE(f.Begin(6));
        while (server.requests().empty())
            QThread::yieldCurrentThread();
        EXPECT_EQ(server.requests().size(), 1u);
    }
    // The silent server never answers: the destructor returned by stopping
    // the transfer.
    EXPECT_FALSE(CFetchData::LookupRunning());
}

// The seam the crawlers' tests use: a script fills the lists by mode and word.
TEST(FetchSourceSeam, AScriptedSourceReplacesTheWeb)
{
    twtest::ensureApp();
    auto script = std::make_shared<ScriptedFetchSource>();
    script->Set(3, "walk", {{{2, {"stroll", "amble"}}, {4, {"stand"}}}, {37}});
    script->Set(5, "day", {{{0, {"##Beat 1##", "bay"}}}, {}});
    SetDefaultFetchSource(script);
    CFetchData f;
    SetDefaultFetchSource(nullptr);
    ASSERT_EQ(f.FetchMode3("walk", 10, 0, 1), 1);
    ASSERT_EQ(f.FetchMode1("walk", 10), 1);   // nothing scripted: nothing found
    f.m_Lists[0].AddOrCount("stale");
    ASSERT_EQ(f.FetchMode5("day"), 1);
    EXPECT_EQ(words(f.m_Lists[2]), (Words{"stroll", "amble"}));
    EXPECT_EQ(words(f.m_Lists[4]), Words{"stand"});
    EXPECT_EQ(words(f.m_Lists[0]), (Words{"##Beat 1##", "bay"})) << "rhymes start afresh";
    EXPECT_EQ(f.m_Kinds, std::vector<int>{37});
    EXPECT_EQ(script->Requests(),
              (std::vector<std::pair<int, std::string>>{{3, "walk"}, {1, "walk"}, {5, "day"}}));
}

} // namespace
