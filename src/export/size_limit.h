// The steps clipmint-cli takes to keep a GIF under a size limit, in the order that costs the
// least quality per byte saved (bench/README.md, "Lossy LZW": a lossy level of 60 saves 11 to
// 69 % for a few dB in the standard mode): the user's choices first, then the lossy level raised
// in steps of 10 to 60, then the output size in steps of 3 % of the chosen size (aspect kept) down
// to the smallest size, then one picture in more (up to 1 in 10), then fewer colours (down to 4),
// and last the strongest lossy level. Every other choice stays as chosen.
#pragma once

#include <cstdint>
#include <vector>

#include "export/export_settings.h"

namespace clipmint {

// The controls to try, in order; the first is `chosen` itself, the last the smallest choice
// (kSizeLimitFloor). A step that would give the same export as the one before it is left out.
std::vector<TGifControls> SizeLimitSteps(const TGifControls& chosen, int32_t videoWidth,
                                         int32_t videoHeight);

// The smallest choice, for --help and the message of a limit it misses.
inline constexpr const char* kSizeLimitFloor =
    "a tenth of the size (at least 16 pixels a side), one picture in 10, 4 colours, --lossy 100";

// An estimate "fits" when it leaves this share of the limit free, for the estimate's error.
inline constexpr double kSizeLimitMargin = 0.03;

}  // namespace clipmint
