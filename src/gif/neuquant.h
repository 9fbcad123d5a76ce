// NeuQuant: a Kohonen self-organising map of N neurons that learns the colours of a sample of the
// pixels; the trained neurons are the palette. The writer asks once for every pixel, so lookups
// compare only the neurons that may win in the colour's region of colour space, four at a time,
// and give the same answer as the green-ordered network search; a video frame repeats each of its
// colours several times, so answers are remembered by colour.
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
  void MapPixels(const uint8_t* bgr, int count, uint8_t* out) const override;
  // The green-ordered network search that ColorIndex answers for, without its lookup tables.
  int32_t Search(int b, int g, int r) const;

 private:
  using TNeuron = std::array<int32_t, 4>;  // blue, green, red, position before sorting
  struct TCandidate {
    uint8_t b, g, r, index;
    int16_t position;  // in the green-sorted network
  };
  struct TCellLists {
    std::vector<int32_t> start;  // offset into pool (blocks on the last level), -1 = not built
    std::vector<uint16_t> count;
    std::vector<TCandidate> pool;
  };
  // Four candidates side by side, so that they are compared at once; short lists are padded
  // with copies of their first candidate.
  struct TBlock {
    std::array<int32_t, 4> b, g, r, position, index;
  };

  void Learn(const TImageBitmap& image, int sampleFactor);
  void AlterSingle(int32_t alpha, int i, int32_t b, int32_t g, int32_t r);
  void AlterNeighbours(int rad, int i, int32_t b, int32_t g, int32_t r);
  void BuildIndex();
  void BuildCandidates(int b, int g, int r) const;
  int32_t Lookup(int32_t b, int32_t g, int32_t r) const;
  int32_t Remembered(uint32_t number) const;

  int netSize_;
  // While learning: one array per channel (blue, green, red), padded to a multiple of eight
  // neurons so that the contest runs eight neurons at a time; the padding never wins.
  int paddedSize_;
  std::array<std::vector<int32_t>, 3> channel_;
  std::vector<int32_t> freq_;
  std::vector<int32_t> bias_;
  std::vector<int32_t> radPower_;

  // After learning: the neurons sorted by green, and where the search starts for each green.
  std::vector<TNeuron> network_;
  std::array<int32_t, 256> netIndex_{};

  // For each cube of colour space, the neurons that can be nearest to some colour inside it. Each
  // level halves the cube's side and filters the list of the enclosing cube of the level before;
  // the first level filters the whole network. Built on first use.
  static constexpr std::array kLevelShifts = {5, 4, 3};
  mutable std::array<TCellLists, kLevelShifts.size()> levels_;
  mutable std::vector<TBlock> blocks_;
  // Answers by colour, direct-mapped: colour number << 8 | palette index in the colour's slot. An
  // empty slot holds a colour that belongs to another slot, so it never answers.
  static constexpr int kMemoBits = 15;
  mutable std::vector<uint32_t> memo_;
  // Flat areas repeat a colour from pixel to pixel.
  mutable uint32_t lastColor_ = 0xFFFFFFFFu;
  mutable int32_t lastIndex_ = 0;
};

}  // namespace clipmint
