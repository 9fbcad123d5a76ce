// What an export must respect before it writes anything: the sides a GIF can state, and the
// memory one frame needs on its way from the decoder to the file. Both are known from the sizes
// alone, so a size that cannot work is refused before a file is touched or a byte allocated.
#pragma once

#include <cstdint>

#include "export/export_host.h"

namespace clipmint {

inline constexpr int32_t kGifMaxSide = 65535;      // the 16-bit fields of the GIF format
inline constexpr int32_t kWidelyReadSide = 16384;  // many decoders refuse anything larger
inline constexpr uint64_t kExportMemoryCap = 4ULL << 30;

// Whether params.OutWidth x params.OutHeight fits the GIF format (1 ... 65535 a side).
bool GifSizeFits(const TExportParams& params);

// An estimate, on the high side, of the bytes an export holds at its peak for these sizes: the
// decoder's pictures and our copy of one, the resampled stages of the resize rule, and the
// writer's planes and coded frame (more for the best-quality writer). Pure arithmetic; nothing
// is allocated.
uint64_t ExportWorkingBytes(int32_t videoWidth, int32_t videoHeight, const TExportParams& params);

// The most an export may plan to use here: half of the machine's memory, at most
// kExportMemoryCap.
uint64_t ExportMemoryLimit();

}  // namespace clipmint
