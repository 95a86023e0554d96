// The decoder module's own reader of the common TIFF (TiffReader.h): the TIFF
// library decodes the first picture's rows straight into the request's
// buffer, without the decoder library's pixel cache.
#include "imaging/TiffReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The engine's resolution units have the TIFF fields' values (and names,
// which the TIFF library's header takes over as macros after it).
#include "imaging/ISImageEx.h"
#include "imaging/ImagingInternal.h"
#include "imaging/MagickCodec.h"

#include <tiffio.h>

namespace tw::imaging {

namespace {

// The file's bytes as the library reads them: in memory, and mapped, so that
// the rows of a file without compression are not copied on their way.
struct TiffBytes {
    const char* data;
    uint64_t size;
    uint64_t at = 0;
    bool failed = false;   // the library reported an error
};

tmsize_t ReadTiffBytes(thandle_t h, void* out, tmsize_t n)
{
    auto& in = *static_cast<TiffBytes*>(h);
    if (n <= 0 || in.at >= in.size)
        return 0;
    const uint64_t count = std::min<uint64_t>(uint64_t(n), in.size - in.at);
    std::memcpy(out, in.data + in.at, size_t(count));
    in.at += count;
    return tmsize_t(count);
}

tmsize_t WriteNoTiffBytes(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t SeekTiffBytes(thandle_t h, toff_t offset, int whence)
{
    auto& in = *static_cast<TiffBytes*>(h);
    uint64_t at = offset;
    if (whence == SEEK_CUR)
        at = in.at + offset;
    else if (whence == SEEK_END)
        at = in.size + offset;
    in.at = at;
    return at;
}

int CloseTiffBytes(thandle_t)
{
    return 0;
}

toff_t TiffBytesSize(thandle_t h)
{
    return static_cast<TiffBytes*>(h)->size;
}

int MapTiffBytes(thandle_t h, void** base, toff_t* size)
{
    auto& in = *static_cast<TiffBytes*>(h);
    *base = const_cast<char*>(in.data);
    *size = in.size;
    return 1;
}

void UnmapTiffBytes(thandle_t, void*, toff_t) {}

// Errors fail the read here (the decoder then reads the file its own way);
// warnings (a tag the library does not know) leave the picture whole, as the
// decoder takes them. Neither goes to the library's process-wide handlers.
int TiffError(TIFF*, void* user, const char*, const char*, va_list)
{
    static_cast<TiffBytes*>(user)->failed = true;
    return 1;
}

int TiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// The first picture's layout, when it is one this reader takes: 8-bit
// unsigned samples, interleaved, in strips or tiles of a compression the
// library decodes, R,G,B (with an unassociated alpha or none) or
// black-is-zero grey.
struct TiffLayout {
    uint32_t width = 0, height = 0;
    uint16_t samples = 0;   // 1: grey, 3: R,G,B, 4: R,G,B,A
    uint32_t tileWidth = 0, tileHeight = 0;   // 0: in strips
};

bool ReadTiffLayout(TIFF* tif, TiffLayout& layout)
{
    uint16_t photometric = 0, bits = 0, samples = 0, planar = 0, format = 0, compression = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height) ||
        !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) ||
        !TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
        !TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar) ||
        !TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format) ||
        !TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression))
        return false;
    if (layout.width == 0 || layout.height == 0 || bits != 8 || format != SAMPLEFORMAT_UINT ||
        planar != PLANARCONFIG_CONTIG)
        return false;
    switch (compression) {
    case COMPRESSION_NONE: case COMPRESSION_LZW: case COMPRESSION_ADOBE_DEFLATE: case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
        if (!TIFFIsCODECConfigured(compression))
            return false;
        break;
    default:
        return false;
    }
    uint16_t extra = 0;
    uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
    if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1 && extra == 0)
        layout.samples = 1;
    else if (photometric == PHOTOMETRIC_RGB && samples == 3 && extra == 0)
        layout.samples = 3;
    else if (photometric == PHOTOMETRIC_RGB && samples == 4 && extra == 1 && extraKinds &&
             extraKinds[0] == EXTRASAMPLE_UNASSALPHA)
        layout.samples = 4;
    else
        return false;
    if (TIFFIsTiled(tif)) {
        // Tiles of no more than the picture (rounded up to the 16 pixels
        // tiles come in): a tile is read whole beside the picture.
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &layout.tileWidth) ||
            !TIFFGetField(tif, TIFFTAG_TILELENGTH, &layout.tileHeight) || layout.tileWidth == 0 ||
            layout.tileHeight == 0 || layout.tileWidth > (uint64_t(layout.width) + 15) / 16 * 16 ||
            layout.tileHeight > (uint64_t(layout.height) + 15) / 16 * 16)
            return false;
        return TIFFTileSize64(tif) == uint64_t(layout.tileWidth) * layout.tileHeight * layout.samples;
    }
    return TIFFScanlineSize64(tif) == uint64_t(layout.width) * layout.samples;
}

// Puts n pixels of samples (1, 3 or 4 a pixel) into the picture's channels
// (3 or 4): grey spread to R,G,B, alpha kept or made opaque.
void PutPixels(const uint8_t* s, unsigned samples, uint8_t* out, size_t channels, uint32_t n)
{
    if (samples == channels) {
        std::memcpy(out, s, size_t(n) * channels);
        return;
    }
    for (uint32_t x = 0; x < n; ++x, s += samples, out += channels) {
        if (samples == 1) {
            out[0] = out[1] = out[2] = s[0];
        } else {
            out[0] = s[0];
            out[1] = s[1];
            out[2] = s[2];
        }
        if (channels == 4)
            out[3] = samples == 4 ? s[3] : 255;
    }
}

// The resolution as the decoder reads it: both fields or none (0), the unit
// an inch unless the file says centimetres or none.
void ReadTiffResolution(TIFF* tif, DecodeResult& r)
{
    r.xResolution = r.yResolution = 0;
    float x = 0, y = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y)) {
        r.xResolution = x;
        r.yResolution = y;
    }
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    r.resolutionUnit = unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER ? unit : RESUNIT_NONE;
}

} // namespace

bool DecodeTiff(const DecodeRequest& q, DecodeResult& r, int& result)
{
    TiffBytes in{q.data, q.size};
    const std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options)
        return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kDecoderMemory));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &TiffError, &in);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &TiffWarning, &in);
    const std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("picture", "r", &in, &ReadTiffBytes,
                                                                  &WriteNoTiffBytes, &SeekTiffBytes, &CloseTiffBytes,
                                                                  &TiffBytesSize, &MapTiffBytes, &UnmapTiffBytes,
                                                                  options.get()));
    TiffLayout layout;
    if (!tif || in.failed || !ReadTiffLayout(tif.get(), layout))
        return false;
    const size_t channels = q.rgba ? 4 : 3;
    const size_t outRow = size_t(layout.width) * channels;
    // A row of samples that are not the picture's own layout, or a tile, is
    // read beside the picture.
    std::vector<uint8_t> held;
    if (layout.tileWidth != 0)
        held.resize(size_t(layout.tileWidth) * layout.tileHeight * layout.samples);
    else if (layout.samples != channels)
        held.resize(size_t(layout.width) * layout.samples);
    uint8_t* pixels = nullptr;
    result = q.allocate(q.context, layout.width, layout.height, &pixels);
    if (result != IMG_OK) {
        r.decoderFailed = true;
        return true;
    }
    DecodeDeadline deadline(q.stop);
    const auto stopped = [&] {
        r.decoderFailed = true;
        result = deadline.stopped ? IMG_NOT_READ : IMG_TOO_LARGE;
        return true;
    };
    if (layout.tileWidth == 0) {
        for (uint32_t y = 0; y < layout.height; ++y) {
            if ((y & 63) == 0 && !deadline.KeepGoing())
                return stopped();
            uint8_t* out = pixels + size_t(y) * outRow;
            uint8_t* samples = held.empty() ? out : held.data();
            if (TIFFReadScanline(tif.get(), samples, y) != 1 || in.failed)
                return false;
            if (!held.empty())
                PutPixels(samples, layout.samples, out, channels, layout.width);
        }
    } else {
        const size_t tileRow = size_t(layout.tileWidth) * layout.samples;
        for (uint32_t top = 0; top < layout.height; top += layout.tileHeight) {
            if (!deadline.KeepGoing())
                return stopped();
            const uint32_t rows = std::min(layout.tileHeight, layout.height - top);
            for (uint32_t left = 0; left < layout.width; left += layout.tileWidth) {
                const uint32_t tile = TIFFComputeTile(tif.get(), left, top, 0, 0);
                if (TIFFReadEncodedTile(tif.get(), tile, held.data(), tmsize_t(held.size())) != tmsize_t(held.size()) ||
                    in.failed)
                    return false;
                const uint32_t n = std::min(layout.tileWidth, layout.width - left);
                for (uint32_t y = 0; y < rows; ++y)
                    PutPixels(held.data() + y * tileRow, layout.samples,
                              pixels + size_t(top + y) * outRow + size_t(left) * channels, channels, n);
            }
        }
    }
    ReadTiffResolution(tif.get(), r);
    result = IMG_OK;
    return true;
}

} // namespace tw::imaging
