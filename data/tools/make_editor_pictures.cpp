// Writes the document top bar's pictures ("editdoc.png", "archdoc.png",
// "notedoc.png", "pinoff.png", "pinon.png", "aidoc.png") into the given
// Dictionaries folder. They are drawn by the editor's own code.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>

#include "editor/TopBarIcons.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_editor_pictures <Dictionaries folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QString failed;
    if (!topbaricons::WriteAll(folder, &failed)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(failed));
        return 1;
    }
    return 0;
}
