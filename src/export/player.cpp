#include "export/player.h"

#include <chrono>

namespace clipmint {

namespace {

constexpr size_t kQueueLength = 2;

int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Puts the decoder on the clip's first picture, as the export does: from the key frame before.
bool ToClipStart(TVideoDecoder& decoder, const TPlayRange& range) {
  decoder.SeekTo(kSeekDefault, range.ClipStart);
  decoder.JumpToPreviousKeyFrame();
  while (decoder.FrameTime() == NoTime || decoder.FrameTime() < range.ClipStart)
    if (!decoder.ReadNextFrame()) return false;
  return decoder.FrameTime() <= range.ClipEnd;
}

}  // namespace

TPlayer::TPlayer(TClock clock) : clock_(clock ? std::move(clock) : SteadyMicroseconds) {}

TPlayer::~TPlayer() { Stop(); }

int64_t TPlayer::Now() const { return clock_(); }

void TPlayer::Start(TVideoDecoder& decoder, const TPlayRange& range) {
  Stop();
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    stop_ = workerDone_ = drained_ = false;
    lastEnd_ = shown_ = due_ = 0;
  }
  startClock_ = -1;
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
    lastEnd_ = take->EndUs;
    if (take->EndUs != kHeldForEver && take->EndUs <= now) take.reset();  // its time is over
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

void TPlayer::Run(TVideoDecoder& decoder, TPlayRange range) {
  const int32_t keepEvery = range.KeepEvery > 0 ? range.KeepEvery : 1;
  const int64_t delayUs = int64_t{range.DelayCs} * 10000;
  auto finish = [&](bool held) {
    std::lock_guard lock(mutex_);
    if (held && !queue_.empty()) queue_.back().EndUs = kHeldForEver;
    if (held && queue_.empty()) drained_ = true;  // the held picture is already on show
    workerDone_ = true;
  };

  const int64_t now0 = decoder.FrameTime();
  bool placed = now0 != NoTime && now0 >= range.ClipStart && now0 <= range.ClipEnd;
  if (!placed && !ToClipStart(decoder, range)) return finish(true);
  // The kept pictures are those the export keeps: every KeepEvery-th from the clip's first.
  const int64_t frame = range.FrameDurationUs > 0 ? range.FrameDurationUs : 40000;
  const int64_t ordinal = (decoder.FrameTime() - range.ClipStart + frame / 2) / frame;
  for (int64_t skip = (keepEvery - ordinal % keepEvery) % keepEvery; skip > 0; --skip)
    if (!decoder.ReadNextFrame() || decoder.FrameTime() > range.ClipEnd) return finish(true);

  int64_t due = 0;
  bool skippedLast = false;
  for (;;) {
    // Wait for room, unless stopped.
    bool stopped;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || queue_.size() < kQueueLength; });
      stopped = stop_;
    }
    if (stopped) return finish(false);
    TPlayFrame picture;
    picture.Time = decoder.FrameTime();
    picture.DueUs = due;
    picture.EndUs = due + delayUs;
    due = picture.EndUs;
    // The last picture of a play that ends is held, so it is never too late; a picture that may
    // be the last (its next kept one would lie past the clip) is not left out either.
    const bool mayBeLast = !range.Loop && range.ClipEnd - picture.Time < keepEvery * frame;
    const int64_t start = startClock_;
    const bool late = !mayBeLast && start >= 0 && Now() - start >= picture.EndUs;
    skippedLast = late;
    if (late) {
      std::lock_guard lock(mutex_);
      ++due_;
    } else {
      decoder.RenderFrameTo(picture.Bitmap);
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(picture));
    }
    changed_.notify_all();

    // The clip's last picture is not read past, so a play that ends leaves the decoder on it.
    bool more = true;
    for (int32_t i = 0; i < keepEvery && more; ++i)
      more = decoder.FrameTime() < range.ClipEnd && decoder.ReadNextFrame() &&
             decoder.FrameTime() <= range.ClipEnd;
    if (more) continue;
    if (!range.Loop) {
      // Without an end mark the last kept picture may have been left out as late: the video's
      // last picture is held instead.
      if (skippedLast) {
        TPlayFrame held;
        held.Time = decoder.FrameTime();
        held.DueUs = held.EndUs = due;
        decoder.RenderFrameTo(held.Bitmap);
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(held));
      }
      return finish(true);
    }
    if (Stopping()) return finish(false);
    if (!ToClipStart(decoder, range)) return finish(true);
  }
}

}  // namespace clipmint
