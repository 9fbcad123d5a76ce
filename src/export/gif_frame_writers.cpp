#include "export/gif_frame_writers.h"

#include <memory>

#include "gif/gif_writer.h"

namespace clipmint {

namespace {

// The fields of the GIF record that an export sets for every frame.
void SetFrameParams(TIOParams& io, const TExportParams& params, int32_t delay) {
  io.ResetInfo();
  io.ColorBits = params.OutColorBits;
  io.ChannelCount = 1;
  io.GifUseTransparency = false;  // the writer sets it itself for a padded (alpha) frame
  io.GifDelay = delay;
  io.GifScreenWidth = params.OutWidth;
  io.GifScreenHeight = params.OutHeight;
  io.GifLossy = params.Lossy;
}

using TCodedPtr = std::shared_ptr<const TCodedGifFrame>;

}  // namespace

std::any TStandardGifWriter::Prepare(const TExportParams& params, int32_t index,
                                     const TImageBitmap& frame) const {
  TIOParams io = coding_;
  SetFrameParams(io, params, 0);
  return TCodedPtr(std::make_shared<TCodedGifFrame>(CodeGifFrame(frame, io, index == 0)));
}

void TStandardGifWriter::WritePrepared(const TExportParams& params, int32_t index,
                                       TImageBitmap& frame, int32_t delay, int64_t /*timeUs*/,
                                       const std::any& prepared) {
  SetFrameParams(view_.IO.Params(), params, delay);
  const auto* coded = std::any_cast<TCodedPtr>(&prepared);
  // Frame 0 starts a new file; a later frame goes in at its index.
  view_.IO.AttachImage(&frame, coded ? coded->get() : nullptr);
  if (index != 0) view_.IO.Params().GifFrameIndex = index;
  if (view_.Route == TGifWriteRoute::Linear)
    linear_.WriteFrame(view_.IO, params.FileName, index);
  else if (index == 0)
    view_.IO.SaveGifFile(params.FileName);
  else
    view_.IO.InsertGifFrame(params.FileName);
  // The coding and the frame may go once written.
  view_.IO.AttachImage(&view_.Image);
}

bool TStandardGifWriter::ExtendLastFrame(const TExportParams& params, int32_t delay) {
  if (!SetLastGifDelay(params.FileName, delay)) return false;
  // The linear writer keeps the last frame's bytes; it reads the file again.
  linear_.Reset();
  return true;
}

using TPlannedPtr = std::shared_ptr<TBestGifWriter::TFrame>;

void TBestGifFrameWriter::PlanAhead(const TExportParams& params, int32_t index,
                                    const TImageBitmap& frame) {
  writer_.SetLossy(params.Lossy);
  TPlannedPtr plan = writer_.Plan(frame, params.OutColorBits, index);
  const std::lock_guard lock(planMutex_);
  planned_[index] = std::move(plan);
}

std::any TBestGifFrameWriter::Prepare(const TExportParams& /*params*/, int32_t index,
                                      const TImageBitmap& /*frame*/) const {
  TPlannedPtr plan;
  {
    const std::lock_guard lock(planMutex_);
    const auto it = planned_.find(index);
    if (it == planned_.end()) return {};
    plan = std::move(it->second);
    planned_.erase(it);
  }
  TBestGifWriter::Code(*plan);
  return plan;
}

void TBestGifFrameWriter::WritePrepared(const TExportParams& params, int32_t index,
                                        TImageBitmap& frame, int32_t delay, int64_t timeUs,
                                        const std::any& prepared) {
  const auto* plan = std::any_cast<TPlannedPtr>(&prepared);
  if (!plan) return WriteFrame(params, index, frame, delay, timeUs);
  writer_.WritePlanned(params.FileName, **plan, delay, index);
}

}  // namespace clipmint
