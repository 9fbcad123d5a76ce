/*
 * Chooses one frame's palette and maps colours into it. The constructor tries three routes in
 * turn: a grey ramp, or a copy of a pf8p image's palette; then the exact colours, when there are
 * no more than colorCount of them; and only then the variance split or the neural network that
 * SelectMethod picks. ColorIndex and MapPixels then answer through whichever table or state the
 * constructor left set.
 */
#include "gif/color_quantizer.h"

#include <stdexcept>
#include <utility>

#include "gif/neuquant.h"
#include "gif/variance_split.h"

namespace clipmint {

int QuantizerMethod = -1;
int QuantizerQuality = -1;

namespace {

// Must stay a power of two for the slot masks. With at most 256 keys the table is never more than
// a quarter full, so every probe run reaches an empty slot.
constexpr size_t kExactTableSize = 1024;  // more than four times the largest palette

uint32_t ColorNumber(TBgr c) {
  return (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
}

// Multiplicative hash: the product wraps modulo 2^32 and the top 10 bits remain (32 - 22), giving
// slots 0..1023 to match kExactTableSize.
size_t ExactSlot(uint32_t number) { return (number * 2654435761u) >> 22; }

bool IsGrey(TBgr c) { return c.b == c.r && c.b == c.g; }

bool ImageIsGrey(const TImageBitmap& image) {
  if (image.PixelFormat() == pf8p) {
    for (const TBgr& c : image.Palette())
      if (!IsGrey(c)) return false;
    return true;
  }
  // Formats other than pf8p and pf24RGB count as grey and get the ramp.
  if (image.PixelFormat() != pf24RGB) return true;  // pf1g holds only black and white
  const size_t rowBytes = image.RowBytes();
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* p = image.Row(y);
    for (size_t i = 0; i < rowBytes; i += 3)
      if (p[i] != p[i + 2] || p[i] != p[i + 1]) return false;
  }
  return true;
}

}  // namespace

int TColorQuantizer::SelectMethod(int colorCount) {
  // Automatic choice: for example, 64 colours give 1 (variance split) and 256 give 0.
  if (QuantizerMethod == -1) return colorCount < 128 ? 1 : 0;
  return QuantizerMethod == 1 ? 1 : 0;
}

TColorQuantizer::TColorQuantizer(const TImageBitmap& image, int colorCount, TBgr* palette)
    : image_(image), colorCount_(colorCount) {
  if (colorCount < 1 || colorCount > 256)
    throw std::invalid_argument("colour count outside 1..256");
  const bool grey = ImageIsGrey(image);
  if (grey || image.PixelFormat() != pf24RGB) {
    if (image.PixelFormat() == pf8p) {
      for (int i = 0; i < colorCount; ++i) palette[i] = image.Palette()[i];
    } else {
      // The ramp is only built (and only used by ColorIndex) for true-colour and 1-bit images; a
      // pf8p image keeps its own palette and is looked up in it even when that palette is grey.
      grey_ = true;
      for (int i = 0; i < colorCount; ++i) {
        // Evenly spaced levels: 4 colours give 0, 64, 128 and 192. ColorIndex inverts this, so r =
        // 200 gives 200 * 4 / 256 = 3, which is 192.
        const auto v = static_cast<uint8_t>(static_cast<int>(256.0 / colorCount * i));
        palette[i] = {v, v, v};
      }
    }
    return;
  }
  if (BuildExactPalette(palette)) return;
  method_ = SelectMethod(colorCount);
  if (method_ == 1) {
    auto split = std::make_unique<TVarianceSplit>(image, colorCount, palette);
    cellTable_ = split->CellTable();
    methodData_ = std::move(split);
  } else {
    const int64_t pixels = static_cast<int64_t>(image.Width()) * image.Height();
    methodData_ = std::make_unique<TNeuQuant>(
        image, colorCount, NeuQuantSampleFactor(pixels, QuantizerQuality), palette);
  }
}

TColorQuantizer::~TColorQuantizer() = default;

bool TColorQuantizer::BuildExactPalette(TBgr* palette) {
  exactKeys_.assign(kExactTableSize, 0);
  exactSlots_.assign(kExactTableSize, 0);
  exactColors_.clear();
  // Runs of equal pixels are common, so the previous pixel's colour skips the table.
  uint32_t previous = 0xFFFFFFFFu;
  for (int y = 0; y < image_.Height(); ++y) {
    const uint8_t* p = image_.Row(y);
    for (int x = 0; x < image_.Width(); ++x, p += 3) {
      const uint32_t number = (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
      if (number == previous) continue;
      previous = number;
      size_t slot = ExactSlot(number);
      // Keys hold number + 1 so black (0) is not mistaken for an empty slot.
      while (exactKeys_[slot] != 0 && exactKeys_[slot] != number + 1)
        slot = (slot + 1) & (kExactTableSize - 1);
      if (exactKeys_[slot] != 0) continue;
      // A new colour once the palette is full means the image has too many colours. The tables are
      // emptied and exact_ stays false, so ExactIndex is never reached.
      if (static_cast<int>(exactColors_.size()) == colorCount_) {
        exactColors_.clear();
        exactKeys_.clear();
        exactSlots_.clear();
        return false;
      }
      exactKeys_[slot] = number + 1;
      exactSlots_[slot] = static_cast<uint8_t>(exactColors_.size());
      exactColors_.push_back({p[0], p[1], p[2]});
    }
  }
  exact_ = true;
  for (size_t i = 0; i < exactColors_.size(); ++i) palette[i] = exactColors_[i];
  return true;
}

int32_t TColorQuantizer::ExactIndex(TBgr color) const {
  const uint32_t number = ColorNumber(color);
  // Linear probing from the hash slot. It ends at the matching key or at the first empty slot
  // (-1).
  for (size_t slot = ExactSlot(number); exactKeys_[slot] != 0;
       slot = (slot + 1) & (kExactTableSize - 1)) {
    if (exactKeys_[slot] == number + 1) return exactSlots_[slot];
  }
  return -1;
}

void TColorQuantizer::MapPixels(const uint8_t* bgr, int count, uint8_t* out) const {
  // The cell table is checked first, because the variance split sets both it and methodData_.
  // Exact, grey and pf8p images fall through to per-pixel ColorIndex.
  if (cellTable_) {
    for (int x = 0; x < count; ++x, bgr += 3)
      out[x] = cellTable_[TVarianceSplit::CellOf(bgr[2], bgr[1], bgr[0])];
  } else if (methodData_) {
    methodData_->MapPixels(bgr, count, out);
  } else {
    MapEachPixel([this](TBgr c) { return ColorIndex(c); }, bgr, count, out);
  }
}

int32_t TColorQuantizer::ColorIndex(TBgr color) const {
  if (cellTable_) return cellTable_[TVarianceSplit::CellOf(color.r, color.g, color.b)];
  if (exact_) return ExactIndex(color);
  if (grey_) return color.r * colorCount_ / 256;
  if (methodData_) return methodData_->ColorIndex(color);
  if (image_.PixelFormat() == pf8p) {
    const auto& pal = image_.Palette();
    for (size_t i = 0; i < pal.size(); ++i)
      if (pal[i] == color) return static_cast<int32_t>(i);
    // A colour missing from a pf8p palette gets the index one past its last entry.
    return static_cast<int32_t>(pal.size());
  }
  return 0;
}

}  // namespace clipmint
