// The GIF's time line: which of a clip's pictures the GIF shows, how long each shows, and the
// held final picture of a GIF that plays once. The export (its pass loop and its writer), the
// size estimate and play all follow this one rule.
// Kept: every KeepEvery-th picture from the clip's first. Each kept picture has a place: its
// presentation time after the clip's first, scaled by the speed and rounded to 1/100 s. No GIF
// delay is below 2 cs (browsers and most decoders show 0 and 1 cs as 10 cs), so a kept picture
// whose place is less than 2 cs after the last written one's is left out; a written picture
// lasts until the next written one's place, so the animation keeps the video's time however
// unevenly the pictures fall, however the rounding goes and however fast the video runs. The
// last written picture lasts one step of the nominal rate, plus the time of the kept pictures
// left out after it. A GIF that plays once holds its last written picture; when the clip's last
// picture was not kept, that picture is written once more as a frame of its own, the held final
// frame.
// A format that keeps the pictures' own times (MP4) asks for exact times: then no kept picture
// is left out as under 2 cs, only one whose time does not move on; the delays stay as above.
#pragma once

#include <cstdint>
#include <optional>

namespace clipmint {

inline constexpr int32_t kMinFrameDelay = 2;      // 1/100 s
inline constexpr int32_t kMaxFrameDelay = 65535;  // the most a GIF can state
inline constexpr int32_t kHeldFrameDelay = -1;    // written as 65535: holds the last picture

class TGifTimeLine {
 public:
  // speedPercent: 50 … 200 (100 = as recorded); keepEvery: one picture in that many is kept;
  // rateNum / rateDen: the video's nominal frame rate (numerator 0: unknown).
  TGifTimeLine(int32_t speedPercent, int32_t keepEvery, int32_t rateNum, int32_t rateDen, bool loop,
               bool exactTimes = false);

  int32_t KeepEvery() const { return keepEvery_; }
  bool Loop() const { return loop_; }

  // Counts the clip's next picture (in order, from its first), presented at `timeUs`. Returns
  // whether the GIF shows it: it is kept and not left out as under 2 cs.
  bool Picture(int64_t timeUs);
  // Once Picture has returned true: the delay of the frame written before that picture
  // (nullopt for the first).
  std::optional<int32_t> DelayBefore() const { return written_ > 1 ? previous_ : std::nullopt; }
  // The last written picture's place: 1/100 s on the GIF's time line from the clip's first.
  int64_t PlaceCs() const { return lastWrittenPlace_; }

  // One step of the kept pictures at the nominal rate, or without a rate the last delay between
  // written pictures (10 for a single one): the base of the last written picture's delay.
  int32_t LastDelay() const;
  // The last written picture's delay when the GIF loops on, when the held final frame follows
  // it, or when the export stopped early: LastDelay plus the time of the kept pictures left out
  // after it.
  int32_t ClosingDelay() const;
  // Whether the last written picture is written once more as the held final frame, the clip
  // having ended with the pictures counted: the GIF plays once and the clip's last picture was
  // not kept.
  bool HoldsAgain() const;
  // The last written picture's delay, the clip having ended with the pictures counted: held
  // when it is the picture a GIF that plays once holds.
  int32_t FinalDelay() const { return loop_ || HoldsAgain() ? ClosingDelay() : kHeldFrameDelay; }

  // The pictures counted so far, the GIF's images for them (a held final frame included) and
  // one pass of its animation in 1/100 s (a frame held for ever is no part of it), the clip
  // having ended with them.
  int64_t Pictures() const { return pictures_; }
  int32_t Frames() const;
  int64_t PassCs() const;

 private:
  bool Kept(int64_t ordinal) const { return ordinal % keepEvery_ == 0; }

  int32_t speedPercent_;
  int32_t keepEvery_;
  int32_t rateNum_;
  int32_t rateDen_;
  bool loop_;
  bool exactTimes_;
  int64_t pictures_ = 0;
  std::optional<int64_t> firstTime_;
  int64_t lastKeptPlace_ = 0;     // 1/100 s from the clip's first picture
  int64_t lastWrittenPlace_ = 0;  // 1/100 s from the clip's first picture
  int64_t lastWrittenTime_ = 0;   // µs, presentation time
  int64_t written_ = 0;
  std::optional<int32_t> previous_;  // the last delay between written pictures
  int64_t passCs_ = 0;               // the delays between written pictures, in a pass
};

}  // namespace clipmint
