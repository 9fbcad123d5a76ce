// One export: the decoder is positioned on the clip, and every picture the GIF's time line keeps
// goes through the frame road (the picture stages and the writer the settings choose) into one
// more frame.
// The surroundings (progress, Cancel, events, the preview) are reached through TExportHost,
// so the window and clipmint-cli run the very same loop.
#pragma once

#include <cstdint>
#include <functional>

#include "export/export_host.h"
#include "export/export_view.h"
#include "export/gif_time_line.h"
#include "video/video_decoder.h"

namespace clipmint {

// Runs one export of the clip [clipStart, clipEnd] (picture times, µs) from `decoder`, which must
// have a video open. `frameBitmap` is the buffer pictures are rendered into (afterwards it holds
// one of them). Every picture goes through the frame road the settings choose (frame_road.h).
// Returns the number of frames written with a new picture (0: the clip held none,
// and no file was created or changed).
// The decoder and the host are used on the calling thread alone; the frames are resampled,
// quantized, coded and written on a second thread, a few pictures behind (see OneThread).
// The host's EndExport and the preview update run on every way out; file-layer and memory
// errors propagate after them.
int32_t ExportGif(TVideoDecoder& decoder, TExportHost& host, TExportView& view,
                  TFrameBitmap& frameBitmap, int64_t clipStart, int64_t clipEnd,
                  const TExportParams& params);

// The pass loop of ExportGif without the GIF writing: each picture `timeLine` writes goes to
// `sink` with its frame index and the delay of the frame before it (0 for the first). The sink
// may swap the pixels out of `bitmap` (the next picture is rendered into whatever it leaves).
// `timeLine` has then counted the clip's pictures up to where the pass stopped: it tells the
// last written frame's delay and the held final frame. BeginExport/EndExport and the clean-up
// are the caller's.
using TGifFrameSink = std::function<void(int32_t index, TFrameBitmap& bitmap, int32_t delayBefore)>;
struct TExportPass {
  int32_t Written = 0;  // frames with a new picture
  bool Ended = false;   // the clip's last picture was reached (not cancelled before it)
};
TExportPass RunExportLoop(TVideoDecoder& decoder, TExportHost& host, TFrameBitmap& frameBitmap,
                          int64_t clipStart, int64_t clipEnd, TGifTimeLine& timeLine,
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
