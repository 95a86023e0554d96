// The rich text control at transcript sizes: loading and laying out a ".chat"
// file, painting one screen, typing in the middle, a streamed answer with
// highlighting on and the first colouring of a long chat. Run one size per
// process for the first-load figures:
//   bench_ai_text --benchmark_filter=LoadChat/2
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>
#include <thread>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "ai/ChatStyles.h"
#include "ai/TextRenderer.h"
#include "ai/UnicodeText.h"
#include "platform/FileIO.h"
#include "support/DidWork.h"
#include "support/MachineLoad.h"

namespace {

// A transcript of alternating turns, ordinary prose with dialogue, emphasis
// and an address now and then, about `bytes` long.
std::string transcript(size_t bytes)
{
    const char* words[] = {"the", "lantern", "swung", "over", "a", "quiet", "harbour,", "and", "\"somebody",
                           "whispered\"", "*softly*", "into", "the", "night.", "caf\xC3\xA9", "https://example.org/x",
                           "she", "said", "nothing", "more."};
    std::string out = "\xEF\xBB\xBF";
    uint32_t seed = 1;
    int turn = 0;
    while (out.size() < bytes) {
        out += turn++ % 2 ? "[###Assistant:]" : "[###User:]";
        const int paragraphWords = 40 + int(seed % 200);
        for (int w = 0; w < paragraphWords; ++w) {
            seed = seed * 1103515245u + 12345u;
            out += words[(seed >> 16) % std::size(words)];
            out += (w % 17 == 16) ? "\n" : " ";
        }
        out += "\n";
    }
    return out;
}

QString chatFile(size_t megabytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t%1.chat").arg(megabytes));
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const std::string text = transcript(megabytes << 20);
        f.write(text.data(), qint64(text.size()));
    }
    return path;
}

std::unique_ptr<tw::TextRenderer> chatRenderer()
{
    auto r = std::make_unique<tw::TextRenderer>();
    r->m_bHasHostWindow = true;
    r->CreateFonts(96, 12);
    tw::DefineChatRoleStyles(*r);
    return r;
}

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void LoadChat(benchmark::State& state)
{
    const QString path = chatFile(size_t(state.range(0)));
    for (auto _ : state) {
        auto r = chatRenderer();
        r->LoadFromFile(path);
        r->SetViewport(900, 700);
        benchmark::DoNotOptimize(r->ContentHeight());
        state.counters["cells"] = double(r->CellCount());
    }
    state.counters["peak_rss_MB"] = peakRssMb();
    benchsupport::requireWork(state, state.counters["cells"], "the chat's cells");
}
BENCHMARK(LoadChat)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// A whole re-wrap (a new width) of a transcript of 2 and 10 MB.
void WrapWholeTranscript(benchmark::State& state)
{
    auto r = chatRenderer();
    r->LoadFromFile(chatFile(size_t(state.range(0))));
    int width = 900;
    for (auto _ : state) {
        r->SetViewport(width, 700);
        width = width == 900 ? 901 : 900;
    }
    state.counters["cells"] = double(r->CellCount());
    benchsupport::requireWork(state, state.counters["cells"], "the cells wrapped");
}
BENCHMARK(WrapWholeTranscript)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

void PaintLastScreen(benchmark::State& state)
{
    auto r = chatRenderer();
    r->LoadFromFile(chatFile(1));
    r->m_bShowWhitespace = true;
    r->SetViewport(900, 700);
    r->MoveCaretToEnd();
    r->CreateSystemCaret();
    QImage target(900, 700, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&target);
        r->Paint(p, target.rect());
    }
    benchsupport::requireWork(state, double(r->CellCount()), "the cells painted");
}
BENCHMARK(PaintLastScreen)->Unit(benchmark::kMillisecond);

void TypeInTheMiddle(benchmark::State& state)
{
    auto r = chatRenderer();
    r->LoadFromFile(chatFile(1));
    r->SetViewport(900, 700);
    r->SetCaret(r->CellCount() / 2);
    double longestUs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        r->OnChar(u'x');
        r->OnKeyDown(Qt::Key_Backspace);
        longestUs = std::max(longestUs, std::chrono::duration<double, std::micro>(
                                            std::chrono::steady_clock::now() - t0).count() / 2);
    }
    state.counters["longest_key_us"] = longestUs;
    benchsupport::requireWork(state, double(r->CellCount()), "the cells typed among");
}
BENCHMARK(TypeInTheMiddle)->Unit(benchmark::kMicrosecond);

// A typed character's cell going in and the relayout it causes, in the middle
// of a wrapped 1 MB transcript; the cell is taken out again outside the timing.
void RelayoutAfterAKey(benchmark::State& state)
{
    auto r = chatRenderer();
    r->LoadFromFile(chatFile(1));
    r->SetViewport(900, 700);
    const uint64_t middle = r->CellCount() / 2;
    const tw::TextCells key = tw::toTextCells(QStringLiteral("x"));
    for (auto _ : state) {
        r->InsertText(middle, key);
        state.PauseTiming();
        r->DeleteText(middle, middle + 1);
        state.ResumeTiming();
    }
    benchsupport::requireWork(state, double(middle), "the cells before the key");
}
BENCHMARK(RelayoutAfterAKey)->Unit(benchmark::kMicrosecond);

void StreamAnAnswer(benchmark::State& state)
{
    std::string answer;
    const char* words[] = {"Once ", "upon ", "a ", "time, ", "\"she ", "said\" ", "*very* ", "quietly. "};
    for (int i = 0; answer.size() < 50 * 1024; ++i)
        answer += words[i % 8];
    for (auto _ : state) {
        state.PauseTiming();
        auto r = chatRenderer();
        r->LoadFromFile(chatFile(1));
        r->SetViewport(900, 700);
        r->StartHighlighter();
        r->RequestHighlight(0, r->CellCount());
        while (!r->HighlightIdle())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        r->AppendTag(2);
        r->MoveCaretToEnd();
        r->ResetHandoffStatistics();
        const int64_t busyBefore = r->HighlighterBusyNs();
        state.ResumeTiming();

        std::vector<double> pieceUs;
        pieceUs.reserve(answer.size() / 5 + 1);
        const auto start = std::chrono::steady_clock::now();
        r->BeginCompoundInsert(r->CellCount() - 1);
        for (size_t at = 0; at < answer.size(); at += 5) {
            const auto t0 = std::chrono::steady_clock::now();
            r->AppendText(QString::fromUtf8(answer.data() + at, int(std::min<size_t>(5, answer.size() - at))));
            pieceUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        r->EndCompoundInsert();
        const double windowMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        while (!r->HighlightIdle())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.counters["pieces"] = double(answer.size() / 5);
        state.counters["window_ms_per_piece"] = windowMs / double(answer.size() / 5);
        std::sort(pieceUs.begin(), pieceUs.end());
        state.counters["p99_piece_us"] = pieceUs[pieceUs.size() * 99 / 100];
        state.counters["longest_piece_us"] = pieceUs.back();
        state.counters["longest_handoff_cpu_us"] = double(r->LongestHandoffNs()) / 1000.0;
        state.counters["highlighter_total_ms"] = double(r->HighlighterBusyNs() - busyBefore) / 1e6;
        benchsupport::requireWork(state, double(r->CellCount() > answer.size()), "the answer appended");
    }
}
BENCHMARK(StreamAnAnswer)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first colouring of a 10 MB chat as it opens, while the highlighter
// colours it on its own thread: the window thread's longest single step on it
// (handing the text over, putting colours in), from one look at the
// colouring to the next, in wall time and in processor time.
void ColourATenMegabyteChat(benchmark::State& state)
{
    double longestMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // As the chat view takes a long chat: decoded and copied for the
        // highlighter away from the window thread.
        auto r = chatRenderer();
        std::string bytes;
        tw::readWholeFile(chatFile(10), bytes);
        tw::CellArray cells = tw::TextRenderer::DecodeCells(std::move(bytes), r->MarkerTagNames());
        auto copy = tw::TextRenderer::CopyForHighlight(cells);
        r->TakeLoadedCells(std::move(cells), nullptr, std::move(copy));
        r->SetViewport(900, 700);
        r->StartHighlighter();
        r->ResetHandoffStatistics();
        state.ResumeTiming();
        auto step = [&](const std::function<bool()>& look) {
            const auto t0 = std::chrono::steady_clock::now();
            const bool idle = look();
            longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - t0).count());
            return idle;
        };
        step([&] { r->RequestHighlight(0, r->CellCount()); return false; });
        while (!step([&] { return r->HighlightIdle(); }))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.counters["longest_step_ms"] = longestMs;
        state.counters["longest_handoff_cpu_ms"] = double(r->LongestHandoffNs()) / 1e6;
        state.counters["cells"] = double(r->CellCount());
        benchsupport::requireWork(state, double(r->HighlighterBusyNs()), "the chat coloured");
    }
    benchsupport::reportLoad(state);
}
BENCHMARK(ColourATenMegabyteChat)->Unit(benchmark::kMillisecond)->Iterations(7);

// One compound edit (the step of a command that rebuilds the transcript) on
// a transcript of 2 MB: an edit that ends as it began (arg 0: no step, the
// text compared with its snapshot) or one that changes it (arg 1: one step).
void CompoundEditOnATranscript(benchmark::State& state)
{
    const bool changes = state.range(0) != 0;
    auto r = chatRenderer();
    r->LoadFromFile(chatFile(2));
    r->SetViewport(900, 700);
    size_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        r->ClearUndoHistory();   // each step holds two copies of the text
        state.ResumeTiming();
        const uint64_t last = r->CellCount() - 2;   // the last character before the end marker
        const QString kept(QChar(r->CellAt(last).code));
        r->BeginCompound();
        r->DeleteRange(last, last + 1);
        r->InsertTextAt(last, !changes ? kept : kept == QStringLiteral("!") ? QStringLiteral("?") : QStringLiteral("!"));
        r->EndCompound();
        steps += r->UndoCount();
    }
    state.counters["cells"] = double(r->CellCount());
    state.counters["steps_per_edit"] = double(steps) / double(state.iterations());
    benchsupport::requireWork(state, changes ? double(steps) : double(r->CellCount()),
                              changes ? "an undo step for each changing edit" : "the transcript compared");
}
BENCHMARK(CompoundEditOnATranscript)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
