// TBestGifWriter: the GIF writer of the best-quality export. Palettes come from libimagequant
// (dithered, at most 2^colorBits entries); a later frame stores only what changed since the
// picture a decoder shows at that point: pixels still within reach of what is shown become
// transparent, the frame is cropped to the rectangle of the rest and keeps the previous frame
// below it (disposal 1). A frame whose colours the first frame's palette (the global colour
// table) serves about as well as a palette of its own uses it and spares its local table.
// Image data goes through our LZW coder, lossy when asked. The file is a complete GIF after every
// frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gif/image_bitmap.h"

namespace clipmint {

class TBestGifWriter {
 public:
  TBestGifWriter();
  ~TBestGifWriter();
  TBestGifWriter(const TBestGifWriter&) = delete;
  TBestGifWriter& operator=(const TBestGifWriter&) = delete;

  // Writes `picture` (pf24RGB; alpha below 128 marks transparent pixels) as frame `index` of
  // `fileName`, with at most 2^colorBits colours (1..8) and `delay` in 1/100 s (the low 16 bits
  // reach the file: -1 gives 65535).
  // - index 0 makes a new file, replacing any file of that name;
  // - index = FrameCount() appends the picture;
  // - index = FrameCount() - 1 is the export's held final frame, the last picture once more:
  //   it goes in front of the last frame with `delay`, which then shows the unchanged picture
  //   for the delay it had.
  // Any other index, and a later frame of another size, throw std::invalid_argument. Failures of
  // the file layer throw std::system_error naming the file; after one, only index 0 goes on.
  void WriteFrame(const std::string& fileName, const TImageBitmap& picture, int colorBits,
                  int32_t delay, int32_t index);

  // The lossy LZW level of the frames written from now on (0, exact, at first; see TGifLossy).
  // What a decoder shows with it is what the next frames are compared with.
  void SetLossy(int level);

  // Makes the last frame of `fileName`, the file being written, last `delay` (1/100 s, low 16
  // bits) in place of its own: a picture that repeats it needs no frame. False when no frame of
  // that file is written.
  bool SetLastDelay(const std::string& fileName, int32_t delay);

  // Frames in the file written last (0 before the first frame or after a failure).
  int32_t FrameCount() const;
  // Whether the frame written last used the global colour table (tests and benchmarks).
  bool LastFrameUsedGlobalPalette() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace clipmint
