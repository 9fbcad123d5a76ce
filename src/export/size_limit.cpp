#include "export/size_limit.h"

#include <algorithm>

#include "base/numeric.h"

namespace clipmint {

namespace {

constexpr int32_t kSizeStepPercent = 3;
constexpr int32_t kSmallestPercent = 10;
constexpr int32_t kFloorSide = 16;  // pixels, where the chosen size has that many
constexpr int32_t kFirstLossy = 60;
constexpr int32_t kLossyStep = 10;

// `percent` of a side, but not below the floor's side.
int32_t Scaled(int32_t side, int32_t percent) {
  const int32_t floor = std::min(side, kFloorSide);
  return std::max(RoundHalfEven(static_cast<double>(side) * percent / 100), floor);
}

}  // namespace

std::vector<TGifControls> SizeLimitSteps(const TGifControls& chosen, int32_t videoWidth,
                                         int32_t videoHeight) {
  std::vector<TGifControls> steps;
  auto add = [&](const TGifControls& c) {
    if (!steps.empty()) {
      const TExportParams a = ExportParamsFromControls(steps.back(), videoWidth, videoHeight);
      const TExportParams b = ExportParamsFromControls(c, videoWidth, videoHeight);
      if (a.OutWidth == b.OutWidth && a.OutHeight == b.OutHeight &&
          a.OutColorBits == b.OutColorBits && a.KeepEvery == b.KeepEvery && a.Lossy == b.Lossy)
        return;
    }
    steps.push_back(c);
  };

  TGifControls last = chosen;
  add(last);
  for (int32_t level = kLossyStep; level <= kFirstLossy; level += kLossyStep) {
    last.Lossy = std::max(kLossyChoice.Clamp(chosen.Lossy), level);
    add(last);
  }

  // A preset's size becomes a custom one, stretched to exactly that size.
  const TExportParams base = ExportParamsFromControls(chosen, videoWidth, videoHeight);
  const bool custom = std::clamp(chosen.SizeIndex, 0, kSizeCustomIndex) == kSizeCustomIndex;
  for (int32_t percent = 100 - kSizeStepPercent; percent > kSmallestPercent;
       percent -= kSizeStepPercent) {
    last.SizeIndex = kSizeCustomIndex;
    last.CustomWidth = Scaled(base.OutWidth, percent);
    last.CustomHeight = Scaled(base.OutHeight, percent);
    last.ResizeIndex = custom ? chosen.ResizeIndex : 0;
    add(last);
  }
  last.SizeIndex = kSizeCustomIndex;
  last.CustomWidth = Scaled(base.OutWidth, kSmallestPercent);
  last.CustomHeight = Scaled(base.OutHeight, kSmallestPercent);
  last.ResizeIndex = custom ? chosen.ResizeIndex : 0;
  add(last);

  for (int32_t keep = kFrameCountChoice.Clamp(chosen.FrameCountIndex) + 1;
       keep < kFrameCountChoice.Count(); ++keep) {
    last.FrameCountIndex = keep;
    add(last);
  }
  for (int32_t colors = kColorChoice.Clamp(chosen.ColorIndex) - 1; colors >= 0; --colors) {
    last.ColorIndex = colors;
    add(last);
  }
  last.Lossy = kLossyChoice.Max;
  add(last);
  return steps;
}

}  // namespace clipmint
