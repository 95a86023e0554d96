// Decodes arbitrary bytes as an image file: once by its signature and once as
// a format chosen by the first byte (the type code a file name would give).
// Nothing may crash or abort; a result other than 0 leaves no picture.
#include <cstddef>
#include <cstdint>

#include "imaging/ISImageEx.h"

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
    }
    return 0;
}
