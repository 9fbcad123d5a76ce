// The two GIF frame writers: the standard one (the specified quantizer and LZW coder, through
// the export view's TImageIO) and the best-quality one (TBestGifWriter: libimagequant palettes,
// frames that store only what changed). Both leave a complete GIF after every frame.
#pragma once

#include "export/export_view.h"
#include "export/frame_writer.h"
#include "gif/best_gif_writer.h"
#include "gif/gif_export_writer.h"

namespace clipmint {

class TStandardGifWriter final : public TFrameWriter {
 public:
  explicit TStandardGifWriter(TExportView& view) : view_(view) {}
  void WriteFrame(const TExportParams& params, int32_t index, TImageBitmap& frame, int32_t delay,
                  int64_t timeUs) override;
  bool ExtendLastFrame(const TExportParams& params, int32_t delay) override;

 private:
  TExportView& view_;
  TGifExportWriter linear_;
};

class TBestGifFrameWriter final : public TFrameWriter {
 public:
  void WriteFrame(const TExportParams& params, int32_t index, TImageBitmap& frame, int32_t delay,
                  int64_t /*timeUs*/) override {
    writer_.SetLossy(params.Lossy);
    writer_.WriteFrame(params.FileName, frame, params.OutColorBits, delay, index);
  }
  bool ExtendLastFrame(const TExportParams& params, int32_t delay) override {
    return writer_.SetLastDelay(params.FileName, delay);
  }

 private:
  TBestGifWriter writer_;
};

}  // namespace clipmint
