// The frame writer: one output format, chosen once per export (frame_road.h), that gets every
// frame at the output size and leaves a complete file after each one.
#pragma once

#include <cstdint>

#include "export/export_host.h"
#include "gif/image_bitmap.h"

namespace clipmint {

class TFrameWriter {
 public:
  virtual ~TFrameWriter() = default;
  // Writes `frame` as frame `index` of params.FileName: index 0 starts the file anew, a new index
  // appends, the last index again is the held final frame of a non-looping clip. `delay` in
  // 1/100 s (kHeldFrameDelay: held). The writer may change `frame`.
  // File-layer errors (std::runtime_error / std::system_error) and std::bad_alloc propagate.
  virtual void WriteFrame(const TExportParams& params, int32_t index, TImageBitmap& frame,
                          int32_t delay) = 0;
};

}  // namespace clipmint
