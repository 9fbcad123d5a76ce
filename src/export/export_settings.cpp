/*
 * Turns the window's list positions into export parameters, and fills the custom size fields when
 * a size preset is chosen. Every index is clamped to its choice list before use, so an
 * out-of-range position still maps to a valid item. Sizes are worked out on the crop's size when
 * there is a crop, else the video's, the same base ShownSize reports. No state is kept between
 * calls.
 */
#include "export/export_settings.h"

#include <algorithm>

#include "base/numeric.h"

namespace clipmint {
namespace {

// The preset size of one side: the video's size divided by k, rounded, at least 1 pixel.
int32_t PresetSide(int32_t videoSide, int32_t k) {
  // Example: side 1920, k 3 gives 640; side 1, k 4 gives 0.25, rounded to 0, then raised to 1. A
  // side of zero or less is returned as rounded, without the raise.
  const int32_t side = RoundHalfEven(static_cast<double>(videoSide) / k);
  return videoSide > 0 ? std::max(side, 1) : side;
}

}  // namespace

TImageSize ShownSize(int32_t videoWidth, int32_t videoHeight,
                     const std::optional<TCropRect>& crop) {
  return crop ? TImageSize{crop->Width, crop->Height} : TImageSize{videoWidth, videoHeight};
}

TExportParams ExportParamsFromControls(const TGifControls& controls, int32_t videoWidth,
                                       int32_t videoHeight, const std::optional<TCropRect>& crop) {
  TExportParams p;
  p.Crop = crop;
  if (crop) {
    videoWidth = crop->Width;
    videoHeight = crop->Height;
  }
  const int32_t size = kSizeChoice.Clamp(controls.SizeIndex);
  if (size == kSizeCustomIndex) {
    // A blank or zero custom side would leave nothing to fit or cut against: take the video's.
    p.OutWidth = controls.CustomWidth > 0 ? controls.CustomWidth : videoWidth;
    p.OutHeight = controls.CustomHeight > 0 ? controls.CustomHeight : videoHeight;
    p.ResizeRule = static_cast<TResizeRule>(kResizeChoice.Clamp(controls.ResizeIndex));
  } else {
    // Index 0 divides by 1 and so keeps the shown size, which needs no resize rule; index 1 halves
    // each side, index 2 takes a third, and those stretch.
    const int32_t k = size + 1;
    p.OutWidth = PresetSide(videoWidth, k);
    p.OutHeight = PresetSide(videoHeight, k);
    p.ResizeRule = size == 0 ? rrNone : rrStretch;
  }
  p.KeepEvery = kFrameCountChoice.Numbers[kFrameCountChoice.Clamp(controls.FrameCountIndex)];
  p.SpeedPercent = kSpeedChoice.Numbers[kSpeedChoice.Clamp(controls.SpeedIndex)];
  // Index 0 of the colour list stands for 2 bits, each later index one bit more.
  p.OutColorBits = kColorChoice.Clamp(controls.ColorIndex) + 2;
  p.Loop = controls.Loop;
  p.BestQuality = controls.BestQuality;
  p.Format = static_cast<TOutputFormat>(kFormatChoice.Clamp(controls.FormatIndex));
  p.Lossless = controls.Lossless;
  p.Lossy = kLossyChoice.Clamp(controls.Lossy);
  p.Direction = static_cast<TDirection>(kDirectionChoice.Clamp(controls.DirectionIndex));
  p.Crf = kCrfChoice.Clamp(controls.Crf);
  if (p.Format == TOutputFormat::Mp4) {
    // Down to even, but never to nothing: a 1-pixel side becomes 2 (an empty one stays empty,
    // for the size check to refuse).
    auto even = [](int32_t side) { return side >= 1 ? std::max(side & ~1, 2) : side; };
    const int32_t w = even(p.OutWidth), h = even(p.OutHeight);
    // Set when either side changed, for example 641 x 360 becoming 640 x 360.
    p.RoundedToEven = w != p.OutWidth || h != p.OutHeight;
    p.OutWidth = w;
    p.OutHeight = h;
  }
  p.CaptionText = controls.CaptionText;
  p.CaptionTop = kCaptionPositionChoice.Clamp(controls.CaptionPositionIndex) == kCaptionTop;
  p.CaptionSizePercent = kCaptionSizeChoice.Clamp(controls.CaptionSize);
  // Keeps only the low 24 bits of the chosen colour.
  p.CaptionColor = controls.CaptionColor & 0xFFFFFF;
  return p;
}

std::optional<TCustomFields> CustomFieldsForPreset(int32_t sizeIndex, int32_t videoWidth,
                                                   int32_t videoHeight) {
  const int32_t size = kSizeChoice.Clamp(sizeIndex);
  if (size == kSizeCustomIndex) return std::nullopt;
  TCustomFields f;
  if (videoWidth == -1) return f;
  // The same size + 1 divisor as ExportParamsFromControls, so the fields show exactly the size the
  // preset exports.
  f.Width = PresetSide(videoWidth, size + 1);
  f.Height = PresetSide(videoHeight, size + 1);
  return f;
}

}  // namespace clipmint
