// The clip marks for a range of times, as Set Start and Set End would set them: the time of the
// first picture at or after the start and of the last picture at or before the end. Used by
// clipmint-cli, so that its output equals the window's for the same marks.
#pragma once

#include <cstdint>
#include <optional>

#include "video/video_decoder.h"

namespace clipmint {

struct TClipMarks {
  int64_t ClipStart = 0;
  int64_t ClipEnd = 0;
};

// The time of the first picture at or after `startUs` (nullopt: the first picture of the video);
// nullopt when there is none. Decodes about one key-frame interval.
std::optional<int64_t> FindClipStart(TVideoDecoder& decoder, std::optional<int64_t> startUs);

// startUs / endUs: nullopt for the first / the last picture of the video. durationUs: the file's
// duration when known (> 0), used to find the last picture without decoding the whole video.
// nullopt when no picture lies in the range. Moves the decoder; decodes about one key-frame
// interval at each end (the whole range when the decoder cannot seek).
std::optional<TClipMarks> FindClipMarks(TVideoDecoder& decoder, std::optional<int64_t> startUs,
                                        std::optional<int64_t> endUs, int64_t durationUs);

}  // namespace clipmint
