#pragma once
// The image engine's decoder module. Everything that runs on the decoder
// library (Magick++) is built as a module of its own (MagickCodec.cpp), which
// the engine opens on its first decode of a file that is not a JPEG or PNG
// (those the engine reads itself, RasterDecoders.cpp), its first encode or
// quantisation (MagickLoader.cpp): the decoder library and the dozen
// libraries it brings (colour management, FFT, XML, OpenMP...) are then not
// loaded at every start of the program, only when such a picture is first
// read or a picture is written.
//
// The engine and the module speak through a table of plain functions; the
// decoder's exceptions never cross it: they come back as result codes
// (ImageResult, or the decoder's own error number).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct ImagePaletteEntry;

namespace tw::imaging {

// The table's layout; a module of another layout is not used.
constexpr int kMagickCodecVersion = 3;

// One picture to decode from bytes in memory, with the coder named (the
// contents never choose it).
struct DecodeRequest {
    const char* data = nullptr;
    size_t size = 0;
    const char* coder = nullptr;    // "PNG", "JPEG", "TIFF"...
    int type = 0;                   // the image type code being read (ImageType)
    bool rgba = false;              // four bytes a pixel (R,G,B,A), else three (R,G,B)
    std::string jpegSize;           // "WxH": the JPEG decoder scales down while reading
    // Read for a worker thread: the workers' reads take their turns, each may
    // need the decoder's whole memory. The window thread's reads never wait
    // for them.
    bool worker = false;
    // Raised when the picture is no longer wanted: the decode ends early (and
    // fails with IMG_NOT_READ).
    const std::atomic<bool>* stop = nullptr;
    // Called once the picture's size is known: IMG_OK and a buffer of
    // width * height * (rgba ? 4 : 3) bytes, or an error code that ends the
    // decode (and is its result).
    int (*allocate)(void* context, unsigned width, unsigned height, uint8_t** pixels) = nullptr;
    void* context = nullptr;
};

struct DecodeResult {
    // The resolution found in the file (300 x 300 and RESUNIT_NONE when it has none).
    double xResolution = 300, yResolution = 300;
    int resolutionUnit = 0;          // ResolutionUnit
    // The decoder failed (its number is the result): whatever was allocated goes.
    bool decoderFailed = false;
    // The decoder refused the file outright (an error, not a warning, while reading it).
    bool refused = false;
};

// One picture to encode: 8-bit R,G,B (or R,G,B,A) pixels and what the type
// code and the picture's settings ask of the file.
struct EncodeRequest {
    const uint8_t* pixels = nullptr;
    unsigned width = 0, height = 0;
    int bitsPerPixel = 24;           // the picture's own depth (32: the pixels carry alpha)
    int type = 0;                    // the image type code written (ImageType)
    const char* coder = nullptr;     // the writer for the type ("BMP" is written as "BMP3")
    int jpegQuality = 92;
    bool fullChroma = true;
    bool progressiveJpeg = false;
    bool rleBmp = false;             // 8-bit BMP run-length encoded
    int tiffCompression = 1;         // the TIFF compression tag's value
    double xResolution = 300, yResolution = 300;
    int resolutionUnit = 0;          // ResolutionUnit
};

struct MagickCodec {
    // Sets the decoder library up with the engine's limits (once; the engine
    // sees to it) and gives the side and area limits in force after the
    // system's policy had its say.
    void (*initialise)(uint64_t* maxSide, uint64_t* maxArea);
    // A raster picture (the types with a coder other than JPEG and PNG) into
    // the buffer it allocates.
    int (*decode)(const DecodeRequest& request, DecodeResult& result);
    // A TIFF of the common kinds read with the TIFF library straight into the
    // buffer it allocates (TiffReader.h): true when it was read or refused
    // there (its result in *result), false when only the decoder library
    // (decode) can read it.
    bool (*decodeTiff)(const DecodeRequest& request, DecodeResult& result, int* code);
    // A Windows metafile drawn on white at 100 dpi, as 24-bit pixels.
    int (*drawMetafile)(const DecodeRequest& request, DecodeResult& result);
    // The encoded file into out (empty when it fails).
    int (*encode)(const EncodeRequest& request, std::string& out);
    // 256-colour quantisation of 24-bit pixels into 8-bit indices and a palette.
    int (*quantize)(const uint8_t* rgb, unsigned width, unsigned height, uint8_t* indices,
                    ImagePaletteEntry* palette, int* paletteSize);
};

// The module's table, opened on the first call (any thread); null when the
// module cannot be opened (every read and write then fails with
// IMG_NO_DECODER, DecoderProblem() says why, and it is said once on the error
// output).
const MagickCodec* magickCodec();

// Tests: the module file to open instead of the program's own, for a process
// that has not opened it yet.
void SetDecoderModuleForTests(const std::string& path);

} // namespace tw::imaging

// The module's one entry point: its table when it has the layout asked for.
extern "C" const tw::imaging::MagickCodec* twMagickCodec(int version);
