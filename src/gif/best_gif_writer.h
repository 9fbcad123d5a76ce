// TBestGifWriter: the GIF writer of the best-quality export. Palettes come from libimagequant
// (dithered, at most 2^colorBits entries), or the frame's own colours exactly where they fit; a
// later frame stores only what changed: pixels whose source stays within reach of the source
// they were last drawn from become
// transparent, the frame is cropped to the rectangle of the rest and keeps the previous frame
// below it (disposal 1). A frame whose colours the first frame's palette (the global colour
// table) serves about as well as a palette of its own uses it and spares its local table.
// Of the changed pixels, those whose new colour would be no truer than what the frames before
// already show stay transparent too, so that noise and dithering cost neither bytes nor shimmer.
// Image data goes through our LZW coder, lossy when asked. The file is a complete GIF after every
// frame. A frame goes in three steps: Plan (what changed) in frame order, Code (the palette and
// the mapping: the cost) on any thread, several frames at once, and WritePlanned in frame order
// again, which keeps what is shown as truly and codes the rest.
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

  // A frame on its way from Plan to WritePlanned.
  struct TFrame;
  // What changed in `picture` since the frames planned before it (WriteFrame's rules for the
  // arguments; the first frame is coded here). Throws std::invalid_argument as WriteFrame does.
  std::shared_ptr<TFrame> Plan(const TImageBitmap& picture, int colorBits, int32_t index);
  // The palette and mapping of a planned frame; safe on any thread, for several frames at once,
  // while the writer plans and writes others.
  static void Code(TFrame& frame);
  // Writes a planned frame (coded here if it is not yet) as frame `index` of `fileName`, which
  // WriteFrame's rules give. The held final frame's `frame` is the last frame's again.
  void WritePlanned(const std::string& fileName, TFrame& frame, int32_t delay, int32_t index);

  // The lossy level (0..100) of the frames planned from now on: 0, at first, is the truest; a
  // higher level gives up truth for bytes, through a larger drift of unchanged pixels, the lossy
  // LZW coder (TGifLossy) and, near the top, palettes of fewer colours.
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
  struct TGlobal;
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace clipmint
