// Variance split: a box-splitting quantizer on a 32 x 32 x 32 histogram of 5-bit cells. Boxes are
// cut where the variance drops most until the palette is full or no box can be cut; every cell then
// maps to its box through a 32 KiB table, so lookups cost one load.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gif/color_quantizer.h"

namespace clipmint {

class TVarianceSplit final : public TColorQuantizer::TMethodData {
 public:
  enum { kRed = 0, kGreen = 1, kBlue = 2 };

  struct TBox {
    double score = 0;
    std::array<double, 3> mean{};  // cell units, axes red, green, blue
    int64_t count = 0;
    std::array<std::array<uint32_t, 32>, 3> marginal{};
    std::array<int, 3> lo{};  // inclusive
    std::array<int, 3> hi{};  // exclusive
    // The box's cells that hold pixels: a range of the split's cell list.
    size_t first = 0, last = 0;
  };

  // Fills one palette entry per box (blue-green-red); `image` must be a non-empty pf24RGB picture.
  TVarianceSplit(const TImageBitmap& image, int colorCount, TBgr* palette);

  int32_t ColorIndex(TBgr c) const override { return table_[CellOf(c.r, c.g, c.b)]; }

  // Box index per cell (CellOf), 0 for cells no box covers.
  const uint8_t* CellTable() const { return table_.data(); }
  const std::vector<TBox>& Boxes() const { return boxes_; }
  // Score of the box that held every pixel before the first cut.
  double InitialScore() const { return initialScore_; }

  static int CellOf(uint8_t r, uint8_t g, uint8_t b) {
    return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
  }

 private:
  void ComputeStatistics(TBox& box) const;
  int FindCut(const TBox& box, int axis, int64_t& lowerCount) const;
  bool SplitBox(size_t index);

  // A cell that holds pixels, by its coordinates on the three axes.
  struct TCell {
    std::array<uint8_t, 3> at;
    uint32_t count;
  };

  double pixelCount_ = 0;
  double initialScore_ = 0;
  // Each box's cells lie together, so a split walks the cells that hold pixels, not the volume.
  std::vector<TCell> cells_;
  std::vector<TBox> boxes_;
  std::array<uint8_t, 32768> table_{};
};

}  // namespace clipmint
