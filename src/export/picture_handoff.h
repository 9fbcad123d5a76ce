// TPictureHandoff: carries an export's pictures from the thread that decodes them to the thread
// that writes them, in order. The pictures travel in a fixed set of buffers that go round
// (the decoding side renders into one while the writing side works on others), so memory stays
// the same however long the clip, and no picture is copied on the way.
// Threaded or not, the writing side sees the same items in the same order, which is what keeps
// the GIF's bytes those of the one-thread export.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "video/video_decoder.h"

namespace clipmint {

class TPictureHandoff {
 public:
  // Pictures alive at once, the caller's render buffer included: the one being rendered, one
  // waiting, one the writer holds back until the next picture's time is known, one being written.
  static constexpr int kMaxPictures = 4;

  struct TItem {
    enum TKind { Picture, End } Kind = Picture;
    int32_t Index = 0;
    // Picture: the delay of the frame before it. End: the delay of the last picture, which is
    // then written once more as the held final frame when HoldAgain is set.
    int32_t Delay = 0;
    bool HoldAgain = false;
    // A Picture item's pixels. The writer may swap them with a picture it holds (or with an empty
    // pointer); whatever the item holds when the writer returns goes back into the round.
    std::unique_ptr<TFrameBitmap> Bitmap;
  };
  // Runs for every item in the order sent, on the writing thread (threaded) or inside Send and
  // Finish (not threaded). An exception stops the writing; Send or Finish rethrows it.
  using TWriter = std::function<void(TItem& item)>;

  TPictureHandoff(TWriter writer, bool threaded);
  // Without Finish (the caller failed), the items still queued are dropped and the thread ends.
  ~TPictureHandoff();
  TPictureHandoff(const TPictureHandoff&) = delete;
  TPictureHandoff& operator=(const TPictureHandoff&) = delete;

  // Hands on the picture in `bitmap` as frame `index` (with the delay of the frame before it),
  // leaving a free buffer in its place; waits while every buffer is in use.
  void Send(int32_t index, TFrameBitmap& bitmap, int32_t delayBefore);
  // Sends the end (the last picture's delay, and whether it is held again) and waits until the
  // writer has handled everything.
  void Finish(int32_t lastDelay, bool holdAgain);

  // The most pictures that were alive at once (the caller's buffer included).
  int32_t PeakPictures() const { return peakPictures_; }

 private:
  void Push(TItem&& item);
  void Run();
  void Recycle(TItem& item);

  TWriter writer_;
  bool threaded_;
  int32_t peakPictures_ = 1;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TItem> queue_;
  std::vector<std::unique_ptr<TFrameBitmap>> free_;  // buffers back from the writer
  int32_t buffers_ = 0;                              // buffers made, besides the caller's
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace clipmint
