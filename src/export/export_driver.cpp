#include "export/export_driver.h"

#include <algorithm>
#include <limits>

#include "export/image_ops.h"

namespace clipmint {

struct TExportView::TWriterState {};

TExportView::TExportView() : writer_(std::make_unique<TWriterState>()) {
  IO.AttachImage(&Image);
}

TExportView::~TExportView() = default;

void TExportView::ResetWriter() { writer_ = std::make_unique<TWriterState>(); }

void CopyFrameToImage(const TFrameBitmap& bitmap, TImageBitmap& image) {
  image.Allocate(bitmap.Width, bitmap.Height, pf24RGB);
  const size_t pixels = static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height);
  const uint8_t* src = bitmap.Pixels.data();
  uint8_t* dst = image.Bits();
  for (size_t n = 0; n < pixels; ++n, src += 4, dst += 3) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}

void ResizeExportFrame(TExportView& view, int32_t width, int32_t height, TResizeRule rule) {
  TImageBitmap& image = view.Image;
  if (rule == rrStretch) {
    ResampleBitmap(image, width, height, rfFastLinear);
    return;
  }
  if (rule != rrFit && rule != rrCut) return;
  // A box without a side has no aspect to fit or cut against: the picture's own side stands in.
  if (width <= 0) width = image.Width();
  if (height <= 0) height = image.Height();
  if (width <= 0 || height <= 0) return;
  const double rw = static_cast<double>(image.Width()) / width;
  const double rh = static_cast<double>(image.Height()) / height;
  if (rule == rrFit) {
    if (rw > rh)
      ResampleBitmap(image, width, -1, rfFastLinear);
    else
      ResampleBitmap(image, -1, height, rfFastLinear);
    // The padding is white at alpha 0, which the GIF writer turns into transparent pixels.
    ResizeCanvas(image, width, height, kAlignCenter, kAlignCenter, 0, view.BackgroundColor);
  } else {
    if (rw > rh)
      ResampleBitmap(image, -1, height, rfFastLinear);
    else
      ResampleBitmap(image, width, -1, rfFastLinear);
    ResizeCanvas(image, width, height, kAlignCenter, kAlignCenter, 255, view.BackgroundColor);
  }
}

void WriteGifFrame(TExportView& view, const TExportParams& params, int32_t index,
                   const TFrameBitmap& bitmap, bool last) {
  TIOParams& io = view.IO.Params();
  io.ResetInfo();
  CopyFrameToImage(bitmap, view.Image);
  ResizeExportFrame(view, params.OutWidth, params.OutHeight, params.ResizeRule);

  io.ColorBits = params.OutColorBits;
  io.ChannelCount = 1;
  io.GifUseTransparency = false;  // the writer sets it itself for a padded (alpha) frame
  // A non-looping animation holds its final picture for the longest delay a GIF can state.
  io.GifDelay = last && !params.Loop ? -1 : params.OutDelay;
  io.GifScreenWidth = params.OutWidth;
  io.GifScreenHeight = params.OutHeight;

  view.IO.AttachImage(&view.Image);
  if (index == 0) {
    view.IO.SaveGifFile(params.FileName);
  } else {
    io.GifFrameIndex = index;
    view.IO.InsertGifFrame(params.FileName);
  }
}

namespace {

int64_t SaturatingSub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r))
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

}  // namespace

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

int32_t ExportGif(TVideoDecoder& decoder, TExportHost& host, TExportView& view,
                  TFrameBitmap& frameBitmap, int64_t clipStart, int64_t clipEnd,
                  const TExportParams& params) {
  const int32_t keepEvery = std::max(params.KeepEvery, 1);
  int32_t writtenIndex = -1;

  auto cleanUp = [&] {
    host.ShowProgressBox(false);
    host.ProcessPendingEvents();
    host.ShowCurrentFrame();
    host.EndExport();
  };

  host.BeginExport();
  try {
    view.ResetWriter();
    decoder.SeekTo(kSeekDefault, clipStart);
    decoder.JumpToPreviousKeyFrame();
    // Progress counts from the picture the decoder stands on; without one, from the first
    // picture it delivers.
    int64_t startTime = decoder.FrameTime();

    host.ShowProgressBox(true);
    const TProgressParts none = ScaleProgress(0, SaturatingSub(clipEnd, startTime));
    host.SetProgress(0, startTime == NoTime ? 0 : none.Total);
    host.ProcessPendingEvents();

    int32_t ordinal = 1;
    bool last = false;
    for (;;) {
      if (host.CancelRequested()) break;
      const int64_t time = decoder.FrameTime();
      if (time > clipEnd) break;

      if (startTime == NoTime) startTime = time;
      if (time != NoTime) {
        const TProgressParts p =
            ScaleProgress(SaturatingSub(time, startTime), SaturatingSub(clipEnd, startTime));
        host.SetProgress(p.Done, p.Total);
      }
      host.ProcessPendingEvents();

      bool copied = false;
      if (time >= clipStart) {
        if ((keepEvery + ordinal - 1) % keepEvery == 0) {
          decoder.RenderFrameTo(frameBitmap);
          copied = true;
          ++writtenIndex;
        }
        ++ordinal;
      }

      const bool more = decoder.ReadNextFrame();
      if (!more || decoder.FrameTime() > clipEnd) last = true;

      // A non-looping clip that ends on a skipped picture writes its last kept picture again,
      // at the same index, as the held final frame.
      if (copied || (last && !params.Loop && writtenIndex >= 0))
        WriteGifFrame(view, params, writtenIndex, frameBitmap, last);
      if (!more) break;
    }
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  return writtenIndex + 1;
}

}  // namespace clipmint
