#include "export/player.h"

#include <chrono>

#include "export/frame_delays.h"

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

TPlayRange PlayRangeFor(const TVideoStreamInfo& info, const TExportParams& params) {
  TPlayRange range;
  range.FrameDurationUs = FrameDuration(info);
  range.KeepEvery = params.KeepEvery;
  range.SpeedPercent = params.SpeedPercent;
  range.RateNum = info.FrameRateNum;
  range.RateDen = info.FrameRateDen;
  range.Loop = params.Loop;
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

bool TPlayer::Deliver(TPlayFrame picture, bool rendered) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || queue_.size() < kQueueLength; });
    if (stop_) return false;
    const int64_t start = startClock_;
    const bool over = picture.EndUs != kHeldForEver && start >= 0 && Now() - start >= picture.EndUs;
    if (over || !rendered)
      ++due_;
    else
      queue_.push_back(std::move(picture));
  }
  changed_.notify_all();
  return true;
}

void TPlayer::Run(TVideoDecoder& decoder, TPlayRange range) {
  const int32_t keepEvery = range.KeepEvery > 0 ? range.KeepEvery : 1;
  auto finish = [&](bool held) {
    std::lock_guard lock(mutex_);
    if (held && !queue_.empty()) queue_.back().EndUs = kHeldForEver;
    if (held && queue_.empty()) drained_ = true;  // the held picture is already on show
    workerDone_ = true;
  };

  const int64_t now0 = decoder.FrameTime();
  const bool inside = now0 != NoTime && now0 >= range.ClipStart && now0 <= range.ClipEnd;
  if (!inside && !ToClipStart(decoder, range)) return finish(true);
  // The kept pictures are those the export keeps: every KeepEvery-th from the clip's first.
  const int64_t frame = range.FrameDurationUs > 0 ? range.FrameDurationUs : 40000;
  const int64_t ordinal = (decoder.FrameTime() - range.ClipStart + frame / 2) / frame;
  for (int64_t skip = (keepEvery - ordinal % keepEvery) % keepEvery; skip > 0; --skip)
    if (!decoder.ReadNextFrame() || decoder.FrameTime() > range.ClipEnd) return finish(true);

  // Each pass is one run through the GIF: its time line starts at the clip's first picture, also
  // when play starts further in.
  auto timeLine = [&] {
    return TFrameDelays(range.SpeedPercent, keepEvery, range.RateNum, range.RateDen);
  };
  TFrameDelays delays = timeLine();
  if (inside && decoder.FrameTime() != range.ClipStart) (void)delays.Next(range.ClipStart);
  const int64_t nominalUs = int64_t{delays.LastDelay()} * 10000;

  // A picture's delay is known once the next kept picture's time is: the picture waits here.
  TPlayFrame pending;
  bool havePending = false;
  bool rendered = false;
  int64_t due = 0;  // where the next picture starts, from the start of play
  for (;;) {
    if (Stopping()) return finish(false);
    const std::optional<int32_t> delay = delays.Next(decoder.FrameTime());
    if (havePending && delay) {
      pending.EndUs = pending.DueUs + int64_t{*delay} * 10000;
      due = pending.EndUs;
      if (!Deliver(std::move(pending), rendered)) return finish(false);
      havePending = false;
    }
    pending = TPlayFrame{};
    pending.Time = decoder.FrameTime();
    pending.DueUs = due;
    havePending = true;
    // A picture that cannot be on time is not even rendered: skipping, never slowing down. One
    // that may be the held last picture (the next kept one would lie past the end) always is.
    const int64_t start = startClock_;
    const bool mayBeLast =
        !range.Loop && pending.Time > range.ClipEnd - int64_t{keepEvery} * frame;
    rendered = mayBeLast || start < 0 || Now() - start < due + nominalUs;
    if (rendered) decoder.RenderFrameTo(pending.Bitmap);

    // The clip's last picture is not read past, so a play that ends leaves the decoder on it.
    bool more = true;
    for (int32_t i = 0; i < keepEvery && more; ++i)
      more = decoder.FrameTime() < range.ClipEnd && decoder.ReadNextFrame() &&
             decoder.FrameTime() <= range.ClipEnd;
    if (more) continue;

    if (!range.Loop) {
      // The last kept picture is held as the GIF holds it; when it was left out as late (play
      // to the end of a video whose length was not known), the picture the decoder ends on
      // stands in for it.
      pending.EndUs = kHeldForEver;
      if (!rendered) {
        pending.Time = decoder.FrameTime();
        decoder.RenderFrameTo(pending.Bitmap);
      }
      if (!Deliver(std::move(pending), true)) return finish(false);
      return finish(true);
    }
    pending.EndUs = pending.DueUs + int64_t{delays.LastDelay()} * 10000;
    due = pending.EndUs;
    if (!Deliver(std::move(pending), rendered)) return finish(false);
    havePending = false;
    if (Stopping()) return finish(false);
    if (!ToClipStart(decoder, range)) return finish(true);
    delays = timeLine();
  }
}

}  // namespace clipmint
