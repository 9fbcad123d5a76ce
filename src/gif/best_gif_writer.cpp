#include "gif/best_gif_writer.h"

#include <libimagequant.h>

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

#include "gif/gif_file.h"
#include "gif/gif_layout.h"
#include "gif/gif_lzw.h"
#include "gif/gif_writer.h"

namespace clipmint {

namespace {

struct TRgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A pixel counts as unchanged while its source stays within this many levels (every channel) of
// the source it was drawn from: the decoder then shows that pixel's quantization error plus at
// most this drift, and the frame need not store it.
constexpr int kDrift = 3;
// A frame takes the global colour table when remapping with it costs at most this much more
// error (mean square, libimagequant's units) than a palette of its own.
constexpr double kReuseSlack = 1.15;
constexpr double kReuseMargin = 0.5;
// libimagequant's quality range: no floor, so a frame always gets a palette.
constexpr int kMinQuality = 0;
constexpr int kMaxQuality = 98;
// A frame whose colours the global palette serves at least as well as the first frame's are
// served takes it without a palette of its own being made.
constexpr double kAccept = 1.0;
// After a frame that could not use the global palette, the next few do not try it: the attempt
// costs a remapping, and a scene that left the first frame's colours rarely comes back at once.
constexpr int kMaxReuseBackoff = 16;
constexpr uint8_t kOpaque = 128;  // alpha at or above it is opaque

template <class T, void (*Free)(T*)>
struct TLiqFree {
  void operator()(T* p) const { Free(p); }
};
using TAttrPtr = std::unique_ptr<liq_attr, TLiqFree<liq_attr, liq_attr_destroy>>;
using TImagePtr = std::unique_ptr<liq_image, TLiqFree<liq_image, liq_image_destroy>>;
using TResultPtr = std::unique_ptr<liq_result, TLiqFree<liq_result, liq_result_destroy>>;

void Check(liq_error error) {
  if (error == LIQ_OK) return;
  if (error == LIQ_OUT_OF_MEMORY) throw std::bad_alloc();
  throw std::runtime_error("The colour palette of a frame could not be made");
}

template <class T>
T* Made(T* object) {
  if (!object) throw std::bad_alloc();
  return object;
}

// Indices into a palette of up to 256 colours, one of which may be the transparent one.
struct TPaletted {
  std::vector<TRgba> palette;
  std::vector<uint8_t> indices;
  int transparent = -1;
  double error = 0;  // mean square error per channel of the opaque pixels
};

int BitsFor(size_t colours) {
  int bits = 1;
  while ((size_t{1} << bits) < colours) ++bits;
  return bits;
}

// Mean square error per channel of the opaque pixels against the colours they were given
// (libimagequant's own figure is not always computed).
double MeanSquareError(const std::vector<uint8_t>& rgba, const TPaletted& q) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < q.indices.size(); ++i) {
    if (rgba[4 * i + 3] < kOpaque) continue;
    const TRgba& c = q.palette[q.indices[i]];
    if (c.a < kOpaque) return 1e9;  // an opaque pixel made transparent
    const int d[3] = {rgba[4 * i] - c.r, rgba[4 * i + 1] - c.g, rgba[4 * i + 2] - c.b};
    sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    n += 3;
  }
  return n ? sum / static_cast<double>(n) : 0;
}

// Quantizes and dithers w x h RGBA pixels. With `fixed` the palette is exactly those colours in
// their order (nullopt when libimagequant would not keep them as they are); otherwise it has at
// most maxColors entries, one of them transparent when `reserveTransparent`.
std::optional<TPaletted> Quantize(const std::vector<uint8_t>& rgba, int w, int h, int maxColors,
                                  const std::vector<TRgba>* fixed, bool reserveTransparent) {
  if (fixed && (fixed->size() < 2 || fixed->size() > 256)) return std::nullopt;
  TAttrPtr attr(Made(liq_attr_create()));
  Check(liq_set_max_colors(attr.get(), fixed ? static_cast<int>(fixed->size()) : maxColors));
  Check(liq_set_quality(attr.get(), kMinQuality, kMaxQuality));
  TImagePtr image(Made(liq_image_create_rgba(attr.get(), rgba.data(), w, h, 0)));
  if (fixed) {
    for (const TRgba& c : *fixed)
      Check(liq_image_add_fixed_color(image.get(), {c.r, c.g, c.b, c.a}));
  } else if (reserveTransparent) {
    Check(liq_image_add_fixed_color(image.get(), {0, 0, 0, 0}));
  }
  liq_result* raw = nullptr;
  Check(liq_image_quantize(image.get(), attr.get(), &raw));
  TResultPtr result(raw);
  Check(liq_set_dithering_level(result.get(), 1.0f));

  TPaletted out;
  out.indices.resize(static_cast<size_t>(w) * h);
  Check(
      liq_write_remapped_image(result.get(), image.get(), out.indices.data(), out.indices.size()));
  const liq_palette* palette = liq_get_palette(result.get());
  const int count = static_cast<int>(palette->count);
  for (int i = 0; i < count; ++i) {
    const liq_color& c = palette->entries[i];
    out.palette.push_back(c.a < kOpaque ? TRgba{} : TRgba{c.r, c.g, c.b, 255});
    if (c.a < kOpaque && out.transparent < 0) out.transparent = i;
  }
  if (!fixed) {
    // Transparent is transparent: every entry below kOpaque becomes the one transparent index.
    if (out.transparent >= 0)
      for (uint8_t& index : out.indices)
        if (palette->entries[index].a < kOpaque) index = static_cast<uint8_t>(out.transparent);
    out.error = MeanSquareError(rgba, out);
    return out;
  }

  // Back to the order of the fixed colours.
  uint8_t map[256];
  for (int i = 0; i < count; ++i) {
    const TRgba& c = out.palette[i];
    auto same = [&](const TRgba& f) {
      return f.a < kOpaque ? c.a < kOpaque
                           : c.a >= kOpaque && c.r == f.r && c.g == f.g && c.b == f.b;
    };
    const auto it = std::find_if(fixed->begin(), fixed->end(), same);
    if (it == fixed->end()) return std::nullopt;
    map[i] = static_cast<uint8_t>(it - fixed->begin());
  }
  for (uint8_t& index : out.indices) index = map[index];
  out.palette = *fixed;
  out.transparent = -1;
  for (size_t i = 0; i < fixed->size(); ++i)
    if ((*fixed)[i].a < kOpaque) {
      out.transparent = static_cast<int>(i);
      break;
    }
  out.error = MeanSquareError(rgba, out);
  return out;
}

void PutTable(std::vector<uint8_t>& out, const std::vector<TRgba>& palette, int bits) {
  for (size_t i = 0; i < (size_t{1} << bits); ++i) {
    const TRgba c = i < palette.size() ? palette[i] : TRgba{};
    out.insert(out.end(), {c.r, c.g, c.b});
  }
}

// The frame stays as the next one's background.
constexpr int kDisposal = 1;

// Graphic control extension (first, so that the frame's delay lies kGifDelayOffset bytes into
// what this appends), image descriptor, the local colour table when `local` and the LZW-coded
// indices of `q`'s palette; a lossy level leaves in q.indices what a decoder shows.
void PutFrame(std::vector<uint8_t>& out, int left, int top, int w, int h, int32_t delay,
              TPaletted& q, bool local, int bits, int lossy) {
  PutGifGraphicControl(out, kDisposal, q.transparent >= 0, delay,
                       static_cast<uint8_t>(std::max(q.transparent, 0)));
  PutGifImageDescriptor(out, left, top, w, h, local ? GifLocalTablePacked(bits) : 0);
  if (local) PutTable(out, q.palette, bits);
  std::vector<uint8_t> rgb;
  for (const TRgba& c : q.palette) rgb.insert(rgb.end(), {c.r, c.g, c.b});
  TByteOStream data;
  GifLzwCompressLossy(data, w, h, bits, q.indices.data(), false,
                      {lossy, rgb.data(), static_cast<int>(q.palette.size()), q.transparent});
  out.insert(out.end(), data.Bytes().begin(), data.Bytes().end());
}

// One transparent pixel in the global palette: a frame that only carries a delay.
void PutEmptyFrame(std::vector<uint8_t>& out, int32_t delay, int transparent, int bits) {
  TPaletted q;
  q.indices = {static_cast<uint8_t>(transparent)};
  q.transparent = transparent;
  PutFrame(out, 0, 0, 1, 1, delay, q, false, bits, 0);
}

}  // namespace

struct TBestGifWriter::TImpl {
  std::string fileName;
  int width = 0, height = 0;
  int32_t count = 0;
  std::vector<TRgba> global;
  int globalBits = 1;
  int globalTransparent = 0;
  double globalError = 0;  // the first frame's error with its palette
  int reuseBackoff = 1;    // frames between attempts to use the global palette
  int sinceReuseTry = 0;
  // What a decoder shows after the last frame, and the source each shown pixel was drawn from.
  std::vector<uint8_t> shown;  // r, g, b
  std::vector<uint8_t> drawn;  // r, g, b
  std::vector<uint8_t> opaque;
  uint64_t tableEnd = 0;
  uint64_t trailerAt = 0;
  uint64_t lastDelayAt = 0;
  int32_t lastDelay = 0;
  std::vector<uint8_t> firstFrame;  // kept until the loop extension goes in front of it
  bool usedGlobal = false;
  int lossy = 0;

  void Start(const TImageBitmap& picture, int colorBits, int32_t delay);
  void Append(const TImageBitmap& picture, int colorBits, int32_t delay);
  void Hold(int32_t delay);
  // Appends a frame's bytes (and the trailer) to the file.
  void Write(const std::vector<uint8_t>& frame);
  void Draw(const TImageBitmap& picture, const TPaletted& q, int left, int top, int w, int h,
            const std::vector<uint8_t>& changed);
};

namespace {

void SourcePixel(const TImageBitmap& picture, int x, int y, uint8_t* rgb, bool* opaque) {
  const uint8_t* p = picture.Row(y) + 3 * x;
  rgb[0] = p[2];
  rgb[1] = p[1];
  rgb[2] = p[0];
  *opaque = picture.Alpha(x, y) >= kOpaque;
}

}  // namespace

void TBestGifWriter::TImpl::Draw(const TImageBitmap& picture, const TPaletted& q, int left, int top,
                                 int w, int h, const std::vector<uint8_t>& changed) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const int index = q.indices[i];
      if (!changed[i] || index == q.transparent) continue;
      const size_t at = static_cast<size_t>(top + y) * width + (left + x);
      const TRgba& c = q.palette[index];
      shown[3 * at] = c.r;
      shown[3 * at + 1] = c.g;
      shown[3 * at + 2] = c.b;
      bool unused;
      SourcePixel(picture, left + x, top + y, &drawn[3 * at], &unused);
      opaque[at] = 1;
    }
}

void TBestGifWriter::TImpl::Start(const TImageBitmap& picture, int colorBits, int32_t delay) {
  width = picture.Width();
  height = picture.Height();
  const size_t pixels = static_cast<size_t>(width) * height;
  std::vector<uint8_t> rgba(4 * pixels);
  std::vector<uint8_t> changed(pixels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      bool visible;
      SourcePixel(picture, x, y, &rgba[4 * i], &visible);
      rgba[4 * i + 3] = visible ? 255 : 0;
      if (!visible) rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 0;
      changed[i] = visible;
    }
  // One entry stays transparent, so that later frames can use this palette too.
  TPaletted q = *Quantize(rgba, width, height, 1 << colorBits, nullptr, true);
  global = q.palette;
  globalBits = BitsFor(global.size());
  globalTransparent = q.transparent;
  globalError = q.error;
  reuseBackoff = 1;
  sinceReuseTry = 0;

  std::vector<uint8_t> bytes(kGifSignature, kGifSignature + 6);
  PutGifScreen(bytes, width, height, GifScreenPacked(globalBits), 0);
  PutTable(bytes, global, globalBits);
  tableEnd = bytes.size();
  firstFrame.clear();
  PutFrame(firstFrame, 0, 0, width, height, delay, q, false, globalBits, lossy);
  shown.assign(3 * pixels, 0);
  drawn.assign(3 * pixels, 0);
  opaque.assign(pixels, 0);
  Draw(picture, q, 0, 0, width, height, changed);
  bytes.insert(bytes.end(), firstFrame.begin(), firstFrame.end());
  bytes.push_back(kGifTrailer);

  TGifFile file(fileName, TGifFile::TMode::Create);
  file.WriteAt(0, bytes);
  file.Close();
  trailerAt = bytes.size() - 1;
  lastDelayAt = tableEnd + kGifDelayOffset;
  lastDelay = delay;
  usedGlobal = true;
  count = 1;
}

void TBestGifWriter::TImpl::Write(const std::vector<uint8_t>& frame) {
  TGifFile file(fileName, TGifFile::TMode::Write);
  std::vector<uint8_t> bytes;
  uint64_t at = trailerAt;
  if (count == 1) {
    // The second frame makes it an animation: the loop extension goes in front of the first.
    const auto loop = GifLoopExtension(0);
    bytes.assign(loop.begin(), loop.end());
    bytes.insert(bytes.end(), firstFrame.begin(), firstFrame.end());
    at = tableEnd;
    firstFrame.clear();
    firstFrame.shrink_to_fit();
  }
  const uint64_t frameAt = at + bytes.size();
  bytes.insert(bytes.end(), frame.begin(), frame.end());
  bytes.push_back(kGifTrailer);
  file.WriteAt(at, bytes);
  file.Close();
  trailerAt = at + bytes.size() - 1;
  lastDelayAt = frameAt + kGifDelayOffset;
  ++count;
}

void TBestGifWriter::TImpl::Append(const TImageBitmap& picture, int colorBits, int32_t delay) {
  const size_t pixels = static_cast<size_t>(width) * height;
  std::vector<uint8_t> changedAll(pixels);
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      uint8_t rgb[3];
      bool visible;
      SourcePixel(picture, x, y, rgb, &visible);
      // A pixel that turns transparent keeps what is shown: disposal 1 cannot clear it.
      if (!visible) continue;
      if (opaque[i]) {
        int drift = 0, off = 0;
        for (int c = 0; c < 3; ++c) {
          drift = std::max(drift, std::abs(rgb[c] - drawn[3 * i + c]));
          off = std::max(off, std::abs(rgb[c] - shown[3 * i + c]));
        }
        if (drift <= kDrift || off == 0) continue;
      }
      changedAll[i] = 1;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }

  std::vector<uint8_t> frame;
  if (right < 0) {
    // Nothing changed: one transparent pixel carries the delay.
    PutEmptyFrame(frame, delay, globalTransparent, globalBits);
    usedGlobal = true;
  } else {
    const int w = right - left + 1, h = bottom - top + 1;
    std::vector<uint8_t> rgba(4 * static_cast<size_t>(w) * h);
    std::vector<uint8_t> changed(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        changed[i] = changedAll[static_cast<size_t>(top + y) * width + left + x];
        if (!changed[i]) continue;
        bool visible;
        SourcePixel(picture, left + x, top + y, &rgba[4 * i], &visible);
        rgba[4 * i + 3] = 255;
      }
    std::optional<TPaletted> reused;
    if (++sinceReuseTry >= reuseBackoff) {
      sinceReuseTry = 0;
      reused = Quantize(rgba, w, h, 0, &global, false);
    }
    const bool accept = reused && reused->error <= globalError * kAccept;
    TPaletted own = accept ? TPaletted{} : *Quantize(rgba, w, h, 1 << colorBits, nullptr, false);
    usedGlobal = accept || (reused && reused->error <= own.error * kReuseSlack + kReuseMargin);
    if (reused) reuseBackoff = usedGlobal ? 1 : std::min(2 * reuseBackoff, kMaxReuseBackoff);
    TPaletted& q = usedGlobal ? *reused : own;
    const int bits = usedGlobal ? globalBits : BitsFor(q.palette.size());
    PutFrame(frame, left, top, w, h, delay, q, !usedGlobal, bits, lossy);
    Draw(picture, q, left, top, w, h, changed);
  }
  lastDelay = delay;
  Write(frame);
}

void TBestGifWriter::TImpl::Hold(int32_t delay) {
  // The held copy shows the last picture for `delay`; the last frame, now empty, follows with
  // the delay it had. The same picture on screen for the same times as the copy in front of it.
  {
    TGifFile file(fileName, TGifFile::TMode::Write);
    file.WriteAt(lastDelayAt, GifU16(delay).data(), 2);
    file.Close();
  }
  const int32_t held = lastDelay;
  std::vector<uint8_t> frame;
  PutEmptyFrame(frame, held, globalTransparent, globalBits);
  Write(frame);
  usedGlobal = true;
}

TBestGifWriter::TBestGifWriter() : impl_(std::make_unique<TImpl>()) {}
TBestGifWriter::~TBestGifWriter() = default;

void TBestGifWriter::SetLossy(int level) { impl_->lossy = level; }

bool TBestGifWriter::SetLastDelay(const std::string& fileName, int32_t delay) {
  TImpl& s = *impl_;
  if (s.count == 0 || fileName != s.fileName) return false;
  const std::array<uint8_t, 2> bytes = GifU16(delay);
  // A single frame waits in memory too, for the loop extension to go in front of it.
  if (!s.firstFrame.empty()) std::copy(bytes.begin(), bytes.end(), &s.firstFrame[kGifDelayOffset]);
  TGifFile file(fileName, TGifFile::TMode::Write);
  file.WriteAt(s.lastDelayAt, bytes.data(), 2);
  file.Close();
  s.lastDelay = delay;
  return true;
}
int32_t TBestGifWriter::FrameCount() const { return impl_->count; }
bool TBestGifWriter::LastFrameUsedGlobalPalette() const { return impl_->usedGlobal; }

void TBestGifWriter::WriteFrame(const std::string& fileName, const TImageBitmap& picture,
                                int colorBits, int32_t delay, int32_t index) {
  if (colorBits < 1 || colorBits > 8) throw std::invalid_argument("Colour bits outside 1..8");
  if (picture.PixelFormat() != pf24RGB || picture.Empty() || picture.Width() > 65535 ||
      picture.Height() > 65535)
    throw std::invalid_argument("A GIF frame needs a 24-bit picture of 1..65535 pixels a side");
  TImpl& s = *impl_;
  const int32_t count = s.count;
  if (index != 0 && (fileName != s.fileName || (index != count && index != count - 1)))
    throw std::invalid_argument("Frames go at the end of the file being written");
  if (index != 0 && (picture.Width() != s.width || picture.Height() != s.height))
    throw std::invalid_argument("A later frame must have the size of the first");
  s.count = 0;  // until this frame is on disk
  if (index == 0) {
    s.fileName = fileName;
    s.Start(picture, colorBits, delay);
    return;
  }
  s.count = count;
  try {
    if (index == count)
      s.Append(picture, colorBits, delay);
    else
      s.Hold(delay);
  } catch (...) {
    s.count = 0;
    throw;
  }
}

}  // namespace clipmint
