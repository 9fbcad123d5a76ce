// What an export would write, found without writing it: the frame count and size follow from
// the clip and the parameters, the bytes from encoding a sample of the clip with the export's own
// frame writer. Short clips are encoded whole (the exact size); longer ones in a few short runs
// of consecutive kept pictures spread over the clip, each run starting at a key frame so that
// no exact seek is needed, and the bytes per frame are scaled up to the clip's frame count.
// Runs on any thread with a decoder of its own; the cancel test is asked between pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "export/export_host.h"
#include "video/video_decoder.h"

namespace clipmint {

struct TGifEstimate {
  int64_t Bytes = 0;
  int32_t Frames = 0;  // images in the file, a held final frame included
  int32_t Width = 0;   // logical screen
  int32_t Height = 0;
  int64_t DurationCs = 0;  // one pass of the animation; a held final frame adds nothing
  bool Exact = false;      // the whole clip was encoded
};

// The pictures of one clip, as far as the stream tells without decoding it all.
struct TEstimateClip {
  int64_t ClipStart = 0;  // picture times, µs
  int64_t ClipEnd = 0;    // the last picture's time (or the video's duration for "to the end")
  int64_t FrameDurationUs = 40000;
  bool EndIsDuration = false;  // ClipEnd is the video's duration: the clip runs to its end
};

// Picture count of a clip from its span and the frame duration (at least 1).
int64_t ClipPictureCount(const TEstimateClip& clip);

using TCancelTest = std::function<bool()>;

// Estimates the export of `clip` with `params` (FileName unused) from `decoder`, which must have
// the video open and may be moved anywhere. nullopt when cancelled, when no picture could be
// decoded, or when the sample could not be written (temporary folder full or missing).
std::optional<TGifEstimate> EstimateGifSize(TVideoDecoder& decoder, const TEstimateClip& clip,
                                            const TExportParams& params,
                                            const TCancelTest& cancelled = {});

}  // namespace clipmint
