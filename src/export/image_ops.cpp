#include "export/image_ops.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace clipmint {
namespace {

// Weights are fractions in 17-bit fixed point: 0..131071 stands for 0..131071/131072.
constexpr int kWeightShift = 17;
constexpr double kWeightOne = 131072.0;

// The box ends of a reduction are taken in the x87 80-bit format and truncated without first
// rounding to a double: rounding to a double would move an end such as 1 / 0.2 (just below 5 in
// extended precision, exactly 5 as a double) onto the next pixel and change the output.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the box ends need the x87 80-bit extended format");

int32_t TruncExtended(Extended v) { return static_cast<int32_t>(v); }

// Source position of a destination index, rounded to a double like a stored variable would be.
double SourcePosition(int32_t i, double scale) {
  return static_cast<double>(static_cast<Extended>(i) / static_cast<Extended>(scale));
}

int32_t Weight(double position, int32_t whole) {
  return static_cast<int32_t>((position - whole) * kWeightOne);
}

// Per destination column (or row): first source index, last source index (box) or weight (linear).
struct TAxisTable {
  explicit TAxisTable(int32_t size) : first(size), last(size), weight(size) {}
  std::vector<int32_t> first;
  std::vector<int32_t> last;
  std::vector<int32_t> weight;
};

TAxisTable ColumnTable(int32_t srcW, int32_t dstW, double sx) {
  TAxisTable t(dstW);
  for (int32_t i = 0; i < dstW; ++i) {
    const double f = SourcePosition(i, sx);
    const int32_t q = std::min(static_cast<int32_t>(f), srcW - 1);
    t.first[i] = q;
    t.weight[i] = Weight(f, q);
    const Extended end =
        static_cast<Extended>(std::min(i + 1, dstW - 1)) / static_cast<Extended>(sx) +
        static_cast<Extended>(0.0000000001L);
    t.last[i] = std::clamp(TruncExtended(end), q, srcW - 1);
  }
  return t;
}

TAxisTable RowTable(int32_t srcH, int32_t dstH, double sy) {
  TAxisTable t(dstH);
  for (int32_t j = 0; j < dstH; ++j) {
    if (sy > 1) {
      const double g = SourcePosition(j, sy);
      const int32_t h = std::min(static_cast<int32_t>(g), srcH - 1);
      t.first[j] = h;
      t.last[j] = h + 1 < srcH ? h + 1 : h;
      t.weight[j] = Weight(g, h);
    } else {
      const int32_t lo =
          std::min(TruncExtended(static_cast<Extended>(j) / static_cast<Extended>(sy)), srcH - 1);
      const int32_t hi = TruncExtended(static_cast<Extended>(std::min(j + 1, dstH - 1)) /
                                       static_cast<Extended>(sy));
      t.first[j] = lo;
      t.last[j] = std::clamp(hi, lo, srcH - 1);
    }
  }
  return t;
}

// a + floor((b - a) * w / 2^17): the arithmetic shift rounds towards minus infinity.
inline uint8_t Lerp(int a, int b, int32_t w) {
  return static_cast<uint8_t>(a + (((b - a) * w) >> kWeightShift));
}

// Box averages divide a sum of `count` bytes by `count`. A table of every quotient turns the
// division into a load; boxes come in very few sizes, so each table is built once per call.
// Huge boxes (extreme reductions) fall back to dividing.
class TBoxDividers {
 public:
  static constexpr uint32_t kMaxTableCount = 4096;
  // The quotient table for `count`, or nullptr when the box is too large for one.
  const uint8_t* For(uint32_t count) {
    if (count > kMaxTableCount) return nullptr;
    for (auto& [c, table] : tables_)
      if (c == count) return table.data();
    std::vector<uint8_t> table(255 * count + 1);
    for (uint32_t n = 0; n < table.size(); ++n) table[n] = static_cast<uint8_t>(n / count);
    tables_.emplace_back(count, std::move(table));
    return tables_.back().second.data();
  }

 private:
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> tables_;
};

// For a box of 2 to 16 bytes, sum div count equals (sum * m) >> 16 with m = ceil(65536 / count):
// the excess e = m * count - 65536 is below count, and sum * e stays below 65536 for every sum up
// to 255 * count, so the error never reaches the next integer.
constexpr uint32_t kShortBoxMax = 16;
constexpr uint32_t ShortBoxMultiplier(uint32_t count) { return (65536 + count - 1) / count; }

inline uint8_t Divide(uint32_t sum, uint32_t count, const uint8_t* table) {
  return table ? table[sum] : static_cast<uint8_t>(sum / count);
}

// Horizontal pass of one row: source pixels of S bytes, of which the first C are channels, into
// pixels of C bytes.
template <int S, int C>
void ResampleRowLinear(const uint8_t* src, uint8_t* dst, int32_t srcW, int32_t dstW,
                       const TAxisTable& t) {
  for (int32_t i = 0; i < dstW; ++i) {
    const int32_t q = t.first[i];
    const uint8_t* a = src + q * S;
    const uint8_t* b = src + std::min(q + 1, srcW - 1) * S;
    const int32_t w = t.weight[i];
    for (int c = 0; c < C; ++c) dst[i * C + c] = Lerp(a[c], b[c], w);
  }
}

template <int S, int C>
void ResampleRowBox(const uint8_t* src, uint8_t* dst, int32_t dstW, const TAxisTable& t,
                    const std::vector<const uint8_t*>& dividers) {
  static_assert(C == 1 || C == 3, "one plane of grey or of colour");
  // The sums are named, not an array, so that they stay in registers.
  for (int32_t i = 0; i < dstW; ++i, dst += C) {
    const uint8_t* p = src + t.first[i] * S;
    const uint8_t* const end = src + t.last[i] * S;
    uint32_t s0 = p[0], s1 = 0, s2 = 0;
    if constexpr (C == 3) {
      s1 = p[1];
      s2 = p[2];
    }
    while (p < end) {
      p += S;
      s0 += p[0];
      if constexpr (C == 3) {
        s1 += p[1];
        s2 += p[2];
      }
    }
    const uint32_t count = static_cast<uint32_t>(t.last[i] - t.first[i] + 1);
    dst[0] = Divide(s0, count, dividers[i]);
    if constexpr (C == 3) {
      dst[1] = Divide(s1, count, dividers[i]);
      dst[2] = Divide(s2, count, dividers[i]);
    }
  }
}

// The same box sums for BGRA pixels whose boxes hold at most 16 of them (every reduction by up
// to 16). The row is first widened to 16 bits a byte, so that one 64-bit addition sums a pixel's
// four channels side by side (a lane holds at most 255 x 16); the three colour sums are stored
// side by side and divided by the multiply-high of the short boxes, a box of one pixel keeping
// its sum through a mask. Both passes over the row run in vector registers.
struct TShortBoxDivisors {
  std::unique_ptr<uint16_t[]> multipliers, keep;  // one of each per channel of the row
};

void ResampleRowShortBoxes(const uint8_t* src, uint16_t* wide, uint16_t* sums, uint8_t* dst,
                           int32_t srcW, int32_t dstW, const TAxisTable& t,
                           const TShortBoxDivisors& divisors) {
  const uint16_t* const multipliers = divisors.multipliers.get();
  const uint16_t* const keep = divisors.keep.get();
  for (size_t k = 0; k < static_cast<size_t>(srcW) * 4; ++k) wide[k] = src[k];
  for (int32_t i = 0; i < dstW; ++i) {
    uint64_t sum = 0;
    for (int32_t x = t.first[i]; x <= t.last[i]; ++x) {
      uint64_t pixel;
      std::memcpy(&pixel, wide + 4 * x, sizeof pixel);
      sum += pixel;
    }
    // The fourth lane (alpha) lands where the next pixel's blue goes; `sums` has room for the
    // last one's.
    std::memcpy(sums + 3 * i, &sum, sizeof sum);
  }
  for (size_t k = 0; k < static_cast<size_t>(dstW) * 3; ++k)
    dst[k] = static_cast<uint8_t>(((static_cast<uint32_t>(sums[k]) * multipliers[k]) >> 16) |
                                  (sums[k] & keep[k]));
}

// The two-pass fast-linear resampling of one plane of C channels per pixel, read from pixels of
// S bytes (S > C: the bytes after the channels are skipped). The source rows lie srcRow bytes
// apart (more than srcW * S when they are part of a larger picture), the destination's are
// contiguous rows of dstW * C bytes; the sizes differ.
template <int S, int C>
void FastLinear(const uint8_t* src, int32_t srcW, int32_t srcH, size_t srcRow, uint8_t* dst,
                int32_t dstW, int32_t dstH) {
  const double sx = static_cast<double>(dstW) / srcW;
  const double sy = static_cast<double>(dstH) / srcH;
  const size_t dstRow = static_cast<size_t>(dstW) * C;
  TBoxDividers dividers;

  // Horizontal pass into the intermediate image, dstW x srcH; every byte of it is written.
  const TAxisTable cols = ColumnTable(srcW, dstW, sx);
  const auto mid = std::make_unique_for_overwrite<uint8_t[]>(dstRow * srcH);
  if (sx > 1) {
    for (int32_t y = 0; y < srcH; ++y)
      ResampleRowLinear<S, C>(src + y * srcRow, mid.get() + y * dstRow, srcW, dstW, cols);
  } else {
    uint32_t widest = 0;
    for (int32_t i = 0; i < dstW; ++i)
      widest = std::max(widest, static_cast<uint32_t>(cols.last[i] - cols.first[i] + 1));
    if (S == 4 && C == 3 && std::endian::native == std::endian::little && widest <= kShortBoxMax) {
      const auto wide = std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(srcW) * 4);
      const auto sums = std::make_unique_for_overwrite<uint16_t[]>(dstRow + 1);
      TShortBoxDivisors divisors{std::make_unique_for_overwrite<uint16_t[]>(dstRow),
                                 std::make_unique_for_overwrite<uint16_t[]>(dstRow)};
      for (size_t k = 0; k < dstRow; ++k) {
        const auto count = static_cast<uint32_t>(cols.last[k / 3] - cols.first[k / 3] + 1);
        divisors.multipliers[k] = count == 1 ? 0 : static_cast<uint16_t>(ShortBoxMultiplier(count));
        divisors.keep[k] = count == 1 ? 0xFFFF : 0;
      }
      for (int32_t y = 0; y < srcH; ++y)
        ResampleRowShortBoxes(src + y * srcRow, wide.get(), sums.get(), mid.get() + y * dstRow,
                              srcW, dstW, cols, divisors);
    } else {
      std::vector<const uint8_t*> columnDividers(dstW);
      for (int32_t i = 0; i < dstW; ++i)
        columnDividers[i] = dividers.For(static_cast<uint32_t>(cols.last[i] - cols.first[i] + 1));
      for (int32_t y = 0; y < srcH; ++y)
        ResampleRowBox<S, C>(src + y * srcRow, mid.get() + y * dstRow, dstW, cols, columnDividers);
    }
  }

  // Vertical pass: two intermediate rows per destination row, or a run of them for a box.
  const TAxisTable rows = RowTable(srcH, dstH, sy);
  if (sy > 1) {
    for (int32_t j = 0; j < dstH; ++j) {
      const uint8_t* upper = mid.get() + rows.first[j] * dstRow;
      const uint8_t* lower = mid.get() + rows.last[j] * dstRow;
      const int32_t w = rows.weight[j];
      uint8_t* out = dst + j * dstRow;
      for (size_t k = 0; k < dstRow; ++k) out[k] = Lerp(upper[k], lower[k], w);
    }
    return;
  }
  const auto sums = std::make_unique_for_overwrite<uint32_t[]>(dstRow);
  const auto shortSums = std::make_unique_for_overwrite<uint16_t[]>(dstRow);
  for (int32_t j = 0; j < dstH; ++j) {
    const int32_t lo = rows.first[j];
    const int32_t hi = rows.last[j];
    const uint32_t count = static_cast<uint32_t>(hi - lo + 1);
    uint8_t* out = dst + j * dstRow;
    if (count <= kShortBoxMax) {
      // Short boxes, the usual case, sum in 16 bits and divide by a multiply-high, so the
      // compiler can run the row in vector registers.
      uint16_t* sum = shortSums.get();
      const uint8_t* first = mid.get() + lo * dstRow;
      for (size_t k = 0; k < dstRow; ++k) sum[k] = first[k];
      for (int32_t r = lo + 1; r <= hi; ++r) {
        const uint8_t* in = mid.get() + r * dstRow;
        for (size_t k = 0; k < dstRow; ++k) sum[k] = static_cast<uint16_t>(sum[k] + in[k]);
      }
      if (count == 1) {
        for (size_t k = 0; k < dstRow; ++k) out[k] = static_cast<uint8_t>(sum[k]);
      } else {
        const uint32_t m = ShortBoxMultiplier(count);
        for (size_t k = 0; k < dstRow; ++k) out[k] = static_cast<uint8_t>((sum[k] * m) >> 16);
      }
      continue;
    }
    uint32_t* sum = sums.get();
    const uint8_t* first = mid.get() + lo * dstRow;
    for (size_t k = 0; k < dstRow; ++k) sum[k] = first[k];
    for (int32_t r = lo + 1; r <= hi; ++r) {
      const uint8_t* in = mid.get() + r * dstRow;
      for (size_t k = 0; k < dstRow; ++k) sum[k] += in[k];
    }
    const uint8_t* table = dividers.For(count);
    if (table)
      for (size_t k = 0; k < dstRow; ++k) out[k] = table[sum[k]];
    else
      for (size_t k = 0; k < dstRow; ++k) out[k] = static_cast<uint8_t>(sum[k] / count);
  }
}

// One side of the new size: -1 keeps the aspect ratio (srcSide * other div otherSrc), 0 keeps
// the source's size, anything else counts by its absolute value; never below 1. The product is
// taken in 64 bits so that large sizes cannot overflow.
int32_t NewSide(int32_t requested, int32_t srcSide, int32_t other, int32_t otherSrc) {
  int64_t side;
  if (requested == -1)
    side = static_cast<int64_t>(srcSide) * other / otherSrc;
  else if (requested == 0)
    side = srcSide;
  else
    side = std::llabs(static_cast<int64_t>(requested));
  return static_cast<int32_t>(std::clamp<int64_t>(side, 1, INT32_MAX));
}

}  // namespace

TImageSize ResampledSize(int32_t srcWidth, int32_t srcHeight, int32_t width, int32_t height) {
  if (srcWidth <= 0 || srcHeight <= 0) return {srcWidth, srcHeight};
  const int32_t w = NewSide(width, srcWidth, height, srcHeight);
  return {w, NewSide(height, srcHeight, w, srcWidth)};
}

void ResampleBitmap(TImageBitmap& image, int32_t width, int32_t height, TResampleFilter) {
  const int32_t srcW = image.Width();
  const int32_t srcH = image.Height();
  if (srcW == 0 || srcH == 0) return;
  if (width == srcW && height == srcH) return;

  const auto [dstW, dstH] = ResampledSize(srcW, srcH, width, height);
  if (dstW == srcW && dstH == srcH) return;

  // Only pf24RGB frames reach this in the export; other formats are widened to it first.
  if (image.PixelFormat() != pf24RGB) {
    TImageBitmap wide;
    image.ConvertTo(pf24RGB, wide);
    image = std::move(wide);
  }

  TImageBitmap result(dstW, dstH, pf24RGB);
  FastLinear<3, 3>(image.Bits(), srcW, srcH, static_cast<size_t>(srcW) * 3, result.Bits(), dstW,
                   dstH);
  if (image.HasAlpha()) {
    result.CreateAlpha(255);
    FastLinear<1, 1>(image.AlphaRow(0), srcW, srcH, static_cast<size_t>(srcW), result.AlphaRow(0),
                     dstW, dstH);
  }
  image = std::move(result);
}

namespace {

// `pixels` BGRA pixels to as many RGB ones: each pixel is moved as 4 bytes; the fourth lands
// where the next pixel's blue goes and is overwritten by it. The last pixel moves its 3 colour
// bytes alone.
void CopyBgraRun(const uint8_t* bgra, size_t pixels, uint8_t* dst) {
  if (pixels == 0) return;
  for (size_t n = 0; n + 1 < pixels; ++n) std::memcpy(dst + 3 * n, bgra + 4 * n, 4);
  std::memcpy(dst + 3 * (pixels - 1), bgra + 4 * (pixels - 1), 3);
}

size_t BgraRowBytes(int32_t width, size_t rowBytes) {
  return rowBytes > 0 ? rowBytes : static_cast<size_t>(width) * 4;
}

}  // namespace

void CopyBgraToImage(const uint8_t* bgra, int32_t width, int32_t height, TImageBitmap& image,
                     size_t rowBytes) {
  image.AllocateForOverwrite(width, height, pf24RGB);
  const size_t row = static_cast<size_t>(width);
  if (BgraRowBytes(width, rowBytes) == row * 4) {
    CopyBgraRun(bgra, row * static_cast<size_t>(height), image.Bits());
    return;
  }
  for (int32_t y = 0; y < height; ++y)
    CopyBgraRun(bgra + y * rowBytes, row, image.Bits() + y * row * 3);
}

void ResampleBgraToImage(const uint8_t* bgra, int32_t srcW, int32_t srcH, TImageBitmap& image,
                         int32_t width, int32_t height, size_t rowBytes) {
  if (width == srcW && height == srcH) {
    CopyBgraToImage(bgra, srcW, srcH, image, rowBytes);
    return;
  }
  image.AllocateForOverwrite(width, height, pf24RGB);
  FastLinear<4, 3>(bgra, srcW, srcH, BgraRowBytes(srcW, rowBytes), image.Bits(), width, height);
}

void ResizeCanvas(TImageBitmap& image, int32_t width, int32_t height, int horizAlign, int vertAlign,
                  uint8_t fillAlpha, TBgr fillColor) {
  if (width <= 0 || height <= 0) return;
  const int32_t oldW = image.Width();
  const int32_t oldH = image.Height();
  if (width == oldW && height == oldH) return;

  if (image.PixelFormat() != pf24RGB) {
    TImageBitmap wide;
    image.ConvertTo(pf24RGB, wide);
    image = std::move(wide);
  }
  const bool withAlpha = image.HasAlpha() || fillAlpha < 255;

  // Where the kept part starts in the old image (crop) and in the new one (pad), per axis.
  auto place = [](int32_t newSide, int32_t oldSide, int align, int32_t& srcStart,
                  int32_t& dstStart) {
    const int32_t diff = std::abs(newSide - oldSide);
    const int32_t offset = align == kAlignStart ? 0 : align == kAlignEnd ? diff : diff / 2;
    srcStart = newSide < oldSide ? offset : 0;
    dstStart = newSide > oldSide ? offset : 0;
  };
  int32_t srcX, dstX, srcY, dstY;
  place(width, oldW, horizAlign, srcX, dstX);
  place(height, oldH, vertAlign, srcY, dstY);
  const int32_t keptW = std::min(width, oldW);
  const int32_t keptH = std::min(height, oldH);

  TImageBitmap result(width, height, pf24RGB);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = result.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      row[3 * x] = fillColor.b;
      row[3 * x + 1] = fillColor.g;
      row[3 * x + 2] = fillColor.r;
    }
  }
  if (withAlpha) result.CreateAlpha(fillAlpha);
  for (int32_t y = 0; y < keptH; ++y) {
    std::memcpy(result.Row(dstY + y) + 3 * dstX, image.Row(srcY + y) + 3 * srcX,
                static_cast<size_t>(keptW) * 3);
    if (!withAlpha) continue;
    uint8_t* alpha = result.AlphaRow(dstY + y) + dstX;
    if (image.HasAlpha())
      std::memcpy(alpha, image.AlphaRow(srcY + y) + srcX, keptW);
    else
      std::memset(alpha, 255, keptW);
  }
  image = std::move(result);
}

}  // namespace clipmint
