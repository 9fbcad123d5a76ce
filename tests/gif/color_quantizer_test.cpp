/*
 * Tests TColorQuantizer, which fills a caller's palette array for a bitmap and then maps colours
 * to indices in it. The tests bear out this order of precedence: a pf8p bitmap keeps its own
 * palette, a grey frame gets an even ramp (even when it has few enough colours for an exact
 * palette), a frame with at most N colours gets them exactly, and any other frame goes to the
 * method that SelectMethod picks from the globals QuantizerMethod and QuantizerQuality.
 * QuantizerGlobals sets those globals for one scope and restores them afterwards. The network
 * (TNeuQuant) and the box splitter (TVarianceSplit) are also checked on their own, and fixed
 * fingerprints pin the whole output.
 */
#include "gif/color_quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "gif/neuquant.h"
#include "gif/variance_split.h"

namespace clipmint {
namespace {

struct TRgb {
  int r, g, b;
};

// Pixels are listed row by row; each is stored in the bitmap's byte order, blue, green, red, so
// that PixelColor and palette entries compare directly with Bgr().
TImageBitmap MakeImage(int width, int height, const std::vector<TRgb>& pixels) {
  TImageBitmap image(width, height, pf24RGB);
  for (int i = 0; i < width * height; ++i) {
    uint8_t* p = image.Row(i / width) + 3 * (i % width);
    p[0] = static_cast<uint8_t>(pixels[i].b);
    p[1] = static_cast<uint8_t>(pixels[i].g);
    p[2] = static_cast<uint8_t>(pixels[i].r);
  }
  return image;
}

// Takes red, green, blue in the order TRgb lists them and gives them to TBgr blue first.
TBgr Bgr(int r, int g, int b) {
  return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

// Gradients with a little deterministic noise: thousands of distinct colours, as in a video frame.
TImageBitmap NaturalFrame(int width, int height) {
  TImageBitmap image(width, height, pf24RGB);
  // The fixed seed means every call with the same size makes the same frame, so two quantizers can
  // be compared and fingerprints stay stable.
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    uint8_t* p = image.Row(y);
    for (int x = 0; x < width; ++x, p += 3) {
      seed = seed * 1103515245u + 12345u;
      // Noise lies in -8..8; it is added to two channels and subtracted from the third, so
      // neighbouring pixels differ in every channel.
      const int noise = static_cast<int>((seed >> 16) % 17) - 8;
      p[0] = static_cast<uint8_t>(std::clamp(255 * x / width + noise, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(255 * y / height + noise, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(255 * (x + y) / (width + height) - noise, 0, 255));
    }
  }
  return image;
}

// Sets the quantizer's globals for one test and restores them afterwards.
class QuantizerGlobals {
 public:
  // Saves the current globals before overwriting them; the destructor puts them back even when an
  // assertion ends the test early.
  QuantizerGlobals(int method, int quality) : method_(QuantizerMethod), quality_(QuantizerQuality) {
    QuantizerMethod = method;
    QuantizerQuality = quality;
  }
  ~QuantizerGlobals() {
    QuantizerMethod = method_;
    QuantizerQuality = quality_;
  }

 private:
  int method_, quality_;
};

// Indices come out in row-major order, the same order MakeImage takes its pixel list in, so
// expected vectors can be written to match that list.
std::vector<int32_t> MapAll(const TColorQuantizer& q, const TImageBitmap& image) {
  std::vector<int32_t> indices;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) indices.push_back(q.ColorIndex(image.PixelColor(x, y)));
  return indices;
}

TEST(ColorQuantizerTest, GreyFramesGetTheRamp) {
  TImageBitmap black(3, 2, pf24RGB);
  std::array<TBgr, 256> palette{};
  // The single black colour would fit an exact palette, yet the frame counts as grey and gets the
  // 4-step ramp 0, 64, 128, 192.
  TColorQuantizer q(black, 4, palette.data());
  EXPECT_TRUE(q.Grey());
  EXPECT_FALSE(q.HasMethodData());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(palette[i], Bgr(64 * i, 64 * i, 64 * i));
  // 200 * 4 / 256 = 3.125, which truncates to 3.
  EXPECT_EQ(q.ColorIndex(Bgr(200, 200, 200)), 3);
  EXPECT_EQ(q.ColorIndex(Bgr(0, 0, 0)), 0);

  // The ramp truncates 256 / N * i; mapping truncates value * N / 256.
  TImageBitmap grey = MakeImage(2, 1, {{10, 10, 10}, {250, 250, 250}});
  TColorQuantizer q3(grey, 3, palette.data());
  EXPECT_EQ(palette[1], Bgr(85, 85, 85));
  EXPECT_EQ(palette[2], Bgr(170, 170, 170));
  // 85 * 3 / 256 = 0.996 truncates to 0, while 86 * 3 / 256 = 1.008 gives 1, so the value 85 maps
  // one entry below the entry that holds it.
  EXPECT_EQ(q3.ColorIndex(Bgr(85, 85, 85)), 0);
  EXPECT_EQ(q3.ColorIndex(Bgr(86, 86, 86)), 1);
  EXPECT_EQ(q3.ColorIndex(Bgr(255, 255, 255)), 2);

  // With one entry the ramp is only black, and 255 * 1 / 256 truncates to 0.
  TColorQuantizer one(grey, 1, palette.data());
  EXPECT_EQ(palette[0], Bgr(0, 0, 0));
  EXPECT_EQ(one.ColorIndex(Bgr(255, 255, 255)), 0);
}

TEST(ColorQuantizerTest, Pf8pImagesKeepTheirPalette) {
  TImageBitmap image(2, 2, pf8p);
  // Entry i is (i, 255 - i, i / 2), so no two entries are equal until entry 7 is copied from entry
  // 3.
  for (int i = 0; i < 256; ++i) image.Palette()[i] = Bgr(i, 255 - i, i / 2);
  image.Palette()[7] = image.Palette()[3];
  std::array<TBgr, 256> palette{};
  TColorQuantizer q(image, 16, palette.data());
  // Only the first N entries are copied; the rest of the caller's array keeps its zeros.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(palette[i], image.Palette()[i]);
  EXPECT_EQ(palette[16], TBgr{});
  EXPECT_EQ(q.ColorIndex(image.Palette()[7]), 3);  // the first equal entry
  // The lookup searches all 256 entries of the image's palette, not just the N copied, and returns
  // 256 when nothing matches.
  EXPECT_EQ(q.ColorIndex(Bgr(1, 1, 1)), 256);      // none: the palette's size

  // A grey pf8p palette is still copied, and lookups search it rather than the ramp.
  for (int i = 0; i < 256; ++i) image.Palette()[i] = Bgr(255 - i, 255 - i, 255 - i);
  // Every entry is grey, yet the pf8p rule wins: entry 1 is 254, where a ramp would have given 64.
  TColorQuantizer grey(image, 4, palette.data());
  EXPECT_EQ(palette[1], Bgr(254, 254, 254));
  EXPECT_EQ(grey.ColorIndex(Bgr(254, 254, 254)), 1);
}

TEST(ColorQuantizerTest, ExactPaletteKeepsOrderOfFirstAppearance) {
  // Four distinct colours in six pixels: (9,0,0) and (0,9,0) each appear twice, so they keep the
  // places of their first appearance.
  const std::vector<TRgb> pixels = {{9, 0, 0}, {0, 9, 0}, {9, 0, 0},
                                    {0, 0, 9}, {1, 2, 3}, {0, 9, 0}};
  TImageBitmap image = MakeImage(3, 2, pixels);
  std::array<TBgr, 256> palette{};
  TColorQuantizer q(image, 4, palette.data());
  ASSERT_TRUE(q.Exact());
  EXPECT_FALSE(q.HasMethodData());
  const std::vector<TBgr> expected = {Bgr(9, 0, 0), Bgr(0, 9, 0), Bgr(0, 0, 9), Bgr(1, 2, 3)};
  EXPECT_EQ(q.ExactColors(), expected);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(palette[i], expected[i]);
  EXPECT_EQ(MapAll(q, image), (std::vector<int32_t>{0, 1, 0, 2, 3, 1}));
  // An exact palette answers -1 for any colour not in the image rather than picking a nearest
  // entry.
  EXPECT_EQ(q.ColorIndex(Bgr(9, 9, 9)), -1);
  EXPECT_EQ(q.ColorIndex(Bgr(0, 0, 0)), -1);

  // One colour more than N falls to the selected method.
  TColorQuantizer three(image, 3, palette.data());
  // Four colours and N = 3 leave no exact palette, so the selected method builds its data.
  EXPECT_FALSE(three.Exact());
  EXPECT_TRUE(three.HasMethodData());
}

TEST(ColorQuantizerTest, ExactPaletteOfAFullTable) {
  std::vector<TRgb> pixels;
  // 37 is odd, so (i * 37) % 256 runs through all 256 red values in each block of 256 pixels;
  // green is 1 just where red is 0, so the image holds exactly 256 distinct colours, each repeated
  // four times.
  for (int i = 0; i < 256 * 4; ++i) pixels.push_back({(i * 37) % 256, i % 256 == 0 ? 1 : 0, 7});
  TImageBitmap image = MakeImage(64, 16, pixels);
  std::array<TBgr, 256> palette{};
  TColorQuantizer q(image, 256, palette.data());
  ASSERT_TRUE(q.Exact());
  ASSERT_EQ(q.ExactColors().size(), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(q.ColorIndex(palette[i]), i);
    // First appearance order means entry i is pixel i's colour.
    EXPECT_EQ(palette[i].r, (i * 37) % 256);
  }
}

TEST(ColorQuantizerTest, MethodSelection) {
  struct Case {
    int method, colors, expected;
  };
  // Method -1 chooses by colour count: below 128 colours the variance split (1), from 128 up the
  // network (0). Method 1 forces the split at any count, and every other value tried here (0, 2,
  // -7) gives the network.
  const Case cases[] = {{-1, 2, 1},   {-1, 64, 1}, {-1, 127, 1}, {-1, 128, 0}, {-1, 255, 0},
                        {-1, 256, 0}, {1, 256, 1}, {0, 4, 0},    {2, 4, 0},    {-7, 4, 0}};
  for (const Case& c : cases) {
    QuantizerGlobals globals(c.method, -1);
    EXPECT_EQ(TColorQuantizer::SelectMethod(c.colors), c.expected)
        << "method " << c.method << " colours " << c.colors;
  }
  QuantizerGlobals globals(-1, -1);
  TImageBitmap frame = NaturalFrame(40, 30);
  std::array<TBgr, 256> palette{};
  EXPECT_EQ(TColorQuantizer(frame, 127, palette.data()).Method(), 1);
  EXPECT_EQ(TColorQuantizer(frame, 128, palette.data()).Method(), 0);
}

TEST(ColorQuantizerTest, NeuralNetworkSampleFactor) {
  struct Case {
    int64_t pixels;
    int quality, expected;
  };
  // Quality -1 picks the factor from the pixel count: up to 1999 pixels every pixel is sampled,
  // 2000 gives a step of 2, and the step reaches its cap of 30 at 315077 pixels and stays there up
  // to a 65535 by 65535 frame. A given quality overrides the count, 100 giving 1 and 0 giving 30,
  // and values beyond 0..100 act as the nearest end.
  const Case cases[] = {{1, -1, 1},           {1600, -1, 1},    {1999, -1, 1},    {2000, -1, 2},
                        {76800, -1, 9},       {307200, -1, 29}, {315076, -1, 29}, {315077, -1, 30},
                        {4294836225, -1, 30}, {76800, 100, 1},  {76800, 0, 30},   {76800, 50, 15},
                        {76800, 99, 1},       {76800, 1, 29},   {76800, 250, 1},  {76800, -50, 30}};
  for (const Case& c : cases)
    EXPECT_EQ(NeuQuantSampleFactor(c.pixels, c.quality), c.expected)
        << c.pixels << " pixels, quality " << c.quality;
}

TEST(ColorQuantizerTest, VarianceSplitOfEightPixels) {
  const TImageBitmap image = MakeImage(8, 1,
                                       {{255, 0, 0},
                                        {240, 0, 0},
                                        {255, 16, 0},
                                        {0, 0, 255},
                                        {0, 0, 240},
                                        {0, 16, 255},
                                        {255, 255, 255},
                                        {0, 0, 0}});
  std::array<TBgr, 256> palette{};

  // The first cut: red and blue tie at 265.40625 (green gives more) and red wins the tie.
  TVarianceSplit two(image, 2, palette.data());
  // The score of the single box holding all eight pixels, before any cut.
  EXPECT_DOUBLE_EQ(two.InitialScore(), 574.953125);
  ASSERT_EQ(two.Boxes().size(), 2u);
  // Box bounds are in 8-level cells: the first box keeps red cell 0 (the three blues and black),
  // and the second starts at red cell 30, since the lowest red of the reds and white is 240 and
  // 240 / 8 = 30.
  EXPECT_EQ(two.Boxes()[0].lo, (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(two.Boxes()[0].hi, (std::array<int, 3>{1, 3, 32}));
  EXPECT_EQ(two.Boxes()[1].lo, (std::array<int, 3>{30, 0, 0}));
  EXPECT_DOUBLE_EQ(two.Boxes()[0].score + two.Boxes()[1].score, 265.40625);

  QuantizerGlobals globals(-1, -1);
  // The marker shows which entries the four boxes write; entry 4 is outside them.
  palette.fill(Bgr(1, 2, 3));
  TColorQuantizer q(image, 4, palette.data());
  ASSERT_TRUE(q.HasMethodData());
  EXPECT_EQ(q.Method(), 1);
  // Entries are cell-grid points, so white shows as 248 rather than 255 and each red maps to (248,
  // 8, 0).
  EXPECT_EQ(palette[0], Bgr(0, 0, 0));
  EXPECT_EQ(palette[1], Bgr(248, 8, 0));
  EXPECT_EQ(palette[2], Bgr(248, 248, 248));
  EXPECT_EQ(palette[3], Bgr(0, 8, 248));
  EXPECT_EQ(palette[4], Bgr(1, 2, 3));  // entries beyond the boxes are left alone
  EXPECT_EQ(MapAll(q, image), (std::vector<int32_t>{1, 1, 1, 3, 3, 3, 2, 0}));
}

TEST(ColorQuantizerTest, VarianceSplitPaletteIsOnTheCellGrid) {
  QuantizerGlobals globals(-1, -1);
  TImageBitmap frame = NaturalFrame(64, 48);
  // Filling the top 12 rows with 255 puts pure white in the frame, so it is certain the top of the
  // grid is tested.
  for (int y = 0; y < 12; ++y) std::fill_n(frame.Row(y), frame.RowBytes(), 255);
  std::array<TBgr, 256> palette{};
  TColorQuantizer q(frame, 64, palette.data());
  ASSERT_EQ(q.Method(), 1);
  // All 256 entries are checked; those past the 64 written stay zero, which also lies on the grid.
  for (const TBgr& c : palette) {
    EXPECT_EQ(c.r % 8 + c.g % 8 + c.b % 8, 0);
    EXPECT_LE(std::max({c.r, c.g, c.b}), 248);
  }
  const auto indices = MapAll(q, frame);
  for (int32_t i : indices) ASSERT_TRUE(i >= 0 && i < 64);
  EXPECT_EQ(palette[q.ColorIndex(Bgr(255, 255, 255))], Bgr(248, 248, 248));
}

TEST(ColorQuantizerTest, VarianceSplitOfOneCellGivesOneEntry) {
  // More colours than N, all inside cell (1, 2, 3): nothing to split.
  std::vector<TRgb> pixels;
  // Red 8..15, green 16..23 and blue 24..27 all fall in cell (1, 2, 3); eight distinct colours
  // exceed N = 4, so the forced split still runs.
  for (int i = 0; i < 8; ++i) pixels.push_back({8 + i, 16 + i, 24 + i % 4});
  TImageBitmap image = MakeImage(4, 2, pixels);
  QuantizerGlobals globals(1, -1);
  std::array<TBgr, 256> palette{};
  TColorQuantizer q(image, 4, palette.data());
  EXPECT_EQ(palette[0], Bgr(8, 16, 24));
  EXPECT_EQ(MapAll(q, image), std::vector<int32_t>(8, 0));
  TVarianceSplit split(image, 4, palette.data());
  // With a single occupied cell the starting score is 0 and no cut is made, so only entry 0 is
  // written, at the cell's lowest corner.
  EXPECT_EQ(split.InitialScore(), 0.0);
  EXPECT_EQ(split.Boxes().size(), 1u);
}

TEST(ColorQuantizerTest, NeuralNetworkFillsEveryEntryAndMapsIntoIt) {
  const TImageBitmap frame = NaturalFrame(80, 60);
  for (int colors : {256, 255}) {
    QuantizerGlobals globals(-1, -1);
    std::array<TBgr, 256> palette{};
    // Any entry left unwritten would keep the marker (1, 2, 3); both 256 and 255 colours select
    // the network under method -1.
    palette.fill(Bgr(1, 2, 3));
    TColorQuantizer q(frame, colors, palette.data());
    ASSERT_EQ(q.Method(), 0);
    // The trained network spans the frame's colours, so no entry keeps the marker.
    EXPECT_EQ(std::count(palette.begin(), palette.begin() + colors, Bgr(1, 2, 3)), 0);
    for (int32_t i : MapAll(q, frame)) ASSERT_TRUE(i >= 0 && i < colors);
  }
}

// The lookup tables must reproduce the network search exactly, ties included: small networks on
// few colours end up with many equal neurons. Answers also come from memory (a repeat, a colour
// seen earlier, black and its neighbour, which start in the memory's empty slots) and a run of
// pixels.
TEST(ColorQuantizerTest, NeuralNetworkLookupAnswersLikeTheSearch) {
  struct Case {
    TImageBitmap image;
    int colors;
  };
  const Case cases[] = {{NaturalFrame(64, 48), 256},
                        {NaturalFrame(30, 20), 17},
                        {MakeImage(3, 1, {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}}), 16},
                        {MakeImage(2, 1, {{0, 0, 0}, {255, 255, 255}}), 2}};
  for (const Case& c : cases) {
    std::array<TBgr, 256> palette{};
    // Search takes blue, green, red as separate values, while ColorIndex takes a TBgr; the test
    // asks both for every colour.
    const TNeuQuant net(c.image, c.colors, 1, palette.data());
    std::vector<uint8_t> pixels;
    auto expect = [&](int r, int g, int b) {
      ASSERT_EQ(net.ColorIndex(Bgr(r, g, b)), net.Search(b, g, r))
          << c.colors << " colours at " << r << "," << g << "," << b;
      pixels.insert(pixels.end(),
                    {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
    };
    // The first pass fills the lookup's memory and the second is answered from it; each grid
    // colour is also asked twice in a row so that repeats are covered.
    for (int pass = 0; pass < 2; ++pass) {
      expect(0, 0, 1);
      expect(0, 0, 0);
      for (int r = 0; r < 256; r += 7)
        for (int g = 0; g < 256; g += 3)
          for (int b = 0; b < 256; b += 13) {
            expect(r, g, b);
            expect(r, g, b);
          }
    }
    // Red in steps of 7 (37 values), green in steps of 3 (86) and blue in steps of 13 (20) make
    // 63640 colours; doubled and with the two extra colours that is 127282 per pass, 254564 pixels
    // for MapPixels.
    const int count = static_cast<int>(pixels.size() / 3);
    std::vector<uint8_t> mapped(static_cast<size_t>(count));
    net.MapPixels(pixels.data(), count, mapped.data());
    for (int i = 0; i < count; ++i) {
      const uint8_t* p = &pixels[3 * static_cast<size_t>(i)];
      ASSERT_EQ(mapped[i], net.Search(p[0], p[1], p[2])) << c.colors << " colours, pixel " << i;
    }
  }
}

// Tiny pictures with more colours than N reach the method with 1 to 3 pixels, fewer than the
// network's stride; nothing may read outside the picture and every index must exist.
TEST(ColorQuantizerTest, TinyImagesUnderEveryMethod) {
  const std::vector<TRgb> colors = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // Quality 100 makes the network sample every pixel, as the sample-factor table shows.
  for (int method : {0, 1}) {
    for (int pixels = 2; pixels <= 4; ++pixels) {
      // N stays below the pixel count, and each pixel has its own colour, so no exact palette is
      // possible and the method must run on 2 to 4 pixels.
      for (int n = 1; n < pixels; ++n) {
        QuantizerGlobals globals(method, 100);
        const TImageBitmap image =
            MakeImage(pixels, 1, std::vector<TRgb>(colors.begin(), colors.begin() + pixels));
        std::array<TBgr, 256> palette{};
        TColorQuantizer q(image, n, palette.data());
        ASSERT_TRUE(q.HasMethodData());
        for (int32_t i : MapAll(q, image))
          EXPECT_TRUE(i >= 0 && i < n) << "method " << method << " n " << n << " got " << i;
        EXPECT_TRUE(q.ColorIndex(Bgr(12, 200, 99)) >= 0 && q.ColorIndex(Bgr(12, 200, 99)) < n);
      }
    }
  }
  // A single pixel is always an exact palette.
  const TImageBitmap one = MakeImage(1, 1, {{1, 2, 3}});
  std::array<TBgr, 256> palette{};
  TColorQuantizer q(one, 1, palette.data());
  EXPECT_TRUE(q.Exact());
  EXPECT_EQ(palette[0], Bgr(1, 2, 3));
}

TEST(ColorQuantizerTest, ColourCountOutsideTheTableIsRefused) {
  const TImageBitmap image = MakeImage(1, 1, {{1, 2, 3}});
  std::array<TBgr, 256> palette{};
  // N must lie in 1..256; 0 and 257 throw before any palette entry is written.
  EXPECT_THROW(TColorQuantizer(image, 0, palette.data()), std::invalid_argument);
  EXPECT_THROW(TColorQuantizer(image, 257, palette.data()), std::invalid_argument);
}

uint64_t Fingerprint(const std::array<TBgr, 256>& palette, const std::vector<int32_t>& indices) {
  // The 64-bit FNV offset basis and prime, here mixing whole 32-bit values rather than single
  // bytes.
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](uint32_t v) { h = (h ^ v) * 1099511628211ull; };
  // All 256 entries go in, unwritten ones included, each packed as red, green, blue in one word;
  // changing this packing or order changes every expected fingerprint.
  for (const TBgr& c : palette) add(c.r << 16 | c.g << 8 | c.b);
  for (int32_t i : indices) add(static_cast<uint32_t>(i));
  return h;
}

// The same frame always gives the same bytes, across quantizers and across builds: the figures
// were cross-checked against an independent model of both algorithms.
TEST(ColorQuantizerTest, OutputIsDeterministic) {
  struct Case {
    int method, colors, quality;
    uint64_t fingerprint;
  };
  // Quality 40 in the second case changes the network's sample step, so that path is pinned as
  // well.
  const Case cases[] = {{0, 256, -1, 0xe7423fb9e4dd49b0},
                        {0, 255, 40, 0xbf61776671e2ec34},
                        {1, 64, -1, 0x77250c0be012a90b},
                        {1, 16, -1, 0xa5367ce2fc6081a2}};
  const TImageBitmap frame = NaturalFrame(160, 120);
  for (const Case& c : cases) {
    QuantizerGlobals globals(c.method, c.quality);
    std::array<TBgr, 256> first{}, second{};
    TColorQuantizer a(frame, c.colors, first.data());
    TColorQuantizer b(frame, c.colors, second.data());
    const auto indices = MapAll(a, frame);
    EXPECT_EQ(first, second);
    EXPECT_EQ(indices, MapAll(b, frame));
    // On a mismatch the actual fingerprint is printed in hex for comparison with the expected
    // figure.
    EXPECT_EQ(Fingerprint(first, indices), c.fingerprint)
        << "method " << c.method << " colours " << c.colors << ": 0x" << std::hex
        << Fingerprint(first, indices);
  }
}

}  // namespace
}  // namespace clipmint
