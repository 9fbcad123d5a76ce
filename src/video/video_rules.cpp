/*
 * Implements the window-free video rules. Each rounding goes through RoundToInt32, half to even,
 * so 2.5 becomes 2. ClassifyMedia is the only function with side effects: it opens the file in the
 * decoder. The track-bar functions share one scale: ComputeTrackSteps gives the wanted maximum,
 * UpdateTrackRange caps it, and TrackPositionForTime and SeekTargetForTrackPosition convert
 * between positions and times on it.
 */
#include "video/video_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/numeric.h"

namespace clipmint {
namespace {

int32_t RoundToInt32(double v) { return RoundHalfEven<int32_t>(v); }

}  // namespace

TMediaKind ClassifyMedia(TVideoDecoder& decoder, const std::string& fileName) {
  // The decoder is closed here only when opening fails; every later return, the final mkNone
  // included, leaves the file open.
  if (!decoder.OpenMedia(fileName)) {
    decoder.CloseMedia();
    return mkNone;
  }
  const std::string container = decoder.ContainerName();
  if (container == "image2") return mkImage;
  // An MP3 file stays audio even when it carries a picture.
  if (container == "mp3") return mkAudio;
  if (decoder.VideoTrackCount() > 0) return mkVideo;
  if (decoder.AudioTrackCount() > 0) return mkAudio;
  return mkNone;
}

int32_t FrameDelayFromRate(int32_t rateNum, int32_t rateDen) {
  if (rateNum == 0) return 0;
  // 25/1 gives 100 × 1 ÷ 25 = 4; 30000/1001 gives 3.34, rounded to 3.
  return RoundToInt32(100.0 * rateDen / rateNum);
}

int32_t ComputeTrackSteps(const TVideoStreamInfo& video, const TFileStreamInfo& file) {
  if (video.FrameRateDen > 0) {
    // A stream duration of 0 or -1 falls back to the file's; a file duration of -1 then gives a
    // negative count, meaning no steps.
    const int64_t duration = video.DurationUs > 0 ? video.DurationUs : file.DurationUs;
    return RoundToInt32(static_cast<double>(duration) / 1000000.0 * video.FrameRateNum /
                        video.FrameRateDen);
  }
  return RoundToInt32(static_cast<double>(file.DurationUs) / 1000000.0 * 10);
}

int32_t TrackPageSize(int32_t max) {
  if (max < 10) return 2;
  if (max < 100) return 5;
  return max / 20;
}

TTrackRange UpdateTrackRange(int32_t trackSteps, int32_t oldMax, int32_t oldPosition) {
  const double fraction = oldMax > 0 ? static_cast<double>(oldPosition) / oldMax : 0.0;
  TTrackRange range;
  range.Max = trackSteps > 0 ? std::min(trackSteps, kTrackMaxLimit) : oldMax;
  range.PageSize = TrackPageSize(range.Max);
  // Old maximum 100 at position 50 with 40,000 steps: the maximum is capped to 32767 and 16383.5
  // rounds to 16384.
  range.Position = RoundToInt32(range.Max * fraction);
  return range;
}

std::string FormatTime(int64_t timeUs) {
  const long long hours = timeUs / 1000000 / 60 / 60;
  const long long minutes = (timeUs / 1000000 / 60) % 60;
  const long long seconds = (timeUs / 1000000) % 60;
  const long long millis = (timeUs % 1000000) * 1000 / 1000000;
  char text[64];
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld.%.3lld", hours, minutes, seconds, millis);
  return text;
}

TRect FitRect(const TRect& source, const TRect& bounds) {
  if (source.Width() <= 0 || source.Height() <= 0 || bounds.Width() <= 0 || bounds.Height() <= 0) {
    const int32_t x = bounds.Left + bounds.Width() / 2;
    const int32_t y = bounds.Top + bounds.Height() / 2;
    return {x, y, x, y};
  }
  const double a = static_cast<double>(source.Width()) / bounds.Width();
  const double b = static_cast<double>(source.Height()) / bounds.Height();
  TRect r = bounds;
  // a ≥ b means the source is relatively wider, so the width fills the bounds. A 160×120 source in
  // 400×400 bounds gives a = 0.4, a height of 300 and margins of 50.
  if (a >= b) {
    const int32_t m = RoundToInt32((bounds.Height() - source.Height() / a) / 2);
    r.Top += m;
    r.Bottom -= m;
  } else {
    const int32_t m = RoundToInt32((bounds.Width() - source.Width() / b) / 2);
    r.Left += m;
    r.Right -= m;
  }
  return r;
}

std::optional<int32_t> TrackPositionForTime(int32_t max, int64_t timeUs, int64_t durationUs) {
  if (durationUs <= 0) return std::nullopt;
  // The product is exact in 128 bits; only the division is done in floating point.
  const __int128 product = static_cast<__int128>(max) * timeUs;
  const int32_t position =
      RoundToInt32(static_cast<double>(product) / static_cast<double>(durationUs));
  // The upper bound is at least 0, so std::clamp keeps low ≤ high even for a negative maximum.
  return std::clamp(position, 0, std::max(max, 0));
}

int64_t SeekTargetForTrackPosition(int32_t position, int32_t max, int64_t durationUs) {
  if (max <= 0 || durationUs <= 0) return 0;
  // Position 50 of 100 over 2,000,000 µs gives 1,000,000.
  return RoundHalfEven<int64_t>(static_cast<double>(position) / max *
                                static_cast<double>(durationUs));
}

}  // namespace clipmint
