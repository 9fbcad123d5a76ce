// One export: the decoder is positioned on the clip, every KeepEvery-th picture is copied into
// the off-screen holder, brought to the output size and written as one more GIF frame.
// The surroundings (progress, Cancel, events, the preview) are reached through TExportHost,
// so the window and clipmint-cli run the very same loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "export/export_host.h"
#include "gif/image_bitmap.h"
#include "gif/image_io.h"
#include "video/video_decoder.h"

namespace clipmint {

// How frames after the first reach the file. Both give the same bytes and leave a complete
// GIF after every frame; the insertion route rewrites the whole file per frame (quadratic in the
// clip's length) and is kept as the reference the linear route is checked against.
enum class TGifWriteRoute { Linear, Insertion };

// The off-screen holder of the frame being written: its picture, the white fill colour used by
// the Fit padding, and the TImageIO whose parameter record lives as long as the holder.
class TExportView {
 public:
  TExportView();
  ~TExportView();
  TExportView(const TExportView&) = delete;
  TExportView& operator=(const TExportView&) = delete;

  TImageBitmap Image;
  TBgr BackgroundColor{255, 255, 255};
  TImageIO IO;
  TGifWriteRoute Route = TGifWriteRoute::Linear;
  // ExportGif writes on a thread of its own while the caller decodes the next pictures; with
  // OneThread it writes on the caller's thread, the reference the two threads are checked against.
  bool OneThread = false;
  // The most decoded pictures alive at once during the last ExportGif (TPictureHandoff).
  int32_t PeakPictures = 0;

  // Starts a new file on the next frame 0 (drops what the linear route knows of the old one).
  void ResetWriter();

 private:
  friend void WriteGifFrame(TExportView&, const TExportParams&, int32_t, const TFrameBitmap&,
                            int32_t);
  struct TWriterState;
  std::unique_ptr<TWriterState> writer_;
};

// Copies a BGRA picture into `image` as pf24RGB: colour bytes kept, the fourth byte dropped,
// no alpha plane.
void CopyFrameToImage(const TFrameBitmap& bitmap, TImageBitmap& image);

// Brings the holder's picture to width x height by the rule (rrNone: the displayed size).
// A picture of non-square pixels passes its displayed size (else 0, 0: the picture's own):
// every size is worked out on it, and the stored pixels are resampled to the result in one step.
void ResizeExportFrame(TExportView& view, int32_t width, int32_t height, TResizeRule rule,
                       int32_t displayWidth = 0, int32_t displayHeight = 0);

// The same rules with another resampler, which gets the final size (both sides positive);
// `background` fills the Fit padding.
using TResampler = std::function<void(TImageBitmap& image, int32_t width, int32_t height)>;
void ResizeExportFrame(TImageBitmap& image, TBgr background, int32_t width, int32_t height,
                       TResizeRule rule, int32_t displayWidth, int32_t displayHeight,
                       const TResampler& resample);

// Writes `bitmap` as GIF frame `index` of params.FileName: index 0 starts a new file, a later
// index goes in at that position (the frame count for a new picture; the last kept picture's
// index again for the held final frame of a non-looping clip). `delay`: 1/100 s, the low 16 bits
// reach the file (kHeldFrameDelay, -1, gives 65535).
// File-layer errors (std::runtime_error / std::system_error) and std::bad_alloc propagate.
void WriteGifFrame(TExportView& view, const TExportParams& params, int32_t index,
                   const TFrameBitmap& bitmap, int32_t delay);

// Runs one export of the clip [clipStart, clipEnd] (picture times, µs) from `decoder`, which must
// have a video open. `frameBitmap` is the buffer pictures are rendered into (afterwards it holds
// one of them). Returns the number of frames written with a new picture (0: the clip held none,
// and no file was created or changed).
// The decoder and the host are used on the calling thread alone; the frames are resampled,
// quantized, coded and written on a second thread, a few pictures behind (see OneThread).
// The host's EndExport and the preview update run on every way out; file-layer and memory
// errors propagate after them.
int32_t ExportGif(TVideoDecoder& decoder, TExportHost& host, TExportView& view,
                  TFrameBitmap& frameBitmap, int64_t clipStart, int64_t clipEnd,
                  const TExportParams& params);

// The pass loop of ExportGif without the GIF writing: each picture to write goes to `sink` with
// its presentation time (µs), its frame index and the Last flag. The sink may swap the pixels out
// of `bitmap` (the next picture is rendered into whatever it leaves); a repeated index is the
// last kept picture again, and then `bitmap` holds what the sink left. BeginExport/EndExport and
// the clean-up are the caller's.
using TGifFrameSink =
    std::function<void(int32_t index, TFrameBitmap& bitmap, bool last, int64_t timeUs)>;
int32_t RunExportLoop(TVideoDecoder& decoder, TExportHost& host, TFrameBitmap& frameBitmap,
                      int64_t clipStart, int64_t clipEnd, int32_t keepEvery, bool loop,
                      const TGifFrameSink& sink);

// Scales progress into the host's signed 32-bit range: returns {done, total}, both >= 0 and
// done <= total, in proportion to the microsecond values (which may exceed 2^31 - 1).
struct TProgressParts {
  int32_t Done = 0;
  int32_t Total = 0;
};
TProgressParts ScaleProgress(int64_t doneUs, int64_t totalUs);

// The percentage a progress bar shows for done of total: rounded half to even, 0..100, 0 while
// total is 0. The window and the command line show the same number.
int ProgressPercent(int32_t partsComplete, int32_t totalParts);

}  // namespace clipmint
