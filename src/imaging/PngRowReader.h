#pragma once
// The rows of a PNG of 8-bit R,G,B or R,G,B,A that is not interlaced — the
// kind this program writes for its image blocks — read without libpng. A
// large picture is read by two threads at once: one inflates the picture
// data while the caller's thread unfilters each row and hands it on, so the
// writer waits for about the longer of the two, not for both. Any other kind
// of PNG is left to libpng (NotHandled). No windows; any thread.
#include <cstddef>
#include <cstdint>

namespace tw::imaging {

// Where the rows go. Both are called on the caller's thread, row 0 first.
class PngRowSink {
public:
    virtual ~PngRowSink() = default;
    // Where row y is unfiltered into (width * bytes per pixel bytes). Row y - 1
    // must still be there: it is the row above, which the filters look at.
    virtual uint8_t* rowBuffer(unsigned y) = 0;
    // Row y is whole in its buffer. False stops the read (Damaged).
    virtual bool rowDone(unsigned y) = 0;
};

enum class PngRows {
    Read,         // every row went to the sink
    Damaged,      // the picture data are broken or end too soon; the sink has part of it
    NotHandled,   // not a PNG this reader takes: nothing went to the sink
};

// Reads a PNG that must be width x height, of colour type R,G,B for 3 bytes a
// pixel or R,G,B,A for 4. Every chunk of picture data must match its CRC-32
// (the zlib stream's Adler-32 over the same data is not checked again).
// Holds a few rows besides the sink's; reads no byte past `size`.
PngRows readPngRows(const char* data, size_t size, unsigned width, unsigned height, int bytesPerPixel,
                    PngRowSink& sink);

} // namespace tw::imaging
