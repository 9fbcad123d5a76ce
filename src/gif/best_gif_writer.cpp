#include "gif/best_gif_writer.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

// What best quality gives up at a lossy level. A pixel counts as unchanged while its source stays
// within `drift` levels (every channel) of the source it was drawn from: the decoder then shows
// that pixel's quantization error plus at most this drift, and the frame need not store it.
// `lzw` is the lossy coder's own level, and `quality` libimagequant's aim (up to 100), below
// which a palette may have fewer colours.
struct TTrade {
  int drift = 3;
  int lzw = 0;
  int quality = 98;
};
// The levels between these points lie on the straight line between them. Each point is the
// mix that gave the smallest file for its PSNR on the bench clips: a mild lossy coder first,
// which costs least, then a larger drift, and at the low end palettes of fewer colours; the
// lossy coder alone at the higher levels fell well below that curve.
struct TTradePoint {
  int level;
  TTrade trade;
};
constexpr TTradePoint kTrades[] = {
    {0, {3, 0, 98}},   {20, {3, 10, 98}},  {40, {5, 15, 98}},
    {60, {8, 20, 98}}, {80, {12, 20, 60}}, {100, {20, 20, 40}},
};

TTrade TradeAt(int level) {
  level = std::clamp(level, kTrades[0].level, std::end(kTrades)[-1].level);
  const TTradePoint* b = std::begin(kTrades) + 1;
  while (b->level < level) ++b;
  const TTradePoint& a = b[-1];
  const auto at = [&](int from, int to) {
    return from +
           ((to - from) * (level - a.level) + (b->level - a.level) / 2) / (b->level - a.level);
  };
  return {at(a.trade.drift, b->trade.drift), at(a.trade.lzw, b->trade.lzw),
          at(a.trade.quality, b->trade.quality)};
}
// A frame takes the global colour table when its nearest colours there are at most this much
// further (mean square per channel, sampled) than in a palette of its own.
constexpr double kReuseSlack = 1.15;
constexpr double kReuseMargin = 0.5;
// libimagequant's quality range: no floor, so a frame always gets a palette.
constexpr int kMinQuality = 0;
// libimagequant's speed (1 slowest .. 10): 5 cost at most 0.05 dB against its default 4 on the
// bench clips and saved 10 to 17 % of the quantizer's time; 6 cost 1 to 1.4 dB.
constexpr int kSpeed = 5;
// A frame whose colours the global palette serves at least as well as the first frame's (the
// same sampled measure) takes it without a palette of its own being made.
constexpr double kAccept = 1.0;
// Pixels looked at to compare palettes before mapping with one.
constexpr size_t kSamples = 2048;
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

int SquareDistance(const uint8_t* rgb, int r, int g, int b) {
  return (rgb[0] - r) * (rgb[0] - r) + (rgb[1] - g) * (rgb[1] - g) + (rgb[2] - b) * (rgb[2] - b);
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
    sum += SquareDistance(&rgba[4 * i], c.r, c.g, c.b);
    n += 3;
  }
  return n ? sum / static_cast<double>(n) : 0;
}

// The distinct colours of a frame's opaque pixels, each with its palette index, while they fit a
// palette: a frame with no more colours than allowed (a screen recording, a cartoon) is stored
// exactly, with neither quantization error nor dithering noise.
class TExactColours {
 public:
  explicit TExactColours(size_t limit) : limit_(limit) {}
  // The index of `c`, added in order of first appearance; -1 once the colours exceed the limit.
  int Find(const uint8_t* c) {
    const size_t slot = Slot(c);
    if (keys_[slot] != 0) return indices_[slot];
    if (colours_.size() >= limit_) return -1;
    keys_[slot] = Key(c);
    indices_[slot] = static_cast<uint8_t>(colours_.size());
    colours_.push_back({c[0], c[1], c[2], 255});
    return indices_[slot];
  }
  // Enters the colours of `palette` at their places (the global table); nothing more goes in.
  void Preset(const std::vector<TRgba>& palette, int transparent) {
    for (size_t i = 0; i < palette.size(); ++i) {
      colours_.push_back(static_cast<int>(i) == transparent ? TRgba{} : palette[i]);
      if (static_cast<int>(i) == transparent) continue;
      const uint8_t c[3] = {palette[i].r, palette[i].g, palette[i].b};
      const size_t slot = Slot(c);
      if (keys_[slot] != 0) continue;  // a repeated colour keeps its first index
      keys_[slot] = Key(c);
      indices_[slot] = static_cast<uint8_t>(i);
    }
    limit_ = colours_.size();
  }
  std::vector<TRgba>& Colours() { return colours_; }

 private:
  static uint32_t Key(const uint8_t* c) { return 1u << 24 | c[0] << 16 | c[1] << 8 | c[2]; }
  // Where `c` is, or the empty slot it goes to.
  size_t Slot(const uint8_t* c) const {
    const uint32_t key = Key(c);
    size_t slot = (key * 2654435761u) >> 23;
    while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & (kSlots - 1);
    return slot;
  }
  static constexpr size_t kSlots = 512;  // twice the largest palette
  std::array<uint32_t, kSlots> keys_{};
  std::array<uint8_t, kSlots> indices_{};
  std::vector<TRgba> colours_;
  size_t limit_;
};

// The pixels of `rgba` mapped exactly to `colours` (with `transparent` last when asked or needed),
// or nullopt when they do not fit.
std::optional<TPaletted> MapExactly(const std::vector<uint8_t>& rgba, TExactColours& colours,
                                    bool reserveTransparent) {
  TPaletted out;
  out.indices.resize(rgba.size() / 4);
  bool transparent = reserveTransparent;
  std::vector<size_t> clear;
  for (size_t i = 0; i < out.indices.size(); ++i) {
    if (rgba[4 * i + 3] < kOpaque) {
      transparent = true;
      clear.push_back(i);
      continue;
    }
    const int index = colours.Find(&rgba[4 * i]);
    if (index < 0) return std::nullopt;
    out.indices[i] = static_cast<uint8_t>(index);
  }
  out.palette = std::move(colours.Colours());
  if (transparent) {
    const auto at = std::find_if(out.palette.begin(), out.palette.end(),
                                 [](const TRgba& c) { return c.a < kOpaque; });
    out.transparent = static_cast<int>(at - out.palette.begin());
    if (at == out.palette.end()) out.palette.push_back({});
    for (const size_t i : clear) out.indices[i] = static_cast<uint8_t>(out.transparent);
  }
  return out;
}

// One libimagequant run over w x h RGBA pixels: the palette made, not yet mapped. With `fixed`
// the palette is those colours; otherwise at most maxColors entries, one of them transparent
// when `reserveTransparent`.
struct TLiqRun {
  TAttrPtr attr;
  TImagePtr image;
  TResultPtr result;

  TLiqRun(const std::vector<uint8_t>& rgba, int w, int h, int maxColors,
          const std::vector<TRgba>* fixed, bool reserveTransparent, int quality)
      : attr(Made(liq_attr_create())) {
    Check(liq_set_max_colors(attr.get(), fixed ? static_cast<int>(fixed->size()) : maxColors));
    Check(liq_set_quality(attr.get(), kMinQuality, quality));
    Check(liq_set_speed(attr.get(), kSpeed));
    image.reset(Made(liq_image_create_rgba(attr.get(), rgba.data(), w, h, 0)));
    if (fixed) {
      for (const TRgba& c : *fixed)
        Check(liq_image_add_fixed_color(image.get(), {c.r, c.g, c.b, c.a}));
    } else if (reserveTransparent) {
      Check(liq_image_add_fixed_color(image.get(), {0, 0, 0, 0}));
    }
    liq_result* raw = nullptr;
    Check(liq_image_quantize(image.get(), attr.get(), &raw));
    result.reset(raw);
    Check(liq_set_dithering_level(result.get(), 1.0f));
  }

  std::vector<TRgba> Palette() const {
    std::vector<TRgba> out;
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count; ++i) {
      const liq_color& c = palette->entries[i];
      out.push_back(c.a < kOpaque ? TRgba{} : TRgba{c.r, c.g, c.b, 255});
    }
    return out;
  }

  // The dithered mapping; with `fixed`, in the order of those colours (nullopt when
  // libimagequant did not keep them as they are).
  std::optional<TPaletted> Remap(const std::vector<uint8_t>& rgba,
                                 const std::vector<TRgba>* fixed) {
    TPaletted out;
    out.indices.resize(rgba.size() / 4);
    Check(liq_write_remapped_image(result.get(), image.get(), out.indices.data(),
                                   out.indices.size()));
    out.palette = Palette();
    const auto isClear = [](const TRgba& c) { return c.a < kOpaque; };
    const auto clear = std::find_if(out.palette.begin(), out.palette.end(), isClear);
    if (clear != out.palette.end()) out.transparent = static_cast<int>(clear - out.palette.begin());
    if (!fixed) {
      // Transparent is transparent: every entry below kOpaque becomes the one transparent index.
      if (out.transparent >= 0)
        for (uint8_t& index : out.indices)
          if (isClear(out.palette[index])) index = static_cast<uint8_t>(out.transparent);
      out.error = MeanSquareError(rgba, out);
      return out;
    }
    // Back to the order of the fixed colours.
    uint8_t map[256];
    for (size_t i = 0; i < out.palette.size(); ++i) {
      const TRgba& c = out.palette[i];
      auto same = [&](const TRgba& f) {
        return isClear(f) ? isClear(c) : !isClear(c) && c.r == f.r && c.g == f.g && c.b == f.b;
      };
      const auto it = std::find_if(fixed->begin(), fixed->end(), same);
      if (it == fixed->end()) return std::nullopt;
      map[i] = static_cast<uint8_t>(it - fixed->begin());
    }
    for (uint8_t& index : out.indices) index = map[index];
    out.palette = *fixed;
    const auto fixedClear = std::find_if(fixed->begin(), fixed->end(), isClear);
    out.transparent =
        fixedClear == fixed->end() ? -1 : static_cast<int>(fixedClear - fixed->begin());
    out.error = MeanSquareError(rgba, out);
    return out;
  }
};

// The pixels mapped exactly to `fixed` (nullopt when a colour is missing, or a transparent pixel
// finds no transparent entry).
std::optional<TPaletted> MapToFixedExactly(const std::vector<uint8_t>& rgba,
                                           const std::vector<TRgba>& fixed) {
  TExactColours colours(0);
  const auto transparent =
      std::find_if(fixed.begin(), fixed.end(), [](const TRgba& c) { return c.a < kOpaque; });
  colours.Preset(fixed, static_cast<int>(transparent - fixed.begin()));
  std::optional<TPaletted> exact = MapExactly(rgba, colours, false);
  if (exact && exact->palette.size() == fixed.size()) return exact;
  return std::nullopt;
}

// Quantizes and dithers w x h RGBA pixels with at most maxColors entries, one of them transparent
// when `reserveTransparent`; exactly when the colours fit.
TPaletted Quantize(const std::vector<uint8_t>& rgba, int w, int h, int maxColors,
                   bool reserveTransparent, int quality) {
  // Room for the transparent entry, whether asked for or needed by a transparent pixel.
  TExactColours colours(static_cast<size_t>(maxColors) - 1);
  if (std::optional<TPaletted> exact = MapExactly(rgba, colours, reserveTransparent)) return *exact;
  return *TLiqRun(rgba, w, h, maxColors, nullptr, reserveTransparent, quality).Remap(rgba, nullptr);
}

// Mean square error per channel of every step-th opaque pixel against its nearest colour in
// `palette`: a quick look at how well a palette serves, before any mapping is made.
double SampledError(const std::vector<uint8_t>& rgba, const std::vector<TRgba>& palette) {
  const size_t pixels = rgba.size() / 4;
  const size_t step = std::max<size_t>(1, pixels / kSamples);
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < pixels; i += step) {
    const uint8_t* p = &rgba[4 * i];
    if (p[3] < kOpaque) continue;
    int best = 1 << 30;
    for (const TRgba& c : palette) {
      if (c.a < kOpaque) continue;
      best = std::min(best, SquareDistance(p, c.r, c.g, c.b));
    }
    sum += best;
    n += 3;
  }
  return n ? sum / static_cast<double>(n) : 0;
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

// The global colour table, made from the first frame.
struct TBestGifWriter::TGlobal {
  std::vector<TRgba> palette;
  int bits = 1;
  int transparent = 0;
  double sampledError = 0;  // the first frame's, with this palette
};

struct TBestGifWriter::TFrame {
  int32_t index = 0;
  int colorBits = 8;
  TTrade trade;
  std::shared_ptr<const TGlobal> global;
  // A later frame: the rectangle of what changed, its pixels opaque and the rest clear.
  int left = 0, top = 0, width = 0, height = 0;
  bool empty = false;
  std::vector<uint8_t> rgba;
  // The frame's bytes from its graphic control extension on (delay 0 until written); the first
  // frame's file header and global table in `header`.
  bool coded = false;
  // A later frame's palette and indices from Code on; its bytes wait for WritePlanned's keeping
  // while `mapped`. Once written, what a decoder shows of the frame.
  bool mapped = false;
  TPaletted q;
  std::vector<uint8_t> header;
  std::vector<uint8_t> bytes;
  bool usedGlobal = false;
};

namespace {

// A frame that shows nothing new: one transparent pixel of the global table carries its delay.
void CodeEmpty(TBestGifWriter::TFrame& frame) {
  frame.empty = true;
  frame.q = {};
  PutEmptyFrame(frame.bytes, 0, frame.global->transparent, frame.global->bits);
  frame.usedGlobal = true;
  frame.mapped = false;
  frame.coded = true;
}

}  // namespace

struct TBestGifWriter::TImpl {
  // Planning, in frame order: for each pixel the source it was drawn from, once drawn.
  int width = 0, height = 0;
  std::shared_ptr<const TGlobal> global;
  std::vector<uint8_t> drawn;  // r, g, b
  std::vector<uint8_t> opaque;
  TTrade trade;

  // Writing, in frame order.
  std::string fileName;
  int32_t count = 0;
  uint64_t tableEnd = 0;
  uint64_t trailerAt = 0;
  uint64_t lastDelayAt = 0;
  int32_t lastDelay = 0;
  std::vector<uint8_t> firstFrame;  // kept until the loop extension goes in front of it
  bool usedGlobal = false;
  // What a decoder shows after the frames written: r, g, b and whether anything is there.
  std::vector<uint8_t> screen;

  void PlanFirst(const TImageBitmap& picture, TFrame& frame);
  void PlanLater(const TImageBitmap& picture, TFrame& frame);
  void Start(const TFrame& frame, int32_t delay);
  void Hold(int32_t delay);
  // A mapped frame's pixels that the screen already shows at least as truly become transparent,
  // the frame is cropped to the rest and coded.
  void Keep(TFrame& frame);
  // Lays a written frame's shown pixels onto the screen.
  void Paint(const TFrame& frame);
  // Appends a frame's bytes (and the trailer) to the file.
  void Write(const std::vector<uint8_t>& frame);
};

namespace {

void SourcePixel(const TImageBitmap& picture, int x, int y, uint8_t* rgb, bool* opaque) {
  const uint8_t* p = picture.Row(y) + 3 * x;
  rgb[0] = p[2];
  rgb[1] = p[1];
  rgb[2] = p[0];
  *opaque = picture.Alpha(x, y) >= kOpaque;
}

// The smallest rectangle around the pixels added.
struct TBounds {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  void Add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  bool Empty() const { return right < 0; }
};

void PatchDelay(std::vector<uint8_t>& frame, int32_t delay) {
  const std::array<uint8_t, 2> bytes = GifU16(delay);
  std::copy(bytes.begin(), bytes.end(), &frame[kGifDelayOffset]);
}

}  // namespace

void TBestGifWriter::TImpl::PlanFirst(const TImageBitmap& picture, TFrame& frame) {
  width = picture.Width();
  height = picture.Height();
  const size_t pixels = static_cast<size_t>(width) * height;
  std::vector<uint8_t> rgba(4 * pixels);
  drawn.assign(3 * pixels, 0);
  opaque.assign(pixels, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      bool visible;
      SourcePixel(picture, x, y, &rgba[4 * i], &visible);
      rgba[4 * i + 3] = visible ? 255 : 0;
      if (!visible) rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 0;
    }
  // One entry stays transparent, so that later frames can use this palette too.
  TPaletted q = Quantize(rgba, width, height, 1 << frame.colorBits, true, frame.trade.quality);
  auto g = std::make_shared<TGlobal>();
  g->palette = q.palette;
  g->bits = BitsFor(g->palette.size());
  g->transparent = q.transparent;
  g->sampledError = SampledError(rgba, g->palette);
  global = g;
  frame.global = g;

  frame.header.assign(kGifSignature, kGifSignature + 6);
  PutGifScreen(frame.header, width, height, GifScreenPacked(g->bits), 0);
  PutTable(frame.header, g->palette, g->bits);
  PutFrame(frame.bytes, 0, 0, width, height, 0, q, false, g->bits, frame.trade.lzw);
  for (size_t i = 0; i < pixels; ++i) {
    if (rgba[4 * i + 3] < kOpaque || q.indices[i] == q.transparent) continue;
    std::copy(&rgba[4 * i], &rgba[4 * i + 3], &drawn[3 * i]);
    opaque[i] = 1;
  }
  frame.usedGlobal = true;
  frame.coded = true;
  frame.q = std::move(q);
  frame.width = width;
  frame.height = height;
}

void TBestGifWriter::TImpl::PlanLater(const TImageBitmap& picture, TFrame& frame) {
  frame.global = global;
  const size_t pixels = static_cast<size_t>(width) * height;
  std::vector<uint8_t> changed(pixels);
  TBounds bounds;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      uint8_t rgb[3];
      bool visible;
      SourcePixel(picture, x, y, rgb, &visible);
      // A pixel that turns transparent keeps what is shown: disposal 1 cannot clear it.
      if (!visible) continue;
      if (opaque[i]) {
        int drift = 0;
        for (int c = 0; c < 3; ++c) drift = std::max(drift, std::abs(rgb[c] - drawn[3 * i + c]));
        if (drift <= frame.trade.drift) continue;
      }
      changed[i] = 1;
      std::copy(rgb, rgb + 3, &drawn[3 * i]);
      opaque[i] = 1;
      bounds.Add(x, y);
    }
  if (bounds.Empty()) {
    frame.empty = true;
    return;
  }
  frame.left = bounds.left;
  frame.top = bounds.top;
  frame.width = bounds.right - bounds.left + 1;
  frame.height = bounds.bottom - bounds.top + 1;
  frame.rgba.assign(4 * static_cast<size_t>(frame.width) * frame.height, 0);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const size_t at = static_cast<size_t>(frame.top + y) * width + frame.left + x;
      if (!changed[at]) continue;
      uint8_t* p = &frame.rgba[4 * (static_cast<size_t>(y) * frame.width + x)];
      std::copy(&drawn[3 * at], &drawn[3 * at + 3], p);
      p[3] = 255;
    }
}

void TBestGifWriter::TImpl::Start(const TFrame& frame, int32_t delay) {
  firstFrame = frame.bytes;
  PatchDelay(firstFrame, delay);
  std::vector<uint8_t> bytes = frame.header;
  tableEnd = bytes.size();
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
  screen.assign(4 * static_cast<size_t>(width) * height, 0);
  Paint(frame);
}

void TBestGifWriter::TImpl::Paint(const TFrame& frame) {
  const TPaletted& q = frame.q;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const uint8_t index = q.indices[static_cast<size_t>(y) * frame.width + x];
      if (index == q.transparent) continue;
      uint8_t* p = &screen[4 * ((static_cast<size_t>(frame.top) + y) * width + frame.left + x)];
      const TRgba& c = q.palette[index];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = 1;
    }
}

void TBestGifWriter::TImpl::Keep(TFrame& frame) {
  TPaletted& q = frame.q;
  // A palette of its own that every changed pixel used has no transparent entry yet.
  if (q.transparent < 0 && q.palette.size() < (size_t{1} << frame.colorBits)) {
    q.transparent = static_cast<int>(q.palette.size());
    q.palette.push_back({});
  }
  if (q.transparent >= 0) {
    TBounds bounds;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        const size_t i = static_cast<size_t>(y) * frame.width + x;
        uint8_t& index = q.indices[i];
        if (index == q.transparent) continue;
        const uint8_t* shown =
            &screen[4 * ((static_cast<size_t>(frame.top) + y) * width + frame.left + x)];
        const uint8_t* source = &frame.rgba[4 * i];
        const TRgba& c = q.palette[index];
        // Never less true than the new colour, so a still area under noise or dithering keeps
        // what it shows: no bytes, no shimmer.
        if (shown[3] && SquareDistance(source, shown[0], shown[1], shown[2]) <=
                            SquareDistance(source, c.r, c.g, c.b)) {
          index = static_cast<uint8_t>(q.transparent);
          continue;
        }
        bounds.Add(x, y);
      }
    if (bounds.Empty()) return CodeEmpty(frame);
    const int w = bounds.right - bounds.left + 1, h = bounds.bottom - bounds.top + 1;
    if (w < frame.width || h < frame.height) {
      std::vector<uint8_t> cropped(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y)
        std::copy_n(&q.indices[static_cast<size_t>(bounds.top + y) * frame.width + bounds.left], w,
                    &cropped[static_cast<size_t>(y) * w]);
      q.indices = std::move(cropped);
      frame.left += bounds.left;
      frame.top += bounds.top;
      frame.width = w;
      frame.height = h;
    }
  }
  const int bits = frame.usedGlobal ? frame.global->bits : BitsFor(q.palette.size());
  PutFrame(frame.bytes, frame.left, frame.top, frame.width, frame.height, 0, q, !frame.usedGlobal,
           bits, frame.trade.lzw);
  frame.rgba.clear();
  frame.rgba.shrink_to_fit();
  frame.mapped = false;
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
  PutEmptyFrame(frame, held, global->transparent, global->bits);
  Write(frame);
  usedGlobal = true;
}

TBestGifWriter::TBestGifWriter() : impl_(std::make_unique<TImpl>()) {}
TBestGifWriter::~TBestGifWriter() = default;

void TBestGifWriter::SetLossy(int level) { impl_->trade = TradeAt(level); }

bool TBestGifWriter::SetLastDelay(const std::string& fileName, int32_t delay) {
  TImpl& s = *impl_;
  if (s.count == 0 || fileName != s.fileName) return false;
  const std::array<uint8_t, 2> bytes = GifU16(delay);
  // A single frame waits in memory too, for the loop extension to go in front of it.
  if (!s.firstFrame.empty()) PatchDelay(s.firstFrame, delay);
  TGifFile file(fileName, TGifFile::TMode::Write);
  file.WriteAt(s.lastDelayAt, bytes.data(), 2);
  file.Close();
  s.lastDelay = delay;
  return true;
}
int32_t TBestGifWriter::FrameCount() const { return impl_->count; }
bool TBestGifWriter::LastFrameUsedGlobalPalette() const { return impl_->usedGlobal; }

std::shared_ptr<TBestGifWriter::TFrame> TBestGifWriter::Plan(const TImageBitmap& picture,
                                                             int colorBits, int32_t index) {
  if (colorBits < 1 || colorBits > 8) throw std::invalid_argument("Colour bits outside 1..8");
  if (picture.PixelFormat() != pf24RGB || picture.Empty() || picture.Width() > 65535 ||
      picture.Height() > 65535)
    throw std::invalid_argument("A GIF frame needs a 24-bit picture of 1..65535 pixels a side");
  TImpl& s = *impl_;
  if (index != 0 && !s.global) throw std::invalid_argument("Frames go after a first frame");
  if (index != 0 && (picture.Width() != s.width || picture.Height() != s.height))
    throw std::invalid_argument("A later frame must have the size of the first");
  auto frame = std::make_shared<TFrame>();
  frame->index = index;
  frame->colorBits = colorBits;
  frame->trade = s.trade;
  if (index == 0) {
    s.global.reset();  // until the first frame's palette is made
    s.PlanFirst(picture, *frame);
  } else {
    s.PlanLater(picture, *frame);
  }
  return frame;
}

void TBestGifWriter::Code(TFrame& frame) {
  if (frame.coded) return;
  if (frame.empty) return CodeEmpty(frame);
  const TGlobal& g = *frame.global;
  const std::vector<uint8_t>& rgba = frame.rgba;
  const int w = frame.width, h = frame.height, colours = 1 << frame.colorBits;
  const int quality = frame.trade.quality;
  // An exact mapping first (the global table's, else a palette of the frame's own colours); else
  // one palette is made and one dithered mapping, with the global table where the sampled
  // nearest colours say it serves about as well.
  std::optional<TPaletted> q = MapToFixedExactly(rgba, g.palette);
  bool usedGlobal = q.has_value();
  if (!q) {
    TExactColours own(static_cast<size_t>(colours) - 1);
    q = MapExactly(rgba, own, false);
  }
  if (!q) {
    const double globalError = SampledError(rgba, g.palette);
    std::optional<TLiqRun> own;
    usedGlobal = globalError <= g.sampledError * kAccept;
    if (!usedGlobal) {
      own.emplace(rgba, w, h, colours, nullptr, false, quality);
      usedGlobal = globalError <= SampledError(rgba, own->Palette()) * kReuseSlack + kReuseMargin;
    }
    if (usedGlobal) q = TLiqRun(rgba, w, h, 0, &g.palette, false, quality).Remap(rgba, &g.palette);
    if (!q) {
      usedGlobal = false;
      if (!own) own.emplace(rgba, w, h, colours, nullptr, false, quality);
      q = own->Remap(rgba, nullptr);
    }
  }
  frame.usedGlobal = usedGlobal;
  frame.q = std::move(*q);
  frame.mapped = true;
  frame.coded = true;
}

void TBestGifWriter::WritePlanned(const std::string& fileName, TFrame& frame, int32_t delay,
                                  int32_t index) {
  TImpl& s = *impl_;
  const int32_t count = s.count;
  if (index != 0 && (fileName != s.fileName || (index != count && index != count - 1)))
    throw std::invalid_argument("Frames go at the end of the file being written");
  if ((index == 0) != (frame.index == 0))
    throw std::invalid_argument("Only a planned first frame starts a file");
  s.count = 0;  // until this frame is on disk
  try {
    if (index == 0) {
      s.fileName = fileName;
      s.Start(frame, delay);
      return;
    }
    s.count = count;
    if (index == count - 1) {
      s.Hold(delay);
      return;
    }
    Code(frame);
    if (frame.mapped) s.Keep(frame);
    if (!frame.empty) s.Paint(frame);
    PatchDelay(frame.bytes, delay);
    s.Write(frame.bytes);
    s.lastDelay = delay;
    s.usedGlobal = frame.usedGlobal;
  } catch (...) {
    s.count = 0;
    throw;
  }
}

void TBestGifWriter::WriteFrame(const std::string& fileName, const TImageBitmap& picture,
                                int colorBits, int32_t delay, int32_t index) {
  const TImpl& s = *impl_;
  if (index != 0 && (fileName != s.fileName || (index != s.count && index != s.count - 1)))
    throw std::invalid_argument("Frames go at the end of the file being written");
  if (index != 0 && index == s.count - 1) {
    // The held final frame: the picture is the last one again.
    TFrame held;
    held.index = index;
    WritePlanned(fileName, held, delay, index);
    return;
  }
  const std::shared_ptr<TFrame> frame = Plan(picture, colorBits, index);
  Code(*frame);
  WritePlanned(fileName, *frame, delay, index);
}

}  // namespace clipmint
