/*
 * Gives TImageBitmap its storage, pixel reads and format conversion. Allocation sets the row
 * length from the format, and every later access indexes rows with that length. PixelColor turns
 * any format into one blue-green-red colour, and ConvertTo builds its target from those colours.
 */
#include "gif/image_bitmap.h"

#include <algorithm>
#include <stdexcept>

namespace clipmint {

// A negative width counts as 0. pf1g rounds up to whole bytes, so width 10 gives (10+7)/8 = 2
// bytes.
size_t TImageBitmap::RowBytesFor(int width, TPixelFormat format) {
  const auto w = static_cast<size_t>(width < 0 ? 0 : width);
  switch (format) {
    case pf1g:
      return (w + 7) / 8;
    case pf8p:
      return w;
    case pf24RGB:
      return w * 3;
  }
  return w * 3;
}

// The size is checked before any member changes, so a throw leaves the bitmap as it was. resize
// keeps old bytes, which callers must overwrite.
void TImageBitmap::AllocateForOverwrite(int width, int height, TPixelFormat format) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative bitmap size");
  width_ = width;
  height_ = height;
  format_ = format;
  rowBytes_ = RowBytesFor(width, format);
  pixels_.resize(rowBytes_ * static_cast<size_t>(height));
  alpha_.clear();
}

void TImageBitmap::Allocate(int width, int height, TPixelFormat format) {
  AllocateForOverwrite(width, height, format);
  std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
}

void TImageBitmap::CreateAlpha(uint8_t value) {
  alpha_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), value);
}

TBgr TImageBitmap::PixelColor(int x, int y) const {
  const uint8_t* row = Row(y);
  switch (format_) {
    case pf1g: {
      // Bit 7 - (x & 7) of byte x >> 3; for x = 9 that is bit 6 of byte 1.
      const bool white = (row[x >> 3] >> (7 - (x & 7))) & 1;
      const uint8_t v = white ? 255 : 0;
      return {v, v, v};
    }
    case pf8p:
      return palette_[row[x]];
    case pf24RGB:
      return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
  }
  return {};
}

void TImageBitmap::ConvertTo(TPixelFormat format, TImageBitmap& out) const {
  if (format == pf8p) throw std::invalid_argument("conversion to pf8p is not offered");
  // The result is built apart from the source and moved in last, so `out` may be the source
  // itself.
  TImageBitmap result(width_, height_, format);
  for (int y = 0; y < height_; ++y) {
    uint8_t* dst = result.Row(y);
    for (int x = 0; x < width_; ++x) {
      const TBgr c = PixelColor(x, y);
      if (format == pf24RGB) {
        dst[3 * x] = c.b;
        dst[3 * x + 1] = c.g;
        dst[3 * x + 2] = c.r;
      } else if (299 * c.r + 587 * c.g + 114 * c.b >= 128000) {
        dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
  }
  result.palette_ = palette_;
  result.alpha_ = alpha_;
  out = std::move(result);
}

}  // namespace clipmint
