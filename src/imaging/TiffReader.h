#pragma once
// The decoder module's reader of the TIFFs most programs write
// (TiffReader.cpp): 8-bit R,G,B, R,G,B with alpha, or grey, in strips or
// tiles of any compression of the usual kinds. It gives what the decoder
// library gives for such a file, straight into the request's buffer; any
// other TIFF, and one whose data the library cannot read, is left to the
// decoder library.
namespace tw::imaging {

struct DecodeRequest;
struct DecodeResult;

// True when the picture was read or refused here (its result in result);
// false when it is left to the decoder library, whatever was allocated
// being the decoder's to allocate again.
bool DecodeTiff(const DecodeRequest& q, DecodeResult& r, int& result);

} // namespace tw::imaging
