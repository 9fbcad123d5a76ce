#include "video/picture_time.h"

#include <gtest/gtest.h>

namespace clipmint {
namespace {

TVideoStreamInfo Rate(int32_t num, int32_t den) {
  TVideoStreamInfo info;
  info.FrameRateNum = num;
  info.FrameRateDen = den;
  return info;
}

// Rounded once from the picture's number, never stepped by a rounded frame length: at 29.97 fps
// picture 30000 lies exactly at 1001 s, where 30000 steps of 33367 µs would be 10 ms late.
TEST(PictureIndexTime, RoundedOnceFromTheNumber) {
  const struct {
    TVideoStreamInfo info;
    int64_t k, us;
  } cases[] = {
      {Rate(25, 1), 0, 0},           {Rate(25, 1), 3, 120000},
      {Rate(30000, 1001), 1, 33367}, {Rate(30000, 1001), 30000, 1001000000},
      {Rate(24, 1), 1, 41667},       {Rate(24, 1), 2, 83333},
      {Rate(0, 1), 5, 200000},  // no rate: 25 a second
      {Rate(25, 0), 5, 200000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PictureIndexTime(c.info, c.k), c.us)
        << c.info.FrameRateNum << "/" << c.info.FrameRateDen << " #" << c.k;
}

}  // namespace
}  // namespace clipmint
