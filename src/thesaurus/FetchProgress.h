#pragma once
// What a long thesaurus job (a web look-up batch, a synthesis pass, a clean-up
// of a large dictionary, a crawl) needs of the progress window, without the
// window: the job runs on the window thread, reports through these calls and
// calls Pump() between units of work so that the window stays alive and its
// "Stop" button can be pressed. The window is CFetchProgressDlg; tests use
// NullProgress or a subclass that scripts a Stop from Pump().
#include <chrono>
#include <cstdint>
#include <functional>

#include <QString>

class FetchProgress {
public:
    virtual ~FetchProgress() = default;

    // The window's caption and the short title line above the cloud.
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetMessage(const QString& text) = 0;
    // The bar's range (kept in m_RangeLow/m_RangeHigh by the window) and position.
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPos(int pos) = 0;

    // The count cloud; colours are 0x00BBGGRR. ShowCount shows the one item "done/total".
    virtual void ShowCount(int done, int total) = 0;
    virtual void SetCloudText(const QString& text, uint32_t colour) = 0;
    virtual void AddCloudText(const QString& text, uint32_t colour) = 0;
    virtual void AddCloudNumber(int number, uint32_t colour) = 0;

    // Asks the user to start a destructive job: true for "Start", false for "Cancel".
    // Pumps meanwhile; a Stop pressed while asking only raises the cancelled flag.
    virtual bool AskToStart(const QString& prompt) = 0;

    // Lets the window thread handle what is waiting (the pump callback of the jobs).
    virtual void Pump() = 0;
    // A job that cannot be cancelled turns "Stop" off rather than show a button
    // that does nothing.
    virtual void EnableStop(bool enabled) { m_StopEnabled = enabled; }

    // The flag that "Stop", Escape and the close box raise. Jobs read it and
    // clear it themselves.
    bool Cancelled() const { return m_Cancelled != 0; }
    void ClearCancelled() { m_Cancelled = m_Abandoned ? 1 : 0; }
    void Cancel() { m_Cancelled = 1; }
    // The window the job runs in is closing: the job ends as soon as it can.
    // Stop stays pressed for good (clearing it keeps it) and a question to
    // start is answered "Cancel".
    void Abandon()
    {
        m_Abandoned = true;
        m_Cancelled = 1;
    }
    bool Abandoned() const { return m_Abandoned; }

    int m_Cancelled = 0;
    bool m_Abandoned = false;
    bool m_StopEnabled = true;
    int m_RangeLow = 0;
    int m_RangeHigh = 100;
};

// Paces the pumps of a job made of many small units. A pump (a round of the
// event loop and a repaint of the window) costs more than most units, so a job
// that pumped after each spent much of its time pumping; it asks Due() after
// each unit instead, and refreshes the window, pumps and reads Stop only when
// the interval has passed: the window stays answered, and the pumps cost little.
class ProgressPacer {
public:
    explicit ProgressPacer(std::chrono::milliseconds interval = std::chrono::milliseconds(40)) : m_interval(interval) {}
    // True at the first call, then once the interval has passed since the last true.
    bool Due()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_started && now - m_last < m_interval)
            return false;
        m_started = true;
        m_last = now;
        return true;
    }

private:
    std::chrono::steady_clock::duration m_interval;
    std::chrono::steady_clock::time_point m_last{};
    bool m_started = false;
};

// A progress that shows nothing: for jobs run without a window (tests, benchmarks).
// Pump() runs the optional callback, through which a test can press Stop.
class NullProgress : public FetchProgress {
public:
    void SetCaption(const QString&) override {}
    void SetTitle(const QString&) override {}
    void SetMessage(const QString&) override {}
    void SetRange(int low, int high) override { m_RangeLow = low; m_RangeHigh = high; }
    void SetPos(int pos) override { m_Pos = pos; }
    void ShowCount(int, int) override {}
    void SetCloudText(const QString&, uint32_t) override {}
    void AddCloudText(const QString&, uint32_t) override {}
    void AddCloudNumber(int, uint32_t) override {}
    bool AskToStart(const QString&) override { return m_StartAnswer && !Abandoned(); }
    void Pump() override
    {
        ++m_Pumps;
        if (m_OnPump)
            m_OnPump(*this);
    }

    int m_Pos = 0;
    int m_Pumps = 0;
    bool m_StartAnswer = true;
    std::function<void(NullProgress&)> m_OnPump;
};
