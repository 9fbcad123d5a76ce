#include "video/tone_map.h"

#include <cstdio>

#include "video/ff_library.h"

namespace clipmint {
namespace {

// What a graph is made for: a picture that differs in any of these needs a new one.
struct TToneKey {
  int width = 0, height = 0, format = -1, transfer = -1, primaries = -1, space = -1, range = -1;

  static TToneKey Of(const AVFrame& f) {
    return {f.width,           f.height,     f.format,     f.color_trc,
            f.color_primaries, f.colorspace, f.color_range};
  }
  friend bool operator==(const TToneKey&, const TToneKey&) = default;
};

}  // namespace

bool IsHdrPicture(const AVFrame& picture) {
  return picture.color_trc == AVCOL_TRC_SMPTE2084 || picture.color_trc == AVCOL_TRC_ARIB_STD_B67;
}

struct TToneMapper::TGraph {
  ff::TAvPtr<AVFilterGraph> graph;
  AVFilterContext* source = nullptr;  // owned by the graph
  AVFilterContext* sink = nullptr;
  ff::TAvPtr<AVFrame> toned;  // receives the graph's output
  TToneKey key;

  // The graph for pictures like `f`; null when FFmpeg refuses any step.
  static std::unique_ptr<TGraph> Make(const ff::TAvApi& av, const AVFrame& f) {
    auto made = std::make_unique<TGraph>();
    made->graph = ff::AvOwn(av, av.avfilter_graph_alloc());
    made->toned = ff::AvOwn(av, av.av_frame_alloc());
    if (!made->graph || !made->toned) return nullptr;
    char args[160];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1",
                  f.width, f.height, f.format);
    if (av.avfilter_graph_create_filter(&made->source, av.avfilter_get_by_name("buffer"), "in",
                                        args, nullptr, made->graph.get()) < 0 ||
        av.avfilter_graph_create_filter(&made->sink, av.avfilter_get_by_name("buffersink"), "out",
                                        nullptr, nullptr, made->graph.get()) < 0)
      return nullptr;
    // The chain's open ends: its input is fed by the source, its output feeds the sink.
    AVFilterInOut* outputs = av.avfilter_inout_alloc();
    AVFilterInOut* inputs = av.avfilter_inout_alloc();
    bool parsed = false;
    if (outputs && inputs) {
      outputs->name = av.av_strdup("in");
      outputs->filter_ctx = made->source;
      inputs->name = av.av_strdup("out");
      inputs->filter_ctx = made->sink;
      parsed = outputs->name && inputs->name &&
               av.avfilter_graph_parse_ptr(made->graph.get(), kToneMapChain, &inputs, &outputs,
                                           nullptr) >= 0;
    }
    av.avfilter_inout_free(&inputs);
    av.avfilter_inout_free(&outputs);
    if (!parsed || av.avfilter_graph_config(made->graph.get(), nullptr) < 0) return nullptr;
    made->key = TToneKey::Of(f);
    return made;
  }
};

TToneMapper::TToneMapper(const ff::TAvApi& api) : api_(api) {}
TToneMapper::~TToneMapper() = default;

void TToneMapper::Reset() { graph_.reset(); }

const AVFrame* TToneMapper::Map(const AVFrame& hdr) {
  if (!graph_ || !(graph_->key == TToneKey::Of(hdr))) {
    graph_.reset();
    graph_ = TGraph::Make(api_, hdr);
    if (!graph_) return nullptr;
  }
  AVFrame* toned = graph_->toned.get();
  api_.av_frame_unref(toned);
  if (api_.av_buffersrc_add_frame_flags(graph_->source, const_cast<AVFrame*>(&hdr),
                                        AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
      api_.av_buffersink_get_frame(graph_->sink, toned) < 0) {
    // A graph that took the picture but gave nothing back is in an unknown state: start anew.
    graph_.reset();
    return nullptr;
  }
  return toned;
}

}  // namespace clipmint
