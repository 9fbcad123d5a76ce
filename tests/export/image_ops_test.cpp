/*
 * Tests the picture operations used by export: ResampleBitmap's fast-linear filter, the sizes it
 * picks for zero and negative sides, and ResizeCanvas padding and cropping with alignment and
 * alpha. Grey and GreyValues turn a grey picture into one int per pixel and back, so each case
 * lists plain numbers. PlainFastLinear restates the filter step by step. On many fixed and random
 * sizes it is the oracle for both ResampleBitmap and ResampleBgraToImage, which is fed padded BGRA
 * rows with random alpha.
 */
#include "export/image_ops.h"

#include <gtest/gtest.h>

#include <vector>

namespace clipmint {
namespace {

// A grey picture: every pixel's blue, green and red bytes hold the same value.
TImageBitmap Grey(int width, int height, const std::vector<int>& values) {
  // values is read row-major and must hold width * height entries; Row(y) points at three bytes
  // per pixel.
  TImageBitmap image(width, height, pf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        image.Row(y)[3 * x + c] = static_cast<uint8_t>(values[y * width + x]);
  return image;
}

TBgr GreyPixel(int v) { return TBgr{uint8_t(v), uint8_t(v), uint8_t(v)}; }

// Fails the check for any pixel whose three bytes differ, then keeps the first byte, in the same
// row-major order Grey takes.
std::vector<int> GreyValues(const TImageBitmap& image) {
  std::vector<int> values;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const uint8_t* p = image.Row(y) + 3 * x;
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "pixel " << x << "," << y;
      values.push_back(p[0]);
    }
  return values;
}

// src holds srcW * srcH grey values and expected holds dstW * dstH, both row-major.
struct ResampleCase {
  const char* name;
  int srcW, srcH;
  std::vector<int> src;
  int dstW, dstH;
  std::vector<int> expected;
};

// Worked case "grow 2 to 4": sx = 2, so output 1 sits at 0.5 with weight 65536 of 131072, and 0 +
// (255 * 65536 >> 17) = 127. Output 3 sits at 1.5; its right neighbour is clamped to column 1,
// which gives 255 again. In "shrink 4 to 2" the first box runs over columns 0..2 (mean 20) and the
// last over column 2 alone, so 40 is never read.
TEST(ResampleBitmap, FastLinearPixels) {
  const std::vector<ResampleCase> cases = {
      {"grow, right edge repeats", 2, 1, {0, 255}, 4, 1, {0, 127, 255, 255}},
      {"grow rounds down on a falling edge", 2, 1, {200, 100}, 3, 1, {200, 133, 100}},
      {"grow 3 to 5", 3, 1, {0, 100, 200}, 5, 1, {0, 59, 119, 179, 200}},
      {"shrink: boxes overlap, tail unread", 4, 1, {10, 20, 30, 40}, 2, 1, {20, 30}},
      {"shrink 6 to 4", 6, 1, {10, 20, 30, 40, 50, 60}, 4, 1, {15, 30, 45, 50}},
      {"unchanged height still averages", 1, 3, {0, 90, 180}, 2, 3, {45, 45, 135, 135, 180, 180}},
      {"bilinear 2x2 to 3x3",
       2,
       2,
       {0, 100, 200, 50},
       3,
       3,
       {0, 66, 100, 133, 88, 66, 200, 100, 50}},
      {"vertical grow", 1, 2, {0, 255}, 1, 4, {0, 127, 255, 255}},
      {"vertical shrink", 1, 6, {10, 20, 30, 40, 50, 60}, 1, 4, {15, 30, 45, 50}},
      // 1 / 0.2 is just below 5 in extended precision: the row boxes end on row 4, not 5
      // (a plain double division would give 25, 50). Columns add 1e-10 to the end and reach 5.
      {"10 rows to 2: extended-precision box ends",
       1,
       10,
       {0, 10, 20, 30, 40, 50, 60, 70, 80, 90},
       1,
       2,
       {20, 40}},
      {"10 columns to 2", 10, 1, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 2, 1, {25, 50}},
      // Some boxes reach two pixels into the next one (boxes 12..14 and 13..15 share two).
      {"28 columns to 18",
       28,
       1,
       {0,   10,  20,  30,  40,  50,  60,  70,  80,  90,  100, 110, 120, 130,
        140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240, 250, 255, 255},
       18,
       1,
       {5, 20, 35, 50, 65, 80, 95, 110, 130, 140, 160, 175, 190, 205, 220, 235, 248, 255}},
      {"1x1 spreads to every pixel", 1, 1, {77}, 3, 2, {77, 77, 77, 77, 77, 77}},
  };
  for (const ResampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TImageBitmap image = Grey(c.srcW, c.srcH, c.src);
    // Resizes in place; the 3-byte result must come out with no alpha.
    ResampleBitmap(image, c.dstW, c.dstH, rfFastLinear);
    ASSERT_EQ(image.Width(), c.dstW);
    ASSERT_EQ(image.Height(), c.dstH);
    EXPECT_EQ(GreyValues(image), c.expected);
    EXPECT_FALSE(image.HasAlpha());
  }
}

// 2 to 3 columns: the middle pixel has weight 87381 for every byte. The shift floors, so a rise of
// 255 gives 169 while a fall of 255 gives 255 - 170 = 85, and 200 to 100 gives 133.
TEST(ResampleBitmap, ChannelsAreIndependent) {
  TImageBitmap image(2, 1, pf24RGB);
  const uint8_t px[6] = {0, 255, 200, 255, 0, 100};
  std::copy(px, px + 6, image.Row(0));
  ResampleBitmap(image, 3, 1, rfFastLinear);
  const std::vector<uint8_t> expected = {0, 255, 200, 169, 85, 133, 255, 0, 100};
  EXPECT_EQ(std::vector<uint8_t>(image.Row(0), image.Row(0) + 9), expected);
}

// From 1280x720, -1 keeps the aspect: 400 gives 400 * 720 / 1280 = 225, and 240 gives 426.67, kept
// as 426. A 0 keeps that side. Negative sides are used as their size. {-1, 1} and {2, -1} both end
// on a side of 1.
TEST(ResampleBitmap, NewSizes) {
  struct SizeCase {
    int w, h, expectW, expectH;
  };
  const SizeCase cases[] = {
      {400, -1, 400, 225},    {-1, 240, 426, 240}, {0, 100, 1280, 100}, {100, 0, 100, 720},
      {-640, -360, 640, 360}, {-1, 1, 1, 1},       {2, -1, 2, 1},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    TImageBitmap image(1280, 720, pf24RGB);
    ResampleBitmap(image, c.w, c.h, rfFastLinear);
    EXPECT_EQ(image.Width(), c.expectW);
    EXPECT_EQ(image.Height(), c.expectH);
  }
}

// Same size, 0x0 and a zero height with the same width all leave the pixels as they were. An empty
// bitmap stays empty whatever size is asked.
TEST(ResampleBitmap, NothingToDo) {
  TImageBitmap image = Grey(3, 2, {1, 2, 3, 4, 5, 6});
  for (auto [w, h] : {std::pair{3, 2}, std::pair{0, 0}, std::pair{3, 0}}) {
    ResampleBitmap(image, w, h, rfFastLinear);
    EXPECT_EQ(GreyValues(image), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  }
  TImageBitmap empty;
  ResampleBitmap(empty, 10, 10, rfFastLinear);
  EXPECT_TRUE(empty.Empty());
}

// 225 rows into 400 leaves 175 to pad: 87 above and 88 below, so picture rows are 87..311. The
// padding takes alpha 0 and the white fill.
TEST(ResizeCanvas, FitPaddingIsTransparentFill) {
  TImageBitmap image = Grey(400, 225, std::vector<int>(400 * 225, 40));
  const TBgr white{255, 255, 255};
  ResizeCanvas(image, 400, 400, kAlignCenter, kAlignCenter, 0, white);
  ASSERT_EQ(image.Width(), 400);
  ASSERT_EQ(image.Height(), 400);
  ASSERT_TRUE(image.HasAlpha());
  for (int y : {0, 86, 87, 311, 312, 399}) {
    const bool picture = y >= 87 && y <= 311;
    for (int x : {0, 199, 399}) {
      EXPECT_EQ(image.Alpha(x, y), picture ? 255 : 0) << x << "," << y;
      EXPECT_EQ(image.PixelColor(x, y), (picture ? GreyPixel(40) : white)) << x << "," << y;
    }
  }
}

// 711 columns to 400 drops 311: 155 on the left and 156 on the right. Column 0 then holds source x
// = 155 and column 399 holds x = 554. Cropping alone adds no alpha.
TEST(ResizeCanvas, CutCropsTheCentreWithoutAlpha) {
  std::vector<int> columns(711 * 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 711; ++x) columns[y * 711 + x] = x % 256;
  TImageBitmap image = Grey(711, 2, columns);
  ResizeCanvas(image, 400, 2, kAlignCenter, kAlignCenter, 255, TBgr{255, 255, 255});
  ASSERT_EQ(image.Width(), 400);
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_EQ(image.PixelColor(0, 1).g, 155);
  EXPECT_EQ(image.PixelColor(399, 1).g, 554 % 256);
}

TEST(ResizeCanvas, AlignmentAndOddDifferences) {
  // Padding 2 -> 5 columns and 1 -> 4 rows; the extra column and row go right and bottom.
  struct AlignCase {
    int align;
    int x0, y0;
  };
  for (const AlignCase& c :
       {AlignCase{kAlignStart, 0, 0}, AlignCase{kAlignCenter, 1, 1}, AlignCase{kAlignEnd, 3, 3}}) {
    TImageBitmap image = Grey(2, 1, {10, 20});
    ResizeCanvas(image, 5, 4, c.align, c.align, 128, TBgr{1, 2, 3});
    ASSERT_TRUE(image.HasAlpha());
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        // Start puts the picture at 0, End at 5 - 2 = 3 and 4 - 1 = 3. Centre puts it at 3 / 2 = 1
        // in both directions.
        const bool inside = y == c.y0 && (x == c.x0 || x == c.x0 + 1);
        EXPECT_EQ(image.Alpha(x, y), inside ? 255 : 128);
        EXPECT_EQ(image.PixelColor(x, y),
                  (inside ? GreyPixel(x == c.x0 ? 10 : 20) : TBgr{1, 2, 3}));
      }
  }
  // Cropping 5 -> 2 centred keeps columns 1 and 2; the alpha of kept pixels moves with them.
  TImageBitmap image = Grey(5, 1, {1, 2, 3, 4, 5});
  // Cropping 5 to 2 drops one column on the left, so source x = 2, with alpha 7, lands at x = 1.
  image.CreateAlpha(255);
  image.AlphaRow(0)[2] = 7;
  ResizeCanvas(image, 2, 1, kAlignCenter, kAlignCenter, 255, TBgr{});
  EXPECT_EQ(GreyValues(image), (std::vector<int>{2, 3}));
  EXPECT_EQ(image.Alpha(1, 0), 7);
}

TEST(ResizeCanvas, DegenerateRequestsChangeNothing) {
  TImageBitmap image = Grey(2, 2, {1, 2, 3, 4});
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{2, 2}}) {
    ResizeCanvas(image, w, h, kAlignCenter, kAlignCenter, 0, TBgr{});
    EXPECT_EQ(GreyValues(image), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(image.HasAlpha());
  }
  // A one-pixel picture keeps its pixel when padded.
  TImageBitmap dot = Grey(1, 1, {9});
  // Two padding rows split 1 above and 1 below, so the pixel lands on row 1 and row 0 is
  // transparent.
  ResizeCanvas(dot, 1, 3, kAlignCenter, kAlignCenter, 0, TBgr{255, 255, 255});
  EXPECT_EQ(dot.PixelColor(0, 1), (TBgr{9, 9, 9}));
  EXPECT_EQ(dot.Alpha(0, 0), 0);
}

}  // namespace
}  // namespace clipmint

namespace clipmint {
namespace {

// The steps of the fast-linear filter written out plainly (one division per byte, no tables), as
// the oracle for the optimised passes on many sizes and every box length they treat apart.
TImageBitmap PlainFastLinear(const TImageBitmap& src, int dstW, int dstH) {
  // First pass: each source row goes to dstW columns in mid, kept as ints with three per pixel.
  // Second pass: mid goes to dstH rows. A scale above 1 interpolates with a 17-bit weight;
  // otherwise a box mean is taken. At a scale of exactly 1 the box path averages two neighbours:
  // 1x3 {0,90,180} gives rows 45, 135, 180.
  const int srcW = src.Width(), srcH = src.Height();
  const double sx = double(dstW) / srcW, sy = double(dstH) / srcH;
  std::vector<int> mid(size_t(dstW) * srcH * 3);
  for (int y = 0; y < srcH; ++y)
    for (int i = 0; i < dstW; ++i) {
      // The division is done in long double and then narrowed; box ends depend on this, as the
      // 10-to-2 cases show.
      const double f = double((long double)i / sx);
      const int q = int(f);
      for (int c = 0; c < 3; ++c) {
        int v;
        if (sx > 1) {
          const int w = int((f - q) * 131072);
          // The right neighbour is clamped to the last column, so the right edge repeats.
          const int a = src.Row(y)[3 * q + c], b = src.Row(y)[3 * std::min(q + 1, srcW - 1) + c];
          // The shift floors negative products, which is why a falling edge rounds down: 200, 100
          // gives 133.
          v = a + (((b - a) * w) >> 17);
        } else {
          // The box ends at the start of the next output, clamped for the last one, and includes
          // that column. Only this column end adds 1e-10; the row end below does not.
          const int r = int((long double)std::min(i + 1, dstW - 1) / sx + 0.0000000001L);
          int sum = 0;
          for (int x = q; x <= r; ++x) sum += src.Row(y)[3 * x + c];
          v = sum / (r - q + 1);
        }
        mid[(size_t(y) * dstW + i) * 3 + c] = v;
      }
    }
  TImageBitmap dst(dstW, dstH, pf24RGB);
  for (int j = 0; j < dstH; ++j)
    for (int k = 0; k < dstW * 3; ++k) {
      int v;
      if (sy > 1) {
        const double g = double((long double)j / sy);
        const int h = int(g), w = int((g - h) * 131072);
        const int up = mid[size_t(h) * dstW * 3 + k];
        // The last row is its own lower neighbour.
        const int lo = mid[size_t(h + 1 < srcH ? h + 1 : h) * dstW * 3 + k];
        v = up + (((lo - up) * w) >> 17);
      } else {
        const int lo = int((long double)j / sy);
        const int hi = int((long double)std::min(j + 1, dstH - 1) / sy);
        int sum = 0;
        for (int r = lo; r <= hi; ++r) sum += mid[size_t(r) * dstW * 3 + k];
        v = sum / (hi - lo + 1);
      }
      dst.Row(j)[k] = uint8_t(v);
    }
  return dst;
}

// Both entries: a 3-byte picture, and the decoder's BGRA picture (with alpha that must not leak
// into the colours, and rows padded beyond their pixels on every other size).
TEST(ResampleBitmap, MatchesThePlainStepsOnManySizes) {
  // A fixed seed makes the sizes and pixels the same on every run; the low 8 bits are dropped
  // before the modulus.
  uint32_t seed = 7;
  auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  struct Size {
    int srcW, srcH, dstW, dstH;
  };
  // Long single rows and columns, and ratios whose boxes have different lengths.
  std::vector<Size> sizes = {{9000, 1, 2, 1},  {1, 5000, 1, 2},       {1, 9000, 1, 2},
                             {3, 200, 2, 5},   {640, 480, 128, 96},   {37, 23, 17, 29},
                             {28, 10, 18, 2},  {1280, 720, 427, 240}, {33, 400, 33, 19},
                             {5, 7, 11, 3},    {1280, 720, 640, 360}, {1920, 1080, 384, 216},
                             {20, 300, 70, 9}, {8, 50, 4, 170}};
  for (int n = 0; n < 60; ++n)
    sizes.push_back({int(1 + next(90)), int(1 + next(90)), int(1 + next(120)), int(1 + next(120))});
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message()
                 << s.srcW << "x" << s.srcH << " -> " << s.dstW << "x" << s.dstH);
    TImageBitmap image(s.srcW, s.srcH, pf24RGB);
    // Every byte is filled, including any row padding, so padding contents cannot hide a
    // difference.
    for (size_t b = 0; b < image.RowBytes() * s.srcH; ++b) image.Bits()[b] = uint8_t(next(256));
    const TImageBitmap expected = PlainFastLinear(image, s.dstW, s.dstH);
    // Every other size gets 12 spare bytes per BGRA row, so the stride passed differs from 4 *
    // srcW.
    const size_t bgraRow = size_t(s.srcW) * 4 + ((&s - sizes.data()) % 2 ? 12 : 0);
    std::vector<uint8_t> bgra(bgraRow * s.srcH);
    for (int y = 0; y < s.srcH; ++y)
      for (int x = 0; x < s.srcW; ++x) {
        std::copy_n(image.Row(y) + 3 * x, 3, &bgra[y * bgraRow + 4 * x]);
        // Random alpha; the colours must come out the same whatever it holds.
        bgra[y * bgraRow + 4 * x + 3] = uint8_t(next(256));
      }
    TImageBitmap fromBgra;
    ResampleBgraToImage(bgra.data(), s.srcW, s.srcH, fromBgra, s.dstW, s.dstH, bgraRow);
    ResampleBitmap(image, s.dstW, s.dstH, rfFastLinear);
    ASSERT_EQ(image.Width(), s.dstW);
    ASSERT_EQ(image.Height(), s.dstH);
    // At an unchanged size ResampleBitmap leaves the picture as it is, while the plain steps at
    // scale 1 would average neighbours.
    if (s.dstW == s.srcW && s.dstH == s.srcH) continue;
    ASSERT_TRUE(
        std::equal(image.Bits(), image.Bits() + image.RowBytes() * s.dstH, expected.Bits()));
    ASSERT_TRUE(std::equal(fromBgra.Bits(), fromBgra.Bits() + fromBgra.RowBytes() * s.dstH,
                           expected.Bits()))
        << "from BGRA";
  }
}

}  // namespace
}  // namespace clipmint
