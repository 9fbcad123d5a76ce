/*
 * Tests the export loop that decodes a clip, keeps 1 in N pictures and hands each kept one to a
 * write callback, using a scripted decoder of 20 pictures with key frames at 0 and 10 and a host
 * that records progress, kept counts and event calls. It also tests the helpers that scale
 * progress into a signed 32-bit bar, round its percentage, and snap clip marks to picture times.
 */
#include <gtest/gtest.h>

#include "export/clip_range.h"
#include "export/export_driver.h"
#include "support/export_fakes.h"

namespace clipmint {
namespace {

using test::RecordingHost;
using test::ScriptedDecoder;

// In microseconds, so one picture lasts 4 centiseconds: keeping 1 in 3 gives each later frame a
// delay of 3 x 4 = 12.
constexpr int64_t kStep = 40000;  // 25 pictures per second

// One call of the write callback: the GIF frame index, the first pixel byte of the bitmap (which
// the expected values below take as the picture's number), and the delay passed along with it.
struct Written {
  int32_t index;
  int picture;
  int32_t delayBefore;
  friend bool operator==(const Written&, const Written&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Written& w) {
    return os << "{" << w.index << ", p" << w.picture << ", " << w.delayBefore << "}";
  }
};

struct LoopRun {
  std::vector<Written> written;
  TExportPass pass;
  bool holdsAgain = false;
};

// Takes picture numbers rather than times and turns them into times by kStep; the time line is
// made fresh for each run, and HoldsAgain is read only after the loop has finished.
LoopRun RunLoop(ScriptedDecoder& decoder, RecordingHost& host, int firstPicture, int lastPicture,
                int keepEvery, bool loop) {
  LoopRun run;
  TFrameBitmap bitmap;
  TGifTimeLine line(100, keepEvery, 25, 1, loop);
  run.pass = RunExportLoop(decoder, host, bitmap, firstPicture * kStep, lastPicture * kStep, line,
                           [&](int32_t index, const TFrameBitmap& b, int32_t delayBefore) {
                             // at(0) throws rather than reads out of bounds if the bitmap were
                             // ever empty.
                             run.written.push_back({index, b.Pixels.at(0), delayBefore});
                           });
  run.holdsAgain = line.HoldsAgain();
  return run;
}

TEST(ExportLoop, WhichPicturesAreWritten) {
  struct Case {
    const char* name;
    int first, last, keepEvery;
    bool loop;
    std::vector<Written> expected;
    bool holdsAgain;
  };
  // 20 pictures, key frames at pictures 0 and 10.
  const std::vector<Case> cases = {
      {"1 in 3 of 10", 3, 12, 3, true, {{0, 3, 0}, {1, 6, 12}, {2, 9, 12}, {3, 12, 12}}, false},
      {"1 in 4 of 10, no loop: the last kept picture again as the held frame",
       3,
       12,
       4,
       false,
       {{0, 3, 0}, {1, 7, 16}, {2, 11, 16}},
       true},
      {"every picture, no loop", 3, 5, 1, false, {{0, 3, 0}, {1, 4, 4}, {2, 5, 4}}, false},
      {"start = end, no loop", 5, 5, 1, false, {{0, 5, 0}}, false},
      {"start = end, looping", 5, 5, 4, true, {{0, 5, 0}}, false},
      {"clip to the final picture", 15, 19, 2, false, {{0, 15, 0}, {1, 17, 8}, {2, 19, 8}}, false},
      {"only the first picture kept, no loop", 3, 7, 10, false, {{0, 3, 0}}, true},
      {"clip after a key frame", 12, 13, 1, true, {{0, 12, 0}, {1, 13, 4}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDecoder decoder = ScriptedDecoder::Regular(20, kStep, 10);
    RecordingHost host;
    const LoopRun run = RunLoop(decoder, host, c.first, c.last, c.keepEvery, c.loop);
    // The first frame always comes with delay 0; each later one carries the span since the
    // previous kept picture, e.g. 1 in 4 keeps 3, 7 and 11, each 16 cs apart.
    EXPECT_EQ(run.written, c.expected);
    EXPECT_EQ(run.pass.Written, static_cast<int32_t>(c.expected.size()));
    EXPECT_TRUE(run.pass.Ended);
    // In these cases HoldsAgain is true only when the clip does not loop and its final picture was
    // not kept, as with 12 under 1 in 4 or 7 under 1 in 10.
    EXPECT_EQ(run.holdsAgain, c.holdsAgain);
  }
}

TEST(ExportLoop, NoPictureInTheClipWritesNothing) {
  ScriptedDecoder decoder = ScriptedDecoder::Regular(20, kStep, 10);
  RecordingHost host;
  TFrameBitmap bitmap;
  TGifTimeLine line(100, 1, 25, 1, false);
  // Between pictures 3 and 4.
  const TExportPass pass = RunExportLoop(decoder, host, bitmap, 3 * kStep + 1, 4 * kStep - 1, line,
                                         [&](int32_t, const TFrameBitmap&, int32_t) { FAIL(); });
  EXPECT_EQ(pass.Written, 0);
}

TEST(ExportLoop, ProgressRunsOverTheClipWithThePicturesKept) {
  ScriptedDecoder decoder = ScriptedDecoder::Regular(20, kStep, 10);
  RecordingHost host;
  RunLoop(decoder, host, 12, 18, 2, true);
  // Pictures 10 and 11 are decoded on the way from the key frame: 0 %, nothing kept. Then the
  // bar runs over 12..18 while every second picture is kept, reported before its own pass
  // keeps it, so "P % · F frames" agree to one picture.
  std::vector<std::pair<int32_t, int32_t>> expected = {{0, 6 * kStep}};
  // Pictures 10 and 11 lie before the clip start, so max clamps them to 0; picture 15 reports 3
  // steps of the 6 from 12 to 18.
  for (int p = 10; p <= 18; ++p) expected.emplace_back(std::max(p - 12, 0) * kStep, 6 * kStep);
  EXPECT_EQ(host.progress, expected);
  // The first entry comes before any picture; picture 12 still reports 0 because its own pass has
  // not yet kept it, and 13 reports 1.
  EXPECT_EQ(host.kept, (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(host.eventCalls, 1 + 9);  // once after showing the box, once per picture
}

TEST(ExportLoop, CancelStopsAtTheNextPass) {
  // Every second picture from 0: pictures 0, 2, 4 are written; Cancel is confirmed during the
  // pass of picture 5 (event call 1 + 6), which is not kept, so the file holds three frames.
  ScriptedDecoder decoder = ScriptedDecoder::Regular(20, kStep, 10);
  RecordingHost host;
  // Event call 1 comes after the box is shown and call k + 1 during picture k, so call 7 lands on
  // picture 5.
  host.cancelFromEventCall = 7;
  const LoopRun run = RunLoop(decoder, host, 0, 19, 2, false);
  EXPECT_EQ(run.written, (std::vector<Written>{{0, 0, 0}, {1, 2, 8}, {2, 4, 8}}));
  EXPECT_FALSE(run.pass.Ended);
  // Confirmed during a kept picture's pass: that pass still writes its frame.
  ScriptedDecoder again = ScriptedDecoder::Regular(20, kStep, 10);
  RecordingHost host2;
  // Call 3 lands on picture 1, which is kept at 1 in 1, so two frames are written.
  host2.cancelFromEventCall = 3;
  EXPECT_EQ(RunLoop(again, host2, 0, 19, 1, false).written,
            (std::vector<Written>{{0, 0, 0}, {1, 1, 4}}));
}

TEST(ScaleProgress, FitsTheSigned32BitRange) {
  struct Case {
    int64_t done, total;
    int32_t expectDone, expectTotal;
  };
  const int64_t max32 = INT32_MAX;
  const Case cases[] = {
      {0, 0, 0, 0},
      {5, 0, 0, 0},
      {-5, 100, 0, 100},
      {150, 100, 100, 100},
      {max32, max32, INT32_MAX, INT32_MAX},
      {3 * max32, 4 * max32, 3 * max32 / 5, 4 * max32 / 5},
      {INT64_MAX, INT64_MAX, INT64_MAX / (INT64_MAX / max32 + 1),
       INT64_MAX / (INT64_MAX / max32 + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.done << " of " << c.total);
    const TProgressParts p = ScaleProgress(c.done, c.total);
    EXPECT_EQ(p.Done, c.expectDone);
    EXPECT_EQ(p.Total, c.expectTotal);
  }
  // A clip of 3 hours is still shown in proportion.
  const int64_t total = 3LL * 3600 * 1000000;
  // Three hours in microseconds is about 1.08e10, beyond INT32_MAX, so this exercises the scaled
  // path.
  const TProgressParts half = ScaleProgress(total / 2, total);
  EXPECT_NEAR(static_cast<double>(half.Done) / half.Total, 0.5, 1e-6);
}

TEST(ProgressPercent, RoundsHalfToEvenWithinTheBar) {
  struct Case {
    int32_t done, total;
    int expected;
  };
  // Ties go to the even neighbour: 1/200 is 0.5 and gives 0, 3/200 is 1.5 and gives 2, 5/200 is
  // 2.5 and gives 2; totals of 0 and values past the bar clamp.
  const Case cases[] = {{0, 0, 0},
                        {5, 0, 0},
                        {-5, 100, 0},
                        {1, 200, 0},
                        {3, 200, 2},
                        {5, 200, 2},
                        {199, 200, 100},
                        {300, 200, 100},
                        {INT32_MAX, INT32_MAX, 100},
                        {INT32_MAX / 2, INT32_MAX, 50}};
  for (const Case& c : cases)
    EXPECT_EQ(ProgressPercent(c.done, c.total), c.expected) << c.done << " of " << c.total;
}

}  // namespace
}  // namespace clipmint

namespace clipmint {
namespace {

// The start mark moves forward to the first picture at or after it, and the end mark moves back to
// the last picture at or before it; a missing mark means the video's edge, even with an unknown
// duration of -1.
TEST(FindClipMarks, PictureTimesLikeSetStartAndSetEnd) {
  struct Case {
    const char* name;
    std::optional<int64_t> start, end;
    int64_t duration;
    std::optional<std::pair<int, int>> pictures;  // first and last picture of the clip
  };
  const std::vector<Case> cases = {
      {"whole video", {}, {}, 20 * kStep, std::pair{0, 19}},
      {"whole video, no duration", {}, {}, -1, std::pair{0, 19}},
      {"between pictures", 3 * kStep + 1, 12 * kStep - 1, 20 * kStep, std::pair{4, 11}},
      {"on pictures", 3 * kStep, 12 * kStep, 20 * kStep, std::pair{3, 12}},
      {"end past the video", 15 * kStep, 99 * kStep, 20 * kStep, std::pair{15, 19}},
      {"one picture", 7 * kStep, 7 * kStep, 20 * kStep, std::pair{7, 7}},
      {"no picture in range", 3 * kStep + 1, 4 * kStep - 1, 20 * kStep, std::nullopt},
      {"start past the video", 25 * kStep, {}, 20 * kStep, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDecoder decoder = ScriptedDecoder::Regular(20, kStep, 10);
    const auto marks = FindClipMarks(decoder, c.start, c.end, c.duration);
    // A range holding no picture, or a start beyond the last picture, yields no marks, and the
    // loop then skips the picture checks.
    ASSERT_EQ(marks.has_value(), c.pictures.has_value());
    if (!marks) continue;
    EXPECT_EQ(marks->ClipStart, c.pictures->first * kStep);
    EXPECT_EQ(marks->ClipEnd, c.pictures->second * kStep);
  }
}

}  // namespace
}  // namespace clipmint
