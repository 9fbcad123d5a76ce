#include "export/export_driver.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "export/best_quality_export.h"
#include "export/frame_delays.h"
#include "export/image_ops.h"
#include "export/picture_handoff.h"
#include "gif/gif_export_writer.h"

namespace clipmint {

struct TExportView::TWriterState {
  TGifExportWriter writer;
};

TExportView::TExportView() : writer_(std::make_unique<TWriterState>()) { IO.AttachImage(&Image); }

TExportView::~TExportView() = default;

void TExportView::ResetWriter() { writer_->writer.Reset(); }

void CopyFrameToImage(const TFrameBitmap& bitmap, TImageBitmap& image) {
  CopyBgraToImage(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, image);
}

void ResizeExportFrame(TImageBitmap& image, TBgr background, int32_t width, int32_t height,
                       TResizeRule rule, int32_t displayWidth, int32_t displayHeight,
                       const TResampler& resample) {
  const int32_t shownW = displayWidth > 0 ? displayWidth : image.Width();
  const int32_t shownH = displayHeight > 0 ? displayHeight : image.Height();
  // Every size is worked out on the displayed picture; the stored pixels go there in one step.
  auto resampleTo = [&](int32_t w, int32_t h) {
    const TImageSize size = ResampledSize(shownW, shownH, w, h);
    resample(image, size.Width, size.Height);
  };
  if (rule == rrStretch) {
    resampleTo(width, height);
    return;
  }
  if (rule != rrFit && rule != rrCut) {
    resampleTo(shownW, shownH);
    return;
  }
  // A box without a side has no aspect to fit or cut against: the picture's own side stands in.
  if (width <= 0) width = shownW;
  if (height <= 0) height = shownH;
  if (width <= 0 || height <= 0) return;
  const double rw = static_cast<double>(shownW) / width;
  const double rh = static_cast<double>(shownH) / height;
  if (rule == rrFit) {
    if (rw > rh)
      resampleTo(width, -1);
    else
      resampleTo(-1, height);
    // The padding is white at alpha 0, which the GIF writer turns into transparent pixels.
    ResizeCanvas(image, width, height, kAlignCenter, kAlignCenter, 0, background);
  } else {
    if (rw > rh)
      resampleTo(-1, height);
    else
      resampleTo(width, -1);
    ResizeCanvas(image, width, height, kAlignCenter, kAlignCenter, 255, background);
  }
}

void ResizeExportFrame(TExportView& view, int32_t width, int32_t height, TResizeRule rule,
                       int32_t displayWidth, int32_t displayHeight) {
  ResizeExportFrame(
      view.Image, view.BackgroundColor, width, height, rule, displayWidth, displayHeight,
      [](TImageBitmap& image, int32_t w, int32_t h) { ResampleBitmap(image, w, h, rfFastLinear); });
}

void WriteGifFrame(TExportView& view, const TExportParams& params, int32_t index,
                   const TFrameBitmap& bitmap, int32_t delay) {
  TIOParams& io = view.IO.Params();
  io.ResetInfo();
  if (bitmap.Width > 0 && bitmap.Height > 0) {
    // Scaled straight from the BGRA bytes: the copy into the frame's own layout is the
    // resampler's first pass, not a pass of its own.
    ResizeExportFrame(
        view.Image, view.BackgroundColor, params.OutWidth, params.OutHeight, params.ResizeRule,
        bitmap.DisplayWidth > 0 ? bitmap.DisplayWidth : bitmap.Width,
        bitmap.DisplayHeight > 0 ? bitmap.DisplayHeight : bitmap.Height,
        [&](TImageBitmap& image, int32_t w, int32_t h) {
          ResampleBgraToImage(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, image, w, h);
        });
  } else {
    CopyFrameToImage(bitmap, view.Image);
    ResizeExportFrame(view, params.OutWidth, params.OutHeight, params.ResizeRule,
                      bitmap.DisplayWidth, bitmap.DisplayHeight);
  }

  io.ColorBits = params.OutColorBits;
  io.ChannelCount = 1;
  io.GifUseTransparency = false;  // the writer sets it itself for a padded (alpha) frame
  io.GifDelay = delay;
  io.GifScreenWidth = params.OutWidth;
  io.GifScreenHeight = params.OutHeight;

  // Frame 0 starts a new file; a later frame goes in at its index.
  view.IO.AttachImage(&view.Image);
  if (index != 0) io.GifFrameIndex = index;
  if (view.Route == TGifWriteRoute::Linear)
    view.writer_->writer.WriteFrame(view.IO, params.FileName, index);
  else if (index == 0)
    view.IO.SaveGifFile(params.FileName);
  else
    view.IO.InsertGifFrame(params.FileName);
}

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
    view.ResetWriter();
    std::unique_ptr<TBestQualityFrames> best;
    if (params.BestQuality) best = std::make_unique<TBestQualityFrames>();
    // Counted on the writing side, reported to the host on the caller's.
    std::atomic<int32_t> framesInFile = 0;
    auto write = [&](int32_t index, const TFrameBitmap& bitmap, int32_t delay) {
      if (best)
        best->WriteFrame(params, index, bitmap, delay);
      else
        WriteGifFrame(view, params, index, bitmap, delay);
      ++framesInFile;
    };
    const TVideoStreamInfo info = decoder.QueryVideoInfo();
    TFrameDelays delays(params.SpeedPercent, params.KeepEvery, info.FrameRateNum,
                        info.FrameRateDen);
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
            write(item.Index, *item.Bitmap, params.Loop ? delays.LastDelay() : kHeldFrameDelay);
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
    written =
        RunExportLoop(decoder, host, frameBitmap, clipStart, clipEnd, params.KeepEvery, params.Loop,
                      [&](int32_t index, TFrameBitmap& bitmap, bool last, int64_t time) {
                        handoff.Send(index, bitmap, last, time);
                        report();
                      });
    handoff.Finish();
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
