#include "export/fit_stage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace clipmint {

std::optional<TFitPlan> PlanFit(int32_t shownWidth, int32_t shownHeight, int32_t width,
                                int32_t height, TResizeRule rule) {
  auto scaled = [&](int32_t w, int32_t h) { return ResampledSize(shownWidth, shownHeight, w, h); };
  if (rule == rrStretch) return TFitPlan{scaled(width, height), std::nullopt};
  if (rule != rrFit && rule != rrCut)
    return TFitPlan{scaled(shownWidth, shownHeight), std::nullopt};
  // A box without a side has no aspect to fit or cut against: the picture's own side stands in.
  if (width <= 0) width = shownWidth;
  if (height <= 0) height = shownHeight;
  if (width <= 0 || height <= 0) return std::nullopt;
  const double rw = static_cast<double>(shownWidth) / width;
  const double rh = static_cast<double>(shownHeight) / height;
  // Fit reaches the box with the side that is relatively larger, Cut with the smaller one.
  const bool widthRules = (rw > rh) == (rule == rrFit);
  return TFitPlan{widthRules ? scaled(width, -1) : scaled(-1, height), TImageSize{width, height},
                  rule == rrFit};
}

void CopyFrameToImage(const TFrameBitmap& bitmap, TImageBitmap& image) {
  CopyBgraToImage(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, image);
}

void ResizeExportFrame(TImageBitmap& image, TBgr background, int32_t width, int32_t height,
                       TResizeRule rule, int32_t displayWidth, int32_t displayHeight,
                       const TResampler& resample) {
  const std::optional<TFitPlan> plan =
      PlanFit(displayWidth > 0 ? displayWidth : image.Width(),
              displayHeight > 0 ? displayHeight : image.Height(), width, height, rule);
  if (!plan) return;
  resample(image, plan->Scaled.Width, plan->Scaled.Height);
  // The padding is white at alpha 0, which the GIF writer turns into transparent pixels.
  if (plan->Canvas)
    ResizeCanvas(image, plan->Canvas->Width, plan->Canvas->Height, kAlignCenter, kAlignCenter,
                 plan->Padded ? 0 : 255, background);
}

TFitStage::TFitStage(const TExportParams& params, TBgr background, TFilter filter)
    : width_(params.OutWidth),
      height_(params.OutHeight),
      rule_(params.ResizeRule),
      crop_(params.Crop),
      background_(background) {
  if (filter != TFilter::Lanczos) return;
  scaler_ = std::make_unique<TFFScaler>();
  // An export runs after a video was opened, so the decoder's copy is already in the process.
  if (!scaler_->Load({})) throw std::runtime_error("Can not load library! (libswscale)");
}

TFitStage::~TFitStage() = default;

void TFitStage::Lanczos(TImageBitmap& image, int32_t width, int32_t height) {
  if (image.Empty() || (width == image.Width() && height == image.Height())) return;
  TImageBitmap result(width, height, pf24RGB);
  if (scaler_->Scale(image.Bits(), image.Width(), image.Height(), image.RowBytes(), result.Bits(),
                     width, height, result.RowBytes())) {
    image = std::move(result);
    return;
  }
  // swscale refuses ratios too far apart for its filters (a side shrunk or grown a hundredfold
  // while the other goes the opposite way): two steps through the size half-way on each axis
  // (the geometric mean), each of which it takes, as many times as needed.
  const auto halfWay = [](int32_t from, int32_t to) {
    return std::max(1,
                    static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(from) * to))));
  };
  const int32_t midW = halfWay(image.Width(), width);
  const int32_t midH = halfWay(image.Height(), height);
  if ((midW == image.Width() && midH == image.Height()) || (midW == width && midH == height))
    throw std::runtime_error("The picture could not be scaled");
  Lanczos(image, midW, midH);
  Lanczos(image, width, height);
}

void TFitStage::Apply(TRoadPicture& picture) {
  const TFrameBitmap& source = picture.Source;
  int32_t shownW = source.DisplayWidth > 0 ? source.DisplayWidth : source.Width;
  int32_t shownH = source.DisplayHeight > 0 ? source.DisplayHeight : source.Height;
  // The stored pixels read: the whole picture, or those under the crop, in place.
  const uint8_t* pixels = source.Pixels.data();
  int32_t readW = source.Width;
  int32_t readH = source.Height;
  const size_t rowBytes = static_cast<size_t>(source.Width) * 4;
  if (crop_ && readW > 0 && readH > 0) {
    const TCropRect stored = StoredCropRect(*crop_, readW, readH, shownW, shownH);
    pixels += stored.Y * rowBytes + static_cast<size_t>(stored.X) * 4;
    readW = stored.Width;
    readH = stored.Height;
    shownW = crop_->Width;
    shownH = crop_->Height;
  }
  // The box filter reads the BGRA bytes straight: the copy into the frame's own layout is the
  // resampler's first pass, not a pass of its own.
  const bool fromSource = !scaler_ && readW > 0 && readH > 0;
  if (!fromSource) CopyBgraToImage(pixels, readW, readH, picture.Frame, rowBytes);
  ResizeExportFrame(picture.Frame, background_, width_, height_, rule_, shownW, shownH,
                    [&](TImageBitmap& image, int32_t w, int32_t h) {
                      if (fromSource)
                        ResampleBgraToImage(pixels, readW, readH, image, w, h, rowBytes);
                      else if (scaler_)
                        Lanczos(image, w, h);
                      else
                        ResampleBitmap(image, w, h, rfFastLinear);
                    });
}

}  // namespace clipmint
