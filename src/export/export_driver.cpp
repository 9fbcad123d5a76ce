#include "export/export_driver.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "export/export_limits.h"
#include "export/frame_direction.h"
#include "export/frame_road.h"
#include "export/frames_ahead.h"
#include "export/gif_time_line.h"
#include "export/picture_handoff.h"

namespace clipmint {

int32_t ExportGif(TVideoDecoder& decoder, TExportHost& host, TExportView& view,
                  TFrameBitmap& frameBitmap, int64_t clipStart, int64_t clipEnd,
                  const TExportParams& params) {
  auto cleanUp = [&] {
    host.ShowProgressBox(false);
    host.ProcessPendingEvents();
    host.ShowCurrentFrame();
    host.EndExport();
  };

  host.BeginExport();
  int32_t written = 0;
  try {
    TFrameRoad road(params, view);
    // Counted on the writing side, reported to the host on the caller's.
    std::atomic<int32_t> framesInFile = 0;
    const TVideoStreamInfo info = decoder.QueryVideoInfo();
    // The pass loop decides which pictures are written and their delays; the writing side
    // only applies them.
    TGifTimeLine timeLine(
        params.SpeedPercent, params.KeepEvery, info.FrameRateNum, info.FrameRateDen,
        ForwardLineLoops(params.Direction, road.HoldsLastFrame()), road.Writer().KeepsExactTimes());
    // A frame's delay runs to the next written picture's place, so each frame waits until the
    // next picture arrives (or the export ends) and the file is complete after every write;
    // meanwhile the frames to come are prepared on the other cores.
    TFramesAhead ahead(road, view.OneThread ? 0 : FramesAhead(params, road.PreparesAhead()));
    // Backward and back and forth: the frames at the GIF's size and their forward delays, held
    // until the last one is in (frame_direction.h).
    std::vector<TImageBitmap> held;
    std::vector<int32_t> heldDelays;
    std::vector<int64_t> heldTimes;
    auto writeDirected = [&](TPictureHandoff::TItem& item) {
      if (!held.empty()) heldDelays.push_back(item.Delay);
      if (item.Kind == TPictureHandoff::TItem::Picture) {
        road.Shape(*item.Bitmap);
        held.push_back(view.Image);
        heldTimes.push_back(item.Bitmap->Time);
        return;
      }
      // Ended or cancelled: the frames so far, in the direction's order.
      const std::vector<TDirectedFrame> frames =
          DirectedFrames(heldDelays, params.Direction, !road.HoldsLastFrame());
      const std::vector<int64_t> times = DirectedTimes(heldTimes, frames);
      for (size_t i = 0; i < frames.size(); ++i) {
        // The writer may change the frame, and a picture may be shown twice.
        TImageBitmap frame = held[frames[i].Position];
        if (road.WriteShaped(static_cast<int32_t>(i), frame, frames[i].Delay, times[i]))
          ++framesInFile;
      }
    };
    TPictureHandoff handoff(
        [&](TPictureHandoff::TItem& item) {
          if (params.Direction != TDirection::Forward) return writeDirected(item);
          if (item.Kind == TPictureHandoff::TItem::End)
            framesInFile += ahead.Finish(item.Delay, item.HoldAgain);
          else
            framesInFile += ahead.Add(item.Index, *item.Bitmap, item.Delay);
        },
        !view.OneThread);
    int32_t reported = 0;
    const bool atEnd = road.Writer().WritesAtEnd();
    auto report = [&] {
      const int32_t before = reported;
      for (const int32_t n = framesInFile; reported < n;) host.FramesWritten(++reported);
      if (reported > before && !atEnd) host.FileComplete();
    };
    const TExportPass pass =
        RunExportLoop(decoder, host, frameBitmap, clipStart, clipEnd, timeLine,
                      [&](int32_t index, TFrameBitmap& bitmap, int32_t delayBefore) {
                        handoff.Send(index, bitmap, delayBefore);
                        report();
                      });
    written = pass.Written;
    // Ended or cancelled: the picture still waiting is the file's last frame; only a clip
    // that ended is held.
    if (pass.Ended)
      handoff.Finish(timeLine.FinalDelay(), timeLine.HoldsAgain());
    else
      handoff.Finish(timeLine.ClosingDelay(), false);
    if (framesInFile > 0) road.Finish();
    report();
    if (framesInFile > 0 && atEnd) host.FileComplete();
    view.PeakPictures = handoff.PeakPictures();
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  return written;
}

}  // namespace clipmint
