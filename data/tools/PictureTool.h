#pragma once
// What the tools that draw shipped pictures into one folder share: their
// command line (the folder), Qt without a screen, and the PNG files written.
#include <cstdio>
#include <functional>
#include <vector>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

namespace pictool {

struct Picture {
    const char* name;   // file name in the folder
    QImage image;
};

// Writes the pictures as PNG files into folder; false with the path that
// could not be written.
inline bool SavePictures(const QString& folder, const std::vector<Picture>& pictures, QString* failed)
{
    for (const Picture& picture : pictures) {
        const QString path = folder + u'/' + QString::fromLatin1(picture.name);
        if (!picture.image.save(path, "PNG")) {
            *failed = path;
            return false;
        }
    }
    return true;
}

// Runs a tool: the folder named on the command line is made, and write puts
// the pictures in it once Qt runs (false with the path it could not write).
inline int Run(int argc, char** argv, const char* tool,
               const std::function<bool(const QString& folder, QString* failed)>& write)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Dictionaries folder>\n", tool);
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
    if (!write(folder, &failed)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(failed));
        return 1;
    }
    return 0;
}

} // namespace pictool
