#include "video/ff_decoder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "base/numeric.h"
#include "video/ff_library.h"
#include "video/picture_renderer.h"
#include "video/picture_time.h"
#include "video/stream_index.h"
#include "video/tone_map.h"

namespace clipmint {
namespace {

using TClock = std::chrono::steady_clock;

// Every operation must end, whatever the file: reads are interrupted after this long.
constexpr auto kOperationDeadline = std::chrono::seconds(20);
// Decode errors in a row after which a stream is taken as unreadable.
constexpr int kMaxDecodeErrorsInRow = 64;
// The share of an open's deadline that indexing a stream without time stamps may take; what is
// not indexed by then is reached by decoding forward from the last key frame found.
constexpr auto kIndexBudget = std::chrono::seconds(8);

// Demuxers that read further files or reach other protocols by what a file says (playlists,
// concatenation lists, manifests, session descriptions, scripts, sidecar subtitle files). A file
// the user picks stays the only thing read.
constexpr const char* kRefusedDemuxers[] = {"hls", "applehttp", "concat",      "dash",
                                            "imf", "sdp",       "rtsp",        "rtp",
                                            "sap", "avisynth",  "vapoursynth", "vobsub"};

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

}  // namespace

struct TFFDecoder::TImpl {
  ff::TAvLibraries libs;
  bool useSystemPath = true;
  int threadCount = 0;
  bool frameThreads = true;
  std::string allowedDemuxers;

  // The open file. Declared after `libs`, so released before the libraries go.
  ff::TAvPtr<AVFormatContext> format;
  ff::TAvPtr<AVCodecContext> codec;
  ff::TAvPtr<AVFrame> picture;  // the current picture
  ff::TAvPtr<AVFrame> scratch;  // receives the next picture, so a failed read keeps the current one
  // The picture after the current one, already decoded by a step back, for the next read.
  ff::TAvPtr<AVFrame> ahead;
  bool haveAhead = false;
  int64_t aheadTime = NoTime;
  ff::TAvPtr<AVPacket> packet;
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

  // The end of the last picture where the container's duration is only an estimate; -1 unknown.
  int64_t measuredEndUs = -1;
  // One pass over the packets at open, for streams that lack time stamps or a duration.
  TStreamIndex index;
  TToneMapper toneMapper{libs.Api()};
  TPictureRenderer renderer{libs.Api()};

  TClock::time_point deadline{};

  const ff::TAvApi& api() const { return libs.Api(); }

  static int Interrupt(void* opaque) {
    const auto* self = static_cast<const TImpl*>(opaque);
    return self->deadline != TClock::time_point{} && TClock::now() > self->deadline;
  }
  bool DeadlinePassed() const { return Interrupt(const_cast<TImpl*>(this)) != 0; }

  // Arms the read deadline for one public operation.
  struct TDeadline {
    explicit TDeadline(TImpl& impl) : impl_(impl) {
      impl_.deadline = TClock::now() + kOperationDeadline;
    }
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
    toneMapper.Reset();
    renderer.Reset();
    packet.reset();
    ahead.reset();
    haveAhead = false;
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
    measuredEndUs = -1;
    index = TStreamIndex();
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
    format = ff::AvOwn(av, raw);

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
    codec = ff::AvOwn(av, av.avcodec_alloc_context3(decoder));
    if (!codec || av.avcodec_parameters_to_context(codec.get(), st->codecpar) < 0) return false;
    codec->pkt_timebase = st->time_base;
    codec->thread_count = threadCount;
    codec->thread_type = frameThreads ? (FF_THREAD_FRAME | FF_THREAD_SLICE) : FF_THREAD_SLICE;
    if (av.avcodec_open2(codec.get(), decoder, nullptr) < 0) return false;

    picture = ff::AvOwn(av, av.av_frame_alloc());
    scratch = ff::AvOwn(av, av.av_frame_alloc());
    ahead = ff::AvOwn(av, av.av_frame_alloc());
    packet = ff::AvOwn(av, av.av_packet_alloc());
    if (!picture || !scratch || !ahead || !packet) return false;

    renderer.ReadGeometry(*st);
    // A damaged header can leave a video's pictures without a size: no picture could be shown
    // or written, so this is no readable video. (A still picture stays one, to be refused as
    // such.)
    const TVideoStreamInfo shown = VideoInfo();
    if ((shown.FrameWidth <= 0 || shown.FrameHeight <= 0) && !IsImageDemuxer(format->iformat->name))
      return false;
    // Raw elementary streams state no duration (their packets carry no time stamps), nor do
    // files written to a pipe.
    if (VideoInfo().DurationUs < 0 && format->duration == AV_NOPTS_VALUE) BuildIndex();
    MeasureEnd();
    return true;
  }

  // Reads every packet of the video stream once for the index, within a share of the open's
  // deadline; then goes back to the start of the file.
  void BuildIndex() {
    const ff::TAvApi& av = api();
    index = TStreamIndex(Stream()->codecpar->codec_id);
    const TClock::time_point openDeadline = deadline;
    deadline = std::min(deadline, TClock::now() + kIndexBudget);
    int read = 0;
    while ((read = av.av_read_frame(format.get(), packet.get())) >= 0 || read == AVERROR(EAGAIN)) {
      if (read < 0) continue;
      if (packet->stream_index == videoIndex) index.Add(*packet);
      av.av_packet_unref(packet.get());
    }
    const bool complete = read == AVERROR_EOF && !DeadlinePassed();
    deadline = openDeadline;
    index.Finish(complete, av, *Stream(), RateInfo());
    if (index.NoTimes() ||
        av.av_seek_frame(format.get(), videoIndex, StreamStart(), AVSEEK_FLAG_BACKWARD) < 0)
      av.av_seek_frame(format.get(), -1, 0, AVSEEK_FLAG_BYTE);
  }

  // Moves a stream without time stamps to a key frame of the index.
  bool SeekIndexed(int64_t timeUs, bool backward) {
    const TStreamIndex::TKeyPacket* key = index.KeyFor(timeUs, backward, RateInfo());
    if (!key || api().av_seek_frame(format.get(), -1, key->position, AVSEEK_FLAG_BYTE) < 0)
      return false;
    nextPicture = key->FirstShown();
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

  TVideoStreamInfo VideoInfo() const {
    if (!HasVideo()) return {};
    TVideoStreamInfo info = RateInfo();
    const AVStream* st = Stream();
    info.StoredWidth = st->codecpar->width;
    info.StoredHeight = st->codecpar->height;
    renderer.DisplaySize(info.StoredWidth, info.StoredHeight, info.FrameWidth, info.FrameHeight);
    info.AspectNum = renderer.Aspect().num;
    info.AspectDen = renderer.Aspect().den;
    info.Rotation = renderer.Orientation().Rotation();
    info.Mirrored = renderer.Orientation().Mirrored();
    if (measuredEndUs >= 0)
      info.DurationUs = measuredEndUs;
    else if (index.NoTimes() || (index.Built() && index.DurationUs() >= 0))
      info.DurationUs = index.DurationUs();
    else if (st->duration != AV_NOPTS_VALUE && st->duration >= 0)
      info.DurationUs = api().av_rescale_q(st->duration, st->time_base, ff::kMicroseconds);
    return info;
  }

  int64_t StreamStart() const { return clipmint::StreamStart(*Stream()); }

  int64_t PictureTime(const AVFrame* frame) const {
    const int64_t ts = frame->best_effort_timestamp;
    // A container may stamp only some pictures (MPEG program streams): one without a stamp
    // follows the picture before it by a frame.
    if (ts == AV_NOPTS_VALUE && !index.NoTimes() && havePicture && frameTime != NoTime)
      return SaturatingAdd(frameTime, FrameDurationUs());
    if (ts == AV_NOPTS_VALUE || index.NoTimes()) {
      // A stream without time stamps (a raw elementary stream): pictures are counted from the
      // start of the file or from the key frame a seek went to.
      return nextPicture < 0 ? NoTime : PictureIndexTime(RateInfo(), nextPicture);
    }
    return StreamTime(ts);
  }

  // The stream's time stamp `ts` as a picture time (µs from the stream's start).
  int64_t StreamTime(int64_t ts) const {
    int64_t rel;
    if (__builtin_sub_overflow(ts, StreamStart(), &rel)) return NoTime;
    const int64_t us = api().av_rescale_q(rel, Stream()->time_base, ff::kMicroseconds);
    return us == NoTime ? NoTime + 1 : us;
  }

  // Decodes until one picture is complete; at the end of the input drains the codec.
  bool ReadNext() {
    if (!HasVideo()) return false;
    const ff::TAvApi& av = api();
    if (haveAhead) {
      std::swap(picture, ahead);
      av.av_frame_unref(ahead.get());
      haveAhead = false;
      havePicture = true;
      frameTime = aheadTime;
      return true;
    }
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
    av.av_frame_unref(ahead.get());
    haveAhead = false;
    av.avcodec_flush_buffers(codec.get());
    inputEnded = false;
    seekReference = timeUs;
    nextPicture = timeUs <= 0 ? 0 : -1;
    // Half a frame before 0, so that a first picture with a slightly late time stamp is found.
    const int64_t t = timeUs == 0 ? -FrameDurationUs() / 2 : timeUs;
    auto attempt = [&](int seekFlags) {
      const bool backward = seekFlags & AVSEEK_FLAG_BACKWARD;
      if (index.NoTimes()) {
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
    // The start: the first key frame is decoded before pictures shown ahead of it, so its decode
    // time lies before 0 where it has B-frames, and a seek for the first key frame at or after a
    // time passes it. MPEG program and transport streams, searched by decode time from any byte,
    // even land past it going backward: their start is their first byte.
    if (timeUs == 0 && !index.NoTimes()) {
      const std::string name = format->iformat->name;
      if ((name == "mpeg" || name == "mpegts") &&
          av.av_seek_frame(format.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0)
        return true;
      if (av.av_seek_frame(format.get(), videoIndex, StreamStart(), AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    }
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
      if (frameTime == NoTime || frameTime < reference || frameTime <= 0 || target < 0) return true;
      if (DeadlinePassed()) return false;
    }
  }

  // A backward seek that keeps its word: the first picture read after it lies at or before
  // `timeUs`. Demuxers that seek by decode times or by searching the file (MPEG program and
  // transport streams, Flash Video) may land on the key frame after it, or where no picture
  // follows; then the seek goes further back. The first picture is decoded here and kept for the
  // next read, which would decode it anyway.
  bool SeekAtOrBefore(uint8_t flags, int64_t timeUs) {
    if (!HasVideo() || index.NoTimes() || timeUs <= 0) return Seek(flags, timeUs);
    const int64_t duration = FrameDurationUs();
    for (int64_t k = 0;; k = k == 0 ? 1 : k * 2) {
      const int64_t target = SaturatingAdd(timeUs, -SaturatingMul(k, duration));
      if (!Seek(flags, target)) return false;
      if (target <= 0) break;  // the start of the video: nothing lies before it
      if (ReadNext() && (frameTime == NoTime || frameTime <= timeUs)) {
        std::swap(picture, ahead);
        aheadTime = frameTime;
        haveAhead = true;
        havePicture = false;
        frameTime = NoTime;
        break;
      }
      if (DeadlinePassed()) return false;
    }
    seekReference = timeUs;
    return true;
  }

  // Program and transport streams state a duration estimated from the last time stamps near the
  // end of the file, which misses the pictures that carry none and the last picture's own length:
  // the end of the last picture is found by decoding the last group of pictures once at open, so
  // that the end of the track bar is the last picture.
  void MeasureEnd() {
    if (format->duration_estimation_method != AVFMT_DURATION_FROM_PTS ||
        format->duration == AV_NOPTS_VALUE || format->duration <= 0)
      return;
    int64_t last = NoTime;
    if (SeekAtOrBefore(kSeekBackward, format->duration)) {
      while (ReadNext()) last = frameTime;
    }
    if (last != NoTime && last >= 0) measuredEndUs = SaturatingAdd(last, FrameDurationUs());
    Seek(kSeekDefault, 0);
  }

  bool StepBack() {
    if (!HasVideo() || !havePicture || frameTime == NoTime) return false;
    const int64_t reference = frameTime;
    if (!KeyFrameBefore(reference)) return false;
    if (frameTime >= reference) return true;  // the first picture: stay there
    // Decode on until the reference comes again: the picture before it becomes current and the
    // reference waits for the next read. No frame length is trusted to say where the picture
    // before lies: stated rates are often wrong, and time stamps need not be regular.
    const ff::TAvApi& av = api();
    for (;;) {
      std::swap(picture, ahead);  // the latest picture before the reference waits in `ahead`
      const int64_t before = frameTime;
      const bool read = ReadNext();
      if (read && frameTime != NoTime && frameTime < reference) {
        av.av_frame_unref(ahead.get());
        continue;
      }
      std::swap(picture, ahead);
      if (read) {
        aheadTime = frameTime;
        haveAhead = true;
      } else {
        av.av_frame_unref(ahead.get());  // the video ended before the reference came again
      }
      frameTime = before;
      havePicture = true;
      return true;
    }
  }

  bool Render(TFrameBitmap& bitmap) {
    if (!HasVideo() || !havePicture) return false;
    const AVFrame* f = picture.get();
    if (IsHdrPicture(*f)) {
      if (const AVFrame* sdr = toneMapper.Map(*f)) f = sdr;
    }
    return renderer.Render(*f, bitmap);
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
  const TStreamIndex& index = impl_->index;
  if (impl_->measuredEndUs >= 0)
    info.DurationUs = impl_->measuredEndUs;
  else if (index.NoTimes() ||
           (index.Built() && index.DurationUs() >= 0 && impl_->format->duration == AV_NOPTS_VALUE))
    info.DurationUs = index.DurationUs();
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
  if (flags & kSeekBackward) return impl_->SeekAtOrBefore(flags, timeUs);
  return impl_->Seek(flags, timeUs);
}

bool TFFDecoder::JumpToNextKeyFrame() {
  if (!impl_->HasVideo()) return false;
  TImpl::TDeadline deadline(*impl_);
  const int64_t duration = impl_->FrameDurationUs();
  const int64_t time = impl_->frameTime;
  const int64_t origin = impl_->havePicture ? time : NoTime;
  const int64_t target = time > 0 ? SaturatingAdd(time, duration) : duration;
  const bool landed = impl_->Seek(kSeekDefault, target) && impl_->ReadNext();
  if (landed && (origin == NoTime || impl_->frameTime == NoTime || impl_->frameTime > origin))
    return true;
  if (origin == NoTime) return false;
  // No key frame lies after the current picture: the seek fell back to the last one at or
  // before it, or went to the end of the file. The jump fails and the picture stays.
  if (!landed || impl_->frameTime > origin) impl_->KeyFrameBefore(SaturatingAdd(origin, 1));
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
  if (!impl_->HasVideo() || impl_->index.NoTimes()) return false;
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
