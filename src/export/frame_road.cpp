#include "export/frame_road.h"

#include "export/fit_stage.h"
#include "export/gif_frame_writers.h"

namespace clipmint {

TFrameRoad::TFrameRoad(const TExportParams& params, TExportView& view)
    : params_(params), view_(view) {
  // The stages in the order a picture passes them.
  stages_.push_back(std::make_unique<TFitStage>(
      params, view.BackgroundColor,
      params.BestQuality ? TFitStage::TFilter::Lanczos : TFitStage::TFilter::Box));
  if (params.BestQuality)
    writer_ = std::make_unique<TBestGifFrameWriter>();
  else
    writer_ = std::make_unique<TStandardGifWriter>(view);
}

TFrameRoad::~TFrameRoad() = default;

void TFrameRoad::WriteFrame(int32_t index, const TFrameBitmap& picture, int32_t delay) {
  TRoadPicture road{picture, view_.Image};
  for (const std::unique_ptr<TPictureStage>& stage : stages_) stage->Apply(road);
  writer_->WriteFrame(params_, index, view_.Image, delay);
}

}  // namespace clipmint
