#pragma once
// Private helpers of the image engine (not for other subsystems).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ImagePaletteEntry;

namespace tw::imaging {

struct DecodeRequest;
struct DecodeResult;

// Initialises the decoder library once (thread-safe) with its resource limits.
void EnsureDecoder();
// The side and area limits in force (ours, or the system policy's when lower).
uint64_t DecoderMaxSide();
uint64_t DecoderMaxArea();

// The decoder's own limits, set once when its module is opened. A system
// policy of the decoder library can only lower them (Debian's allows 16,000
// pixels a side): the limits a picture is held to are the ones in force,
// DecoderMaxSide and DecoderMaxArea, so that a picture past them is "too
// large" by its header instead of failing inside the decoder as if it were
// damaged. Every kind the decoder reads is held to them by its header (a
// TIFF by its first picture's), the same for each, whether the decoder reads
// it or a reader that writes straight into the picture does (a plain BMP, a
// GIF, a common TIFF).
//
// They keep one picture file within the budget of memory every picture
// reader keeps to (tw::ArchiveReader::kPixelBudget at 4 bytes a pixel,
// 512 MB): the decoder holds 16-bit channels (8 bytes a pixel, 10 with a
// palette or CMYK) in its pixel cache, only in memory and never on disk, and
// its coders' rows, strips and planes count against the same memory limit;
// a picture is allowed the area that leaves room for both
// (kDecoderBytesPerPixel a pixel), and the engine's copy takes 3 or 4 bytes a
// pixel more. JPEG, PNG and WebP files are read without the cache, straight
// into the picture: they are held to the memory a read may take (below) and
// kMaxImageSide alone, and a larger JPEG is read scaled down while it is
// decoded.
constexpr uint64_t kDecoderMaxSide = 16384;                          // pixels per side
constexpr uint64_t kDecoderMaxArea = 24ull << 20;                    // pixels of one picture
constexpr uint64_t kDecoderMemory = 384ull << 20;                    // bytes of cache and coder buffers
constexpr uint64_t kDecoderBytesPerPixel = 16;                       // cache and coder buffers of a pixel
// A JPEG is read by the JPEG library straight into the picture's buffer (3
// bytes a pixel, 4 with alpha), beside the coefficients a progressive file
// keeps: the two within kDecoderMemory.
constexpr uint64_t kJpegBytesPerPixel = 4;
// While the program writes a picture of its own (an export), the decoder's
// cache may spill to disk up to these, as before these limits.
constexpr uint64_t kEncoderMap = 512ull << 20;                       // bytes of cache mapped from disk
constexpr uint64_t kEncoderDisk = 1024ull << 20;                     // bytes of cache on disk
constexpr uint64_t kDecoderMaxImages = 64;                           // pictures in one file's list
// The longest one picture may take to decode; a decode past it fails as too
// large. (The decoder library's own time limit counts from the first picture
// of the process and ends the process when it runs out, so the engine keeps
// its own for each decode.)
constexpr int kDecoderMaxSeconds = 30;

// The time one decode may take from now, and the flag that says its picture
// is no longer wanted: a decoder asks KeepGoing as its rows come.
struct DecodeDeadline {
    explicit DecodeDeadline(const std::atomic<bool>* stopFlag)
        : end(std::chrono::steady_clock::now() + std::chrono::seconds(kDecoderMaxSeconds)), stop(stopFlag)
    {
    }
    bool KeepGoing()
    {
        if (stop && stop->load())
            stopped = true;
        else if (std::chrono::steady_clock::now() >= end)
            passed = true;
        return !passed && !stopped;
    }
    // For reports that come many times a row (a coder of runs reports each
    // run): the stop flag at each, the clock once in 64.
    bool KeepGoingOften()
    {
        if ((reports++ & 63) == 0)
            return KeepGoing();
        if (stop && stop->load())
            stopped = true;
        return !passed && !stopped;
    }
    std::chrono::steady_clock::time_point end;
    unsigned reports = 0;
    const std::atomic<bool>* stop = nullptr;
    bool passed = false;
    bool stopped = false;
};

// JPEG and PNG files are read by the engine itself with the JPEG and PNG
// libraries, straight into the request's buffer (RasterDecoders.cpp): the
// program's own pictures are of these kinds, and reading them opens no
// decoder module. Any thread; the caller sees to the workers' turns.
int DecodeJpeg(const DecodeRequest& q, DecodeResult& r);
int DecodePng(const DecodeRequest& q, DecodeResult& r);
// A BMP of rows through a palette (as they stand, or 8- and 4-bit rows in
// runs) or of 16-, 24- or 32-bit rows, whole and with the length its header
// says, is read here as well, giving what the decoder gives for it: true
// when it was read or refused here (its result in result); false when only
// the decoder reads it as it does (any other BMP, one whose pixels name a
// colour past the palette, runs that leave their row or the picture),
// whatever was allocated being the decoder's to allocate again.
//
// Read from a file, such a BMP of rows as they stand (not in runs) is not
// held whole: the request's data are the file's first bytes (its header and
// palette), and its rows are read from the file a block at a time straight
// into the picture. A read that fails or ends early ends the decode with
// IMG_NOT_READ (failed set), the picture freed.
struct FileRows {
    static constexpr size_t kBlockBytes = size_t(1) << 20;   // rows read at a time, at most (one row at least)
    static constexpr size_t kHeadBytes = size_t(64) << 10;   // the first bytes held (the rows must start within them)
    uint64_t size = 0;                                       // the file's length
    // n bytes at offset into buffer; false on an I/O error or an end before them.
    std::function<bool(uint64_t offset, uint8_t* buffer, size_t n)> readAt;
    bool failed = false;
};
bool IsPlainBmp(std::string_view bytes);
// Whether a file of size bytes, head being its first min(size, kHeadBytes),
// is a plain BMP of rows as they stand.
bool HasPlainBmpRows(std::string_view head, uint64_t size);
bool DecodeBmp(const DecodeRequest& q, DecodeResult& r, int& result);
bool DecodeBmpFromFile(const DecodeRequest& q, DecodeResult& r, int& result, FileRows& fileRows);
// A GIF's first picture is read here too, giving what the decoder gives for
// it: true when it was read or refused here (its result in result); false
// when the file is one only the decoder reads as it does (RasterDecoders.cpp
// says which), whatever was allocated being the decoder's to allocate again.
bool DecodeGif(const DecodeRequest& q, DecodeResult& r, int& result);

// The memory one picture read may take, in one place for every reader (image
// files of every kind and the image blocks of the program's archives): the
// picture's pixels, and what the reader holds beside them while it reads (a
// JPEG's coefficients, the bytes of a stored block kept for saving). Every
// reader allocates its picture through the image's read allocation, which
// refuses one past it as too large; a reader that can scale while it reads
// (the JPEG decoder by its DCT factors, the block reader row by row) reads a
// larger picture at the largest size within it instead.
uint64_t PictureReadMemory();   // kDecoderMemory, unless a test set less
bool FitsPictureRead(uint64_t width, uint64_t height, unsigned bytesPerPixel, uint64_t besideBytes = 0);
struct ReadSize {
    unsigned width = 0, height = 0;   // 0 x 0: no size fits
};
// The largest size in the proportions of width x height (each side at least 1)
// whose pixels fit beside besideBytes.
ReadSize PictureReadSize(uint64_t width, uint64_t height, unsigned bytesPerPixel, uint64_t besideBytes = 0);

// Tests: a smaller memory for the picture reads made while the object lives,
// and the largest picture buffer a read has allocated since the last reset.
class ScopedPictureReadMemoryForTests {
public:
    explicit ScopedPictureReadMemoryForTests(uint64_t bytes);
    ~ScopedPictureReadMemoryForTests();
    ScopedPictureReadMemoryForTests(const ScopedPictureReadMemoryForTests&) = delete;
    ScopedPictureReadMemoryForTests& operator=(const ScopedPictureReadMemoryForTests&) = delete;

private:
    uint64_t m_previous;
};
uint64_t LargestPictureReadForTests();
void ResetLargestPictureReadForTests();
// Called by the read allocation with the bytes it allocated.
void NotePictureRead(uint64_t bytes);

// Limits every decode is held to.
constexpr uint64_t kMaxImageSide = 32768;            // pixels per side
constexpr uint64_t kMaxBlockArea = 128ull << 20;    // pixels of one stored picture
constexpr int64_t kMaxImageFileBytes = 512ll << 20;  // bytes read from one file

// 256-colour quantisation of 24-bit pixels into 8-bit indices and a palette.
int QuantizeRGB(const uint8_t* rgb, unsigned width, unsigned height, uint8_t* indices,
                ImagePaletteEntry* palette, int& paletteSize);

// A PNG of 8 bits per channel: colour type 6 for 4 bytes per pixel, else 2; no
// resolution chunk. Returns false when the picture could not be encoded.
bool EncodeBlockPng(const uint8_t* pixels, unsigned width, unsigned height, int bytesPerPixel, std::string& out);
// Tests: how many pictures the calling thread has encoded so (since it began).
uint64_t BlockEncodesOnThisThreadForTests();
// Which reads a block's PNG: our own row reader where it takes the PNG (the
// kind EncodeBlockPng writes, inflated on a thread of its own beside the
// rows' unfiltering when large), else libpng; or libpng alone, which the
// tests compare it with.
enum class PngDecoder { Fastest, Library };
// Decodes a PNG into width * height * bytesPerPixel bytes (R,G,B[,A]) when it has
// exactly that size; false otherwise.
bool DecodeBlockPng(const char* data, size_t size, unsigned width, unsigned height, int bytesPerPixel,
                    uint8_t* out, PngDecoder decoder = PngDecoder::Fastest);
// The same PNG read row by row into outWidth x outHeight pixels (no larger),
// each the mean of the pixels it covers; only a few rows are held besides.
enum class ScaledPng { Read, Damaged, Interlaced };
ScaledPng DecodeBlockPngScaled(const char* data, size_t size, unsigned width, unsigned height, int bytesPerPixel,
                               unsigned outWidth, unsigned outHeight, uint8_t* out,
                               PngDecoder decoder = PngDecoder::Fastest);

} // namespace tw::imaging
