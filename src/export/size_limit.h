// The steps clipmint-cli takes to keep a GIF under a size limit: the user's choices first, then
// smaller output sizes (the lower presets, then 10 % steps down to a tenth of the chosen size),
// then fewer colours at that smallest size, down to 4. Every other choice stays as chosen.
#pragma once

#include <cstdint>
#include <vector>

#include "export/export_settings.h"

namespace clipmint {

// The controls to try, in order; the first is `chosen` itself. A step that would give the same
// output size and colours as the one before it is left out.
std::vector<TGifControls> SizeLimitSteps(const TGifControls& chosen, int32_t videoWidth,
                                         int32_t videoHeight);

// An estimate "fits" when it leaves this share of the limit free, for the estimate's error.
inline constexpr double kSizeLimitMargin = 0.10;

}  // namespace clipmint
