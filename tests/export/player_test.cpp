// Play's timing and picture choice on a scripted decoder and a scripted clock.
#include "export/player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "export_fakes.h"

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
  TPlayRange range{80000, 520000, 40000, 3, 12, true};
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
  TPlayRange range{0, 600000, 40000, 2, 8, false};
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

}  // namespace
}  // namespace clipmint
