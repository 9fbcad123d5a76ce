// The resample and fit stage: brings the displayed picture, or the crop of it, to the output size
// by the resize rule (Stretch, Fit with transparent padding, Cut, or none), every size worked out
// on the displayed size while the stored pixels (those under the crop) are resampled once. The
// standard export scales with the box filter of image_ops (fixed to the pixel, so its bytes never
// change); best quality with libswscale's Lanczos.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "export/export_host.h"
#include "export/image_ops.h"
#include "export/picture_stage.h"
#include "video/ff_scaler.h"

namespace clipmint {

// How a shown width x height picture fills a width x height box by `rule`: the size it is
// resampled to, then the canvas cut or padded around its centre (none for Stretch and rrNone).
// A side of 0 or less is the picture's own side. nullopt for an empty picture under Fit or Cut.
struct TFitPlan {
  TImageSize Scaled;
  std::optional<TImageSize> Canvas;
  bool Padded = false;  // Fit: the canvas grows with transparent pixels
};
std::optional<TFitPlan> PlanFit(int32_t shownWidth, int32_t shownHeight, int32_t width,
                                int32_t height, TResizeRule rule);

// Copies a BGRA picture into `image` as pf24RGB: colour bytes kept, the fourth byte dropped,
// no alpha plane.
void CopyFrameToImage(const TFrameBitmap& bitmap, TImageBitmap& image);

// Brings `image` to width x height by the rule; displayWidth x displayHeight is the size its
// pixels stand for (0: their own). `resample` gets the final size (both sides positive);
// `background` fills the Fit padding.
using TResampler = std::function<void(TImageBitmap& image, int32_t width, int32_t height)>;
void ResizeExportFrame(TImageBitmap& image, TBgr background, int32_t width, int32_t height,
                       TResizeRule rule, int32_t displayWidth, int32_t displayHeight,
                       const TResampler& resample);

class TFitStage final : public TPictureStage {
 public:
  enum class TFilter { Box, Lanczos };
  // Lanczos throws std::runtime_error when libswscale cannot be loaded.
  TFitStage(const TExportParams& params, TBgr background, TFilter filter);
  ~TFitStage() override;
  bool Shown() const override { return false; }
  void Apply(TRoadPicture& picture) override;

 private:
  void Lanczos(TImageBitmap& image, int32_t width, int32_t height);

  int32_t width_;
  int32_t height_;
  TResizeRule rule_;
  std::optional<TCropRect> crop_;  // in shown pixels
  TBgr background_;
  std::unique_ptr<TFFScaler> scaler_;  // Lanczos only
};

}  // namespace clipmint
