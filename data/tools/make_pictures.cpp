// Writes the pictures that ship beside the program: "default.png" (the
// project tiles' thumbnail) and "newproject.png" (the new-project dialog)
// into the given Dictionaries folder. They are drawn by the program's own
// navigation pictures.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>

#include "navigation/NavigationPictures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <Dictionaries folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const struct { const char* name; QImage image; } pictures[] = {
        {"default.png", navpictures::DefaultProjectPicture()},
        {"newproject.png", navpictures::NewProjectPicture()},
    };
    for (const auto& p : pictures) {
        const QString path = folder + u'/' + QString::fromLatin1(p.name);
        if (!p.image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
