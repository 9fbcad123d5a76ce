#include "export/player.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "export/frame_direction.h"
#include "export/gif_time_line.h"
#include "export/image_ops.h"
#include "video/picture_seek.h"

namespace clipmint {

namespace {

constexpr size_t kQueueLength = 2;
// How far behind its clock play may fall before it leaves decoding for the next key frame.
constexpr int64_t kCatchUpUs = 500000;

int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Puts the decoder on the clip's first picture, as the export does: from the key frame before.
bool ToClipStart(TVideoDecoder& decoder, const TPlayRange& range) {
  return SeekToPicture(decoder, range.ClipStart) && decoder.FrameTime() <= range.ClipEnd;
}

int64_t PictureLength(const TPlayRange& range) {
  return range.FrameDurationUs > 0 ? range.FrameDurationUs : 40000;
}

// Moves on to the next picture the GIF shows; false past the clip's end, which the clip's last
// picture is not read beyond.
bool ReadOn(TVideoDecoder& decoder, const TPlayRange& range, TGifTimeLine& line) {
  for (;;) {
    if (decoder.FrameTime() >= range.ClipEnd || !decoder.ReadNextFrame() ||
        decoder.FrameTime() > range.ClipEnd)
      return false;
    if (line.Picture(decoder.FrameTime())) return true;
  }
}

// From a picture inside the clip to the first one at or after it that the GIF shows. The
// pictures before it that `line` has not counted (play starting inside the clip, or jumping
// ahead to catch up) are counted at their nominal times, their number told by the picture's
// time, so that the rule runs on from the clip's first picture as in the export. False when
// none is left in the clip.
bool ToWrittenPicture(TVideoDecoder& decoder, const TPlayRange& range, TGifTimeLine& line) {
  const int64_t frame = PictureLength(range);
  const int64_t n = (decoder.FrameTime() - range.ClipStart + frame / 2) / frame;
  for (int64_t k = line.Pictures(); k < n; ++k) (void)line.Picture(range.ClipStart + k * frame);
  while (!line.Picture(decoder.FrameTime()))
    if (!decoder.ReadNextFrame() || decoder.FrameTime() > range.ClipEnd) return false;
  return true;
}

// `picture` brought within width x height by taking every n-th pixel (its shown size kept): held
// pictures are only looked at in the preview, which scales them again.
void Shrink(TFrameBitmap& picture, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || (picture.Width <= width && picture.Height <= height)) return;
  const int32_t step =
      std::max((picture.Width + width - 1) / width, (picture.Height + height - 1) / height);
  TFrameBitmap small;
  small.Width = (picture.Width + step - 1) / step;
  small.Height = (picture.Height + step - 1) / step;
  small.DisplayWidth = picture.DisplayWidth > 0 ? picture.DisplayWidth : picture.Width;
  small.DisplayHeight = picture.DisplayHeight > 0 ? picture.DisplayHeight : picture.Height;
  small.Pixels.resize(static_cast<size_t>(small.Width) * small.Height * 4);
  for (int32_t y = 0; y < small.Height; ++y)
    for (int32_t x = 0; x < small.Width; ++x)
      std::copy_n(
          picture.Pixels.data() +
              (static_cast<size_t>(y) * step * picture.Width + static_cast<size_t>(x) * step) * 4,
          4, small.Pixels.data() + (static_cast<size_t>(y) * small.Width + x) * 4);
  picture = std::move(small);
}

// The bounds `range` holds a picture of width x height within: its own, or smaller where the
// clip's kept pictures would pass its limit, down to a quarter of each side.
TImageSize HeldBounds(const TPlayRange& range, int32_t width, int32_t height) {
  TImageSize bounds{range.HeldWidth > 0 ? std::min(range.HeldWidth, width) : width,
                    range.HeldHeight > 0 ? std::min(range.HeldHeight, height) : height};
  const int64_t kept = range.ClipPictures / std::max(range.KeepEvery, 1);
  if (kept <= 0 || bounds.Width <= 0 || bounds.Height <= 0) return bounds;
  const double fits = static_cast<double>(range.HeldBytesLimit) /
                      (static_cast<double>(kept) * bounds.Width * bounds.Height * 4);
  const double scale = std::clamp(std::sqrt(fits), 0.25, 1.0);
  return {std::max(1, static_cast<int32_t>(bounds.Width * scale)),
          std::max(1, static_cast<int32_t>(bounds.Height * scale))};
}

}  // namespace

bool TPlayer::RunDirected(TVideoDecoder& decoder, const TPlayRange& range) {
  // The forward frames by the export's rule: a time line that loops, as the export's does for
  // these directions (ForwardLineLoops), each picture's delay known when the next one is shown.
  TGifTimeLine line(range.SpeedPercent, range.KeepEvery, range.RateNum, range.RateDen, true);
  std::vector<TPlayFrame> held;
  std::vector<int32_t> delays;
  uint64_t heldBytes = 0;
  TImageSize bounds{range.HeldWidth, range.HeldHeight};
  // Back and forth begins with the pictures in the order they are read: each one plays as soon
  // as its delay is known, so the play starts at once and reading keeps pace with it.
  const bool playWhileReading = range.Direction == TDirection::Bounce;
  size_t played = 0;
  int64_t due = 0;
  auto deliver = [&](const TPlayFrame& picture, int32_t delay) {
    const int64_t end = delay == kHeldFrameDelay ? kHeldForEver : due + int64_t{delay} * 10000;
    if (!Deliver({picture.Bitmap, picture.Time, due, end}, true)) return false;
    due = end;
    return true;
  };
  if (!ToClipStart(decoder, range) || !ToWrittenPicture(decoder, range, line)) return true;
  do {
    if (Stopping()) return false;
    const std::optional<int32_t> before = line.DelayBefore();
    TPlayFrame picture;
    picture.Time = decoder.FrameTime();
    decoder.RenderFrameTo(picture.Bitmap);
    if (held.empty()) bounds = HeldBounds(range, picture.Bitmap.Width, picture.Bitmap.Height);
    Shrink(picture.Bitmap, bounds.Width, bounds.Height);
    const uint64_t bytes = picture.Bitmap.Pixels.size();
    if (!held.empty() && heldBytes + bytes > range.HeldBytesLimit) {
      // The last picture held lasts until this one's place, as it would in the whole clip.
      delays.push_back(*before);
      shortenedAt_ = held.back().Time;
      break;
    }
    if (before) {
      delays.push_back(*before);
      if (playWhileReading && !deliver(held[played++], *before)) return false;
    }
    heldBytes += bytes;
    if (!playWhileReading) readingAt_ = picture.Time;
    held.push_back(std::move(picture));
    if (!ReadOn(decoder, range, line)) {
      delays.push_back(line.ClosingDelay());
      break;
    }
  } while (true);
  readingAt_ = NoTime;
  // The frames played while reading are the first of the direction's list.
  const std::vector<TDirectedFrame> frames = DirectedFrames(delays, range.Direction, range.Loop);
  for (size_t first = played;; first = 0) {
    for (size_t i = first; i < frames.size(); ++i)
      if (!deliver(held[static_cast<size_t>(frames[i].Position)], frames[i].Delay)) return false;
    if (!range.Loop || frames.empty()) return true;
  }
}

int64_t TPlayer::LagUs(const TPlayFrame& last, int64_t next, const TPlayRange& range) const {
  const int64_t start = startClock_;
  if (start < 0) return 0;
  // When the picture at `next` is due, by the video's time from the last one.
  const int64_t due =
      last.DueUs + (next - last.Time) * 100 / std::max<int64_t>(range.SpeedPercent, 1);
  return Now() - start - due;
}

TPlayRange PlayRangeFor(const TVideoStreamInfo& info, const TExportParams& params) {
  TPlayRange range;
  range.FrameDurationUs = FrameDuration(info);
  range.KeepEvery = params.KeepEvery;
  range.SpeedPercent = params.SpeedPercent;
  range.RateNum = info.FrameRateNum;
  range.RateDen = info.FrameRateDen;
  range.Loop = params.Loop;
  range.Direction = params.Direction;
  return range;
}

TPlayer::TPlayer(TClock clock) : clock_(clock ? std::move(clock) : SteadyMicroseconds) {}

TPlayer::~TPlayer() { Stop(); }

int64_t TPlayer::Now() const { return clock_(); }

void TPlayer::Start(TVideoDecoder& decoder, const TPlayRange& range) {
  Stop();
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    stop_ = workerDone_ = drained_ = false;
    shown_ = due_ = 0;
  }
  startClock_ = -1;
  shortenedAt_ = readingAt_ = NoTime;
  worker_ = std::thread([this, &decoder, range] { Run(decoder, range); });
}

void TPlayer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool TPlayer::Finished() const {
  std::lock_guard lock(mutex_);
  return workerDone_ && queue_.empty() && drained_;
}

bool TPlayer::Stopping() {
  std::lock_guard lock(mutex_);
  return stop_;
}

std::optional<TPlayFrame> TPlayer::TakeDue() {
  std::unique_lock lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  if (startClock_ < 0) startClock_ = Now() - queue_.front().DueUs;
  const int64_t now = Now() - startClock_;
  std::optional<TPlayFrame> take;
  while (!queue_.empty() && queue_.front().DueUs <= now) {
    take = std::move(queue_.front());
    queue_.pop_front();
    ++due_;
    if (take->EndUs < kEndOpen && take->EndUs <= now) take.reset();  // its time is over
  }
  // Pictures the worker left out because they were late count as due, too.
  if (take) {
    ++shown_;
    if (take->EndUs == kHeldForEver) drained_ = true;
  }
  lock.unlock();
  changed_.notify_all();
  return take;
}

bool TPlayer::Deliver(TPlayFrame picture, bool rendered) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || queue_.size() < kQueueLength; });
    if (stop_) return false;
    const int64_t start = startClock_;
    const bool over = picture.EndUs < kEndOpen && start >= 0 && Now() - start >= picture.EndUs;
    if (over || !rendered)
      ++due_;
    else
      queue_.push_back(std::move(picture));
  }
  changed_.notify_all();
  return true;
}

std::optional<int64_t> TPlayer::NextDueUs() const {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  return queue_.front().DueUs;
}

void TPlayer::SetEnd(int64_t dueUs, int64_t endUs) {
  std::lock_guard lock(mutex_);
  for (TPlayFrame& picture : queue_)
    if (picture.DueUs == dueUs) picture.EndUs = endUs;
}

void TPlayer::Run(TVideoDecoder& decoder, TPlayRange range) {
  // Each pass is one run through the GIF, on the export's time line: it starts at the clip's
  // first picture, also when play starts further in.
  auto timeLine = [&] {
    return TGifTimeLine(range.SpeedPercent, range.KeepEvery, range.RateNum, range.RateDen,
                        range.Loop);
  };
  TGifTimeLine line = timeLine();
  const int32_t keepEvery = line.KeepEvery();
  auto finish = [&](bool held) {
    std::lock_guard lock(mutex_);
    if (held && !queue_.empty()) queue_.back().EndUs = kHeldForEver;
    if (held && queue_.empty()) drained_ = true;  // the held picture is already on show
    workerDone_ = true;
  };

  if (range.Direction != TDirection::Forward) return finish(RunDirected(decoder, range));

  const int64_t now0 = decoder.FrameTime();
  const bool inside = now0 != NoTime && now0 >= range.ClipStart && now0 <= range.ClipEnd;
  if (!inside && !ToClipStart(decoder, range)) return finish(true);
  if (!ToWrittenPicture(decoder, range, line)) return finish(true);
  const int64_t frame = PictureLength(range);
  const int64_t nominalUs = int64_t{line.LastDelay()} * 10000;
  // Within this much video time of the clip's end a picture may be the last one shown: a later
  // kept picture could lie less than 2 cs after it on the GIF's time line.
  const int64_t lastSpanUs = int64_t{keepEvery} * frame + int64_t{300} * range.SpeedPercent;
  // Where the clip's first picture's place falls, from the start of play: the first picture
  // shown is due at once.
  int64_t origin = -line.PlaceCs() * 10000;

  // A picture's end is known once the next picture shown is. The picture goes to the queue at
  // once with its end open, so that it can be on show while the next one decodes; only one that
  // may be the held last picture waits here until that is known.
  TPlayFrame pending;
  bool havePending = false;
  bool rendered = false;
  bool queued = false;      // pending is in the queue (or already taken) with its end open
  bool noKeyAhead = false;  // a jump found no key frame after the picture: not again this pass
  auto close = [&](int64_t end) {
    havePending = false;
    if (queued) {
      SetEnd(pending.DueUs, end);
      return true;
    }
    pending.EndUs = end;
    return Deliver(std::move(pending), rendered);
  };
  for (;;) {
    if (Stopping()) return finish(false);
    const int64_t due = origin + line.PlaceCs() * 10000;
    if (havePending && !close(due)) return finish(false);
    pending = TPlayFrame{};
    pending.Time = decoder.FrameTime();
    pending.DueUs = due;
    pending.EndUs = kEndOpen;
    havePending = true;
    // A picture that cannot be on time is not even rendered: skipping, never slowing down. One
    // that may be the held last picture always is.
    const int64_t start = startClock_;
    const bool mayBeLast = !range.Loop && pending.Time > range.ClipEnd - lastSpanUs;
    rendered = mayBeLast || start < 0 || Now() - start < due + nominalUs;
    if (rendered) decoder.RenderFrameTo(pending.Bitmap);
    queued = rendered && !mayBeLast;
    if (queued &&
        !Deliver({std::move(pending.Bitmap), pending.Time, pending.DueUs, kEndOpen}, true))
      return finish(false);

    // The clip's last picture is not read past, so a play that ends leaves the decoder on it.
    bool more = ReadOn(decoder, range, line);
    if (more && !noKeyAhead && LagUs(pending, decoder.FrameTime(), range) > kCatchUpUs) {
      // Decoding every picture would never catch up: go on from the next key frame, and count
      // the kept pictures passed over as due.
      const int64_t from = decoder.FrameTime();
      noKeyAhead = !decoder.JumpToNextKeyFrame();
      if (!noKeyAhead) {
        more = decoder.FrameTime() <= range.ClipEnd && ToWrittenPicture(decoder, range, line);
        std::lock_guard lock(mutex_);
        due_ += (decoder.FrameTime() - from) / (int64_t{keepEvery} * frame);
      }
    }
    if (more) continue;

    if (!range.Loop) {
      // The last picture shown is held as the GIF holds it; when it was left out as late (play
      // to the end of a video whose length was not known), the picture the decoder ends on
      // stands in for it.
      if (!queued && !rendered) {
        pending.Time = decoder.FrameTime();
        decoder.RenderFrameTo(pending.Bitmap);
        rendered = true;
      }
      if (!close(kHeldForEver)) return finish(false);
      return finish(true);
    }
    const int64_t end = pending.DueUs + int64_t{line.ClosingDelay()} * 10000;
    if (!close(end)) return finish(false);
    if (Stopping()) return finish(false);
    if (!ToClipStart(decoder, range)) return finish(true);
    line = timeLine();
    if (!ToWrittenPicture(decoder, range, line)) return finish(true);
    origin = end;
    noKeyAhead = false;
  }
}

}  // namespace clipmint
