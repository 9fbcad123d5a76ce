// TFFDecoder: the video decoder on FFmpeg 5.1. The FFmpeg libraries are not linked: the first
// BindCodecLibraries loads libavutil, libswscale, libavcodec, libavformat and libavfilter by the
// sonames of the major versions this build was compiled against, from the given folder first and
// then from the system's library path, and resolves every function it calls into a table of its
// own.
//
// Pictures come out as players show them: turned and mirrored by the stream's display matrix,
// with their displayed size for non-square pixels, and HDR pictures (PQ or HLG transfer)
// tone-mapped to SDR BT.709 by libavfilter; SDR pictures take no extra step.
//
// Only local files are read: URLs and protocol chains are refused, and demuxers that would pull
// in other files (playlists, concatenation lists, manifests, scripts) are not offered. Every
// operation ends within a bounded time, also on damaged input, and nothing prints to the console.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "video/video_decoder.h"

namespace clipmint {

class TFFDecoder final : public TVideoDecoder {
 public:
  TFFDecoder();
  ~TFFDecoder() override;
  TFFDecoder(const TFFDecoder&) = delete;
  TFFDecoder& operator=(const TFFDecoder&) = delete;

  bool HasCodecLibraries() override;
  bool BindCodecLibraries(const std::string& folder) override;

  bool OpenMedia(const std::string& fileName) override;
  void CloseMedia() override;
  std::string ContainerName() override;
  int32_t VideoTrackCount() override;
  int32_t AudioTrackCount() override;
  TFileStreamInfo QueryFileInfo() override;
  TVideoStreamInfo QueryVideoInfo() override;

  bool ReadNextFrame() override;
  bool SeekTo(uint8_t flags, int64_t timeUs) override;
  bool JumpToNextKeyFrame() override;
  bool JumpToPreviousKeyFrame() override;
  bool StepBackOneFrame() override;
  int64_t FrameTime() override;
  bool RenderFrameTo(TFrameBitmap& bitmap) override;
  bool ReadPictureTimes(int64_t fromUs, int64_t toUs, std::vector<int64_t>& times) override;

  // Tests only: when false, BindCodecLibraries looks in the given folder alone.
  void SetSystemLibraryPathEnabled(bool enabled);
  // Decoder threads for files opened from now on: 0 lets FFmpeg choose (the default), 1 decodes
  // on the calling thread. `frameThreads` allows frame threading, which adds a delay of one
  // picture per thread after every seek; slice threading alone does not.
  void SetDecoderThreads(int count, bool frameThreads);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace clipmint
