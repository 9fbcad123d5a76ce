/*
 * Encodes exported frames into an MP4 video, placing each at its presentation time after the
 * first, divided by the speed. Frame index 0 opens the encoder at the first frame's size trimmed
 * to even sides. Later frames are written only in rising index order. Finish gives the last
 * picture the length of the step before it.
 */
#include "export/mp4_frame_writer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/numeric.h"
#include "export/gif_time_line.h"

namespace clipmint {

void TMp4FrameWriter::WriteFrame(const TExportParams& params, int32_t index, TImageBitmap& frame,
                                 int32_t delay, int64_t timeUs) {
  if (index == 0) {
    width_ = frame.Width() & ~1;
    height_ = frame.Height() & ~1;
    encoder_.Open(params.FileName, width_, height_, params.Crf);
    firstUs_ = timeUs;
    lastIndex_ = -1;
    lastStepUs_ = 0;
  } else if (lastIndex_ < 0 || index <= lastIndex_) {
    return;
  }
  if (frame.Width() < width_ || frame.Height() < height_)
    throw std::invalid_argument("MP4: a frame smaller than the first");
  if (frame.PixelFormat() != pf24RGB) {
    TImageBitmap converted;
    frame.ConvertTo(pf24RGB, converted);
    frame = std::move(converted);
  }
  // The picture's place at p % speed: (t - t0) × 100 / p.
  const int64_t place = DivideHalfEven(SaturatingSub(timeUs, firstUs_) * 100,
                                       int64_t{std::max(params.SpeedPercent, 1)});
  // A lone first picture lasts its GIF delay: 5 cs becomes 50000 µs.
  if (index == 0 && delay != kHeldFrameDelay) lastStepUs_ = int64_t{delay} * 10000;
  if (lastIndex_ >= 0) lastStepUs_ = place - lastUs_;
  encoder_.Write(frame.Row(0), frame.RowBytes(), place);
  lastIndex_ = index;
  lastUs_ = place;
}

void TMp4FrameWriter::Finish(const TExportParams& params) {
  (void)params;
  if (lastIndex_ < 0) return;
  // Resetting the index makes a second Finish do nothing.
  lastIndex_ = -1;
  // A single picture without a delay shows for a tenth of a second.
  encoder_.Finish(lastUs_ + (lastStepUs_ > 0 ? lastStepUs_ : 100000));
}

}  // namespace clipmint
