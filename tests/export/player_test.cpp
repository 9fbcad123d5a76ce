// Play's timing and picture choice on a scripted decoder and a scripted clock.
#include "export/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "export/export_driver.h"
#include "support/export_setup.h"
#include "support/test_support.h"
#include "video/ff_decoder.h"

namespace clipmint {
namespace {

class PlayerTest : public testing::Test {
 protected:
  // Waits (in real time) for the player to hand out a picture at the scripted time `at`.
  std::optional<TPlayFrame> TakeAt(int64_t at) {
    now_ = at;
    for (int i = 0; i < 2000; ++i) {
      if (auto frame = player_.TakeDue()) return frame;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
  }
  std::atomic<int64_t> now_{0};
  TPlayer player_{[this] { return now_.load(); }};
};

// 20 pictures at 25 per second, a key frame every 10; the clip is pictures 2 to 13, 1 in 3 kept.
TEST_F(PlayerTest, KeptPicturesForTheirDelaysThenTheLoop) {
  test::ScriptedDecoder decoder = test::ScriptedDecoder::Regular(20, 40000, 10);
  decoder.SeekTo(0, 0);
  decoder.ReadNextFrame();  // picture 0 lies before the clip: play starts at the clip's start
  TPlayRange range{80000, 520000, 40000, 3, 100, 25, 1, true};
  player_.Start(decoder, range);

  // Kept: 2, 5, 8, 11 (the export's 1 in 3 from the clip's first), 12 cs each; then round again.
  const std::vector<int64_t> times = {80000, 200000, 320000, 440000, 80000, 200000};
  for (size_t i = 0; i < times.size(); ++i) {
    const auto frame = TakeAt(static_cast<int64_t>(i) * 120000);
    ASSERT_TRUE(frame) << i;
    EXPECT_EQ(frame->Time, times[i]) << i;
    EXPECT_EQ(frame->DueUs, static_cast<int64_t>(i) * 120000);
    now_ = static_cast<int64_t>(i) * 120000 + 119999;
    EXPECT_FALSE(player_.TakeDue()) << "early at " << i;
  }
  EXPECT_TRUE(player_.Playing());
  player_.Stop();
  EXPECT_FALSE(player_.Playing());
}

TEST_F(PlayerTest, OnceHoldsTheLastPictureAndLateOnesAreSkipped) {
  test::ScriptedDecoder decoder = test::ScriptedDecoder::Regular(20, 40000, 10);
  decoder.SeekTo(0, 0);
  for (int i = 0; i < 5; ++i) decoder.ReadNextFrame();  // picture 4, inside the clip
  TPlayRange range{0, 600000, 40000, 2, 100, 25, 1, false};
  player_.Start(decoder, range);
  // From picture 4 (kept: even ordinals): 4, 6, 8, ... 14; a clock jumping by two delays shows
  // every other one.
  auto first = TakeAt(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Time, 160000);
  auto next = TakeAt(160000);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Time, 320000);  // 6 left out
  next = TakeAt(10000000);        // long after the end: the held last picture, 14
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Time, 560000);
  EXPECT_EQ(next->EndUs, kHeldForEver);
  for (int i = 0; i < 2000 && !player_.Finished(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(player_.Finished());
  EXPECT_EQ(player_.ShownCount(), 3);
  EXPECT_EQ(player_.DueCount(), 6);        // 4, 6, 8, 10, 12, 14
  EXPECT_EQ(decoder.FrameTime(), 600000);  // the clip's last picture, not read past
}

// Real videos of uneven timing: Play shows each kept picture for exactly the delay that giflib
// reads from the exported GIF of the same clip, through the loop's turn or up to the held end.
TEST_F(PlayerTest, ShowsTheDelaysOfTheExportedGif) {
  struct Case {
    const char* file;
    int32_t keepEvery;
    int32_t speed;
    bool loop;
    TDirection direction = TDirection::Forward;
  };
  const Case cases[] = {
      // Backward and back and forth: the export's frames in the export's order.
      {"ntsc.mp4", 2, 150, true, TDirection::Backward},
      {"vfr.mkv", 1, 100, false, TDirection::Backward},
      {"vfr.mkv", 3, 75, true, TDirection::Bounce},
      {"ntsc.mp4", 1, 180, false, TDirection::Bounce},
      {"ntsc.mp4", 1, 100, true},   // 29.97 fps: 3, 4, 3 cs ...
      {"ntsc.mp4", 2, 150, false},  // ends on a skipped picture: the last kept one is held
      {"vfr.mkv", 1, 100, true},    // 25 fps, then every third picture
      {"vfr.mkv", 3, 75, false},
      // Pictures under 2 cs after the last shown one are left out, as in the file.
      {"fps60.mp4", 1, 200, true},
      {"fps60.mp4", 2, 200, false},
      {"ntsc.mp4", 1, 180, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.file << " 1/" << c.keepEvery << " " << c.speed << " %"
                 << (c.loop ? " loop" : " once") << " direction " << static_cast<int>(c.direction));
    TFFDecoder decoder;
    ASSERT_TRUE(test::OpenVideo(decoder, test::FixturePath(c.file)));
    const TVideoStreamInfo info = decoder.QueryVideoInfo();
    test::TempDir dir;
    const test::TimedGif out =
        test::ExportTimed(decoder, dir / "clip.gif", c.speed, c.keepEvery, c.loop, c.direction);
    const auto& gif = out.gif;
    ASSERT_TRUE(gif);
    std::vector<int> gifDelays = test::GifDelays(*gif);
    // A clip ending on a skipped picture holds its last kept picture in a frame of its own.
    if (!c.loop && c.direction == TDirection::Forward && gifDelays.size() >= 2 &&
        gifDelays[gifDelays.size() - 2] == 65535)
      gifDelays.pop_back();

    decoder.SeekTo(kSeekDefault, 0);  // no picture: play starts at the clip's first
    player_.Start(decoder, PlayRangeFor(info, out.params));
    // Each picture lasts until the next one is due; a play that ends holds its last one.
    std::vector<int> played;
    std::vector<int64_t> times;  // of the pictures shown
    int64_t at = 0;
    for (size_t i = 0; i < gifDelays.size(); ++i) {
      const auto frame = TakeAt(at);
      ASSERT_TRUE(frame) << i;
      times.push_back(frame->Time);
      ASSERT_EQ(frame->DueUs, at);
      if (!c.loop && i + 1 == gifDelays.size()) {
        for (int wait = 0; wait < 2000 && !player_.Finished(); ++wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (player_.Finished()) played.push_back(65535);
        break;
      }
      std::optional<int64_t> next;
      for (int wait = 0; wait < 2000 && !(next = player_.NextDueUs()); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(next) << i;
      ASSERT_EQ((*next - at) % 10000, 0);
      played.push_back(static_cast<int>((*next - at) / 10000));
      at = *next;
    }
    EXPECT_EQ(played, gifDelays);
    // The order: forward in time, the reverse, or up and down again without the ends twice.
    const auto peak = std::max_element(times.begin(), times.end()) - times.begin();
    for (size_t i = 1; i < times.size(); ++i) {
      const bool up = c.direction == TDirection::Forward ||
                      (c.direction == TDirection::Bounce && static_cast<int64_t>(i) <= peak);
      if (!c.loop && c.direction != TDirection::Forward && i + 1 == times.size())
        EXPECT_EQ(times[i], 0);  // held on the clip's first picture
      else if (up)
        EXPECT_GT(times[i], times[i - 1]) << i;
      else
        EXPECT_LT(times[i], times[i - 1]) << i;
    }
    if (c.loop) {  // round again, from the first picture
      const auto again = TakeAt(at);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->Time, times.front());
    }
    player_.Stop();
  }
}

// Going backward or back and forth, the held pictures stop at their limit: play turns at the
// last one held, which lasts until the next picture's place, and says where it turned.
TEST_F(PlayerTest, HeldPicturesStopAtTheirLimit) {
  for (const TDirection direction : {TDirection::Backward, TDirection::Bounce}) {
    SCOPED_TRACE(static_cast<int>(direction));
    test::ScriptedDecoder decoder = test::ScriptedDecoder::Regular(20, 40000, 10);
    TPlayRange range{0, 760000, 40000, 1, 100, 25, 1, false};
    range.Direction = direction;
    range.HeldBytesLimit = 8 * 4;  // eight 1 x 1 pictures
    player_.Start(decoder, range);
    const std::vector<int64_t> backward = {7, 6, 5, 4, 3, 2, 1, 0};
    const std::vector<int64_t> bounce = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0};
    const std::vector<int64_t>& order = direction == TDirection::Backward ? backward : bounce;
    for (size_t i = 0; i < order.size(); ++i) {
      const auto frame = TakeAt(static_cast<int64_t>(i) * 40000);
      ASSERT_TRUE(frame) << i;
      EXPECT_EQ(frame->Time, order[i] * 40000) << i;
      EXPECT_EQ(frame->EndUs, i + 1 == order.size() ? kHeldForEver : (int64_t(i) + 1) * 40000);
    }
    EXPECT_EQ(player_.ShortenedAt(), 280000);
    player_.Stop();
  }
}

// A clip too long for the held pictures at the asked size is held smaller, down to a quarter
// of each side; a short one as asked. Play stops while it reads.
TEST_F(PlayerTest, LongClipsAreHeldSmallerAndStopWhileRead) {
  struct Case {
    int64_t clipPictures;
    int32_t width;  // of the pictures handed out, from 160 x 120
  };
  for (const Case c : {Case{10, 80}, Case{40'000, 40}, Case{1'000'000, 20}}) {
    SCOPED_TRACE(c.clipPictures);
    TFFDecoder decoder;
    ASSERT_TRUE(test::OpenVideo(decoder, test::FixturePath("h264_gop10.mp4")));
    TPlayRange range = PlayRangeFor(decoder.QueryVideoInfo(), TExportParams{});
    range.ClipEnd = 360000;
    range.Direction = TDirection::Backward;
    range.HeldWidth = 80;
    range.HeldHeight = 60;
    range.ClipPictures = c.clipPictures;
    range.HeldBytesLimit = 10'000 * 80 * 60 * 4;  // 10,000 pictures at the asked size
    player_.Start(decoder, range);
    const auto frame = TakeAt(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Time, 360000);
    EXPECT_EQ(frame->Bitmap.Width, c.width);
    EXPECT_EQ(frame->Bitmap.DisplayWidth, 160);
    EXPECT_EQ(player_.ShortenedAt(), NoTime);
    player_.Stop();
  }
  // Reading a long clip backward: Stop ends it at once, however much is left to read.
  class SlowDecoder : public test::ScriptedDecoder {
   public:
    SlowDecoder() : ScriptedDecoder(Regular(1'000'000, 40000, 250)) {}
    bool ReadNextFrame() override {
      ++reads;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      return ScriptedDecoder::ReadNextFrame();
    }
    std::atomic<int> reads{0};
  } slow;
  TPlayRange range{0, std::numeric_limits<int64_t>::max(), 40000, 1, 100, 25, 1, true};
  range.Direction = TDirection::Backward;
  player_.Start(slow, range);
  while (slow.reads < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(player_.ReadingAt(), 0);
  player_.Stop();
  EXPECT_FALSE(player_.Playing());
  EXPECT_LT(slow.reads, 100'000);
}

}  // namespace
}  // namespace clipmint
