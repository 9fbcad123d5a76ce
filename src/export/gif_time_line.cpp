#include "export/gif_time_line.h"

#include <algorithm>

#include "base/numeric.h"

namespace clipmint {
namespace {

// A frame of the longest delay a GIF can state reads as held for ever: no part of a pass.
int64_t Counted(int32_t delay) { return delay == kMaxFrameDelay ? 0 : delay; }

}  // namespace

TGifTimeLine::TGifTimeLine(int32_t speedPercent, int32_t keepEvery, int32_t rateNum,
                           int32_t rateDen, bool loop)
    : speedPercent_(std::max(speedPercent, 1)),
      keepEvery_(std::max(keepEvery, 1)),
      rateNum_(rateNum),
      rateDen_(rateDen),
      loop_(loop) {}

int32_t TGifTimeLine::Frames(int64_t pictures) const {
  if (pictures <= 0) return 0;
  const int64_t kept = (pictures + keepEvery_ - 1) / keepEvery_;
  const bool held = HoldsAgain(true, Keeps(pictures - 1));
  return static_cast<int32_t>(std::min<int64_t>(kept + (held ? 1 : 0), INT32_MAX));
}

std::optional<int32_t> TGifTimeLine::Next(int64_t timeUs) {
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
  passCs_ += Counted(*previous_);
  return previous_;
}

int32_t TGifTimeLine::LastDelay() const {
  if (rateNum_ <= 0 || rateDen_ <= 0) return previous_.value_or(10);
  // 10000 × KeepEvery × den / (num × p): one written step in 1/100 s at p % speed.
  const int64_t delay =
      DivideHalfEven(int64_t{10000} * keepEvery_ * rateDen_, int64_t{rateNum_} * speedPercent_);
  return static_cast<int32_t>(std::clamp<int64_t>(delay, kMinFrameDelay, kMaxFrameDelay));
}

bool TGifTimeLine::Picture(int64_t timeUs) {
  if (!Keeps(pictures_++)) return false;
  (void)Next(timeUs);
  return true;
}

int64_t TGifTimeLine::PassCs() const {
  // A looping GIF's last frame gets the last-frame delay; a GIF that plays once holds its last
  // picture, after the frame that keeps the last-frame delay when that picture was not the
  // clip's last.
  if (pictures_ <= 0) return 0;
  const bool lastKept = Keeps(pictures_ - 1);
  return passCs_ + (loop_ || !lastKept ? Counted(LastDelay()) : 0);
}

}  // namespace clipmint
