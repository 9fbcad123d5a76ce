/*
 * Encodes frames into an animated WebP with libwebp's animation encoder, and reads a WebP file
 * back into a summary. WriteFrame sets up the encoder and its config at index 0, then adds each
 * new frame at a running timestamp built from the delays; it drops frames that repeat an index or
 * arrive before a start. Finish adds the closing timestamp, assembles the whole file in memory and
 * writes it in one go, so nothing reaches disk before then. SummarizeWebpFile demuxes a whole file
 * and walks its frames for counts and timing.
 */
#include "export/webp_frame_writer.h"

#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "export/gif_time_line.h"

namespace clipmint {
namespace {

// Lets unique_ptr release the encoder through libwebp's own delete function.
struct TEncoderDelete {
  void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};
using TEncoder = std::unique_ptr<WebPAnimEncoder, TEncoderDelete>;

// Frees the picture's pixels however the encoding went.
struct TPicture {
  WebPPicture Picture;
  TPicture() { WebPPictureInit(&Picture); }
  ~TPicture() { WebPPictureFree(&Picture); }
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
};

// Adds the encoder's error text when an encoder is given and its text is not empty; callers pass
// nullptr before an encoder exists.
[[noreturn]] void Fail(WebPAnimEncoder* encoder, const char* what) {
  const char* detail = encoder ? WebPAnimEncoderGetError(encoder) : nullptr;
  throw std::runtime_error(std::string("WebP: ") + what +
                           (detail && *detail ? std::string(": ") + detail : std::string()));
}

// errno is saved right after fwrite because fclose may change it; a failed write reports that
// saved value, and a failed close after a full write reports fclose's own errno.
void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) throw std::system_error(errno, std::generic_category(), name);
  const bool written = std::fwrite(data, 1, size, file) == size;
  const int writeErrno = errno;
  if (std::fclose(file) != 0 || !written)
    throw std::system_error(written ? errno : writeErrno, std::generic_category(), name);
}

}  // namespace

// Shared between calls: LastIndex rejects repeated indices, TimestampMs is where the next frame
// starts, and LastDelay (1/100 s) stands in for a held frame's delay.
struct TWebpFrameWriter::TImpl {
  TEncoder Encoder;
  WebPConfig Config{};
  int32_t LastIndex = -1;
  int64_t TimestampMs = 0;
  int32_t LastDelay = 10;
};

TWebpFrameWriter::TWebpFrameWriter() : impl_(std::make_unique<TImpl>()) {}
TWebpFrameWriter::~TWebpFrameWriter() = default;

void TWebpFrameWriter::WriteFrame(const TExportParams& params, int32_t index, TImageBitmap& frame,
                                  int32_t delay, int64_t /*timeUs*/) {
  TImpl& s = *impl_;
  // Index 0 starts a fresh animation sized by this frame, resetting the encoder, the index and the
  // timestamp.
  if (index == 0) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) Fail(nullptr, "library version mismatch");
    // Plays once without Loop; the viewer then stays on the last frame.
    options.anim_params.loop_count = params.Loop ? 0 : 1;
    options.anim_params.bgcolor = 0xffffffff;
    s.Encoder.reset(WebPAnimEncoderNew(frame.Width(), frame.Height(), &options));
    if (!s.Encoder) throw std::bad_alloc();
    if (!WebPConfigInit(&s.Config)) Fail(nullptr, "library version mismatch");
    s.Config.lossless = params.Lossless ? 1 : 0;
    // Lossless: the quality is the effort spent on compression.
    s.Config.quality = params.Lossless ? 75.0f : kWebpLossyQuality;
    s.Config.method = 4;
    s.LastIndex = -1;
    s.TimestampMs = 0;
  } else if (!s.Encoder || index <= s.LastIndex) {
    // A held final frame (or a frame without a start): a play-once WebP needs no hold.
    return;
  }
  // A held frame on a new index (not expected here) lasts as long as the frame before it.
  if (delay == kHeldFrameDelay) delay = s.LastDelay;

  TPicture picture;
  WebPPicture& p = picture.Picture;
  p.use_argb = 1;
  p.width = frame.Width();
  p.height = frame.Height();
  // The BGR import below reads 24-bit rows, so any other format is converted first, and the
  // caller's frame is replaced by the converted one.
  if (frame.PixelFormat() != pf24RGB) {
    TImageBitmap converted;
    frame.ConvertTo(pf24RGB, converted);
    frame = std::move(converted);
  }
  if (!WebPPictureImportBGR(&p, frame.Row(0), static_cast<int>(frame.RowBytes())))
    throw std::bad_alloc();
  // The padding of a fitted frame stays see-through, as in the GIF.
  if (frame.HasAlpha())
    for (int y = 0; y < p.height; ++y) {
      // argb_stride counts pixels, not bytes, so the row is found with uint32_t pointer
      // arithmetic; the alpha replaces the top byte of each pixel.
      uint32_t* row = p.argb + static_cast<size_t>(y) * p.argb_stride;
      const uint8_t* alpha = frame.AlphaRow(y);
      for (int x = 0; x < p.width; ++x)
        row[x] = (row[x] & 0x00ffffffu) | (static_cast<uint32_t>(alpha[x]) << 24);
    }
  // Delays are in 1/100 s and timestamps in ms: with delays 4, 4 and 5, the frames start at 0, 40
  // and 80 ms, and Finish closes at 130 ms.
  if (!WebPAnimEncoderAdd(s.Encoder.get(), &p, static_cast<int>(s.TimestampMs), &s.Config))
    Fail(s.Encoder.get(), "cannot encode a frame");
  s.LastIndex = index;
  s.LastDelay = delay;
  s.TimestampMs += int64_t{delay} * 10;
}

void TWebpFrameWriter::Finish(const TExportParams& params) {
  TImpl& s = *impl_;
  if (!s.Encoder) return;
  // The null picture marks the end time, which gives the last frame its duration.
  if (!WebPAnimEncoderAdd(s.Encoder.get(), nullptr, static_cast<int>(s.TimestampMs), nullptr))
    Fail(s.Encoder.get(), "cannot end the animation");
  WebPData data;
  WebPDataInit(&data);
  const bool assembled = WebPAnimEncoderAssemble(s.Encoder.get(), &data);
  if (!assembled) Fail(s.Encoder.get(), "cannot assemble the file");
  // Releasing the encoder first makes a repeated Finish return early; the assembled data is
  // cleared whether or not the write throws.
  s.Encoder.reset();
  try {
    WriteFile(params.FileName, data.bytes, data.size);
  } catch (...) {
    WebPDataClear(&data);
    throw;
  }
  WebPDataClear(&data);
}

std::optional<TWebpSummary> SummarizeWebpFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  const WebPData data{bytes.data(), bytes.size()};
  // The demuxer reads straight from `bytes`, which stays in scope for its whole life.
  std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&data), WebPDemuxDelete);
  if (!demux) return std::nullopt;
  TWebpSummary s;
  s.Width = static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  s.Height = static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  s.LoopCount = static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_LOOP_COUNT));
  WebPIterator it;
  // Frames are numbered from 1; a file with no frame gives nullopt.
  if (!WebPDemuxGetFrame(demux.get(), 1, &it)) return std::nullopt;
  do {
    ++s.Frames;
    s.DurationMs += it.duration;
    // MinFrameMs starts at -1, so the first frame's duration seeds it.
    s.MinFrameMs = s.Frames == 1 ? it.duration : std::min(s.MinFrameMs, it.duration);
    s.MaxFrameMs = std::max(s.MaxFrameMs, it.duration);
  } while (WebPDemuxNextFrame(&it));
  WebPDemuxReleaseIterator(&it);
  return s;
}

}  // namespace clipmint
