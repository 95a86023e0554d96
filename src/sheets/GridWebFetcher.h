#pragma once
// The web look-up a wordsheet's synonym crawl asks for each word. The
// program's look-up worker implements it; the crawl only needs result lists 0
// to 4: nouns, adjectives, verbs, adverbs and antonyms.
#include <array>
#include <functional>
#include <string>

#include "language/WordList.h"

struct GridFetchLists {
    std::array<CWordList, 5> lists;
    bool failed = false;     // every look-up that was asked failed (offline, refused, timed out)
    std::string failure;     // why the first one failed
};

class GridWebFetcher {
public:
    // Stops a look-up that still runs; done is never called afterwards.
    virtual ~GridWebFetcher() = default;
    // Starts the crawl's three look-ups of one word (Windows-1252, lower
    // case) off the window thread: mode 1 with at most 25 words, mode 3 with
    // 25, 0 and 4, mode 4 with at most 50. Calls done once on the window
    // thread when all three have ended.
    virtual void Start(const std::string& word, std::function<void(GridFetchLists)> done) = 0;
    // Whether there is anything to ask: a source is set up for the look-ups.
    virtual bool HasSource() const { return true; }
};
