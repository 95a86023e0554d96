#pragma once
// Private helpers of the image engine (not for other subsystems).
#include <cstddef>
#include <cstdint>
#include <string>

struct ImagePaletteEntry;

namespace tw::imaging {

// Initialises the decoder library once (thread-safe) with its resource limits.
void EnsureDecoder();
// The side and area limits in force (ours, or the system policy's when lower).
uint64_t DecoderMaxSide();
uint64_t DecoderMaxArea();

// The decoder's own limits, set at start. A system policy of the decoder
// library can only lower them (Debian's allows 16,000 pixels a side): the
// limits a picture is held to are the ones in force, DecoderMaxSide and
// DecoderMaxArea, so that a picture past them is "too large" by its header
// instead of failing inside the decoder as if it were damaged.
constexpr uint64_t kDecoderMaxSide = 16384;              // pixels per side
constexpr uint64_t kDecoderMaxArea = 128ull << 20;       // pixels held in memory
constexpr uint64_t kDecoderMemory = 256ull << 20;        // bytes of pixel cache in memory
constexpr uint64_t kDecoderMap = 512ull << 20;           // bytes of pixel cache mapped
constexpr uint64_t kDecoderDisk = 1024ull << 20;         // bytes of pixel cache on disk

// Limits every decode is held to.
constexpr uint64_t kMaxImageSide = 32768;            // pixels per side
constexpr uint64_t kMaxImageArea = 256ull << 20;     // pixels
constexpr uint64_t kMaxDecoderMemory = 1024ull << 20; // bytes
constexpr uint64_t kMaxBlockArea = 128ull << 20;    // pixels of one stored picture
constexpr int64_t kMaxImageFileBytes = 512ll << 20;  // bytes read from one file

// 256-colour quantisation of 24-bit pixels into 8-bit indices and a palette.
int QuantizeRGB(const uint8_t* rgb, unsigned width, unsigned height, uint8_t* indices,
                ImagePaletteEntry* palette, int& paletteSize);

// A PNG of 8 bits per channel: colour type 6 for 4 bytes per pixel, else 2; no
// resolution chunk. Returns false when the picture could not be encoded.
bool EncodeBlockPng(const uint8_t* pixels, unsigned width, unsigned height, int bytesPerPixel, std::string& out);
// Decodes a PNG into width * height * bytesPerPixel bytes (R,G,B[,A]) when it has
// exactly that size; false otherwise.
bool DecodeBlockPng(const char* data, size_t size, unsigned width, unsigned height, int bytesPerPixel,
                    uint8_t* out);

} // namespace tw::imaging
