// GIF LZW image data: the coder every frame is written with, and the matching reader.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace clipmint {

// Writes the minimum code size byte, the LZW codes in sub-blocks of at most 254 bytes and the
// block terminator for width × height indices (rows top down; emitted interlaced when asked).
void GifLzwCompress(std::ostream& stream, int width, int height, int bitsPerPixel,
                    const uint8_t* indices, bool interlaced);

// Lossy coding: where the dictionary has no string for the pixels ahead, a string whose next
// pixel lies within a colour distance of the actual one may stand for it, so that strings grow
// longer and fewer codes go out. Level 0 codes exactly; 100 allows the largest distance.
// Transparent pixels, and pixels in a flat area (all four neighbours the same index), are never
// replaced, so that flat areas stay free of specks and only busy (dithered, noisy) parts change.
struct TGifLossy {
  int Level = 0;                 // 0 ... 100
  const uint8_t* Rgb = nullptr;  // the palette: red, green, blue of each index
  int Colours = 0;               // entries in Rgb; an index at or past it is never replaced
  int Transparent = -1;          // this index is never replaced nor a replacement; -1: none
};
inline constexpr int kGifLossyMax = 100;

// Codes like GifLzwCompress, with the replacements TGifLossy allows, and leaves in `indices` what
// a decoder will show. With Level 0 (or no palette) the bytes are GifLzwCompress's.
void GifLzwCompressLossy(std::ostream& stream, int width, int height, int bitsPerPixel,
                         uint8_t* indices, bool interlaced, const TGifLossy& lossy);

// Reads image data as written above (or by any GIF encoder) into width × height indices in
// display order; false when the data is damaged or ends early (the missing pixels are 0).
bool GifLzwDecompress(std::istream& stream, int width, int height, uint8_t* indices,
                      bool interlaced);

}  // namespace clipmint
