/*
 * Checks the pure rules behind playback controls: frame delay from a rate, the number of track
 * steps, how the track range survives a change of steps, time text, fitting a picture into a
 * preview, and the mapping between track positions and microsecond times. Each test walks a table
 * or a list of direct expectations and prints the inputs on failure.
 */
#include "video/video_rules.h"

#include <gtest/gtest.h>

namespace clipmint {
namespace {

// The delay is 100·den/num rounded half to even: 8/1 gives 12.5 → 12 and 40/1 gives 2.5 → 2. A
// zero on either side gives 0, and 1/2147483647 ends at INT32_MAX.
TEST(FrameDelayFromRate, RoundsHalfToEvenAndGuardsZero) {
  struct Case {
    int32_t num, den, delay;
  } cases[] = {
      {25, 1, 4},
      {8, 1, 12} /* 12.5 */,
      {30000, 1001, 3},
      {24000, 1001, 4},
      {40, 1, 2} /* 2.5 */,
      {0, 0, 0},
      {0, 1, 0},
      {1, 0, 0},
      {10, 1, 10},
      {1, 2147483647, INT32_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameDelayFromRate(c.num, c.den), c.delay) << c.num << "/" << c.den;
}

// Steps are rate × stream duration: 30 fps × 600 s = 18000. A stream duration of 0 or -1 falls
// back to the file's, and with a 0/0 rate the file gives ten steps a second even when the stream
// states a duration.
TEST(ComputeTrackSteps, ChoosesTheDurationByRate) {
  struct Case {
    int32_t num, den;
    int64_t streamUs, fileUs;
    int32_t steps;
  } cases[] = {
      {30, 1, 600'000'000, 1, 18000},  // the stream's frame count
      {30, 1, 1200'000'000, 1, 36000},
      {25, 1, -1, 2'000'000, 50},  // no stream duration: the file's
      {25, 1, 0, 2'000'000, 50},
      {30000, 1001, 1'001'000, -1, 30},
      {0, 0, 5'000'000, 2'550'000, 26},  // no rate: ten per second of the file (25.5 → 26)
      {0, 0, 5'000'000, 2'450'000, 24},  // 24.5 → 24
      {0, 1, 5'000'000, 2'000'000, 0},   // 0/1: no steps
      {25, 1, -1, -1, 0},                // nothing states a duration
      {0, 0, -1, -1, 0},
  };
  for (const Case& c : cases) {
    TVideoStreamInfo video;
    video.FrameRateNum = c.num;
    video.FrameRateDen = c.den;
    video.DurationUs = c.streamUs;
    TFileStreamInfo file;
    file.DurationUs = c.fileUs;
    EXPECT_EQ(ComputeTrackSteps(video, file), c.steps)
        << c.num << "/" << c.den << " " << c.streamUs << " " << c.fileUs;
  }
}

// The result is {maximum, page, position}. The maximum is capped at 32767. The page is a twentieth
// of it (18000 → 900) but at least 5, and 2 below ten steps. The position keeps its fraction of
// the old maximum, rounded half to even.
TEST(UpdateTrackRange, CapsKeepsAndPages) {
  struct Case {
    int32_t steps, oldMax, oldPos;
    TTrackRange range;
  } cases[] = {
      {18000, 100, 0, {18000, 900, 0}},
      {36000, 100, 0, {32767, 1638, 0}},
      {7, 100, 0, {7, 2, 0}},
      {50, 100, 0, {50, 5, 0}},
      {100, 100, 0, {100, 5, 0}},
      {9, 100, 0, {9, 2, 0}},
      {10, 100, 0, {10, 5, 0}},
      {99, 100, 0, {99, 5, 0}},
      {0, 250, 10, {250, 12, 10}},  // no steps: the previous range stays
      {-3, 100, 0, {100, 5, 0}},
      {50, 100, 25, {50, 5, 12}},  // the fraction is kept: 12.5 → 12
      {50, 100, 75, {50, 5, 38}},  // 37.5 → 38
      {50, 0, 7, {50, 5, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UpdateTrackRange(c.steps, c.oldMax, c.oldPos), c.range)
        << c.steps << " " << c.oldMax << " " << c.oldPos;
}

// Sub-millisecond parts are cut, not rounded (999 µs → .000), and hours do not wrap, so 100 hours
// print as 100.
TEST(FormatTime, TruncatesAndPads) {
  struct Case {
    int64_t us;
    const char* text;
  } cases[] = {
      {0, "00:00:00.000"},        {3723456789, "01:02:03.456"},
      {999, "00:00:00.000"},      {360000000000, "100:00:00.000"},
      {59999999, "00:00:59.999"}, {60000000, "00:01:00.000"},
      {1000, "00:00:00.001"},     {86399999999, "23:59:59.999"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTime(c.us), c.text) << c.us;
  // The absent time still gives a text, without overflow.
  EXPECT_FALSE(FormatTime(NoTime).empty());
}

// The picture keeps its shape and gets equal margins. For 1280×720 into 367×180 the scaled width
// is 320, and the margin of 23.5 → 24 is taken on both sides, leaving 319.
TEST(FitRect, CentresWithEqualMargins) {
  const TRect preview{0, 0, 367, 180};
  struct Case {
    TRect source, bounds, fit;
  } cases[] = {
      {{0, 0, 1280, 720}, preview, {24, 0, 343, 180}},  // margin 23.5 → 24 on both sides
      {{0, 0, 2000, 200}, preview, {0, 72, 367, 108}},
      {{0, 0, 720, 576}, preview, {71, 0, 296, 180}},
      {{0, 0, 367, 180}, preview, preview},
      {{0, 0, 36, 18}, preview, {4, 0, 363, 180}},                 // enlarged as well
      {{0, 0, 160, 120}, {10, 20, 110, 120}, {10, 32, 110, 108}},  // 12.5 → 12
      {{0, 0, 0, 0}, preview, {183, 90, 183, 90}},                 // nothing to show
      {{0, 0, 64, 48}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  // An empty source collapses to the centre point of the bounds, and empty bounds give an empty
  // rect.
  for (const Case& c : cases) {
    const TRect r = FitRect(c.source, c.bounds);
    EXPECT_EQ(r, c.fit) << c.source.Width() << "x" << c.source.Height() << " -> " << r.Left << ","
                        << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

// The position is max × time / duration, rounded half to even and clamped to max. At 32767 × 0.5 =
// 16383.5 the result is 16384, with no overflow from INT64_MAX.
TEST(TrackPositionForTime, FollowsOnlyAPositiveDuration) {
  EXPECT_EQ(TrackPositionForTime(50, 1'000'000, 2'000'000), 25);
  EXPECT_EQ(TrackPositionForTime(50, 1'960'000, 2'000'000), 49);
  EXPECT_EQ(TrackPositionForTime(100, 5'000, 1'000'000), 0);      // 0.5 → 0
  EXPECT_EQ(TrackPositionForTime(100, 15'000, 1'000'000), 2);     // 1.5 → 2
  EXPECT_EQ(TrackPositionForTime(50, 3'000'000, 2'000'000), 50);  // limited to the maximum
  EXPECT_EQ(TrackPositionForTime(32767, INT64_MAX / 2, INT64_MAX), 16384);  // no overflow
  // A duration of zero or less yields no position at all.
  EXPECT_EQ(TrackPositionForTime(50, 1'000'000, 0), std::nullopt);
  EXPECT_EQ(TrackPositionForTime(50, 1'000'000, -1), std::nullopt);
}

// The target is duration × position / max, rounded half to even: 1/3 of 1'000'001 gives 333'334. A
// zero max, or a duration that is zero or negative, maps to 0.
TEST(SeekTargetForTrackPosition, DividesFirstAndMapsToTheStartWithoutDuration) {
  EXPECT_EQ(SeekTargetForTrackPosition(25, 50, 2'000'000), 1'000'000);
  EXPECT_EQ(SeekTargetForTrackPosition(50, 50, 2'000'000), 2'000'000);
  EXPECT_EQ(SeekTargetForTrackPosition(1, 3, 1'000'001), 333'334);
  EXPECT_EQ(SeekTargetForTrackPosition(1, 4, 2), 0);  // 0.5 → 0
  EXPECT_EQ(SeekTargetForTrackPosition(3, 4, 2), 2);  // 1.5 → 2
  EXPECT_EQ(SeekTargetForTrackPosition(5, 0, 2'000'000), 0);
  // A container that states no duration (-1): every position means the start.
  for (int32_t p : {0, 1, 50, 100}) EXPECT_EQ(SeekTargetForTrackPosition(p, 100, -1), 0);
  EXPECT_EQ(SeekTargetForTrackPosition(100, 100, 0), 0);
}

// The frame length is 1'000'000·den/num truncated (30000/1001 → 33366). A zero numerator falls
// back to 25 fps, that is 40000 µs.
TEST(FrameDuration, IntegerDivisionWithDefault) {
  auto duration = [](int32_t num, int32_t den) {
    TVideoStreamInfo info;
    info.FrameRateNum = num;
    info.FrameRateDen = den;
    return FrameDuration(info);
  };
  EXPECT_EQ(duration(25, 1), 40000);
  EXPECT_EQ(duration(30000, 1001), 33366);
  EXPECT_EQ(duration(8, 1), 125000);
  EXPECT_EQ(duration(0, 0), 40000);
  EXPECT_EQ(duration(0, 1), 40000);
  EXPECT_EQ(duration(90000, 1), 11);
  EXPECT_EQ(duration(2000000, 1), 1);
}

}  // namespace
}  // namespace clipmint
