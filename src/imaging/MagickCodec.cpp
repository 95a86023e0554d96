// The image engine's decoder module (MagickCodec.h): the code that runs on
// Magick++. Every coder is named by the engine; warnings are thrown while a
// file is read, so that a picture cut short or with corrupt data is not
// passed off as whole; nothing thrown leaves the module.
#include "imaging/MagickCodec.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include <cstdio>
#include <cstdlib>

#include <Magick++.h>

#include "imaging/ISImageEx.h"
#include "imaging/ImagingInternal.h"
#include "imaging/TiffReader.h"

namespace {

using namespace tw::imaging;

// Wraps 8-bit "RGB" or "RGBA" pixels in a decoder image. The pixels pass
// through the decoder's raw reader, which refuses a picture over its limits
// with an exception; building the image straight from the pixels would abort
// the process in that case.
Magick::Image ImageFromPixels(const uint8_t* pixels, unsigned w, unsigned h, const char* map)
{
    Magick::Image m;
    m.quiet(true);
    m.read(Magick::Blob(pixels, size_t(w) * h * std::strlen(map)), Magick::Geometry(w, h), 8, map);
    return m;
}

// The palette writers store two colours in 1 bit and sixteen in 4 (and a
// grey palette as a grey picture); the 8-bit palette codes get 256 entries,
// the picture's own first, in the sRGB space.
void FillOutColourMap(Magick::Image& m)
{
    const size_t used = m.colorMapSize();
    if (used > 16)
        return;
    std::vector<Magick::Color> colours;
    for (size_t i = 0; i < used; ++i)
        colours.push_back(m.colorMap(i));
    m.colorMapSize(256);   // a new map of grey steps: the entries are set again below
    for (size_t i = 0; i < 256; ++i)
        m.colorMap(i, i < used ? colours[i] : Magick::Color(0, 0, 0));
    MagickCore::SyncImage(m.image());
    m.image()->colorspace = MagickCore::sRGBColorspace;
    m.image()->type = MagickCore::PaletteType;
}

// The decoder's own error number for an exception (its ExceptionType value).
int DecoderErrorCode(const std::exception& e)
{
    using namespace MagickCore;
    // Over a limit, or the pixel cache could not be had: too large.
    if (dynamic_cast<const Magick::ErrorResourceLimit*>(&e) || dynamic_cast<const Magick::ErrorCache*>(&e) ||
        dynamic_cast<const Magick::WarningResourceLimit*>(&e) || dynamic_cast<const Magick::WarningCache*>(&e))
        return IMG_TOO_LARGE;
    if (dynamic_cast<const Magick::WarningCorruptImage*>(&e)) return IMG_DAMAGED;
    if (dynamic_cast<const Magick::ErrorResourceLimit*>(&e)) return ResourceLimitError;
    if (dynamic_cast<const Magick::ErrorCorruptImage*>(&e)) return CorruptImageError;
    if (dynamic_cast<const Magick::ErrorMissingDelegate*>(&e)) return MissingDelegateError;
    if (dynamic_cast<const Magick::ErrorBlob*>(&e)) return BlobError;
    if (dynamic_cast<const Magick::ErrorFileOpen*>(&e)) return FileOpenError;
    if (dynamic_cast<const Magick::ErrorCoder*>(&e)) return CoderError;
    if (dynamic_cast<const Magick::ErrorDelegate*>(&e)) return DelegateError;
    if (dynamic_cast<const Magick::ErrorImage*>(&e)) return ImageError;
    if (dynamic_cast<const Magick::ErrorOption*>(&e)) return OptionError;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return IMG_NO_MEMORY;
    return CorruptImageError;
}

int ResolutionUnitFromDecoder(MagickCore::ResolutionType t)
{
    switch (t) {
    case MagickCore::PixelsPerInchResolution: return RESUNIT_INCH;
    case MagickCore::PixelsPerCentimeterResolution: return RESUNIT_CM;
    default: return RESUNIT_NONE;
    }
}

void Initialise(uint64_t* maxSide, uint64_t* maxArea)
{
    Magick::InitializeMagick(nullptr);
    // Every coder of the library is bounded by these; the pixel cache lives
    // in memory only (no disk, no file mapped), so that a picture past them
    // fails at once instead of writing its pixels to a temporary file.
    Magick::ResourceLimits::width(kDecoderMaxSide);
    Magick::ResourceLimits::height(kDecoderMaxSide);
    // The library counts its "area" in pixels of one picture's cache held
    // in memory (more goes to disk, and there is none while a file is read);
    // the memory decides first.
    Magick::ResourceLimits::area(kDecoderMemory);
    Magick::ResourceLimits::memory(kDecoderMemory);
    Magick::ResourceLimits::map(0);
    Magick::ResourceLimits::disk(0);
    Magick::ResourceLimits::listLength(kDecoderMaxImages);
    // What is in force after the system policy had its say (Debian's allows
    // 256 MB of cache and coder buffers in memory: pictures of 16.7 million
    // pixels).
    *maxSide = std::min<uint64_t>({kDecoderMaxSide, Magick::ResourceLimits::width(), Magick::ResourceLimits::height()});
    *maxArea = std::min<uint64_t>({kDecoderMaxArea, Magick::ResourceLimits::area(),
                                   Magick::ResourceLimits::memory() / kDecoderBytesPerPixel});
}

// The coders report their progress row by row (or plane by plane, or run by
// run): past the deadline, or once the picture is no longer wanted, the
// report stops them. The clock is read at every 64th report.
MagickCore::MagickBooleanType KeepGoing(const char*, const MagickCore::MagickOffsetType, const MagickCore::MagickSizeType,
                                        void* context)
{
    return static_cast<DecodeDeadline*>(context)->KeepGoingOften() ? MagickCore::MagickTrue : MagickCore::MagickFalse;
}

// A decode ended because its picture is no longer wanted.
struct DecodeStopped {};

// Reads the bytes with the coder named, without copying them (a copy would
// double what a large file takes). Throws the decoder's exception, warnings
// included, unless the image is quiet.
void ReadFromBytes(Magick::Image& m, const char* data, size_t size, const char* coder, DecodeDeadline& deadline)
{
    m.magick(coder);   // named, so the contents never choose the coder
    MagickCore::ImageInfo* info = m.imageInfo();
    MagickCore::SetImageInfoProgressMonitor(info, &KeepGoing, &deadline);
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    MagickCore::Image* read = MagickCore::BlobToImage(info, data, size, exception);
    MagickCore::SetImageInfoProgressMonitor(info, nullptr, nullptr);
    if (read) {
        // One picture only, whatever the file holds.
        if (MagickCore::Image* rest = read->next) {
            read->next = nullptr;
            rest->previous = nullptr;
            MagickCore::DestroyImageList(rest);
        }
        read->progress_monitor = nullptr;
        read->client_data = nullptr;
        // Some coders leave their warnings (corrupt data) on the picture.
        if (read->exception.severity != MagickCore::UndefinedException) {
            MagickCore::InheritException(exception, &read->exception);
            MagickCore::ClearMagickException(&read->exception);
        }
        m.replaceImage(read);
    }
    if (deadline.stopped) {
        MagickCore::DestroyExceptionInfo(exception);
        throw DecodeStopped();
    }
    if (deadline.passed) {
        // Whatever the coder made of it, the picture is not whole.
        MagickCore::DestroyExceptionInfo(exception);
        throw Magick::ErrorResourceLimit("the picture takes too long to decode");
    }
    // As the library's own wrappers do: a throw has let go of the exception already.
    Magick::throwException(exception, m.quiet());
    MagickCore::DestroyExceptionInfo(exception);
    if (!read)
        throw Magick::ErrorCorruptImage("the picture could not be read");
}

// Gives the decoded picture's pixels to the request's buffer.
int TakePixels(Magick::Image& m, const DecodeRequest& q, DecodeResult& r, const char* map)
{
    const size_t w = m.columns(), h = m.rows();
    uint8_t* pixels = nullptr;
    const int result = q.allocate(q.context, unsigned(w), unsigned(h), &pixels);
    if (result != IMG_OK)
        return result;
    m.write(0, 0, w, h, map, MagickCore::CharPixel, pixels);
    r.xResolution = m.xResolution();
    r.yResolution = m.yResolution();
    r.resolutionUnit = ResolutionUnitFromDecoder(m.resolutionUnits());
    return IMG_OK;
}

int Decode(const DecodeRequest& q, DecodeResult& r)
{
    try {
        Magick::Image m;
        // Warnings are thrown, so that a picture cut short or with corrupt
        // data (a warning of the decoder) is not passed off as whole.
        m.quiet(false);
        if (q.type == IMGTYPE_PCD)
            m.subImage(3);   // Photo CD: the 768 x 512 base image
        m.subRange(1);       // one image only: no multi-page or animation
        if (!q.jpegSize.empty())
            m.defineValue("jpeg", "size", q.jpegSize);
        DecodeDeadline deadline(q.stop);
        try {
            ReadFromBytes(m, q.data, q.size, q.coder, deadline);
        } catch (const Magick::Error&) {
            r.refused = true;
            throw;
        } catch (const Magick::Warning& w) {
            // Damaged data and exhausted limits fail the read; other warnings
            // (an unknown tag, a colour profile) leave a whole picture.
            if (DecoderErrorCode(w) == IMG_DAMAGED || DecoderErrorCode(w) == IMG_TOO_LARGE || !m.isValid())
                throw;
        }
        m.quiet(true);
        // CMYK and other colour spaces are turned into RGB before the pixels are taken.
        const MagickCore::ColorspaceType cs = m.colorSpace();
        if (cs != MagickCore::sRGBColorspace && cs != MagickCore::RGBColorspace && cs != MagickCore::GRAYColorspace &&
            cs != MagickCore::TransparentColorspace && cs != MagickCore::UndefinedColorspace)
            m.colorSpace(MagickCore::sRGBColorspace);
        return TakePixels(m, q, r, q.rgba ? "RGBA" : "RGB");
    } catch (const DecodeStopped&) {
        r.decoderFailed = true;
        return IMG_NOT_READ;
    } catch (const std::exception& e) {
        r.decoderFailed = true;
        return DecoderErrorCode(e);
    }
}

int DrawMetafile(const DecodeRequest& q, DecodeResult& r)
{
    try {
        Magick::Image m;
        m.quiet(true);
        m.density(Magick::Geometry(100, 100));
        DecodeDeadline deadline(q.stop);
        ReadFromBytes(m, q.data, q.size, "WMF", deadline);
        m.backgroundColor(Magick::Color("white"));
        m.alphaChannel(MagickCore::RemoveAlphaChannel);
        return TakePixels(m, q, r, "RGB");
    } catch (const DecodeStopped&) {
        r.decoderFailed = true;
        return IMG_NOT_READ;
    } catch (const std::exception& e) {
        r.decoderFailed = true;
        return DecoderErrorCode(e);
    }
}

int Encode(const EncodeRequest& q, std::string& out)
{
    try {
        const int type = q.type, bpp = q.bitsPerPixel;
        Magick::Image m = ImageFromPixels(q.pixels, q.width, q.height, bpp == 32 ? "RGBA" : "RGB");
        if (bpp == 32)
            m.matte(true);
        // The writers pick a file's depth from the picture (a black-and-white
        // one would be written grey, 1-bit or with two palette entries): the
        // code's depth is asked for explicitly, so the file reads back as it.
        if (type == IMGTYPE_JPEG_GRAY) {
            m.type(MagickCore::GrayscaleType);
        } else if (bpp == 1 || type == IMGTYPE_WBMP) {
            m.type(MagickCore::BilevelType);
            m.depth(1);
        } else if (bpp == 32) {
            m.type(MagickCore::TrueColorMatteType);
        } else if (bpp == 24) {
            m.type(MagickCore::TrueColorType);
        } else {
            m.type(MagickCore::PaletteType);
            if (type != IMGTYPE_GIF && type != IMGTYPE_PNG_PAL)
                FillOutColourMap(m);
        }
        MagickCore::Image* core = m.image();
        core->units = MagickCore::UndefinedResolution;
        core->x_resolution = core->y_resolution = 0;
        std::string magick = q.coder;

        switch (type) {
        case IMGTYPE_JPEG:
        case IMGTYPE_JPEG_GRAY:
            m.quality(size_t(std::clamp(q.jpegQuality, 1, 100)));
            if (type == IMGTYPE_JPEG)
                m.defineValue("jpeg", "sampling-factor", q.fullChroma ? "1x1,1x1,1x1" : "2x2,1x1,1x1");
            if (q.progressiveJpeg)
                m.interlaceType(MagickCore::PlaneInterlace);
            core->x_resolution = std::max(1.0, q.xResolution);
            core->y_resolution = std::max(1.0, q.yResolution);
            break;
        case IMGTYPE_BMP: case IMGTYPE_BMP_PAL: case IMGTYPE_BMP1:
            magick = "BMP3";
            if (type == IMGTYPE_BMP_PAL && q.rleBmp)
                m.compressType(MagickCore::RLECompression);
            else
                m.compressType(MagickCore::NoCompression);
            break;
        case IMGTYPE_PNG: case IMGTYPE_PNG_ALPHA: case IMGTYPE_PNG_PAL: case IMGTYPE_PNG1:
            m.defineValue("png", "exclude-chunk", "bKGD,cHRM,EXIF,gAMA,iCCP,iTXt,pHYs,sRGB,tEXt,zCCP,zTXt,date,tIME");
            m.defineValue("png", "bit-depth", type == IMGTYPE_PNG1 ? "1" : "8");
            m.defineValue("png", "color-type", type == IMGTYPE_PNG ? "2" : type == IMGTYPE_PNG_ALPHA ? "6" : "3");
            break;
        case IMGTYPE_TIFF: case IMGTYPE_TIFF_PAL: case IMGTYPE_TIFF32: case IMGTYPE_TIFF1: {
            MagickCore::CompressionType c = MagickCore::NoCompression;
            switch (q.tiffCompression) {
            case 5: c = MagickCore::LZWCompression; break;
            case 7: c = bpp >= 24 ? MagickCore::JPEGCompression : MagickCore::NoCompression; break;
            case 8: case 32946: c = MagickCore::ZipCompression; break;
            case 32773: c = MagickCore::RLECompression; break;
            case 4: c = bpp == 1 ? MagickCore::Group4Compression : MagickCore::NoCompression; break;
            default: break;
            }
            m.compressType(c);
            core->x_resolution = q.xResolution;
            core->y_resolution = q.yResolution;
            core->units = q.resolutionUnit == RESUNIT_INCH ? MagickCore::PixelsPerInchResolution
                          : q.resolutionUnit == RESUNIT_CM ? MagickCore::PixelsPerCentimeterResolution
                                                           : MagickCore::UndefinedResolution;
            break;
        }
        case IMGTYPE_TGA: case IMGTYPE_TGA_PAL: case IMGTYPE_TGA32:
            m.compressType(MagickCore::NoCompression);
            break;
        default:
            break;
        }

        // The Photoshop writer stores any grey picture as a grey document; a
        // picture of no named colour space keeps its three channels.
        if (type == IMGTYPE_PSD)
            core->colorspace = MagickCore::UndefinedColorspace;
        Magick::Blob blob;
        m.write(&blob, magick);
        out.assign(static_cast<const char*>(blob.data()), blob.length());
        return IMG_OK;
    } catch (const std::exception& e) {
        out.clear();
        return DecoderErrorCode(e);
    }
}

int Quantize(const uint8_t* rgb, unsigned width, unsigned height, uint8_t* indices, ImagePaletteEntry* palette,
             int* paletteSize)
{
    try {
        Magick::Image img = ImageFromPixels(rgb, width, height, "RGB");
        img.quantizeColors(256);
        img.quantizeDither(false);
        img.quantize();
        MagickCore::Image* core = img.image();
        if (core->storage_class != MagickCore::PseudoClass || core->colors == 0 || core->colors > 256)
            return IMG_BAD_DEPTH;
        img.getConstPixels(0, 0, width, height);
        const MagickCore::IndexPacket* idx = img.getConstIndexes();
        if (!idx)
            return IMG_NO_MEMORY;
        const size_t n = size_t(width) * height;
        for (size_t i = 0; i < n; ++i)
            indices[i] = uint8_t(idx[i]);
        for (size_t i = 0; i < core->colors; ++i) {
            const MagickCore::PixelPacket& c = core->colormap[i];
            palette[i] = ImagePaletteEntry{uint8_t(c.blue / 257), uint8_t(c.green / 257), uint8_t(c.red / 257), 0};
        }
        *paletteSize = int(core->colors);
        return IMG_OK;
    } catch (const std::exception& e) {
        return DecoderErrorCode(e);
    }
}

// What the picture operations share is the decoder's limits, which are the
// process's: its memory is counted for every picture at once, and a write
// raises the limits of the cache for its time. So:
// - the window thread's reads take no lock at all: they never wait behind a
//   worker (its pictures are small; the limits of one picture still hold);
// - the workers' reads take their turns (the engine sees to that for every
//   picture it reads, ImageFiles.cpp), so that each has the decoder's memory
//   to itself, and run beside the window thread's;
// - writes and quantisations (workers' exports, the window thread's palette
//   conversions) hold the limits alone (g_limits), and the workers' reads
//   share them, so that no worker reads while the limits are raised.
std::shared_mutex g_limits;

// Pictures the program writes (exports of boards and sheets) are its own
// pixels, and their writers copy the picture once more: while one is
// written, the pixel cache may grow past memory to the disk, as large
// exports need. Never while a worker reads a file.
class WritingLimits {
public:
    WritingLimits()
    {
        Magick::ResourceLimits::map(kEncoderMap);
        Magick::ResourceLimits::disk(kEncoderDisk);
    }
    ~WritingLimits()
    {
        Magick::ResourceLimits::disk(0);
        Magick::ResourceLimits::map(0);
    }
    WritingLimits(const WritingLimits&) = delete;
    WritingLimits& operator=(const WritingLimits&) = delete;
};

void LockedInitialise(uint64_t* maxSide, uint64_t* maxArea)
{
    const std::unique_lock<std::shared_mutex> lock(g_limits);
    Initialise(maxSide, maxArea);
}

template <class Read>
int ReadBesideWrites(const DecodeRequest& q, Read read)
{
    if (!q.worker)
        return read();
    const std::shared_lock<std::shared_mutex> limits(g_limits);
    return read();
}

int LockedDecode(const DecodeRequest& q, DecodeResult& r)
{
    return ReadBesideWrites(q, [&] { return Decode(q, r); });
}

// The TIFF library's reads touch none of the decoder's limits.
bool ReadTiff(const DecodeRequest& q, DecodeResult& r, int* result)
{
    return DecodeTiff(q, r, *result);
}

int LockedDrawMetafile(const DecodeRequest& q, DecodeResult& r)
{
    return ReadBesideWrites(q, [&] { return DrawMetafile(q, r); });
}

int LockedEncode(const EncodeRequest& q, std::string& out)
{
    const std::unique_lock<std::shared_mutex> lock(g_limits);
    const WritingLimits writing;
    return Encode(q, out);
}

int LockedQuantize(const uint8_t* rgb, unsigned width, unsigned height, uint8_t* indices, ImagePaletteEntry* palette,
                   int* paletteSize)
{
    const std::unique_lock<std::shared_mutex> lock(g_limits);
    const WritingLimits writing;   // the program's own pixels, as for writing
    return Quantize(rgb, width, height, indices, palette, paletteSize);
}

const MagickCodec kCodec = {&LockedInitialise, &LockedDecode,  &ReadTiff,
                            &LockedDrawMetafile, &LockedEncode, &LockedQuantize};

} // namespace

extern "C" __attribute__((visibility("default"))) const tw::imaging::MagickCodec* twMagickCodec(int version)
{
    return version == tw::imaging::kMagickCodecVersion ? &kCodec : nullptr;
}
