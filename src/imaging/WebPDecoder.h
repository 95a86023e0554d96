#pragma once
// The WebP decoder (libwebp), opened on the first WebP picture read
// (WebPLoader.cpp) instead of at every start of the program.
#include <cstddef>
#include <cstdint>

#include <QString>

namespace tw::imaging {

// The two functions of libwebp the engine reads WebP with.
struct WebPDecoder {
    // Non-zero with the size when the bytes hold a WebP picture header.
    int (*getInfo)(const uint8_t* data, size_t size, int* width, int* height);
    // The picture as R,G,B rows of `stride` bytes into `out`; null when it fails.
    uint8_t* (*decodeRGBInto)(const uint8_t* data, size_t size, uint8_t* out, size_t outSize, int stride);
};

// The library's functions, opened on the first call (any thread); null when
// the library cannot be opened (a WebP read then fails with IMG_NO_DECODER,
// DecoderProblem() says why, and it is said once on the error output).
const WebPDecoder* webpDecoder();

// Why WebP pictures cannot be read; empty while the library works or before
// it was first needed.
QString WebPProblem();

// Tests: the file opened instead of libwebp.so.7, for a process that has not
// opened it yet.
void SetWebPLibraryForTests(const char* file);

} // namespace tw::imaging
