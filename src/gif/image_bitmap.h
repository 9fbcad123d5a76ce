// TImageBitmap: the in-memory picture every GIF and export routine works on.
// Rows run top to bottom; a row of pf24RGB holds 3 bytes per pixel in the order blue, green, red;
// pf8p holds one palette index per pixel and owns a 256-entry palette (blue, green, red);
// pf1g packs 8 pixels per byte, most significant bit leftmost, 1 = white.
// An optional alpha plane (1 byte per pixel, 255 = opaque) sits beside the pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace clipmint {

enum class TPixelFormat { pf1g, pf8p, pf24RGB };
using enum TPixelFormat;

struct TBgr {
  uint8_t b = 0, g = 0, r = 0;
  friend bool operator==(const TBgr&, const TBgr&) = default;
};

class TImageBitmap {
 public:
  TImageBitmap() = default;
  TImageBitmap(int width, int height, TPixelFormat format) { Allocate(width, height, format); }

  // Replaces the picture by a zero-filled one of the given size and format; drops the alpha plane.
  void Allocate(int width, int height, TPixelFormat format);
  // The same for a caller that writes every pixel: the memory is reused and not cleared.
  void AllocateForOverwrite(int width, int height, TPixelFormat format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  TPixelFormat PixelFormat() const { return format_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  // Bytes per row: no padding, so rows are contiguous.
  size_t RowBytes() const { return rowBytes_; }
  static size_t RowBytesFor(int width, TPixelFormat format);

  uint8_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * rowBytes_; }
  const uint8_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * rowBytes_; }
  uint8_t* Bits() { return pixels_.data(); }
  const uint8_t* Bits() const { return pixels_.data(); }

  // Palette of a pf8p picture (256 entries; unused entries are black).
  std::array<TBgr, 256>& Palette() { return palette_; }
  const std::array<TBgr, 256>& Palette() const { return palette_; }

  bool HasAlpha() const { return !alpha_.empty(); }
  // Creates the alpha plane filled with `value`, or refills an existing one.
  void CreateAlpha(uint8_t value = 255);
  void RemoveAlpha() {
    alpha_.clear();
    alpha_.shrink_to_fit();
  }
  uint8_t* AlphaRow(int y) { return alpha_.data() + static_cast<size_t>(y) * width_; }
  const uint8_t* AlphaRow(int y) const { return alpha_.data() + static_cast<size_t>(y) * width_; }
  uint8_t Alpha(int x, int y) const { return alpha_.empty() ? 255 : AlphaRow(y)[x]; }

  // Colour of pixel (x, y) whatever the format (pf1g: black or white; pf8p: its palette entry).
  TBgr PixelColor(int x, int y) const;

  // The same size, format, pixels, alpha plane and palette.
  friend bool operator==(const TImageBitmap&, const TImageBitmap&) = default;

  // Converts into `out` (replacing it). pf1g targets threshold the luminance at 128
  // (299 r + 587 g + 114 b >= 128000 gives white); pf24RGB targets expand palettes and bits.
  // pf8p targets are not offered. The alpha plane is copied.
  void ConvertTo(TPixelFormat format, TImageBitmap& out) const;

 private:
  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pf24RGB;
  size_t rowBytes_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> alpha_;
  std::array<TBgr, 256> palette_{};
};

}  // namespace clipmint
