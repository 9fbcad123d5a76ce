#include "export/frames_ahead.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "export/gif_time_line.h"

namespace clipmint {

// Threads that run jobs in the order given; a job's result or exception goes to its future.
class TWorkerPool {
 public:
  explicit TWorkerPool(int32_t threads) {
    for (int32_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
  }
  ~TWorkerPool() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  std::future<std::any> Submit(std::packaged_task<std::any()> job) {
    std::future<std::any> result = job.get_future();
    {
      const std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    changed_.notify_one();
    return result;
  }

 private:
  void Run() {
    for (;;) {
      std::packaged_task<std::any()> job;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::packaged_task<std::any()>> jobs_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

TFramesAhead::TFramesAhead(TFrameRoad& road, int32_t workers) : road_(road) {
  if (workers > 0 && road.PreparesAhead()) {
    pool_ = std::make_unique<TWorkerPool>(workers);
    // One frame more than threads, so that a thread finds the next frame when it is done.
    depth_ = static_cast<size_t>(workers) + 1;
  }
}

TFramesAhead::~TFramesAhead() { Drain(); }

void TFramesAhead::Drain() noexcept {
  // The jobs read the frames: they must be done before the frames go.
  for (TFrame& f : waiting_)
    if (f.Prepared.valid()) f.Prepared.wait();
}

int32_t TFramesAhead::Add(int32_t index, const TFrameBitmap& picture, int32_t delayBefore) {
  int32_t written = 0;
  if (!waiting_.empty()) waiting_.back().Delay = delayBefore;
  // The frame whose delay is now known leaves before a new one is shaped when nothing is
  // prepared ahead, which keeps a single frame in memory.
  while (waiting_.size() >= depth_) written += WriteFirst();

  TFrame frame;
  frame.Index = index;
  frame.TimeUs = picture.Time;
  if (spare_.empty()) {
    frame.Bitmap = std::make_unique<TImageBitmap>();
  } else {
    frame.Bitmap = std::move(spare_.back());
    spare_.pop_back();
  }
  road_.Shape(picture, *frame.Bitmap);
  if (pool_) {
    road_.PlanAhead(index, *frame.Bitmap);
    const TImageBitmap* bitmap = frame.Bitmap.get();
    frame.Prepared = pool_->Submit(std::packaged_task<std::any()>(
        [this, index, bitmap] { return road_.Prepare(index, *bitmap); }));
  }
  waiting_.push_back(std::move(frame));
  return written;
}

int32_t TFramesAhead::Finish(int32_t lastDelay, bool holdAgain) {
  if (waiting_.empty()) return 0;
  waiting_.back().Delay = lastDelay;
  int32_t written = 0;
  while (waiting_.size() > 1) written += WriteFirst();

  TFrame last = std::move(waiting_.front());
  waiting_.pop_front();
  const std::any prepared = last.Prepared.valid() ? last.Prepared.get() : std::any{};
  // The writer may change the frame it is given, and the held frame shows the picture again.
  std::optional<TImageBitmap> again;
  if (holdAgain) again = *last.Bitmap;
  if (road_.WriteShaped(last.Index, *last.Bitmap, last.Delay, last.TimeUs, prepared)) ++written;
  if (again && road_.WriteShaped(last.Index, *again, kHeldFrameDelay, last.TimeUs, prepared))
    ++written;
  return written;
}

int32_t TFramesAhead::WriteFirst() {
  TFrame& first = waiting_.front();
  // get() rethrows what the preparing thread threw.
  const std::any prepared = first.Prepared.valid() ? first.Prepared.get() : std::any{};
  const bool wrote =
      road_.WriteShaped(first.Index, *first.Bitmap, first.Delay, first.TimeUs, prepared);
  spare_.push_back(std::move(first.Bitmap));
  waiting_.pop_front();
  return wrote ? 1 : 0;
}

}  // namespace clipmint
