#include "export/gif_time_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "export/export_driver.h"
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
    if (const auto delay = d.Next(t)) r.delays.push_back(*delay);
  r.delays.push_back(d.LastDelay());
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
      {"25 fps, 1/4", 100, 4, 25, 1, {0, 160000, 320000}, {16, 16, 16}},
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
      {"60 fps, 1/2", 100, 2, 60, 1, {0, 33333, 66667, 100000}, {3, 4, 3, 3}},
      // "180%" and "200%" are those percentages.
      {"180 %", 180, 1, 25, 1, {0, 40000, 80000, 120000, 160000}, {2, 2, 3, 2, 2}},
      {"200 %, 1/4", 200, 4, 25, 1, {0, 160000, 320000}, {8, 8, 8}},
      {"50 %", 50, 1, 25, 1, {0, 40000, 80000}, {8, 8, 8}},
      // Never below 2 cs, which readers show as 10 cs: the total runs ahead instead.
      {"50 fps at 200 %", 200, 1, 50, 1, {0, 20000, 40000, 60000}, {2, 2, 2, 2}},
      // 1 s at 10 fps, then 30 fps.
      {"variable rate",
       100,
       1,
       25,
       1,
       {0, 100000, 200000, 1000000, 1033333, 1066667},
       {10, 10, 80, 3, 4, 4}},
      {"time going back", 100, 1, 25, 1, {0, 100000, 50000, 200000}, {10, 2, 8, 4}},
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
  for (const Case& c : cases)
    EXPECT_EQ(TGifTimeLine(100, c.keepEvery, 25, 1, c.loop).Frames(c.pictures), c.frames)
        << c.pictures << " / " << c.keepEvery << (c.loop ? " loop" : " once");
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

}  // namespace
}  // namespace clipmint
