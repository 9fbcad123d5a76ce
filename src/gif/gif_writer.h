// The GIF writer: one picture as a complete GIF89a stream (WriteGif), one more frame inserted into
// a GIF file on disk (InsertGifImage), and the header pass that enlarges the logical screen and
// adds the looping application extension (SetGifLoop).
// Trouble with the picture's content or a short write goes to *Progress.AbortFlag; calls outside
// the format's limits throw std::invalid_argument before anything is written; failures of the
// file layer throw std::system_error naming the file.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gif/color_quantizer.h"
#include "gif/gif_layout.h"
#include "gif/image_bitmap.h"
#include "gif/image_io.h"

namespace clipmint {

// Throws std::invalid_argument when the picture or the parameters cannot make a sound GIF frame:
// size outside 1..65535, ColorBits outside 1..8, position outside 0..65535, disposal outside
// 0..7, a pf8p index beyond the colour table. A new file (`newFile`) also needs a 6-character
// signature and comment lines of 1..255 bytes.
void CheckGifFrameLimits(const TImageBitmap& image, const TIOParams& params, bool newFile);

// Appends a complete single-frame GIF for `image` to `stream`. May set Params.GifUseTransparency.
// `coded`, when it fits the picture, is its coding made ahead.
void WriteGif(std::ostream& stream, const TImageBitmap& image, TIOParams& params,
              TGifProgress& progress, const TCodedGifFrame* coded = nullptr);

// A frame's costly part: its index width, palette, header colour indices and LZW-coded image
// data. It depends only on the picture and the coding fields of the parameters (ColorBits,
// GifLossy, GifInterlace, the LZW coder, the transparency and background colours), so the frames
// of an export can be coded on other threads while the file is written in order.
struct TCodedGifFrame {
  bool First = false;  // coded as a new file's only frame (global table) or for insertion
  int32_t Width = 0;
  int32_t Height = 0;
  int bits = 8;                     // index width
  int colorCount = 256;             // colours the quantizer may use
  bool alpha = false;               // transparent pixels get index colorCount
  std::array<TBgr, 256> palette{};  // blue, green, red; unfilled entries stay zero
  uint8_t background = 0;           // First only
  uint8_t transparent = 0;
  bool coded = false;         // false: there was no LZW coder for a new file
  std::vector<uint8_t> data;  // code size byte, sub-blocks, terminator

  // Whether this coding stands for `image` written as a new file (`first`) or inserted.
  bool Fits(const TImageBitmap& image, bool first) const {
    return First == first && Width == image.Width() && Height == image.Height();
  }
};

// Codes `image` for a new file (`first`) or for insertion. Sets GifUseTransparency for a picture
// with an alpha channel, as writing it does.
TCodedGifFrame CodeGifFrame(const TImageBitmap& image, TIOParams& params, bool first);

// The coding of `image`: `ahead` when it fits, otherwise made now into `own`.
const TCodedGifFrame& GifFrameCoding(const TImageBitmap& image, TIOParams& params, bool first,
                                     const TCodedGifFrame* ahead,
                                     std::optional<TCodedGifFrame>& own);

// Appends the frame's graphic control extension, image descriptor, local colour table and image
// data (no comment, no trailer).
void WriteInsertedImage(std::ostream& buffer, const TCodedGifFrame& frame, const TIOParams& params);

// Inserts `image` as frame Params.GifFrameIndex of the GIF file and rewrites the file. Returns the
// number of images in the rewritten file, or 0 when the file was left as it was (not a GIF,
// aborted, damaged image data; the last two set AbortFlag).
int32_t InsertGifImage(const std::string& fileName, const TImageBitmap& image, TIOParams& params,
                       TGifProgress& progress, const TCodedGifFrame* coded = nullptr);

// Makes the last image of the GIF file show for `delay` (1/100 s, low 16 bits): the delay of the
// graphic control extension in front of it. False, the file unchanged, when it does not read as
// a GIF or its last image has no such extension.
bool SetLastGifDelay(const std::string& fileName, int32_t delay);

// Makes the logical screen of a 13-byte GIF header at least width × height (low 16 bits kept).
void EnlargeGifScreen(uint8_t* header, int32_t width, int32_t height);

// Rewrites the header of a GIF file: version "89a", a logical screen at least ScreenWidth ×
// ScreenHeight, and one looping extension right after the global colour table. A file that is
// not a GIF is left alone.
void SetGifLoop(const std::string& fileName, uint16_t loopCount, int32_t screenWidth,
                int32_t screenHeight);

// What SetGifLoop does, on bytes in memory; false (bytes untouched) when they are not a GIF.
bool SetGifLoopBytes(std::vector<uint8_t>& bytes, uint16_t loopCount, int32_t screenWidth,
                     int32_t screenHeight);

}  // namespace clipmint
