// The export parameters as the GIF section of the window (and clipmint-cli) chooses them.
// Only list positions matter: the item texts come from language files and are never parsed.
// Every function here is pure, so the window and the command line compute the same numbers.
#pragma once

#include <cstdint>
#include <optional>

#include "base/gif_choices.h"
#include "export/export_host.h"
#include "export/image_ops.h"

namespace clipmint {

// The export parameters for these controls (FileName left empty).
// videoWidth/videoHeight: the open video's picture size (shown). With a crop, every size is worked
// out on the crop's size instead. A zero (or negative) custom side takes the video's (the crop's)
// size on that side; preset sizes never fall below 1 pixel. The frames' delays follow from the
// pictures' times and SpeedPercent as the export writes them (TFrameDelays).
TExportParams ExportParamsFromControls(const TGifControls& controls, int32_t videoWidth,
                                       int32_t videoHeight,
                                       const std::optional<TCropRect>& crop = std::nullopt);

// The size every size choice starts from: the crop's, else the video's.
TImageSize ShownSize(int32_t videoWidth, int32_t videoHeight, const std::optional<TCropRect>& crop);

// What choosing a size preset puts into the custom fields (ComboBoxSizeChange): the preset's
// size (0 x 0 without a video, videoWidth == -1) and "Stretch". nullopt for "Custom" itself,
// whose fields stay as the user left them.
struct TCustomFields {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t ResizeIndex = 0;
};
std::optional<TCustomFields> CustomFieldsForPreset(int32_t sizeIndex, int32_t videoWidth,
                                                   int32_t videoHeight);

}  // namespace clipmint
