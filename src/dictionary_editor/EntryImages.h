#pragma once
// Pictures in dictionary entries: a picture file is loaded through the image
// engine (its formats and decoder limits), fitted into 260 x 260 pixels,
// sharpened when it shrank to less than half its width, kept in the
// dictionary's image collection and named by an image entry ("<#IMG:%d>",
// kind 104) of the head word. "All Images" lists every picture under a
// reserved head word, without an entry in the dictionary.
//
// Thread: the window thread.
#include <string>

#include <QString>

class CDictionary;
class CISImageEx;
class QMimeData;

namespace dicted {

struct PictureFit {
    int width = 0;
    int height = 0;
    bool resized = false;
    bool sharpened = false;
};

// The size a picture of that size is stored at, and whether it is sharpened.
PictureFit FitPictureSize(int width, int height);
// Resizes and sharpens the image as FitPictureSize says.
PictureFit FitPicture(CISImageEx& image);

// Loads the file, fits it and adds it with a new image entry in front of the
// head word's entries. False (nothing added) with the reason in *refused when
// the file gives no picture (naming the file and why: damaged, not a picture,
// too large to open...), one narrower than 2 pixels, or one the dictionary's
// file has no room for (FitsPictureBudget).
bool AddImageFile(CDictionary& dictionary, const std::string& headWord, const QString& path,
                  QString* refused = nullptr);

// "Number of entries %d, images %d", or without the images when there are none.
QString PictureStatusText(const CDictionary& dictionary);

// The first local file of a drop, or "" when the drop holds none.
QString FirstDroppedFile(const QMimeData& data);

// The folder in which the picture file dialog starts ("Document"/"PathImg"),
// and remembering the folder of the chosen file.
QString PictureFolder();
void RememberPictureFolder(const QString& chosenFile);

// The reserved head word of "All Images".
inline const std::string kAllImagesWord = "#images#";
// The text listing every picture ("<#IMG:1>, <#IMG:2>", or "no images").
std::string AllImagesText(const CDictionary& dictionary);

} // namespace dicted
