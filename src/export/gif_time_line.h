// The GIF's time line: which of a clip's pictures the GIF keeps, how long each kept one shows,
// and the held final picture of a GIF that plays once. The export (its pass loop and its writer),
// the size estimate and play all follow this one rule.
// Kept: every KeepEvery-th picture from the clip's first. Delays: each kept picture is placed at
// its presentation time scaled by the speed, rounded to 1/100 s, and each frame lasts until the
// next one's place, so the animation keeps the video's time however unevenly the pictures fall
// and however the rounding goes. No delay is below 2 cs: browsers and most decoders show 0 and
// 1 cs as 10 cs. A GIF that plays once holds its last kept picture; when the clip's last picture
// was not kept, that picture is written once more as a frame of its own, the held final frame.
#pragma once

#include <cstdint>
#include <optional>

namespace clipmint {

inline constexpr int32_t kMinFrameDelay = 2;      // 1/100 s
inline constexpr int32_t kMaxFrameDelay = 65535;  // the most a GIF can state
inline constexpr int32_t kHeldFrameDelay = -1;    // written as 65535: holds the last picture

class TGifTimeLine {
 public:
  // speedPercent: 50 … 200 (100 = as recorded); keepEvery: one picture in that many is written;
  // rateNum / rateDen: the video's nominal frame rate (numerator 0: unknown).
  TGifTimeLine(int32_t speedPercent, int32_t keepEvery, int32_t rateNum, int32_t rateDen,
               bool loop);

  int32_t KeepEvery() const { return keepEvery_; }
  bool Loop() const { return loop_; }
  // Whether the clip's picture number `ordinal` (0: the clip's first) is kept.
  bool Keeps(int64_t ordinal) const { return ordinal % keepEvery_ == 0; }
  // Whether the last kept picture is written once more as the held final frame: the GIF plays
  // once, some picture was kept, and the clip's last picture was not.
  bool HoldsAgain(bool anyKept, bool lastKept) const { return !loop_ && anyKept && !lastKept; }
  // Images in the GIF of a clip of `pictures` pictures, a held final frame included.
  int32_t Frames(int64_t pictures) const;

  // The next kept picture has presentation time `timeUs`. Returns the delay the frame written
  // before it gets; nullopt for the first picture.
  std::optional<int32_t> Next(int64_t timeUs);
  // One step of the kept pictures at the nominal rate, or without a rate the previous frame's
  // delay (10 for a single frame): the delay of the frame before a held one, and of a looping
  // GIF's last frame.
  int32_t LastDelay() const;
  // The delay of the frame of the clip's last picture when it is kept.
  int32_t FinalDelay() const { return loop_ ? LastDelay() : kHeldFrameDelay; }

  // Counts the clip's next picture (in order, from its first) and places it when kept. Returns
  // whether it is kept.
  bool Picture(int64_t timeUs);
  // The pictures counted so far, the GIF's images for them and one pass of its animation in
  // 1/100 s (a frame held for ever is no part of it).
  int64_t Pictures() const { return pictures_; }
  int32_t Frames() const { return Frames(pictures_); }
  int64_t PassCs() const;

 private:
  int32_t speedPercent_;
  int32_t keepEvery_;
  int32_t rateNum_;
  int32_t rateDen_;
  bool loop_;
  std::optional<int64_t> firstTime_;
  int64_t placed_ = 0;  // S: where the frames written so far end, in 1/100 s
  std::optional<int32_t> previous_;
  int64_t pictures_ = 0;
  int64_t passCs_ = 0;
};

}  // namespace clipmint
