// Captions drawn by libass through libavfilter's subtitle renderer (the `ass` filter): libass
// shapes the text with HarfBuzz and FriBidi and finds, through fontconfig, a font for every
// character (CJK included) when the first one lacks it; libavfilter's plain text drawing in
// this FFmpeg does neither. libavfilter is opened at run time like the decoder's libraries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace clipmint {

struct TCaptionStyle {
  std::string Text;  // UTF-8; lines apart by '\n'
  bool Top = false;
  int32_t SizePercent = 10;   // the line height as a share of the picture's height
  uint32_t Color = 0xFFFFFF;  // 0xRRGGBB; the outline takes the opposite brightness
  friend bool operator==(const TCaptionStyle&, const TCaptionStyle&) = default;
};

// The caption drawn once over black and once over white, as rows of Width x 3 bytes (B, G, R).
// Over a background b a pixel shows OnBlack + (OnWhite - OnBlack) x b / 255 in each channel:
// where the caption covers the picture the two agree and the pixel is the caption's own.
struct TCaptionPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> OnBlack;
  std::vector<uint8_t> OnWhite;
};

class TCaptionRenderer {
 public:
  // Loads the libraries from `folder` first (may be empty), then from the system's path when
  // `useSystemPath`. Throws std::runtime_error naming what is missing: the libraries, or the
  // subtitle renderer in them (an FFmpeg built without libass).
  explicit TCaptionRenderer(const std::string& folder = {}, bool useSystemPath = true);
  ~TCaptionRenderer();
  TCaptionRenderer(const TCaptionRenderer&) = delete;
  TCaptionRenderer& operator=(const TCaptionRenderer&) = delete;

  // The caption of `style` on a width x height picture (both positive). Throws
  // std::runtime_error when libavfilter refuses it.
  TCaptionPicture Render(const TCaptionStyle& style, int32_t width, int32_t height);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace clipmint
