/*
 * Seeks land the decoder on a key frame; SeekToPicture then reads forward until the decoder's
 * picture time reaches the target.
 */
#include "video/picture_seek.h"

namespace clipmint {

void PositionBefore(TVideoDecoder& decoder, int64_t timeUs) {
  decoder.SeekTo(kSeekDefault, timeUs);
  decoder.JumpToPreviousKeyFrame();
}

bool AdvanceTo(TVideoDecoder& decoder, int64_t timeUs) {
  // A picture without a time (NoTime) never counts as reached, so reading goes on past it.
  while (decoder.FrameTime() == NoTime || decoder.FrameTime() < timeUs)
    if (!decoder.ReadNextFrame()) return false;
  return true;
}

bool SeekToPicture(TVideoDecoder& decoder, int64_t timeUs) {
  PositionBefore(decoder, timeUs);
  return AdvanceTo(decoder, timeUs);
}

bool SeekKeyFrameAtOrBefore(TVideoDecoder& decoder, int64_t timeUs) {
  return decoder.SeekTo(kSeekBackward, timeUs) || decoder.SeekTo(kSeekDefault, timeUs) ||
         decoder.SeekTo(kSeekAny, timeUs);
}

}  // namespace clipmint
