// Seeking to a picture, for everyone who moves the decoder: the export, the clip marks, play, the
// size estimate and the window's thumb. A seek lands on a key frame; reading forward from there
// reaches the picture wanted.
#pragma once

#include <cstdint>

#include "video/video_decoder.h"

namespace clipmint {

// Stands on the key frame before `timeUs` (the first picture when there is none), from where
// every picture from `timeUs` on decodes whole: the export, the clip marks and play start there.
void PositionBefore(TVideoDecoder& decoder, int64_t timeUs);

// Moves forward to the first picture at or after `timeUs`; false at the end of the video.
bool AdvanceTo(TVideoDecoder& decoder, int64_t timeUs);

// Stands on the first picture at or after `timeUs` (both of the above); false when there is none.
bool SeekToPicture(TVideoDecoder& decoder, int64_t timeUs);

// Stands on the key frame at or before `timeUs`, the cheapest place to show a picture near it
// from: the seek goes backward, then, for containers whose index cannot seek backward, to the
// nearest key frame and to any picture. False when every seek fails.
bool SeekKeyFrameAtOrBefore(TVideoDecoder& decoder, int64_t timeUs);

}  // namespace clipmint
