// The animated WebP writer: libwebp's animation encoder, lossy by default (kWebpLossyQuality) or
// lossless. The encoder keeps the coded frames and the file is assembled by Finish, so a WebP is
// complete only at the end of the export. A non-looping WebP plays once and stays on its last
// frame, so it needs no held final frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "export/frame_writer.h"

namespace clipmint {

// libwebp's quality (0 … 100) of the lossy frames: chosen to look at least as good as the
// best-quality GIF (bench/README.md has the measurements).
inline constexpr float kWebpLossyQuality = 80.0f;

class TWebpFrameWriter final : public TAtEndFrameWriter {
 public:
  TWebpFrameWriter();
  ~TWebpFrameWriter() override;
  // `delay` in 1/100 s, written in milliseconds.
  void WriteFrame(const TExportParams& params, int32_t index, TImageBitmap& frame, int32_t delay,
                  int64_t timeUs) override;
  void Finish(const TExportParams& params) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// What a WebP file holds, read back with libwebp's demuxer.
struct TWebpSummary {
  int32_t Frames = 0;
  int32_t Width = 0;  // canvas
  int32_t Height = 0;
  int32_t LoopCount = 0;    // 0: endlessly
  int64_t DurationMs = 0;   // one pass
  int32_t MinFrameMs = -1;  // the shortest and longest frame
  int32_t MaxFrameMs = -1;
};
std::optional<TWebpSummary> SummarizeWebpFile(const std::string& path);

}  // namespace clipmint
