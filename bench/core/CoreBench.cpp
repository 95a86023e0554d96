#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/CSVFile.h"
#include "core/RandMT.h"
#include "core/UserDiffData.h"

namespace {

// Writes and reads back a wordsheet-sized table: rows x 8 fields.
void CsvRoundTrip(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    const QStringList row{"word", "a field, with comma", "say \"hi\"", "plain text of some length",
                          "line\nbreak", QString::fromUtf8("café"), "", "42"};
    for (auto _ : state) {
        {
            CCSVFile out(path, CCSVFile::Mode::Write);
            for (int i = 0; i < state.range(0); ++i)
                out.WriteRow(row);
            out.Close();
        }
        CCSVFile in(path, CCSVFile::Mode::Read);
        QStringList fields;
        int n = 0;
        while (in.ReadRow(fields))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CsvRoundTrip)->Arg(10000);

void RandomDraw(benchmark::State& state)
{
    CRandMT::SeedFromClock(12345);
    for (auto _ : state)
        benchmark::DoNotOptimize(CRandMT::NextUInt32());
    state.SetItemsProcessed(state.iterations());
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
    for (int i = 0; i < 500; ++i) {
        QFile(dir.filePath(QString("docs/Tamblewick/Dictionaries/u%1.dic").arg(i))).open(QIODevice::WriteOnly);
        QFile(dir.filePath(QString("bin/Dictionaries/u%1.dic").arg(i * 2))).open(QIODevice::WriteOnly);
    }
    for (auto _ : state) {
        QStringList list;
        data.ListFiles("*.dic", list, "", true);
        benchmark::DoNotOptimize(list.size());
    }
    CUserDiffData::SetDocumentsRootForTesting(QString());
    CUserDiffData::SetProgramFolderForTesting(QString());
}
BENCHMARK(ListDataFiles);

} // namespace

BENCHMARK_MAIN();
