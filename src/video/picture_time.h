// A picture's time from its number when the stream cannot tell it: k frame lengths of the
// nominal rate, rounded once (half to even) so that the error never adds up. The decoder times
// the pictures of a stream without time stamps by it, and the size estimate the pictures of a
// clip it does not decode.
#pragma once

#include <cstdint>

#include "video/video_decoder.h"

namespace clipmint {

// Microseconds from the first picture to picture `k` (0: the first); 40,000 a picture when the
// stream states no usable rate.
int64_t PictureIndexTime(const TVideoStreamInfo& info, int64_t k);

}  // namespace clipmint
