// The two image operations that bring an exported frame to the output size.
// ResampleBitmap scales with the fast-linear filter: linear interpolation on a growing axis,
// box averaging on a shrinking (or unchanged) one, in 17-bit fixed point. Its arithmetic is
// fixed to the pixel, so a given frame always yields the same GIF bytes.
// ResizeCanvas crops or pads around the picture without scaling it.
#pragma once

#include <cstdint>

#include "gif/image_bitmap.h"

namespace clipmint {

enum TResampleFilter : int32_t { rfFastLinear = 9 };

// Scales a pf24RGB image in place to width x height. A side of -1 keeps the aspect ratio
// (from the other, requested side), 0 keeps the source's size on that side, a negative value
// other than -1 counts as its absolute value; no side falls below 1. At least one side must
// not be negative. An empty image is left alone.
void ResampleBitmap(TImageBitmap& image, int32_t width, int32_t height,
                    TResampleFilter filter = rfFastLinear);

// Copies a BGRA picture (4 bytes a pixel, the fourth ignored) into `image` as pf24RGB, without
// an alpha plane. Its rows lie `rowBytes` apart (0: width × 4), so a part of a larger picture
// is read in place.
void CopyBgraToImage(const uint8_t* bgra, int32_t width, int32_t height, TImageBitmap& image,
                     size_t rowBytes = 0);

// ResampleBitmap of that copy, read straight from the BGRA bytes into `image` (reusing its
// memory): srcW x srcH to width x height, all positive. The same pixels to the byte.
void ResampleBgraToImage(const uint8_t* bgra, int32_t srcW, int32_t srcH, TImageBitmap& image,
                         int32_t width, int32_t height, size_t rowBytes = 0);

// The size ResampleBitmap gives a srcWidth x srcHeight picture for the requested sides (the same
// rules), so that a size can be worked out on one picture and applied to another.
struct TImageSize {
  int32_t Width = 0;
  int32_t Height = 0;
};
TImageSize ResampledSize(int32_t srcWidth, int32_t srcHeight, int32_t width, int32_t height);

// Alignment of ResizeCanvas: 0 left/top, 1 centre, 2 right/bottom.
inline constexpr int kAlignStart = 0;
inline constexpr int kAlignCenter = 1;
inline constexpr int kAlignEnd = 2;

// Changes the canvas to width x height: the picture is cropped or padded around the chosen
// anchor; new pixels get fillColor and, when the image has (or needs) an alpha plane, fillAlpha.
// An alpha plane is created only when fillAlpha < 255. A zero side leaves the image alone.
void ResizeCanvas(TImageBitmap& image, int32_t width, int32_t height, int horizAlign, int vertAlign,
                  uint8_t fillAlpha, TBgr fillColor);

}  // namespace clipmint
