// The video decoder contract: the only way the window and the export read video.
// Every operation is synchronous, never throws and reports failure as false (or the missing-item
// values). Times are signed 64-bit microseconds from the start of the video stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/program_folder.h"

namespace clipmint {

// The absent time: the decoder's FrameTime before a decode, after a seek and after CloseMedia.
inline constexpr int64_t NoTime = std::numeric_limits<int64_t>::min();

// FFmpeg's seek flags, passed through unchanged by SeekTo.
inline constexpr uint8_t kSeekDefault = 0;
inline constexpr uint8_t kSeekBackward = 1;
inline constexpr uint8_t kSeekAny = 4;

struct TFileStreamInfo {
  int64_t DurationUs = -1;  // as the container states it; -1 when it states none
};

struct TVideoStreamInfo {
  // The size a player shows: the stored size with the sample aspect ratio applied to the width,
  // then turned by the display matrix. Every size choice of the export starts from it.
  int32_t FrameWidth = 0;
  int32_t FrameHeight = 0;
  int32_t FrameRateNum = 0;  // average rate when both terms are non-zero, else the base rate
  int32_t FrameRateDen = 0;
  int64_t DurationUs = -1;  // -1 when the stream states none
  int32_t StoredWidth = 0;  // the decoded pictures' own size
  int32_t StoredHeight = 0;
  int32_t AspectNum = 1;  // sample aspect ratio, 1:1 when the stream states none
  int32_t AspectDen = 1;
  int32_t Rotation = 0;   // clockwise degrees the pictures are turned for display
  bool Mirrored = false;  // after the turn, mirrored left to right
};

// The length of one frame of the stream in microseconds: 1,000,000 × den ÷ num in integer
// division, 40,000 (25 frames per second) when the stream states no usable rate. Never below 1,
// so that stepping by it always moves.
inline int64_t FrameDuration(const TVideoStreamInfo& info) {
  if (info.FrameRateNum <= 0 || info.FrameRateDen <= 0) return 40000;
  const int64_t d = int64_t{1000000} * info.FrameRateDen / info.FrameRateNum;
  return d > 0 ? d : 1;
}

// A rendered picture: 4 bytes per pixel (blue, green, red, fourth byte), rows top down as
// displayed, no padding between rows. Non-square pixels are not resampled here: the picture
// keeps its stored pixels and says in DisplayWidth × DisplayHeight what size it stands for, so
// that whoever scales it (the preview, the export) reaches its own size in one step.
struct TFrameBitmap {
  int Width = 0;
  int Height = 0;
  int DisplayWidth = 0;
  int DisplayHeight = 0;
  std::vector<uint8_t> Pixels;
  // The picture's presentation time (µs), set by the export's loops when they render it: a
  // format that keeps the video's own times (MP4) takes it from here.
  int64_t Time = 0;

  // Sizes the pixels for a writer that fills every one: the memory is reused, not cleared.
  void SetSizeForOverwrite(int width, int height) {
    Width = width < 0 ? 0 : width;
    Height = height < 0 ? 0 : height;
    DisplayWidth = Width;
    DisplayHeight = Height;
    Pixels.resize(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4);
  }
  // Sizes the pixels (all zero) and makes the display size the same.
  void SetSize(int width, int height) {
    SetSizeForOverwrite(width, height);
    std::fill(Pixels.begin(), Pixels.end(), uint8_t{0});
  }
  uint8_t* Row(int y) { return Pixels.data() + static_cast<size_t>(y) * Width * 4; }
  const uint8_t* Row(int y) const { return Pixels.data() + static_cast<size_t>(y) * Width * 4; }
};

// The program's own codec libraries, LibAV/ beside the executable, which both front ends give
// BindCodecLibraries: a copy can bring the libraries its system lacks.
inline std::string ProgramCodecLibraryDir() { return ExecutableDir() + "LibAV"; }

class TVideoDecoder {
 public:
  virtual ~TVideoDecoder() = default;

  virtual bool HasCodecLibraries() = 0;
  // Loads every codec library from `folder` (then the system's library path); false if any fails,
  // releasing those already loaded. May be called again later.
  virtual bool BindCodecLibraries(const std::string& folder) = 0;

  virtual bool OpenMedia(const std::string& fileName) = 0;
  virtual void CloseMedia() = 0;
  virtual std::string ContainerName() = 0;
  virtual int32_t VideoTrackCount() = 0;
  virtual int32_t AudioTrackCount() = 0;
  virtual TFileStreamInfo QueryFileInfo() = 0;
  virtual TVideoStreamInfo QueryVideoInfo() = 0;

  virtual bool ReadNextFrame() = 0;
  virtual bool SeekTo(uint8_t flags, int64_t timeUs) = 0;
  virtual bool JumpToNextKeyFrame() = 0;
  virtual bool JumpToPreviousKeyFrame() = 0;
  virtual bool StepBackOneFrame() = 0;
  virtual int64_t FrameTime() = 0;
  virtual bool RenderFrameTo(TFrameBitmap& bitmap) = 0;

  // The presentation times of the pictures from `fromUs` to `toUs` (both included), ascending,
  // read from the stream's packets without decoding them: cheap enough for a whole clip. False
  // (times empty) when the stream does not state them or they could not all be read. Leaves the
  // decoder as a seek to `fromUs` does: no current picture.
  virtual bool ReadPictureTimes(int64_t fromUs, int64_t toUs, std::vector<int64_t>& times) {
    (void)fromUs;
    (void)toUs;
    times.clear();
    return false;
  }
};

}  // namespace clipmint
