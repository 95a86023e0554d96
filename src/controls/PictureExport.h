#pragma once
// "Export as Image..." of the sheets and boards: one save dialog and one rule
// for the file's type, so that no export writes nothing without a word.
#include <functional>

#include <QString>

class QImage;
class QWidget;

// The type code a picture is written in for the chosen file name, and the
// name it is written under: a name without an extension gets ".png"; an
// extension naming no type the program writes gives IMGTYPE_UNKNOWN (28).
int PictureExportType(QString& path);

// Asks for a file (PNG, JPEG or BMP offered; any type the name gives is
// written), then renders the picture and writes it through a temporary file.
// A name without an extension is written as PNG (asking before it replaces an
// existing file of that name); an unknown extension, a picture that cannot
// be encoded and a failed write are each reported with the file's name.
// The picture is encoded and written on a worker while the window goes on
// (the progress window and its Stop after kExportProgressAfterMs; Stop writes
// nothing); render runs on the window thread, or with renderOnWorker on the
// worker too (it must then draw from data of its own and touch no window).
// True when the file was written; false when cancelled, stopped or reported.
constexpr int kExportProgressAfterMs = 400;
bool ExportPictureAs(QWidget* parent, const QString& proposedName, const std::function<QImage()>& render,
                     bool renderOnWorker = false);
