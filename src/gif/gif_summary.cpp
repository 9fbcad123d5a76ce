/*
 * Builds a TGifSummary from GIF bytes. It walks the block layout with WalkGif, reads the screen
 * size from the header, counts image blocks and totals the delays of graphic control extensions.
 * The file variant reads the whole file into memory and hands it to the byte version.
 */
#include "gif/gif_summary.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gif/gif_layout.h"

namespace clipmint {

namespace {

// A delay of this value counts as held, so it is left out of the duration and of the minimum and
// maximum.
constexpr uint16_t kHeldDelay = 65535;

uint16_t U16(const std::vector<uint8_t>& b, size_t pos) {
  // Little-endian: bytes 0x2C, 0x01 give 300.
  return static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8));
}

}  // namespace

std::optional<TGifSummary> SummarizeGif(const std::vector<uint8_t>& b) {
  const std::optional<TGifLayout> layout = WalkGif(b);
  // A damaged or non-plain layout yields nullopt rather than partial counts.
  if (!layout || layout->Damaged || !layout->Plain) return std::nullopt;
  TGifSummary s;
  s.Width = U16(b, 6);
  s.Height = U16(b, 8);
  s.Loops = layout->Loop.has_value();
  for (const TGifBlock& block : layout->Blocks) {
    if (block.Kind == TGifBlock::Image) {
      ++s.Frames;
    } else if (block.Label == kGifGraphicControlLabel && block.End - block.Start >= 8 &&
               b[block.Start + 2] == 4) {
      // Only graphic control extensions of at least 8 bytes whose size byte is 4 reach this point,
      // so the delay field lies inside the block.
      const uint16_t delay = U16(b, block.Start + kGifDelayOffset);
      if (delay == kHeldDelay) continue;
      s.DurationCs += delay;
      // The first counted delay replaces the starting -1. For example, delays 4, 65535 and 3 give
      // a minimum of 3, a maximum of 4 and a duration of 7.
      s.MinDelayCs = s.MinDelayCs < 0 ? delay : std::min<int32_t>(s.MinDelayCs, delay);
      s.MaxDelayCs = std::max<int32_t>(s.MaxDelayCs, delay);
    }
  }
  return s;
}

std::optional<TGifSummary> SummarizeGifFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  // Only a stream error rejects the file here. An empty file still goes to SummarizeGif, which
  // judges the bytes.
  if (in.bad()) return std::nullopt;
  return SummarizeGif(bytes);
}

}  // namespace clipmint
