// The web page readers on large generated pages (1, 4 and 16 MB): bytes per
// second must not fall as the page grows (one pass from front to back). A
// page's words come from a vocabulary of 1024 forms of each word, as a long
// page repeats its words, or every word of the page is new (the most a page
// can make the word lists grow). The floor is one plain pass over the same
// page (counting its lines), measured in the same run. The page is handed to a
// reader as the look-up worker hands it over (moved in), so the copy made for
// each round is not timed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "thesaurus/FetchData.h"
#include "thesaurus/WebSources.h"
#include "support/DidWork.h"

namespace {

const WebSourceConfig& markers()
{
    static WebSourceConfig c = [] {
        WebSourceConfig w;
        QString error;
        w.Parse("[mode1]\nhead=<b>\nsection=<div id=\"syn\">\nclass=Class:\nlink=<a href=\n"
                "[mode2]\nhead=var word=\nsection-start=<main>\nsection-end=</main>\nclass=data-class\n"
                "class-value=value=\nitem=<span class=\"w\">\nnoise=<i>\n"
                "[mode3]\nhead=<h1>\nclass=class=\"pos\"\nsection-start=<div class=\"entry\">\n"
                "synonym-block=<h3>Synonyms</h3>\nsecond-block=<h3>Related</h3>\nblock-end=</ul>\n"
                "link1=<a class=\"syn\"\nlink2=<a class=\"alt\"\n"
                "[mode4]\nsection-start=SECTION\nsection-end=</end>\nantonym-group=ANTS\nrelevance=rel:\nend1=END1\n"
                "group=GROUP\nclass-key=cls=\ngroup-relevance=GREL\nword-key=w=\n"
                "[mode5]\nsection-start=Beat:\nsection-end=</pre>\n"
                "[mode6]\nhead=<meta lang\nend1=<footer\nclass-group=<section class=\"\ngroup-end=</section>\n"
                "related-link=<a rel=\"r\"\nsynonym-link=<a rel=\"s\"\n"
                "[mode7]\nhead=<em class=\"hw\">\nend1=<span class=\"end\">\nclass=<span class=\"pos\">\n"
                "switch1=<span class=\"more\">\nword=<span class=\"w\">\nlist=<span class=\"list\">\n"
                "second-list=<span class=\"ant\">\n"
                "[mode8]\nentry={\"w\":\nclass-list=\"c\":\ncount=\"n\":\nvote=\"v\"\nvote-key=:\n",
                &error);
        return w;
    }();
    return c;
}

// A page of the mode of about the given size; each block's words carry a
// suffix from 1024 forms, or one of their own.
std::string makePage(int mode, size_t bytes, bool allNew)
{
    std::string head, block, tail;
    switch (mode) {
    case 1: head = "<b>walk</b>\n<div id=\"syn\">\n"; block = "Class: verb\n<a href=\"/w\">stroll</a>\n<a href=\"/w\">amble</a>\nClass: noun\n<a href=\"/w\">hike</a>\n"; break;
    case 2: head = "var word= \"walk\";<main><div data-class value=\"verb\">"; block = "<span class=\"w\">stroll</span><span class=\"w\">amble</span>\n"; tail = "</main>"; break;
    case 3: head = "<h1>walk</h1>\n<a class=\"pos\" href=\"#\">verb</a>\n<div class=\"entry\">\n"; block = "<h3>Synonyms</h3>\n<li><a class=\"syn\" href=\"/x\">stroll</a></li>\n</ul>\n<a class=\"pos\" href=\"#\">noun</a>\n"; break;
    case 4: head = "x SECTION"; block = ",GROUP,cls=verb,GREL rel:-70,rel:100 w=stroll,rel:90 w=ramble"; tail = "</end>"; break;
    case 5: head = "<pre>\n"; block = "Beat: 1\n[\"hay\", \"day\", \"bay\"]\n"; tail = "</pre>"; break;
    case 6: head = "<html>\n<meta lang=en>walk</meta>\n"; block = "<section class=\"v\">\n<a rel=\"s\">stroll</a>\n<a rel=\"r\">march</a>\n</section>\n"; break;
    case 7: head = "<em class=\"hw\">walk</em>\n"; block = "<span class=\"pos\">verb</span>\n<span class=\"w\">stroll</span>\n<span class=\"list\">amble, ramble</span>\n"; break;
    case 8: block = "{\"w\":\"stroll\",\"c\":[6,2]},\"n\":150,\"v\":2},"; break;
    }
    std::string page = head;
    page.reserve(bytes + 2 * block.size() + tail.size());
    for (int n = 0; page.size() < bytes; ++n) {
        std::string b = block;
        const std::string form = "q" + std::to_string(allNew ? n : n % 1024);
        for (const char* w : {"stroll", "amble", "hike", "hay", "day", "bay", "ramble", "march"})
            for (size_t p = 0; (p = b.find(w, p)) != std::string::npos; p += std::strlen(w) + form.size())
                b.insert(p + std::strlen(w), form);
        page += b;
    }
    return page + tail;
}

void BM_PageReader(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const std::string page = makePage(mode, size_t(state.range(1)) << 20, state.range(2) != 0);
    double words = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = page;
        CFetchData f;
        state.ResumeTiming();
        switch (mode) {
        case 1: webread::ParsePageMode1(f, markers(), std::move(copy), "walk", 35); break;
        case 2: webread::ParsePageMode2(f, markers(), std::move(copy), "walk"); break;
        case 3: webread::ParsePageMode3(f, markers(), std::move(copy), "walk", 35, 0, 1); break;
        case 4: webread::ParsePageMode4(f, markers(), std::move(copy), "walk", 0); break;
        case 5: webread::ParsePageMode5(f, markers(), std::move(copy)); break;
        case 6: webread::ParsePageMode6(f, markers(), std::move(copy), "walk"); break;
        case 7: webread::ParsePageMode7(f, markers(), std::move(copy), "walk"); break;
        case 8: webread::ParsePageMode8(f, markers(), std::move(copy), "walk", 50); break;
        }
        words = double(f.TotalWords());
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
    benchsupport::requireWork(state, words, "words read from the page");
}
// Arguments: the mode, the page's megabytes, every word new (1) or not (0).
BENCHMARK(BM_PageReader)->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8}, {1, 4, 16}, {0, 1}})->Unit(benchmark::kMillisecond);

// A page whose items lack the markers that end them, of the given kilobytes
// (4 MB is the most a page may be): mode 2 with items that have no end
// marker and each hold the noise marker (2), mode 8 with entries that have
// no vote (8). One pass over the page, so a page twenty
// times as long takes about twenty times as long. In mode 2 every item but
// the last runs into the next one and gives no word, the last gives one.
void BM_PageWithoutItsEnds(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const size_t bytes = size_t(state.range(1)) << 10;
    std::string page = mode == 2 ? "var word= \"walk\";<main><div data-class value=\"verb\">" : "";
    page.reserve(bytes + 64);
    for (int n = 0; page.size() < bytes; ++n)
        page += mode == 2 ? "<span class=\"w\">stroll" + std::to_string(n) + "<i>"
                          : "{\"w\":\"stroll" + std::to_string(n) + "\",\"c\":[6]},\"n\":150},";
    if (mode == 2)
        page += "</main>";
    double words = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = page;
        CFetchData f;
        state.ResumeTiming();
        if (mode == 2)
            webread::ParsePageMode2(f, markers(), std::move(copy), "walk");
        else
            webread::ParsePageMode8(f, markers(), std::move(copy), "walk", 50);
        words = double(f.TotalWords());
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
    benchsupport::requireWork(state, words, "words read from the page");
}
// Arguments: the mode, the page's kilobytes.
BENCHMARK(BM_PageWithoutItsEnds)->ArgsProduct({{2, 8}, {200, 4096}})->Unit(benchmark::kMillisecond);

// The floor: one pass over the page that looks at every byte.
void BM_PageScanFloor(benchmark::State& state)
{
    const std::string page = makePage(1, size_t(state.range(0)) << 20, false);
    size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (const char* p = page.data(); (p = static_cast<const char*>(std::memchr(p, '\n', size_t(page.data() + page.size() - p)))); ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
    benchsupport::requireWork(state, double(lines), "lines scanned");
}
BENCHMARK(BM_PageScanFloor)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
