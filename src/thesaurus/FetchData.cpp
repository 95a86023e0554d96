/*
 * Runs one word look-up at a time on a worker thread while the caller waits with events flowing.
 * An entry function stores its parameters and calls RunEntry, which takes the object's lock,
 * claims the process-wide flag through Begin and waits in End. On the worker thread, Run hands the
 * fetcher to its source, which writes lists, kinds and outcome straight into it, so the caller
 * reads them after End. All fetchers share the flag; m_OwnsRunning marks the one that must give it
 * back.
 */
#include "thesaurus/FetchData.h"

#include <QCoreApplication>
#include <algorithm>
#include <mutex>

#include "thesaurus/FetchProgress.h"
#include "thesaurus/HTTPClient.h"
#include "thesaurus/WebSources.h"

namespace {

// Set while a look-up runs anywhere in the process.
std::atomic<bool> g_lookupRunning{false};
std::mutex g_sourceMutex;
std::shared_ptr<FetchSource> g_defaultSource;

class WebSource : public FetchSource {
public:
    void Run(CFetchData& f) override
    {
        const WebSourceConfig& config = ActiveWebSources();
        const std::string word = f.m_Word;
        const int mode = f.m_Mode;
        // Only modes 1 to 8 have a reader. NotAsked must be set here because CFetchData::Run has
        // already put Answered in place.
        if (mode < 1 || mode > 8) {
            f.m_Outcome = CFetchData::Outcome::NotAsked;
            return;
        }
        // This form makes its own requests and files the words itself, so the page steps below are
        // skipped.
        if (config.Form(mode) == "json-words") {
            webread::LookUpJsonWords(f, config, mode, word);
            return;
        }
        std::string page = webread::FetchPage(f, config, mode, word);
        if (f.m_Outcome == CFetchData::Outcome::Answered && !f.StopRequested())
            ReadPage(f, config, mode, std::move(page), word);
        // A look-up stopped while its page came or was read has not answered:
        // what it found so far is no answer.
        if (f.m_Outcome == CFetchData::Outcome::Answered && f.StopRequested()) {
            // Words filed before the stop stay in the lists, so callers must go by the outcome and
            // not by the list sizes.
            f.m_Outcome = CFetchData::Outcome::Failed;
            f.m_Error = "stopped";
        }
    }
    bool Serves(int mode) const override { return ActiveWebSources().HasSource(mode); }

private:
    static void ReadPage(CFetchData& f, const WebSourceConfig& config, int mode, std::string page,
                         const std::string& word)
    {
        // m_Maximum has a different sense per mode: a maximum for mode 1, the least relevance for
        // mode 4, the least score for mode 8.
        switch (mode) {
        case 1: webread::ParsePageMode1(f, config, std::move(page), word, f.m_Maximum); break;
        case 2: webread::ParsePageMode2(f, config, std::move(page), word); break;
        case 3:
            webread::ParsePageMode3(f, config, std::move(page), word, f.m_Mode3Maximum, f.m_Mode3SecondBlock,
                                    f.m_Mode3SecondMaximum);
            break;
        case 4: webread::ParsePageMode4(f, config, std::move(page), word, f.m_Maximum); break;
        case 5: webread::ParsePageMode5(f, config, std::move(page)); break;
        case 6: webread::ParsePageMode6(f, config, std::move(page), word); break;
        case 7: webread::ParsePageMode7(f, config, std::move(page), word); break;
        case 8: webread::ParsePageMode8(f, config, std::move(page), word, f.m_Maximum); break;
        }
    }
};

} // namespace

void ScriptedFetchSource::Set(int mode, const std::string& word, Answer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[{mode, word}] = std::move(answer);
}

void ScriptedFetchSource::SetServed(int mode, bool served)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase(m_unserved, mode);
    if (!served)
        m_unserved.push_back(mode);
}

bool ScriptedFetchSource::Serves(int mode) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_unserved.begin(), m_unserved.end(), mode) == m_unserved.end();
}

void ScriptedFetchSource::Run(CFetchData& f)
{
    // The answer is copied under the lock and filed after its release, so a Set from another
    // thread cannot change it half-way.
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_unserved.begin(), m_unserved.end(), f.m_Mode) != m_unserved.end()) {
            f.m_Outcome = CFetchData::Outcome::NotAsked;
            return;
        }
        // Recorded before the script is searched, so a look-up without a scripted answer shows in
        // Requests too; it then counts as answered with no word.
        m_requests.emplace_back(f.m_Mode, f.m_Word);
        const auto it = m_answers.find({f.m_Mode, f.m_Word});
        if (it == m_answers.end())
            return;
        answer = it->second;
    }
    if (answer.failed) {
        f.m_Outcome = CFetchData::Outcome::Failed;
        f.m_Error = "the scripted request failed";
        return;
    }
    if (f.m_Mode == 5)
        f.m_Lists[0].RemoveAll();
    for (const auto& [list, words] : answer.lists)
        if (list >= 0 && list < CFetchData::kListCount)
            for (const std::string& w : words)
                f.m_Lists[list].AddOrCount(w);
    for (int kind : answer.kinds)
        f.AddKind(kind);
}

std::vector<std::pair<int, std::string>> ScriptedFetchSource::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::shared_ptr<FetchSource> WebFetchSource()
{
    static const std::shared_ptr<FetchSource> web = std::make_shared<WebSource>();
    return web;
}

std::shared_ptr<FetchSource> DefaultFetchSource()
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    return g_defaultSource ? g_defaultSource : WebFetchSource();
}

void SetDefaultFetchSource(std::shared_ptr<FetchSource> source)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_defaultSource = std::move(source);
}

CFetchData::CFetchData(std::shared_ptr<FetchSource> source)
    : m_Pump([] { QCoreApplication::processEvents(); }), m_Source(source ? std::move(source) : WebFetchSource())
{
}

CFetchData::~CFetchData()
{
    // The stop flag ends a transfer at its next progress check; then the thread
    // is joined, handling no events meanwhile.
    StopAndJoin();
    // Needed when Begin was not followed by End: a flag left set would refuse every later look-up
    // in the process.
    if (m_OwnsRunning)
        g_lookupRunning = false;
}

bool CFetchData::LookupRunning()
{
    return g_lookupRunning.load();
}

bool CFetchData::Begin(int mode)
{
    bool idle = false;
    // Test and claim are one atomic step, so of two threads that both saw the flag clear only one
    // starts.
    if (!g_lookupRunning.compare_exchange_strong(idle, true))
        return false;
    m_OwnsRunning = true;
    // Set before Start, since the new thread reads it.
    m_Mode = mode;
    if (!Start()) {
        m_OwnsRunning = false;
        g_lookupRunning = false;
        return false;
    }
    return true;
}

void CFetchData::End()
{
    // The flag stays set while the pump runs, so an entry called from an event handled here is
    // refused instead of nesting a second look-up.
    while (IsRunning()) {
        WaitForThreadExit(*this, 10);
        if (m_Pump)
            m_Pump();
    }
    Stop(kWaitForever);
    if (m_OwnsRunning) {
        m_OwnsRunning = false;
        g_lookupRunning = false;
    }
}

int CFetchData::RunEntry(int mode, std::string word)
{
    m_Outcome = Outcome::NotAsked;
    m_Error.clear();
    // An early refusal, before the word is touched. Begin makes the binding claim and may still
    // refuse if another thread got in between.
    if (g_lookupRunning.load())
        return 0;
    if (!m_Lock.Lock())
        return 0;
    m_Word = std::move(word);
    const bool began = Begin(mode);
    if (began)
        End();
    m_Lock.Unlock();
    return began ? 1 : 0;
}

int CFetchData::FetchMode1(std::string word, int maximum)
{
    // Checked before the parameter is stored: an event handled during the wait may call this same
    // fetcher again while the running look-up still reads m_Maximum.
    if (LookupRunning())
        return 0;
    m_Maximum = maximum;
    return RunEntry(1, std::move(word));
}

int CFetchData::FetchMode2(std::string word)
{
    return RunEntry(2, std::move(word));
}

int CFetchData::FetchMode3(std::string word, int perClassMaximum, int secondBlock, int secondBlockMaximum)
{
    if (LookupRunning())
        return 0;
    m_Mode3Maximum = perClassMaximum;
    m_Mode3SecondBlock = secondBlock;
    m_Mode3SecondMaximum = secondBlockMaximum;
    return RunEntry(3, std::move(word));
}

int CFetchData::FetchMode4(std::string word, int leastRelevance)
{
    if (LookupRunning())
        return 0;
    m_Maximum = leastRelevance;
    return RunEntry(4, std::move(word));
}

int CFetchData::FetchMode5(std::string word)
{
    return RunEntry(5, std::move(word));
}

int CFetchData::FetchMode6(std::string word)
{
    return RunEntry(6, std::move(word));
}

int CFetchData::FetchMode7(std::string word)
{
    return RunEntry(7, std::move(word));
}

int CFetchData::FetchMode8(std::string word)
{
    if (LookupRunning())
        return 0;
    // Set anew each time, because modes 1 and 4 share the field: after FetchMode1 with 20 it would
    // otherwise still be 20.
    m_Maximum = 50;
    return RunEntry(8, std::move(word));
}

void CFetchData::Run()
{
    // A source that does not say otherwise has answered.
    m_Outcome = Outcome::Answered;
    m_Error.clear();
    m_Source->Run(*this);
}

bool CFetchData::ModeServed(int mode)
{
    return DefaultFetchSource()->Serves(mode);
}

// Keeps the order of first meeting: adding 21, 16, 21 leaves 21, 16.
void CFetchData::AddKind(int kind)
{
    for (int k : m_Kinds)
        if (k == kind)
            return;
    m_Kinds.push_back(kind);
}

int CFetchData::TotalWords() const
{
    int n = 0;
    for (const CWordList& l : m_Lists)
        n += l.GetSize();
    return n;
}

// Both objects are held by plain pointer, so the progress must outlive the fetcher's last wait.
// The cancelled flag is only read here; while it stays raised, later look-ups of this fetcher are
// told to stop too.
void StopWhenCancelled(CFetchData& fetcher, FetchProgress& progress)
{
    CFetchData* f = &fetcher;
    FetchProgress* p = &progress;
    // The old pump runs first, so a Stop pressed during it is seen in the same round.
    fetcher.m_Pump = [pump = std::move(fetcher.m_Pump), f, p] {
        if (pump)
            pump();
        if (p->Cancelled())
            f->RequestStop();
    };
}
