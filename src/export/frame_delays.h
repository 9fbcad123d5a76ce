// The delays of an export's frames, on the video's own time line: each written picture is placed
// at its presentation time scaled by the speed, rounded to 1/100 s, and each frame lasts until
// the next one's place, so the animation keeps the video's time however unevenly the pictures
// fall and however the rounding goes. No delay is below 2 cs: browsers and most decoders show
// 0 and 1 cs as 10 cs.
#pragma once

#include <cstdint>
#include <optional>

namespace clipmint {

inline constexpr int32_t kMinFrameDelay = 2;      // 1/100 s
inline constexpr int32_t kMaxFrameDelay = 65535;  // the most a GIF can state
inline constexpr int32_t kHeldFrameDelay = -1;    // written as 65535: holds the last picture

class TFrameDelays {
 public:
  // speedPercent: 50 … 200 (100 = as recorded); keepEvery: one picture in that many is written;
  // rateNum / rateDen: the video's nominal frame rate (numerator 0: unknown).
  TFrameDelays(int32_t speedPercent, int32_t keepEvery, int32_t rateNum, int32_t rateDen);

  // The next written picture has presentation time `timeUs`. Returns the delay the frame written
  // before it gets; nullopt for the first picture.
  std::optional<int32_t> Next(int64_t timeUs);

  // The delay of the file's last frame: one step of the written pictures at the nominal rate, or
  // without a rate the previous frame's delay (10 for a single frame).
  int32_t LastDelay() const;

 private:
  int32_t speedPercent_;
  int32_t keepEvery_;
  int32_t rateNum_;
  int32_t rateDen_;
  std::optional<int64_t> firstTime_;
  int64_t placed_ = 0;  // S: where the frames written so far end, in 1/100 s
  std::optional<int32_t> previous_;
};

}  // namespace clipmint
