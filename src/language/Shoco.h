#pragma once
// Short-string packer for dictionary entry texts: the shoco algorithm with its
// published default English model.
#include <cstddef>
#include <cstdint>

namespace shoco {

// Packs input (inLength 0: up to the first 0x00 byte; otherwise at most inLength
// bytes, also stopping at a 0x00 byte) into out. Returns the number of bytes
// written, or outSize + 1 when the result does not fit.
size_t ShocoCompress(const char* in, size_t inLength, char* out, size_t outSize);

// Unpacks. Returns the number of bytes written, outSize + 1 when the result does
// not fit, or SIZE_MAX when the input is malformed or ends inside an item. When
// room is left, a 0x00 is written after the last byte (not counted).
size_t ShocoDecompress(const char* in, size_t inLength, char* out, size_t outSize);

} // namespace shoco

using shoco::ShocoCompress;
using shoco::ShocoDecompress;
