// What an export would write, found without writing it: the frame count and size follow from
// the clip and the parameters, the bytes from encoding a sample of the clip with the export's own
// frame writer. Short clips are encoded whole (the exact size); longer ones in a few short runs
// of consecutive kept pictures spread over the clip, each run starting at a key frame so that
// no exact seek is needed, and the bytes per frame are scaled up to the clip's frame count.
// Runs on any thread with a decoder of its own; the cancel test is asked between pictures, on
// that thread only. A second decoder on the same video lets the runs be decoded on two threads,
// and the sample's pictures can be kept for the next estimate whose pictures come out the same.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

  friend bool operator==(const TEstimateClip&, const TEstimateClip&) = default;
};

// Picture count of a clip from its span and the frame duration (at least 1).
int64_t ClipPictureCount(const TEstimateClip& clip);

using TCancelTest = std::function<bool()>;

// The sample's pictures as they leave the picture stages, kept for the next estimate of the same
// video and clip whose pictures come out the same: a change of the colours, the loop, the lossy
// level, the direction or an encoder's setting encodes them again without decoding anything.
// Kept only while they are small (kEstimateSamplesBudget). The clip's picture times are kept too,
// for any estimate of the same clip. Its owner clears it when the video changes; the clip and the
// choices are checked by the estimate itself.
class TEstimateSamples {
 public:
  TEstimateSamples();
  ~TEstimateSamples();
  TEstimateSamples(const TEstimateSamples&) = delete;
  TEstimateSamples& operator=(const TEstimateSamples&) = delete;
  void Clear();

  struct TData;
  TData& Data() { return *data_; }

 private:
  std::unique_ptr<TData> data_;
};

// The most memory the kept sample pictures may take.
inline constexpr int64_t kEstimateSamplesBudget = int64_t{48} << 20;

// Whether a second decoder is worth opening for the estimate of this video: up to 4K; beyond,
// its reference pictures cost more memory than its speed is worth.
inline bool EstimateHelperPays(const TVideoStreamInfo& video) {
  return int64_t{video.FrameWidth} * video.FrameHeight <= int64_t{3840} * 2160;
}

// What speeds up an estimate; either may be null.
struct TEstimateAids {
  // A second decoder with the same video open: half of the runs are decoded on a thread of its
  // own. It may be moved anywhere.
  TVideoDecoder* Helper = nullptr;
  TEstimateSamples* Samples = nullptr;
};

// Estimates the export of `clip` with `params` (FileName unused) from `decoder`, which must have
// the video open and may be moved anywhere. nullopt when cancelled, when no picture could be
// decoded, or when the sample could not be written (temporary folder full or missing).
std::optional<TGifEstimate> EstimateGifSize(TVideoDecoder& decoder, const TEstimateClip& clip,
                                            const TExportParams& params,
                                            const TCancelTest& cancelled = {},
                                            const TEstimateAids& aids = {});

}  // namespace clipmint
