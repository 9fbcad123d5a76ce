/*
 * Send moves each picture's pixels into a spare buffer and Push either runs the writer at once
 * (unthreaded) or queues the item for Run on the writing thread. After the writer returns, Recycle
 * puts the item's buffer into free_ for the next Send. A writer exception is stored in failure_
 * and rethrown by the next Send, Push or Finish. The destructor sets stop_, so Run returns without
 * writing what is still queued.
 */
#include "export/picture_handoff.h"

#include <algorithm>
#include <utility>

namespace clipmint {

TPictureHandoff::TPictureHandoff(TWriter writer, bool threaded)
    : writer_(std::move(writer)), threaded_(threaded) {
  if (threaded_) thread_ = std::thread([this] { Run(); });
}

TPictureHandoff::~TPictureHandoff() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TPictureHandoff::Send(int32_t index, TFrameBitmap& bitmap, int32_t delayBefore) {
  TItem item;
  item.Index = index;
  item.Delay = delayBefore;
  std::unique_ptr<TFrameBitmap> spare;
  {
    std::unique_lock lock(mutex_);
    // Without a thread the writer has returned every buffer but the one it holds back, so
    // there is never a reason to wait.
    changed_.wait(lock, [&] {
      // With kMaxPictures 4, at most three spare buffers are made: buffers_ 3 gives 3 + 1 < 4
      // false, so Send waits for one to come back.
      return failure_ || !free_.empty() || buffers_ + 1 < kMaxPictures || !threaded_;
    });
    if (failure_) std::rethrow_exception(failure_);
    if (!free_.empty()) {
      spare = std::move(free_.back());
      free_.pop_back();
    } else {
      spare = std::make_unique<TFrameBitmap>();
      ++buffers_;
      peakPictures_ = std::max(peakPictures_, buffers_ + 1);
    }
  }
  // The rendered pixels travel in the spare buffer; the caller renders the next picture into
  // the pixels the spare held before.
  std::swap(*spare, bitmap);
  item.Bitmap = std::move(spare);
  Push(std::move(item));
}

void TPictureHandoff::Finish(int32_t lastDelay, bool holdAgain) {
  TItem end;
  end.Kind = TItem::End;
  end.Delay = lastDelay;
  end.HoldAgain = holdAgain;
  Push(std::move(end));
  if (!threaded_) return;
  // Run returns after writing the End item or on the first failure, so after the join failure_ can
  // be read without the lock.
  thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

void TPictureHandoff::Push(TItem&& item) {
  if (!threaded_) {
    writer_(item);
    Recycle(item);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    queue_.push_back(std::move(item));
  }
  changed_.notify_all();
}

void TPictureHandoff::Recycle(TItem& item) {
  // An End item, or one whose buffer the writer swapped for an empty pointer, has nothing to
  // return.
  if (!item.Bitmap) return;
  {
    const std::lock_guard lock(mutex_);
    free_.push_back(std::move(item.Bitmap));
  }
  changed_.notify_all();
}

void TPictureHandoff::Run() {
  for (;;) {
    TItem item;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      // stop_ is checked before the queue, so items still queued when the destructor runs are
      // dropped.
      if (stop_) return;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    const bool end = item.Kind == TItem::End;
    try {
      writer_(item);
    } catch (...) {
      {
        const std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
      }
      changed_.notify_all();
      return;
    }
    Recycle(item);
    if (end) return;
  }
}

}  // namespace clipmint
