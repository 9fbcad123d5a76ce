// A GIF played backward or back and forth. The forward frames come first, by the time line's
// rule (which pictures are shown, each one's delay, the last one's that of a looping GIF); the
// direction then orders them, each picture keeping the delay it had going forward. Back and
// forth does not repeat the two end pictures, so its loop runs on without a stutter; played
// once, backward and back and forth end held on the clip's first picture.
// Backward needs the pictures in reverse, so the export holds the frames at the GIF's size
// (after the fit stage) until the clip's last one: the simplest way that is exact in both
// quality modes, at the price of memory the export's check counts (export_limits.h). Decoding
// key-frame runs backwards would need far less memory but decode every run twice and seek
// back for each, and its pictures would differ from the forward ones wherever a decoder's
// seeking does.
#pragma once

#include <cstdint>
#include <vector>

#include "export/export_host.h"

namespace clipmint {

struct TDirectedFrame {
  int32_t Position;  // in the forward list
  int32_t Delay;     // 1/100 s, or kHeldFrameDelay
  friend bool operator==(const TDirectedFrame&, const TDirectedFrame&) = default;
};

// The frames of `direction` from the forward frames' delays; `loop` false ends on a held frame.
std::vector<TDirectedFrame> DirectedFrames(const std::vector<int32_t>& forwardDelays,
                                           TDirection direction, bool loop);

// Where each of `frames` starts on the output's time line, for a format that keeps the pictures'
// own times (MP4): each picture shows as long as it did going forward, until the next forward
// picture's time (`forwardTimes`, µs; the last forward one as long as the step before it), so
// the times rise whatever the order. The first frame starts at forwardTimes' first; the writer
// shows the last frame as long as the step before it, as going forward.
std::vector<int64_t> DirectedTimes(const std::vector<int64_t>& forwardTimes,
                                   const std::vector<TDirectedFrame>& frames);

// Whether the forward time line is that of a looping GIF (its last picture not held, its
// delay the closing one): always unless the GIF goes forward and holds its last frame.
inline bool ForwardLineLoops(TDirection direction, bool holdsLastFrame) {
  return direction != TDirection::Forward || !holdsLastFrame;
}

}  // namespace clipmint
