#include "video/picture_geometry.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"

namespace clipmint {
namespace {

int32_t Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

int32_t TOrientation::Rotation() const {
  // Undo the mirror (it negates the horizontal result), then read the turn off the first column.
  const int32_t a = Mirrored() ? -A : A;
  const int32_t b = B;
  if (a == 1) return 0;
  if (a == -1) return 180;
  return b == 1 ? 90 : 270;
}

TOrientation OrientationFromDisplayMatrix(const int32_t matrix[9]) {
  const double a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
  TOrientation o;
  if (std::fabs(a) + std::fabs(d) >= std::fabs(b) + std::fabs(c)) {
    o = {Sign(a), 0, 0, Sign(d)};
  } else {
    o = {0, Sign(b), Sign(c), 0};
  }
  // A zero where a ±1 belongs means a matrix that collapses the picture: show it as stored.
  if (o.A * o.D - o.B * o.C == 0) return {};
  return o;
}

int32_t DisplayWidthForAspect(int32_t width, int32_t num, int32_t den) {
  if (width <= 0 || num <= 0 || den <= 0 || num == den) return width;
  const int64_t q = DivideHalfEven(static_cast<int64_t>(width) * num, den);
  return q >= 1 && q <= 32768 ? static_cast<int32_t>(q) : width;
}

void OrientPixels(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride,
                  TOrientation o, TFrameBitmap& dst) {
  if (width <= 0 || height <= 0) return;
  // Walk the destination row by row; the inverse of a signed permutation is its transpose, so
  // one step right in the destination is one fixed step (A, C) in the source.
  const int32_t offX = (o.A < 0 ? width - 1 : 0) + (o.C < 0 ? height - 1 : 0);
  const int32_t offY = (o.B < 0 ? width - 1 : 0) + (o.D < 0 ? height - 1 : 0);
  const std::ptrdiff_t step =
      static_cast<std::ptrdiff_t>(o.A) * 4 + static_cast<std::ptrdiff_t>(o.C) * srcStride;
  for (int32_t y = 0; y < dst.Height; ++y) {
    const int32_t sx = o.A * (0 - offX) + o.B * (y - offY);
    const int32_t sy = o.C * (0 - offX) + o.D * (y - offY);
    const uint8_t* s =
        src + static_cast<std::ptrdiff_t>(sy) * srcStride + static_cast<std::ptrdiff_t>(sx) * 4;
    uint8_t* d = dst.Row(y);
    for (int32_t x = 0; x < dst.Width; ++x, s += step, d += 4) std::memcpy(d, s, 4);
  }
}

}  // namespace clipmint
