// What an export must respect before it writes anything: the sides a GIF can state, and the
// memory one frame needs on its way from the decoder to the file. Both are known from the sizes
// alone, so a size that cannot work is refused before a file is touched or a byte allocated.
// The window (save, estimate, play) and clipmint-cli all ask PrepareExport; each words its
// answer in its own way.
#pragma once

#include <cstdint>

#include "base/gif_choices.h"
#include "export/export_host.h"

namespace clipmint {

inline constexpr int32_t kGifMaxSide = 65535;      // the 16-bit fields of the GIF format
inline constexpr int32_t kWidelyReadSide = 16384;  // many decoders refuse anything larger
inline constexpr uint64_t kExportMemoryCap = 4ULL << 30;

// Whether params.OutWidth x params.OutHeight fits the GIF format (1 ... 65535 a side).
bool GifSizeFits(const TExportParams& params);

// How many frames a forward export prepares ahead on other threads (frames_ahead.h): one a core
// where the writer has such work, fewer where their planes would pass 64 MiB, none for frames
// that large.
int32_t FramesAhead(const TExportParams& params, bool writerPrepares);

// An estimate, on the high side, of the bytes an export holds at its peak for these sizes: the
// decoder's pictures and our copy of one, the resampled stages of the resize rule, the
// writer's planes and coded frame (more for the best-quality writer) with the frames prepared
// ahead, and for a GIF that goes backward the kept pictures of a clip of `clipPictures` held
// at the GIF's size. Pure arithmetic; nothing is allocated.
uint64_t ExportWorkingBytes(int32_t videoWidth, int32_t videoHeight, const TExportParams& params,
                            int64_t clipPictures = 1);

// The most an export may plan to use here: half of the machine's memory, at most
// kExportMemoryCap.
uint64_t ExportMemoryLimit();

enum class TSizeRefusal {
  None,
  Impossible,  // a side outside 1 ... kGifMaxSide
  Memory,      // the working memory would exceed ExportMemoryLimit()
};

// An export's parameters and whether its size can be made here.
struct TExportPreparation {
  TExportParams Params;
  TSizeRefusal Refusal = TSizeRefusal::None;
  uint64_t NeedMiB = 0;   // Memory: the working memory, rounded up
  uint64_t LimitMiB = 0;  // Memory: the limit, rounded up
  // Made all the same, but a side exceeds kWidelyReadSide: many programs will not open it.
  bool RarelyRead = false;
  bool Refused() const { return Refusal != TSizeRefusal::None; }
};

// `params` checked for a clip of `clipPictures` pictures of a video of videoWidth x videoHeight
// (displayed size).
TExportPreparation CheckExportSize(const TExportParams& params, int32_t videoWidth,
                                   int32_t videoHeight, int64_t clipPictures);

// The parameters the controls choose (ExportParamsFromControls), checked.
TExportPreparation PrepareExport(const TGifControls& controls, int32_t videoWidth,
                                 int32_t videoHeight, int64_t clipPictures,
                                 const std::optional<TCropRect>& crop = std::nullopt);

}  // namespace clipmint
