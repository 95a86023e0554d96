#include "app/StartupTiming.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <QEvent>
#include <QTimer>

#include "app/LanguageWorker.h"
#include "app/MainFrame.h"

namespace startup {

namespace {

long long monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Watches the frame's first paint and the worker's first load; prints both
// times once both are known, then ends the process.
class StartupWatch : public QObject {
public:
    explicit StartupWatch(CMainFrame* frame) : QObject(frame)
    {
        frame->installEventFilter(this);
        connect(&frame->Worker(), &CLanguageWorker::dictionariesLoaded, this, [this] {
            if (m_dataReady == 0)
                m_dataReady = monotonicNs();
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
                finishWhenDone();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void finishWhenDone()
    {
        if (m_windowShown == 0 || m_dataReady == 0)
            return;
        std::printf("window-shown %lld\ndata-ready %lld\n", m_windowShown, m_dataReady);
        std::fflush(stdout);
        // A measuring run leaves nothing behind: no settings or lists are written.
        std::_Exit(0);
    }

    bool m_painting = false;
    long long m_windowShown = 0;
    long long m_dataReady = 0;
};

} // namespace

bool timingRequested()
{
    return qEnvironmentVariableIsSet("TW_STARTUP_TIMINGS");
}

void watchStartup(CMainFrame* frame)
{
    if (frame && timingRequested())
        new StartupWatch(frame);
}

} // namespace startup
