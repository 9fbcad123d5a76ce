/*
 * Computes picture k's time as k·10⁶·den/num, rounded once; at 30000/1001, picture 3 gives
 * 3003000000/30000 = 100100 µs.
 */
#include "video/picture_time.h"

#include "base/numeric.h"

namespace clipmint {

int64_t PictureIndexTime(const TVideoStreamInfo& info, int64_t k) {
  if (info.FrameRateNum <= 0 || info.FrameRateDen <= 0)
    return SaturatingMul(k, FrameDuration(info));
  return DivideHalfEven(SaturatingMul(SaturatingMul(k, 1000000), info.FrameRateDen),
                        int64_t{info.FrameRateNum});
}

}  // namespace clipmint
