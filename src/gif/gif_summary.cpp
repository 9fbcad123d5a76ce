#include "gif/gif_summary.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "gif/gif_writer.h"

namespace clipmint {

namespace {

constexpr uint16_t kHeldDelay = 65535;

uint16_t U16(const std::vector<uint8_t>& b, size_t pos) {
  return static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8));
}

}  // namespace

bool SkipGifSubBlocks(const std::vector<uint8_t>& b, size_t& pos) {
  for (;;) {
    if (pos >= b.size()) return false;
    const size_t len = b[pos++];
    if (len == 0) return true;
    if (b.size() - pos < len) return false;
    pos += len;
  }
}

std::optional<TGifSummary> SummarizeGif(const std::vector<uint8_t>& b) {
  if (b.size() < 13 || std::memcmp(b.data(), "GIF", 3) != 0) return std::nullopt;
  TGifSummary s;
  s.Width = U16(b, 6);
  s.Height = U16(b, 8);
  size_t pos = 13 + GifColourTableBytes(b[10]);
  while (pos < b.size()) {
    const uint8_t kind = b[pos++];
    if (kind == 0x3B) return s;
    if (kind == 0x21) {
      if (pos >= b.size()) return std::nullopt;
      const uint8_t label = b[pos++];
      if (label == 0xF9 && pos + 5 < b.size() && b[pos] == 4) {
        const uint16_t delay = U16(b, pos + 2);
        if (delay != kHeldDelay) s.DurationCs += delay;
      } else if (label == 0xFF && pos + 12 <= b.size() && b[pos] == 11 &&
                 std::memcmp(&b[pos + 1], "NETSCAPE2.0", 11) == 0) {
        s.Loops = true;
      }
      if (!SkipGifSubBlocks(b, pos)) return std::nullopt;
    } else if (kind == 0x2C) {
      if (b.size() - pos < 10) return std::nullopt;
      const uint8_t packed = b[pos + 8];
      pos += 9 + GifColourTableBytes(packed) + 1;  // descriptor, local table, LZW code size
      if (!SkipGifSubBlocks(b, pos)) return std::nullopt;
      ++s.Frames;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<TGifSummary> SummarizeGifFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return SummarizeGif(bytes);
}

}  // namespace clipmint
