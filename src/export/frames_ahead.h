// TFramesAhead: the writing side of a forward export. Each picture is shaped in order (the road's
// stages, which may keep state from one picture to the next); the writer's picture-only work
// (TFrameWriter::Prepare: a GIF frame's palette, mapping and LZW coding) then runs on a few
// threads of its own for the frames to come while earlier frames are written. Frames reach the
// writer in order, each once the next picture has given its delay, so the file after each write
// and its bytes are those of the one-thread road; only more frames wait in memory meanwhile.
#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <vector>

#include "export/frame_road.h"

namespace clipmint {

class TWorkerPool;

class TFramesAhead {
 public:
  // `workers` threads prepare frames ahead; with none, or a writer with nothing to prepare,
  // each frame is written whole on the calling thread as soon as its delay is known.
  TFramesAhead(TFrameRoad& road, int32_t workers);
  // Waits for the work in flight; frames not yet written are dropped.
  ~TFramesAhead();
  TFramesAhead(const TFramesAhead&) = delete;
  TFramesAhead& operator=(const TFramesAhead&) = delete;

  // `picture` as frame `index`, `delayBefore` being the delay of the frame before it. Returns
  // how many frames the file got meanwhile. Errors of the road and the writer propagate.
  int32_t Add(int32_t index, const TFrameBitmap& picture, int32_t delayBefore);
  // Writes the frames still waiting, the last one with `lastDelay` and, with `holdAgain`, once
  // more as the held final frame (in front of it, at its index). Returns the frames the file got.
  int32_t Finish(int32_t lastDelay, bool holdAgain);

 private:
  struct TFrame {
    int32_t Index = 0;
    int32_t Delay = 0;
    int64_t TimeUs = 0;  // the picture's time (TFrameWriter::WriteFrame)
    std::unique_ptr<TImageBitmap> Bitmap;
    std::future<std::any> Prepared;  // not valid: nothing prepared
  };
  int32_t WriteFirst();
  void Drain() noexcept;

  TFrameRoad& road_;
  std::unique_ptr<TWorkerPool> pool_;
  size_t depth_ = 1;  // frames held at most before the oldest is written
  std::deque<TFrame> waiting_;
  std::vector<std::unique_ptr<TImageBitmap>> spare_;
};

}  // namespace clipmint
