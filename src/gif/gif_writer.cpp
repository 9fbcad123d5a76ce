#include "gif/gif_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <stdexcept>

#include "gif/gif_file.h"
#include "gif/gif_layout.h"
#include "gif/gif_lzw.h"

namespace clipmint {

namespace {

constexpr int kMaxSide = 65535;

void Report(TGifProgress& progress, int percent) {
  if (progress.ProgressProc) progress.ProgressProc(percent);
}

// The routine's own flag when a caller hands none, so that the checkpoints always have one.
bool& AbortFlagOf(TGifProgress& progress, bool& fallback) {
  return progress.AbortFlag ? *progress.AbortFlag : fallback;
}

// Header, table and extension writes must land whole; a short one raises AbortFlag.
void Put(std::ostream& stream, const std::vector<uint8_t>& bytes, bool& abort) {
  stream.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  if (!stream) abort = true;
}

uint32_t Luminance(TBgr c) { return 299u * c.r + 587u * c.g + 114u * c.b; }

// Counts the distinct colours of a pf24RGB or pf8p picture, stopping at three.
int DistinctColours(const TImageBitmap& image, TBgr found[2]) {
  int count = 0;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const TBgr c = image.PixelColor(x, y);
      if ((count > 0 && c == found[0]) || (count > 1 && c == found[1])) continue;
      if (count == 2) return 3;
      found[count++] = c;
    }
  }
  return count;
}

// A two-coloured picture as 1 bit per pixel: the darker colour 0, the other 1 (the first seen
// stays 0 when both are equally bright).
TImageBitmap TwoColourBits(const TImageBitmap& image, const TBgr colours[2]) {
  const TBgr dark = Luminance(colours[1]) < Luminance(colours[0]) ? colours[1] : colours[0];
  TImageBitmap bits(image.Width(), image.Height(), pf1g);
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = bits.Row(y);
    for (int x = 0; x < image.Width(); ++x)
      if (!(image.PixelColor(x, y) == dark)) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  return bits;
}

// A frame on its way to being coded: its working picture besides the coding's fields.
struct TGifInsertFrame {
  const TImageBitmap* source = nullptr;
  std::optional<TImageBitmap> converted;  // set when the picture had to change format
  int bits = 8;
  int colorCount = 256;
  bool alpha = false;
  std::array<TBgr, 256> palette{};

  const TImageBitmap& Work() const { return converted ? *converted : *source; }
};

// Index width and working picture of a frame. An insertion keeps a 1-bit request on a picture
// that is neither 1-bit nor two-coloured as it is and codes it with 8-bit indices.
void PlanFrame(const TImageBitmap& image, TIOParams& params, bool insertion,
               TGifInsertFrame& frame) {
  frame.source = &image;
  frame.converted.reset();
  frame.palette = {};
  if (params.ColorBits == 1) {
    frame.bits = 1;
    if (image.PixelFormat() != pf1g) {
      TBgr colours[2];
      if (DistinctColours(image, colours) == 2) {
        frame.converted = TwoColourBits(image, colours);
      } else if (insertion) {
        frame.bits = 8;
      } else {
        frame.converted.emplace();
        image.ConvertTo(pf1g, *frame.converted);
      }
    }
  } else {
    frame.bits = params.ColorBits;
    if (image.PixelFormat() == pf1g) {
      frame.converted.emplace();
      image.ConvertTo(pf24RGB, *frame.converted);
    }
  }
  frame.alpha = image.HasAlpha();
  frame.colorCount = 1 << frame.bits;
  if (frame.alpha) {
    // The last table entry is kept for transparent pixels.
    --frame.colorCount;
    params.GifUseTransparency = true;
  }
}

// The palette of the frame and one index per pixel, rows top down.
std::unique_ptr<TColorQuantizer> MapColours(TGifInsertFrame& frame, std::vector<uint8_t>& indices) {
  const TImageBitmap& work = frame.Work();
  const TImageBitmap& source = *frame.source;
  const int w = work.Width(), h = work.Height();
  indices.resize(static_cast<size_t>(w) * h);
  uint8_t* out = indices.data();
  if (work.PixelFormat() == pf1g) {
    frame.palette[0] = {0, 0, 0};
    frame.palette[1] = {255, 255, 255};
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = work.Row(y);
      for (int x = 0; x < w; ++x) *out++ = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    return nullptr;
  }
  auto quantizer = std::make_unique<TColorQuantizer>(work, frame.colorCount, frame.palette.data());
  const auto transparent = static_cast<uint8_t>(frame.colorCount);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = work.Row(y);
    const uint8_t* alpha = frame.alpha ? source.AlphaRow(y) : nullptr;
    if (work.PixelFormat() == pf8p) {
      for (int x = 0; x < w; ++x) out[x] = alpha && alpha[x] < 255 ? transparent : row[x];
    } else if (!alpha) {
      quantizer->MapPixels(row, w, out);
    } else {
      for (int x = 0; x < w; ++x) {
        if (alpha && alpha[x] < 255) {
          out[x] = transparent;
        } else {
          const uint8_t* p = row + 3 * x;
          out[x] = static_cast<uint8_t>(quantizer->ColorIndex({p[0], p[1], p[2]}) & 0xFF);
        }
      }
    }
    out += w;
  }
  return quantizer;
}

// First entry with the smallest sum of channel differences among the first `count` entries.
uint8_t NearestEntry(const TGifInsertFrame& frame, size_t count, TBgr colour) {
  int best = 1000;
  size_t result = 0;
  for (size_t i = 0; i < count && i < frame.palette.size(); ++i) {
    const TBgr& e = frame.palette[i];
    const int d = std::abs(e.r - colour.r) + std::abs(e.g - colour.g) + std::abs(e.b - colour.b);
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return static_cast<uint8_t>(result);
}

// The palette index a header names for a colour (background, transparent colour).
uint8_t HeaderColourIndex(const TGifInsertFrame& frame, const TColorQuantizer* quantizer,
                          TBgr colour) {
  if (quantizer && frame.Work().PixelFormat() == pf24RGB) {
    const int32_t index = quantizer->ColorIndex(colour);
    if (index >= 0) return static_cast<uint8_t>(index & 0xFF);
    // An exact palette without this colour: the nearest of the colours it holds.
    return NearestEntry(frame, quantizer->ExactColors().size(), colour);
  }
  return NearestEntry(frame, static_cast<size_t>(frame.colorCount), colour);
}

// 2^bits entries in file order (red, green, blue); the reserved and unfilled ones are zero.
void AppendColourTable(std::vector<uint8_t>& out, const TCodedGifFrame& frame) {
  const int entries = 1 << frame.bits;
  for (int i = 0; i < entries; ++i) {
    const TBgr c = i < frame.colorCount ? frame.palette[i] : TBgr{};
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
}

void AppendGraphicControl(std::vector<uint8_t>& out, const TIOParams& params, uint8_t transparent) {
  PutGifGraphicControl(out, params.GifDisposal, params.GifUseTransparency, params.GifDelay,
                       transparent);
}

void AppendImageDescriptor(std::vector<uint8_t>& out, const TIOParams& params,
                           const TImageBitmap& image, uint8_t packed) {
  PutGifImageDescriptor(out, params.GifFrameLeft, params.GifFrameTop, image.Width(), image.Height(),
                        packed);
}

TGifLzwEncoder EncoderOf(const TIOParams& params) {
  return params.GifLzwEncoder ? params.GifLzwEncoder : DefaultGifLzwEncoder;
}

// A lossy level needs the palette, which the record's encoder is not given: it takes our own
// coder then.
void EncodeImage(std::ostream& stream, const TImageBitmap& image, const TGifInsertFrame& frame,
                 std::vector<uint8_t>& indices, const TIOParams& params, TGifLzwEncoder encoder) {
  if (params.GifLossy <= 0) {
    encoder(stream, image.Width(), image.Height(), frame.bits, indices.data(), params.GifInterlace);
    return;
  }
  uint8_t rgb[3 * 256];
  for (int i = 0; i < frame.colorCount; ++i) {
    rgb[3 * i] = frame.palette[i].r;
    rgb[3 * i + 1] = frame.palette[i].g;
    rgb[3 * i + 2] = frame.palette[i].b;
  }
  GifLzwCompressLossy(stream, image.Width(), image.Height(), frame.bits, indices.data(),
                      params.GifInterlace, {params.GifLossy, rgb, frame.colorCount, -1});
}

}  // namespace

void CheckGifFrameLimits(const TImageBitmap& image, const TIOParams& params, bool newFile) {
  auto refuse = [](const std::string& what) { throw std::invalid_argument("GIF frame: " + what); };
  if (image.Width() < 1 || image.Width() > kMaxSide || image.Height() < 1 ||
      image.Height() > kMaxSide)
    refuse("size " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
           " is outside 1..65535");
  if (params.ColorBits < 1 || params.ColorBits > 8)
    refuse("ColorBits " + std::to_string(params.ColorBits) + " is outside 1..8");
  if (params.GifFrameLeft < 0 || params.GifFrameLeft > kMaxSide || params.GifFrameTop < 0 ||
      params.GifFrameTop > kMaxSide)
    refuse("position " + std::to_string(params.GifFrameLeft) + ", " +
           std::to_string(params.GifFrameTop) + " is outside 0..65535");
  if (params.GifDisposal < 0 || params.GifDisposal > 7)
    refuse("disposal " + std::to_string(params.GifDisposal) + " is outside 0..7");
  if (image.PixelFormat() == pf8p && params.ColorBits >= 2) {
    const size_t limit = size_t{1} << params.ColorBits;
    for (int y = 0; y < image.Height(); ++y) {
      const uint8_t* row = image.Row(y);
      if (std::any_of(row, row + image.Width(), [&](uint8_t v) { return v >= limit; }))
        refuse("a palette index does not fit " + std::to_string(params.ColorBits) + " bits");
    }
  }
  if (!newFile) return;
  if (params.GifSignature.size() != 6) refuse("the signature must be 6 characters");
  for (const std::string& line : params.GifCommentLines)
    if (line.empty() || line.size() > 255) refuse("a comment line must hold 1..255 bytes");
}

TCodedGifFrame CodeGifFrame(const TImageBitmap& image, TIOParams& params, bool first) {
  TGifInsertFrame frame;
  PlanFrame(image, params, /*insertion=*/!first, frame);
  std::vector<uint8_t> indices;
  const std::unique_ptr<TColorQuantizer> quantizer = MapColours(frame, indices);

  TCodedGifFrame coded;
  coded.First = first;
  coded.Width = image.Width();
  coded.Height = image.Height();
  if (first)
    coded.background = HeaderColourIndex(frame, quantizer.get(), params.GifBackgroundColor);
  coded.transparent = frame.alpha
                          ? static_cast<uint8_t>(frame.colorCount)
                          : HeaderColourIndex(frame, quantizer.get(), params.GifTransparencyColor);
  // The defaults are installed at start-up; should both be cleared, the built-in coder still
  // keeps a rewritten file whole, while a new file is refused.
  TGifLzwEncoder encoder = EncoderOf(params);
  if (!encoder && !first) encoder = GifLzwCompress;
  if (encoder) {
    TByteOStream data;
    EncodeImage(data, image, frame, indices, params, encoder);
    coded.data = std::move(data.Bytes());
    coded.coded = true;
  }
  coded.bits = frame.bits;
  coded.colorCount = frame.colorCount;
  coded.alpha = frame.alpha;
  coded.palette = frame.palette;
  return coded;
}

const TCodedGifFrame& GifFrameCoding(const TImageBitmap& image, TIOParams& params, bool first,
                                     const TCodedGifFrame* ahead,
                                     std::optional<TCodedGifFrame>& own) {
  if (ahead && ahead->Fits(image, first)) {
    if (ahead->alpha) params.GifUseTransparency = true;
    return *ahead;
  }
  return own.emplace(CodeGifFrame(image, params, first));
}

namespace {

void PutData(std::ostream& stream, const TCodedGifFrame& frame) {
  stream.write(reinterpret_cast<const char*>(frame.data.data()),
               static_cast<std::streamsize>(frame.data.size()));
}

}  // namespace

void WriteGif(std::ostream& stream, const TImageBitmap& image, TIOParams& params,
              TGifProgress& progress, const TCodedGifFrame* ahead) {
  CheckGifFrameLimits(image, params, /*newFile=*/true);
  bool ownFlag = false;
  bool& abort = AbortFlagOf(progress, ownFlag);
  Report(progress, 0);
  if (abort) return;

  {
    std::optional<TCodedGifFrame> own;
    const TCodedGifFrame& frame = GifFrameCoding(image, params, /*first=*/true, ahead, own);

    Report(progress, 30);
    if (abort) return;

    std::vector<uint8_t> bytes(params.GifSignature.begin(), params.GifSignature.begin() + 6);
    PutGifScreen(bytes, image.Width(), image.Height(), GifScreenPacked(frame.bits),
                 frame.background);
    Put(stream, bytes, abort);

    bytes.clear();
    AppendColourTable(bytes, frame);
    Put(stream, bytes, abort);

    bytes.clear();
    AppendGraphicControl(bytes, params, frame.transparent);
    Put(stream, bytes, abort);

    bytes.clear();
    AppendImageDescriptor(bytes, params, image, params.GifInterlace ? 0x40 : 0x00);
    Put(stream, bytes, abort);

    Report(progress, 70);
    if (abort) return;

    if (!frame.coded) {
      abort = true;
      return;
    }
    PutData(stream, frame);
  }

  // A comment extension without a single sub-block trips giflib's DGifSlurp (and every reader
  // built on it) into reading one block too many: no lines, no extension.
  if (!params.GifCommentLines.empty()) {
    std::vector<uint8_t> comment = {kGifExtensionIntroducer, kGifCommentLabel};
    for (const std::string& line : params.GifCommentLines) {
      const size_t len = line.size() % 256;
      comment.push_back(static_cast<uint8_t>(len));
      comment.insert(comment.end(), line.begin(), line.begin() + static_cast<ptrdiff_t>(len));
    }
    comment.push_back(0x00);
    Put(stream, comment, abort);
  }
  Put(stream, {kGifTrailer}, abort);
  Report(progress, 100);
}

void WriteInsertedImage(std::ostream& buffer, const TCodedGifFrame& frame,
                        const TIOParams& params) {
  std::vector<uint8_t> bytes;
  AppendGraphicControl(bytes, params, frame.transparent);
  PutGifImageDescriptor(
      bytes, params.GifFrameLeft, params.GifFrameTop, frame.Width, frame.Height,
      static_cast<uint8_t>(GifLocalTablePacked(frame.bits) | (params.GifInterlace ? 0x40 : 0)));
  AppendColourTable(bytes, frame);
  buffer.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  PutData(buffer, frame);
}

bool SetLastGifDelay(const std::string& fileName, int32_t delay) {
  TGifFile file(fileName, TGifFile::TMode::ReadWrite);
  const std::vector<uint8_t> data = file.ReadAll();
  const std::optional<TGifLayout> layout = WalkGif(data);
  if (!layout) return false;
  const auto& blocks = layout->Blocks;
  auto image = std::find_if(blocks.rbegin(), blocks.rend(),
                            [](const TGifBlock& b) { return b.Kind == TGifBlock::Image; });
  // The extensions between the image before it and this one.
  for (auto b = image == blocks.rend() ? image : std::next(image);
       b != blocks.rend() && b->Kind != TGifBlock::Image; ++b) {
    if (b->Label != kGifGraphicControlLabel || b->End - b->Start < kGifGraphicControlBytes)
      continue;
    file.WriteAt(b->Start + kGifDelayOffset, GifU16(delay).data(), 2);
    file.Close();
    return true;
  }
  return false;
}

int32_t InsertGifImage(const std::string& fileName, const TImageBitmap& image, TIOParams& params,
                       TGifProgress& progress, const TCodedGifFrame* ahead) {
  CheckGifFrameLimits(image, params, /*newFile=*/false);
  TGifFile file(fileName, TGifFile::TMode::ReadWrite);
  bool ownFlag = false;
  bool& abort = AbortFlagOf(progress, ownFlag);
  Report(progress, 0);
  if (abort) return 0;

  int32_t target = params.GifFrameIndex;
  const std::vector<uint8_t> data = file.ReadAll();
  const std::optional<TGifLayout> layout = WalkGif(data);
  if (!layout) {
    abort = false;
    return 0;
  }
  if (layout->TableEnd > data.size()) {
    abort = true;  // the colour table runs past the end: leave the file alone
    return 0;
  }
  TByteOStream out;
  auto copy = [&](size_t from, size_t to) {
    out.write(reinterpret_cast<const char*>(data.data() + from),
              static_cast<std::streamsize>(to - from));
  };
  copy(0, kGifVersionOffset);
  out.write(kGifSignature + kGifVersionOffset, kGifVersionBytes);
  copy(kGifVersionOffset + kGifVersionBytes, layout->TableEnd);

  std::optional<TCodedGifFrame> own;
  const TCodedGifFrame& frame = GifFrameCoding(image, params, /*first=*/false, ahead, own);
  Report(progress, 30);
  if (abort) return 0;

  int32_t count = 0;
  for (const TGifBlock& block : layout->Blocks) {
    if (block.Kind == TGifBlock::Extension) {
      // An empty comment (as earlier versions wrote) is dropped: many readers refuse it.
      if (IsEmptyGifComment(data.data(), block)) continue;
      if (block.Label == kGifGraphicControlLabel && count == target) {
        WriteInsertedImage(out, frame, params);
        target = -1;
        ++count;
      }
      copy(block.Start, block.End);
      continue;
    }
    copy(block.Start, block.End);
    ++count;
    if (count == target) {
      Report(progress, 70);
      if (abort) return 0;
      WriteInsertedImage(out, frame, params);
      target = -1;
      ++count;
    }
  }
  // Image data cut short cannot be repaired: report it and keep the file as it was.
  if (layout->Damaged) {
    abort = true;
    return 0;
  }
  if (count == target) {
    WriteInsertedImage(out, frame, params);
    ++count;
  }
  out.put(static_cast<char>(kGifTrailer));

  own.reset();
  file.WriteAt(0, out.Bytes());
  file.Truncate(out.Bytes().size());
  Report(progress, 100);
  file.Close();
  return count;
}

void EnlargeGifScreen(uint8_t* header, int32_t width, int32_t height) {
  auto enlarge = [&](size_t at, int32_t wanted) {
    const int32_t size = std::max<int32_t>(header[at] | (header[at + 1] << 8), wanted);
    header[at] = static_cast<uint8_t>(size & 0xFF);
    header[at + 1] = static_cast<uint8_t>((size >> 8) & 0xFF);
  };
  enlarge(6, width);
  enlarge(8, height);
}

bool SetGifLoopBytes(std::vector<uint8_t>& bytes, uint16_t loopCount, int32_t screenWidth,
                     int32_t screenHeight) {
  const std::optional<TGifLayout> layout = WalkGif(bytes);
  if (!layout || layout->TableEnd > bytes.size()) return false;  // not a GIF, or its table cut

  std::memcpy(bytes.data() + kGifVersionOffset, kGifSignature + kGifVersionOffset,
              kGifVersionBytes);
  EnlargeGifScreen(bytes.data(), screenWidth, screenHeight);

  // A loop extension already in place is replaced as a whole, not repeated.
  const size_t q = layout->TableEnd;
  const size_t rest = layout->Loop ? layout->Loop->End : q;
  const std::array<uint8_t, 19> ext = GifLoopExtension(loopCount);
  std::vector<uint8_t> result;
  result.reserve(bytes.size() + ext.size());
  result.insert(result.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(q));
  result.insert(result.end(), ext.begin(), ext.end());
  result.insert(result.end(), bytes.begin() + static_cast<ptrdiff_t>(rest), bytes.end());
  bytes = std::move(result);
  return true;
}

void SetGifLoop(const std::string& fileName, uint16_t loopCount, int32_t screenWidth,
                int32_t screenHeight) {
  std::vector<uint8_t> bytes;
  {
    TGifFile file(fileName, TGifFile::TMode::Read);
    bytes = file.ReadAll();
  }
  if (!SetGifLoopBytes(bytes, loopCount, screenWidth, screenHeight)) return;
  TGifFile file(fileName, TGifFile::TMode::Write);
  file.WriteAt(0, bytes);
  file.Truncate(bytes.size());
  file.Close();
}

}  // namespace clipmint
