// A libavfilter chain fed one picture at a time from a buffer source and read from a buffer sink,
// the frame of every filter graph the video code runs (tone mapping, captions). Internal to
// src/video, like ff_library.h.
#pragma once

#include <optional>

#include "video/ff_library.h"

namespace clipmint::ff {

struct TFilterChain {
  TAvPtr<AVFilterGraph> graph;
  AVFilterContext* source = nullptr;  // owned by the graph
  AVFilterContext* sink = nullptr;
};

// `chain` (the ffmpeg tool's -vf syntax) between a source of width x height pictures in pixel
// format `format` and a sink; nullopt when FFmpeg refuses any filter or its options.
std::optional<TFilterChain> MakeFilterChain(const TAvApi& av, int width, int height, int format,
                                            const char* chain);

}  // namespace clipmint::ff
