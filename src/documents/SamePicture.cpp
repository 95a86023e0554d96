/*
 * Compares two pictures from the cheap header fields to the palette and then the pixel bytes,
 * stopping at the first difference.
 */
#include "documents/SamePicture.h"

#include <cstring>

#include "imaging/ISImageEx.h"

bool SamePicture(const CISImageEx& a, const CISImageEx& b)
{
    if (&a == &b || (a.IsEmpty() && b.IsEmpty()))
        return true;
    if (a.IsEmpty() != b.IsEmpty() || a.Width() != b.Width() || a.Height() != b.Height()
        || a.BitsPerPixel() != b.BitsPerPixel() || a.HasAlpha() != b.HasAlpha()
        || a.IsPlaceholder() != b.IsPlaceholder() || a.StoredWidth() != b.StoredWidth()
        || a.StoredHeight() != b.StoredHeight() || a.PaletteSize() != b.PaletteSize())
        return false;
    if (a.PaletteSize() > 0
        && std::memcmp(a.Palette(), b.Palette(), sizeof(ImagePaletteEntry) * size_t(a.PaletteSize())) != 0)
        return false;
    const uint8_t* pa = a.Pixels();
    const uint8_t* pb = b.Pixels();
    // One length serves both buffers, so the size and depth checks must stay ahead of this memcmp.
    return pa == pb || std::memcmp(pa, pb, a.ByteSize()) == 0;
}
