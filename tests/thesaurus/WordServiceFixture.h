#pragma once
// The word service of the shipped web sources, stood in for by a loopback
// server: while a WordService lives, the shipped "websources.txt" with its
// host pointed at the server is the active config, and the server gives the
// fixture answers below (written after the service's documented answer form:
// an array of {"word", "score", "numSyllables", "tags"}); words without a
// fixture get an empty list.
#include <string>
#include <vector>

#include "thesaurus/LoopbackServer.h"
#include "thesaurus/WebSources.h"

class CFetchData;

namespace twtest {

// The look-up worker's entry of a mode with its parameters (the maximum, or
// mode 3's per-class maximum, second-block switch and second-block maximum).
int FetchMode(CFetchData& f, int mode, const std::string& word, int a = 0, int b = 0, int c = 0);

// The fixture answers for "light".
extern const char* const kLightSynonyms;   // rel_syn with word classes
extern const char* const kLightMeansLike;  // ml with word classes, synonyms marked "syn"
extern const char* const kLightAntonyms;   // rel_ant
extern const char* const kLightRhymes;     // rel_rhy with syllable counts

class WordService {
public:
    WordService();
    ~WordService();
    WordService(const WordService&) = delete;
    WordService& operator=(const WordService&) = delete;

    // The answer to a query of the service ("rel_syn", "ml", "rel_ant",
    // "rel_rhy") for a word.
    void answer(const std::string& query, const std::string& word, const LoopbackServer::Reply& reply);
    void answer(const std::string& query, const std::string& word, const std::string& json);
    // Every mode's address emptied (and made active): no source is set up.
    void emptyAddresses();
    // The requests the server got, and of those the ones of a query.
    std::vector<LoopbackServer::Request> requests() const { return server.requests(); }
    std::vector<std::string> targets(const std::string& query) const;

    LoopbackServer server;
    WebSourceConfig config;   // the active one
};

} // namespace twtest
