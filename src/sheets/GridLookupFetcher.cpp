#include "sheets/GridLookupFetcher.h"

#include <iterator>

#include "thesaurus/FetchData.h"

namespace {

// The crawl's three look-ups: mode 1 with at most 25 words a class, mode 3
// with 25 a class and no second block, mode 4 with the least relevance 50.
struct Step {
    int mode;
    int maximum;
};
constexpr Step kSteps[3] = {{1, 25}, {3, 25}, {4, 50}};

} // namespace

GridLookupFetcher::GridLookupFetcher(const CPosLexicon* lexicon, std::shared_ptr<FetchSource> source)
    : m_lexicon(lexicon), m_source(source ? std::move(source) : DefaultFetchSource())
{
    m_timer.setInterval(15);
    connect(&m_timer, &QTimer::timeout, this, &GridLookupFetcher::Poll);
}

GridLookupFetcher::~GridLookupFetcher()
{
    m_timer.stop();
    if (m_fetcher) {
        // Not waited for: the look-up ends at its transfer's next check and
        // goes by itself; its words reach nobody.
        m_fetcher->RequestStop();
        CThread::HandOff(std::move(m_fetcher));
    }
}

bool GridLookupFetcher::served(int mode) const
{
    return m_source->Serves(mode);
}

bool GridLookupFetcher::HasSource() const
{
    for (const Step& s : kSteps)
        if (served(s.mode))
            return true;
    return false;
}

void GridLookupFetcher::Start(const std::string& word, std::function<void(GridFetchLists)> done)
{
    m_word = word;
    m_done = std::move(done);
    m_fetcher = std::make_unique<CFetchData>(m_source);
    m_fetcher->m_Lexicon = m_lexicon;
    m_step = -1;
    m_asked = m_failed = 0;
    m_failure.clear();
    Next();
}

void GridLookupFetcher::Next()
{
    ++m_step;
    while (m_step < int(std::size(kSteps)) && !served(kSteps[m_step].mode))
        ++m_step;   // no source: nothing to ask
    if (m_step >= int(std::size(kSteps))) {
        m_timer.stop();
        GridFetchLists lists;
        for (int i = 0; i < 5; ++i)
            lists.lists[size_t(i)] = m_fetcher->m_Lists[i];
        lists.failed = m_asked > 0 && m_failed == m_asked;
        lists.failure = m_failure;
        m_fetcher.reset();
        if (auto done = std::move(m_done))
            done(std::move(lists));
        return;
    }
    CFetchData& f = *m_fetcher;
    const Step& s = kSteps[m_step];
    f.m_Word = m_word;
    if (s.mode == 3) {
        f.m_Mode3Maximum = s.maximum;
        f.m_Mode3SecondBlock = 0;
        f.m_Mode3SecondMaximum = 4;
    } else {
        f.m_Maximum = s.maximum;
    }
    f.m_Outcome = CFetchData::Outcome::NotAsked;
    // Another look-up of the program (the thesaurus pane, the dictionary
    // editor) holds the worker: this one waits for its turn.
    m_waiting = !f.Begin(s.mode);
    m_timer.start();
}

void GridLookupFetcher::Poll()
{
    if (!m_fetcher)
        return;
    CFetchData& f = *m_fetcher;
    if (m_waiting) {
        m_waiting = !f.Begin(kSteps[m_step].mode);
        return;
    }
    if (f.IsRunning())
        return;
    m_timer.stop();
    f.End();
    if (f.m_Outcome != CFetchData::Outcome::NotAsked) {
        ++m_asked;
        if (f.m_Outcome == CFetchData::Outcome::Failed && m_failed++ == 0)
            m_failure = f.m_Error;
    }
    Next();
}
