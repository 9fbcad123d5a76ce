// The frame writer: one output format, chosen once per export (frame_road.h), that gets every
// frame at the output size. A GIF writer leaves a complete file after each frame; a writer whose
// format is assembled at the end (WebP, MP4) leaves it complete after Finish.
#pragma once

#include <any>
#include <cstdint>

#include "export/export_host.h"
#include "gif/image_bitmap.h"

namespace clipmint {

class TFrameWriter {
 public:
  virtual ~TFrameWriter() = default;
  // Writes `frame` as frame `index` of params.FileName: index 0 starts the file anew, a new index
  // appends, the last index again is the held final frame of a non-looping clip. `delay` in
  // 1/100 s (kHeldFrameDelay: held) on the GIF's time line; `timeUs` is where the frame starts
  // on the output's time line before the speed, for a format that keeps the video's times exactly
  // (MP4): the picture's presentation time going forward (TFrameBitmap::Time), in another
  // direction the forward durations of the frames before it added up (DirectedTimes). The
  // writer may change `frame`.
  // File-layer errors (std::runtime_error / std::system_error) and std::bad_alloc propagate.
  virtual void WriteFrame(const TExportParams& params, int32_t index, TImageBitmap& frame,
                          int32_t delay, int64_t timeUs) = 0;
  // Whether the writer has costly work that depends on a frame's pixels alone (Prepare), which
  // the export then does ahead, on other threads, for the frames still to be written.
  virtual bool PreparesAhead() const { return false; }
  // The part of that work which depends on the frames before (what changed since them): run on
  // the exporting thread for every frame in order, before Prepare of the same frame.
  virtual void PlanAhead(const TExportParams& params, int32_t index, const TImageBitmap& frame) {
    (void)params;
    (void)index;
    (void)frame;
  }
  // That work for `frame`, to be written as frame `index`; safe to run on any thread, for
  // several frames at once, while WriteFrame runs. Errors propagate as in WriteFrame.
  virtual std::any Prepare(const TExportParams& params, int32_t index,
                           const TImageBitmap& frame) const {
    (void)params;
    (void)index;
    (void)frame;
    return {};
  }
  // WriteFrame with what Prepare made for this frame (empty: nothing made ahead). The bytes are
  // those WriteFrame alone writes.
  virtual void WritePrepared(const TExportParams& params, int32_t index, TImageBitmap& frame,
                             int32_t delay, int64_t timeUs, const std::any& prepared) {
    (void)prepared;
    WriteFrame(params, index, frame, delay, timeUs);
  }
  // Makes the file's last frame last `delay` (1/100 s; kHeldFrameDelay: held) in place of its
  // own, for a picture that repeats it. False when this writer cannot: the picture is then
  // written as a frame of its own.
  virtual bool ExtendLastFrame(const TExportParams& params, int32_t delay) {
    (void)params;
    (void)delay;
    return false;
  }
  // The export has ended (finished or cancelled with the frames so far): the file is complete
  // after this. File-layer errors propagate as in WriteFrame.
  virtual void Finish(const TExportParams& params) { (void)params; }
  // Whether a non-looping clip needs a held final frame to stay on its last picture. A format
  // with its own play-once count (WebP) shows the last frame for its delay and stops there.
  virtual bool HoldsLastFrame() const { return true; }
  // Whether the file is written only by Finish (so its size is known only then).
  virtual bool WritesAtEnd() const { return false; }
  // Whether every kept picture is written at its own time (TGifTimeLine's exact times), none
  // left out as under the GIF's 2 cs.
  virtual bool KeepsExactTimes() const { return false; }
  // Whether a frame's bytes depend on its own picture alone, not on the frames before it.
  virtual bool CodesFramesAlone() const { return false; }
};

// A writer of a format that is complete only after Finish and has its own play-once rule
// (WebP, MP4): no held final frame. Such writers take pictures in index order and leave out an
// index not above the last one (a held frame).
class TAtEndFrameWriter : public TFrameWriter {
 public:
  bool HoldsLastFrame() const final { return false; }
  bool WritesAtEnd() const final { return true; }
};

}  // namespace clipmint
