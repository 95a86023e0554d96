// What the writer waits for around a chat request: putting a request together
// from a 2 MB conversation with 5 MB of attached documents (window thread,
// from "Start" until the worker is under way), the window thread's time
// per streamed piece of a 20,000-piece answer, with and without its paint,
// and the delay from a piece's arrival to the paint that shows it.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>
#include <condition_variable>
#include <mutex>

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "ai/AiView.h"
#include "core/UserDiffData.h"
#include "navigation/ProjectHost.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "project/ProjectModel.h"
#include "support/QtBenchmarkMain.h"
#include "support/DidWork.h"

namespace {

// CPU time of the calling thread, in microseconds.
double threadCpuUs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void isolate()
{
    static bool once = [] {
        tw::Settings::setFile(folder().filePath(QStringLiteral("Writer.ini")));
        tw::setSecretKeyFile(folder().filePath(QStringLiteral("Writer.key")));
        CUserDiffData::SetDocumentsRootForTesting(folder().filePath(QStringLiteral("docs")));
        CUserDiffData::SetProgramFolderForTesting(folder().filePath(QStringLiteral("program")));
        return true;
    }();
    (void)once;
}

QString prose(size_t chars, uint32_t seed)
{
    const char* words[] = {"the", "lantern", "swung", "over", "a", "quiet", "harbour,", "and", "\"somebody",
                           "whispered\"", "into", "the", "night.", "she", "said", "nothing", "more."};
    QString out;
    out.reserve(qsizetype(chars) + 32);
    int w = 0;
    while (size_t(out.size()) < chars) {
        seed = seed * 1103515245u + 12345u;
        out += QLatin1String(words[(seed >> 16) % std::size(words)]);
        out += (++w % 17 == 0) ? u'\n' : u' ';
    }
    return out;
}

// About 2 MB of alternating turns after a Documents tag.
QString conversation()
{
    QString marked = QStringLiteral("[###System:]You are a helpful editor.\n[###Documents]\n");
    uint32_t seed = 3;
    int turn = 0;
    while (marked.size() * 2 < (2 << 20)) {
        marked += turn++ % 2 ? QStringLiteral("[###Assistant:]") : QStringLiteral("[###User:]");
        seed = seed * 1103515245u + 12345u;
        marked += prose(300 + (seed >> 16) % 1500, seed) + u'\n';
    }
    return marked;
}

class FakeProject : public ProjectHost {
public:
    ProjectModel* Project() override { return &model; }
    QString ReadItemAsText(int id) override { return texts.value(id); }
    ProjectModel model;
    QHash<int, QString> texts;
};

// A worker that holds the request open until released (no network).
struct Holder {
    std::mutex mutex;
    std::condition_variable wake;
    bool open = false;
    std::atomic<size_t> requestBytes { 0 };   // the size of the request the worker got
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        wake.notify_all();
    }
    tw::LlmRequest::Runner runner()
    {
        return [this](LlmClient&, const std::string& request, const tw::LlmSampling&, const LlmClient::ChunkCallback&,
                      const LlmClient::DoneCallback&) {
            requestBytes = request.size();
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return open; });
        };
    }
};

void waitIdle(tw::CAiView& view)
{
    while (view.IsBusy() || view.m_Request.IsRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_AssembleRequest(benchmark::State& state)
{
    isolate();
    FakeProject project;
    ScopedProjectHost host(&project);
    tw::CAiView view;
    view.resize(1280, 900);
    // Five attached text documents of 1 MB each (2 bytes a character).
    for (int i = 0; i < 5; ++i) {
        ProjectItem* item = project.model.m_Items.AddDocument(nullptr, QStringLiteral("Chapter"), 0,
                                                              QStringLiteral("Text"), QStringLiteral("c%1.txt").arg(i), 2);
        item->linkKey = 100 + i;
        project.texts[item->id] = prose(512 * 1024, uint32_t(i + 11));
        view.GetDocument()->m_Tags.AddItem(QStringLiteral("Chapter"), 0, 2, 100 + i, 0);
    }
    view.GetDocument()->m_ContextLength = 16384;
    const QString marked = conversation();
    double sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.m_Transcript.LoadFromString(marked);
        view.m_Input.ReplaceText(QStringLiteral("What happens next?"));
        Holder holder;
        view.m_Request.SetRunner(holder.runner());
        state.ResumeTiming();
        view.OnStart();
        state.PauseTiming();
        holder.release();
        waitIdle(view);
        sent = double(holder.requestBytes.load());
        state.ResumeTiming();
    }
    benchsupport::requireWork(state, sent, "the request's bytes");
}
BENCHMARK(BM_AssembleRequest)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StreamPieces(benchmark::State& state)
{
    isolate();
    const bool paint = state.range(0) != 0;
    tw::CAiView view;
    view.resize(1280, 900);
    view.m_Transcript.LoadFromString(conversation());
    view.m_Transcript.RequestHighlight(0, view.m_Transcript.CellCount());   // as opening a chat colours it
    view.Relayout();   // what showing the view does: the conversation is laid out
    QImage back(view.size(), QImage::Format_RGB32);
    const char* words[] = {" the", " lantern", " swung,", " and", "\n", " she", " said", " nothing."};
    double total = 0, worst = 0, worstAppend = 0, worstCpu = 0;
    int worstAt = -1;
    int64_t pieces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Holder holder;
        view.m_Request.SetRunner(holder.runner());
        view.m_Input.ReplaceText(QStringLiteral("Go on."));
        view.OnStart();
        const quint64 number = view.m_Request.Number();
        while (!view.m_Transcript.HighlightIdle())
            QThread::msleep(5);
        {
            // The first paint lays the whole conversation out; pieces are timed after it.
            QPainter p(&back);
            view.OnDraw(p, back.rect());
        }
        view.m_Transcript.ResetHandoffStatistics();
        state.ResumeTiming();
        QElapsedTimer clock;
        for (int i = 0; i < 20000; ++i) {
            clock.start();
            const double cpu0 = threadCpuUs();
            view.OnChatPiece(number, QString::fromLatin1(words[i % std::size(words)]), false);
            worstAppend = std::max(worstAppend, double(clock.nsecsElapsed()) / 1000.0);
            if (paint) {
                QPainter p(&back);
                view.OnDraw(p, back.rect());
            }
            worstCpu = std::max(worstCpu, threadCpuUs() - cpu0);
            const double us = double(clock.nsecsElapsed()) / 1000.0;
            if (us > worst)
                worstAt = i;
            total += us;
            worst = std::max(worst, us);
            ++pieces;
        }
        state.PauseTiming();
        holder.release();
        waitIdle(view);
        view.m_Transcript.Undo();
        state.ResumeTiming();
    }
    state.counters["avg_us_per_piece"] = total / double(std::max<int64_t>(1, pieces));
    state.counters["max_us_per_piece"] = worst;
    state.counters["max_us_append_only"] = worstAppend;
    // The window thread's own CPU for its longest piece: what is left of the
    // wall time above is waiting (for another thread, or for a processor).
    state.counters["max_cpu_us_per_piece"] = worstCpu;
    state.counters["worst_piece_index"] = worstAt;
    state.counters["longest_handoff_cpu_us"] = double(view.m_Transcript.LongestHandoffNs()) / 1000.0;
    benchsupport::requireWork(state, double(pieces), "pieces appended");
}
BENCHMARK(BM_StreamPieces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// From a streamed piece's arrival (the worker hands it on, as the client does
// with what the server sent) to the end of the view's paint that shows it:
// the view shown at 1280 x 900 over a 2 MB conversation, the event loop
// running, 400 pieces 5 ms apart. Budget: a frame (16 ms) at the 99th
// percentile. The time column is the whole answer's.
void BM_PieceArrivalToPaint(benchmark::State& state)
{
    isolate();
    tw::CAiView view;
    view.resize(1280, 900);
    view.m_Transcript.LoadFromString(conversation());
    view.m_Transcript.RequestHighlight(0, view.m_Transcript.CellCount());   // as opening a chat colours it
    view.show();
    view.Relayout();
    QTest::qWaitForWindowExposed(&view);
    constexpr int kPieces = 400;
    const char* words[] = {" the", " lantern", " swung,", " and", "\n", " she", " said", " nothing."};
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> arrived(kPieces);
    std::vector<double> delaysUs;
    for (auto _ : state) {
        delaysUs.clear();
        // The worker: a piece every 5 ms, its arrival noted before it is handed on.
        view.m_Request.SetRunner([&](LlmClient&, const std::string&, const tw::LlmSampling&,
                                     const LlmClient::ChunkCallback& onPiece, const LlmClient::DoneCallback& onDone) {
            for (int i = 0; i < kPieces; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                arrived[size_t(i)] = Clock::now();
                onPiece(words[i % std::size(words)]);
            }
            onDone(std::string(), std::string());
        });
        int handled = 0, shown = 0;
        // After the view has taken a piece; after a paint, every piece taken so far is shown.
        const QMetaObject::Connection taken =
            QObject::connect(&view.m_Request, &tw::LlmRequest::piece, &view, [&handled] { ++handled; });
        struct PaintWatch : QObject {
            std::function<void()> painted;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    QTimer::singleShot(0, this, [this] { painted(); });   // runs once the paint is over
                return false;
            }
        } watch;
        watch.painted = [&] {
            const auto now = Clock::now();
            for (; shown < handled; ++shown)
                delaysUs.push_back(std::chrono::duration<double, std::micro>(now - arrived[size_t(shown)]).count());
        };
        view.installEventFilter(&watch);
        view.m_Input.ReplaceText(QStringLiteral("Go on."));
        view.OnStart();
        QElapsedTimer clock;
        clock.start();
        while ((view.IsBusy() || view.m_Request.IsRunning() || shown < handled) && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        view.removeEventFilter(&watch);
        QObject::disconnect(taken);
        state.PauseTiming();
        view.m_Transcript.Undo();
        state.ResumeTiming();
    }
    std::sort(delaysUs.begin(), delaysUs.end());
    if (delaysUs.empty()) {
        state.SkipWithError("no piece was shown");
        return;
    }
    state.counters["pieces_shown"] = double(delaysUs.size());
    state.counters["median_us"] = delaysUs[delaysUs.size() / 2];
    state.counters["p99_us"] = delaysUs[delaysUs.size() * 99 / 100];
    state.counters["max_us"] = delaysUs.back();
}
BENCHMARK(BM_PieceArrivalToPaint)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

TW_QT_BENCHMARK_MAIN()
