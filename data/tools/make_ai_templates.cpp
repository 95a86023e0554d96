// Builds the shipped prompt templates ("AISettings/GlobalTemplate.tpl") from
// their readable source with the program's own template writer.
//
// usage: make_ai_templates SOURCE OUTPUT_FILE
#include <iostream>

#include <QDir>
#include <QFileInfo>

#include "TemplateSource.h"
#include "platform/FileIO.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_ai_templates SOURCE OUTPUT_FILE\n";
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    std::string bytes, error;
    std::vector<tw::AiGlobalTemplate> list;
    if (!tw::readWholeFile(source, bytes) || !twdata::parseTemplateSource(bytes, list, &error)) {
        std::cerr << argv[1] << ": " << (error.empty() ? "could not be read" : error) << "\n";
        return 1;
    }
    QDir().mkpath(QFileInfo(out).absolutePath());
    QString saveError;
    if (!tw::SaveGlobalTemplates(list, out, &saveError)) {
        std::cerr << argv[2] << ": " << saveError.toStdString() << "\n";
        return 1;
    }
    return 0;
}
