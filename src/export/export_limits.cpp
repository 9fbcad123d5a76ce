#include "export/export_limits.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "export/export_settings.h"
#include "export/fit_stage.h"

namespace clipmint {
namespace {

// Per pixel of the video: the decoder's reference and threaded pictures (measured at about 17
// bytes for H.264 on two cores, more with more threads) and the BGRA picture with its RGB copy.
constexpr uint64_t kBytesPerVideoPixel = 24;
// Per pixel of the GIF while a frame is written: the RGB image and its alpha plane, the palette
// indices and the coded frame with its copies.
constexpr uint64_t kBytesPerGifPixel = 7;
// The best-quality writer adds libimagequant's working image and the planes that find what
// changed (measured at about 39 bytes per pixel in all).
constexpr uint64_t kBytesPerBestGifPixel = 56;
constexpr uint64_t kRgbBytes = 3;
// A frame held at the GIF's size for a GIF going backward: RGB and the alpha plane.
constexpr uint64_t kBytesPerHeldPixel = 4;

// A frame prepared ahead: its picture and what its writer makes of it (a best-quality frame is
// coded with libimagequant's working image of its own).
uint64_t AheadBytesPerPixel(const TExportParams& params) {
  return kRgbBytes + (params.BestQuality ? kBytesPerBestGifPixel : kBytesPerGifPixel);
}

uint64_t Pixels(int64_t width, int64_t height) {
  return static_cast<uint64_t>(std::max<int64_t>(width, 1)) *
         static_cast<uint64_t>(std::max<int64_t>(height, 1));
}

// Frames prepared ahead hold no more than this together.
constexpr uint64_t kAheadBytes = 64ull << 20;

}  // namespace

int32_t FramesAhead(const TExportParams& params, bool writerPrepares) {
  if (!writerPrepares || params.Direction != TDirection::Forward) return 0;
  const uint64_t frame = Pixels(params.OutWidth, params.OutHeight) * AheadBytesPerPixel(params);
  const auto cores = static_cast<uint64_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  return static_cast<int32_t>(std::min(cores, kAheadBytes / frame));
}

bool GifSizeFits(const TExportParams& params) {
  return params.OutWidth >= 1 && params.OutHeight >= 1 && params.OutWidth <= kGifMaxSide &&
         params.OutHeight <= kGifMaxSide;
}

uint64_t ExportWorkingBytes(int32_t videoWidth, int32_t videoHeight, const TExportParams& params,
                            int64_t clipPictures) {
  const int64_t srcW = std::max(videoWidth, 1), srcH = std::max(videoHeight, 1);
  const int64_t outW = params.OutWidth > 0 ? params.OutWidth : srcW;
  const int64_t outH = params.OutHeight > 0 ? params.OutHeight : srcH;
  // The size the resampling reaches before the canvas is cut or padded: the fit stage's own
  // plan on the crop (or the picture), which a picture of at least 1 x 1 always has.
  const TImageSize shown =
      ShownSize(static_cast<int32_t>(srcW), static_cast<int32_t>(srcH), params.Crop);
  const TImageSize scaled = PlanFit(std::max(shown.Width, 1), std::max(shown.Height, 1),
                                    params.OutWidth, params.OutHeight, params.ResizeRule)
                                ->Scaled;
  const int64_t scaledW = scaled.Width, scaledH = scaled.Height;
  const uint64_t video = Pixels(srcW, srcH) * kBytesPerVideoPixel;
  // Resampling holds the horizontal pass (scaled width x video height) and the result at once;
  // the canvas and the writer come after it, holding the GIF's planes.
  const uint64_t resample = (Pixels(scaledW, srcH) + Pixels(scaledW, scaledH)) * kRgbBytes;
  const uint64_t write =
      Pixels(scaledW, scaledH) * kRgbBytes +
      Pixels(outW, outH) * (params.BestQuality ? kBytesPerBestGifPixel : kBytesPerGifPixel);
  // Every kept picture is held (at most one in KeepEvery of the clip's pictures).
  const int64_t held = params.Direction == TDirection::Forward
                           ? 0
                           : (std::max<int64_t>(clipPictures, 1) + params.KeepEvery - 1) /
                                 std::max(params.KeepEvery, 1);
  const uint64_t ahead =
      static_cast<uint64_t>(FramesAhead(params, params.Format == TOutputFormat::Gif)) *
      Pixels(outW, outH) * AheadBytesPerPixel(params);
  return video + std::max(resample, write) + ahead +
         static_cast<uint64_t>(held) * Pixels(outW, outH) * kBytesPerHeldPixel;
}

uint64_t ExportMemoryLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return kExportMemoryCap;
  return std::min(static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2,
                  kExportMemoryCap);
}

TExportPreparation CheckExportSize(const TExportParams& params, int32_t videoWidth,
                                   int32_t videoHeight, int64_t clipPictures) {
  TExportPreparation p;
  p.Params = params;
  if (!GifSizeFits(params)) {
    p.Refusal = TSizeRefusal::Impossible;
    return p;
  }
  const uint64_t need = ExportWorkingBytes(videoWidth, videoHeight, params, clipPictures);
  const uint64_t limit = ExportMemoryLimit();
  if (need > limit) {
    auto mib = [](uint64_t bytes) { return (bytes + (1 << 20) - 1) >> 20; };
    p.Refusal = TSizeRefusal::Memory;
    p.NeedMiB = mib(need);
    p.LimitMiB = mib(limit);
    return p;
  }
  p.RarelyRead = params.OutWidth > kWidelyReadSide || params.OutHeight > kWidelyReadSide;
  return p;
}

TExportPreparation PrepareExport(const TGifControls& controls, int32_t videoWidth,
                                 int32_t videoHeight, int64_t clipPictures,
                                 const std::optional<TCropRect>& crop) {
  return CheckExportSize(ExportParamsFromControls(controls, videoWidth, videoHeight, crop),
                         videoWidth, videoHeight, clipPictures);
}

}  // namespace clipmint
