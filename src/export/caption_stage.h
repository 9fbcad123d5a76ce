// The caption stage: the caption drawn on every frame at the output's size, after the resample
// and fit, so that it is as crisp on a small GIF as on a large one. It is drawn once per size and
// laid over each frame; where it covers the picture its pixels are the same in every frame, so
// best quality stores them as unchanged. Play and the preview lay the same caption over what
// they show.
#pragma once

#include "export/export_host.h"
#include "export/picture_stage.h"
#include "video/caption_renderer.h"

namespace clipmint {

// Whether `params` have a caption to draw.
inline bool HasCaption(const TExportParams& params) { return !params.CaptionText.empty(); }

// Lays `caption` over `image` (pf24RGB, the caption's size); pixels the caption touches become
// opaque where the image has an alpha plane.
void LayCaption(const TCaptionPicture& caption, TImageBitmap& image);

class TCaptionStage final : public TPictureStage {
 public:
  // Throws std::runtime_error when the renderer cannot be loaded (TCaptionRenderer).
  explicit TCaptionStage(const TExportParams& params);
  bool Shown() const override { return true; }
  void Apply(TRoadPicture& picture) override { Draw(picture.Frame); }
  // The caption over `image` (pf24RGB), drawn anew when the size changes.
  void Draw(TImageBitmap& image);

 private:
  TCaptionStyle style_;
  TCaptionRenderer renderer_;
  TCaptionPicture drawn_;
};

}  // namespace clipmint
