// NeuQuant: a Kohonen self-organising map of N neurons that learns the colours of a sample of the
// pixels; the trained neurons are the palette. Lookups search the network sorted by green and are
// memoised per colour, since the writer asks once for every pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gif/color_quantizer.h"

namespace clipmint {

// Every how-many-th pixel the network learns from (1..30): grows with the image size when
// `quality` is -1, otherwise 100 samples every pixel and 0 every 30th.
int NeuQuantSampleFactor(int64_t pixelCount, int quality);

class TNeuQuant final : public TColorQuantizer::TMethodData {
 public:
  // Trains on `image` (non-empty pf24RGB) and fills palette entries 0..colorCount-1.
  TNeuQuant(const TImageBitmap& image, int colorCount, int sampleFactor, TBgr* palette);

  int32_t ColorIndex(TBgr c) const override;
  // The network search itself, without the memo.
  int32_t Search(int b, int g, int r) const;

 private:
  using TNeuron = std::array<int32_t, 4>;  // blue, green, red, position before sorting

  void Learn(const TImageBitmap& image, int sampleFactor);
  int Contest(int32_t b, int32_t g, int32_t r);
  void AlterSingle(int32_t alpha, int i, int32_t b, int32_t g, int32_t r);
  void AlterNeighbours(int rad, int i, int32_t b, int32_t g, int32_t r);
  void BuildIndex();

  int netSize_;
  std::vector<TNeuron> network_;
  std::vector<int32_t> freq_;
  std::vector<int32_t> bias_;
  std::vector<int32_t> radPower_;
  std::array<int32_t, 256> netIndex_{};

  // Direct-mapped memo: colour number (0xFFFFFFFF = empty) and its answer.
  static constexpr int kMemoBits = 16;
  mutable std::vector<uint32_t> memoKeys_;
  mutable std::vector<uint8_t> memoValues_;
};

}  // namespace clipmint
