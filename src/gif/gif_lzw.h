// GIF LZW image data: the coder every frame is written with, and the matching reader.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace clipmint {

// Writes the minimum code size byte, the LZW codes in sub-blocks of at most 254 bytes and the
// block terminator for width × height indices (rows top down; emitted interlaced when asked).
void GifLzwCompress(std::ostream& stream, int width, int height, int bitsPerPixel,
                    const uint8_t* indices, bool interlaced);

// Reads image data as written above (or by any GIF encoder) into width × height indices in
// display order; false when the data is damaged or ends early (the missing pixels are 0).
bool GifLzwDecompress(std::istream& stream, int width, int height, uint8_t* indices,
                      bool interlaced);

}  // namespace clipmint
