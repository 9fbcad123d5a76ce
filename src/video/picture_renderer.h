// TPictureRenderer: a decoded picture as players show it, in BGRA. It converts with the
// picture's own colour matrix and range, turns and mirrors by the stream's display matrix and
// gives the displayed size for non-square pixels. Internal to src/video: it works on FFmpeg's
// pictures; the rules themselves are picture_geometry's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/ff_library.h"
#include "video/picture_geometry.h"
#include "video/video_decoder.h"

namespace clipmint {

class TPictureRenderer {
 public:
  // `api` must outlive the renderer.
  explicit TPictureRenderer(const ff::TAvApi& api) : api_(api) {}

  // Reads how the stream's pictures are shown (its display matrix and sample aspect ratio),
  // which stays fixed for the file.
  void ReadGeometry(const AVStream& stream);
  // Forgets the file's geometry and the converter, for the next file.
  void Reset();

  TOrientation Orientation() const { return orientation_; }
  AVRational Aspect() const { return aspect_; }
  // Stored size to displayed size: the aspect widens, then the turn may swap the sides.
  void DisplaySize(int w, int h, int& displayW, int& displayH) const;

  // Renders `picture` into `bitmap`, turned, with its displayed size. False when it cannot be
  // converted; the bitmap is then black at the turned size, or empty when that cannot be had.
  bool Render(const AVFrame& picture, TFrameBitmap& bitmap);

 private:
  // What the converter was set up for.
  struct TConverterKey {
    int width = 0, height = 0, format = -1, colorspace = -1, fullRange = -1;
    friend bool operator==(const TConverterKey&, const TConverterKey&) = default;
  };

  // The converter for pictures like `picture`, made again only when they change; null when
  // libswscale refuses them.
  SwsContext* Converter(const AVFrame& picture);

  // Room after a picture converted apart for the blocks swscale stores past a row's end.
  static constexpr size_t kConverterSpill = 256;

  const ff::TAvApi& api_;
  TOrientation orientation_;
  AVRational aspect_{1, 1};
  ff::TAvPtr<SwsContext> converter_;
  TConverterKey converterKey_;
  std::vector<uint8_t> converted_;  // a picture converted apart from the bitmap, with spare room
};

}  // namespace clipmint
