#include "export/size_limit.h"

#include <algorithm>

#include "base/numeric.h"

namespace clipmint {

namespace {

constexpr int32_t kSmallestPresetIndex = kSizeCustomIndex - 1;  // 20 %

int32_t Scaled(int32_t side, int32_t tenths) {
  return std::max(RoundHalfEven(static_cast<double>(side) * tenths / 10), 1);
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
          a.OutColorBits == b.OutColorBits)
        return;
    }
    steps.push_back(c);
  };
  auto custom = [&](int32_t width, int32_t height, int32_t resizeIndex) {
    TGifControls c = chosen;
    c.SizeIndex = kSizeCustomIndex;
    c.CustomWidth = width;
    c.CustomHeight = height;
    c.ResizeIndex = resizeIndex;
    return c;
  };

  const TExportParams base = ExportParamsFromControls(chosen, videoWidth, videoHeight);
  const int32_t floorWidth = Scaled(base.OutWidth, 1);
  const int32_t floorHeight = Scaled(base.OutHeight, 1);
  TGifControls last = chosen;
  if (std::clamp(chosen.SizeIndex, 0, kSizeCustomIndex) != kSizeCustomIndex) {
    for (int32_t p = std::max(chosen.SizeIndex, 0); p <= kSmallestPresetIndex; ++p) {
      last.SizeIndex = p;
      add(last);
    }
    // Below the smallest preset: 10 % of its size per step, until a tenth of the chosen size.
    const TExportParams smallest = ExportParamsFromControls(last, videoWidth, videoHeight);
    for (int32_t tenths = 9; tenths >= 1; --tenths) {
      const int32_t w = Scaled(smallest.OutWidth, tenths);
      const int32_t h = Scaled(smallest.OutHeight, tenths);
      if (w <= floorWidth && h <= floorHeight) break;
      add(custom(w, h, 0));
    }
    last = custom(floorWidth, floorHeight, 0);
    add(last);
  } else {
    for (int32_t tenths = 10; tenths >= 1; --tenths) {
      last =
          custom(Scaled(base.OutWidth, tenths), Scaled(base.OutHeight, tenths), chosen.ResizeIndex);
      add(last);
    }
  }
  for (int32_t colors = std::clamp(chosen.ColorIndex, 0, kColorChoice.Count() - 1) - 1; colors >= 0;
       --colors) {
    last.ColorIndex = colors;
    add(last);
  }
  return steps;
}

}  // namespace clipmint
