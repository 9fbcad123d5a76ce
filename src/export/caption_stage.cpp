/*
 * Lays a caption over pictures using two renderings of it, one over black and one over white.
 * Their difference per channel is how much picture shows through, and the black rendering is what
 * the caption adds. TCaptionStage renders once per size and reuses the result.
 */
#include "export/caption_stage.h"

#include <stdexcept>

namespace clipmint {

void LayCaption(const TCaptionPicture& caption, uint8_t* pixels, size_t rowBytes, int pixelBytes) {
  const size_t row = static_cast<size_t>(caption.Width) * 3;
  for (int32_t y = 0; y < caption.Height; ++y) {
    const uint8_t* black = caption.OnBlack.data() + row * static_cast<size_t>(y);
    const uint8_t* white = caption.OnWhite.data() + row * static_cast<size_t>(y);
    uint8_t* out = pixels + rowBytes * static_cast<size_t>(y);
    for (int32_t x = 0; x < caption.Width; ++x, black += 3, white += 3, out += pixelBytes)
      for (int ch = 0; ch < 3; ++ch) {
        const int see = white[ch] - black[ch];  // how much of the picture shows through, of 255
        // A channel with see 255 is left as it is. For example, black 40, white 168 and out 200
        // give 40 + (128*200+127)/255 = 140, where the +127 rounds to nearest.
        if (see != 255) out[ch] = static_cast<uint8_t>(black[ch] + (see * out[ch] + 127) / 255);
      }
  }
}

TCaptionStage::TCaptionStage(const TCaptionStyle& style) : style_(style) {}

void TCaptionStage::Draw(uint8_t* pixels, size_t rowBytes, int pixelBytes, int32_t width,
                         int32_t height) {
  if (width <= 0 || height <= 0) return;
  if (drawn_.Width != width || drawn_.Height != height)
    drawn_ = renderer_.Render(style_, width, height);
  LayCaption(drawn_, pixels, rowBytes, pixelBytes);
}

void TCaptionStage::Draw(TImageBitmap& image) {
  if (image.Empty()) return;
  if (image.PixelFormat() != pf24RGB)
    throw std::runtime_error("The caption is drawn on RGB pictures only");
  Draw(image.Bits(), image.RowBytes(), 3, image.Width(), image.Height());
  if (!image.HasAlpha()) return;
  const size_t row = static_cast<size_t>(drawn_.Width) * 3;
  for (int32_t y = 0; y < drawn_.Height; ++y) {
    const uint8_t* black = drawn_.OnBlack.data() + row * static_cast<size_t>(y);
    const uint8_t* white = drawn_.OnWhite.data() + row * static_cast<size_t>(y);
    uint8_t* alpha = image.AlphaRow(y);
    // A pixel turns opaque when any of its three channels hides some of the picture; i/3 maps the
    // byte to its pixel.
    for (size_t i = 0; i < row; ++i)
      if (white[i] - black[i] != 255) alpha[i / 3] = 255;
  }
}

}  // namespace clipmint
