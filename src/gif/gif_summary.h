// What a finished GIF holds, read from its bytes: the logical screen, the number of images and
// the time one pass of the animation takes. clipmint-cli reports it after an export, so that what
// it prints is what the file says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clipmint {

struct TGifSummary {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Frames = 0;
  // Sum of the frame delays (1/100 s). A frame held "for ever" (delay 65535) adds nothing.
  int64_t DurationCs = 0;
  // The shortest and the longest delay (1/100 s) of the frames not held for ever; -1 when every
  // frame is held (one picture with Loop off). A video's pictures need not be evenly spaced.
  int32_t MinDelayCs = -1;
  int32_t MaxDelayCs = -1;
  bool Loops = false;  // a NETSCAPE2.0 looping extension is present
};

// nullopt when the bytes are not a complete GIF (no trailer, blocks running past the end).
std::optional<TGifSummary> SummarizeGif(const std::vector<uint8_t>& bytes);
// The same for a file; nullopt also when it cannot be read.
std::optional<TGifSummary> SummarizeGifFile(const std::string& fileName);

}  // namespace clipmint
