// An MP4 video of the exported pictures: H.264 through FFmpeg's encoders (libx264 where present,
// else FFmpeg's preferred H.264 encoder), yuv420p, quality by constant rate factor, no audio,
// and the moov atom in front of the data (faststart), so that a browser starts playing before
// the whole file has arrived.
// FFmpeg is loaded as the decoder loads it (ff_library.h), sharing the copy already in the
// process. The file is written through a descriptor of our own with read, write and seek, which
// the faststart pass needs to move the data behind the moov atom; FFmpeg's protocols never see
// the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace clipmint {

// The constant rate factor of libx264: 0 (lossless) … 51 (worst); 23 is its own default.
inline constexpr int32_t kMp4MinCrf = 0;
inline constexpr int32_t kMp4MaxCrf = 51;

// Thrown when the libraries are there but hold no H.264 encoder that opens.
class TNoH264Encoder : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TMp4Encoder {
 public:
  TMp4Encoder();
  ~TMp4Encoder();
  TMp4Encoder(const TMp4Encoder&) = delete;
  TMp4Encoder& operator=(const TMp4Encoder&) = delete;

  // The name of the H.264 encoder an MP4 would be written with; nullopt when the FFmpeg
  // libraries cannot be loaded (from `folder` first, may be empty) or hold none.
  static std::optional<std::string> H264EncoderName(const std::string& folder = {});

  // Starts `path` anew (truncated; it must exist or be creatable) for pictures of width x height
  // (both even and positive) at constant rate factor `crf`. Throws TNoH264Encoder, or
  // std::runtime_error / std::system_error for the libraries and the file.
  void Open(const std::string& path, int32_t width, int32_t height, int32_t crf);
  // Adds a picture of packed B, G, R bytes, rows `stride` apart, shown from `timeUs` (µs from the
  // video's start, above the previous picture's) until the next one. Throws as Open.
  void Write(const uint8_t* bgr, size_t stride, int64_t timeUs);
  // Ends the video at `endUs` (after the last picture's time): flushes the encoder, writes the
  // moov atom in front and closes the file. Throws as Open. Without a picture it does nothing.
  void Finish(int64_t endUs);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// What an MP4 file holds, read back with FFmpeg's demuxer (the libraries must be in the process).
struct TMp4Summary {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Frames = 0;
  int64_t DurationUs = 0;  // the video track's
  int64_t MinFrameUs = -1;
  int64_t MaxFrameUs = -1;
};
std::optional<TMp4Summary> SummarizeMp4File(const std::string& path);

}  // namespace clipmint
