// Saves a wordsheet through its document and writes its recovery copy, round
// after round with new content, until it is killed. Arguments: the folder.
// "started" is printed once the first round is written.
#include <cstdio>

#include <QCoreApplication>

#include "RecoveryKillSheet.h"
#include "project/RecoveryStore.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    tw::recovery::RecoveryStore store(folder + QStringLiteral("/Recovery"));
    QString error;
    if (!store.BeginSession(&error))
        return 3;
    for (int round = 1;; ++round) {
        CGridDoc doc;
        killtest::FillSheet(doc.Data(), round);
        if (!doc.DoSave(folder + QStringLiteral("/sheet.xbl"), true, &error))
            return 4;
        tw::recovery::Copy copy;
        copy.kind = 15;
        copy.title = QStringLiteral("Sheet");
        copy.documentPath = folder + QStringLiteral("/sheet.xbl");
        copy.files = {{QStringLiteral(".xbl"), killtest::SheetBytes(round + 1)}};
        if (!store.WriteCopy(QStringLiteral("sheet"), copy, &error))
            return 5;
        if (round == 1) {
            // From here on a file and a copy exist: every kill lands on a replacement.
            std::puts("started");
            std::fflush(stdout);
        }
    }
}
