#include "export/caption_stage.h"

#include <stdexcept>

namespace clipmint {

void LayCaption(const TCaptionPicture& caption, TImageBitmap& image) {
  if (image.PixelFormat() != pf24RGB || image.Width() != caption.Width ||
      image.Height() != caption.Height)
    throw std::runtime_error("The caption does not fit the picture");
  const size_t row = static_cast<size_t>(caption.Width) * 3;
  for (int32_t y = 0; y < caption.Height; ++y) {
    const uint8_t* black = caption.OnBlack.data() + row * static_cast<size_t>(y);
    const uint8_t* white = caption.OnWhite.data() + row * static_cast<size_t>(y);
    uint8_t* out = image.Row(y);
    uint8_t* alpha = image.HasAlpha() ? image.AlphaRow(y) : nullptr;
    for (size_t i = 0; i < row; ++i) {
      const int b = black[i];
      const int see = white[i] - b;  // how much of the picture shows through, of 255
      if (see == 255) continue;
      out[i] = static_cast<uint8_t>(b + (see * out[i] + 127) / 255);
      if (alpha) alpha[i / 3] = 255;
    }
  }
}

TCaptionStage::TCaptionStage(const TExportParams& params)
    : style_{params.CaptionText, params.CaptionTop, params.CaptionSizePercent,
             params.CaptionColor} {}

void TCaptionStage::Draw(TImageBitmap& image) {
  if (image.Empty()) return;
  if (drawn_.Width != image.Width() || drawn_.Height != image.Height())
    drawn_ = renderer_.Render(style_, image.Width(), image.Height());
  LayCaption(drawn_, image);
}

}  // namespace clipmint
