// The two GIF frame writers: the standard one (the specified quantizer and LZW coder, through
// the export view's TImageIO) and the best-quality one (TBestGifWriter: libimagequant palettes,
// frames that store only what changed). Both leave a complete GIF after every frame.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "export/export_view.h"
#include "export/frame_writer.h"
#include "gif/best_gif_writer.h"
#include "gif/gif_export_writer.h"

namespace clipmint {

class TStandardGifWriter final : public TFrameWriter {
 public:
  // Reads the view's GIF parameters now: frames coded ahead use these, while WriteFrame changes
  // the view's record.
  explicit TStandardGifWriter(TExportView& view) : view_(view), coding_(view.IO.Params()) {}
  void WriteFrame(const TExportParams& params, int32_t index, TImageBitmap& frame, int32_t delay,
                  int64_t timeUs) override {
    WritePrepared(params, index, frame, delay, timeUs, {});
  }
  bool ExtendLastFrame(const TExportParams& params, int32_t delay) override;
  // The palette, the mapping and the LZW coding of a frame.
  bool PreparesAhead() const override { return true; }
  bool CodesFramesAlone() const override { return true; }
  std::any Prepare(const TExportParams& params, int32_t index,
                   const TImageBitmap& frame) const override;
  void WritePrepared(const TExportParams& params, int32_t index, TImageBitmap& frame, int32_t delay,
                     int64_t timeUs, const std::any& prepared) override;

 private:
  TExportView& view_;
  const TIOParams coding_;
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
  // What changed, in order; the palette, the mapping and the coding ahead.
  bool PreparesAhead() const override { return true; }
  void PlanAhead(const TExportParams& params, int32_t index, const TImageBitmap& frame) override;
  std::any Prepare(const TExportParams& params, int32_t index,
                   const TImageBitmap& frame) const override;
  void WritePrepared(const TExportParams& params, int32_t index, TImageBitmap& frame, int32_t delay,
                     int64_t timeUs, const std::any& prepared) override;

 private:
  TBestGifWriter writer_;
  // Planned frames until their Prepare takes them, by index.
  mutable std::mutex planMutex_;
  mutable std::map<int32_t, std::shared_ptr<TBestGifWriter::TFrame>> planned_;
};

}  // namespace clipmint
