#include "export/frame_delays.h"

#include <algorithm>

#include "base/numeric.h"

namespace clipmint {

TFrameDelays::TFrameDelays(int32_t speedPercent, int32_t keepEvery, int32_t rateNum,
                           int32_t rateDen)
    : speedPercent_(std::max(speedPercent, 1)),
      keepEvery_(std::max(keepEvery, 1)),
      rateNum_(rateNum),
      rateDen_(rateDen) {}

std::optional<int32_t> TFrameDelays::Next(int64_t timeUs) {
  if (!firstTime_) {
    firstTime_ = timeUs;
    return std::nullopt;
  }
  // The picture's place on the GIF's time line: (t - t0) µs at p % speed, in 1/100 s.
  const int64_t place =
      DivideHalfEven(SaturatingSub(timeUs, *firstTime_), int64_t{100} * speedPercent_);
  const int64_t delay =
      std::clamp<int64_t>(SaturatingSub(place, placed_), kMinFrameDelay, kMaxFrameDelay);
  placed_ += delay;
  previous_ = static_cast<int32_t>(delay);
  return previous_;
}

int32_t TFrameDelays::LastDelay() const {
  if (rateNum_ <= 0 || rateDen_ <= 0) return previous_.value_or(10);
  // 10000 × KeepEvery × den / (num × p): one written step in 1/100 s at p % speed.
  const int64_t delay =
      DivideHalfEven(int64_t{10000} * keepEvery_ * rateDen_, int64_t{rateNum_} * speedPercent_);
  return static_cast<int32_t>(std::clamp<int64_t>(delay, kMinFrameDelay, kMaxFrameDelay));
}

}  // namespace clipmint
