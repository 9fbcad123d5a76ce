#include "video/tone_map.h"

#include "video/ff_filter_chain.h"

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
  ff::TFilterChain chain;
  ff::TAvPtr<AVFrame> toned;  // receives the graph's output
  TToneKey key;

  // The graph for pictures like `f`; null when FFmpeg refuses any step.
  static std::unique_ptr<TGraph> Make(const ff::TAvApi& av, const AVFrame& f) {
    std::optional<ff::TFilterChain> chain =
        ff::MakeFilterChain(av, f.width, f.height, f.format, kToneMapChain);
    if (!chain) return nullptr;
    auto made = std::make_unique<TGraph>();
    made->chain = std::move(*chain);
    made->toned = ff::AvOwn(av, av.av_frame_alloc());
    if (!made->toned) return nullptr;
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
  if (api_.av_buffersrc_add_frame_flags(graph_->chain.source, const_cast<AVFrame*>(&hdr),
                                        AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
      api_.av_buffersink_get_frame(graph_->chain.sink, toned) < 0) {
    // A graph that took the picture but gave nothing back is in an unknown state: start anew.
    graph_.reset();
    return nullptr;
  }
  return toned;
}

}  // namespace clipmint
