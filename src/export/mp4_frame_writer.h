// The MP4 writer: the frames as an H.264 video (video/mp4_encoder.h) on the video's own time
// line, each picture shown from its presentation time divided by the speed, without the GIF's
// 1/100 s steps or its shortest delay. The file is complete after Finish (the moov atom goes in
// front then). Odd sides lose their last column or row (the export's size is already even,
// but a picture kept at its own size may not be). A video plays once and stops on its last
// picture, so there is no held final frame; Loop and the colours mean nothing here.
#pragma once

#include <cstdint>

#include "export/frame_writer.h"
#include "video/mp4_encoder.h"

namespace clipmint {

class TMp4FrameWriter final : public TAtEndFrameWriter {
 public:
  // The last picture lasts as long as the step before it (a single one: `delay`).
  void WriteFrame(const TExportParams& params, int32_t index, TImageBitmap& frame, int32_t delay,
                  int64_t timeUs) override;
  void Finish(const TExportParams& params) override;
  bool KeepsExactTimes() const override { return true; }

 private:
  TMp4Encoder encoder_;
  int32_t lastIndex_ = -1;
  int64_t firstUs_ = 0;     // the first picture's presentation time
  int64_t lastUs_ = 0;      // the last picture's place in the video, after the speed
  int64_t lastStepUs_ = 0;  // how long the picture before it showed
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace clipmint
