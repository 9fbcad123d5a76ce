// The FFmpeg functions the decoder and the MP4 encoder call, resolved at run time from libraries
// loaded with dlopen. Internal to src/video: nothing outside it sees FFmpeg's types.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace clipmint::ff {

enum TAvLibrary { kAvUtil, kSwScale, kAvCodec, kAvFormat, kAvFilter, kAvLibraryCount };

// Every function the decoder and the encoder use, with the library it comes from.
#define CLIPMINT_AV_FUNCTIONS(X)               \
  X(kAvUtil, av_log_set_level)                 \
  X(kAvUtil, av_frame_alloc)                   \
  X(kAvUtil, av_frame_free)                    \
  X(kAvUtil, av_frame_unref)                   \
  X(kAvUtil, av_dict_set)                      \
  X(kAvUtil, av_dict_free)                     \
  X(kAvUtil, av_rescale_q)                     \
  X(kAvUtil, av_pix_fmt_desc_get)              \
  X(kAvUtil, av_strdup)                        \
  X(kAvUtil, av_malloc)                        \
  X(kAvUtil, av_free)                          \
  X(kAvUtil, av_strerror)                      \
  X(kAvUtil, av_frame_get_buffer)              \
  X(kAvUtil, av_frame_make_writable)           \
  X(kSwScale, sws_getCachedContext)            \
  X(kSwScale, sws_freeContext)                 \
  X(kSwScale, sws_scale)                       \
  X(kSwScale, sws_getCoefficients)             \
  X(kSwScale, sws_setColorspaceDetails)        \
  X(kAvCodec, av_packet_alloc)                 \
  X(kAvCodec, av_packet_free)                  \
  X(kAvCodec, av_packet_unref)                 \
  X(kAvCodec, avcodec_find_decoder)            \
  X(kAvCodec, avcodec_alloc_context3)          \
  X(kAvCodec, avcodec_free_context)            \
  X(kAvCodec, avcodec_parameters_to_context)   \
  X(kAvCodec, avcodec_open2)                   \
  X(kAvCodec, avcodec_send_packet)             \
  X(kAvCodec, avcodec_receive_frame)           \
  X(kAvCodec, avcodec_flush_buffers)           \
  X(kAvCodec, avcodec_find_encoder_by_name)    \
  X(kAvCodec, avcodec_find_encoder)            \
  X(kAvCodec, avcodec_send_frame)              \
  X(kAvCodec, avcodec_receive_packet)          \
  X(kAvCodec, avcodec_parameters_from_context) \
  X(kAvCodec, av_packet_rescale_ts)            \
  X(kAvFormat, av_demuxer_iterate)             \
  X(kAvFormat, avformat_alloc_context)         \
  X(kAvFormat, avformat_open_input)            \
  X(kAvFormat, avformat_close_input)           \
  X(kAvFormat, avformat_find_stream_info)      \
  X(kAvFormat, av_read_frame)                  \
  X(kAvFormat, av_stream_get_side_data)        \
  X(kAvFormat, av_seek_frame)                  \
  X(kAvFormat, avformat_alloc_output_context2) \
  X(kAvFormat, avformat_free_context)          \
  X(kAvFormat, avformat_new_stream)            \
  X(kAvFormat, avformat_write_header)          \
  X(kAvFormat, av_interleaved_write_frame)     \
  X(kAvFormat, av_write_trailer)               \
  X(kAvFormat, avio_alloc_context)             \
  X(kAvFormat, avio_context_free)              \
  X(kAvFilter, avfilter_get_by_name)           \
  X(kAvFilter, avfilter_graph_alloc)           \
  X(kAvFilter, avfilter_graph_free)            \
  X(kAvFilter, avfilter_graph_create_filter)   \
  X(kAvFilter, avfilter_graph_parse_ptr)       \
  X(kAvFilter, avfilter_graph_config)          \
  X(kAvFilter, avfilter_inout_alloc)           \
  X(kAvFilter, avfilter_inout_free)            \
  X(kAvFilter, av_buffersrc_add_frame_flags)   \
  X(kAvFilter, av_buffersink_get_frame)

struct TAvApi {
#define CLIPMINT_AV_POINTER(lib, name) decltype(&::name) name = nullptr;
  CLIPMINT_AV_FUNCTIONS(CLIPMINT_AV_POINTER)
#undef CLIPMINT_AV_POINTER
};

// Picture times are told in microseconds.
inline constexpr AVRational kMicroseconds{1, 1000000};

// The function that frees each FFmpeg object this code owns. Some take the object, others the
// address of the caller's pointer (which they null).
constexpr auto AvFreeOf(AVFormatContext*) { return &TAvApi::avformat_close_input; }
constexpr auto AvFreeOf(AVCodecContext*) { return &TAvApi::avcodec_free_context; }
constexpr auto AvFreeOf(AVFrame*) { return &TAvApi::av_frame_free; }
constexpr auto AvFreeOf(AVPacket*) { return &TAvApi::av_packet_free; }
constexpr auto AvFreeOf(AVFilterGraph*) { return &TAvApi::avfilter_graph_free; }
constexpr auto AvFreeOf(SwsContext*) { return &TAvApi::sws_freeContext; }
template <typename T>
inline constexpr auto kAvFree = AvFreeOf(static_cast<T*>(nullptr));

// Frees with the resolved function, which the owner carries: the libraries are loaded at run
// time, so there is no function to name at compile time.
template <typename T>
struct TAvDeleter {
  using TFree = std::remove_reference_t<decltype(std::declval<TAvApi&>().*kAvFree<T>)>;
  TFree free = nullptr;
  void operator()(T* object) const {
    if constexpr (std::is_invocable_v<TFree, T**>)
      free(&object);
    else
      free(object);
  }
};

template <typename T>
using TAvPtr = std::unique_ptr<T, TAvDeleter<T>>;

// Takes ownership of `object` (may be null) with the free function of `api`.
template <typename T>
TAvPtr<T> AvOwn(const TAvApi& api, T* object) {
  return TAvPtr<T>(object, TAvDeleter<T>{api.*kAvFree<T>});
}

// The sonames of the major versions the headers describe, e.g. "libavcodec.so.59".
std::string AvLibrarySoname(TAvLibrary library);

// Owns the dlopen handles. Loading is all or nothing: on any failure every handle already taken
// is closed again and the table stays empty. A complete set stays loaded for the life of the
// process: FFmpeg's dependencies set up global state when they load (and some register exit
// handlers), which unmapping them would orphan.
class TAvLibraries {
 public:
  TAvLibraries() = default;
  ~TAvLibraries() = default;
  TAvLibraries(const TAvLibraries&) = delete;
  TAvLibraries& operator=(const TAvLibraries&) = delete;

  bool Load(const std::string& folder, bool useSystemPath);
  bool Loaded() const { return loaded_; }
  const TAvApi& Api() const { return api_; }

 private:
  void Release();

  std::vector<void*> handles_;
  TAvApi api_{};
  bool loaded_ = false;
};

}  // namespace clipmint::ff
