// The best-quality road of an export frame, beside WriteGifFrame's standard one: the picture is
// brought to the output size by the same rules, but scaled with libswscale's Lanczos filter,
// and written by TBestGifWriter (libimagequant palettes, frames that store only what changed).
// Delays, the held final frame, the loop extension and a complete file after every frame are as in
// the standard export.
#pragma once

#include <cstdint>

#include "export/export_host.h"
#include "gif/best_gif_writer.h"
#include "gif/image_bitmap.h"
#include "video/ff_scaler.h"
#include "video/video_decoder.h"

namespace clipmint {

class TBestQualityFrames {
 public:
  // Throws std::runtime_error when libswscale cannot be loaded.
  TBestQualityFrames();

  // WriteGifFrame's contract: index 0 starts params.FileName anew, a new index appends, the last
  // index again is the held final frame of a non-looping clip; `delay` in 1/100 s.
  void WriteFrame(const TExportParams& params, int32_t index, const TFrameBitmap& bitmap,
                  int32_t delay);

  // Scales a pf24RGB picture in place to width x height (both positive).
  void Resample(TImageBitmap& image, int32_t width, int32_t height);

 private:
  TFFScaler scaler_;
  TBestGifWriter writer_;
  TImageBitmap image_;
};

}  // namespace clipmint
