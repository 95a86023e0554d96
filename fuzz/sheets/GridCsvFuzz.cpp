// Imports arbitrary bytes as a CSV file into a sheet (whole, and read in a
// job stopped at a point the input chooses) and pastes them as clipboard
// text: no crash, no row beyond the import limit, a stopped import leaves
// the sheet untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FuzzSeeds.h"
#include "platform/CodePage.h"
#include "sheets/GridData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CGridData g;
    if (g.ImportCsv(path) && g.GetMaxRow() > CGridData::kImportRowLimit)
        std::abort();
    int looks = size > 0 ? data[0] % 4 : 0;   // 0: never stopped
    const auto stopped = CGridData::ReadCsv(path, [&looks](int64_t done, int64_t total) {
        if (done < 0 || done > total)
            std::abort();
        return looks == 0 || --looks > 0;
    });
    CGridData kept;
    kept.SetCellText(1, 1, QStringLiteral("kept"));
    if (stopped->stopped && (kept.TakeCsv(*stopped) || kept.GetCellCount() != 1))
        std::abort();
    CGridData p;
    p.m_nCursorColumn = 2;
    p.m_nCursorRow = 3;
    p.PasteText(tw::cp::decodeText(std::string(reinterpret_cast<const char*>(data), size)));
    if (p.GetMaxRow() > CGridData::kImportRowLimit)
        std::abort();
    (void)g.ExportCsv(dir.filePath(QStringLiteral("out.csv")));
    return 0;
}

// CSV files as the sheet exports them: texts, numbers, a gauge, a checkbox,
// a field with a comma, a quote and a line break.
std::vector<std::string> twFuzzSeeds()
{
    CGridData g;
    g.SetCellText(1, 1, QStringLiteral("Name"));
    g.SetCellText(2, 1, QStringLiteral("Age"));
    g.SetCellText(1, 2, QStringLiteral("Ada, Countess"));
    g.SetCellText(2, 2, QStringLiteral("36"));
    g.SetCellText(3, 2, QStringLiteral("said \"no\"\nthen left"));
    g.SetGauge(4, 2, 0xE9B97B, 1);
    g.SetCheckbox(5, 2, 0x4040EB);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.csv"));
    std::vector<std::string> seeds{"a,b,c\n1,2,3\n"};
    if (g.ExportCsv(path)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            seeds.emplace_back(bytes.constData(), size_t(bytes.size()));
        }
    }
    return seeds;
}
