#include "thesaurus/WordServiceFixture.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "thesaurus/FetchData.h"

namespace twtest {

const char* const kLightSynonyms = R"([
 {"word":"illumination","score":1548,"tags":["n"]},
 {"word":"visible light","score":1430,"tags":["n"]},
 {"word":"lightness","score":1302,"tags":["n"]},
 {"word":"ignite","score":1280,"tags":["v"]},
 {"word":"illume","score":1100,"tags":["v"]},
 {"word":"luminous","score":1020,"tags":["adj"]},
 {"word":"weightless","score":990,"tags":["adj"]},
 {"word":"well-lit","score":870,"tags":["adj"]},
 {"word":"lightly","score":810,"tags":["adv"]},
 {"word":"Lucifer","score":400,"tags":["n","prop"]},
 {"word":"lite","score":350,"tags":["adj","n"]},
 {"word":"glim","score":120,"tags":["u"]}
])";

const char* const kLightMeansLike = R"([
 {"word":"illumination","score":41030,"tags":["syn","n"]},
 {"word":"bright","score":40112,"tags":["adj"]},
 {"word":"lamp","score":36270,"tags":["n"]},
 {"word":"kindle","score":33100,"tags":["syn","v"]},
 {"word":"glow","score":30050,"tags":["n","v"]},
 {"word":"pale","score":21004,"tags":["adj"]},
 {"word":"daylight","score":15220,"tags":["n"]},
 {"word":"softly","score":9000,"tags":["adv"]}
])";

const char* const kLightAntonyms = R"([
 {"word":"dark","score":1402,"tags":["adj"]},
 {"word":"heavy","score":1201,"tags":["adj"]},
 {"word":"extinguish","score":950,"tags":["v"]}
])";

const char* const kLightRhymes = R"([
 {"word":"night","score":3311,"numSyllables":1},
 {"word":"bright","score":3160,"numSyllables":1},
 {"word":"white","score":2980,"numSyllables":1},
 {"word":"delight","score":2570,"numSyllables":2},
 {"word":"Dwight","score":1400,"numSyllables":1},
 {"word":"tonight","score":2310,"numSyllables":2},
 {"word":"satellite","score":1880,"numSyllables":3},
 {"word":"in sight","score":820,"numSyllables":2}
])";

int FetchMode(CFetchData& f, int mode, const std::string& word, int a, int b, int c)
{
    switch (mode) {
    case 1: return f.FetchMode1(word, a);
    case 2: return f.FetchMode2(word);
    case 3: return f.FetchMode3(word, a, b, c);
    case 4: return f.FetchMode4(word, a);
    case 5: return f.FetchMode5(word);
    case 6: return f.FetchMode6(word);
    case 7: return f.FetchMode7(word);
    case 8: return f.FetchMode8(word);
    }
    return 0;
}

namespace {

const std::string kServiceHost = "https://api.datamuse.com";

std::string pathOf(const std::string& address, const std::string& base)
{
    return address.rfind(base, 0) == 0 ? address.substr(base.size()) : std::string();
}

} // namespace

WordService::WordService()
{
    ensureApp();
    std::string text = readFile(sourceDir() + QStringLiteral("/data/websources.txt"));
    for (size_t p; (p = text.find(kServiceHost)) != std::string::npos;)
        text.replace(p, kServiceHost.size(), server.base());
    QString error;
    if (!config.Parse(text, &error))
        ADD_FAILURE() << "the shipped websources.txt: " << error.toStdString();
    LoopbackServer::Reply empty;
    empty.headers = "Content-Type: application/json\r\n";
    empty.body = "[]";
    server.setDefaultReply(empty);
    answer("rel_syn", "light", kLightSynonyms);
    answer("ml", "light", kLightMeansLike);
    answer("rel_ant", "light", kLightAntonyms);
    answer("rel_rhy", "light", kLightRhymes);
    SetActiveWebSources(config);
}

WordService::~WordService()
{
    SetActiveWebSources(WebSourceConfig());
}

void WordService::answer(const std::string& query, const std::string& word, const LoopbackServer::Reply& reply)
{
    // Every address of the config that asks the query gets the answer.
    bool found = false;
    for (int mode = 1; mode <= 8; ++mode)
        for (const char* key : {"address", "antonyms"}) {
            const std::string path = pathOf(config.Stored("mode" + std::to_string(mode), key), server.base());
            if (path.size() > query.size() + 1 && path.compare(path.size() - query.size() - 1, std::string::npos,
                                                               query + "=") == 0) {
                server.setReply(path + word, reply);
                found = true;
            }
        }
    if (!found)
        ADD_FAILURE() << "no shipped address asks " << query;
}

void WordService::answer(const std::string& query, const std::string& word, const std::string& json)
{
    LoopbackServer::Reply r;
    r.headers = "Content-Type: application/json\r\n";
    r.body = json;
    answer(query, word, r);
}

void WordService::emptyAddresses()
{
    for (int mode = 1; mode <= 8; ++mode)
        config.Set("mode" + std::to_string(mode), "address", "");
    SetActiveWebSources(config);
}

std::vector<std::string> WordService::targets(const std::string& query) const
{
    std::vector<std::string> out;
    for (const auto& r : server.requests())
        if (r.target.find("&" + query + "=") != std::string::npos || r.target.find("?" + query + "=") != std::string::npos)
            out.push_back(r.target);
    return out;
}

} // namespace twtest
