// What a viewer shows of a GIF read by giflib, frame after frame: each frame drawn over what the
// ones before it left, as the disposal methods say.
#pragma once

#include <cstdint>
#include <vector>

#include "support/test_support.h"

namespace clipmint::test {

// One shown picture: r, g, b, a per pixel, rows top down; alpha 0 where nothing was drawn.
struct ShownPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Disposal 0 and 1 keep the frame, 2 clears its rectangle, 3 restores what was there before it.
std::vector<ShownPicture> CompositeGif(const GifFile& gif);

}  // namespace clipmint::test
