#include "export/gif_time_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "export/export_driver.h"
#include "export/size_estimate.h"
#include "support/export_setup.h"
#include "support/test_support.h"
#include "video/ff_decoder.h"

namespace clipmint {
namespace {

struct Run {
  std::vector<int32_t> delays;  // every frame's delay, the last one's included
};

Run Delays(int32_t percent, int32_t keep, int32_t num, int32_t den,
           const std::vector<int64_t>& times) {
  TGifTimeLine d(percent, keep, num, den, true);
  Run r;
  for (int64_t t : times)
    if (d.Picture(t) && d.DelayBefore()) r.delays.push_back(*d.DelayBefore());
  r.delays.push_back(d.ClosingDelay());
  return r;
}

TEST(GifTimeLine, FollowTheVideosTimeLine) {
  struct Case {
    const char* name;
    int32_t percent, keep, num, den;
    std::vector<int64_t> times;
    std::vector<int32_t> delays;
  };
  const Case cases[] = {
      // 25 fps at 100 % gives what a single rounded delay always gave.
      {"25 fps", 100, 1, 25, 1, {0, 40000, 80000, 120000}, {4, 4, 4, 4}},
      {"25 fps, 1/4",
       100,
       4,
       25,
       1,
       {0, 40000, 80000, 120000, 160000, 200000, 240000, 280000, 320000},
       {16, 16, 16}},
      // 3.33 cs a picture: 3, 4, 3 keeps the running total on 10 cs a 3 pictures.
      {"30 fps",
       100,
       1,
       30,
       1,
       {0, 33333, 66667, 100000, 133333, 166667, 200000},
       {3, 4, 3, 3, 4, 3, 3}},
      {"29.97 fps",
       100,
       1,
       30000,
       1001,
       {0, 33367, 66733, 100100, 133467, 166833, 200200},
       {3, 4, 3, 3, 4, 3, 3}},
      // 12.5 cs: the halves go to the even neighbour of the running place.
      {"8 fps", 100, 1, 8, 1, {0, 125000, 250000, 375000, 500000}, {12, 13, 13, 12, 12}},
      {"60 fps, 1/2", 100, 2, 60, 1, {0, 16667, 33333, 50000, 66667, 83333, 100000}, {3, 4, 3, 3}},
      // "180%" and "200%" are those percentages.
      {"180 %", 180, 1, 25, 1, {0, 40000, 80000, 120000, 160000}, {2, 2, 3, 2, 2}},
      {"200 %, 1/4",
       200,
       4,
       25,
       1,
       {0, 40000, 80000, 120000, 160000, 200000, 240000, 280000, 320000},
       {8, 8, 8}},
      {"50 %", 50, 1, 25, 1, {0, 40000, 80000}, {8, 8, 8}},
      // Never below 2 cs, which readers show as 10 cs: a picture under 2 cs after the last
      // one written is left out, and the last one written lasts on over those left out after it.
      {"50 fps at 200 %", 200, 1, 50, 1, {0, 20000, 40000, 60000}, {2, 3}},
      {"60 fps", 100, 1, 60, 1, {0, 16667, 33333, 50000, 66667, 83333}, {2, 3, 2, 3}},
      {"60 fps at 200 %, last left out", 200, 1, 60, 1, {0, 16667, 33333, 50000, 66667}, {2, 3}},
      // 1 s at 10 fps, then 30 fps.
      {"variable rate",
       100,
       1,
       25,
       1,
       {0, 100000, 200000, 1000000, 1033333, 1066667},
       {10, 10, 80, 3, 4, 4}},
      {"time going back", 100, 1, 25, 1, {0, 100000, 50000, 200000}, {10, 10, 4}},
      {"a gap longer than a GIF delay", 100, 1, 25, 1, {0, 1000000000}, {65535, 4}},
      {"no rate: the previous delay", 100, 1, 0, 0, {0, 70000, 120000}, {7, 5, 5}},
      {"no rate, one picture", 100, 1, 0, 0, {5000}, {10}},
      {"one picture", 100, 1, 30, 1, {5000}, {3}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Delays(c.percent, c.keep, c.num, c.den, c.times).delays, c.delays) << c.name;
}

}  // namespace
}  // namespace clipmint

namespace clipmint {
namespace {

// Real videos through the whole export: the delays read back by giflib add up to the span of the
// written pictures' times, rounded once, and start with the pattern that keeps that line.
TEST(GifTimeLine, KeptPicturesAndTheHeldFinalFrame) {
  struct Case {
    int64_t pictures;
    int32_t keepEvery;
    bool loop;
    int32_t frames;
  };
  const Case cases[] = {
      {10, 3, true, 4},   // pictures 1, 4, 7, 10
      {10, 4, true, 3},   // 1, 5, 9
      {10, 4, false, 4},  // 1, 5, 9 and 9 again, held
      {9, 4, false, 3},   // 9 is kept and held itself
      {1, 1, false, 1},  {0, 1, true, 0},
  };
  for (const Case& c : cases) {
    TGifTimeLine line(100, c.keepEvery, 25, 1, c.loop);
    for (int64_t i = 0; i < c.pictures; ++i) (void)line.Picture(i * 40000);
    EXPECT_EQ(line.Frames(), c.frames)
        << c.pictures << " / " << c.keepEvery << (c.loop ? " loop" : " once");
  }
}

// With exact times (a video format) every kept picture under 2 cs after the last is written
// too; one whose time does not move on is still left out.
TEST(GifTimeLine, ExactTimesLeaveOutOnlyPicturesThatDoNotMoveOn) {
  const int64_t times[] = {0, 5000, 10000, 10000, 9000, 16667, 100000};
  const std::vector<bool> gif = {true, false, false, false, false, true, true};
  const std::vector<bool> exact = {true, true, true, false, false, true, true};
  for (const bool exactTimes : {false, true}) {
    TGifTimeLine line(100, 1, 60, 1, true, exactTimes);
    std::vector<bool> written;
    for (const int64_t t : times) written.push_back(line.Picture(t));
    EXPECT_EQ(written, exactTimes ? exact : gif);
  }
}

TEST(GifTimeLine, ExportsKeepTheVideosTime) {
  struct Case {
    const char* file;
    int32_t keepEvery;
    size_t frames;
    std::vector<int> first;  // the first delays
    int span;                // (t(n-1) - t0) in 1/100 s, rounded: all delays but the last
    int last;
  };
  const Case cases[] = {
      {"fps30.mp4", 1, 30, {3, 4, 3, 3, 4, 3}, 97, 3},
      {"ntsc.mp4", 1, 30, {3, 4, 3, 3, 4, 3}, 97, 3},  // 29.97 fps
      {"fps60.mp4", 2, 30, {3, 4, 3, 3, 4, 3}, 97, 3},
      {"fps8.mp4", 1, 16, {12, 13, 13, 12}, 188, 12},
      // 10 pictures at 25 fps, then every third one.
      {"vfr.mkv", 1, 23, {4, 4, 4, 4, 4, 4, 4, 4, 4, 12, 12, 12}, 192, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TFFDecoder decoder;
    ASSERT_TRUE(test::OpenVideo(decoder, test::FixturePath(c.file)));
    test::TempDir dir;
    TExportParams params = test::SmallGif(dir / "out.gif", 16, 12, 2);
    params.KeepEvery = c.keepEvery;
    test::ExportRun().Run(decoder, params);
    const auto gif = test::ReadGifWithGiflib(params.FileName);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->frames.size(), c.frames);
    const std::vector<int> delays = test::GifDelays(*gif);
    EXPECT_EQ(
        std::vector<int>(delays.begin(), delays.begin() + static_cast<ptrdiff_t>(c.first.size())),
        c.first);
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end() - 1, 0), c.span);
    EXPECT_EQ(delays.back(), c.last);
  }
}

// Pictures faster than 2 cs: the file's delays add up to the clip's length over the speed
// (the last picture's place plus one step of the nominal rate), never below 2 cs, and the
// estimate counts the frames and the time the file holds. Played once, the last picture written
// is held: itself at 1 in 1 (its step then not counted), a copy of it at 1 in 2.
TEST(GifTimeLine, PicturesUnderTwoCsAreLeftOut) {
  struct Case {
    const char* file;
    int32_t speed, keepEvery;
    bool loop;
    size_t frames;
    int64_t sumCs;  // the delays, a held frame aside
  };
  const Case cases[] = {
      {"fps60.mp4", 100, 1, true, 40, 100}, {"fps60.mp4", 100, 1, false, 40, 97},
      {"fps60.mp4", 100, 2, true, 30, 100}, {"fps60.mp4", 100, 2, false, 31, 100},
      {"fps60.mp4", 180, 1, true, 28, 57},  {"fps60.mp4", 180, 1, false, 28, 54},
      {"fps60.mp4", 180, 2, true, 26, 56},  {"fps60.mp4", 180, 2, false, 27, 56},
      {"fps60.mp4", 200, 1, true, 25, 51},  {"fps60.mp4", 200, 1, false, 25, 48},
      {"fps60.mp4", 200, 2, true, 20, 50},  {"fps60.mp4", 200, 2, false, 21, 50},
      {"ntsc.mp4", 100, 1, true, 30, 100},  {"ntsc.mp4", 100, 1, false, 30, 97},
      {"ntsc.mp4", 100, 2, true, 15, 100},  {"ntsc.mp4", 100, 2, false, 16, 100},
      {"ntsc.mp4", 180, 1, true, 26, 56},   {"ntsc.mp4", 180, 1, false, 26, 54},
      {"ntsc.mp4", 180, 2, true, 15, 56},   {"ntsc.mp4", 180, 2, false, 16, 56},
      {"ntsc.mp4", 200, 1, true, 20, 50},   {"ntsc.mp4", 200, 1, false, 20, 47},
      {"ntsc.mp4", 200, 2, true, 15, 50},   {"ntsc.mp4", 200, 2, false, 16, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " " << c.speed << " % 1/" << c.keepEvery
                                    << (c.loop ? " loop" : " once"));
    TFFDecoder decoder;
    ASSERT_TRUE(test::OpenVideo(decoder, test::FixturePath(c.file)));
    test::TempDir dir;
    const test::TimedGif out =
        test::ExportTimed(decoder, dir / "out.gif", c.speed, c.keepEvery, c.loop);
    const auto& gif = out.gif;
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->frames.size(), c.frames);
    std::vector<int> delays = test::GifDelays(*gif);
    EXPECT_EQ(std::erase(delays, kMaxFrameDelay), c.loop ? 0u : 1u);
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), int64_t{0}), c.sumCs);
    EXPECT_GE(*std::min_element(delays.begin(), delays.end()), kMinFrameDelay);

    const TEstimateClip clip{0, decoder.QueryFileInfo().DurationUs,
                             FrameDuration(decoder.QueryVideoInfo()), true};
    const auto estimate = EstimateGifSize(decoder, clip, out.params);
    ASSERT_TRUE(estimate);
    EXPECT_EQ(estimate->Frames, static_cast<int32_t>(gif->frames.size()));
    EXPECT_EQ(estimate->DurationCs, c.sumCs);
  }
}

}  // namespace
}  // namespace clipmint
