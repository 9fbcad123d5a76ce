// How a decoded picture becomes the picture a player shows: the display matrix of the stream
// turns and mirrors it (snapped to quarter turns), and a sample aspect ratio other than 1:1
// widens or narrows it. Pure functions, so the rules are tested without FFmpeg.
#pragma once

#include <cstdint>

#include "video/video_decoder.h"

namespace clipmint {

// Pixel (x, y) of the stored picture lands at (A·x + C·y, B·x + D·y), moved back into the
// picture; A…D are -1, 0 or 1 and form a quarter turn, possibly mirrored.
struct TOrientation {
  int32_t A = 1, B = 0, C = 0, D = 1;

  bool IsIdentity() const { return A == 1 && B == 0 && C == 0 && D == 1; }
  bool SwapsSides() const { return A == 0; }
  // Clockwise degrees (0, 90, 180, 270) of the turn, and whether the turned picture is then
  // mirrored left to right: the way the orientation is told to a user.
  int32_t Rotation() const;
  bool Mirrored() const { return A * D - B * C < 0; }
  friend bool operator==(const TOrientation&, const TOrientation&) = default;
};

// The orientation FFmpeg's display matrix stands for (nine 32-bit values, the 2 × 2 part in
// 16.16 fixed point, applied as [x y 1] × M). Angles between quarter turns go to the nearest one;
// a degenerate matrix leaves the picture as stored.
TOrientation OrientationFromDisplayMatrix(const int32_t matrix[9]);

// The displayed width of a stored width under sample aspect num:den: width × num ÷ den, rounded
// half to even. An unusable ratio (not positive, or giving a width outside 1 … 32768) keeps the
// stored width.
int32_t DisplayWidthForAspect(int32_t width, int32_t num, int32_t den);

// Writes the 4-byte pixels of a width × height picture (rows `srcStride` bytes apart) turned by
// `orientation` into `dst`, which must already have the turned size.
void OrientPixels(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride,
                  TOrientation orientation, TFrameBitmap& dst);

}  // namespace clipmint
