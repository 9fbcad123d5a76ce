#include "video/mp4_encoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "video/ff_library.h"

namespace clipmint {
namespace {

// The video's clock: 90 kHz, the usual one of video, on which 24, 25, 30 and 30000/1001 frames a
// second and their speed changes fall on whole ticks.
constexpr AVRational kTicks{1, 90000};
constexpr int kIoBufferBytes = 64 * 1024;

int64_t TicksOf(int64_t us) {
  // Rounded to the nearest tick; µs × 9 / 100 stays far inside 64 bits for any video.
  return (us * 9 + (us >= 0 ? 50 : -50)) / 100;
}

// One way into the output file: its own position, so that the faststart pass can read the data
// through one context while it writes it further on through the other.
struct TFileIo {
  int Fd = -1;
  int64_t Position = 0;
  int Errno = 0;  // the first failure, reported by the caller
};

int ReadIo(void* opaque, uint8_t* buf, int size) {
  auto& io = *static_cast<TFileIo*>(opaque);
  const ssize_t n = ::pread(io.Fd, buf, static_cast<size_t>(size), io.Position);
  if (n < 0) {
    io.Errno = errno;
    return AVERROR(io.Errno);
  }
  if (n == 0) return AVERROR_EOF;
  io.Position += n;
  return static_cast<int>(n);
}

int WriteIo(void* opaque, uint8_t* buf, int size) {
  auto& io = *static_cast<TFileIo*>(opaque);
  for (int done = 0; done < size;) {
    const ssize_t n = ::pwrite(io.Fd, buf + done, static_cast<size_t>(size - done), io.Position);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      io.Errno = n < 0 ? errno : EIO;
      return AVERROR(io.Errno);
    }
    done += static_cast<int>(n);
    io.Position += n;
  }
  return size;
}

int64_t SeekIo(void* opaque, int64_t offset, int whence) {
  auto& io = *static_cast<TFileIo*>(opaque);
  struct stat st {};
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      if (::fstat(io.Fd, &st) != 0) return AVERROR(errno);
      return st.st_size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += io.Position;
      break;
    case SEEK_END:
      if (::fstat(io.Fd, &st) != 0) return AVERROR(errno);
      offset += st.st_size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  io.Position = offset;
  return offset;
}

// An I/O context on `file`, with the buffer FFmpeg wants from av_malloc.
AVIOContext* MakeIo(const ff::TAvApi& av, TFileIo& file, bool write) {
  auto* buffer = static_cast<unsigned char*>(av.av_malloc(kIoBufferBytes));
  if (!buffer) return nullptr;
  AVIOContext* io = av.avio_alloc_context(buffer, kIoBufferBytes, write ? 1 : 0, &file, &ReadIo,
                                          write ? &WriteIo : nullptr, &SeekIo);
  if (!io) av.av_free(buffer);
  return io;
}

void FreeIo(const ff::TAvApi& av, AVIOContext*& io) {
  if (!io) return;
  av.av_free(io->buffer);  // FFmpeg may have replaced the one given
  av.avio_context_free(&io);
}

// The encoders to try, best first: libx264 has the constant rate factor, FFmpeg's preferred
// H.264 encoder may be a hardware one that needs a device to open. CLIPMINT_H264_ENCODERS,
// FFmpeg's names of H.264 encoders separated by commas, replaces them: to choose one the
// libraries have, or, empty, to see the program as an FFmpeg built without any would leave it.
std::vector<const AVCodec*> EncodersToTry(const ff::TAvApi& av) {
  const char* chosen = std::getenv("CLIPMINT_H264_ENCODERS");
  if (!chosen)
    return {av.avcodec_find_encoder_by_name("libx264"), av.avcodec_find_encoder(AV_CODEC_ID_H264)};
  std::vector<const AVCodec*> codecs;
  std::string_view names(chosen);
  while (!names.empty()) {
    const size_t comma = std::min(names.find(','), names.size());
    const std::string name(names.substr(0, comma));
    names.remove_prefix(std::min(comma + 1, names.size()));
    const AVCodec* codec = av.avcodec_find_encoder_by_name(name.c_str());
    if (codec && codec->id == AV_CODEC_ID_H264) codecs.push_back(codec);
  }
  return codecs;
}

template <typename F>
const AVCodec* FirstEncoder(const ff::TAvApi& av, F opens) {
  for (const AVCodec* codec : EncodersToTry(av)) {
    if (!codec) continue;
    bool yuv420 = !codec->pix_fmts;
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
      yuv420 = yuv420 || *f == AV_PIX_FMT_YUV420P;
    if (yuv420 && opens(codec)) return codec;
  }
  return nullptr;
}

// The codec context of the video, not yet opened.
ff::TAvPtr<AVCodecContext> MakeCodecContext(const ff::TAvApi& av, const AVCodec* codec,
                                            int32_t width, int32_t height, AVRational rate) {
  ff::TAvPtr<AVCodecContext> c = ff::AvOwn(av, av.avcodec_alloc_context3(codec));
  if (!c) throw std::bad_alloc();
  c->width = width;
  c->height = height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = kTicks;
  // The encoder's level and rate control go by the nominal rate.
  c->framerate = rate;
  c->sample_aspect_ratio = {1, 1};
  // Said in the stream, so that players do not guess the matrix by the picture's size.
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_IEC61966_2_1;
  return c;
}

bool OpensAtAll(const ff::TAvApi& av, const AVCodec* codec) {
  ff::TAvPtr<AVCodecContext> c = MakeCodecContext(av, codec, 64, 64, {25, 1});
  return av.avcodec_open2(c.get(), codec, nullptr) >= 0;
}

}  // namespace

struct TMp4Encoder::TImpl {
  ff::TAvLibraries Libs;
  const AVCodec* Codec = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Crf = 23;
  TFileIo File;
  TFileIo ReadBack;  // the faststart pass's
  AVIOContext* Io = nullptr;
  AVFormatContext* Format = nullptr;
  AVStream* Stream = nullptr;
  ff::TAvPtr<AVCodecContext> Encoder;
  ff::TAvPtr<SwsContext> Scaler;
  ff::TAvPtr<AVFrame> Held;  // the latest picture: sent once the next one tells its duration
  ff::TAvPtr<AVPacket> Packet;
  bool Holding = false;
  int64_t HeldTicks = 0;
  // How long each picture sent and not yet coded shows, by its time. Each packet carries its
  // picture's own: the container ends the track where the latest picture ends.
  std::map<int64_t, int64_t> Durations;

  const ff::TAvApi& Av() const { return Libs.Api(); }

  ~TImpl() { Close(); }

  void Close() {
    const ff::TAvApi& av = Av();
    Encoder.reset();
    if (Format) av.avformat_free_context(std::exchange(Format, nullptr));
    FreeIo(av, Io);
    if (File.Fd >= 0) ::close(std::exchange(File.Fd, -1));
    Holding = false;
    Durations.clear();
  }

  [[noreturn]] void Fail(const char* what, int error) {
    if (File.Errno != 0) throw std::system_error(File.Errno, std::generic_category(), what);
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(error, text, sizeof text);
    throw std::runtime_error(std::string("MP4: ") + what + ": " + text);
  }

  // Gives the faststart pass its own way to read what was written.
  static int OpenReadBack(AVFormatContext* s, AVIOContext** pb, const char*, int flags,
                          AVDictionary**) {
    auto& self = *static_cast<TImpl*>(s->opaque);
    if (flags != AVIO_FLAG_READ || !self.Io) return AVERROR(EPERM);
    self.ReadBack = {self.File.Fd, 0, 0};
    *pb = MakeIo(self.Av(), self.ReadBack, false);
    return *pb ? 0 : AVERROR(ENOMEM);
  }
  static int CloseReadBack(AVFormatContext* s, AVIOContext* pb) {
    FreeIo(static_cast<TImpl*>(s->opaque)->Av(), pb);
    return 0;
  }

  // Opens the encoder and the muxer once the first picture's duration gives the nominal rate.
  void Start(int64_t firstTicks) {
    const ff::TAvApi& av = Av();
    Encoder =
        MakeCodecContext(av, Codec, Width, Height, {kTicks.den, static_cast<int>(firstTicks)});
    if (av.avformat_alloc_output_context2(&Format, nullptr, "mp4", nullptr) < 0 || !Format)
      throw std::bad_alloc();
    if (Format->oformat->flags & AVFMT_GLOBALHEADER) Encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av.av_dict_set(&options, "crf", std::to_string(Crf).c_str(), 0);
    const int opened = av.avcodec_open2(Encoder.get(), Codec, &options);
    av.av_dict_free(&options);
    if (opened < 0)
      throw TNoH264Encoder(std::string("the H.264 encoder ") + Codec->name + " cannot be opened");
    Stream = av.avformat_new_stream(Format, nullptr);
    if (!Stream) throw std::bad_alloc();
    Stream->time_base = kTicks;
    if (av.avcodec_parameters_from_context(Stream->codecpar, Encoder.get()) < 0)
      throw std::bad_alloc();
    Io = MakeIo(av, File, true);
    if (!Io) throw std::bad_alloc();
    Format->pb = Io;
    Format->opaque = this;
    Format->io_open = &OpenReadBack;
    Format->io_close2 = &CloseReadBack;
    AVDictionary* muxing = nullptr;
    av.av_dict_set(&muxing, "movflags", "+faststart", 0);
    const int header = av.avformat_write_header(Format, &muxing);
    av.av_dict_free(&muxing);
    if (header < 0) Fail("cannot start the file", header);
  }

  // Sends the held picture (or the end, with null) and writes what the encoder has ready.
  void Send(AVFrame* frame) {
    const ff::TAvApi& av = Av();
    int result = av.avcodec_send_frame(Encoder.get(), frame);
    if (result < 0) Fail("cannot encode a picture", result);
    for (;;) {
      result = av.avcodec_receive_packet(Encoder.get(), Packet.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      if (result < 0) Fail("cannot encode a picture", result);
      if (const auto it = Durations.find(Packet->pts); it != Durations.end()) {
        Packet->duration = it->second;
        Durations.erase(it);
      }
      av.av_packet_rescale_ts(Packet.get(), Encoder->time_base, Stream->time_base);
      Packet->stream_index = Stream->index;
      result = av.av_interleaved_write_frame(Format, Packet.get());
      if (result < 0) Fail("cannot write the file", result);
    }
  }

  void SendHeld(int64_t untilTicks) {
    const int64_t duration = untilTicks - HeldTicks;
    if (!Encoder) Start(duration);
    Held->pts = HeldTicks;
    Held->pkt_duration = duration;
    Durations[HeldTicks] = duration;
    Send(Held.get());
    Holding = false;
  }
};

TMp4Encoder::TMp4Encoder() : impl_(std::make_unique<TImpl>()) {}
TMp4Encoder::~TMp4Encoder() = default;

std::optional<std::string> TMp4Encoder::H264EncoderName(const std::string& folder) {
  ff::TAvLibraries libs;
  if (!libs.Load(folder, true)) return std::nullopt;
  const ff::TAvApi& av = libs.Api();
  const AVCodec* codec = FirstEncoder(av, [&](const AVCodec* c) { return OpensAtAll(av, c); });
  if (!codec) return std::nullopt;
  return codec->name;
}

void TMp4Encoder::Open(const std::string& path, int32_t width, int32_t height, int32_t crf) {
  TImpl& s = *impl_;
  s.Close();
  if (!s.Libs.Load({}, true)) throw std::runtime_error("Can not load library! (libavcodec)");
  const ff::TAvApi& av = s.Av();
  if (!s.Codec) s.Codec = FirstEncoder(av, [&](const AVCodec* c) { return OpensAtAll(av, c); });
  if (!s.Codec) throw TNoH264Encoder("the FFmpeg libraries hold no H.264 encoder");
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0)
    throw std::invalid_argument("MP4: the picture's sides must be even");
  s.Width = width;
  s.Height = height;
  s.Crf = std::clamp(crf, kMp4MinCrf, kMp4MaxCrf);
  s.File = {};
  s.File.Fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (s.File.Fd < 0) throw std::system_error(errno, std::generic_category(), path);
  s.Packet = ff::AvOwn(av, av.av_packet_alloc());
  s.Held = ff::AvOwn(av, av.av_frame_alloc());
  if (!s.Packet || !s.Held) throw std::bad_alloc();
  s.Held->format = AV_PIX_FMT_YUV420P;
  s.Held->width = width;
  s.Held->height = height;
  if (av.av_frame_get_buffer(s.Held.get(), 0) < 0) throw std::bad_alloc();
}

void TMp4Encoder::Write(const uint8_t* bgr, size_t stride, int64_t timeUs) {
  TImpl& s = *impl_;
  if (s.File.Fd < 0) throw std::logic_error("MP4: a picture before Open");
  const ff::TAvApi& av = s.Av();
  int64_t ticks = TicksOf(timeUs);
  if (s.Holding) {
    // Pictures closer than a tick apart still get one each.
    ticks = std::max(ticks, s.HeldTicks + 1);
    s.SendHeld(ticks);
  }
  // The encoder may still hold the frame it was sent.
  if (av.av_frame_make_writable(s.Held.get()) < 0) throw std::bad_alloc();
  SwsContext* scaler = av.sws_getCachedContext(
      s.Scaler.release(), s.Width, s.Height, AV_PIX_FMT_BGR24, s.Width, s.Height,
      AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  s.Scaler = ff::AvOwn(av, scaler);
  if (!scaler || stride > INT_MAX) throw std::bad_alloc();
  // RGB to BT.709 studio range, as the stream says.
  av.sws_setColorspaceDetails(scaler, av.sws_getCoefficients(SWS_CS_DEFAULT), 1,
                              av.sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  const uint8_t* planes[1] = {bgr};
  const int strides[1] = {static_cast<int>(stride)};
  if (av.sws_scale(scaler, planes, strides, 0, s.Height, s.Held->data, s.Held->linesize) !=
      s.Height)
    throw std::runtime_error("MP4: the picture could not be converted");
  s.HeldTicks = ticks;
  s.Holding = true;
}

void TMp4Encoder::Finish(int64_t endUs) {
  TImpl& s = *impl_;
  if (!s.Holding && !s.Encoder) {
    s.Close();
    return;
  }
  if (s.Holding) s.SendHeld(std::max(TicksOf(endUs), s.HeldTicks + 1));
  s.Send(nullptr);
  // The faststart pass moves the data behind the moov atom here.
  const int result = s.Av().av_write_trailer(s.Format);
  if (result < 0) s.Fail("cannot end the file", result);
  const int fd = std::exchange(s.File.Fd, -1);
  s.Close();
  if (::close(fd) != 0 && errno != EINTR)
    throw std::system_error(errno, std::generic_category(), "MP4");
}

std::optional<TMp4Summary> SummarizeMp4File(const std::string& path) {
  ff::TAvLibraries libs;
  if (!libs.Load({}, true)) return std::nullopt;
  const ff::TAvApi& av = libs.Api();
  AVDictionary* options = nullptr;
  av.av_dict_set(&options, "protocol_whitelist", "file", 0);
  av.av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
  AVFormatContext* raw = nullptr;
  const int opened = av.avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
  av.av_dict_free(&options);
  if (opened < 0) return std::nullopt;
  ff::TAvPtr<AVFormatContext> format = ff::AvOwn(av, raw);
  if (av.avformat_find_stream_info(format.get(), nullptr) < 0) return std::nullopt;
  int video = -1;
  for (unsigned i = 0; i < format->nb_streams && video < 0; ++i)
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) video = static_cast<int>(i);
  if (video < 0) return std::nullopt;
  const AVStream* st = format->streams[video];
  TMp4Summary s;
  s.Width = st->codecpar->width;
  s.Height = st->codecpar->height;
  ff::TAvPtr<AVPacket> packet = ff::AvOwn(av, av.av_packet_alloc());
  if (!packet) return std::nullopt;
  // The pictures' times, as the track's edit list places them: each shows until the next, the
  // last until the movie ends (its duration, which the edit list sets, is the presentation's;
  // the track's own counts in decoding order, which reordered pictures shift).
  std::vector<int64_t> times;
  while (av.av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE)
      times.push_back(packet->pts);
    av.av_packet_unref(packet.get());
  }
  if (times.empty()) return s;
  std::sort(times.begin(), times.end());
  auto us = [&](int64_t t) { return av.av_rescale_q(t, st->time_base, ff::kMicroseconds); };
  const int64_t end =
      format->duration > 0
          ? times.front() + av.av_rescale_q(format->duration, {1, AV_TIME_BASE}, st->time_base)
          : times.back();
  times.push_back(std::max(end, times.back()));
  s.Frames = static_cast<int32_t>(times.size() - 1);
  s.DurationUs = us(times.back() - times.front());
  for (size_t i = 0; i + 1 < times.size(); ++i) {
    const int64_t frame = us(times[i + 1] - times[i]);
    s.MinFrameUs = i == 0 ? frame : std::min(s.MinFrameUs, frame);
    s.MaxFrameUs = std::max(s.MaxFrameUs, frame);
  }
  return s;
}

}  // namespace clipmint
