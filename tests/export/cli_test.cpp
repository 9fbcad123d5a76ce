// clipmint-cli end to end: real videos decoded by FFmpeg, the GIFs read back by giflib.
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_run.h"
#include "export/export_driver.h"
#include "export/export_settings.h"
#include "support/export_setup.h"
#include "support/test_support.h"
#include "video/ff_decoder.h"
#include "video/video_rules.h"

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::FixturePath;
using test::GifFile;
using test::kCli;
using test::ReadGifWithGiflib;
using test::RunCli;
using test::SpawnCli;
using test::TempDir;

// Reads `path` with giflib and records a non-fatal failure naming the path and giflib's error when
// that fails. It then returns an empty GifFile, so a test's later size and frame checks fail on
// their own instead of touching a missing value.
GifFile ReadGif(const fs::path& path) {
  std::string error;
  const auto gif = ReadGifWithGiflib(path, &error);
  EXPECT_TRUE(gif) << path << ": " << error;
  return gif.value_or(GifFile{});
}

// Each test gets a fresh TempDir, and every run's stdout.txt and stderr.txt land there. Tests are
// skipped, not failed, when the executable has not been built.
class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kCli)) GTEST_SKIP() << "clipmint-cli is not built";
  }
  TempDir dir_;
  // The default "out.gif" is the name most tests write. Many failure cases end by checking that it
  // does not exist, which proves the run wrote nothing.
  fs::path Out(const std::string& name = "out.gif") const { return dir_ / name; }
};

// h264_gop10.mp4: 160 x 120, 25 pictures per second (FrameDelay 4), 50 pictures.
TEST_F(CliTest, DefaultsAreTheWindowsDesignDefaults) {
  const CliResult r = RunCli(dir_, {FixturePath("h264_gop10.mp4").string(), "-o", Out()});
  ASSERT_EQ(r.code, 0) << r.err;
  // stderr goes to a file here, so a clean run with default settings must leave it completely
  // empty.
  EXPECT_EQ(r.err, "");  // no bar when stderr is not a terminal
  const GifFile gif = ReadGif(Out());
  // The default size is 20 %: 160 x 0.2 = 32 and 120 x 0.2 = 24.
  EXPECT_EQ(gif.screenWidth, 32);  // 20 %
  EXPECT_EQ(gif.screenHeight, 24);
  // By default one picture in four is kept. Of 50 pictures the 1st, 5th, ... 49th remain, which is
  // 13 frames.
  ASSERT_EQ(gif.frames.size(), 13u);  // pictures 1, 5, ... 49 of 50
  // Each kept frame stands for four pictures of 4 cs each, so 4 x 4 = 16 cs.
  EXPECT_EQ(test::GifDelays(gif), std::vector<int>(13, 16));
  EXPECT_EQ(gif.loopExtensions, 1);
  EXPECT_EQ(gif.loopCount, 0);
  EXPECT_EQ(gif.globalPalette.size(), 64u);
  for (const auto& f : gif.frames) {
    EXPECT_EQ(f.width, 32);
    EXPECT_EQ(f.transparentIndex, -1);
  }
}

// Each case lists extra flags and the screen size, frame count, per-frame delay and palette size
// the file must have. For example, --size 33 gives 160 x 0.33 = 52.8 → 53 by 120 x 0.33 = 39.6 →
// 40. Keeping 1 in 10 of 50 pictures gives 5 frames, and 4 cs x 10 at half speed gives 80. In
// "0x30" the 0 side keeps the video's 160.
TEST_F(CliTest, SettingsReachTheFile) {
  struct Case {
    std::vector<std::string> args;
    int width, height, frames, delay;
    size_t colors;
  };
  const std::vector<Case> cases = {
      {{"--size", "50", "--keep-every", "1", "--colors", "4"}, 80, 60, 50, 4, 4},
      {{"--size", "100", "--speed", "200", "--keep-every", "4"}, 160, 120, 13, 8, 64},
      {{"--size", "33", "--speed", "50%", "--keep-every", "10", "--colors", "256"},
       53,
       40,
       5,
       80,
       256},
      // 6.67 cs a frame at 180 %: 7, 6, 7 keeps the time line (delay 0: that pattern).
      {{"--size", "40x30", "--speed", "180", "--keep-every", "3"}, 40, 30, 17, 0, 64},
      {{"--size", "0x30", "--start", "0.4", "--end", "00:00:00.800"}, 160, 30, 3, 16, 64},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    std::vector<std::string> args = {FixturePath("h264_gop10.mp4").string(), "-o", Out()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(dir_, args);
    ASSERT_EQ(r.code, 0) << r.err;
    const GifFile gif = ReadGif(Out());
    EXPECT_EQ(gif.screenWidth, c.width);
    EXPECT_EQ(gif.screenHeight, c.height);
    EXPECT_EQ(gif.frames.size(), static_cast<size_t>(c.frames));
    // A delay of 0 in a case stands for the uneven 7/6 pattern. It is built here instead of a
    // constant list.
    std::vector<int> delays(c.frames, c.delay);
    if (c.delay == 0)
      for (int i = 0; i < c.frames; ++i) delays[i] = i % 3 == 1 && i + 1 < c.frames ? 6 : 7;
    EXPECT_EQ(test::GifDelays(gif), delays);
    EXPECT_EQ(gif.globalPalette.size(), c.colors);
  }
}

// At 25 pictures a second, --end 1.92 lands on picture 48 (1.92 x 25). With 1 in 4 kept, that
// picture is kept.
TEST_F(CliTest, NoLoopHoldsTheFinalPicture) {
  const std::string in = FixturePath("h264_gop10.mp4").string();
  // The clip ends on picture 48, a kept one (ordinal 49 with 1 in 4): the last frame is held.
  CliResult r = RunCli(dir_, {in, "-o", Out(), "--no-loop", "--end", "1.92"});
  ASSERT_EQ(r.code, 0) << r.err;
  GifFile gif = ReadGif(Out());
  // 13 frames of 16 cs, except the last, which waits 65535 cs. That is the largest delay a GIF can
  // hold.
  std::vector<int> expected(13, 16);
  expected.back() = 65535;
  EXPECT_EQ(test::GifDelays(gif), expected);

  // Ending on picture 47, a skipped one: picture 44 is written again in front of its first copy,
  // with the long delay.
  r = RunCli(dir_, {in, "-o", Out(), "--no-loop", "--end", "1.88"});
  // --end 1.88 stops on picture 47, so 44 is the last kept picture. The held copy is then frame 11
  // with 65535 and frame 12 keeps the usual 16.
  ASSERT_EQ(r.code, 0) << r.err;
  gif = ReadGif(Out());
  expected.assign(13, 16);
  expected[11] = 65535;
  EXPECT_EQ(test::GifDelays(gif), expected);
  ASSERT_EQ(gif.frames.size(), 13u);
  // Frames 11 and 12 must be the same picture. Every 7th pixel is compared by the colour its index
  // resolves to through Palette(gif), so two frames with different palettes can still match.
  EXPECT_EQ(gif.frames[11].indices.size(), gif.frames[12].indices.size());
  for (size_t i = 0; i < gif.frames[11].indices.size(); i += 7) {
    const auto& a = gif.frames[11];
    const auto& b = gif.frames[12];
    EXPECT_EQ(a.Palette(gif)[a.indices[i]], b.Palette(gif)[b.indices[i]]);
  }

  // A clip of one picture: a single held frame and no loop extension.
  r = RunCli(dir_, {in, "-o", Out(), "--no-loop", "--start", "1", "--end", "1"});
  // --start 1 --end 1 is a clip of exactly one picture. A single frame has nothing to loop, so no
  // loop extension is written.
  ASSERT_EQ(r.code, 0) << r.err;
  gif = ReadGif(Out());
  EXPECT_EQ(test::GifDelays(gif), std::vector<int>{65535});
  EXPECT_EQ(gif.loopExtensions, 0);
}

TEST_F(CliTest, FitPadsWithTransparencyAndCutCrops) {
  const std::string in = FixturePath("h264_gop10.mp4").string();
  // 160 x 120 into 64 x 64: resampled to 64 x 48, rows 0-7 and 56-63 transparent.
  CliResult r = RunCli(dir_, {in, "-o", Out(), "--size", "64x64", "--resize", "fit", "--colors",
                              "8", "--end", "0.5"});
  ASSERT_EQ(r.code, 0) << r.err;
  GifFile gif = ReadGif(Out());
  ASSERT_FALSE(gif.frames.empty());
  for (const auto& f : gif.frames) {
    ASSERT_EQ(f.width, 64);
    ASSERT_EQ(f.height, 64);
    // With --colors 8 the transparent entry is index 7, the last of the eight.
    EXPECT_EQ(f.transparentIndex, 7);
    for (int y = 0; y < 64; ++y) {
      // Rows 0-7 and 56-63 are the 8-row bands above and below the 48-row picture: (64 - 48) / 2 =
      // 8.
      const bool padding = y < 8 || y >= 56;
      // Every 9th column is sampled. A pixel must be index 7 exactly when it lies in a padding
      // row, so no picture pixel may use the transparent entry.
      for (int x = 0; x < 64; x += 9)
        EXPECT_EQ(f.indices[y * 64 + x] == 7, padding) << x << "," << y;
    }
  }
  // "cut" fills the whole 64 x 64 by cropping, so there is no padding and no transparent index
  // (-1).
  r = RunCli(dir_, {in, "-o", Out(), "--size", "64x64", "--resize", "cut", "--end", "0.5"});
  ASSERT_EQ(r.code, 0) << r.err;
  gif = ReadGif(Out());
  ASSERT_FALSE(gif.frames.empty());
  EXPECT_EQ(gif.frames[0].width, 64);
  EXPECT_EQ(gif.frames[0].transparentIndex, -1);
}

// rgb_ffv1.mkv holds 5 lossless pictures whose BGRA bytes are in rgb_ffv1.bgra: at full size with
// 256 colours every GIF pixel must lie close to its source pixel (a channel swap would not).
TEST_F(CliTest, PixelsFollowTheSource) {
  // Full size, every picture and the full palette keep quantisation as the only loss, so the
  // comparison with the raw bytes is meaningful.
  const CliResult r = RunCli(dir_, {FixturePath("rgb_ffv1.mkv").string(), "-o", Out(), "--size",
                                    "100", "--keep-every", "1", "--colors", "256"});
  ASSERT_EQ(r.code, 0) << r.err;
  const GifFile gif = ReadGif(Out());
  const std::vector<uint8_t> bgra = test::ReadFileBytes(FixturePath("rgb_ffv1.bgra"));
  ASSERT_EQ(gif.frames.size(), 5u);
  // One BGRA picture of 64 x 48 is 12288 bytes. The reference file holds the 5 pictures back to
  // back.
  const size_t frameBytes = 64 * 48 * 4;
  ASSERT_EQ(bgra.size(), 5 * frameBytes);
  for (size_t k = 0; k < 5; ++k) {
    const auto& f = gif.frames[k];
    ASSERT_EQ(f.indices.size(), 64u * 48u);
    long total = 0;
    int worst = 0;
    for (size_t p = 0; p < f.indices.size(); ++p) {
      const test::GifColor c = f.Palette(gif)[f.indices[p]];
      // Source bytes are in B, G, R, A order, and the alpha byte s[3] is not compared.
      const uint8_t* s = &bgra[k * frameBytes + p * 4];
      // d is the sum of the three channel differences (0-765). The mean over the frame must stay
      // under 6 and the worst pixel under 96.
      const int d = std::abs(c.b - s[0]) + std::abs(c.g - s[1]) + std::abs(c.r - s[2]);
      total += d;
      worst = std::max(worst, d);
    }
    EXPECT_LT(static_cast<double>(total) / f.indices.size(), 6.0) << "frame " << k;
    EXPECT_LT(worst, 96) << "frame " << k;
  }
}

// The command line and the window share the engine: the same marks and controls give the same
// bytes as an in-process export with the window's numbers (picture times as marks).
TEST_F(CliTest, SameBytesAsTheWindowsExport) {
  // Each case pairs CLI flags with the window's controls and the clip marks in microseconds that
  // those flags resolve to. The marks are the pictures the window's Set Start and Set End would
  // stand on. For instance, --start 0.41 resolves to the picture at 0.44 s and --end 1.63 to the
  // one at 1.60 s. Pictures 11-40 with 1 in 3 kept give 10 frames.
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> args;
    TGifControls controls;
    int64_t clipStart, clipEnd;  // the pictures Set Start and Set End would stand on
    int32_t frames;
  };
  // custom holds the window's controls for the first case's flags. best is the same with
  // BestQuality set, matching the last case's --quality best.
  TGifControls custom;
  custom.SizeIndex = 1;
  custom.SpeedIndex = 10;
  custom.FrameCountIndex = 2;
  custom.ColorIndex = 2;
  custom.Loop = false;
  TGifControls best = custom;
  best.BestQuality = true;
  const std::vector<Case> cases = {
      {"marks between pictures",
       "h264_gop10.mp4",
       {"--start", "0.41", "--end", "1.63", "--size", "50", "--speed", "150", "--keep-every", "3",
        "--colors", "16", "--no-loop"},
       custom,
       440000,
       1600000,
       10},
      {"whole video, end from the duration", "h264_gop10.mp4", {}, TGifControls{}, 0, 1960000, 13},
      {"back and forth",
       "h264_gop10.mp4",
       {"--direction", "bounce", "--no-loop", "--end", "0.8"},
       TGifControls{.Loop = false, .DirectionIndex = 2},
       0,
       800000,
       6},
      {"whole video without a stated duration",
       "noduration.mkv",
       {"--no-loop"},
       TGifControls{.Loop = false},
       0,
       960000,
       7},
      // Raw streams have no time stamps: picture k stands at k frame lengths.
      {"raw stream, a range",
       "raw.h264",
       {"--start", "0.41", "--end", "1.2", "--keep-every", "1"},
       TGifControls{.FrameCountIndex = 0},
       440000,
       1200000,
       20},
      {"raw stream with B-frames, whole",
       "raw.hevc",
       {"--no-loop"},
       TGifControls{.Loop = false},
       0,
       1960000,
       13},
      {"rotated and mirrored, full size",
       "rot270_mirror.mp4",
       {"--size", "100"},
       TGifControls{.SizeIndex = 0},
       0,
       80000,
       1},
      {"non-square pixels, fitted",
       "anamorphic.m2v",
       {"--size", "100x100", "--resize", "fit", "--keep-every", "1"},
       TGifControls{.SizeIndex = 5,
                    .FrameCountIndex = 0,
                    .ResizeIndex = 1,
                    .CustomWidth = 100,
                    .CustomHeight = 100},
       0,
       160000,
       5},
      {"lossy", "h264_gop10.mp4", {"--lossy", "60"}, TGifControls{.Lossy = 60}, 0, 1960000, 13},
      {"best quality",
       "h264_gop10.mp4",
       {"--start", "0.41", "--end", "1.63", "--size", "50", "--speed", "150", "--keep-every", "3",
        "--colors", "16", "--no-loop", "--quality", "best"},
       best,
       440000,
       1600000,
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path video = FixturePath(c.file);
    std::vector<std::string> args = {video.string(), "-o", Out()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(dir_, args);
    ASSERT_EQ(r.code, 0) << r.err;

    // The same fixture is opened in-process, and the export parameters are derived from the
    // controls and the decoder's frame size, as the window does.
    TFFDecoder decoder;
    ASSERT_TRUE(test::OpenVideo(decoder, video));
    const TVideoStreamInfo info = decoder.QueryVideoInfo();
    TExportParams params = ExportParamsFromControls(c.controls, info.FrameWidth, info.FrameHeight);
    // The in-process export writes a second file beside the CLI's, so the two can be compared byte
    // for byte.
    params.FileName = Out("window.gif").string();
    // Run returns the number of frames written, which must equal the case's count before the bytes
    // are compared.
    ASSERT_EQ(test::ExportRun().Run(decoder, params, c.clipStart, c.clipEnd), c.frames);
    EXPECT_TRUE(test::ReadFileBytes(Out()) == test::ReadFileBytes(params.FileName));
  }
}

TEST_F(CliTest, InfoDescribesTheVideo) {
  // Each entry pairs a fixture with substrings that must appear in the --info text. "90 degrees
  // clockwise\n" includes the newline so that nothing such as "then mirrored" may follow.
  const std::pair<const char*, std::vector<const char*>> cases[] = {
      {"h264_gop10.mp4",
       {"Frame size: 160 x 120", "Rotation: none", "Frame rate: 25/1", "Frame delay: 4",
        "Duration: 00:00:02.000", "Pictures: 50"}},
      {"rot90.mp4",
       {"Frame size: 36 x 64", "Stored size: 64 x 36", "Rotation: 90 degrees clockwise\n",
        "Pictures: 3"}},
      {"rot270_mirror.mp4",
       {"Frame size: 36 x 64", "Rotation: 270 degrees clockwise, then mirrored"}},
      {"anamorphic.m2v",
       {"Frame size: 256 x 144", "Stored size: 180 x 144", "Pixel aspect: 64:45", "Pictures: 5"}},
      {"raw.h264", {"Duration: 00:00:02.000", "Pictures: 50"}},
  };
  for (const auto& [file, lines] : cases) {
    const CliResult r = RunCli(dir_, {FixturePath(file).string(), "--info"});
    ASSERT_EQ(r.code, 0) << file << r.err;
    for (const char* line : lines)
      EXPECT_NE(r.out.find(line), std::string::npos) << file << ": " << line << "\n" << r.out;
  }
  // --info only describes the video; no GIF is written.
  EXPECT_FALSE(fs::exists(Out()));
}

// Exit codes by the cases below: 2 for a bad command line (including an output over the input), 3
// for an input that is not a usable video, 5 for a clip with no picture, and 6 for an output that
// cannot be written.
TEST_F(CliTest, FailuresHaveTheirOwnExitCodes) {
  const std::string video = FixturePath("h264_gop10.mp4").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  };
  const std::vector<Case> cases = {
      {"no arguments", {}, 2},
      {"no output", {video}, 2},
      {"unknown flag", {video, "-o", Out(), "--frobnicate"}, 2},
      {"bad size", {video, "-o", Out(), "--size", "45"}, 2},
      {"speed not in the list", {video, "-o", Out(), "--speed", "175"}, 2},
      {"keep-every out of range", {video, "-o", Out(), "--keep-every", "0"}, 2},
      {"bad colours", {video, "-o", Out(), "--colors", "100"}, 2},
      {"bad quality", {video, "-o", Out(), "--quality", "good"}, 2},
      {"lossy out of range", {video, "-o", Out(), "--lossy", "101"}, 2},
      {"lossy not a number", {video, "-o", Out(), "--lossy", "strong"}, 2},
      {"bad direction", {video, "-o", Out(), "--direction", "sideways"}, 2},
      {"bad caption colour",
       {video, "-o", Out(), "--caption", "a", "--caption-color", "#12345"},
       2},
      {"unknown colour name", {video, "-o", Out(), "--caption", "a", "--caption-color", "teal"}, 2},
      {"caption too small", {video, "-o", Out(), "--caption", "a", "--caption-size", "2"}, 2},
      {"caption too large", {video, "-o", Out(), "--caption", "a", "--caption-size", "31%"}, 2},
      {"bad caption position", {video, "-o", Out(), "--caption-position", "middle"}, 2},
      {"bad time", {video, "-o", Out(), "--start", "1:2:3:4"}, 2},
      {"start after end", {video, "-o", Out(), "--start", "1.5", "--end", "1"}, 2},
      {"resize without WxH", {video, "-o", Out(), "--resize", "fit"}, 2},
      {"output over the input", {video, "-o", video}, 2},
      {"missing file", {(dir_ / "nothing.mp4").string(), "-o", Out()}, 3},
      {"still image", {FixturePath("still.png").string(), "-o", Out()}, 3},
      {"audio only", {FixturePath("tone.wav").string(), "-o", Out()}, 3},
      {"mp3 with cover art", {FixturePath("cover.mp3").string(), "-o", Out()}, 3},
      {"not a video", {FixturePath("random.mp4").string(), "-o", Out()}, 3},
      {"empty file", {FixturePath("empty.mp4").string(), "-o", Out()}, 3},
      {"pictures of 0 x 0", {FixturePath("zero_size.mkv").string(), "-o", Out()}, 3},
      {"info on pictures of 0 x 0", {FixturePath("zero_size.mkv").string(), "--info"}, 3},
      {"no picture in the clip", {video, "-o", Out(), "--start", "0.50", "--end", "0.51"}, 5},
      {"start past the end", {video, "-o", Out(), "--start", "10"}, 5},
      {"output folder missing", {video, "-o", (dir_ / "no" / "x.gif").string()}, 6},
  };
  // Every failure must print a message starting with "clipmint-cli: " on stderr and leave no
  // out.gif behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult r = RunCli(dir_, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find("clipmint-cli: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Out()));
  }
  // --help succeeds with exit code 0 and prints its usage on stdout.
  const CliResult help = RunCli(dir_, {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Usage: clipmint-cli"), std::string::npos);
}

// The caption's choices reach the export and are named in the JSON settings; without --caption
// none is named and the bytes are those of no caption.
TEST_F(CliTest, CaptionChoicesAreNamedInTheSettings) {
  const std::string video = FixturePath("h264_gop10.mp4").string();
  // The caption mixes non-ASCII text with ASCII, and the colour is given by name. The JSON must
  // report that name as the hex #FFA500.
  CliResult r = RunCli(dir_, {video, "-o", Out("caption.gif"), "--end", "0.2", "--caption",
                              "字幕 ok", "--caption-position", "top", "--caption-size", "25",
                              "--caption-color", "Orange", "--json", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* said : {"\"caption\":\"字幕 ok\"", "\"caption_position\":\"top\"",
                           "\"caption_size\":25", "\"caption_color\":\"#FFA500\""})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << " in " << r.out;
  // plain.gif is written here before the two byte comparisons below that depend on it.
  r = RunCli(dir_, {video, "-o", Out("plain.gif"), "--end", "0.2", "--json", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("\"caption"), std::string::npos) << r.out;
  // An empty --caption must produce exactly the bytes of a run with no caption at all.
  r = RunCli(dir_, {video, "-o", Out("empty.gif"), "--end", "0.2", "--caption", ""});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test::ReadFileBytes(Out("empty.gif")), test::ReadFileBytes(Out("plain.gif")));
  EXPECT_NE(test::ReadFileBytes(Out("caption.gif")), test::ReadFileBytes(Out("plain.gif")));
}

// --crop is in the pixels the video shows, every size works on it, and a crop not wholly inside
// the picture is refused with the picture's size, never clamped to it.
TEST_F(CliTest, CropWorksInShownPixelsAndIsRefusedOutside) {
  const std::string video = FixturePath("h264_gop10.mp4").string();  // 160 x 120
  const std::string turned = FixturePath("rot90.mp4").string();      // shown 36 x 64
  CliResult r =
      RunCli(dir_, {video, "-o", Out(), "--crop", "80x60+80+60", "--size", "50", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadGif(Out()).screenWidth, 40);
  EXPECT_NE(r.out.find("\"crop\":\"80x60+80+60\""), std::string::npos) << r.out;
  r = RunCli(dir_, {video, "--estimate", "--crop", "80x60+0+0", "--size", "100"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("of 80 x 60"), std::string::npos) << r.out;
  // rot90.mp4 is stored 64 x 36 but shown 36 x 64. A crop covering the shown picture is accepted
  // and keeps its 64 rows.
  r = RunCli(dir_, {turned, "-o", Out(), "--crop", "36x64+0+0", "--size", "100"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadGif(Out()).screenHeight, 64);

  struct Case {
    std::string input, crop, said;
  };
  // Each refused crop names what the message must contain. Crops outside the picture report the
  // shown size. Malformed crops, with no offsets or a zero side, report the expected WxH+X+Y form.
  // In the first case, 80 + 81 = 161 columns is one column past 160.
  const Case refused[] = {
      {video, "81x60+80+0", "160 x 120"},  // one column past the right edge
      {video, "1x1+0+120", "160 x 120"},
      {turned, "64x36+0+0", "36 x 64"},  // the stored size does not count
      {video, "80x60", "WxH+X+Y"},
      {video, "0x60+0+0", "WxH+X+Y"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.crop);
    // This removes any file left by an earlier run, so the check below proves this refused run
    // wrote nothing.
    fs::remove(Out());
    r = RunCli(dir_, {c.input, "-o", Out(), "--crop", c.crop});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Out()));
  }
}

// These are declared ahead of the tests that use them and defined further down.
std::optional<std::string> Jq(const TempDir& dir, const std::string& json,
                              const std::string& filter);
int64_t JqNumber(const TempDir& dir, const std::string& json, const std::string& field);
std::vector<std::string> Lines(const std::string& text);

// Ctrl-C works like Cancel: the export stops after the frame in progress and leaves a complete GIF
// under the output's name, also when that name held a file before (written beside it until then).
// Under --json the last line is the result of the frames written, marked as cancelled.
TEST_F(CliTest, InterruptLeavesAValidGif) {
  const fs::path video = dir_ / "long.mp4";
  // The generated 20-second video keeps the export running long enough for the signal to arrive
  // mid-export.
  ASSERT_TRUE(test::MakeLongVideo(video));

  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing output" : "new output");
    fs::remove(Out());
    if (existing) test::WriteFileBytes(Out(), {'o', 'l', 'd'});
    // The JSON lines go to a file beside the temp folder, not inside it. The final count of
    // entries in the folder then sees only the video and the GIF.
    const fs::path json = dir_.Path().parent_path() / (dir_.Path().filename().string() + ".json");
    const pid_t pid = SpawnCli({video.string(), "-o", Out().string(), "--size", "100",
                                "--keep-every", "1", "--colors", "256", "--json", "--quiet"},
                               json.string(), "/dev/null");
    ASSERT_GT(pid, 0);
    // Interrupt once the first frame is being written (into a file without a name until the end).
    test::WaitFor(pid, [&] { return test::OpenFileSizeIn(pid, dir_.Path()).value_or(0) > 0; });
    kill(pid, SIGINT);
    // 130 is 128 plus SIGINT's number, which is 2.
    EXPECT_EQ(test::WaitExit(pid), 130);
    const GifFile gif = ReadGif(Out());
    EXPECT_GE(gif.frames.size(), 1u);
    // The video has 500 pictures (20 s at 25 a second), so fewer than 500 frames proves the export
    // stopped early.
    EXPECT_LT(gif.frames.size(), 500u);
    // At 1 in 1 and 25 pictures a second, every frame lasts 4 cs. A cancelled file has no held
    // final frame.
    EXPECT_EQ(test::GifDelays(gif), std::vector<int>(gif.frames.size(), 4));
    const std::vector<std::string> lines = Lines(test::ReadText(json));
    fs::remove(json);
    ASSERT_GE(lines.size(), 2u);
    // Under --quiet only two lines are expected to matter: an error event with the exit code
    // first, and the result of the frames written last.
    EXPECT_EQ(Jq(dir_, lines.front(), ".event + \" \" + (.code|tostring)"), "error 130");
    EXPECT_EQ(Jq(dir_, lines.back(), ".event + \" \" + (.cancelled|tostring)"), "result true");
    EXPECT_EQ(JqNumber(dir_, lines.back(), "frames"), static_cast<int64_t>(gif.frames.size()));
    // Jq writes its input to line.json inside the temp folder, so it is removed here to keep the
    // final entry count at 2.
    fs::remove(dir_ / "line.json");
  }
  // Nothing but the video and the GIF.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), {}), 2);
}

// jq applied to one JSON text; nullopt when jq refuses it as JSON.
std::optional<std::string> Jq(const TempDir& dir, const std::string& json,
                              const std::string& filter) {
  const fs::path in = dir / "line.json";
  // Each call overwrites the same line.json. Calls are therefore sequential, and the file stays in
  // `dir` until removed.
  std::ofstream(in) << json;
  // The filter is wrapped in single quotes for the shell, so a filter must not contain one. -r
  // prints strings raw, which is why callers compare against text such as "true", "null" or an
  // unquoted value.
  const std::string command = "jq -r '" + filter + "' " + in.string() + " 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // A non-zero jq status, for example on text that is not JSON, counts as no answer.
  if (::pclose(pipe) != 0) return std::nullopt;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Also records a non-fatal failure and returns -1 when jq gives no answer. A field that is null or
// not a number makes std::stoll throw, which fails the test.
int64_t JqNumber(const TempDir& dir, const std::string& json, const std::string& field) {
  const auto text = Jq(dir, json, "." + field);
  EXPECT_TRUE(text) << field << " in " << json;
  return text ? std::stoll(*text) : -1;
}

// Splits on newlines. A final newline does not add an empty last line, so a single JSON line
// counts as 1.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The result line describes the file written: checked against giflib's reading of it.
void ExpectResultMatchesFile(const TempDir& dir, const std::string& line, const fs::path& file) {
  // This ASSERT only leaves the helper, and the calling test then continues.
  ASSERT_EQ(Jq(dir, line, ".event"), "result") << line;
  EXPECT_EQ(Jq(dir, line, ".file"), file.string());
  EXPECT_EQ(JqNumber(dir, line, "bytes"), static_cast<int64_t>(fs::file_size(file)));
  const GifFile gif = ReadGif(file);
  EXPECT_EQ(JqNumber(dir, line, "frames"), static_cast<int64_t>(gif.frames.size()));
  EXPECT_EQ(JqNumber(dir, line, "width"), gif.screenWidth);
  EXPECT_EQ(JqNumber(dir, line, "height"), gif.screenHeight);
  // duration_cs must be the file's total play time as GifPlayTimeCs counts it from giflib's
  // reading.
  EXPECT_EQ(JqNumber(dir, line, "duration_cs"), test::GifPlayTimeCs(gif));
  std::vector<int> shown;  // the held final frame of Loop off is not among them
  // The 65535 delay marks the held final frame of a non-looping GIF and is skipped. The reported
  // minimum and maximum cover only the frames actually shown.
  for (const int delay : test::GifDelays(gif))
    if (delay != 65535) shown.push_back(delay);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(JqNumber(dir, line, "delay_min_cs"), *std::min_element(shown.begin(), shown.end()));
  EXPECT_EQ(JqNumber(dir, line, "delay_max_cs"), *std::max_element(shown.begin(), shown.end()));
}

TEST_F(CliTest, JsonLinesFollowTheExportAndDescribeTheResult) {
  const std::string video = FixturePath("h264_gop10.mp4").string();
  CliResult r = RunCli(dir_, {video, "-o", Out(), "--json", "--colors", "16", "--no-loop", "--size",
                              "40x40", "--resize", "fit"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u) << r.out;
  int64_t percent = -1;
  // Every line except the last must be a progress event, and the percentages must strictly
  // increase.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    ASSERT_EQ(Jq(dir_, lines[i], ".event"), "progress") << lines[i];
    const int64_t p = JqNumber(dir_, lines[i], "percent");
    EXPECT_GT(p, percent);
    percent = p;
  }
  // The last progress line before the result must reach exactly 100.
  EXPECT_EQ(percent, 100);
  ExpectResultMatchesFile(dir_, lines.back(), Out());
  // @csv quotes strings and leaves numbers and booleans bare. The settings must read as 16
  // colours, the default 1 in 4, speed 100, no loop and "fit".
  EXPECT_EQ(
      Jq(dir_, lines.back(), ".settings | [.colors, .keep_every, .speed, .loop, .resize] | @csv"),
      "16,4,100,false,\"fit\"");

  // The delays reported are the file's, where a nominal delay rounded twice would miss them:
  // 29.97 pictures a second keeping one in three, and 60 a second at double speed.
  for (const auto& [name, args] :
       {std::pair{"ntsc.mp4", std::vector<std::string>{"--keep-every", "3"}},
        {"fps60.mp4", {"--keep-every", "1", "--speed", "200"}}}) {
    SCOPED_TRACE(name);
    // --quiet leaves a single result line, so the whole of r.out can be passed to the helper as
    // that line.
    std::vector<std::string> all{FixturePath(name).string(), "-o", Out("delays.gif"), "--json",
                                 "--quiet"};
    all.insert(all.end(), args.begin(), args.end());
    r = RunCli(dir_, all);
    ASSERT_EQ(r.code, 0) << r.err;
    ExpectResultMatchesFile(dir_, r.out, Out("delays.gif"));
  }

  // --quiet leaves the result alone.
  r = RunCli(dir_, {video, "-o", Out("quiet.gif"), "--json", "--quiet", "--end", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(Lines(r.out).size(), 1u) << r.out;
  ExpectResultMatchesFile(dir_, r.out, Out("quiet.gif"));
  // --end 1 is reported in microseconds: 1 s = 1000000.
  EXPECT_EQ(JqNumber(dir_, r.out, "settings.end_us"), 1000000);
}

// Whether glibc's own converter takes `text` as UTF-8.
bool IsValidUtf8(std::string text) {
  // A UTF-8 to UTF-8 conversion still rejects malformed sequences, so a conversion that fails
  // stands for text that is not UTF-8.
  const iconv_t cd = iconv_open("UTF-8", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // The output never needs more room than the input, so a failure here can only come from the
  // input bytes, not from a full buffer.
  std::string out(text.size() * 2 + 4, '\0');
  char* in = text.data();
  char* to = out.data();
  size_t inLeft = text.size(), outLeft = out.size();
  const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  // The text counts as valid only when the conversion succeeded and used up every input byte.
  return ok && inLeft == 0;
}

// Every JSON line is valid UTF-8 whatever the file names hold (a name that is not UTF-8 also
// comes as hex), and every failure is an error event on the JSON stream.
TEST_F(CliTest, JsonLinesAreUtf8AndReportEveryFailure) {
  const std::string video = FixturePath("h264_gop10.mp4").string();
  // Copies of the same fixture under two names: one that is not UTF-8 and one with a valid
  // two-byte é.
  const std::string bad = "clip\xff\xc0\xed\xa0\x80.mp4";  // a lone byte, an overlong, a surrogate
  fs::copy_file(video, dir_ / bad);
  fs::copy_file(video, dir_ / "caf\xc3\xa9.mp4");
  for (const std::string& name : {bad, std::string("caf\xc3\xa9.mp4")}) {
    SCOPED_TRACE(name);
    const fs::path in = dir_ / name;
    const CliResult r = RunCli(dir_, {in.string(), "-o", (dir_ / (name + ".gif")).string(),
                                      "--json", "--quiet", "--end", "0.3"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsValidUtf8(r.out)) << r.out;
    const bool utf8 = name != bad;
    // Only the UTF-8 name may appear as itself in "input". For the other name the field must
    // differ from the raw bytes, because the output must stay valid UTF-8.
    EXPECT_EQ(Jq(dir_, r.out, ".input == \"" + in.string() + "\""), utf8 ? "true" : "false");
    // Lower-case hex, two digits per byte, of the whole input path as given on the command line.
    std::string hex;
    for (const char c : in.string()) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
      hex += two;
    }
    // jq -r prints "null" for a missing field, so a UTF-8 name must come without input_hex.
    EXPECT_EQ(Jq(dir_, r.out, ".input_hex"), utf8 ? "null" : hex);
    EXPECT_EQ(Jq(dir_, r.out, "has(\"file_hex\")"), utf8 ? "false" : "true");
  }

  // One error event per failure, on the stream the JSON lines take, with the exit status.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    // `.input // ""` turns a missing or null input into "", so "" matches a failure that names no
    // input.
    const char* input;  // "" when the failure concerns no input
  };
  const std::string notVideo = FixturePath("random.mp4").string();
  fs::create_directory(dir_ / "gifs");
  const std::vector<Case> cases = {
      {"not a video", {notVideo, "-o", Out()}, 3, notVideo.c_str()},
      {"estimate of no video", {notVideo, "--estimate"}, 3, notVideo.c_str()},
      {"bad argument", {video, "-o", Out(), "--size", "45"}, 2, ""},
      {"batch with one bad input",
       {video, notVideo, "-o", (dir_ / "gifs").string()},
       3,
       notVideo.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // Every case also gets JSON output, --quiet and a short clip, so the errors can be found among
    // the lines on stdout.
    args.insert(args.end(), {"--json", "--quiet", "--end", "0.3"});
    const CliResult r = RunCli(dir_, args);
    EXPECT_EQ(r.code, c.code) << r.err;
    std::vector<std::string> errors;
    for (const std::string& line : Lines(r.out))
      if (Jq(dir_, line, ".event") == "error") errors.push_back(line);
    // Exactly one error event per failing run, including the batch where one of two inputs fails.
    ASSERT_EQ(errors.size(), 1u) << r.out;
    EXPECT_EQ(JqNumber(dir_, errors[0], "code"), c.code);
    EXPECT_EQ(Jq(dir_, errors[0], ".message | length > 0"), "true");
    // The error must name the input that failed, or none for a bad argument.
    EXPECT_EQ(Jq(dir_, errors[0], ".input // \"\""), c.input);
  }
}

// Every size the checks allow is made in both modes, however far its sides' ratio lies from the
// video's (scaling a 1280 x 720 video to 10 x 65535 is beyond swscale in one step), and the
// estimate foretells it.
TEST_F(CliTest, EverySizeTheChecksAllowIsMadeInBothModes) {
  const std::string video = FixturePath("hd720.mp4").string();
  // Extreme side ratios from the 1280 x 720 video: very wide, very tall, and both far from the
  // source.
  for (const char* size : {"8000x1", "1x30000", "10x65535"}) {
    for (const char* quality : {"standard", "best"}) {
      SCOPED_TRACE(std::string(size) + ", " + quality);
      const std::vector<std::string> settings = {"--size", size,    "--quality",
                                                 quality,  "--end", "0.2"};
      std::vector<std::string> args = {video, "-o", Out(), "--json", "--quiet"};
      args.insert(args.end(), settings.begin(), settings.end());
      const CliResult r = RunCli(dir_, args);
      ASSERT_EQ(r.code, 0) << r.err;
      const GifFile gif = ReadGif(Out());
      // The GIF's screen must have exactly the requested sides, written back as "WxH".
      EXPECT_EQ(std::to_string(gif.screenWidth) + "x" + std::to_string(gif.screenHeight), size);
      args = {video, "--estimate", "--json"};
      args.insert(args.end(), settings.begin(), settings.end());
      const CliResult e = RunCli(dir_, args);
      ASSERT_EQ(e.code, 0) << e.err;
      // The estimate with the same settings must predict the frame count and byte size exactly and
      // say so with exact: true.
      EXPECT_EQ(JqNumber(dir_, e.out, "frames"), static_cast<int64_t>(gif.frames.size()));
      EXPECT_EQ(Jq(dir_, e.out, ".exact"), "true");
      EXPECT_EQ(JqNumber(dir_, e.out, "bytes"), static_cast<int64_t>(fs::file_size(Out())));
    }
  }
}

// --estimate writes nothing and foretells the export: frames, size and duration exactly, bytes
// within the estimate's aim (exact for clips short enough to encode whole).
TEST_F(CliTest, EstimateForetellsTheExport) {
  struct Case {
    const char* file;
    std::vector<std::string> args;
    bool exact;
  };
  // The last field says whether the estimate must call itself exact. Only the 0.6 s clip is
  // expected to be short enough to encode whole.
  const std::vector<Case> cases = {
      {"h264_gop10.mp4", {"--end", "0.6"}, true},
      {"h264_gop10.mp4", {"--keep-every", "1", "--no-loop", "--start", "0.2"}, false},
      {"hd720.mp4", {"--size", "50", "--colors", "256"}, false},
      {"vp9.webm", {"--size", "100", "--keep-every", "2"}, false},
      {"noduration.mkv", {"--keep-every", "1"}, false},
      // Uneven timing: the delays follow the pictures' own times.
      {"ntsc.mp4", {"--keep-every", "1", "--speed", "130"}, false},
      {"vfr.mkv", {"--keep-every", "2", "--no-loop"}, false},
      {"vfr.mkv", {"--keep-every", "1", "--speed", "70", "--start", "0.1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + testing::PrintToString(c.args));
    std::vector<std::string> args = {FixturePath(c.file).string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> estimateArgs = args;
    estimateArgs.insert(estimateArgs.end(), {"--estimate", "--json"});
    const CliResult e = RunCli(dir_, estimateArgs);
    ASSERT_EQ(e.code, 0) << e.err;
    // --estimate under --json prints a single line and nothing else.
    ASSERT_EQ(Lines(e.out).size(), 1u) << e.out;
    EXPECT_EQ(Jq(dir_, e.out, ".exact"), c.exact ? "true" : "false");
    EXPECT_FALSE(fs::exists(Out()));

    // The same arguments, now exporting, give the real values to compare with the estimate.
    args.insert(args.end(), {"-o", Out().string(), "--json", "--quiet"});
    const CliResult x = RunCli(dir_, args);
    ASSERT_EQ(x.code, 0) << x.err;
    for (const char* field : {"frames", "width", "height", "duration_cs"})
      EXPECT_EQ(JqNumber(dir_, e.out, field), JqNumber(dir_, x.out, field)) << field;
    // This removal keeps the next case's check that --estimate wrote nothing meaningful.
    fs::remove(Out());
    const double ratio = static_cast<double>(JqNumber(dir_, e.out, "bytes")) /
                         static_cast<double>(JqNumber(dir_, x.out, "bytes"));
    // An exact estimate must match to the byte. Otherwise the bytes may differ by up to 15 %
    // either way.
    if (c.exact)
      EXPECT_EQ(ratio, 1.0);
    else
      EXPECT_NEAR(ratio, 1.0, 0.15);
  }
  const CliResult text = RunCli(dir_, {FixturePath("h264_gop10.mp4").string(), "--estimate"});
  ASSERT_EQ(text.code, 0) << text.err;
  // The default export of the fixture: 13 frames of 16 cs is 208 cs, shown as 2.08 s.
  EXPECT_NE(text.out.find("13 frames of 32 x 24, 2.08 s"), std::string::npos) << text.out;
}

// --max-size: the file stays within the limit, whatever the video; an impossible limit fails
// with its own code and touches nothing.
TEST_F(CliTest, MaxSizeKeepsTheFileWithinTheLimit) {
  struct Case {
    const char* file;
    std::vector<std::string> args;
    double share;  // the limit, as a share of the unlimited file
  };
  const std::vector<Case> cases = {
      {"hd720.mp4", {"--size", "100", "--colors", "256"}, 0.3},
      // Best quality spends its lossy levels on other trades than the standard mode's coder.
      {"hd720.mp4", {"--size", "100", "--colors", "256", "--quality", "best"}, 0.4},
      {"h264_gop10.mp4", {"--size", "120x90", "--resize", "cut", "--keep-every", "1"}, 0.5},
      {"vp9.webm", {"--size", "50", "--colors", "128"}, 0.05},
      {"mpeg4.avi", {"--size", "100"}, 0.9},
      // A strip: well below its 40 pixels' height, the width shrinks alike.
      {"hd720.mp4", {"--crop", "1280x40+0+0", "--size", "100", "--keep-every", "1"}, 0.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {FixturePath(c.file).string(), "-o", Out().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> fullArgs = args;
    fullArgs.insert(fullArgs.end(), {"--json", "--quiet"});
    CliResult r = RunCli(dir_, fullArgs);
    ASSERT_EQ(r.code, 0) << r.err;
    // Remembers how many pictures the unlimited run kept, to tell below whether the size search
    // also dropped pictures.
    const int64_t fullKeep = JqNumber(dir_, r.out, "settings.keep_every");
    const GifFile full = ReadGif(Out());
    // The limit is a share of the real unlimited file, truncated to whole bytes, so each case sets
    // a limit it knows to be below the full size.
    const auto limit = static_cast<int64_t>(fs::file_size(Out()) * c.share);
    args.insert(args.end(), {"--max-size", std::to_string(limit), "--json", "--quiet"});
    r = RunCli(dir_, args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_LE(static_cast<int64_t>(fs::file_size(Out())), limit);
    // Under a limit the run also reports on stderr what it finally wrote.
    EXPECT_NE(r.err.find("--max-size: wrote"), std::string::npos) << r.err;
    ExpectResultMatchesFile(dir_, r.out, Out());
    const GifFile small = ReadGif(Out());
    // Every step keeps the aspect, within a pixel's rounding.
    EXPECT_LE(
        std::abs(small.screenWidth * full.screenHeight - small.screenHeight * full.screenWidth),
        full.screenWidth + full.screenHeight)
        << small.screenWidth << "x" << small.screenHeight;
    // The frame rate is kept unless the search went on to keep fewer pictures.
    if (JqNumber(dir_, r.out, "settings.keep_every") == fullKeep) {
      EXPECT_EQ(small.frames.size(), full.frames.size());
      EXPECT_EQ(test::GifDelays(small), test::GifDelays(full));
    } else {
      EXPECT_LT(small.frames.size(), full.frames.size());
    }
  }

  const fs::path keep = Out("keep.gif");
  // The existing file here is three bytes the run must leave as they are when the limit cannot be
  // met.
  test::WriteFileBytes(keep, {'o', 'l', 'd'});
  const CliResult r =
      RunCli(dir_, {FixturePath("hd720.mp4").string(), "-o", keep.string(), "--max-size", "200"});
  // 200 bytes is below any GIF of this video, so the run fails with exit code 7 and the limit in
  // its message.
  EXPECT_EQ(r.code, 7) << r.err;
  EXPECT_NE(r.err.find("cannot keep the GIF"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(200 bytes)"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFileBytes(keep), (std::vector<uint8_t>{'o', 'l', 'd'}));

  // k and M are SI, Ki and Mi binary; a fraction is exact and rounds down. The JSON settings
  // state the limit in bytes.
  const std::pair<const char*, int64_t> units[] = {
      {"0.5k", 500},     {"0.5Ki", 512},     {"2.9999k", 2999}, {"1kB", 1000},
      {"1.5M", 1500000}, {"1.5Mi", 1572864}, {"777", 777},
  };
  for (const auto& [text, bytes] : units) {
    const CliResult u =
        RunCli(dir_, {FixturePath("rgb_ffv1.mkv").string(), "-o", Out("u.gif"), "--size", "8x6",
                      "--colors", "4", "--max-size", text, "--json", "--quiet"});
    ASSERT_EQ(u.code, 0) << text << u.err;
    EXPECT_EQ(JqNumber(dir_, u.out, "settings.max_size"), bytes) << text;
  }

  // Refused with exit code 2 and no file: a zero limit, 2G, a unit without a number, 0.0001k (0.1
  // byte, which rounds down to 0), a lower-case m, and --estimate given together with -o.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--max-size", "0"},
                                              {"--max-size", "2G"},
                                              {"--max-size", "k"},
                                              {"--max-size", "0.0001k"},
                                              {"--max-size", "1.5m"},
                                              {"--estimate"}}) {
    std::vector<std::string> args = {FixturePath("h264_gop10.mp4").string(), "-o", Out("x.gif")};
    args.insert(args.end(), bad.begin(), bad.end());
    EXPECT_EQ(RunCli(dir_, args).code, 2) << bad[0];
    EXPECT_FALSE(fs::exists(Out("x.gif")));
  }
}

// --estimate under a limit names the step the export tries first, found without writing a file;
// a limit out of reach is exit 7 as for the export.
TEST_F(CliTest, EstimateUnderALimitForetellsTheSearchsFirstStep) {
  const std::string video = FixturePath("hd720.mp4").string();
  const std::vector<std::string> chosen = {"--size", "100", "--colors", "256", "--keep-every", "1"};
  std::vector<std::string> fullArgs = {video, "--estimate", "--json"};
  fullArgs.insert(fullArgs.end(), chosen.begin(), chosen.end());
  // The unlimited estimate's byte count is the base the three limits below are built from.
  const CliResult full = RunCli(dir_, fullArgs);
  ASSERT_EQ(full.code, 0) << full.err;
  const int64_t fullBytes = JqNumber(dir_, full.out, "bytes");
  struct Case {
    std::vector<std::string> limit;
    int64_t bytes;
  };
  // Each limit is paired with the byte value it must resolve to: a quarter of the estimate, the
  // emoji service's 256 KiB, and a limit twice the estimate that does not bind.
  const Case cases[] = {
      {{"--max-size", std::to_string(fullBytes / 4)}, fullBytes / 4},
      {{"--fit-for", "emoji"}, 256 * 1024},
      {{"--max-size", std::to_string(fullBytes * 2)}, fullBytes * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit.back());
    std::vector<std::string> args = {video};
    args.insert(args.end(), chosen.begin(), chosen.end());
    args.insert(args.end(), c.limit.begin(), c.limit.end());
    std::vector<std::string> estimateArgs = args;
    estimateArgs.insert(estimateArgs.end(), {"--estimate", "--json"});
    const CliResult e = RunCli(dir_, estimateArgs);
    ASSERT_EQ(e.code, 0) << e.err;
    // The step is chosen from estimates alone. Its stated width must be the one in its settings,
    // and its bytes must be within the limit.
    EXPECT_EQ(Jq(dir_, e.out, ".chosen_by"), "estimates");
    EXPECT_EQ(JqNumber(dir_, e.out, "settings.max_size"), c.bytes);
    EXPECT_LE(JqNumber(dir_, e.out, "bytes"), c.bytes);
    EXPECT_EQ(JqNumber(dir_, e.out, "width"), JqNumber(dir_, e.out, "settings.width"));
    EXPECT_FALSE(fs::exists(Out()));

    args.insert(args.end(), {"-o", Out().string(), "--json", "--quiet"});
    const CliResult x = RunCli(dir_, args);
    ASSERT_EQ(x.code, 0) << x.err;
    // The export's first step, as its "trying" line names it.
    const std::string choice =
        Jq(dir_, e.out,
           R"j("\(.settings.width)x\(.settings.height), \(.settings.colors) colours, )j"
           R"j(1 in \(.settings.keep_every), lossy \(.settings.lossy)")j")
            .value_or("?");
    EXPECT_NE(x.err.find(": trying " + choice + "\n"), std::string::npos) << choice << "\n"
                                                                          << x.err;
    // The first and last positions of ": trying " are equal only when it appears exactly once, so
    // the export stopped at the step the estimate foretold.
    EXPECT_EQ(x.err.find(": trying "), x.err.rfind(": trying ")) << "one whole export";
    EXPECT_LE(JqNumber(dir_, x.out, "bytes"), c.bytes);
    fs::remove(Out());
  }

  // Text mode states the limit in kB and in bytes with thousands separators.
  std::vector<std::string> args = {video, "--estimate", "--max-size", "300k"};
  args.insert(args.end(), chosen.begin(), chosen.end());
  const CliResult text = RunCli(dir_, args);
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("\n--max-size 300 kB (300,000 bytes): would try "), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("(chosen by estimates;"), std::string::npos) << text.out;

  // An unreachable limit fails the estimate with the same exit code 7 as the export, and nothing
  // is printed on stdout.
  const CliResult out = RunCli(dir_, {video, "--estimate", "--max-size", "200"});
  EXPECT_EQ(out.code, 7) << out.err;
  EXPECT_NE(out.err.find("cannot keep the GIF"), std::string::npos) << out.err;
  EXPECT_EQ(out.out, "");
}

// --fit-for: a service's limit and picture cap, the smaller of it and --max-size holding; like
// --max-size it is refused where no GIF is written.
TEST_F(CliTest, FitForKeepsAServicesLimitAndPictureCap) {
  const std::string video = FixturePath("hd720.mp4").string();
  struct Case {
    std::vector<std::string> args;
    int64_t limit;
  };
  // emoji alone brings its 256 KiB limit. A smaller --max-size of 40k takes its place and is
  // reported as 40000.
  const Case cases[] = {
      {{"--fit-for", "emoji"}, 256 * 1024},
      {{"--fit-for", "emoji", "--max-size", "40k"}, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = {video,          "-o", Out().string(), "--size", "100",
                                     "--keep-every", "1",  "--colors",     "256",    "--json",
                                     "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(dir_, args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_LE(static_cast<int64_t>(fs::file_size(Out())), c.limit);
    EXPECT_EQ(JqNumber(dir_, r.out, "settings.max_size"), c.limit);
    EXPECT_EQ(Jq(dir_, r.out, ".settings.fit_for"), std::string("emoji"));
    const GifFile gif = ReadGif(Out());
    // The service's picture cap: neither side may pass 128 pixels.
    EXPECT_LE(gif.screenWidth, 128);
    EXPECT_LE(gif.screenHeight, 128);
    ExpectResultMatchesFile(dir_, r.out, Out());
  }
  // Refused with exit code 2 and no file: a service that is not known, and slack together with
  // --format webp.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--fit-for", "myspace"},
                                              {"--fit-for", "slack", "--format", "webp"}}) {
    std::vector<std::string> args = {video, "-o", Out("x").string()};
    args.insert(args.end(), bad.begin(), bad.end());
    EXPECT_EQ(RunCli(dir_, args).code, 2) << bad.back();
    EXPECT_FALSE(fs::exists(Out("x")));
  }
}

}  // namespace
}  // namespace clipmint
