#include "app/StartupTiming.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <QEvent>
#include <QTimer>

#include "app/App.h"
#include "app/LanguageWorker.h"
#include "app/RecoveryManager.h"
#include "app/MainFrame.h"
#include "app/Panes.h"
#include "controls/FirstPaint.h"

namespace startup {

namespace {

long long monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

long residentKb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

// Prints one time line at once.
void printNow(const char* key, long long ns)
{
    std::printf("%s %lld\n", key, ns);
    std::fflush(stdout);
}

enum class Mode { EndWhenDone, CloseWhenDone, Watch };

// Watches the frame's first paint, the worker's first load and, when asked
// for, the project's assistant; prints the times once all are known, then ends
// the process (or closes the window as the user does). Watching, it prints
// each time as it comes and leaves the program running.
class StartupWatch : public QObject {
    // The panes' contents are made one a turn after the first paint, each
    // queued behind the works then waiting: the panes are ready once the
    // last has its contents.
    void WatchPanes()
    {
        const QList<CLazyPane*> panes = m_frame->findChildren<CLazyPane*>();
        if (std::any_of(panes.begin(), panes.end(), [](const CLazyPane* p) { return !p->HasContents(); })) {
            tw::AfterFirstPaint(m_frame, [this] { WatchPanes(); });
            return;
        }
        m_panesReady = monotonicNs();
        if (m_watch)
            printNow("panes-ready", m_panesReady);
        finishWhenDone();
    }

public:
    StartupWatch(CMainFrame* frame, bool waitForAssistant, Mode mode)
        : QObject(frame), m_frame(frame), m_waitForAssistant(waitForAssistant), m_close(mode == Mode::CloseWhenDone),
          m_watch(mode == Mode::Watch)
    {
        frame->installEventFilter(this);
        // After the work that waits for the first paint (the panes' contents).
        tw::AfterFirstPaint(frame, [this] { WatchPanes(); });
        connect(&frame->Worker(), &CLanguageWorker::dictionariesLoaded, this, [this] {
            if (m_dataReady == 0) {
                m_dataReady = monotonicNs();
                if (m_watch)
                    printNow("data-ready", m_dataReady);
            }
            finishWhenDone();
        });
        connect(&frame->Worker(), &CLanguageWorker::assistantLoaded, this, [this](const AssistantLoadResult& r) {
            if (m_assistantReady == 0) {
                m_assistantReady = monotonicNs();
                m_assistantLoaded = r.loaded;
                if (m_watch) {
                    printNow("assistant-ready", m_assistantReady);
                    printNow("assistant-loaded", r.loaded ? 1 : 0);
                }
            }
            finishWhenDone();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painting) {
            m_painting = true;
            // Runs once this paint has been drawn and flushed to the screen.
            QTimer::singleShot(0, this, [this] {
                m_windowShown = monotonicNs();
                if (m_watch)
                    printNow("window-shown", m_windowShown);
                finishWhenDone();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void finishWhenDone()
    {
        if (m_watch || m_done || m_windowShown == 0 || m_panesReady == 0 || m_dataReady == 0 ||
            (m_waitForAssistant && m_assistantReady == 0))
            return;
        m_done = true;
        std::printf("window-shown %lld\npanes-ready %lld\ndata-ready %lld\n", m_windowShown, m_panesReady, m_dataReady);
        if (m_waitForAssistant)
            std::printf("assistant-ready %lld\nassistant-loaded %d\n", m_assistantReady, m_assistantLoaded ? 1 : 0);
        std::printf("resident-kb %ld\n", residentKb());
        std::fflush(stdout);
        if (m_close) {
            // Closed as by the user, once the window takes it (it refuses
            // while the language data is loading): the layout and the lists
            // are saved as after any use.
            auto* retry = new QTimer(this);
            retry->setInterval(20);
            connect(retry, &QTimer::timeout, m_frame, [frame = m_frame] { frame->close(); });
            retry->start();
            return;
        }
        // A measuring run leaves nothing behind: no settings or lists are
        // written, and its recovery session ends as at a close with nothing
        // open, so that the next run is not a start after a crash.
        if (CQuorvelWriterApp* app = theApp(); app && app->Recovery())
            app->Recovery()->Finish();
        std::_Exit(0);
    }

    CMainFrame* const m_frame;
    const bool m_waitForAssistant;
    const bool m_close;
    const bool m_watch;
    bool m_painting = false;
    bool m_done = false;
    bool m_assistantLoaded = false;
    long long m_windowShown = 0;
    long long m_panesReady = 0;
    long long m_dataReady = 0;
    long long m_assistantReady = 0;
};

} // namespace

bool timingRequested()
{
    return qEnvironmentVariableIsSet("TW_STARTUP_TIMINGS");
}

void watchStartup(CMainFrame* frame)
{
    if (!frame || !timingRequested())
        return;
    const QString mode = qEnvironmentVariable("TW_STARTUP_TIMINGS");
    new StartupWatch(frame, mode == QLatin1String("assistant") || mode == QLatin1String("close"),
                     mode == QLatin1String("close")   ? Mode::CloseWhenDone
                     : mode == QLatin1String("watch") ? Mode::Watch
                                                      : Mode::EndWhenDone);
}

} // namespace startup
