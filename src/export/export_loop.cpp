// The pass loop of an export: which pictures are decoded, kept and handed on, and the progress.
#include <algorithm>
#include <limits>

#include "base/numeric.h"
#include "export/export_driver.h"
#include "video/picture_seek.h"

namespace clipmint {

TProgressParts ScaleProgress(int64_t doneUs, int64_t totalUs) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (totalUs <= 0) return {};
  doneUs = std::clamp<int64_t>(doneUs, 0, totalUs);
  if (totalUs > kMax) {
    const int64_t divisor = totalUs / kMax + 1;
    doneUs /= divisor;
    totalUs /= divisor;
  }
  return {static_cast<int32_t>(doneUs), static_cast<int32_t>(totalUs)};
}

int ProgressPercent(int32_t partsComplete, int32_t totalParts) {
  if (totalParts <= 0 || partsComplete <= 0) return 0;
  return std::min(RoundHalfEven<int>(100.0 * partsComplete / totalParts), 100);
}

TExportPass RunExportLoop(TVideoDecoder& decoder, TExportHost& host, TFrameBitmap& frameBitmap,
                          int64_t clipStart, int64_t clipEnd, TGifTimeLine& timeLine,
                          const TGifFrameSink& sink) {
  PositionBefore(decoder, clipStart);
  // Progress runs over the clip, from its start or, when the decoder stands on no picture or
  // the clip starts before the first one, from the first picture it delivers. The pictures
  // decoded on the way from the key frame count as 0 %, so the percentage and the pictures kept
  // so far tell the same story.
  auto progressStart = [clipStart](int64_t time) {
    return time == NoTime ? NoTime : std::max(time, clipStart);
  };
  int64_t startTime = progressStart(decoder.FrameTime());

  host.ShowProgressBox(true);
  host.SetProgress(
      0, startTime == NoTime ? 0 : ScaleProgress(0, SaturatingSub(clipEnd, startTime)).Total);
  host.PicturesKept(0);
  host.ProcessPendingEvents();

  TExportPass pass;
  for (;;) {
    if (host.CancelRequested()) break;
    const int64_t time = decoder.FrameTime();
    if (time > clipEnd) break;

    if (startTime == NoTime) startTime = progressStart(time);
    if (time != NoTime) {
      const TProgressParts p =
          ScaleProgress(SaturatingSub(time, startTime), SaturatingSub(clipEnd, startTime));
      host.SetProgress(p.Done, p.Total);
      host.PicturesKept(pass.Written);
    }
    host.ProcessPendingEvents();

    // Pictures before the clip (from the key frame on) are decoded but neither counted nor kept.
    const bool written = time >= clipStart && timeLine.Picture(time);
    if (written) {
      decoder.RenderFrameTo(frameBitmap);
      frameBitmap.Time = time;
    }

    const bool more = decoder.ReadNextFrame();
    if (!more || decoder.FrameTime() > clipEnd) pass.Ended = true;
    if (written) sink(pass.Written++, frameBitmap, timeLine.DelayBefore().value_or(0));
    if (pass.Ended) break;
  }
  return pass;
}

}  // namespace clipmint
