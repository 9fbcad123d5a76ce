// TFFDecoder against real FFmpeg on the committed fixtures (tests/fixtures/make-fixtures).
#include "video/ff_decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "support/test_support.h"
#include "video/tone_map.h"
#include "video/video_rules.h"

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using test::FixturePath;

constexpr int64_t kGop10Frame = 40000;  // h264_gop10.mp4: 25 fps, key frame every 10 pictures

std::string Fixture(const std::string& name) { return FixturePath(name).string(); }

std::map<std::string, int> FrameCounts() {
  std::map<std::string, int> counts;
  std::ifstream in(FixturePath("frame-counts.txt"));
  std::string name;
  int count;
  while (in >> name >> count) counts[name] = count;
  return counts;
}

class FFDecoderTest : public ::testing::Test {
 protected:
  // One decoder holds the libraries for the whole suite, so that each test's own binding finds
  // them already mapped instead of loading FFmpeg's dependencies again.
  static void SetUpTestSuite() {
    keeper = new TFFDecoder;
    ASSERT_TRUE(keeper->BindCodecLibraries(""));
  }
  static void TearDownTestSuite() {
    delete keeper;
    keeper = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(decoder.BindCodecLibraries("")); }

  static inline TFFDecoder* keeper = nullptr;

  void Open(const std::string& name) { ASSERT_TRUE(decoder.OpenMedia(Fixture(name))) << name; }

  // Every picture time from the current position to the end of the file.
  std::vector<int64_t> ReadToEnd() {
    std::vector<int64_t> times;
    while (decoder.ReadNextFrame()) times.push_back(decoder.FrameTime());
    return times;
  }

  TFFDecoder decoder;
};

TEST_F(FFDecoderTest, ClassifiesEveryKindOfFile) {
  const std::pair<const char*, TMediaKind> cases[] = {
      {"h264_gop10.mp4", mkVideo}, {"mpeg4.avi", mkVideo},
      {"vp9.webm", mkVideo},       {"h264_audio.mkv", mkVideo},
      {"h264.ts", mkVideo},        {"fps8.mp4", mkVideo},
      {"ntsc.mp4", mkVideo},       {"vfr.mkv", mkVideo},
      {"noduration.mkv", mkVideo}, {"rgb_ffv1.mkv", mkVideo},
      {"hd720.mp4", mkVideo},      {"truncated.mp4", mkVideo},
      {"still.png", mkImage},      {"still.jpg", mkImage},
      {"seq_001.png", mkImage},    {"seq_%03d.png", mkImage},
      {"cover.mp3", mkAudio},      {"tone.wav", mkAudio},
      {"empty.mp4", mkNone},       {"truncated_nomoov.mp4", mkNone},
      {"random.mp4", mkNone},      {"no-such-file.mp4", mkNone},
      {"zero_size.mkv", mkNone},  // pictures of 0 x 0: nothing to show
  };
  for (const auto& [name, kind] : cases) {
    EXPECT_EQ(ClassifyMedia(decoder, Fixture(name)), kind) << name;
    if (kind == mkNone) {
      EXPECT_EQ(decoder.VideoTrackCount(), 0) << name;
    }
  }
  ASSERT_EQ(ClassifyMedia(decoder, Fixture("seq_%03d.png")), mkImage);
  EXPECT_EQ(decoder.ContainerName(), "image2");
  ASSERT_EQ(ClassifyMedia(decoder, Fixture("cover.mp3")), mkAudio);
  EXPECT_EQ(decoder.ContainerName(), "mp3");
  EXPECT_EQ(decoder.AudioTrackCount(), 1);
  EXPECT_EQ(decoder.VideoTrackCount(), 0);  // the cover picture is not a video track
  ASSERT_EQ(ClassifyMedia(decoder, Fixture("h264_audio.mkv")), mkVideo);
  EXPECT_EQ(decoder.ContainerName(), "matroska,webm");
  EXPECT_EQ(decoder.VideoTrackCount(), 1);
  EXPECT_EQ(decoder.AudioTrackCount(), 1);
}

// A name that reads like an image-sequence pattern names one file: its numbered neighbours are
// never read, and without a file of that very name no picture comes out.
TEST_F(FFDecoderTest, PatternNamesAreFileNames) {
  test::TempDir dir;
  for (const char* name : {"seq_001.png", "seq_002.png", "seq_003.png"})
    fs::copy_file(FixturePath(name), dir / name);
  fs::copy_file(FixturePath("still.png"), dir / "seq_%03d.png");
  ASSERT_TRUE(decoder.OpenMedia((dir / "seq_%03d.png").string()));
  decoder.SeekTo(kSeekDefault, 0);
  int pictures = 0;
  while (decoder.ReadNextFrame()) ++pictures;
  EXPECT_EQ(pictures, 1);
  decoder.CloseMedia();
  fs::remove(dir / "seq_%03d.png");
  if (decoder.OpenMedia((dir / "seq_%03d.png").string())) {
    decoder.SeekTo(kSeekDefault, 0);
    EXPECT_FALSE(decoder.ReadNextFrame());
  }
}

TEST_F(FFDecoderTest, ReportsSizeRateAndDuration) {
  struct Case {
    const char* name;
    int32_t width, height, num, den;
    int64_t fileUs;
    int32_t frameDelay, trackSteps;
  } cases[] = {
      {"h264_gop10.mp4", 160, 120, 25, 1, 2'000'000, 4, 50},
      {"fps8.mp4", 160, 120, 8, 1, 2'000'000, 12, 16},
      {"ntsc.mp4", 160, 120, 30000, 1001, 1'001'000, 3, 30},
      {"hd720.mp4", 1280, 720, 25, 1, 2'000'000, 4, 50},
      // Without a stated duration the packets are read once for it at open.
      {"noduration.mkv", 160, 120, 25, 1, 1'000'000, 4, 25},
      {"raw.h264", 160, 120, 25, 1, 2'000'000, 4, 50},
      {"raw.hevc", 160, 120, 25, 1, 2'000'000, 4, 50},
      {"anamorphic.m2v", 256, 144, 25, 1, 200'000, 4, 5},
      {"rot90.mp4", 36, 64, 25, 1, 120'000, 4, 3},
  };
  for (const Case& c : cases) {
    Open(c.name);
    const TVideoStreamInfo video = decoder.QueryVideoInfo();
    const TFileStreamInfo file = decoder.QueryFileInfo();
    EXPECT_EQ(video.FrameWidth, c.width) << c.name;
    EXPECT_EQ(video.FrameHeight, c.height) << c.name;
    EXPECT_EQ(video.FrameRateNum, c.num) << c.name;
    EXPECT_EQ(video.FrameRateDen, c.den) << c.name;
    EXPECT_EQ(file.DurationUs, c.fileUs) << c.name;
    EXPECT_EQ(FrameDelayFromRate(video.FrameRateNum, video.FrameRateDen), c.frameDelay) << c.name;
    EXPECT_EQ(ComputeTrackSteps(video, file), c.trackSteps) << c.name;
  }
}

TEST_F(FFDecoderTest, SteppingForwardYieldsEveryPictureOnce) {
  for (const auto& [name, count] : FrameCounts()) {
    Open(name);
    const std::vector<int64_t> times = ReadToEnd();
    EXPECT_EQ(static_cast<int>(times.size()), count) << name;
    ASSERT_FALSE(times.empty()) << name;
    EXPECT_EQ(times.front(), 0) << name;
    for (size_t i = 1; i < times.size(); ++i)
      EXPECT_LT(times[i - 1], times[i]) << name << " picture " << i;
    // At the end the last picture stays current.
    EXPECT_FALSE(decoder.ReadNextFrame()) << name;
    EXPECT_EQ(decoder.FrameTime(), times.back()) << name;
    TFrameBitmap bitmap;
    EXPECT_TRUE(decoder.RenderFrameTo(bitmap)) << name;
    EXPECT_EQ(bitmap.DisplayWidth, decoder.QueryVideoInfo().FrameWidth) << name;
    EXPECT_EQ(bitmap.DisplayHeight, decoder.QueryVideoInfo().FrameHeight) << name;
  }
}

// The times read from the packets are the times decoding gives, for the whole file and for a
// range in the middle (which starts between key frames); a raw stream has none to read.
TEST_F(FFDecoderTest, PictureTimesWithoutDecodingAreTheDecodedOnes) {
  for (const auto& [name, count] : FrameCounts()) {
    SCOPED_TRACE(name);
    Open(name);
    const std::vector<int64_t> decoded = ReadToEnd();
    std::vector<int64_t> times;
    if (!decoder.ReadPictureTimes(0, std::numeric_limits<int64_t>::max(), times)) {
      EXPECT_TRUE(times.empty());
      EXPECT_TRUE(name == "notimes.h264" || name == "raw.h264" || name == "raw.hevc" ||
                  name == "anamorphic.m2v");
      continue;
    }
    EXPECT_EQ(times, decoded);
    // After it the decoder reads on from the range's start as after a seek.
    EXPECT_EQ(decoder.FrameTime(), NoTime);
    ASSERT_TRUE(decoder.ReadNextFrame());
    EXPECT_LE(decoder.FrameTime(), 0);

    const size_t from = decoded.size() / 3, to = decoded.size() * 2 / 3;
    ASSERT_TRUE(decoder.ReadPictureTimes(decoded[from], decoded[to], times));
    EXPECT_EQ(times, std::vector<int64_t>(decoded.begin() + static_cast<ptrdiff_t>(from),
                                          decoded.begin() + static_cast<ptrdiff_t>(to) + 1));
  }
}

TEST_F(FFDecoderTest, KeyFrameJumpsLandOnTheKeyFrames) {
  Open("h264_gop10.mp4");
  ASSERT_TRUE(decoder.ReadNextFrame());
  for (int64_t key : {400'000, 800'000, 1'200'000, 1'600'000}) {
    ASSERT_TRUE(decoder.JumpToNextKeyFrame());
    EXPECT_EQ(decoder.FrameTime(), key);
  }
  // No key frame after the last one: the jump fails and the picture stays, also from inside the
  // last group of pictures.
  EXPECT_FALSE(decoder.JumpToNextKeyFrame());
  EXPECT_EQ(decoder.FrameTime(), 1'600'000);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(decoder.ReadNextFrame());
  EXPECT_FALSE(decoder.JumpToNextKeyFrame());
  EXPECT_EQ(decoder.FrameTime(), 1'800'000);
  for (int64_t key : {1'600'000, 1'200'000, 800'000, 400'000, 0}) {
    ASSERT_TRUE(decoder.JumpToPreviousKeyFrame());
    EXPECT_EQ(decoder.FrameTime(), key);
  }
  // At the first key frame the first picture is shown again.
  ASSERT_TRUE(decoder.JumpToPreviousKeyFrame());
  EXPECT_EQ(decoder.FrameTime(), 0);

  // From inside a group of pictures, back to its own key frame.
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(decoder.ReadNextFrame());
  ASSERT_EQ(decoder.FrameTime(), 15 * kGop10Frame);
  ASSERT_TRUE(decoder.JumpToPreviousKeyFrame());
  EXPECT_EQ(decoder.FrameTime(), 400'000);
  // Right after a seek the seek's time is the reference.
  ASSERT_TRUE(decoder.SeekTo(kSeekBackward, 1'000'000));
  ASSERT_TRUE(decoder.JumpToPreviousKeyFrame());
  EXPECT_EQ(decoder.FrameTime(), 800'000);
}

TEST_F(FFDecoderTest, StepBackWalksToTheFirstPicture) {
  for (const char* name : {"h264_gop10.mp4", "vfr.mkv", "mpeg4.avi", "vp9.webm", "h264.ts",
                           "raw.h264", "raw.hevc", "anamorphic.m2v"}) {
    Open(name);
    const std::vector<int64_t> forward = ReadToEnd();
    ASSERT_GE(forward.size(), 2u) << name;
    for (size_t i = forward.size() - 1; i-- > 0;) {
      ASSERT_TRUE(decoder.StepBackOneFrame()) << name << " from " << decoder.FrameTime();
      ASSERT_EQ(decoder.FrameTime(), forward[i]) << name;
    }
    // At the first picture it stays there.
    EXPECT_TRUE(decoder.StepBackOneFrame()) << name;
    EXPECT_EQ(decoder.FrameTime(), forward.front()) << name;
    // And forward again from there.
    ASSERT_TRUE(decoder.ReadNextFrame()) << name;
    EXPECT_EQ(decoder.FrameTime(), forward[1]) << name;
  }
}

TEST_F(FFDecoderTest, SeekToZeroFindsTheFirstPictureWithEveryFlag) {
  for (const char* name : {"h264_gop10.mp4", "mpeg4.avi", "vp9.webm", "h264.ts", "vfr.mkv",
                           "noduration.mkv", "raw.h264", "raw.hevc"}) {
    Open(name);
    for (uint8_t flags : {kSeekDefault, kSeekBackward, kSeekAny}) {
      for (int i = 0; i < 7; ++i) decoder.ReadNextFrame();
      ASSERT_TRUE(decoder.SeekTo(flags, 0)) << name << " flags " << int(flags);
      EXPECT_EQ(decoder.FrameTime(), NoTime);
      ASSERT_TRUE(decoder.ReadNextFrame()) << name << " flags " << int(flags);
      EXPECT_EQ(decoder.FrameTime(), 0) << name << " flags " << int(flags);
    }
  }
}

TEST_F(FFDecoderTest, SeekThenDecodeReachesTheFirstPictureAtOrAfterTheTarget) {
  Open("h264_gop10.mp4");
  for (int64_t target : {1, 39'999, 40'000, 399'999, 400'000, 600'000, 1'000'001, 1'960'000}) {
    const int64_t expected = (target + kGop10Frame - 1) / kGop10Frame * kGop10Frame;
    ASSERT_TRUE(decoder.SeekTo(kSeekBackward, target)) << target;
    ASSERT_TRUE(decoder.ReadNextFrame()) << target;
    EXPECT_LE(decoder.FrameTime(), target);
    while (decoder.FrameTime() < target) ASSERT_TRUE(decoder.ReadNextFrame()) << target;
    EXPECT_EQ(decoder.FrameTime(), expected) << target;
  }
  // The default flag lands on the first key frame at or after the time, "any" wherever it can.
  ASSERT_TRUE(decoder.SeekTo(kSeekDefault, 600'000));
  ASSERT_TRUE(decoder.ReadNextFrame());
  EXPECT_EQ(decoder.FrameTime(), 800'000);
  ASSERT_TRUE(decoder.SeekTo(kSeekAny, 600'000));
  ASSERT_TRUE(decoder.ReadNextFrame());
  EXPECT_GE(decoder.FrameTime(), 0);
  // Past the end: the decode runs out.
  ASSERT_TRUE(decoder.SeekTo(kSeekBackward, 2'000'000));
  int64_t last = NoTime;
  while (decoder.ReadNextFrame()) last = decoder.FrameTime();
  EXPECT_LT(last, 2'000'000);
}

TEST_F(FFDecoderTest, RendersTheLosslessSourceExactly) {
  const std::vector<uint8_t> reference = test::ReadFileBytes(FixturePath("rgb_ffv1.bgra"));
  const size_t frameBytes = 64 * 48 * 4;
  ASSERT_EQ(reference.size(), 5 * frameBytes);
  Open("rgb_ffv1.mkv");
  TFrameBitmap bitmap;
  EXPECT_FALSE(decoder.RenderFrameTo(bitmap));  // nothing decoded yet
  for (size_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(decoder.ReadNextFrame());
    ASSERT_TRUE(decoder.RenderFrameTo(bitmap));
    ASSERT_EQ(bitmap.Width, 64);
    ASSERT_EQ(bitmap.Height, 48);
    const std::vector<uint8_t> expected(reference.begin() + i * frameBytes,
                                        reference.begin() + (i + 1) * frameBytes);
    EXPECT_TRUE(bitmap.Pixels == expected) << "picture " << i;
  }
  ASSERT_TRUE(decoder.SeekTo(kSeekBackward, 0));
  EXPECT_FALSE(decoder.RenderFrameTo(bitmap));
  decoder.CloseMedia();
  EXPECT_FALSE(decoder.RenderFrameTo(bitmap));
}

TEST_F(FFDecoderTest, RendersAYuvPictureWithItsColours) {
  // testsrc2's first picture has a white border region at the top left? Check the mean instead:
  // a BT.601/709 mix-up or a swapped byte order shows as a colour cast on a known grey frame.
  test::TempDir dir;
  const fs::path grey = dir / "grey.mp4";
  ASSERT_EQ(
      std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i color=c=0x4080C0:s=64x48:d=0.1 "
                   "-c:v libx264 -pix_fmt yuv420p -qp 0 -y " +
                   grey.string())
                      .c_str()),
      0);
  ASSERT_TRUE(decoder.OpenMedia(grey.string()));
  ASSERT_TRUE(decoder.ReadNextFrame());
  TFrameBitmap bitmap;
  ASSERT_TRUE(decoder.RenderFrameTo(bitmap));
  const uint8_t* p = bitmap.Row(24) + 32 * 4;
  EXPECT_NEAR(p[0], 0xC0, 3);  // blue
  EXPECT_NEAR(p[1], 0x80, 3);  // green
  EXPECT_NEAR(p[2], 0x40, 3);  // red
}

// swscale's vector code writes whole blocks past a row's end at some widths (1080, the width of
// portrait phone videos, among them); nothing may land after the picture's bytes.
TEST_F(FFDecoderTest, RenderingWritesNothingPastThePicture) {
  test::TempDir dir;
  for (const char* size : {"168x32", "1080x16", "176x32"}) {
    const fs::path clip = dir / (std::string(size) + ".mp4");
    ASSERT_EQ(
        std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=s=" + std::string(size) +
                     ":d=0.1 -c:v libx264 -pix_fmt yuv420p -y " + clip.string())
                        .c_str()),
        0);
    ASSERT_TRUE(decoder.OpenMedia(clip.string())) << size;
    ASSERT_TRUE(decoder.ReadNextFrame()) << size;
    const TVideoStreamInfo info = decoder.QueryVideoInfo();
    const size_t bytes = static_cast<size_t>(info.StoredWidth) * info.StoredHeight * 4;
    // Bytes past the picture that stay in the vector's own memory when it shrinks to the
    // picture's size, so that a stray write shows without corrupting the heap.
    constexpr size_t kGuard = 1024;
    TFrameBitmap bitmap;
    bitmap.Pixels.assign(bytes + kGuard, 0xA5);
    ASSERT_TRUE(decoder.RenderFrameTo(bitmap)) << size;
    ASSERT_EQ(bitmap.Pixels.size(), bytes) << size;
    const uint8_t* tail = bitmap.Pixels.data() + bytes;
    EXPECT_EQ(std::count(tail, tail + kGuard, uint8_t{0xA5}), static_cast<long>(kGuard)) << size;
    decoder.CloseMedia();
  }
}

TEST_F(FFDecoderTest, EveryOperationFailsCleanlyWithoutAPicture) {
  TFrameBitmap bitmap;
  auto expectNothing = [&](const std::string& when) {
    EXPECT_EQ(decoder.FrameTime(), NoTime) << when;
    EXPECT_FALSE(decoder.ReadNextFrame()) << when;
    EXPECT_FALSE(decoder.SeekTo(kSeekDefault, 0)) << when;
    EXPECT_FALSE(decoder.JumpToNextKeyFrame()) << when;
    EXPECT_FALSE(decoder.JumpToPreviousKeyFrame()) << when;
    EXPECT_FALSE(decoder.StepBackOneFrame()) << when;
    EXPECT_FALSE(decoder.RenderFrameTo(bitmap)) << when;
    EXPECT_LE(decoder.VideoTrackCount(), 0) << when;
    EXPECT_EQ(decoder.QueryVideoInfo().FrameWidth, 0) << when;
    EXPECT_EQ(decoder.QueryVideoInfo().DurationUs, -1) << when;
    EXPECT_EQ(decoder.QueryFileInfo().DurationUs, -1) << when;
  };
  expectNothing("before any open");
  decoder.CloseMedia();
  expectNothing("after closing nothing");
  Open("h264_gop10.mp4");
  ASSERT_TRUE(decoder.ReadNextFrame());
  decoder.CloseMedia();
  expectNothing("after CloseMedia");
  EXPECT_EQ(decoder.AudioTrackCount(), 0);
  EXPECT_EQ(decoder.ContainerName(), "");

  for (const char* name : {"empty.mp4", "random.mp4", "truncated_nomoov.mp4", "no-such-file.mp4"}) {
    EXPECT_FALSE(decoder.OpenMedia(Fixture(name))) << name;
    expectNothing(name);
  }
  // A refused open also closes the file that was open before.
  Open("h264_gop10.mp4");
  EXPECT_FALSE(decoder.OpenMedia(Fixture("random.mp4")));
  expectNothing("after a refused open");

  // Audio only: opens, but there is no picture to read.
  Open("tone.wav");
  EXPECT_EQ(decoder.VideoTrackCount(), 0);
  EXPECT_EQ(decoder.AudioTrackCount(), 1);
  EXPECT_EQ(decoder.QueryFileInfo().DurationUs, 500'000);
  EXPECT_FALSE(decoder.ReadNextFrame());
  EXPECT_FALSE(decoder.SeekTo(kSeekBackward, 0));
  EXPECT_FALSE(decoder.JumpToPreviousKeyFrame());
  EXPECT_FALSE(decoder.RenderFrameTo(bitmap));
}

TEST_F(FFDecoderTest, OperationsAtTheEndAndOnATruncatedFile) {
  Open("truncated.mp4");
  const std::vector<int64_t> times = ReadToEnd();
  ASSERT_FALSE(times.empty());
  // Stepping and jumping near the damaged end neither crash nor hang; what they answer depends on
  // how much of the file survived.
  decoder.JumpToNextKeyFrame();
  decoder.JumpToNextKeyFrame();
  decoder.StepBackOneFrame();
  decoder.JumpToPreviousKeyFrame();
  ASSERT_TRUE(decoder.SeekTo(kSeekBackward, 0));
  ASSERT_TRUE(decoder.ReadNextFrame());
  EXPECT_EQ(decoder.FrameTime(), 0);

  Open("h264_gop10.mp4");
  ReadToEnd();
  ASSERT_EQ(decoder.FrameTime(), 1'960'000);
  TFrameBitmap bitmap;
  EXPECT_TRUE(decoder.RenderFrameTo(bitmap));
  ASSERT_TRUE(decoder.StepBackOneFrame());
  EXPECT_EQ(decoder.FrameTime(), 1'920'000);
}

TEST_F(FFDecoderTest, NothingButTheLocalFileIsRead) {
  test::TempDir dir;
  const std::string clip = Fixture("h264.ts");
  fs::copy_file(clip, dir / "seg.ts");
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  const std::string refused[] = {
      // Playlists naming a file beside them: the file is fine, the playlist is not.
      write("list.m3u8",
            "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\nseg.ts\n#EXT-X-ENDLIST\n"),
      write("list.ffconcat", "ffconcat version 1.0\nfile 'seg.ts'\n"),
      "concat:" + clip + "|" + clip,
      "subfile,,start,0,end,0,,:" + clip,
      "http://127.0.0.1:9/clip.mp4",
      "pipe:0",
  };
  for (const std::string& name : refused) {
    EXPECT_FALSE(decoder.OpenMedia(name)) << name;
    EXPECT_EQ(decoder.VideoTrackCount(), 0) << name;
  }
  // Only regular files: a FIFO would block the open for good, a device would never end.
  ASSERT_EQ(mkfifo((dir / "fifo.mp4").c_str(), 0600), 0);
  for (const std::string& name :
       {(dir / "fifo.mp4").string(), dir.Path().string(), std::string("/dev/zero")})
    EXPECT_FALSE(decoder.OpenMedia(name)) << name;
  // A local name that merely looks like a protocol is still a file.
  fs::copy_file(clip, dir / "concat:clip.ts");
  EXPECT_TRUE(decoder.OpenMedia((dir / "concat:clip.ts").string()));
}

TEST(FFDecoderLibraries, AFolderWithoutTheLibrariesFailsAndCanBeRetried) {
  test::TempDir dir;
  TFFDecoder decoder;
  decoder.SetSystemLibraryPathEnabled(false);
  EXPECT_FALSE(decoder.BindCodecLibraries(dir.Path().string()));
  EXPECT_FALSE(decoder.HasCodecLibraries());
  EXPECT_FALSE(decoder.OpenMedia(Fixture("h264_gop10.mp4")));

  // Find the system's copies, then offer them one library short, then complete.
  TFFDecoder probe;
  ASSERT_TRUE(probe.BindCodecLibraries(""));
  const std::vector<std::string> sonames = {"libavutil.so.", "libswscale.so.", "libavcodec.so.",
                                            "libavformat.so.", "libavfilter.so."};
  std::vector<fs::path> found;
  for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib",
                             "/lib/x86_64-linux-gnu"}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      for (const std::string& prefix : sonames)
        if (name.rfind(prefix, 0) == 0 && name.find('.', prefix.size()) == std::string::npos)
          found.push_back(entry.path());
    }
    if (found.size() == sonames.size()) break;
    found.clear();
  }
  if (found.size() != sonames.size()) GTEST_SKIP() << "system FFmpeg libraries not found by name";
  for (size_t i = 0; i + 1 < found.size(); ++i)
    fs::create_symlink(found[i], dir / found[i].filename());
  EXPECT_FALSE(decoder.BindCodecLibraries(dir.Path().string()));
  EXPECT_FALSE(decoder.HasCodecLibraries());
  fs::create_symlink(found.back(), dir / found.back().filename());
  ASSERT_TRUE(decoder.BindCodecLibraries(dir.Path().string()));
  EXPECT_TRUE(decoder.HasCodecLibraries());
  EXPECT_TRUE(decoder.OpenMedia(Fixture("h264_gop10.mp4")));
  EXPECT_TRUE(decoder.ReadNextFrame());
}

TEST(FFDecoderLibraries, TheSystemPathIsTheFallback) {
  test::TempDir dir;
  TFFDecoder decoder;
  EXPECT_FALSE(decoder.HasCodecLibraries());
  EXPECT_FALSE(decoder.OpenMedia(Fixture("h264_gop10.mp4")));  // not loaded yet
  EXPECT_TRUE(decoder.BindCodecLibraries(dir.Path().string()));
  EXPECT_TRUE(decoder.HasCodecLibraries());
  EXPECT_TRUE(decoder.BindCodecLibraries(dir.Path().string()));  // again: already loaded
}

TEST(FFDecoderCycles, RepeatedOpenAndCloseReleasesEverything) {
  // Run under LeakSanitizer or valgrind: every cycle must give back what it took.
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.BindCodecLibraries(""));
  TFrameBitmap bitmap;
  for (int i = 0; i < 3; ++i) {
    for (const char* name : {"h264_gop10.mp4", "vp9.webm", "rgb_ffv1.mkv", "still.png", "cover.mp3",
                             "random.mp4", "truncated.mp4"}) {
      if (decoder.OpenMedia(Fixture(name)) && decoder.ReadNextFrame()) {
        decoder.RenderFrameTo(bitmap);
        decoder.JumpToNextKeyFrame();
        decoder.StepBackOneFrame();
      }
      if (i % 2) decoder.CloseMedia();
    }
  }
}

// Pictures come out as players show them. The display matrix is applied as the ffmpeg tool
// applies it: the first picture of each lossless fixture equals the tool's, pixel for pixel
// (decoded on this machine: the colour conversion on the way is the scaler's, which picks its
// code by CPU).
// Non-square pixels keep their stored pixels and carry the displayed size.
TEST_F(FFDecoderTest, ShowsPicturesAsPlayersDo) {
  struct Case {
    const char* name;
    int32_t shownW, shownH, storedW, storedH, aspectNum, aspectDen, rotation;
    bool mirrored;
    bool compareWithTool;
  } cases[] = {
      {"rot90.mp4", 36, 64, 64, 36, 1, 1, 90, false, true},
      {"rot270_mirror.mp4", 36, 64, 64, 36, 1, 1, 270, true, true},
      {"anamorphic.m2v", 256, 144, 180, 144, 64, 45, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.name);
    const TVideoStreamInfo info = decoder.QueryVideoInfo();
    EXPECT_EQ(info.FrameWidth, c.shownW);
    EXPECT_EQ(info.FrameHeight, c.shownH);
    EXPECT_EQ(info.StoredWidth, c.storedW);
    EXPECT_EQ(info.StoredHeight, c.storedH);
    EXPECT_EQ(info.AspectNum, c.aspectNum);
    EXPECT_EQ(info.AspectDen, c.aspectDen);
    EXPECT_EQ(info.Rotation, c.rotation);
    EXPECT_EQ(info.Mirrored, c.mirrored);
    ASSERT_TRUE(decoder.ReadNextFrame());
    TFrameBitmap bitmap;
    ASSERT_TRUE(decoder.RenderFrameTo(bitmap));
    const bool turned = c.rotation % 180 != 0;
    EXPECT_EQ(bitmap.Width, turned ? c.storedH : c.storedW);
    EXPECT_EQ(bitmap.Height, turned ? c.storedW : c.storedH);
    EXPECT_EQ(bitmap.DisplayWidth, c.shownW);
    EXPECT_EQ(bitmap.DisplayHeight, c.shownH);
    if (!c.compareWithTool) continue;
    const std::vector<uint8_t> expected = test::FfmpegPictures(FixturePath(c.name), "", "bgra", 1);
    ASSERT_EQ(expected.size(), bitmap.Pixels.size());
    int differing = 0;
    for (size_t i = 0; i < expected.size(); i += 4)
      differing += std::memcmp(&expected[i], &bitmap.Pixels[i], 3) != 0;
    EXPECT_EQ(differing, 0);
  }
}

// HDR pictures are tone-mapped to SDR as the ffmpeg tool of this machine does with the same
// filter chain. The chain's float filters take other code paths on other processors (up to 66
// levels apart between two x86-64 machines), so the reference is made here, at test time, never
// stored; and a straight conversion of the same pictures (pale and grey) is far from it.
TEST_F(FFDecoderTest, ToneMapsHdrPicturesToSdr) {
  for (const char* name : {"hlg.mp4", "pq.mp4"}) {
    SCOPED_TRACE(name);
    Open(name);
    ASSERT_TRUE(decoder.ReadNextFrame());
    TFrameBitmap bitmap;
    ASSERT_TRUE(decoder.RenderFrameTo(bitmap));
    auto largestDifference = [&](const std::vector<uint8_t>& expected) {
      EXPECT_EQ(expected.size(), bitmap.Pixels.size());
      int largest = 0;
      for (size_t i = 0; i < std::min(expected.size(), bitmap.Pixels.size()); ++i)
        if (i % 4 != 3) largest = std::max(largest, std::abs(expected[i] - bitmap.Pixels[i]));
      return largest;
    };
    const fs::path file = FixturePath(name);
    EXPECT_LE(largestDifference(test::FfmpegPictures(file, kToneMapChain, "bgra", 1)), 1);
    EXPECT_GT(largestDifference(test::FfmpegPictures(file, "", "bgra", 1)), 16);
  }
}

// A raw stream cut short (or ending in garbage) ends where its readable pictures end: the index,
// the pictures read and the jumps past the end agree, and nothing fails beyond that.
TEST_F(FFDecoderTest, AnUnreadableTailEndsARawStream) {
  test::TempDir dir;
  const std::vector<uint8_t> whole = test::ReadFileBytes(FixturePath("raw.hevc"));
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);
  const std::vector<uint8_t> garbage = test::ReadFileBytes(FixturePath("random.mp4"));
  cut.insert(cut.end(), garbage.begin(), garbage.begin() + 4096);
  test::WriteFileBytes(dir / "cut.hevc", cut);
  ASSERT_TRUE(decoder.OpenMedia((dir / "cut.hevc").string()));
  const int64_t duration = decoder.QueryVideoInfo().DurationUs;
  EXPECT_GT(duration, 0);
  EXPECT_LT(duration, 2'000'000);
  const std::vector<int64_t> times = ReadToEnd();
  ASSERT_FALSE(times.empty());
  EXPECT_LT(times.back(), duration);
  ASSERT_TRUE(decoder.SeekTo(kSeekBackward, 10'000'000));
  std::vector<int64_t> tail = ReadToEnd();
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(tail.back(), times.back());
  EXPECT_FALSE(decoder.JumpToNextKeyFrame());
}

// A raw stream has no time stamps: picture k is at k frame lengths, also after any jump, and a
// jump shows the same picture that stepping there shows.
TEST_F(FFDecoderTest, RawStreamsKeepTheirTimesAcrossJumps) {
  for (const char* name : {"raw.h264", "raw.hevc"}) {
    SCOPED_TRACE(name);
    Open(name);
    std::vector<std::vector<uint8_t>> pictures;
    TFrameBitmap bitmap;
    while (decoder.ReadNextFrame()) {
      ASSERT_EQ(decoder.FrameTime(), static_cast<int64_t>(pictures.size()) * kGop10Frame);
      ASSERT_TRUE(decoder.RenderFrameTo(bitmap));
      pictures.push_back(bitmap.Pixels);
    }
    const int64_t count = static_cast<int64_t>(pictures.size());
    EXPECT_EQ(decoder.QueryVideoInfo().DurationUs, count * kGop10Frame);
    auto expectPicture = [&](int64_t k) {
      ASSERT_EQ(decoder.FrameTime(), k * kGop10Frame);
      ASSERT_TRUE(decoder.RenderFrameTo(bitmap));
      EXPECT_TRUE(bitmap.Pixels == pictures[k]) << "picture " << k;
    };
    // An exact jump: back to the key frame before, then pictures up to the target.
    const int64_t jumps[] = {17, 3, 10, count - 1, 0, 22};
    for (int64_t k : jumps) {
      const int64_t target = k * kGop10Frame;
      ASSERT_TRUE(decoder.SeekTo(kSeekBackward, target));
      while (decoder.ReadNextFrame() && decoder.FrameTime() < target) {
      }
      expectPicture(k);
    }
    ASSERT_TRUE(decoder.JumpToNextKeyFrame());
    expectPicture(30);
    ASSERT_TRUE(decoder.ReadNextFrame());
    expectPicture(31);
    ASSERT_TRUE(decoder.JumpToPreviousKeyFrame());
    expectPicture(30);
    ASSERT_TRUE(decoder.JumpToPreviousKeyFrame());
    expectPicture(20);
    ASSERT_TRUE(decoder.StepBackOneFrame());
    expectPicture(19);
  }
}

}  // namespace
}  // namespace clipmint
