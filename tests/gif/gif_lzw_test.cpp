#include "gif/gif_lzw.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace clipmint {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compress(int w, int h, int bits, const Bytes& indices, bool interlaced = false) {
  std::ostringstream out;
  GifLzwCompress(out, w, h, bits, indices.data(), interlaced);
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

// Indices with runs and repeats, like a quantized picture, or plain noise.
Bytes MakeIndices(int w, int h, int bits, unsigned seed, bool noisy) {
  std::mt19937 rng(seed);
  const int colours = 1 << bits;
  Bytes v(static_cast<size_t>(w) * h);
  int run = 0, value = 0;
  for (auto& b : v) {
    if (noisy) {
      b = static_cast<uint8_t>(rng() % colours);
      continue;
    }
    if (run-- <= 0) {
      value = static_cast<int>(rng() % colours);
      run = static_cast<int>(rng() % 12);
    }
    b = static_cast<uint8_t>(value);
  }
  return v;
}

// Wraps one frame's image data into a minimal GIF so that giflib can decode it.
Bytes WrapInGif(int w, int h, int bits, bool interlaced, const Bytes& data) {
  Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
  auto u16 = [&](int v) {
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
  };
  u16(w);
  u16(h);
  f.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));
  f.push_back(0);
  f.push_back(0);
  for (int i = 0; i < (1 << bits); ++i)
    for (int c = 0; c < 3; ++c) f.push_back(static_cast<uint8_t>(i));
  f.push_back(0x2C);
  u16(0);
  u16(0);
  u16(w);
  u16(h);
  f.push_back(interlaced ? 0x40 : 0);
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x3B);
  return f;
}

// The codes of a compressed stream with the width each was read at, following the usual
// decoder's width rule; used to check where clear codes and width changes fall.
struct Code {
  int code, width;
};
std::vector<Code> TraceCodes(const Bytes& data, std::vector<int>* blockSizes) {
  const int codeSize = data[0];
  Bytes payload;
  size_t p = 1;
  while (p < data.size() && data[p] != 0) {
    const int len = data[p];
    blockSizes->push_back(len);
    payload.insert(payload.end(), data.begin() + p + 1, data.begin() + p + 1 + len);
    p += 1 + len;
  }
  EXPECT_EQ(p + 1, data.size()) << "terminator must be the last byte";
  const int clear = 1 << codeSize, end = clear + 1;
  int width = codeSize + 1, next = clear + 2;
  bool first = true;
  std::vector<Code> codes;
  uint64_t acc = 0;
  int accBits = 0;
  size_t q = 0;
  for (;;) {
    while (accBits < width && q < payload.size()) {
      acc |= static_cast<uint64_t>(payload[q++]) << accBits;
      accBits += 8;
    }
    if (accBits < width) break;
    const int code = static_cast<int>(acc & ((1u << width) - 1));
    acc >>= width;
    accBits -= width;
    codes.push_back({code, width});
    if (code == end) break;
    if (code == clear) {
      width = codeSize + 1;
      next = clear + 2;
      first = true;
      continue;
    }
    if (!first && next < 4096 && ++next == (1 << width) && width < 12) ++width;
    first = false;
  }
  return codes;
}

TEST(GifLzw, WorkedExamplesAreExact) {
  struct Case {
    int w, h, bits;
    Bytes indices, expected;
  };
  const Case cases[] = {
      {2, 2, 2, {0, 1, 2, 0}, {0x02, 0x03, 0x44, 0x04, 0x05, 0x00}},
      {2, 2, 2, {0, 0, 1, 2}, {0x02, 0x03, 0x04, 0x22, 0x05, 0x00}},
      {4, 1, 2, {0, 0, 1, 1}, {0x02, 0x03, 0x04, 0x12, 0x05, 0x00}},
      // 1 bit per pixel still codes with code size 2: clear 4, pixel, end 5, all 3 bits.
      {1, 1, 1, {0}, {0x02, 0x02, 0x44, 0x01, 0x00}},
      // 8 bits: clear 256, pixel 7 and end 257 at 9 bits each.
      {1, 1, 8, {7}, {0x08, 0x04, 0x00, 0x0F, 0x04, 0x04, 0x00}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Compress(c.w, c.h, c.bits, c.indices), c.expected) << c.w << "x" << c.h;
}

TEST(GifLzw, InterlacedFramesCodeRowsInPassOrder) {
  struct Case {
    int height;
    Bytes codedOrder;
  };
  const Case cases[] = {
      {2, {0, 1}},
      {3, {0, 2, 1}},
      {4, {0, 2, 1, 3}},
      {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
  };
  for (const Case& c : cases) {
    Bytes rows(c.height);
    for (int y = 0; y < c.height; ++y) rows[y] = static_cast<uint8_t>(y);
    const Bytes data = Compress(1, c.height, 4, rows, /*interlaced=*/true);
    // Reading it back as a progressive frame shows the order the rows were coded in.
    std::istringstream in(std::string(data.begin(), data.end()));
    Bytes coded(c.height);
    ASSERT_TRUE(GifLzwDecompress(in, 1, c.height, coded.data(), false));
    EXPECT_EQ(coded, c.codedOrder) << "height " << c.height;
  }
}

TEST(GifLzw, ClearsAtFullTableAndPacksFullSubBlocks) {
  const int w = 320, h = 240;
  const Bytes indices = MakeIndices(w, h, 8, 7, /*noisy=*/true);
  const Bytes data = Compress(w, h, 8, indices);
  std::vector<int> blocks;
  const std::vector<Code> codes = TraceCodes(data, &blocks);

  ASSERT_GT(blocks.size(), 2u);
  for (size_t i = 0; i + 1 < blocks.size(); ++i) ASSERT_EQ(blocks[i], 254) << "block " << i;
  EXPECT_GE(blocks.back(), 1);
  EXPECT_LE(blocks.back(), 254);

  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front().code, 256);
  EXPECT_EQ(codes.back().code, 257);
  int clears = 0;
  size_t lastClear = 0;
  for (size_t i = 1; i < codes.size(); ++i) {
    EXPECT_LE(codes[i].width, 12);
    if (codes[i].code != 256) continue;
    ++clears;
    // 4096 - 258 entries were added, by the 3839 codes since the last clear but one.
    EXPECT_EQ(i - lastClear - 1, 3839u) << "clear at code " << i;
    EXPECT_EQ(codes[i - 1].width, 12);
    EXPECT_EQ(codes[i].width, 12);
    ASSERT_LT(i + 1, codes.size());
    EXPECT_EQ(codes[i + 1].width, 9);
    lastClear = i;
  }
  EXPECT_GE(clears, 3);
}

TEST(GifLzw, RoundTripsThroughGiflibAndOurDecoder) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {3, 5}, {17, 9}, {257, 3}, {200, 150}};
  clipmint::test::TempDir dir;
  unsigned seed = 1;
  for (int bits = 1; bits <= 8; ++bits) {
    for (const Size s : sizes) {
      for (bool interlaced : {false, true}) {
        for (bool noisy : {false, true}) {
          const Bytes indices = MakeIndices(s.w, s.h, bits, seed++, noisy);
          const Bytes data = Compress(s.w, s.h, bits, indices, interlaced);
          SCOPED_TRACE(::testing::Message()
                       << bits << " bits " << s.w << "x" << s.h << (interlaced ? " interlaced" : "")
                       << (noisy ? " noisy" : ""));
          const auto path = dir / "frame.gif";
          clipmint::test::WriteFileBytes(path, WrapInGif(s.w, s.h, bits, interlaced, data));
          std::string error;
          const auto gif = clipmint::test::ReadGifWithGiflib(path, &error);
          ASSERT_TRUE(gif) << error;
          ASSERT_EQ(gif->frames.size(), 1u);
          EXPECT_EQ(gif->frames[0].indices, indices);

          std::istringstream in(std::string(data.begin(), data.end()));
          Bytes back(indices.size());
          EXPECT_TRUE(GifLzwDecompress(in, s.w, s.h, back.data(), interlaced));
          EXPECT_EQ(back, indices);
          EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "decoder stops after the data";
        }
      }
    }
  }
}

// giflib's encoder clears at other points and writes 255-byte blocks; our reader must follow.
TEST(GifLzw, DecodesDataFromAnotherEncoder) {
  const int w = 300, h = 200;
  for (int bits : {2, 5, 8}) {
    const Bytes indices = MakeIndices(w, h, bits, 40u + bits, bits == 8);
    Bytes file;
    auto sink = [](GifFileType* gif, const GifByteType* buf, int len) {
      auto* out = static_cast<Bytes*>(gif->UserData);
      out->insert(out->end(), buf, buf + len);
      return len;
    };
    int err = 0;
    GifFileType* gif = EGifOpen(&file, sink, &err);
    ASSERT_NE(gif, nullptr);
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    ASSERT_EQ(EGifPutScreenDesc(gif, w, h, bits, 0, map), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr), GIF_OK);
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(EGifPutLine(gif, const_cast<GifPixelType*>(&indices[y * w]), w), GIF_OK);
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);

    const size_t dataStart = 13 + 3 * (1u << bits) + 10;
    std::istringstream in(std::string(file.begin() + dataStart, file.end()));
    Bytes back(indices.size());
    EXPECT_TRUE(GifLzwDecompress(in, w, h, back.data(), false)) << bits;
    EXPECT_EQ(back, indices) << bits;
    EXPECT_EQ(in.get(), 0x3B) << "positioned on the trailer";
  }
}

TEST(GifLzw, DecoderReportsDamagedData) {
  const Bytes indices = MakeIndices(40, 30, 6, 3, false);
  const Bytes good = Compress(40, 30, 6, indices);
  Bytes out(indices.size());

  for (size_t cut = 0; cut + 1 < good.size(); ++cut) {
    std::istringstream in(std::string(good.begin(), good.begin() + cut));
    EXPECT_FALSE(GifLzwDecompress(in, 40, 30, out.data(), false)) << "cut at " << cut;
  }
  // A code beyond the next free table entry, and a code size no GIF uses.
  const Bytes badCode = {0x02, 0x01, 0x3F, 0x00};  // starts with code 7, which no table holds yet
  const Bytes badSize = {0x0C, 0x01, 0x00, 0x00};
  for (const Bytes& b : {badCode, badSize}) {
    std::istringstream in(std::string(b.begin(), b.end()));
    EXPECT_FALSE(GifLzwDecompress(in, 40, 30, out.data(), false));
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
  }
}

// A grey ramp of 2^bits steps, 8 levels apart: neighbouring indices are close in colour.
std::vector<uint8_t> GreyRamp(int bits) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < (1 << bits); ++i)
    for (int c = 0; c < 3; ++c) rgb.push_back(static_cast<uint8_t>(std::min(255, 8 * i)));
  return rgb;
}

// A horizontal ramp dithered by one step either way (busy), a flat square, and a square of the
// transparent index: what lossy coding must find its way through.
Bytes DitheredPicture(int w, int h, int colours, int transparent) {
  std::mt19937 rng(5);
  Bytes v(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int i = std::clamp(x * (colours - 2) / w + static_cast<int>(rng() % 3) - 1, 0, colours - 2);
      if (x < w / 4 && y < h / 4) i = 3;
      if (x >= 3 * w / 4 && y >= 3 * h / 4) i = transparent;
      v[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(i);
    }
  return v;
}

Bytes CompressLossy(int w, int h, int bits, Bytes& indices, bool interlaced,
                    const TGifLossy& lossy) {
  std::ostringstream out;
  GifLzwCompressLossy(out, w, h, bits, indices.data(), interlaced, lossy);
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

// Level 0, or no palette to measure colours by, codes exactly: the bytes of the exact coder.
TEST(GifLzwLossy, WithoutALevelOrPaletteTheBytesAreExact) {
  const std::vector<uint8_t> ramp = GreyRamp(8);
  for (bool interlaced : {false, true})
    for (const TGifLossy& lossy :
         {TGifLossy{0, ramp.data(), 256, -1}, TGifLossy{60, nullptr, 256, -1},
          TGifLossy{60, ramp.data(), 1, -1}}) {
      Bytes indices = MakeIndices(120, 80, 8, 9, /*noisy=*/true);
      const Bytes before = indices;
      EXPECT_EQ(CompressLossy(120, 80, 8, indices, interlaced, lossy),
                Compress(120, 80, 8, before, interlaced));
      EXPECT_EQ(indices, before);
    }
}

// giflib and our reader show exactly the pixels the coder wrote back; those stay within the
// level's colour distance, flat areas and transparent pixels stay exact, and the data shrinks.
TEST(GifLzwLossy, DecodersShowTheWrittenPixelsWithinTheLevelsDistance) {
  const int w = 160, h = 96, bits = 5, colours = 1 << bits, transparent = colours - 1;
  const std::vector<uint8_t> ramp = GreyRamp(bits);
  const Bytes original = DitheredPicture(w, h, colours, transparent);
  const size_t exactSize = Compress(w, h, bits, original).size();
  clipmint::test::TempDir dir;
  for (int level : {20, 60, 100})
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "level " << level << (interlaced ? " interlaced" : ""));
      Bytes shown = original;
      const Bytes data =
          CompressLossy(w, h, bits, shown, interlaced, {level, ramp.data(), colours, transparent});
      if (level >= 60) {
        EXPECT_LT(data.size(), exactSize * 9 / 10);
      }

      const auto path = dir / "lossy.gif";
      clipmint::test::WriteFileBytes(path, WrapInGif(w, h, bits, interlaced, data));
      const auto gif = clipmint::test::ReadGifWithGiflib(path);
      ASSERT_TRUE(gif);
      EXPECT_EQ(gif->frames[0].indices, shown);
      std::istringstream in(std::string(data.begin(), data.end()));
      Bytes back(shown.size());
      EXPECT_TRUE(GifLzwDecompress(in, w, h, back.data(), interlaced));
      EXPECT_EQ(back, shown);

      // Grey: the weighted distance is the level difference itself.
      const double allowed = level * 0.4;
      int changed = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const size_t i = static_cast<size_t>(y) * w + x;
          if (shown[i] == original[i]) continue;
          ++changed;
          ASSERT_NE(original[i], transparent);
          ASSERT_NE(shown[i], transparent);
          ASSERT_LE(std::abs(ramp[3 * shown[i]] - ramp[3 * original[i]]), allowed);
          const bool flat = (x == 0 || original[i - 1] == original[i]) &&
                            (x == w - 1 || original[i + 1] == original[i]) &&
                            (y == 0 || original[i - w] == original[i]) &&
                            (y == h - 1 || original[i + w] == original[i]);
          ASSERT_FALSE(flat) << x << "," << y;
        }
      EXPECT_GT(changed, 0);
    }
}

}  // namespace
}  // namespace clipmint
