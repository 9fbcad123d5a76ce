// TColorQuantizer: chooses the palette of one GIF frame (exact colours, grey ramp, copy of a
// pf8p palette, variance split or neural network) and maps every colour to an index of it.
// The writer calls ColorIndex once per pixel, so every strategy answers from a table or a cache.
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
  // Throws std::invalid_argument for a colour count outside 1..256.
  TColorQuantizer(const TImageBitmap& image, int colorCount, TBgr* palette);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Palette index of the colour; -1 when an exact palette lacks it.
  int32_t ColorIndex(TBgr color) const;
  // The low byte of ColorIndex for each of `count` pf24RGB pixels, chosen once for the run.
  void MapPixels(const uint8_t* bgr, int count, uint8_t* out) const;

  // The variance split's table of palette indices by TVarianceSplit::CellOf, which ColorIndex
  // reads for every colour; null for the other strategies.
  const uint8_t* CellTable() const { return cellTable_; }

  // 0 neural network, 1 variance split; meaningful only when HasMethodData().
  int Method() const { return method_; }
  bool HasMethodData() const { return methodData_ != nullptr; }
  bool Grey() const { return grey_; }
  bool Exact() const { return exact_; }
  const std::vector<TBgr>& ExactColors() const { return exactColors_; }

  // The strategy a colour image with more than `colorCount` colours gets from QuantizerMethod.
  static int SelectMethod(int colorCount);

  // The low byte of `index`'s answer for each of `count` pf24RGB pixels, one call a pixel.
  template <class TIndex>
  static void MapEachPixel(const TIndex& index, const uint8_t* bgr, int count, uint8_t* out) {
    for (int x = 0; x < count; ++x, bgr += 3)
      out[x] = static_cast<uint8_t>(index(TBgr{bgr[0], bgr[1], bgr[2]}) & 0xFF);
  }

  // The state of the neural network or of the variance split.
  struct TMethodData {
    virtual ~TMethodData() = default;
    virtual int32_t ColorIndex(TBgr color) const = 0;
    virtual void MapPixels(const uint8_t* bgr, int count, uint8_t* out) const {
      MapEachPixel([this](TBgr c) { return ColorIndex(c); }, bgr, count, out);
    }
  };

 private:
  bool BuildExactPalette(TBgr* palette);
  int32_t ExactIndex(TBgr color) const;

  const TImageBitmap& image_;
  int colorCount_;
  bool grey_ = false;
  bool exact_ = false;
  std::vector<TBgr> exactColors_;
  // Open-addressing table over exactColors_: colour number + 1 (0 = empty) and its position.
  std::vector<uint32_t> exactKeys_;
  std::vector<uint8_t> exactSlots_;
  int method_ = 0;
  std::unique_ptr<TMethodData> methodData_;
  // The variance split's cell table, read directly on the per-pixel path.
  const uint8_t* cellTable_ = nullptr;
};

}  // namespace clipmint
