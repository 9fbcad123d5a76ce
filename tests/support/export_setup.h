// What the export tests set up again and again: a real decoder on a video, the parameters of a
// small GIF, and the surroundings ExportGif runs in (a recording host, the off-screen view and
// the render buffer).
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

#include "export/export_driver.h"
#include "support/export_fakes.h"
#include "support/test_support.h"
#include "video/ff_decoder.h"

namespace clipmint::test {

// Binds the build tree's codec libraries and opens `video`; false when either fails.
inline bool OpenVideo(TFFDecoder& decoder, const std::filesystem::path& video) {
  return decoder.BindCodecLibraries((BinDir() / "LibAV").string()) &&
         decoder.OpenMedia(video.string());
}

// A GIF of width x height in 2^colorBits colours written to `file`; every other choice at the
// export's default (every picture kept, looping, at the recorded speed).
inline TExportParams SmallGif(const std::filesystem::path& file, int32_t width, int32_t height,
                              int32_t colorBits) {
  TExportParams params;
  params.FileName = file.string();
  params.OutWidth = width;
  params.OutHeight = height;
  params.OutColorBits = colorBits;
  return params;
}

// One export's surroundings. Run exports the clip [clipStart, clipEnd] (picture times, µs; the
// whole video by default) and returns ExportGif's result.
struct ExportRun {
  RecordingHost host;
  TExportView view;
  TFrameBitmap bitmap;

  int32_t Run(TVideoDecoder& decoder, const TExportParams& params, int64_t clipStart = 0,
              int64_t clipEnd = std::numeric_limits<int64_t>::max()) {
    return ExportGif(decoder, host, view, bitmap, clipStart, clipEnd, params);
  }
};

// A small GIF of the whole video `decoder` has open, at these timing choices, written to `file`
// and read back by giflib (nullopt when it does not read).
struct TimedGif {
  TExportParams params;
  std::optional<GifFile> gif;
};
inline TimedGif ExportTimed(TFFDecoder& decoder, const std::filesystem::path& file,
                            int32_t speedPercent, int32_t keepEvery, bool loop,
                            TDirection direction = TDirection::Forward) {
  TimedGif result{SmallGif(file, 16, 12, 2), std::nullopt};
  result.params.Direction = direction;
  result.params.SpeedPercent = speedPercent;
  result.params.KeepEvery = keepEvery;
  result.params.Loop = loop;
  ExportRun().Run(decoder, result.params);
  result.gif = ReadGifWithGiflib(file);
  return result;
}

}  // namespace clipmint::test
