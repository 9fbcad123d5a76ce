#include "export/gif_time_line.h"

#include <algorithm>

#include "base/numeric.h"

namespace clipmint {
namespace {

// A frame of the longest delay a GIF can state reads as held for ever: no part of a pass.
int64_t Counted(int32_t delay) { return delay == kMaxFrameDelay ? 0 : delay; }

int32_t GifDelay(int64_t cs) {
  return static_cast<int32_t>(std::clamp<int64_t>(cs, kMinFrameDelay, kMaxFrameDelay));
}

}  // namespace

TGifTimeLine::TGifTimeLine(int32_t speedPercent, int32_t keepEvery, int32_t rateNum,
                           int32_t rateDen, bool loop, bool exactTimes)
    : speedPercent_(std::max(speedPercent, 1)),
      keepEvery_(std::max(keepEvery, 1)),
      rateNum_(rateNum),
      rateDen_(rateDen),
      loop_(loop),
      exactTimes_(exactTimes) {}

bool TGifTimeLine::Picture(int64_t timeUs) {
  if (!Kept(pictures_++)) return false;
  if (!firstTime_) {
    firstTime_ = timeUs;
    lastWrittenTime_ = timeUs;
    written_ = 1;
    return true;
  }
  // The picture's place on the GIF's time line: (t - t0) µs at p % speed, in 1/100 s.
  const int64_t place =
      DivideHalfEven(SaturatingSub(timeUs, *firstTime_), int64_t{100} * speedPercent_);
  lastKeptPlace_ = place;
  // Also a picture whose time goes back is left out.
  if (exactTimes_ ? timeUs <= lastWrittenTime_
                  : SaturatingSub(place, lastWrittenPlace_) < kMinFrameDelay)
    return false;
  lastWrittenTime_ = timeUs;
  previous_ = GifDelay(place - lastWrittenPlace_);
  passCs_ += Counted(*previous_);
  lastWrittenPlace_ = place;
  ++written_;
  return true;
}

int32_t TGifTimeLine::LastDelay() const {
  if (rateNum_ <= 0 || rateDen_ <= 0) return previous_.value_or(10);
  // 10000 × KeepEvery × den / (num × p): one kept step in 1/100 s at p % speed.
  return GifDelay(
      DivideHalfEven(int64_t{10000} * keepEvery_ * rateDen_, int64_t{rateNum_} * speedPercent_));
}

int32_t TGifTimeLine::ClosingDelay() const {
  return GifDelay(
      SaturatingAdd(LastDelay(), std::max<int64_t>(lastKeptPlace_ - lastWrittenPlace_, 0)));
}

bool TGifTimeLine::HoldsAgain() const { return !loop_ && written_ > 0 && !Kept(pictures_ - 1); }

int32_t TGifTimeLine::Frames() const {
  return static_cast<int32_t>(std::min<int64_t>(written_ + (HoldsAgain() ? 1 : 0), INT32_MAX));
}

int64_t TGifTimeLine::PassCs() const {
  if (written_ == 0) return 0;
  const int32_t last = FinalDelay();
  return passCs_ + (last == kHeldFrameDelay ? 0 : Counted(last));
}

}  // namespace clipmint
