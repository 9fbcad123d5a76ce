/*
 * Writes each frame by the best-quality road: WriteFrame copies it into the reused image_, lets
 * ResizeExportFrame bring it to the output size with Resample as its scaling step, and hands it to
 * the writer. The constructor throws when the libswscale scaler cannot load, so no object exists
 * without one.
 */
#include "export/best_quality_export.h"

#include <stdexcept>

#include "export/export_driver.h"

namespace clipmint {

TBestQualityFrames::TBestQualityFrames() {
  // An export runs after a video was opened, so the decoder's copy is already in the process.
  if (!scaler_.Load({})) throw std::runtime_error("Can not load library! (libswscale)");
}

void TBestQualityFrames::Resample(TImageBitmap& image, int32_t width, int32_t height) {
  // An empty picture, or one already at the asked size, is left untouched.
  if (image.Empty() || (width == image.Width() && height == image.Height())) return;
  TImageBitmap result(width, height, pf24RGB);
  if (!scaler_.Scale(image.Bits(), image.Width(), image.Height(), image.RowBytes(), result.Bits(),
                     width, height, result.RowBytes()))
    throw std::runtime_error("The picture could not be scaled");
  image = std::move(result);
}

void TBestQualityFrames::WriteFrame(const TExportParams& params, int32_t index,
                                    const TFrameBitmap& bitmap, int32_t delay) {
  CopyFrameToImage(bitmap, image_);
  ResizeExportFrame(image_, TBgr{255, 255, 255}, params.OutWidth, params.OutHeight,
                    params.ResizeRule, bitmap.DisplayWidth, bitmap.DisplayHeight,
                    [this](TImageBitmap& image, int32_t w, int32_t h) { Resample(image, w, h); });
  writer_.WriteFrame(params.FileName, image_, params.OutColorBits, delay, index);
}

}  // namespace clipmint
