#include "video/ff_decoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "base/numeric.h"
#include "video/ff_library.h"
#include "video/picture_geometry.h"
#include "video/tone_map.h"

namespace clipmint {
namespace {

using TClock = std::chrono::steady_clock;

// Every operation must end, whatever the file: reads are interrupted after this long.
constexpr auto kOperationDeadline = std::chrono::seconds(20);
// Decode errors in a row after which a stream is taken as unreadable.
constexpr int kMaxDecodeErrorsInRow = 64;
constexpr AVRational kMicroseconds{1, 1000000};
// The share of an open's deadline that indexing a stream without time stamps may take; what is
// not indexed by then is reached by decoding forward from the last key frame found.
constexpr auto kIndexBudget = std::chrono::seconds(8);

bool IsHdr(const AVFrame* f) {
  return f->color_trc == AVCOL_TRC_SMPTE2084 || f->color_trc == AVCOL_TRC_ARIB_STD_B67;
}

// Demuxers that read further files or reach other protocols by what a file says (playlists,
// concatenation lists, manifests, session descriptions, scripts, sidecar subtitle files). A file
// the user picks stays the only thing read.
constexpr const char* kRefusedDemuxers[] = {"hls", "applehttp", "concat", "dash", "imf",
                                            "sdp", "rtsp", "rtp", "sap", "avisynth",
                                            "vapoursynth", "vobsub"};

bool IsRefusedDemuxer(const char* names) {
  // `names` may hold several comma-separated aliases.
  std::string list = std::string(",") + names + ",";
  for (const char* refused : kRefusedDemuxers) {
    if (list.find(std::string(",") + refused + ",") != std::string::npos) return true;
  }
  return false;
}

bool IsImageDemuxer(const std::string& name) {
  // FFmpeg's still-image demuxers are "image2", "image2pipe" and one "<codec>_pipe" per format.
  return name == "image2" || name == "image2pipe" ||
         (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

// Microseconds to a stream's time base, rounded toward the side a seek looks at, so that a
// backward seek never passes its time and a forward one never falls short of it.
int64_t MicrosecondsToStream(int64_t us, AVRational tb, bool roundUp) {
  if (tb.num <= 0 || tb.den <= 0) return us;
  const __int128 num = static_cast<__int128>(us) * tb.den;
  const __int128 den = static_cast<__int128>(tb.num) * 1000000;
  __int128 q = num / den;
  const __int128 r = num % den;
  if (r != 0 && ((r > 0) == roundUp)) q += roundUp ? 1 : -1;
  if (q > INT64_MAX) return INT64_MAX;
  if (q < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(q);
}

// Owners of FFmpeg objects; each carries the resolved free function it needs.
struct TFormatCloser {
  decltype(&::avformat_close_input) close = nullptr;
  void operator()(AVFormatContext* p) const { close(&p); }
};
struct TCodecFreer {
  decltype(&::avcodec_free_context) free = nullptr;
  void operator()(AVCodecContext* p) const { free(&p); }
};
struct TFrameFreer {
  decltype(&::av_frame_free) free = nullptr;
  void operator()(AVFrame* p) const { free(&p); }
};
struct TPacketFreer {
  decltype(&::av_packet_free) free = nullptr;
  void operator()(AVPacket* p) const { free(&p); }
};
struct TGraphFreer {
  decltype(&::avfilter_graph_free) free = nullptr;
  void operator()(AVFilterGraph* p) const { free(&p); }
};
struct TSwsFreer {
  decltype(&::sws_freeContext) free = nullptr;
  void operator()(SwsContext* p) const { free(p); }
};

using TFormatPtr = std::unique_ptr<AVFormatContext, TFormatCloser>;
using TCodecPtr = std::unique_ptr<AVCodecContext, TCodecFreer>;
using TFramePtr = std::unique_ptr<AVFrame, TFrameFreer>;
using TPacketPtr = std::unique_ptr<AVPacket, TPacketFreer>;
using TSwsPtr = std::unique_ptr<SwsContext, TSwsFreer>;
using TGraphPtr = std::unique_ptr<AVFilterGraph, TGraphFreer>;

}  // namespace

struct TFFDecoder::TImpl {
  ff::TAvLibraries libs;
  bool useSystemPath = true;
  int threadCount = 0;
  bool frameThreads = true;
  std::string allowedDemuxers;

  // The open file. Declared after `libs`, so released before the libraries go.
  TFormatPtr format;
  TCodecPtr codec;
  TFramePtr picture;  // the current picture
  TFramePtr scratch;  // receives the next picture, so a failed read keeps the current one
  TPacketPtr packet;
  TSwsPtr sws;
  int videoIndex = -1;
  int32_t videoTracks = 0;
  int32_t audioTracks = 0;
  bool havePicture = false;
  int64_t frameTime = NoTime;
  int64_t seekReference = 0;  // the time of the last SeekTo, for a jump before any decode
  bool inputEnded = false;    // the demuxer is exhausted and the codec told to drain
  // For pictures without a time stamp: the number of the next picture the codec hands out,
  // known from the start of the file or from a key frame of the index; -1 when unknown.
  int64_t nextPicture = 0;

  // How the pictures are shown: fixed per file.
  TOrientation orientation;
  AVRational aspect{1, 1};
  std::vector<uint8_t> unturned;  // the converted picture before it is turned

  // One pass over the packets at open, for streams that lack time stamps or a duration.
  struct TKeyPacket {
    int64_t picture;
    int64_t position;
  };
  struct {
    bool built = false;       // the pass ran to the end of the stream
    bool noTimes = false;     // the stream has no time stamps: times count pictures
    int64_t pictures = 0;     // packets of the video stream
    int64_t durationUs = -1;  // end of the last picture
    std::vector<TKeyPacket> keys;
  } index;

  // The tone-mapping graph for HDR pictures, made for the first one and again when the
  // pictures change; `toned` receives its output.
  TGraphPtr toneGraph;
  AVFilterContext* toneSource = nullptr;
  AVFilterContext* toneSink = nullptr;
  TFramePtr toned;
  struct TToneKey {
    int width = 0, height = 0, format = -1, transfer = -1, primaries = -1, space = -1, range = -1;
    friend bool operator==(const TToneKey&, const TToneKey&) = default;
  } toneKey;

  // What the converter was set up for.
  struct {
    int width = 0, height = 0, format = -1, colorspace = -1, fullRange = -1;
  } swsKey;

  TClock::time_point deadline{};

  const ff::TAvApi& api() const { return libs.Api(); }

  static int Interrupt(void* opaque) {
    const auto* self = static_cast<const TImpl*>(opaque);
    return self->deadline != TClock::time_point{} && TClock::now() > self->deadline;
  }
  bool DeadlinePassed() const { return Interrupt(const_cast<TImpl*>(this)) != 0; }

  // Arms the read deadline for one public operation.
  struct TDeadline {
    explicit TDeadline(TImpl& impl) : impl_(impl) { impl_.deadline = TClock::now() + kOperationDeadline; }
    ~TDeadline() { impl_.deadline = {}; }
    TImpl& impl_;
  };

  void BuildAllowedDemuxers() {
    allowedDemuxers.clear();
    void* opaque = nullptr;
    while (const AVInputFormat* f = api().av_demuxer_iterate(&opaque)) {
      if (IsRefusedDemuxer(f->name)) continue;
      if (!allowedDemuxers.empty()) allowedDemuxers += ',';
      allowedDemuxers += f->name;
    }
  }

  void Close() {
    toneGraph.reset();
    toneSource = toneSink = nullptr;
    toned.reset();
    toneKey = {};
    sws.reset();
    packet.reset();
    scratch.reset();
    picture.reset();
    codec.reset();
    format.reset();
    videoIndex = -1;
    videoTracks = audioTracks = 0;
    havePicture = false;
    frameTime = NoTime;
    seekReference = 0;
    inputEnded = false;
    nextPicture = 0;
    orientation = {};
    aspect = {1, 1};
    unturned.clear();
    index = {};
    swsKey = {};
  }

  bool Open(const std::string& fileName) {
    if (!libs.Loaded() || fileName.empty()) return false;
    // Only regular files: opening a FIFO blocks until a writer comes (no deadline can end that),
    // and a device such as /dev/zero never ends.
    std::error_code ec;
    const auto status = std::filesystem::status(fileName, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
      return false;
    const ff::TAvApi& av = api();
    // The name is a path, never a URL: "file:" keeps "concat:…", "http://…" and the like local.
    const std::string url = "file:" + fileName;

    // Nothing between here and the open can throw, so the two raw objects cannot be lost.
    AVDictionary* options = nullptr;
    av.av_dict_set(&options, "protocol_whitelist", "file", 0);
    av.av_dict_set(&options, "format_whitelist", allowedDemuxers.c_str(), 0);
    // The name is the one file to read: "seq_%03d.png" must not pull in seq_001.png and on.
    av.av_dict_set(&options, "pattern_type", "none", 0);
    AVFormatContext* raw = av.avformat_alloc_context();
    int opened = AVERROR(ENOMEM);
    if (raw) {
      raw->interrupt_callback.callback = &Interrupt;
      raw->interrupt_callback.opaque = this;
      opened = av.avformat_open_input(&raw, url.c_str(), nullptr, &options);
    }
    av.av_dict_free(&options);
    if (opened < 0) return false;  // FFmpeg has freed the context
    format = TFormatPtr(raw, TFormatCloser{av.avformat_close_input});

    if (av.avformat_find_stream_info(format.get(), nullptr) < 0) return false;

    for (unsigned i = 0; i < format->nb_streams; ++i) {
      AVStream* st = format->streams[i];
      const AVMediaType type = st->codecpar->codec_type;
      // Cover art is a picture attached to audio, not a video track.
      if (type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        if (videoIndex < 0) videoIndex = static_cast<int>(i);
        ++videoTracks;
      } else if (type == AVMEDIA_TYPE_AUDIO) {
        ++audioTracks;
      }
      st->discard = AVDISCARD_ALL;
    }
    if (videoIndex < 0) return true;
    AVStream* st = format->streams[videoIndex];
    st->discard = AVDISCARD_DEFAULT;

    const AVCodec* decoder = av.avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder) return false;
    codec = TCodecPtr(av.avcodec_alloc_context3(decoder), TCodecFreer{av.avcodec_free_context});
    if (!codec || av.avcodec_parameters_to_context(codec.get(), st->codecpar) < 0) return false;
    codec->pkt_timebase = st->time_base;
    codec->thread_count = threadCount;
    codec->thread_type = frameThreads ? (FF_THREAD_FRAME | FF_THREAD_SLICE) : FF_THREAD_SLICE;
    if (av.avcodec_open2(codec.get(), decoder, nullptr) < 0) return false;

    picture = TFramePtr(av.av_frame_alloc(), TFrameFreer{av.av_frame_free});
    scratch = TFramePtr(av.av_frame_alloc(), TFrameFreer{av.av_frame_free});
    packet = TPacketPtr(av.av_packet_alloc(), TPacketFreer{av.av_packet_free});
    sws = TSwsPtr(nullptr, TSwsFreer{av.sws_freeContext});
    if (!picture || !scratch || !packet) return false;

    ReadGeometry();
    // Raw elementary streams state no duration (their packets carry no time stamps), nor do
    // files written to a pipe.
    if (VideoInfo().DurationUs < 0 && format->duration == AV_NOPTS_VALUE) BuildIndex();
    return true;
  }

  void ReadGeometry() {
    const AVStream* st = Stream();
    size_t size = 0;
    const uint8_t* matrix = api().av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size >= 9 * sizeof(int32_t)) {
      int32_t m[9];
      std::memcpy(m, matrix, sizeof m);
      orientation = OrientationFromDisplayMatrix(m);
    }
    aspect = st->sample_aspect_ratio.num > 0 && st->sample_aspect_ratio.den > 0
                 ? st->sample_aspect_ratio
                 : st->codecpar->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0) aspect = {1, 1};
  }

  // Reads every packet of the video stream once (no decoding) for the picture count, the
  // duration and, where the packets carry no presentation times, where the key frames start.
  // Then goes back to the start of the file.
  void BuildIndex() {
    const ff::TAvApi& av = api();
    const TClock::time_point openDeadline = deadline;
    deadline = std::min(deadline, TClock::now() + kIndexBudget);
    int64_t endTs = AV_NOPTS_VALUE;
    bool anyPts = false;
    int read = 0;
    while ((read = av.av_read_frame(format.get(), packet.get())) >= 0 || read == AVERROR(EAGAIN)) {
      if (read < 0) continue;
      if (packet->stream_index == videoIndex) {
        if ((packet->flags & AV_PKT_FLAG_KEY) && packet->pos >= 0)
          index.keys.push_back({index.pictures, packet->pos});
        ++index.pictures;
        anyPts = anyPts || packet->pts != AV_NOPTS_VALUE;
        if (packet->pts != AV_NOPTS_VALUE) {
          const int64_t end = SaturatingAdd(packet->pts, std::max<int64_t>(packet->duration, 0));
          if (endTs == AV_NOPTS_VALUE || end > endTs) endTs = end;
        }
      }
      av.av_packet_unref(packet.get());
    }
    index.built = read == AVERROR_EOF && !DeadlinePassed();
    deadline = openDeadline;
    // Decode times a raw demuxer makes up from the nominal rate are no presentation times: such
    // a stream is timed by counting its pictures.
    const bool noTimes = index.pictures > 0 && !anyPts;
    index.noTimes = noTimes;
    if (!noTimes) index.keys.clear();
    if (index.built) {
      if (noTimes) {
        index.durationUs = PictureIndexTime(index.pictures);
      } else if (endTs != AV_NOPTS_VALUE) {
        int64_t rel;
        if (!__builtin_sub_overflow(endTs, StreamStart(), &rel) && rel > 0)
          index.durationUs = av.av_rescale_q(rel, Stream()->time_base, kMicroseconds);
      }
    }
    if (noTimes ||
        av.av_seek_frame(format.get(), videoIndex, StreamStart(), AVSEEK_FLAG_BACKWARD) < 0)
      av.av_seek_frame(format.get(), -1, 0, AVSEEK_FLAG_BYTE);
  }

  // The time of picture k of a stream without time stamps: k frame lengths of the nominal rate,
  // rounded once (half to even), so that the error never adds up.
  int64_t PictureIndexTime(int64_t k) const {
    const TVideoStreamInfo info = RateInfo();
    if (info.FrameRateNum <= 0 || info.FrameRateDen <= 0) return SaturatingMul(k, 40000);
    return DivideHalfEven(SaturatingMul(SaturatingMul(k, 1000000), info.FrameRateDen),
                          info.FrameRateNum);
  }

  // The number of the first picture at or after `timeUs` (roundUp) or of the last one at or
  // before it.
  int64_t PictureIndexAt(int64_t timeUs, bool roundUp) const {
    const int64_t frame = FrameDuration(RateInfo());
    int64_t k = timeUs / frame;
    while (k > 0 && PictureIndexTime(k) > timeUs) --k;
    while (PictureIndexTime(k + 1) <= timeUs) ++k;
    if (roundUp && PictureIndexTime(k) < timeUs) ++k;
    return k;
  }

  // Moves a stream without time stamps to a key frame of the index: the first at or after
  // `timeUs`, or with `backward` the last at or before it.
  bool SeekIndexed(int64_t timeUs, bool backward) {
    if (index.keys.empty()) return false;
    const TKeyPacket* key = nullptr;
    if (backward) {
      if (timeUs < 0) return false;
      const int64_t k = PictureIndexAt(timeUs, false);
      for (const TKeyPacket& candidate : index.keys)
        if (candidate.picture <= k) key = &candidate;
    } else {
      const int64_t k = PictureIndexAt(std::max<int64_t>(timeUs, 0), true);
      for (const TKeyPacket& candidate : index.keys) {
        if (candidate.picture >= k) {
          key = &candidate;
          break;
        }
      }
      // Beyond an unfinished index the stream goes on from its last known key frame.
      if (!key && !index.built) key = &index.keys.back();
    }
    if (!key || api().av_seek_frame(format.get(), -1, key->position, AVSEEK_FLAG_BYTE) < 0)
      return false;
    nextPicture = key->picture;
    return true;
  }

  AVStream* Stream() const { return format->streams[videoIndex]; }
  bool HasVideo() const { return codec != nullptr; }

  // The stream's rate, the one thing of VideoInfo the index itself needs.
  TVideoStreamInfo RateInfo() const {
    TVideoStreamInfo info;
    AVRational rate = Stream()->avg_frame_rate;
    if (rate.num == 0 || rate.den == 0) rate = Stream()->r_frame_rate;
    info.FrameRateNum = rate.num;
    info.FrameRateDen = rate.den;
    return info;
  }

  // Stored size to displayed size: the aspect widens, then the turn may swap the sides.
  void DisplaySize(int w, int h, int& displayW, int& displayH) const {
    const int wide = DisplayWidthForAspect(w, aspect.num, aspect.den);
    displayW = orientation.SwapsSides() ? h : wide;
    displayH = orientation.SwapsSides() ? wide : h;
  }

  TVideoStreamInfo VideoInfo() const {
    if (!HasVideo()) return {};
    TVideoStreamInfo info = RateInfo();
    const AVStream* st = Stream();
    info.StoredWidth = st->codecpar->width;
    info.StoredHeight = st->codecpar->height;
    DisplaySize(info.StoredWidth, info.StoredHeight, info.FrameWidth, info.FrameHeight);
    info.AspectNum = aspect.num;
    info.AspectDen = aspect.den;
    info.Rotation = orientation.Rotation();
    info.Mirrored = orientation.Mirrored();
    if (index.noTimes || (index.built && index.durationUs >= 0))
      info.DurationUs = index.durationUs;
    else if (st->duration != AV_NOPTS_VALUE && st->duration >= 0)
      info.DurationUs = api().av_rescale_q(st->duration, st->time_base, kMicroseconds);
    return info;
  }

  int64_t StreamStart() const {
    const int64_t start = Stream()->start_time;
    return start == AV_NOPTS_VALUE ? 0 : start;
  }

  int64_t PictureTime(const AVFrame* frame) const {
    const int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE || index.noTimes) {
      // A stream without time stamps (a raw elementary stream): pictures are counted from the
      // start of the file or from the key frame a seek went to.
      return nextPicture < 0 ? NoTime : PictureIndexTime(nextPicture);
    }
    return StreamTime(ts);
  }

  // The stream's time stamp `ts` as a picture time (µs from the stream's start).
  int64_t StreamTime(int64_t ts) const {
    int64_t rel;
    if (__builtin_sub_overflow(ts, StreamStart(), &rel)) return NoTime;
    const int64_t us = api().av_rescale_q(rel, Stream()->time_base, kMicroseconds);
    return us == NoTime ? NoTime + 1 : us;
  }

  // Decodes until one picture is complete; at the end of the input drains the codec.
  bool ReadNext() {
    if (!HasVideo()) return false;
    const ff::TAvApi& av = api();
    int errorsInRow = 0;
    for (;;) {
      if (DeadlinePassed()) return false;
      const int received = av.avcodec_receive_frame(codec.get(), scratch.get());
      if (received == 0) {
        std::swap(picture, scratch);
        av.av_frame_unref(scratch.get());
        havePicture = true;
        frameTime = PictureTime(picture.get());
        if (nextPicture >= 0) ++nextPicture;
        return true;
      }
      if (received == AVERROR_EOF) return false;
      if (received != AVERROR(EAGAIN)) {
        if (++errorsInRow > kMaxDecodeErrorsInRow) return false;
        continue;
      }
      if (inputEnded) return false;
      const int read = av.av_read_frame(format.get(), packet.get());
      if (read == AVERROR(EAGAIN)) continue;
      if (read < 0) {
        // End of the file, a read error or the deadline: hand out what the codec still holds.
        inputEnded = true;
        av.avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      if (packet->stream_index == videoIndex) {
        // A packet the codec refuses is skipped; the stream may recover at the next key frame.
        if (av.avcodec_send_packet(codec.get(), packet.get()) < 0 &&
            ++errorsInRow > kMaxDecodeErrorsInRow) {
          av.av_packet_unref(packet.get());
          return false;
        }
      }
      av.av_packet_unref(packet.get());
    }
  }

  int64_t FrameDurationUs() const { return FrameDuration(VideoInfo()); }

  bool Seek(uint8_t flags, int64_t timeUs) {
    if (!HasVideo()) return false;
    const ff::TAvApi& av = api();
    havePicture = false;
    frameTime = NoTime;
    av.av_frame_unref(picture.get());
    av.avcodec_flush_buffers(codec.get());
    inputEnded = false;
    seekReference = timeUs;
    nextPicture = timeUs <= 0 ? 0 : -1;
    // Half a frame before 0, so that a first picture with a slightly late time stamp is found.
    const int64_t t = timeUs == 0 ? -FrameDurationUs() / 2 : timeUs;
    auto attempt = [&](int seekFlags) {
      const bool backward = seekFlags & AVSEEK_FLAG_BACKWARD;
      if (index.noTimes) {
        // Any picture can only be reached from a key frame before it.
        if (SeekIndexed(t, backward || (seekFlags & AVSEEK_FLAG_ANY))) return true;
        // Without an index entry to go to, the start of the file is always a place to count from.
        if (t > 0 || av.av_seek_frame(format.get(), -1, 0, AVSEEK_FLAG_BYTE) < 0) return false;
        nextPicture = 0;
        return true;
      }
      const int64_t ts =
          SaturatingAdd(MicrosecondsToStream(t, Stream()->time_base, !backward), StreamStart());
      return av.av_seek_frame(format.get(), videoIndex, ts, seekFlags) >= 0;
    };
    return attempt(flags) || attempt(flags ^ AVSEEK_FLAG_BACKWARD);
  }

  // The next packet of the video stream the codec would get. False at the end of the file
  // (`ended`) or on a read error or the deadline.
  bool NextVideoPacket(bool& ended) {
    for (;;) {
      const int read = api().av_read_frame(format.get(), packet.get());
      if (read == AVERROR(EAGAIN)) continue;
      if (read < 0) {
        ended = read == AVERROR_EOF && !DeadlinePassed();
        return false;
      }
      // Packets an edit list cuts off are never shown, nor is one the file cut short.
      if (packet->stream_index == videoIndex &&
          !(packet->flags & (AV_PKT_FLAG_DISCARD | AV_PKT_FLAG_CORRUPT)))
        return true;
      api().av_packet_unref(packet.get());
    }
  }

  bool PictureTimes(int64_t fromUs, int64_t toUs, std::vector<int64_t>& times) {
    const ff::TAvApi& av = api();
    bool ended = false;
    // From a key frame at or before the start: where a seek lands later, go further back.
    for (int64_t k = 0;; k = k == 0 ? 1 : k * 2) {
      const int64_t target = SaturatingAdd(fromUs, -SaturatingMul(k, FrameDurationUs()));
      if (!Seek(kSeekBackward, target) || !NextVideoPacket(ended)) return false;
      const int64_t first = packet->pts == AV_NOPTS_VALUE ? NoTime : StreamTime(packet->pts);
      av.av_packet_unref(packet.get());
      if (first == NoTime || DeadlinePassed()) return false;
      if (first <= fromUs || target < 0) {
        if (!Seek(kSeekBackward, target)) return false;
        break;
      }
    }
    bool complete = false;
    while (!complete && NextVideoPacket(ended)) {
      const int64_t shown = packet->pts == AV_NOPTS_VALUE ? NoTime : StreamTime(packet->pts);
      const int64_t decoded = packet->dts == AV_NOPTS_VALUE ? shown : StreamTime(packet->dts);
      av.av_packet_unref(packet.get());
      if (shown == NoTime) return false;
      if (shown >= fromUs && shown <= toUs) times.push_back(shown);
      // Decode times only grow and no picture is shown before it is decoded: the rest lie later.
      complete = decoded > toUs;
    }
    std::sort(times.begin(), times.end());
    return complete || ended;
  }

  // Makes current the last key frame before `reference`, or the first picture of the file.
  bool KeyFrameBefore(int64_t reference) {
    if (reference == NoTime) reference = 0;
    const int64_t duration = FrameDurationUs();
    // One frame back, then two, three, four; beyond that the distance doubles, so that a
    // container whose seeks land late (no index) still reaches an earlier key frame quickly.
    for (int64_t k = 1;; k = k < 4 ? k + 1 : k * 2) {
      const int64_t target = SaturatingAdd(reference, -SaturatingMul(k, duration));
      if (!Seek(kSeekBackward, target)) return false;
      // A seek may land past the last key frame it can decode from (containers without an
      // index seek by position): then go further back, until nothing is left before 0.
      if (!ReadNext()) {
        if (target < 0 || DeadlinePassed()) return false;
        continue;
      }
      if (frameTime == NoTime || frameTime < reference || frameTime <= 0 || target < 0)
        return true;
      if (DeadlinePassed()) return false;
    }
  }

  bool StepBack() {
    if (!HasVideo() || !havePicture || frameTime == NoTime) return false;
    const int64_t reference = frameTime;
    const int64_t window = SaturatingAdd(reference, -2 * FrameDurationUs());
    if (!KeyFrameBefore(reference)) return false;
    if (frameTime >= reference) return true;  // the first picture: stay there
    int64_t lastBefore = frameTime;
    while (frameTime <= window) {
      lastBefore = frameTime;
      if (!ReadNext()) return false;
    }
    if (frameTime < reference) return true;
    // The picture before the reference lay further back than two frame lengths: decode up to it
    // once more.
    if (!KeyFrameBefore(reference)) return false;
    while (frameTime < lastBefore) {
      if (!ReadNext()) return false;
    }
    return frameTime < reference;
  }

  void FillBlack(TFrameBitmap& bitmap, int width, int height) {
    try {
      bitmap.SetSize(width, height);
    } catch (const std::bad_alloc&) {
      bitmap.SetSize(0, 0);
    }
  }

  bool BuildToneGraph(const AVFrame* f) {
    const ff::TAvApi& av = api();
    toneGraph = TGraphPtr(av.avfilter_graph_alloc(), TGraphFreer{av.avfilter_graph_free});
    toneSource = toneSink = nullptr;
    toneKey = {};
    if (!toneGraph) return false;
    char args[160];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1",
                  f->width, f->height, f->format);
    if (av.avfilter_graph_create_filter(&toneSource, av.avfilter_get_by_name("buffer"), "in", args,
                                        nullptr, toneGraph.get()) < 0 ||
        av.avfilter_graph_create_filter(&toneSink, av.avfilter_get_by_name("buffersink"), "out",
                                        nullptr, nullptr, toneGraph.get()) < 0)
      return false;
    // The chain's open ends: its input is fed by the source, its output feeds the sink.
    AVFilterInOut* outputs = av.avfilter_inout_alloc();
    AVFilterInOut* inputs = av.avfilter_inout_alloc();
    bool parsed = false;
    if (outputs && inputs) {
      outputs->name = av.av_strdup("in");
      outputs->filter_ctx = toneSource;
      inputs->name = av.av_strdup("out");
      inputs->filter_ctx = toneSink;
      parsed = outputs->name && inputs->name &&
               av.avfilter_graph_parse_ptr(toneGraph.get(), kToneMapChain, &inputs, &outputs,
                                           nullptr) >= 0;
    }
    av.avfilter_inout_free(&inputs);
    av.avfilter_inout_free(&outputs);
    if (!parsed || av.avfilter_graph_config(toneGraph.get(), nullptr) < 0) return false;
    toneKey = {f->width, f->height, f->format, f->color_trc, f->color_primaries, f->colorspace,
               f->color_range};
    return true;
  }

  // The HDR picture tone-mapped to SDR, or null when the graph cannot be made or run (the
  // picture is then converted as it is: pale, but shown).
  const AVFrame* ToneMapped(const AVFrame* f) {
    const ff::TAvApi& av = api();
    const TToneKey key{f->width,         f->height,     f->format,     f->color_trc,
                       f->color_primaries, f->colorspace, f->color_range};
    if (!toneGraph || !(toneKey == key)) {
      if (!BuildToneGraph(f)) {
        toneGraph.reset();
        return nullptr;
      }
    }
    if (!toned) toned = TFramePtr(av.av_frame_alloc(), TFrameFreer{av.av_frame_free});
    if (!toned) return nullptr;
    av.av_frame_unref(toned.get());
    if (av.av_buffersrc_add_frame_flags(toneSource, const_cast<AVFrame*>(f),
                                        AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
        av.av_buffersink_get_frame(toneSink, toned.get()) < 0) {
      // A graph that took the picture but gave nothing back is in an unknown state: start anew.
      toneGraph.reset();
      return nullptr;
    }
    return toned.get();
  }

  bool Render(TFrameBitmap& bitmap) {
    if (!HasVideo() || !havePicture) return false;
    const ff::TAvApi& av = api();
    const AVFrame* f = picture.get();
    if (IsHdr(f)) {
      if (const AVFrame* sdr = ToneMapped(f)) f = sdr;
    }
    const int w = f->width, h = f->height;
    if (w <= 0 || h <= 0) {
      FillBlack(bitmap, 0, 0);
      return false;
    }
    const bool turned = !orientation.IsIdentity();
    const int turnedW = orientation.SwapsSides() ? h : w;
    const int turnedH = orientation.SwapsSides() ? w : h;
    int displayW = 0, displayH = 0;
    DisplaySize(w, h, displayW, displayH);
    try {
      // Every pixel is written below, or the picture is filled black.
      bitmap.SetSizeForOverwrite(turnedW, turnedH);
      if (turned) unturned.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    } catch (const std::bad_alloc&) {
      FillBlack(bitmap, 0, 0);
      return false;
    }
    bitmap.DisplayWidth = displayW;
    bitmap.DisplayHeight = displayH;
    const auto format = static_cast<AVPixelFormat>(f->format);
    const AVPixFmtDescriptor* desc = av.av_pix_fmt_desc_get(format);
    const bool yuv = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3;
    const int colorspace = f->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : f->colorspace;
    const int fullRange = f->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                          format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
                          format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
    if (!sws || swsKey.width != w || swsKey.height != h || swsKey.format != f->format ||
        swsKey.colorspace != colorspace || swsKey.fullRange != fullRange) {
      swsKey = {};
      SwsContext* ctx = av.sws_getCachedContext(sws.release(), w, h, format, w, h, AV_PIX_FMT_BGRA,
                                                SWS_BILINEAR, nullptr, nullptr, nullptr);
      sws.reset(ctx);
      if (!ctx) {
        FillBlack(bitmap, turnedW, turnedH);
        return false;
      }
      if (yuv) {
        // Honour the picture's own matrix and range (BT.709 for HD, full range for JPEG).
        const int* table = av.sws_getCoefficients(colorspace);
        av.sws_setColorspaceDetails(ctx, table, fullRange, av.sws_getCoefficients(SWS_CS_DEFAULT),
                                    1, 0, 1 << 16, 1 << 16);
      }
      swsKey = {w, h, f->format, colorspace, fullRange};
    }
    // An upright picture is converted straight into the bitmap; a turned one goes through one
    // more copy that moves each pixel to its place.
    uint8_t* dst[4] = {turned ? unturned.data() : bitmap.Pixels.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {w * 4, 0, 0, 0};
    if (av.sws_scale(sws.get(), f->data, f->linesize, 0, h, dst, dstStride) != h) {
      FillBlack(bitmap, turnedW, turnedH);
      return false;
    }
    if (turned) OrientPixels(unturned.data(), w, h, w * 4, orientation, bitmap);
    return true;
  }
};

TFFDecoder::TFFDecoder() : impl_(std::make_unique<TImpl>()) {}

TFFDecoder::~TFFDecoder() { CloseMedia(); }

bool TFFDecoder::HasCodecLibraries() { return impl_->libs.Loaded(); }

bool TFFDecoder::BindCodecLibraries(const std::string& folder) {
  if (impl_->libs.Loaded()) return true;
  if (!impl_->libs.Load(folder, impl_->useSystemPath)) return false;
  impl_->BuildAllowedDemuxers();
  return true;
}

bool TFFDecoder::OpenMedia(const std::string& fileName) {
  CloseMedia();
  TImpl::TDeadline deadline(*impl_);
  if (impl_->Open(fileName)) return true;
  impl_->Close();
  return false;
}

void TFFDecoder::CloseMedia() { impl_->Close(); }

std::string TFFDecoder::ContainerName() {
  if (!impl_->format) return {};
  const std::string name = impl_->format->iformat->name;
  return IsImageDemuxer(name) ? "image2" : name;
}

int32_t TFFDecoder::VideoTrackCount() { return impl_->videoTracks; }
int32_t TFFDecoder::AudioTrackCount() { return impl_->audioTracks; }

TFileStreamInfo TFFDecoder::QueryFileInfo() {
  TFileStreamInfo info;
  if (!impl_->format) return info;
  // A stream without time stamps has only the duration its pictures make up: the container's
  // figure, where there is one, is an estimate from the bit rate.
  if (impl_->index.noTimes || (impl_->index.built && impl_->index.durationUs >= 0 &&
                               impl_->format->duration == AV_NOPTS_VALUE))
    info.DurationUs = impl_->index.durationUs;
  else if (impl_->format->duration != AV_NOPTS_VALUE && impl_->format->duration >= 0)
    info.DurationUs = impl_->format->duration;  // already in AV_TIME_BASE, microseconds
  return info;
}

TVideoStreamInfo TFFDecoder::QueryVideoInfo() { return impl_->VideoInfo(); }

bool TFFDecoder::ReadNextFrame() {
  TImpl::TDeadline deadline(*impl_);
  return impl_->ReadNext();
}

bool TFFDecoder::SeekTo(uint8_t flags, int64_t timeUs) {
  TImpl::TDeadline deadline(*impl_);
  return impl_->Seek(flags, timeUs);
}

bool TFFDecoder::JumpToNextKeyFrame() {
  if (!impl_->HasVideo()) return false;
  TImpl::TDeadline deadline(*impl_);
  const int64_t duration = impl_->FrameDurationUs();
  const int64_t time = impl_->frameTime;
  const int64_t origin = impl_->havePicture ? time : NoTime;
  const int64_t target = time > 0 ? SaturatingAdd(time, duration) : duration;
  if (!impl_->Seek(kSeekDefault, target) || !impl_->ReadNext()) return false;
  if (origin == NoTime || impl_->frameTime == NoTime || impl_->frameTime > origin) return true;
  // No key frame lies after the current picture, so the seek fell back to the last one at or
  // before it. Decode forward to where we were: the jump fails and the picture stays.
  while (impl_->frameTime < origin && impl_->ReadNext()) {
  }
  return false;
}

bool TFFDecoder::JumpToPreviousKeyFrame() {
  if (!impl_->HasVideo()) return false;
  TImpl::TDeadline deadline(*impl_);
  return impl_->KeyFrameBefore(impl_->havePicture ? impl_->frameTime : impl_->seekReference);
}

bool TFFDecoder::StepBackOneFrame() {
  TImpl::TDeadline deadline(*impl_);
  return impl_->StepBack();
}

int64_t TFFDecoder::FrameTime() { return impl_->frameTime; }

bool TFFDecoder::ReadPictureTimes(int64_t fromUs, int64_t toUs, std::vector<int64_t>& times) {
  times.clear();
  // Streams without time stamps are timed by counting pictures, which only decoding can do.
  if (!impl_->HasVideo() || impl_->index.noTimes) return false;
  TImpl::TDeadline deadline(*impl_);
  const bool read = impl_->PictureTimes(fromUs, toUs, times);
  impl_->Seek(kSeekBackward, fromUs);
  if (!read) times.clear();
  return read;
}

bool TFFDecoder::RenderFrameTo(TFrameBitmap& bitmap) { return impl_->Render(bitmap); }

void TFFDecoder::SetSystemLibraryPathEnabled(bool enabled) { impl_->useSystemPath = enabled; }

void TFFDecoder::SetDecoderThreads(int count, bool frameThreads) {
  impl_->threadCount = std::max(count, 0);
  impl_->frameThreads = frameThreads;
}

}  // namespace clipmint
