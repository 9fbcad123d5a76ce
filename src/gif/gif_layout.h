// The block structure of a GIF file, in one place: the format's constants and one bounded walk
// that returns where each block of a file lies. Insertion, the loop pass and the export writer
// all read a file through this walk, so they agree on what a file holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace clipmint {

inline constexpr char kGifSignature[] = "GIF89a";  // signature and version, 6 bytes
inline constexpr size_t kGifVersionOffset = 3;     // "89a", after "GIF"
inline constexpr size_t kGifVersionBytes = 3;
inline constexpr size_t kGifHeaderBytes = 13;  // signature, version, logical screen descriptor
inline constexpr uint8_t kGifExtensionIntroducer = 0x21;
inline constexpr uint8_t kGifGraphicControlLabel = 0xF9;
inline constexpr uint8_t kGifCommentLabel = 0xFE;
inline constexpr uint8_t kGifApplicationLabel = 0xFF;
inline constexpr uint8_t kGifImageSeparator = 0x2C;
inline constexpr uint8_t kGifTrailer = 0x3B;
inline constexpr size_t kGifDescriptorBytes = 9;  // after the separator: position, size, packed
inline constexpr size_t kGifGraphicControlBytes = 8;
inline constexpr size_t kGifDelayOffset = 4;  // of the delay in a graphic control extension
inline constexpr char kGifLoopApplication[] = "NETSCAPE2.0";

// The low 16 bits of a value as the file stores them (little-endian).
inline std::array<uint8_t, 2> GifU16(int32_t value) {
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)};
}
inline void PutGifU16(std::vector<uint8_t>& out, int32_t value) {
  const std::array<uint8_t, 2> bytes = GifU16(value);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The packed byte of a logical screen or image descriptor with a colour table of 2^bits entries
// (bits 1..8); a logical screen also states them as its colour resolution.
inline uint8_t GifScreenPacked(int bits) {
  return static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1));
}
inline uint8_t GifLocalTablePacked(int bits) { return static_cast<uint8_t>(0x80 | (bits - 1)); }

// The logical screen descriptor that follows the 6-byte signature: its size, packed byte and
// background index; no pixel aspect.
void PutGifScreen(std::vector<uint8_t>& out, int32_t width, int32_t height, uint8_t packed,
                  uint8_t background);
// A graphic control extension (kGifGraphicControlBytes; its delay at kGifDelayOffset): how the
// frame is disposed of (0..7), the delay in 1/100 s (low 16 bits) and, when `useTransparency`,
// the transparent index.
void PutGifGraphicControl(std::vector<uint8_t>& out, int disposal, bool useTransparency,
                          int32_t delay, uint8_t transparent);
// An image descriptor: the separator, the frame's place and size, its packed byte.
void PutGifImageDescriptor(std::vector<uint8_t>& out, int32_t left, int32_t top, int32_t width,
                           int32_t height, uint8_t packed);

// Size in bytes of the colour table announced by a logical screen or image descriptor packed byte.
size_t GifColourTableBytes(uint8_t packed);

// The bytes of the NETSCAPE2.0 looping application extension.
std::array<uint8_t, 19> GifLoopExtension(uint16_t loopCount);

// One extension or image, from its introducer to just after its block terminator.
struct TGifBlock {
  enum TKind : uint8_t { Extension, Image };
  TKind Kind = Extension;
  uint8_t Label = 0;  // of an extension
  size_t Start = 0;
  size_t End = 0;
};

struct TGifLayout {
  size_t TableEnd = 0;            // just after the global colour table (may lie past the data)
  std::vector<TGifBlock> Blocks;  // in file order; stray bytes are not blocks
  // The NETSCAPE2.0 extension right after the global colour table, if there is one.
  std::optional<TGifBlock> Loop;
  // An image runs past the end of the data (or the colour table does): Blocks stop before it.
  bool Damaged = false;
  // Nothing a rewrite would drop or repair: no stray bytes, no empty comment, no extension cut
  // short, and a trailer as the last byte of the data.
  bool Plain = true;
  size_t ImageCount = 0;
};

// A comment extension without data sub-blocks; many readers (giflib's DGifSlurp) refuse it.
bool IsEmptyGifComment(const uint8_t* data, const TGifBlock& block);

// Walks the blocks of `size` bytes of a GIF file; never reads outside them. nullopt when they do
// not begin with a 13-byte header starting "GIF". An extension cut short ends at the end of the
// data; the last byte of the data, or its end, stands for the trailer.
std::optional<TGifLayout> WalkGif(const uint8_t* data, size_t size);
inline std::optional<TGifLayout> WalkGif(const std::vector<uint8_t>& bytes) {
  return WalkGif(bytes.data(), bytes.size());
}

}  // namespace clipmint
