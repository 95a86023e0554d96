#pragma once
// The wordsheet crawl's look-ups on the program's web look-up worker: for one
// word the three look-ups of the crawl, one after the other on the worker's
// thread, while the window thread goes on (a timer watches the worker). The
// lists of the three add up; a look-up that another one in the program holds
// up waits its turn. Window thread only.
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QTimer>

#include "sheets/GridWebFetcher.h"

class CFetchData;
class CPosLexicon;
class FetchSource;

class GridLookupFetcher : public QObject, public GridWebFetcher {
public:
    // The lexicon (not owned, may be null) puts the words of mode 4 into the
    // form of the word looked up; the source is the worker's default when null.
    explicit GridLookupFetcher(const CPosLexicon* lexicon = nullptr, std::shared_ptr<FetchSource> source = nullptr);
    // Stops a look-up that still runs, without waiting for its thread.
    ~GridLookupFetcher() override;

    void Start(const std::string& word, std::function<void(GridFetchLists)> done) override;
    // True when any of the crawl's three look-ups has a source.
    bool HasSource() const override;

private:
    void Next();
    void Poll();
    bool served(int mode) const;

    const CPosLexicon* m_lexicon;
    std::shared_ptr<FetchSource> m_source;
    std::unique_ptr<CFetchData> m_fetcher;
    std::function<void(GridFetchLists)> m_done;
    std::string m_word;
    int m_step = 0;
    bool m_waiting = false;   // the current look-up waits for another one in the program
    int m_asked = 0, m_failed = 0;
    std::string m_failure;
    QTimer m_timer;
};
