// Play: the pictures the GIF will show, each for the delay the GIF will give it (the export's
// own rule, TGifTimeLine: a picture lasts until the next shown one's place on the GIF's time
// line, which starts at the clip's first kept picture also when play starts further in). A worker
// thread owns the window's decoder while it plays (the window stops the player before it touches
// the decoder again), decodes ahead into a short queue and leaves out the pictures it cannot
// deliver in time: a slow machine skips pictures, it never slows the animation down.
// The caller takes the picture due at each tick of its own timer (TakeDue) on its own thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "export/export_host.h"
#include "video/video_decoder.h"

namespace clipmint {

// What play holds at most of a clip going backward or back and forth: a preview's pictures of
// a clip of some minutes, where the export's own limit is for the GIF's.
inline constexpr uint64_t kPlayHeldBytes = 512ULL << 20;

struct TPlayRange {
  int64_t ClipStart = 0;                                  // picture times, µs
  int64_t ClipEnd = std::numeric_limits<int64_t>::max();  // max: to the end of the video
  // One picture's length: finds the kept pictures when play starts inside the clip.
  int64_t FrameDurationUs = 40000;
  int32_t KeepEvery = 1;
  int32_t SpeedPercent = 100;  // 50 … 200, as the export's TExportParams
  int32_t RateNum = 25;        // the video's nominal frame rate (numerator 0: unknown)
  int32_t RateDen = 1;
  bool Loop = true;
  // Backward and back and forth play the export's frames in its order (frame_direction.h): the
  // clip's shown pictures are decoded and held, at most HeldWidth x HeldHeight each (0: as
  // decoded; the window asks for its preview's size). They take at most HeldBytesLimit: where
  // ClipPictures (the clip's pictures, 0: not known) says the clip's kept pictures would pass it
  // at that size, they are held smaller, down to a quarter of each side; a clip still longer is
  // played only as far as the limit holds (TPlayer::ShortenedAt).
  TDirection Direction = TDirection::Forward;
  int32_t HeldWidth = 0;
  int32_t HeldHeight = 0;
  int64_t ClipPictures = 0;
  uint64_t HeldBytesLimit = kPlayHeldBytes;
};

// A play of the GIF that `params` describe, on a video of `info`: the whole video until the
// caller sets the clip.
TPlayRange PlayRangeFor(const TVideoStreamInfo& info, const TExportParams& params);

inline constexpr int64_t kHeldForEver = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kEndOpen = kHeldForEver - 1;  // the next picture's time is not known yet

struct TPlayFrame {
  TFrameBitmap Bitmap;
  int64_t Time = NoTime;  // the picture's time in the video
  int64_t DueUs = 0;      // when it is shown, from the start of play
  // When the next one is: kEndOpen while the worker does not know it yet (it may be on show
  // meanwhile), kHeldForEver for the held final picture.
  int64_t EndUs = 0;
};

class TPlayer {
 public:
  using TClock = std::function<int64_t()>;  // monotonic µs

  explicit TPlayer(TClock clock = {});
  ~TPlayer();
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;

  // Plays from the decoder's current picture when it lies in the clip, else from the clip's
  // first picture. The decoder is the player's until Stop returns or Finished is true.
  void Start(TVideoDecoder& decoder, const TPlayRange& range);
  // Stops and waits for the worker; the decoder stands on the last picture it decoded.
  void Stop();
  bool Playing() const { return worker_.joinable() && !Finished(); }
  // A non-looping play has handed out its last picture and the worker has ended.
  bool Finished() const;

  // The picture to show now, if a new one is due: the newest due one. Pictures whose time has
  // already passed are dropped. The first call that finds a picture starts the clock.
  std::optional<TPlayFrame> TakeDue();

  // When the next picture is due (µs from the start of play), once the worker has it ready.
  std::optional<int64_t> NextDueUs() const;

  // Kept pictures shown, and kept pictures whose time came (shown or skipped).
  int64_t ShownCount() const { return shown_; }
  int64_t DueCount() const { return due_; }
  // Going backward or back and forth: the time of the last picture held when the held
  // pictures' limit cut the clip short (play turns there), else NoTime.
  int64_t ShortenedAt() const { return shortenedAt_; }
  // Going backward: the time of the picture read last while the clip is read before play can
  // start, else NoTime.
  int64_t ReadingAt() const { return readingAt_; }

 private:
  void Run(TVideoDecoder& decoder, TPlayRange range);
  // Play of a direction other than forward: the clip's shown pictures held, then handed out in
  // the direction's order; back and forth plays its forward pictures while it reads them. False
  // when stopped meanwhile.
  bool RunDirected(TVideoDecoder& decoder, const TPlayRange& range);
  // Queues a picture whose end is known, once there is room; a picture that is already over
  // (or was never rendered) only counts as due. False when stopped meanwhile.
  bool Deliver(TPlayFrame picture, bool rendered);
  // The end of the queued picture due at `dueUs`, once known; nothing if it was taken already.
  void SetEnd(int64_t dueUs, int64_t endUs);
  // How late the picture at time `next` already is, `last` being the picture before it (µs).
  int64_t LagUs(const TPlayFrame& last, int64_t next, const TPlayRange& range) const;
  bool Stopping();
  int64_t Now() const;

  TClock clock_;
  std::thread worker_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TPlayFrame> queue_;
  bool stop_ = false;
  bool workerDone_ = false;
  bool drained_ = false;  // the held picture has been handed out
  std::atomic<int64_t> startClock_{-1};
  std::atomic<int64_t> shortenedAt_{NoTime};
  std::atomic<int64_t> readingAt_{NoTime};
  int64_t shown_ = 0;
  int64_t due_ = 0;
};

}  // namespace clipmint
