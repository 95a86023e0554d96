/*
 * Times three basic services: a CSV table written and read back, single random draws, and the
 * listing of files from two merged folders. The file benchmarks work in temporary directories that
 * vanish with the function, and each benchmark hands a result of its loop to requireWork.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/CSVFile.h"
#include "core/RandMT.h"
#include "core/UserDiffData.h"
#include "support/DidWork.h"

namespace {

// Writes and reads back a wordsheet-sized table: rows x 8 fields.
void CsvRoundTrip(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    // The fields cover the awkward cases of CSV: a comma, quotes, a line break, a non-ASCII letter
    // and an empty field.
    const QStringList row{"word", "a field, with comma", "say \"hi\"", "plain text of some length",
                          "line\nbreak", QString::fromUtf8("café"), "", "42"};
    int n = 0;
    for (auto _ : state) {
        {
            // The inner block closes and destroys the writer before the reader opens the same
            // path.
            CCSVFile out(path, CCSVFile::Mode::Write);
            for (int i = 0; i < state.range(0); ++i)
                out.WriteRow(row);
            out.Close();
        }
        CCSVFile in(path, CCSVFile::Mode::Read);
        QStringList fields;
        n = 0;
        while (in.ReadRow(fields))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    benchsupport::requireWork(state, n == state.range(0), "rows read back");
}
BENCHMARK(CsvRoundTrip)->Arg(10000);

void RandomDraw(benchmark::State& state)
{
    CRandMT::SeedFromClock(12345);
    uint32_t any = 0;
    for (auto _ : state) {
        const uint32_t drawn = CRandMT::NextUInt32();
        // The OR of all draws is zero only if every draw was zero.
        any |= drawn;
        benchmark::DoNotOptimize(drawn);
    }
    state.SetItemsProcessed(state.iterations());
    benchsupport::requireWork(state, any, "bits drawn");
}
BENCHMARK(RandomDraw);

// Lists a data folder of 500 user and 500 shipped files with some overlap.
void ListDataFiles(benchmark::State& state)
{
    QTemporaryDir dir;
    CUserDiffData::SetDocumentsRootForTesting(dir.filePath("docs"));
    CUserDiffData::SetProgramFolderForTesting(dir.filePath("bin"));
    CUserDiffData data("Tamblewick", "Dictionaries");
    QDir().mkpath(dir.filePath("bin/Dictionaries"));
    // User names run from u0 to u499, shipped ones over the even numbers from u0 to u998. The 250
    // even names up to u498 are in both sets, which leaves 750 distinct names.
    for (int i = 0; i < 500; ++i) {
        QFile(dir.filePath(QString("docs/Tamblewick/Dictionaries/u%1.dic").arg(i))).open(QIODevice::WriteOnly);
        QFile(dir.filePath(QString("bin/Dictionaries/u%1.dic").arg(i * 2))).open(QIODevice::WriteOnly);
    }
    qsizetype listed = 0;
    for (auto _ : state) {
        QStringList list;
        data.ListFiles("*.dic", list, "", true);
        listed = list.size();
        benchmark::DoNotOptimize(listed);
    }
    benchsupport::requireWork(state, double(listed), "files listed");
    // The folders were set through static calls and would outlast this function, pointing into a
    // deleted directory, so they are replaced here.
    CUserDiffData::SetDocumentsRootForTesting(QString());
    CUserDiffData::SetProgramFolderForTesting(QString());
}
BENCHMARK(ListDataFiles);

} // namespace

BENCHMARK_MAIN();
