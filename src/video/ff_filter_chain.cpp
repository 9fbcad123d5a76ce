/*
 * Builds a filter graph in three steps: a buffer source and a buffer sink are made in a new graph,
 * the caller's chain text is parsed between them, and the graph is configured. Any failed step
 * returns nullopt.
 */
#include "video/ff_filter_chain.h"

#include <cstdio>

namespace clipmint::ff {

std::optional<TFilterChain> MakeFilterChain(const TAvApi& av, int width, int height, int format,
                                            const char* chain) {
  TFilterChain made;
  made.graph = AvOwn(av, av.avfilter_graph_alloc());
  if (!made.graph) return std::nullopt;
  char args[160];
  // Time base 1/25 and square pixels are fixed here for every chain; only the size and pixel
  // format come from the caller.
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1",
                width, height, format);
  if (av.avfilter_graph_create_filter(&made.source, av.avfilter_get_by_name("buffer"), "in", args,
                                      nullptr, made.graph.get()) < 0 ||
      av.avfilter_graph_create_filter(&made.sink, av.avfilter_get_by_name("buffersink"), "out",
                                      nullptr, nullptr, made.graph.get()) < 0)
    return std::nullopt;
  // The chain's open ends: its input is fed by the source, its output feeds the sink.
  AVFilterInOut* outputs = av.avfilter_inout_alloc();
  AVFilterInOut* inputs = av.avfilter_inout_alloc();
  bool parsed = false;
  if (outputs && inputs) {
    outputs->name = av.av_strdup("in");
    outputs->filter_ctx = made.source;
    inputs->name = av.av_strdup("out");
    inputs->filter_ctx = made.sink;
    parsed = outputs->name && inputs->name &&
             av.avfilter_graph_parse_ptr(made.graph.get(), chain, &inputs, &outputs, nullptr) >= 0;
  }
  // Both lists are freed on every path, whether parsing ran, failed or succeeded.
  av.avfilter_inout_free(&inputs);
  av.avfilter_inout_free(&outputs);
  // On nullopt, the graph's owning pointer frees the graph, and with it both filter contexts.
  if (!parsed || av.avfilter_graph_config(made.graph.get(), nullptr) < 0) return std::nullopt;
  return made;
}

}  // namespace clipmint::ff
