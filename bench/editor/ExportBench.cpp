// What a writer waits for in the manuscript export: breaking a 1 MB chapter
// into lines, and writing a book of 200 documents (10 MB) to one file. The
// export reports its own peak of resident memory above what was resident when
// it started, which must not be much more than the largest document.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "editor/ManuscriptExport.h"
#include "items/TraitsItemList.h"
#include "project/ExportSettings.h"
#include "project/ProjectModel.h"
#include "support/FreshProcess.h"
#include "support/DidWork.h"

namespace {

using benchsupport::statusKb;
using benchsupport::resetPeak;

// The generator is seeded by the caller, so the same size and seed give the same text on every run
// and timings stay comparable.
std::string prose(size_t bytes, unsigned seed)
{
    static const char* words[] = {"the", "harbour", "was", "quiet", "when", "she", "walked", "down", "to",
                                  "water", "and", "watched", "boats", "come", "in", "with", "evening", "light",
                                  "caf\xC3\xA9", "old", "man", "said", "nothing", "for", "a", "long", "while"};
    std::mt19937 rnd(seed);
    std::string t;
    t.reserve(bytes + 100);
    while (t.size() < bytes) {
        // A paragraph is 3 to 7 sentences of 6 to 17 words. The inner count runs down to 1, so the
        // last word is the one that gets the full stop.
        for (int s = 3 + int(rnd() % 5); s > 0; --s) {
            for (int w = 6 + int(rnd() % 12); w > 0; --w) {
                t += words[rnd() % (sizeof(words) / sizeof(words[0]))];
                t += w > 1 ? (rnd() % 9 == 0 ? ", " : " ") : ". ";
            }
        }
        t += "\r\n\r\n";
    }
    // The loop stops only after a whole paragraph, past the size asked for. This cuts the text to
    // exactly that many bytes, even in mid-word.
    t.resize(bytes);
    return t;
}

void BM_BreakLines1MB(benchmark::State& state)
{
    const std::string body = prose(1 << 20, 5);
    size_t broken = 0;
    for (auto _ : state) {
        const auto lines = BreakLines(body, 60);
        broken = lines.size();
        benchmark::DoNotOptimize(lines);
    }
    // Iterations times the body's size lets the library report bytes per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
    benchsupport::requireWork(state, double(broken), "the text broken into lines");
}
BENCHMARK(BM_BreakLines1MB)->Unit(benchmark::kMillisecond);

void BM_ExportBook200Documents10MB(benchmark::State& state)
{
    QTemporaryDir dir;
    ProjectModel project;
    project.m_Location = dir.path();
    project.m_FileName = QStringLiteral("Book.korrin");
    project.m_Folder = dir.filePath(QStringLiteral("Book"));
    // The folder must exist before the loop below, because QFile creates a file but not its
    // directories.
    QDir().mkpath(project.m_Folder + QStringLiteral("/Texts"));
    ProjectItem* last = project.m_Items.AddFolder(QStringLiteral("Manuscript"), 1, QStringLiteral("Texts"), 2, 1);
    // Taken now, since last moves on to the documents and the list of included items needs the
    // folder's id.
    const int folderId = last->id;
    size_t largest = 0;
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("Text%1.txt").arg(i, 5, 10, QChar(u'0'));
        last = project.m_Items.AddDocument(last, QStringLiteral("Chapter title %1").arg(i), 2,
                                           QStringLiteral("Texts"), name, 2);
        QFile f(project.m_Folder + QStringLiteral("/Texts/") + name);
        f.open(QIODevice::WriteOnly);
        // Sizes cycle from 50 to 56 KB: document 6 has 57,344 bytes and document 7 is back to
        // 51,200. The 200 together come to 10,594 KB.
        const std::string text = prose(50 * 1024 + (i % 7) * 1024, unsigned(i));
        largest = std::max(largest, text.size());
        f.write(text.data(), qint64(text.size()));
    }
    TraitsItemList included;
    included.AddItem(QStringLiteral("Manuscript"), 0, 2, folderId, 0);
    ExportSettings settings;
    settings.breakLines = 1;
    const QString out = dir.filePath(QStringLiteral("book.txt"));
    long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Without the reset, the high-water mark would still hold the peak of the setup or of an
        // earlier pass. It runs with the clock paused, as does the baseline reading after it.
        if (!resetPeak()) {
            state.SkipWithError("the peak of resident memory cannot be reset");
            break;
        }
        const long before = statusKb("VmRSS");
        state.ResumeTiming();
        QString error;
        if (!WriteManuscriptExport(settings, project, included, out, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        // Keeps the worst pass: a peak of 90,000 KB over a baseline of 60,000 counts as 30,000.
        growth = std::max(growth, statusKb("VmHWM") - before);
    }
    // The export's peak above what was resident when it started, beside the
    // largest document (the floor: one document is held at a time).
    state.counters["peak_growth_kb"] = double(growth);
    state.counters["largest_document_kb"] = double(largest) / 1024;
    state.counters["output_mb"] = double(QFile(out).size()) / (1 << 20);
    // The shift binds before the comparison, so the file must reach 9,437,184 bytes, a little
    // under the documents' total. The result is passed on as 1 or 0.
    benchsupport::requireWork(state, double(QFile(out).size() >= qint64(9) << 20), "the book written");
}
BENCHMARK(BM_ExportBook200Documents10MB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Built before the benchmarks run and alive until they end.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
