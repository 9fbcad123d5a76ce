#include "export/export_driver.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "export/frame_road.h"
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
    auto write = [&](int32_t index, const TFrameBitmap& bitmap, int32_t delay) {
      road.WriteFrame(index, bitmap, delay);
      ++framesInFile;
    };
    const TVideoStreamInfo info = decoder.QueryVideoInfo();
    // The pass loop asks it which pictures are kept, the writing side for their delays.
    TGifTimeLine delays(params.SpeedPercent, params.KeepEvery, info.FrameRateNum, info.FrameRateDen,
                        !road.HoldsLastFrame());
    // A frame's delay runs to the next written picture's place, so each kept picture waits here
    // until the next one arrives (or the export ends) and the file is complete after every write.
    std::unique_ptr<TFrameBitmap> pending;
    int32_t pendingIndex = -1;
    auto flush = [&](int32_t delay) {
      if (pendingIndex < 0) return;
      write(std::exchange(pendingIndex, -1), *pending, delay);
    };
    TPictureHandoff handoff(
        [&](TPictureHandoff::TItem& item) {
          switch (item.Kind) {
            case TPictureHandoff::TItem::Again:
              // The held final frame goes in front of the picture's first copy, which stays the
              // file's last frame and keeps the last-frame delay.
              flush(delays.LastDelay());
              if (pending) write(item.Index, *pending, kHeldFrameDelay);
              return;
            case TPictureHandoff::TItem::End:
              // Ended or cancelled: the picture still waiting is the file's last frame.
              flush(delays.LastDelay());
              return;
            case TPictureHandoff::TItem::Picture:
              break;
          }
          if (const std::optional<int32_t> delay = delays.Next(item.Time)) flush(*delay);
          if (item.Last) {
            write(item.Index, *item.Bitmap, delays.FinalDelay());
          } else {
            std::swap(pending, item.Bitmap);
            pendingIndex = item.Index;
          }
        },
        !view.OneThread);
    int32_t reported = 0;
    auto report = [&] {
      for (const int32_t n = framesInFile; reported < n;) host.FramesWritten(++reported);
    };
    written = RunExportLoop(decoder, host, frameBitmap, clipStart, clipEnd, delays,
                            [&](int32_t index, TFrameBitmap& bitmap, bool last, int64_t time) {
                              handoff.Send(index, bitmap, last, time);
                              report();
                            });
    handoff.Finish();
    if (framesInFile > 0) road.Finish();
    report();
    view.PeakPictures = handoff.PeakPictures();
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  return written;
}

}  // namespace clipmint
