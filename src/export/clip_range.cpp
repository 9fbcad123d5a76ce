#include "export/clip_range.h"

#include <algorithm>

#include "video/picture_seek.h"

namespace clipmint {
namespace {

// The latest picture time at or before `endUs` from where the decoder stands on; NoTime if none.
int64_t LatestUpTo(TVideoDecoder& decoder, int64_t endUs) {
  int64_t best = NoTime;
  do {
    const int64_t t = decoder.FrameTime();
    if (t != NoTime) {
      if (t > endUs) break;
      best = std::max(best, t);
    }
  } while (decoder.ReadNextFrame());
  return best;
}

}  // namespace

std::optional<int64_t> FindClipStart(TVideoDecoder& decoder, std::optional<int64_t> startUs) {
  const int64_t start = startUs.value_or(0);
  PositionBefore(decoder, start);
  // Without a start the clip begins with whatever picture the decoder finds first.
  if (!AdvanceTo(decoder, startUs ? start : INT64_MIN)) return std::nullopt;
  return decoder.FrameTime();
}

std::optional<TClipMarks> FindClipMarks(TVideoDecoder& decoder, std::optional<int64_t> startUs,
                                        std::optional<int64_t> endUs, int64_t durationUs) {
  const std::optional<int64_t> start = FindClipStart(decoder, startUs);
  if (!start) return std::nullopt;
  const int64_t clipStart = *start;

  const int64_t end = endUs.value_or(INT64_MAX);
  int64_t clipEnd = NoTime;
  const int64_t seekTarget = endUs ? end : durationUs;
  if (seekTarget > clipStart) {
    PositionBefore(decoder, seekTarget);
    const int64_t landed = decoder.FrameTime();
    if (landed != NoTime && landed >= clipStart && landed <= end)
      clipEnd = LatestUpTo(decoder, end);
  }
  if (clipEnd == NoTime) {
    // No usable seek near the end (unknown duration, or an end near the start): read the clip.
    PositionBefore(decoder, clipStart);
    if (!AdvanceTo(decoder, clipStart)) return std::nullopt;
    clipEnd = LatestUpTo(decoder, end);
  }
  if (clipEnd == NoTime || clipEnd < clipStart) return std::nullopt;
  return TClipMarks{clipStart, clipEnd};
}

}  // namespace clipmint
