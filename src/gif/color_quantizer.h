// TColorQuantizer: chooses the palette of one GIF frame (exact colours, grey ramp, copy of a
// pf8p palette, variance split or neural network) and maps every colour to an index of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gif/image_bitmap.h"

namespace clipmint {

// -1 automatic (variance split below 128 colours, neural network from 128), 0 neural network,
// 1 variance split; any other value behaves as 0. Set once at program start.
extern int QuantizerMethod;
// -1 automatic, otherwise 0..100: how many pixels the neural network samples.
extern int QuantizerQuality;

class TColorQuantizer {
 public:
  // Builds the palette for `image` (pf24RGB or pf8p) with at most `colorCount` (1..256) entries
  // and fills `palette` (256 entries, blue-green-red); the image must outlive the quantizer.
  TColorQuantizer(const TImageBitmap& image, int colorCount, TBgr* palette);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Palette index of the colour; -1 when an exact palette lacks it.
  int32_t ColorIndex(TBgr color) const;

  struct TMethodData;

 private:
  const TImageBitmap& image_;
  int colorCount_;
  bool grey_ = false;
  bool exact_ = false;
  std::vector<TBgr> exactColors_;
  int method_ = 0;
  std::unique_ptr<TMethodData> methodData_;
};

}  // namespace clipmint
