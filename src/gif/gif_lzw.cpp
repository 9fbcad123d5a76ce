#include "gif/gif_lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace clipmint {

namespace {

// The hash table of the classic compress(1) coder: a prime size keeps the secondary probe
// sequence covering every slot; keys fit 20 bits (pixel << 12 | prefix).
constexpr int kHashSize = 5003;
constexpr int kHashShift = 4;
constexpr int kMaxCode = 4096;  // codes are at most 12 bits wide
constexpr int kMaxBits = 12;
constexpr int kBlockSize = 254;
// Packed bytes are gathered for this many blocks before they go to the stream.
constexpr size_t kPayloadCap = kBlockSize * 32;

// GIF interlace passes: first row and row step.
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

class TLzwEncoder {
 public:
  TLzwEncoder(std::ostream& stream, int codeSize)
      : stream_(stream),
        initBits_(codeSize + 1),
        clearCode_(1 << codeSize),
        endCode_((1 << codeSize) + 1) {
    st_.nBits = initBits_;
    st_.maxCode = (1 << initBits_) - 1;
    st_.freeCode = clearCode_ + 2;
    ClearHash();
  }

  // The code stream always opens with a clear code; the first pixel becomes the prefix.
  void Start(int firstPixel) {
    prefix_ = firstPixel;
    hasPrefix_ = true;
    Output(st_, clearCode_);
  }
  void StartEmpty() { Output(st_, clearCode_); }

  // Codes one run of pixels; the hot loop of the coder. The coder state lives in a local copy
  // so that it stays in registers.
  void Encode(const uint8_t* p, const uint8_t* end) {
    TState st = st_;
    int prefix = prefix_;
    for (; p != end; ++p) {
      const int c = *p;
      const int32_t key = (c << 12) + prefix;
      int i = (c << kHashShift) ^ prefix;
      int32_t slot = htab_[i];
      if (slot == key) [[likely]] {
        prefix = codetab_[i];
        continue;
      }
      if (slot >= 0) {
        const int step = i == 0 ? 1 : kHashSize - i;
        bool found = false;
        do {
          i -= step;
          if (i < 0) i += kHashSize;
          slot = htab_[i];
          if (slot == key) {
            found = true;
            break;
          }
        } while (slot > 0);  // a slot holding key 0 ends the probe like an empty one
        if (found) {
          prefix = codetab_[i];
          continue;
        }
      }
      Output(st, prefix);
      prefix = c;
      if (st.freeCode < kMaxCode) {
        codetab_[i] = static_cast<uint16_t>(st.freeCode++);
        htab_[i] = key;
      } else {
        ClearHash();
        RestartTable(st);
      }
    }
    prefix_ = prefix;
    st_ = st;
  }

  // The lossy coder walks the dictionary as a tree: each code's children in a list, so that the
  // string nearest to the pixels ahead can be found, not only the exact one.
  struct TTree {
    int16_t firstChild[kMaxCode];
    int16_t nextSibling[kMaxCode];
    uint8_t suffix[kMaxCode];
  };

  void StartLossy(int firstPixel) {
    tree_ = std::make_unique<TTree>();
    ClearTree();
    Start(firstPixel);
  }

  // Codes one run of pixels and writes back the pixel each one became. `flat` marks pixels that
  // must stay exact; `dist` holds the distance of every index (row) to every other (column), and
  // a string continues through a pixel whose distance to the string's next pixel is at most
  // `limit` (the nearest such string wins; an exact one always).
  void EncodeLossy(uint8_t* p, const uint8_t* end, const uint8_t* flat, const uint32_t* dist,
                   uint32_t limit) {
    TState st = st_;
    int prefix = prefix_;
    TTree& t = *tree_;
    for (; p != end; ++p, ++flat) {
      const int c = *p;
      const uint32_t* row = dist + (c << 8);
      int best = -1;
      uint32_t nearest = limit + 1;
      for (int k = t.firstChild[prefix]; k >= 0; k = t.nextSibling[k]) {
        const int s = t.suffix[k];
        if (s == c) {
          best = k;
          break;
        }
        if (!*flat && row[s] < nearest) {
          nearest = row[s];
          best = k;
        }
      }
      if (best >= 0) {
        *p = t.suffix[best];
        prefix = best;
        continue;
      }
      Output(st, prefix);
      if (st.freeCode < kMaxCode) {
        const int code = st.freeCode++;
        t.suffix[code] = static_cast<uint8_t>(c);
        t.firstChild[code] = -1;
        t.nextSibling[code] = t.firstChild[prefix];
        t.firstChild[prefix] = static_cast<int16_t>(code);
      } else {
        ClearTree();
        RestartTable(st);
      }
      prefix = c;
    }
    prefix_ = prefix;
    st_ = st;
  }

  void Finish() {
    if (hasPrefix_) Output(st_, prefix_);
    Output(st_, endCode_);
    if (st_.pending > 0) payload_[st_.len++] = static_cast<uint8_t>(st_.acc);
    st_.len = FlushBlocks(st_.len, true);
  }

 private:
  struct TState {
    uint64_t acc = 0;  // bits waiting to be stored, least significant first
    int pending = 0;   // how many (0..7 between codes)
    size_t len = 0;    // packed bytes in payload_
    int nBits = 0;     // current code width
    int maxCode = 0;   // largest code of that width (4096 at 12 bits)
    int freeCode = 0;  // next table entry
    bool clearPending = false;
  };

  // The table is full: a clear code, and the code width starts over after it.
  void RestartTable(TState& st) {
    st.freeCode = clearCode_ + 2;
    st.clearPending = true;
    Output(st, clearCode_);
  }

  void ClearHash() { std::memset(htab_, 0xFF, sizeof htab_); }
  // Roots only: a new code's own list is emptied when it is made.
  void ClearTree() { std::fill_n(tree_->firstChild, clearCode_, int16_t{-1}); }

  void Output(TState& st, int code) {
    // Codes are at most 12 bits and at most 7 bits wait between codes, so whole bytes can be
    // stored eight at a time and the cursor moved by the number that are complete.
    st.acc |= static_cast<uint64_t>(code) << st.pending;
    st.pending += st.nBits;
    const int whole = st.pending >> 3;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(payload_ + st.len, &st.acc, sizeof st.acc);
    } else {
      for (int k = 0; k < whole; ++k)
        payload_[st.len + k] = static_cast<uint8_t>(st.acc >> (8 * k));
    }
    st.len += whole;
    st.acc >>= whole * 8;
    st.pending &= 7;
    if (st.len >= kPayloadCap) [[unlikely]]
      st.len = FlushBlocks(st.len, false);
    // The width follows the table size as it was when this code went out.
    if (st.freeCode > st.maxCode || st.clearPending) {
      if (st.clearPending) {
        st.nBits = initBits_;
        st.maxCode = (1 << st.nBits) - 1;
        st.clearPending = false;
      } else {
        ++st.nBits;
        st.maxCode = st.nBits == kMaxBits ? kMaxCode : (1 << st.nBits) - 1;
      }
    }
  }

  // Writes the packed bytes as sub-blocks of 254 bytes, each after its length byte; the last,
  // shorter block only at the end of the frame. Returns the bytes kept back.
  size_t FlushBlocks(size_t len, bool final) {
    size_t done = 0, staged = 0;
    while (len - done >= kBlockSize || (final && done < len)) {
      const size_t n = std::min<size_t>(kBlockSize, len - done);
      staging_[staged++] = static_cast<uint8_t>(n);
      std::memcpy(staging_ + staged, payload_ + done, n);
      staged += n;
      done += n;
    }
    stream_.write(reinterpret_cast<const char*>(staging_), static_cast<std::streamsize>(staged));
    std::memmove(payload_, payload_ + done, len - done);
    return len - done;
  }

  std::ostream& stream_;
  const int initBits_;
  const int clearCode_;
  const int endCode_;
  TState st_;
  int prefix_ = 0;
  bool hasPrefix_ = false;
  int32_t htab_[kHashSize];
  uint16_t codetab_[kHashSize];
  uint8_t payload_[kPayloadCap + sizeof(uint64_t)];
  uint8_t staging_[kPayloadCap / kBlockSize * (kBlockSize + 1) + kBlockSize + 1];
  std::unique_ptr<TTree> tree_;
};

// Calls f(y) for every row in coding order: top down, or the four GIF interlace passes.
template <typename F>
void ForEachRow(int height, bool interlaced, F&& f) {
  if (!interlaced) {
    for (int y = 0; y < height; ++y) f(y);
    return;
  }
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kPassStart[pass]; y < height; y += kPassStep[pass]) f(y);
}

// Pulls the bytes of a sub-block chain out of a stream.
class TSubBlockReader {
 public:
  explicit TSubBlockReader(std::istream& stream) : stream_(stream) {}

  // Next data byte; false at the block terminator or when the stream ends.
  bool Next(uint8_t& b) {
    while (left_ == 0) {
      if (done_) return false;
      const int len = stream_.get();
      if (len == std::char_traits<char>::eof()) {
        done_ = true;
        damaged_ = true;
        return false;
      }
      if (len == 0) {
        done_ = true;
        return false;
      }
      left_ = len;
    }
    const int c = stream_.get();
    if (c == std::char_traits<char>::eof()) {
      done_ = true;
      damaged_ = true;
      left_ = 0;
      return false;
    }
    --left_;
    b = static_cast<uint8_t>(c);
    return true;
  }

  // Skips to the block terminator; false when the stream ends before it.
  bool SkipRest() {
    uint8_t b;
    while (Next(b)) {
    }
    return !damaged_;
  }

 private:
  std::istream& stream_;
  int left_ = 0;
  bool done_ = false;
  bool damaged_ = false;
};

}  // namespace

void GifLzwCompress(std::ostream& stream, int width, int height, int bitsPerPixel,
                    const uint8_t* indices, bool interlaced) {
  if (bitsPerPixel < 1 || bitsPerPixel > 8)
    throw std::invalid_argument("GIF index width must be 1..8 bits");
  const int codeSize = bitsPerPixel < 2 ? 2 : bitsPerPixel;
  stream.put(static_cast<char>(codeSize));

  auto encoder = std::make_unique<TLzwEncoder>(stream, codeSize);
  if (width <= 0 || height <= 0) {
    // No pixels: an empty code stream that still starts with a clear code and ends properly.
    encoder->StartEmpty();
    encoder->Finish();
    stream.put(0);
    return;
  }
  const auto w = static_cast<size_t>(width);
  bool first = true;
  ForEachRow(height, interlaced, [&](int y) {
    const uint8_t* row = indices + static_cast<size_t>(y) * w;
    if (first) {
      encoder->Start(row[0]);
      encoder->Encode(row + 1, row + w);
      first = false;
    } else {
      encoder->Encode(row, row + w);
    }
  });
  encoder->Finish();
  stream.put(0);
}

namespace {

// Per level, the colour distance (roughly in levels of one channel) a replacement may add.
constexpr double kDistancePerLevel = 0.4;

// Distance² weighted by how much each channel shows (green most, blue least), times 9.
uint32_t WeightedDistance(const uint8_t* a, const uint8_t* b) {
  const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return static_cast<uint32_t>(2 * dr * dr + 4 * dg * dg + 3 * db * db);
}

// 1 for a pixel whose four neighbours (those inside the picture) hold its own index.
std::vector<uint8_t> FlatMask(int width, int height, const uint8_t* indices) {
  const auto w = static_cast<size_t>(width);
  std::vector<uint8_t> flat(w * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = indices + static_cast<size_t>(y) * w;
    const uint8_t* up = y > 0 ? row - w : row;
    const uint8_t* down = y + 1 < height ? row + w : row;
    uint8_t* out = flat.data() + static_cast<size_t>(y) * w;
    for (size_t x = 0; x < w; ++x) {
      const uint8_t c = row[x];
      const uint8_t left = x > 0 ? row[x - 1] : c;
      const uint8_t right = x + 1 < w ? row[x + 1] : c;
      out[x] = left == c && right == c && up[x] == c && down[x] == c;
    }
  }
  return flat;
}

}  // namespace

void GifLzwCompressLossy(std::ostream& stream, int width, int height, int bitsPerPixel,
                         uint8_t* indices, bool interlaced, const TGifLossy& lossy) {
  const int level = std::min(lossy.Level, kGifLossyMax);
  if (level <= 0 || !lossy.Rgb || lossy.Colours <= 1 || width <= 0 || height <= 0) {
    GifLzwCompress(stream, width, height, bitsPerPixel, indices, interlaced);
    return;
  }
  if (bitsPerPixel < 1 || bitsPerPixel > 8)
    throw std::invalid_argument("GIF index width must be 1..8 bits");
  const int codeSize = bitsPerPixel < 2 ? 2 : bitsPerPixel;
  stream.put(static_cast<char>(codeSize));

  // Pairs a replacement may never join stay at the largest distance.
  const int colours = std::min({lossy.Colours, 1 << bitsPerPixel, 256});
  std::vector<uint32_t> dist(256 * 256, UINT32_MAX);
  for (int a = 0; a < colours; ++a) {
    if (a == lossy.Transparent) continue;
    for (int b = 0; b < colours; ++b)
      if (b != lossy.Transparent)
        dist[(a << 8) + b] = WeightedDistance(lossy.Rgb + 3 * a, lossy.Rgb + 3 * b);
  }
  const double allowed = level * kDistancePerLevel;
  const auto limit = static_cast<uint32_t>(9 * allowed * allowed);
  const std::vector<uint8_t> flat = FlatMask(width, height, indices);

  auto encoder = std::make_unique<TLzwEncoder>(stream, codeSize);
  const auto w = static_cast<size_t>(width);
  bool first = true;
  ForEachRow(height, interlaced, [&](int y) {
    uint8_t* row = indices + static_cast<size_t>(y) * w;
    const uint8_t* flatRow = flat.data() + static_cast<size_t>(y) * w;
    if (first) {
      encoder->StartLossy(row[0]);
      encoder->EncodeLossy(row + 1, row + w, flatRow + 1, dist.data(), limit);
      first = false;
    } else {
      encoder->EncodeLossy(row, row + w, flatRow, dist.data(), limit);
    }
  });
  encoder->Finish();
  stream.put(0);
}

bool GifLzwDecompress(std::istream& stream, int width, int height, uint8_t* indices,
                      bool interlaced) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  const size_t h = height > 0 ? static_cast<size_t>(height) : 0;
  if (w * h > 0) std::memset(indices, 0, w * h);

  const int codeSizeByte = stream.get();
  if (codeSizeByte == std::char_traits<char>::eof()) return false;
  TSubBlockReader reader(stream);
  const int codeSize = codeSizeByte;
  if (codeSize < 1 || codeSize > 8) {
    reader.SkipRest();
    return false;
  }

  // Display row of every coded row, so that interlaced data lands in place.
  std::unique_ptr<int[]> rowOf(new int[h > 0 ? h : 1]);
  size_t n = 0;
  ForEachRow(static_cast<int>(h), interlaced, [&](int y) { rowOf[n++] = y; });

  struct TTable {
    uint16_t prefix[kMaxCode];
    uint8_t suffix[kMaxCode];
    uint8_t first[kMaxCode];  // first pixel of each code's string
    uint8_t stack[kMaxCode + 1];
  };
  auto table = std::make_unique<TTable>();
  const int clearCode = 1 << codeSize;
  const int endCode = clearCode + 1;
  for (int i = 0; i < clearCode; ++i) {
    table->suffix[i] = static_cast<uint8_t>(i);
    table->first[i] = static_cast<uint8_t>(i);
    table->prefix[i] = 0;
  }

  int bits = codeSize + 1;
  int nextCode = clearCode + 2;
  int prev = -1;
  uint32_t acc = 0;
  int accBits = 0;
  const size_t total = w * h;
  size_t done = 0;
  size_t x = 0, rowIndex = 0;
  bool ok = true;

  auto put = [&](uint8_t v) {
    if (done >= total) return;
    indices[static_cast<size_t>(rowOf[rowIndex]) * w + x] = v;
    ++done;
    if (++x == w) {
      x = 0;
      ++rowIndex;
    }
  };

  while (done < total) {
    while (accBits < bits) {
      uint8_t b;
      if (!reader.Next(b)) {
        reader.SkipRest();
        return false;  // data ended before every pixel was decoded
      }
      acc |= static_cast<uint32_t>(b) << accBits;
      accBits += 8;
    }
    const int code = static_cast<int>(acc & ((1u << bits) - 1));
    acc >>= bits;
    accBits -= bits;

    if (code == clearCode) {
      bits = codeSize + 1;
      nextCode = clearCode + 2;
      prev = -1;
      continue;
    }
    if (code == endCode) {
      ok = false;
      break;
    }
    if (prev < 0) {
      if (code >= clearCode) {
        ok = false;
        break;
      }
      put(static_cast<uint8_t>(code));
      prev = code;
      continue;
    }
    if (code > nextCode || (code == nextCode && nextCode >= kMaxCode)) {
      ok = false;
      break;
    }
    // KwKwK: a code that is being defined by this very step spells prev + first(prev).
    const uint8_t firstPixel = code == nextCode ? table->first[prev] : table->first[code];
    if (nextCode < kMaxCode) {
      table->prefix[nextCode] = static_cast<uint16_t>(prev);
      table->suffix[nextCode] = firstPixel;
      table->first[nextCode] = table->first[prev];
      ++nextCode;
      if (nextCode == (1 << bits) && bits < kMaxBits) ++bits;
    }
    int sp = 0;
    int c = code;
    while (c >= clearCode) {
      table->stack[sp++] = table->suffix[c];
      c = table->prefix[c];
    }
    table->stack[sp++] = static_cast<uint8_t>(c);
    while (sp > 0) put(table->stack[--sp]);
    prev = code;
  }
  if (!reader.SkipRest()) ok = false;
  return ok && done == total;
}

}  // namespace clipmint
