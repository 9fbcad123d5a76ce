/*
 * Brings the decoder to a target time. Scrub stops at the key frame, while SeekExact decodes
 * forward from it until the frame time reaches the target or the video ends. SeekExact runs the
 * first slice inline and the rest on a zero-interval timer.
 */
#include "app/thumb_seeker.h"

#include <QElapsedTimer>

#include "video/picture_seek.h"

namespace clipmint {

TThumbSeeker::TThumbSeeker(TVideoDecoder& decoder, QObject* parent)
    : QObject(parent), decoder_(decoder) {
  slice_.setInterval(0);
  connect(&slice_, &QTimer::timeout, this, [this] {
    if (Advance(kSliceMs)) {
      slice_.stop();
      emit arrived();
    }
  });
}

bool TThumbSeeker::Scrub(int64_t timeUs) {
  Cancel();
  return SeekKeyFrameAtOrBefore(decoder_, timeUs) && decoder_.ReadNextFrame();
}

void TThumbSeeker::SeekExact(int64_t timeUs) {
  Cancel();
  target_ = timeUs;
  if (!SeekKeyFrameAtOrBefore(decoder_, timeUs) || !decoder_.ReadNextFrame()) return;
  seeking_ = true;
  if (Advance(kSliceMs)) {
    seeking_ = false;
    emit arrived();
    return;
  }
  slice_.start();
}

bool TThumbSeeker::Advance(int budgetMs) {
  QElapsedTimer clock;
  clock.start();
  while (decoder_.FrameTime() < target_) {
    // The end of the video: the decoder keeps its last picture, which is the one to show.
    if (!decoder_.ReadNextFrame()) break;
    // Checked only after a frame was read and only while still short of the target, so a slice
    // that has just reached it ends the seek even when over budget.
    if (budgetMs >= 0 && clock.elapsed() >= budgetMs && decoder_.FrameTime() < target_)
      return false;
  }
  seeking_ = false;
  return true;
}

bool TThumbSeeker::Finish() {
  if (!seeking_) return false;
  slice_.stop();
  Advance(-1);
  return true;
}

void TThumbSeeker::Cancel() {
  slice_.stop();
  seeking_ = false;
}

}  // namespace clipmint
