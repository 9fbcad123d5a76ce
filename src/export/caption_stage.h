// The caption stage: the caption drawn on every frame at the output's size, after the resample
// and fit, so that it is as crisp on a small GIF as on a large one. It is drawn once per size and
// laid over each frame; where it covers the picture its pixels are the same in every frame, so
// best quality stores them as unchanged. Play and the preview lay the same caption over what
// they show.
#pragma once

#include <cstddef>
#include <cstdint>

#include "export/export_host.h"
#include "export/picture_stage.h"
#include "video/caption_renderer.h"

namespace clipmint {

// Whether `params` have a caption to draw, and how.
inline bool HasCaption(const TExportParams& params) { return !params.CaptionText.empty(); }
inline TCaptionStyle CaptionStyleOf(const TExportParams& params) {
  return {params.CaptionText, params.CaptionTop, params.CaptionSizePercent, params.CaptionColor};
}

// Lays `caption` over a picture of its size whose pixels are `pixelBytes` bytes each (blue,
// green, red first), rows `rowBytes` apart.
void LayCaption(const TCaptionPicture& caption, uint8_t* pixels, size_t rowBytes, int pixelBytes);

class TCaptionStage final : public TPictureStage {
 public:
  // Throws std::runtime_error when the renderer cannot be loaded (TCaptionRenderer).
  explicit TCaptionStage(const TCaptionStyle& style);
  bool Shown() const override { return true; }
  void Apply(TRoadPicture& picture) override { Draw(picture.Frame); }
  // The caption over `image` (pf24RGB); the pixels it touches become opaque where the image has
  // an alpha plane (Fit's padding).
  void Draw(TImageBitmap& image);
  // The caption over width x height pixels as LayCaption takes them. The caption is drawn anew
  // only when the size changes.
  void Draw(uint8_t* pixels, size_t rowBytes, int pixelBytes, int32_t width, int32_t height);
  const TCaptionStyle& Style() const { return style_; }

 private:
  TCaptionStyle style_;
  TCaptionRenderer renderer_;
  TCaptionPicture drawn_;
};

}  // namespace clipmint
