// The web page readers on any page: the first byte picks the mode (and its
// parameters), the rest is the page. The markers are short and common so that
// the fuzzer reaches every step of every reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/WebSources.h"

namespace {
const WebSourceConfig& markers()
{
    static WebSourceConfig c = [] {
        WebSourceConfig w;
        QString error;
        w.Parse("[mode1]\nnot-found=NF\nhead=<b>\nsection=S\nclass=C:\nlink=<a\n"
                "[mode2]\nhead=H=\nsection-start=<m>\nsection-end=</m>\nclass=K\nclass-value=V=\nitem=<i>\nnoise=~\n"
                "[mode3]\nhead=<h1>\nclass=P\nsection-start=S\nsynonym-block=SB\nsecond-block=RB\nblock-end=E\n"
                "link1=<a\nlink2=<b\n"
                "[mode4]\nnot-found=NF\nsection-start=S\nsection-end=Z\nantonym-group=A\nrelevance=r:\nend1=E1\n"
                "end2=E2\ngroup=G\nclass-key=c=\ngroup-relevance=R\nword-key=w=\n"
                "[mode5]\nsection-start=B:\nsection-end=Z\n"
                "[mode6]\nhead=<l\nend1=E1\nend2=E2\nend3=E3\nclass-group=<s\"\ngroup-end=</s>\nrelated-link=<r\n"
                "synonym-link=<y\n"
                "[mode7]\nhead=<e>\nend1=E1\nend2=E2\nclass=P\nswitch1=X1\nswitch2=X2\nswitch3=X3\nword=W\n"
                "list=L\nsecond-list=A\n"
                "[mode8]\nsection=S\nhead=<a>\nentry={\nclass-list=c:\ncount=n:\nvote=v\nvote-key=:\n",
                &error);
        return w;
    }();
    return c;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = 1 + data[0] % 8;
    const int parameter = data[0] >> 3;   // 0..31
    std::string page(reinterpret_cast<const char*>(data + 1), size - 1);
    CFetchData f;
    f.m_AllowHyphenated = parameter & 1;
    f.m_AllowMultiWord = (parameter >> 1) & 1;
    const std::string word = "walk";
    switch (mode) {
    case 1: webread::ParsePageMode1(f, markers(), page, word, parameter); break;
    case 2: webread::ParsePageMode2(f, markers(), page, word); break;
    case 3: webread::ParsePageMode3(f, markers(), page, word, parameter, parameter & 1, parameter / 2); break;
    case 4: webread::ParsePageMode4(f, markers(), page, word, parameter * 4); break;
    case 5: webread::ParsePageMode5(f, markers(), page); break;
    case 6: webread::ParsePageMode6(f, markers(), page, word); break;
    case 7: webread::ParsePageMode7(f, markers(), page, word); break;
    case 8: webread::ParsePageMode8(f, markers(), page, word, parameter * 10); break;
    }
    return 0;
}

// One page for each reader, laid out with the markers above (the first byte:
// the mode, less one, and the reader's parameter above the low three bits).
std::vector<std::string> twFuzzSeeds()
{
    auto page = [](int mode, int parameter, const std::string& body) {
        return std::string(1, char((mode - 1) | (parameter << 3))) + body;
    };
    return {
        page(1, 3, "<html><b>walk</b>\nS\nC: verb\n<a href=\"/w/stroll\">stroll</a>, <a href=\"/w/march\">march</a>\n"
                   "S\nC: noun\n<a href=\"/w/hike\">hike</a>\n</html>"),
        page(1, 0, "<html>NF</html>"),
        page(2, 0, "H=walk\n<m>K V=verb\n<i>stroll</i><i>march~</i></m>\n<m>K V=noun\n<i>hike</i></m>"),
        page(2, 3, "x<m>K V=verb\n<i>stroll</span><i>go%20on~</span><i></span><i>march~<i>hike~</m>"),
        page(3, 5, "<h1>walk</h1>P verb S SB<a>stroll</a>,<b>march</b> RB<a>amble</a> E P noun S SB<a>hike</a> E"),
        page(4, 2, "S A G c=verb R r:3 w=stroll w=march E1 G c=noun r:1 w=hike E2 Z"),
        page(5, 0, "B: talk, balk, chalk, stalk Z"),
        page(6, 0, "<l walk E1 <s\"verb\"<y stroll</y><y march</y></s><r amble E2 E3"),
        page(7, 0, "<e>walk</e> P verb X1 W stroll W march L E1 P noun X2 A hike E2"),
        page(8, 4, "S <a>walk</a> {c:verb n:4 v:1 stroll} {c:noun n:2 v:3 hike}"),
    };
}
