// Brings the decoder to the picture under the track-bar thumb. While the thumb is dragged, a
// scrub shows the nearest key frame at or before it at once; when it comes to rest, the exact
// picture (the first at or after its time, or the last picture of the video) is decoded from
// that key frame in short slices on the user-interface thread, so the window keeps answering
// however long the stretch between key frames is. The decoder is used by this thread only;
// whoever else wants it first calls Finish (or Cancel), so no slice runs under their feet.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

#include "video/video_decoder.h"

namespace clipmint {

class TThumbSeeker : public QObject {
  Q_OBJECT
 public:
  // Decoding stops for a turn of the event loop after this long.
  static constexpr int kSliceMs = 12;

  explicit TThumbSeeker(TVideoDecoder& decoder, QObject* parent = nullptr);

  // The key frame at or before `timeUs`, decoded now. False when nothing could be shown.
  bool Scrub(int64_t timeUs);
  // Starts the way to the exact picture at `timeUs` (replacing one under way); `arrived` comes
  // when the decoder stands on it.
  void SeekExact(int64_t timeUs);
  bool Seeking() const { return seeking_; }
  // Completes the seek under way at once, without `arrived`; false when none was under way.
  bool Finish();
  // Drops the seek under way; the decoder stands wherever it got to.
  void Cancel();

 signals:
  void arrived();

 private:
  // Decodes for at most `budgetMs` (negative: no limit); true once the seek is over.
  bool Advance(int budgetMs);
  TVideoDecoder& decoder_;
  QTimer slice_;
  int64_t target_ = 0;
  bool seeking_ = false;
};

}  // namespace clipmint
