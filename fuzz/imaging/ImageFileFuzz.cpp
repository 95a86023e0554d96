// Decodes arbitrary bytes as an image file: once by its signature and once as
// a format chosen by the first byte (the type code a file name would give).
// Nothing may crash or abort; a result other than 0 leaves no picture. A BMP
// is read once more from a file (whose rows are read from the file as they
// are needed), giving what it gave read from memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <QFile>
#include <QString>

#include "../tests/imaging/DeclaredSizeFiles.h"
#include "../tests/imaging/HugePictureFiles.h"
#include "../tests/imaging/WholePictureFiles.h"
#include "FuzzSeeds.h"
#include "imaging/ISImageEx.h"

namespace {

// A file in a folder of the target's own, written with the bytes given.
QString FileOf(const uint8_t* data, size_t size)
{
    static const QString path = [] {
        static char folder[] = "/tmp/fuzz_image_file.XXXXXX";
        if (!mkdtemp(folder))
            __builtin_trap();
        std::atexit([] {
            QFile::remove(QString::fromLocal8Bit(folder) + QStringLiteral("/input.bmp"));
            ::rmdir(folder);
        });
        return QString::fromLocal8Bit(folder) + QStringLiteral("/input.bmp");
    }();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        __builtin_trap();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int types[] = {IMGTYPE_JPEG, IMGTYPE_BMP, IMGTYPE_PCX, IMGTYPE_PNG, IMGTYPE_TIFF, IMGTYPE_TGA,
                                IMGTYPE_PSD, IMGTYPE_WBMP, IMGTYPE_GIF, IMGTYPE_WEBP, IMGTYPE_UNKNOWN};
    const int type = types[data[0] % (sizeof(types) / sizeof(types[0]))];
    for (int t : {int(IMGTYPE_UNKNOWN), type}) {
        CISImageEx img;
        img.m_nDesiredWidth = data[1];
        img.m_nDesiredHeight = data[1];
        const int r = img.LoadFromMemory(data + 1, size - 1, t);
        if (r != IMG_OK && !img.IsEmpty())
            __builtin_trap();
        if ((t == IMGTYPE_UNKNOWN || t == IMGTYPE_BMP) && size - 1 >= 54 && data[1] == 'B' && data[2] == 'M') {
            CISImageEx fromFile;
            fromFile.m_nDesiredWidth = data[1];
            fromFile.m_nDesiredHeight = data[1];
            if (fromFile.Load(FileOf(data + 1, size - 1), t) != r || fromFile.ByteSize() != img.ByteSize() ||
                (r == IMG_OK && std::string(reinterpret_cast<const char*>(fromFile.Pixels()), fromFile.ByteSize()) !=
                                    std::string(reinterpret_cast<const char*>(img.Pixels()), img.ByteSize())))
                __builtin_trap();
        }
    }
    return 0;
}

// Small pictures written by the engine's own writers, and of the kinds they
// do not write that other programs do (arithmetic-coded JPEGs, an interlaced
// PNG, written by the JPEG and PNG libraries themselves), each behind the
// byte that picks its type code from the table above (the signature read
// comes first anyway), the desired size taken from the file's first byte.
std::vector<std::string> twFuzzSeeds()
{
    CISImageEx picture;
    picture.Create(7, 5, 24);
    for (size_t i = 0; i < picture.ByteSize(); ++i)
        picture.Pixels()[i] = uint8_t((i * 29) ^ (i >> 2));
    const struct { int index; int type; } writes[] = {
        {0, IMGTYPE_JPEG}, {1, IMGTYPE_BMP}, {1, IMGTYPE_BMP_PAL}, {2, IMGTYPE_PCX}, {3, IMGTYPE_PNG_ALPHA}, {4, IMGTYPE_TIFF},
        {5, IMGTYPE_TGA_PAL}, {6, IMGTYPE_PSD}, {7, IMGTYPE_WBMP}, {8, IMGTYPE_GIF}, {10, IMGTYPE_BMP1},
        {3, IMGTYPE_PNG_PAL}, {4, IMGTYPE_TIFF1}, {5, IMGTYPE_TGA32},
    };
    std::vector<std::string> seeds;
    for (const auto& w : writes) {
        std::string bytes;
        if (picture.SaveToDest(bytes, w.type) == IMG_OK)
            seeds.push_back(std::string(1, char(w.index)) + bytes);
    }
    for (const auto kind : {imgtest::JpegKind::Arithmetic, imgtest::JpegKind::ArithmeticProgressive})
        seeds.push_back(std::string(1, '\0') + imgtest::JpegOfKind(kind, 24, 16, 8));
    seeds.push_back(std::string(1, '\3') + imgtest::PngRowByRow(13, 9, 4, 9, true));
    // The GIF and TIFF layouts the engine reads straight into the picture.
    const auto rows = [](uint32_t y, uint8_t* row) {
        for (uint32_t i = 0; i < 11 * 3; ++i)
            row[i] = uint8_t(y * 17 + i * 5);
    };
    const auto indices = [](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < 11; ++x)
            row[x] = uint8_t(y * 17 + x * 5);
    };
    seeds.push_back(std::string(1, '\x08') + imgtest::GifFile(11, 6, indices));
    seeds.push_back(std::string(1, '\x04') + imgtest::TiffFile(11, 6, 3, rows));
    // BMP layouts read straight into the picture: 32-bit rows, and with the
    // bit count changed, 16-bit rows; 8-bit runs, and as 4-bit runs.
    std::string bmp = imgtest::BmpFile(11, 6, 32, 2835, rows);
    seeds.push_back(std::string(1, '\x01') + bmp);
    bmp[28] = 16;
    seeds.push_back(std::string(1, '\x01') + bmp);
    std::string runs = imgtest::BmpRunsFile(11, 6, 2835, [](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < 11; ++x)
            row[x] = uint8_t((x + y) / 3);
    });
    seeds.push_back(std::string(1, '\x01') + runs);
    runs[28] = 4;
    runs[30] = 2;
    seeds.push_back(std::string(1, '\x01') + runs);
    picture.m_nTiffCompression = 5;   // LZW
    std::string lzw;
    if (picture.SaveToDest(lzw, IMGTYPE_TIFF32) == IMG_OK)
        seeds.push_back(std::string(1, '\x04') + lzw);
    return seeds;
}
