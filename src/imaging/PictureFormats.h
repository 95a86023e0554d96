#pragma once
// The kinds of picture file the image engine reads, in one list: the file
// dialogs' filters and the picture browsers' listings come from it, so that a
// kind the engine reads is offered everywhere and nothing else is. No windows.
#include <vector>

#include <QString>
#include <QStringList>

namespace tw::imaging {

struct PictureFormat {
    QString name;            // as a filter names it: "PNG Files"
    QStringList extensions;  // lower case, without the dot: "jpg", "jpeg"
};

const std::vector<PictureFormat>& ReadablePictureFormats();

// Whether a file name ends with the extension of a readable kind (any case).
bool HasReadablePictureExtension(const QString& path);

// The filter of an open dialog for pictures: "All Supported Image Files" with
// every readable kind, then each kind, then "All files". Every extension is
// given in lower and upper case, for dialogs that match names by case.
QString PictureOpenFilter();

} // namespace tw::imaging
