// Backward and back and forth: the frames' order and delays, and real exports read back.
#include "export/frame_direction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "export/gif_time_line.h"
#include "export/size_estimate.h"
#include "support/export_setup.h"
#include "support/gif_composite.h"
#include "support/test_support.h"
#include "video/ff_decoder.h"

namespace clipmint {
namespace {

constexpr int32_t kHeld = kHeldFrameDelay;

TEST(FrameDirection, OrderAndDelays) {
  struct Case {
    const char* name;
    std::vector<int32_t> forward;
    TDirection direction;
    bool loop;
    std::vector<TDirectedFrame> frames;
  };
  const std::vector<int32_t> four = {3, 4, 5, 6};
  const Case cases[] = {
      {"backward", four, TDirection::Backward, true, {{3, 6}, {2, 5}, {1, 4}, {0, 3}}},
      {"backward once: the first picture held",
       four,
       TDirection::Backward,
       false,
       {{3, 6}, {2, 5}, {1, 4}, {0, kHeld}}},
      {"bounce: the end pictures once",
       four,
       TDirection::Bounce,
       true,
       {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {2, 5}, {1, 4}}},
      {"bounce once: back on the first picture, held",
       four,
       TDirection::Bounce,
       false,
       {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {2, 5}, {1, 4}, {0, kHeld}}},
      {"bounce of two", {7, 8}, TDirection::Bounce, true, {{0, 7}, {1, 8}}},
      {"bounce of two once", {7, 8}, TDirection::Bounce, false, {{0, 7}, {1, 8}, {0, kHeld}}},
      {"bounce of one once", {7}, TDirection::Bounce, false, {{0, kHeld}}},
      {"backward of one", {7}, TDirection::Backward, true, {{0, 7}}},
      {"nothing", {}, TDirection::Bounce, false, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DirectedFrames(c.forward, c.direction, c.loop), c.frames) << c.name;
}

// For a format with the pictures' own times: each frame starts where the ones before it, shown
// as long as going forward, end; the last forward picture shows as long as the step before it.
TEST(FrameDirection, TimesRiseInEveryOrder) {
  const std::vector<int64_t> forward = {1000, 1100, 1300, 1600};  // shows 100, 200, 300, 300
  struct Case {
    TDirection direction;
    std::vector<int64_t> times;
  } cases[] = {
      {TDirection::Forward, {1000, 1100, 1300, 1600}},
      {TDirection::Backward, {1000, 1300, 1600, 1800}},
      {TDirection::Bounce, {1000, 1100, 1300, 1600, 1900, 2200}},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> delays(forward.size(), 10);
    EXPECT_EQ(DirectedTimes(forward, DirectedFrames(delays, c.direction, true)), c.times)
        << static_cast<int>(c.direction);
  }
  EXPECT_EQ(DirectedTimes({500}, DirectedFrames({10}, TDirection::Backward, true)),
            std::vector<int64_t>{500});
}

// The mean difference of two shown pictures of the same size, per channel value.
double Difference(const test::ShownPicture& a, const test::ShownPicture& b) {
  int64_t sum = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(a.rgba[i] - b.rgba[i]);
  return static_cast<double>(sum) / static_cast<double>(a.rgba.size());
}

// Which forward frame each frame of `gif` shows: the one it is nearest to (best quality
// quantizes each frame with what came before it, so the same picture is not always the same
// pixels).
std::vector<int32_t> Positions(const test::GifFile& gif,
                               const std::vector<test::ShownPicture>& forward) {
  std::vector<int32_t> positions;
  for (const test::ShownPicture& shown : test::CompositeGif(gif)) {
    int32_t best = -1;
    double bestDifference = std::numeric_limits<double>::max();
    for (size_t i = 0; i < forward.size(); ++i)
      if (const double d = Difference(shown, forward[i]); d < bestDifference) {
        bestDifference = d;
        best = static_cast<int32_t>(i);
      }
    positions.push_back(best);
  }
  return positions;
}

// A real clip with uneven delays (8 fps: 12 and 13 cs) exported backward and back and forth in
// both modes, read back by giflib: each frame shows the expected picture for the delay it had
// going forward; played once, the first picture is held. The estimate counts the same frames
// and time.
TEST(FrameDirection, ExportsReadBack) {
  for (const bool best : {false, true}) {
    SCOPED_TRACE(best ? "best" : "standard");
    TFFDecoder decoder;
    ASSERT_TRUE(test::OpenVideo(decoder, test::FixturePath("fps8.mp4")));
    test::TempDir dir;
    TExportParams params = test::SmallGif(dir / "forward.gif", 32, 24, 6);
    params.BestQuality = best;
    params.KeepEvery = 1;
    test::ExportRun().Run(decoder, params);
    const auto forwardGif = test::ReadGifWithGiflib(params.FileName);
    ASSERT_TRUE(forwardGif);
    const std::vector<test::ShownPicture> forward = test::CompositeGif(*forwardGif);
    const std::vector<int> d = test::GifDelays(*forwardGif);
    ASSERT_EQ(d.size(), 16u);
    std::vector<int32_t> backward, bounce;
    for (int32_t i = 15; i >= 0; --i) backward.push_back(i);
    for (int32_t i = 0; i <= 15; ++i) bounce.push_back(i);
    for (int32_t i = 14; i >= 1; --i) bounce.push_back(i);
    std::vector<int32_t> bounceOnce = bounce;
    bounceOnce.push_back(0);

    struct Case {
      TDirection direction;
      bool loop;
      std::vector<int32_t> positions;
    };
    const Case cases[] = {
        {TDirection::Backward, true, backward},
        {TDirection::Backward, false, backward},
        {TDirection::Bounce, true, bounce},
        {TDirection::Bounce, false, bounceOnce},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << static_cast<int>(c.direction) << (c.loop ? " loop" : " once"));
      params.FileName = (dir / "directed.gif").string();
      params.Direction = c.direction;
      params.Loop = c.loop;
      test::ExportRun().Run(decoder, params);
      const auto gif = test::ReadGifWithGiflib(params.FileName);
      ASSERT_TRUE(gif);
      EXPECT_EQ(Positions(*gif, forward), c.positions);
      std::vector<int> expected;
      for (const int32_t p : c.positions) expected.push_back(d[static_cast<size_t>(p)]);
      if (!c.loop) expected.back() = kMaxFrameDelay;
      EXPECT_EQ(test::GifDelays(*gif), expected);

      const TEstimateClip clip{0, decoder.QueryFileInfo().DurationUs,
                               FrameDuration(decoder.QueryVideoInfo()), true};
      const auto estimate = EstimateGifSize(decoder, clip, params);
      ASSERT_TRUE(estimate);
      EXPECT_EQ(estimate->Frames, static_cast<int32_t>(gif->frames.size()));
      EXPECT_EQ(estimate->DurationCs, test::GifPlayTimeCs(*gif));
    }
  }
}

}  // namespace
}  // namespace clipmint
