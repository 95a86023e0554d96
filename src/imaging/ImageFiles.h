#pragma once
// Deciding the format of an image file. Reading and writing are members of
// CISImageEx (Load, Save, SaveToDest).
#include <atomic>
#include <cstddef>
#include <string_view>

#include <QString>

// Type code from the extension (text from the last "." of the path, any case):
// ".jpg"/".jpeg" 0, ".bmp" 2, ".pcx" 4, ".png" 6, ".tif"/".tiff" 10, ".tga" 14,
// ".wmf" 17, ".emf" 18, ".psd" 19, ".wbmp"/".wbm" 21, ".gif" 26; otherwise 28.
int GetImageTypeFromExtension(const QString& path);

// Type code from the file name and contents: a ".webp" name is 27 without
// opening the file; otherwise the format family from the first bytes, refined
// by the file's depth; 28 when the file cannot be read or is not recognised.
int GetImageTypeFromFile(const QString& path);

// The same decision over bytes already in memory (path only supplies the name).
int GetImageTypeFromBytes(std::string_view bytes, const QString& path);

// JPEG reading toward a desired size: the DCT scale-down factor (1, 2, 4 or 8)
// for a file of fileWidth x fileHeight read toward desiredWidth x desiredHeight.
int JpegScaleFactor(int fileWidth, int fileHeight, int desiredWidth, int desiredHeight);

// Why no picture can be read or written (IMG_NO_DECODER): the decoder module,
// or the WebP decoder, that could not be opened and the reason; empty while
// the decoders work or before they were first needed.
QString DecoderProblem();

// While it lives, every picture read on the thread that made it ends early
// once stop is raised (a worker told to stop): the read fails with
// IMG_NOT_READ and leaves its image empty. Scopes nest.
class PictureReadStop {
public:
    explicit PictureReadStop(const std::atomic<bool>* stop);
    ~PictureReadStop();
    PictureReadStop(const PictureReadStop&) = delete;
    PictureReadStop& operator=(const PictureReadStop&) = delete;
    // The flag in force on the calling thread (null when none).
    static const std::atomic<bool>* current();

private:
    const std::atomic<bool>* m_previous;
};
