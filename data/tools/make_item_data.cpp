// Builds the shipped item dictionaries ("Dictionaries/*.dcc" from
// data/item-dictionaries/*.txt) and the introduction project
// ("Projects/IntroductionV3" from data/introduction).
//
// usage: make_item_data OUTPUT_DIR DATA_DIR
#include <iostream>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ItemDataBuilder.h"
#include "core/UserDiffData.h"
#include "language/Dictionary.h"
#include "platform/FileIO.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: make_item_data OUTPUT_DIR DATA_DIR\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString data = QString::fromLocal8Bit(argv[2]);
    // The project model reads data files (keyword lists) from the user's and
    // the shipped folders: point both at an empty folder so that nothing of
    // the machine that builds ends up in the shipped files.
    QTemporaryDir empty;
    CUserDiffData::SetDocumentsRootForTesting(empty.filePath("documents"));
    CUserDiffData::SetProgramFolderForTesting(empty.filePath("program"));

    const QString dictionaries = out + QStringLiteral("/Dictionaries");
    QDir().mkpath(dictionaries);
    const QFileInfoList sources =
        QDir(data + QStringLiteral("/item-dictionaries")).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    if (sources.isEmpty()) {
        std::cerr << "no item dictionary sources in " << data.toStdString() << "\n";
        return 1;
    }
    for (const QFileInfo& f : sources) {
        std::string bytes, error;
        twdata::ItemDictionarySource src;
        if (!tw::readWholeFile(f.filePath(), bytes) || !twdata::parseItemDictionary(bytes, src, &error) ||
            !twdata::checkItemDictionary(src, &error)) {
            std::cerr << f.fileName().toStdString() << ": " << (error.empty() ? "could not be read" : error) << "\n";
            return 1;
        }
        CDictionary dict;
        twdata::buildItemDictionary(src, f.completeBaseName(), dict);
        if (dict.Save(dictionaries + u'/' + f.completeBaseName() + QStringLiteral(".dcc")) != 1) {
            std::cerr << "could not save " << f.completeBaseName().toStdString() << ".dcc\n";
            return 1;
        }
    }
    std::string error;
    if (!twdata::buildIntroductionProject(data + QStringLiteral("/introduction"), out + QStringLiteral("/Projects"),
                                          &error)) {
        std::cerr << "introduction project: " << error << "\n";
        return 1;
    }
    return 0;
}
