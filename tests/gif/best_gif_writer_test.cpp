#include "gif/best_gif_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "support/gif_composite.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using test::CompositeGif;
using test::GifFile;
using test::ShownPicture;
using test::TempDir;

constexpr int kW = 96, kH = 72;

// A still gradient with a square that moves and changes colour from picture to picture; with
// `padding` the left and right 8 columns are transparent, as a Fit export pads them.
TImageBitmap Picture(int k, bool padding = false) {
  TImageBitmap image(kW, kH, pf24RGB);
  if (padding) image.CreateAlpha(255);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = image.Row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(40 + 2 * x);
      p[1] = static_cast<uint8_t>(30 + 3 * y);
      p[2] = static_cast<uint8_t>(128 + 100 * std::sin((x + y) / 15.0));
      const bool square = x >= 6 + 5 * k && x < 20 + 5 * k && y >= 10 + 3 * k && y < 24 + 3 * k;
      if (square) {
        p[0] = static_cast<uint8_t>(30 * k);
        p[1] = 220;
        p[2] = static_cast<uint8_t>(250 - 20 * k);
      }
      if (padding && (x < 8 || x >= kW - 8)) image.AlphaRow(y)[x] = 0;
    }
  return image;
}

GifFile Read(const fs::path& path) {
  std::string error;
  const auto gif = test::ReadGifWithGiflib(path, &error);
  EXPECT_TRUE(gif) << error;
  return gif.value_or(GifFile{});
}

// Root mean square difference over the opaque pixels of the picture; the others must be
// transparent in what is shown.
double Rmse(const ShownPicture& shown, const TImageBitmap& picture) {
  double sum = 0;
  size_t n = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const uint8_t* s = &shown.rgba[4 * (static_cast<size_t>(y) * shown.width + x)];
      if (picture.Alpha(x, y) < 128) {
        EXPECT_EQ(s[3], 0) << x << "," << y;
        continue;
      }
      EXPECT_EQ(s[3], 255) << x << "," << y;
      const uint8_t* p = picture.Row(y) + 3 * x;
      for (int c = 0; c < 3; ++c) {
        const double d = s[c] - p[2 - c];
        sum += d * d;
      }
      n += 3;
    }
  return std::sqrt(sum / static_cast<double>(n));
}

// Every frame, put together by a decoder, shows its picture within the quantizer's error: the
// first frame's error, plus the drift an unchanged pixel may keep. Later frames are cropped to
// what changed and leave the rest to the frame below.
TEST(BestGifWriter, FramesCompositeToTheirPictures) {
  for (const bool padding : {false, true}) {
    SCOPED_TRACE(padding ? "padded" : "full");
    TempDir dir;
    const fs::path file = dir / "a.gif";
    TBestGifWriter writer;
    const int kFrames = 8;
    for (int k = 0; k < kFrames; ++k) writer.WriteFrame(file, Picture(k, padding), 8, 4, k);
    EXPECT_EQ(writer.FrameCount(), kFrames);

    const GifFile gif = Read(file);
    ASSERT_EQ(gif.frames.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(gif.screenWidth, kW);
    EXPECT_EQ(gif.screenHeight, kH);
    EXPECT_EQ(gif.loopExtensions, 1);
    EXPECT_EQ(gif.loopCount, 0);
    const std::vector<ShownPicture> shown = CompositeGif(gif);
    const double first = Rmse(shown[0], Picture(0, padding));
    EXPECT_LT(first, 8.0);  // dithered: noisier than the nearest colours, truer on average
    for (int k = 0; k < kFrames; ++k) {
      SCOPED_TRACE(k);
      const test::GifFrameInfo& f = gif.frames[k];
      EXPECT_EQ(f.delay, 4);
      EXPECT_EQ(f.disposal, 1);
      EXPECT_LE(Rmse(shown[k], Picture(k, padding)), first + 2.0);
      if (k == 0) continue;
      // The square moved: the frame covers its old and new places, not the whole picture.
      EXPECT_LT(f.width * f.height, kW * kH / 2);
      EXPECT_GE(f.transparentIndex, 0);
    }
  }
}

// The colour count caps every palette, global and local; an unchanged picture costs one
// transparent pixel; a single frame has no loop extension.
TEST(BestGifWriter, PalettesAndUnchangedFrames) {
  for (const int bits : {2, 4, 8}) {
    SCOPED_TRACE(bits);
    TempDir dir;
    const fs::path file = dir / "a.gif";
    TBestGifWriter writer;
    writer.WriteFrame(file, Picture(0), bits, 10, 0);
    EXPECT_EQ(Read(file).loopExtensions, 0);
    writer.WriteFrame(file, Picture(0), bits, 10, 1);
    EXPECT_TRUE(writer.LastFrameUsedGlobalPalette());
    writer.WriteFrame(file, Picture(3), bits, 10, 2);

    const GifFile gif = Read(file);
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_LE(gif.globalPalette.size(), 1u << bits);
    for (const test::GifFrameInfo& f : gif.frames) {
      EXPECT_LE(f.localPalette.size(), 1u << bits);
      for (const uint8_t index : f.indices) ASSERT_LT(index, f.Palette(gif).size());
    }
    const test::GifFrameInfo& same = gif.frames[1];
    EXPECT_EQ(same.width * same.height, 1);
    EXPECT_EQ(same.indices[0], same.transparentIndex);
    const std::vector<ShownPicture> shown = CompositeGif(gif);
    EXPECT_EQ(shown[1].rgba, shown[0].rgba);
  }
}

// A repeated last index is the held final frame of a non-looping clip: the last picture stays
// on screen for the long delay, then for the delay it had.
TEST(BestGifWriter, HeldFinalFrame) {
  TempDir dir;
  const fs::path file = dir / "a.gif";
  TBestGifWriter writer;
  writer.WriteFrame(file, Picture(0), 6, 7, 0);
  writer.WriteFrame(file, Picture(1), 6, 7, 1);
  writer.WriteFrame(file, Picture(1), 6, -1, 1);
  const GifFile gif = Read(file);
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[0].delay, 7);
  EXPECT_EQ(gif.frames[1].delay, 65535);
  EXPECT_EQ(gif.frames[2].delay, 7);
  const std::vector<ShownPicture> shown = CompositeGif(gif);
  EXPECT_EQ(shown[2].rgba, shown[1].rgba);

  // Index 0 again starts the file anew, as the standard export does.
  writer.WriteFrame(file, Picture(2), 6, -1, 0);
  ASSERT_EQ(Read(file).frames.size(), 1u);
  EXPECT_EQ(Read(file).frames[0].delay, 65535);
}

// Picture(k) under noise of up to `noise` levels a channel, new in every picture.
TImageBitmap NoisyPicture(int k, int noise) {
  TImageBitmap image = Picture(k);
  uint32_t seed = 12345u + 977u * static_cast<uint32_t>(k);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const int v =
            image.Row(y)[3 * x + c] + static_cast<int>(seed >> 24) % (2 * noise + 1) - noise;
        image.Row(y)[3 * x + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
  return image;
}

// Where the moving square of Picture never goes.
bool StillArea(int x, int y) { return x >= 56 || y >= 46; }

// A still background under noise: where the noise stays within the drift an unchanged pixel
// may keep, what is shown there stays the same pixel for pixel; under stronger noise much of it
// stays, as a changed pixel keeps what is shown where its new colour would be no truer. Either
// way every frame is about as true as the same picture coded on its own.
TEST(BestGifWriter, StillAreasDoNotShimmer) {
  struct TCase {
    int noise, bits;
    double changedShare;  // at most, of the still area, from frame to frame
  };
  // Without keeping what is shown, the noisy cases change 56 % (noise 3) and 97 % (noise 8)
  // of the still area from frame to frame.
  for (const TCase& c : {TCase{1, 8, 0.0}, TCase{1, 4, 0.0}, TCase{3, 4, 0.45}, TCase{8, 4, 0.7},
                         TCase{8, 8, 0.8}}) {
    SCOPED_TRACE(testing::Message() << "noise " << c.noise << ", bits " << c.bits);
    TempDir dir;
    const fs::path file = dir / "a.gif";
    TBestGifWriter writer;
    const int kFrames = 8;
    std::vector<TImageBitmap> pictures;
    for (int k = 0; k < kFrames; ++k) {
      pictures.push_back(NoisyPicture(k, c.noise));
      writer.WriteFrame(file, pictures[k], c.bits, 4, k);
    }
    const std::vector<ShownPicture> shown = CompositeGif(Read(file));
    ASSERT_EQ(shown.size(), static_cast<size_t>(kFrames));
    for (int k = 0; k < kFrames; ++k) {
      SCOPED_TRACE(k);
      const fs::path alone = dir / "alone.gif";
      TBestGifWriter fresh;
      fresh.WriteFrame(alone, pictures[k], c.bits, 4, 0);
      const double own = Rmse(CompositeGif(Read(alone))[0], pictures[k]);
      EXPECT_LE(Rmse(shown[k], pictures[k]), own * 1.1 + 0.5);
      if (k == 0) continue;
      size_t still = 0, changed = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          if (!StillArea(x, y)) continue;
          const size_t at = 4 * (static_cast<size_t>(y) * kW + x);
          ++still;
          changed +=
              !std::equal(&shown[k].rgba[at], &shown[k].rgba[at + 4], &shown[k - 1].rgba[at]);
        }
      EXPECT_LE(static_cast<double>(changed) / static_cast<double>(still), c.changedShare);
    }
  }
}

// The lossy level trades truth for bytes along one line: each higher level gives a smaller file
// and pictures no truer than the level below, every one read back whole by giflib, and level 0
// is the writer without a level.
TEST(BestGifWriter, HigherLossyLevelsGiveSmallerFiles) {
  struct TCase {
    int level;
    double maxRmse;  // of every frame against its picture
  };
  const TCase cases[] = {{0, 6}, {20, 6}, {40, 6.5}, {60, 7.5}, {80, 9}, {100, 9}};
  constexpr int kFrames = 8;
  TempDir dir;
  std::vector<TImageBitmap> pictures;
  for (int k = 0; k < kFrames; ++k) pictures.push_back(NoisyPicture(k, 6));
  const fs::path plain = dir / "plain.gif";
  TBestGifWriter withoutLevel;
  for (int k = 0; k < kFrames; ++k) withoutLevel.WriteFrame(plain, pictures[k], 8, 4, k);

  uintmax_t lastBytes = UINTMAX_MAX;
  double lastRmse = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.level);
    const fs::path file = dir / ("level" + std::to_string(c.level) + ".gif");
    TBestGifWriter writer;
    writer.SetLossy(c.level);
    for (int k = 0; k < kFrames; ++k) writer.WriteFrame(file, pictures[k], 8, 4, k);
    if (c.level == 0) {
      EXPECT_EQ(test::ReadFileBytes(file), test::ReadFileBytes(plain));
    }
    const uintmax_t bytes = fs::file_size(file);
    EXPECT_LT(bytes, lastBytes);
    const std::vector<ShownPicture> shown = CompositeGif(Read(file));
    ASSERT_EQ(shown.size(), static_cast<size_t>(kFrames));
    double worst = 0, sum = 0;
    for (int k = 0; k < kFrames; ++k) {
      const double rmse = Rmse(shown[k], pictures[k]);
      worst = std::max(worst, rmse);
      sum += rmse;
    }
    EXPECT_LE(worst, c.maxRmse);
    EXPECT_GE(sum / kFrames, lastRmse);
    lastBytes = bytes;
    lastRmse = sum / kFrames;
  }
}

// A screen-like picture: flat bars in `colours` colours of a small set, a block of another
// colour that moves, and from picture 4 on a new set of bars (none of the first frame's).
TImageBitmap ScreenPicture(int k, int colours) {
  TImageBitmap image(kW, kH, pf24RGB);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int bar = (x * (colours - 1)) / kW;
      const int set = k >= 4 ? 1 : 0;
      uint8_t* p = image.Row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(17 * bar + 100 * set);
      p[1] = static_cast<uint8_t>(255 - 13 * bar);
      p[2] = static_cast<uint8_t>(y < kH / 2 ? 40 + 7 * bar : 90 + 50 * set);
      if (x >= 10 + 6 * k && x < 18 + 6 * k && y >= 20 && y < 30) p[0] = p[1] = p[2] = 250;
    }
  return image;
}

// Pictures with no more colours than the palette holds come out exactly, with a palette of the
// first frame's, a frame's own or the global one.
TEST(BestGifWriter, FewColoursAreStoredExactly) {
  for (const int bits : {8, 4}) {
    SCOPED_TRACE(bits);
    TempDir dir;
    const fs::path file = dir / "a.gif";
    TBestGifWriter writer;
    const int kFrames = 7;
    // Bars, their two halves and the block; one entry is kept for transparency.
    const int colours = ((1 << bits) - 2) / 2;
    for (int k = 0; k < kFrames; ++k)
      writer.WriteFrame(file, ScreenPicture(k, colours), bits, 4, k);
    const GifFile gif = Read(file);
    const std::vector<ShownPicture> shown = CompositeGif(gif);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kFrames));
    for (int k = 0; k < kFrames; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(Rmse(shown[k], ScreenPicture(k, colours)), 0.0);
    }
  }
}

// The work ahead: frames planned in order, coded on several threads in any order and written in
// order make the file that writing them one by one makes.
TEST(BestGifWriter, FramesCodedInAnyOrderGiveTheSameFile) {
  TempDir dir;
  const int kFrames = 8;
  auto picture = [](int k) { return k == 3 ? Picture(2) : Picture(k); };  // 3 repeats 2
  const fs::path one = dir / "one.gif", ahead = dir / "ahead.gif";
  TBestGifWriter inOrder;
  for (int k = 0; k < kFrames; ++k) inOrder.WriteFrame(one, picture(k), 6, 5, k);
  inOrder.WriteFrame(one, picture(kFrames - 1), 6, -1, kFrames - 1);

  TBestGifWriter writer;
  std::vector<std::shared_ptr<TBestGifWriter::TFrame>> frames;
  for (int k = 0; k < kFrames; ++k) frames.push_back(writer.Plan(picture(k), 6, k));
  std::vector<std::thread> threads;
  for (int k = kFrames - 1; k >= 0; --k)
    threads.emplace_back([&frames, k] { TBestGifWriter::Code(*frames[k]); });
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kFrames; ++k) writer.WritePlanned(ahead, *frames[k], 5, k);
  writer.WritePlanned(ahead, *frames.back(), -1, kFrames - 1);
  EXPECT_TRUE(test::ReadFileBytes(ahead) == test::ReadFileBytes(one));
}

TEST(BestGifWriter, RefusesWhatItCannotWrite) {
  TempDir dir;
  const fs::path file = dir / "a.gif";
  TBestGifWriter writer;
  EXPECT_THROW(writer.WriteFrame(file, Picture(0), 8, 4, 1), std::invalid_argument);
  writer.WriteFrame(file, Picture(0), 8, 4, 0);
  EXPECT_THROW(writer.WriteFrame(file, Picture(1), 8, 4, 3), std::invalid_argument);
  EXPECT_THROW(writer.WriteFrame(file, TImageBitmap(10, 10, pf24RGB), 8, 4, 1),
               std::invalid_argument);
  EXPECT_THROW(writer.WriteFrame(file, Picture(1), 9, 4, 1), std::invalid_argument);
  EXPECT_THROW(writer.WriteFrame(file, TImageBitmap(), 8, 4, 0), std::invalid_argument);
  EXPECT_EQ(Read(file).frames.size(), 1u);
}

// A failed write throws the file layer's error; the writer then only starts a new file.
TEST(BestGifWriter, FailedWrites) {
  TempDir dir;
  TBestGifWriter writer;
  EXPECT_THROW(writer.WriteFrame(dir / "missing" / "a.gif", Picture(0), 8, 4, 0),
               std::system_error);

  const fs::path folder = dir / "sub";
  fs::create_directory(folder);
  const fs::path file = folder / "a.gif";
  writer.WriteFrame(file, Picture(0), 8, 4, 0);
  fs::remove_all(folder);
  EXPECT_THROW(writer.WriteFrame(file, Picture(1), 8, 4, 1), std::system_error);
  EXPECT_EQ(writer.FrameCount(), 0);
  EXPECT_THROW(writer.WriteFrame(file, Picture(1), 8, 4, 1), std::invalid_argument);

  fs::create_directory(folder);
  writer.WriteFrame(file, Picture(0), 8, 4, 0);
  writer.WriteFrame(file, Picture(1), 8, 4, 1);
  EXPECT_EQ(Read(file).frames.size(), 2u);
}

}  // namespace
}  // namespace clipmint
