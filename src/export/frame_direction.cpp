/*
 * Orders an export's forward frames for a direction and places them on an output time line.
 * DirectedFrames gives each frame's forward position and delay; DirectedTimes takes that list with
 * the forward times and returns where each frame starts.
 */
#include "export/frame_direction.h"

#include "base/numeric.h"
#include "export/gif_time_line.h"

namespace clipmint {

std::vector<TDirectedFrame> DirectedFrames(const std::vector<int32_t>& forwardDelays,
                                           TDirection direction, bool loop) {
  const auto n = static_cast<int32_t>(forwardDelays.size());
  std::vector<TDirectedFrame> frames;
  auto add = [&](int32_t position) { frames.push_back({position, forwardDelays[position]}); };
  if (direction != TDirection::Backward)
    for (int32_t i = 0; i < n; ++i) add(i);
  if (direction == TDirection::Backward)
    for (int32_t i = n - 1; i >= 0; --i) add(i);
  if (direction == TDirection::Bounce) {
    // Example: four pictures give 0, 1, 2, 3, then 2, 1; played once, 0 is added and held. A
    // single picture adds nothing here.
    for (int32_t i = n - 2; i >= 1; --i) add(i);
    // Played once, it comes back to the first picture and stays there.
    if (!loop && n >= 2) add(0);
  }
  if (!loop && !frames.empty()) frames.back().Delay = kHeldFrameDelay;
  return frames;
}

std::vector<int64_t> DirectedTimes(const std::vector<int64_t>& forwardTimes,
                                   const std::vector<TDirectedFrame>& frames) {
  const size_t n = forwardTimes.size();
  // Example: forward times 0, 40 and 100 give durations of 40, 60 and 60; a single picture lasts
  // 0.
  auto duration = [&](size_t i) -> int64_t {
    if (i + 1 < n) return forwardTimes[i + 1] - forwardTimes[i];
    return n >= 2 ? forwardTimes[n - 1] - forwardTimes[n - 2] : 0;
  };
  std::vector<int64_t> times;
  int64_t at = n > 0 ? forwardTimes[0] : 0;
  for (const TDirectedFrame& f : frames) {
    times.push_back(at);
    at = SaturatingAdd(at, duration(static_cast<size_t>(f.Position)));
  }
  return times;
}

}  // namespace clipmint
