#include "gif/neuquant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace clipmint {

namespace {

constexpr int32_t kInitAlpha = 1024;
constexpr int32_t kAlphaRadBias = 262144;  // 1024 alpha x 256 radius bias
constexpr int32_t kRadiusBias = 64;
constexpr int32_t kRadiusDec = 30;
constexpr int kCycles = 100;

int32_t RadPower(int32_t alpha, int rad, int j) {
  return alpha * (((rad * rad - j * j) * 256) / (rad * rad));
}

int RadiusToRad(int32_t radius) { return radius < 2 * kRadiusBias ? 0 : radius / kRadiusBias; }

// Additions that wrap like the 32-bit registers the learning rule was tuned on.
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

int NeuQuantSampleFactor(int64_t pixelCount, int quality) {
  double factor;
  if (quality == -1) {
    if (pixelCount < 2000) return 1;
    factor = std::nearbyint(13.0 * static_cast<double>(pixelCount - 2000) / 148000.0 + 2);
  } else {
    factor = std::trunc((100 - quality) / 100.0 * 29) + 1;
  }
  return static_cast<int>(std::clamp(factor, 1.0, 30.0));
}

namespace {

// Four 32-bit lanes; GCC and Clang lower these to SSE2 or NEON.
using TLanes = int32_t __attribute__((vector_size(16)));
using TULanes = uint32_t __attribute__((vector_size(16)));
// Eight lanes for the contest: one AVX2 register, or two SSE2 ones where the CPU has no AVX2.
using TLanes8 = int32_t __attribute__((vector_size(32)));
using TULanes8 = uint32_t __attribute__((vector_size(32)));

template <typename V>
inline V Load(const int32_t* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
inline void Store(int32_t* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

template <typename V>
inline V Abs(V v) {
  const V sign = v >> 31;
  return (v ^ sign) - sign;
}

template <typename V>
inline V Select(V mask, V a, V b) {
  return (mask & a) | (~mask & b);
}

}  // namespace

TNeuQuant::TNeuQuant(const TImageBitmap& image, int colorCount, int sampleFactor, TBgr* palette)
    : netSize_(colorCount),
      paddedSize_((colorCount + 7) / 8 * 8),
      freq_(static_cast<size_t>(paddedSize_), 0),
      bias_(static_cast<size_t>(paddedSize_), 0),
      radPower_(static_cast<size_t>(colorCount / 8), 0),
      network_(static_cast<size_t>(colorCount)) {
  // Padding neurons sit far outside the colour cube and never learn.
  for (auto& c : channel_) c.assign(static_cast<size_t>(paddedSize_), 1 << 24);
  for (int i = 0; i < netSize_; ++i) {
    const int32_t v = i * 4096 / netSize_;
    for (auto& c : channel_) c[i] = v;
    freq_[i] = 65536 / netSize_;
  }
  Learn(image, sampleFactor);
  for (int i = 0; i < netSize_; ++i) {
    TNeuron& n = network_[i];
    for (int c = 0; c < 3; ++c) n[c] = std::min(255, (channel_[c][i] + 8) / 16);
    n[3] = i;
    palette[i] = {static_cast<uint8_t>(n[0]), static_cast<uint8_t>(n[1]),
                  static_cast<uint8_t>(n[2])};
  }
  for (auto& c : channel_) c = {};
  freq_ = {};
  bias_ = {};
  BuildIndex();
  for (size_t level = 0; level < levels_.size(); ++level) {
    const int perAxis = 256 >> kLevelShifts[level];
    levels_[level].start.assign(static_cast<size_t>(perAxis * perAxis * perAxis), -1);
    levels_[level].count.assign(levels_[level].start.size(), 0);
  }
  // Black (colour 0) owns slot 0, which starts with colour 1 instead; every other slot starts
  // with black.
  memo_.assign(size_t{1} << kMemoBits, 0);
  memo_[0] = 1u << 8;
}

namespace {

// Finds the closest neuron (by distance less the bias that favours rarely chosen ones), ages every
// neuron's frequency and rewards the truly closest one. Each lane keeps its first minimum; the
// lanes are then merged, lower neuron first on equal values, so the winner is the first neuron at
// the smallest value whatever the lane count. The learning runs this for every sampled pixel over
// the whole network: it is built for AVX2 too and the CPU chooses at load time (integers only, so
// both give the same network).
// It is a free function written with vector operators only: Clang multiversions a function only
// if every declaration says so (a member's first declaration is the class's), and refuses to pass
// eight-lane vectors to helpers from the build without AVX, whose registers differ.
__attribute__((target_clones("avx2", "default"))) int ContestLanes(
    const std::array<std::vector<int32_t>, 3>& channels, int32_t* freqs, int32_t* biases,
    int paddedSize, int32_t b, int32_t g, int32_t r) {
  const TLanes8 vb = b - TLanes8{}, vg = g - TLanes8{}, vr = r - TLanes8{};
  const TLanes8 eight = 8 - TLanes8{};
  TLanes8 index = {0, 1, 2, 3, 4, 5, 6, 7};
  TLanes8 bestDist = 2147483647 - TLanes8{};
  TLanes8 bestBiasDist = bestDist, bestPos = {}, bestBiasPos = {};
  for (int i = 0; i < paddedSize; i += 8, index += eight) {
    TLanes8 db, dg, dr, bias, freq;
    std::memcpy(&db, &channels[0][i], sizeof db);
    std::memcpy(&dg, &channels[1][i], sizeof dg);
    std::memcpy(&dr, &channels[2][i], sizeof dr);
    std::memcpy(&bias, &biases[i], sizeof bias);
    std::memcpy(&freq, &freqs[i], sizeof freq);
    db -= vb;
    dg -= vg;
    dr -= vr;
    const TLanes8 dist = ((db ^ (db >> 31)) - (db >> 31)) + ((dg ^ (dg >> 31)) - (dg >> 31)) +
                         ((dr ^ (dr >> 31)) - (dr >> 31));
    // The bias is shifted as an unsigned value: a negative bias becomes a large bonus.
    const TLanes8 biasDist = dist - (TLanes8)((TULanes8)bias >> 12);
    const TLanes8 closer = dist < bestDist;
    bestDist = (closer & dist) | (~closer & bestDist);
    bestPos = (closer & index) | (~closer & bestPos);
    const TLanes8 biasCloser = biasDist < bestBiasDist;
    bestBiasDist = (biasCloser & biasDist) | (~biasCloser & bestBiasDist);
    bestBiasPos = (biasCloser & index) | (~biasCloser & bestBiasPos);
    const TLanes8 betaFreq = freq >> 10;
    freq -= betaFreq;
    bias = (TLanes8)((TULanes8)bias + ((TULanes8)betaFreq << 10));
    std::memcpy(&freqs[i], &freq, sizeof freq);
    std::memcpy(&biases[i], &bias, sizeof bias);
  }
  int pos = bestPos[0], biasPos = bestBiasPos[0];
  int32_t dist = bestDist[0], biasDist = bestBiasDist[0];
  for (int lane = 1; lane < 8; ++lane) {
    if (bestDist[lane] < dist || (bestDist[lane] == dist && bestPos[lane] < pos)) {
      dist = bestDist[lane];
      pos = bestPos[lane];
    }
    if (bestBiasDist[lane] < biasDist ||
        (bestBiasDist[lane] == biasDist && bestBiasPos[lane] < biasPos)) {
      biasDist = bestBiasDist[lane];
      biasPos = bestBiasPos[lane];
    }
  }
  freqs[pos] = WrapAdd(freqs[pos], 64);
  biases[pos] = WrapAdd(biases[pos], -65536);
  return biasPos;
}

}  // namespace

void TNeuQuant::Learn(const TImageBitmap& image, int sampleFactor) {
  const int64_t pixelCount = static_cast<int64_t>(image.Width()) * image.Height();
  if (pixelCount == 0) return;
  const int64_t lengthCount = 3 * pixelCount;
  const int32_t alphaDec = 30 + (sampleFactor - 1) / 3;
  const int64_t samplePixels = lengthCount / (3 * sampleFactor);
  const int64_t delta = std::max<int64_t>(1, samplePixels / kCycles);
  int32_t alpha = kInitAlpha;
  int32_t radius = (netSize_ / 8) * kRadiusBias;
  int rad = RadiusToRad(radius);
  for (int j = 0; j < rad; ++j) radPower_[j] = RadPower(alpha, rad, j);

  // A prime stride that does not divide the sample length visits the picture evenly.
  int64_t stride = 503;
  for (int64_t prime : {499, 491, 487}) {
    if (lengthCount % prime != 0) {
      stride = prime;
      break;
    }
  }
  // Pictures smaller than the stride wrap around as often as needed.
  stride %= pixelCount;

  const uint8_t* bits = image.Bits();
  int64_t position = 0;
  for (int64_t i = 0; i < samplePixels;) {
    const uint8_t* p = bits + 3 * position;
    const int32_t b = p[0] << 4, g = p[1] << 4, r = p[2] << 4;
    const int winner = ContestLanes(channel_, freq_.data(), bias_.data(), paddedSize_, b, g, r);
    AlterSingle(alpha, winner, b, g, r);
    if (rad > 0) AlterNeighbours(rad, winner, b, g, r);
    position += stride;
    if (position >= pixelCount) position -= pixelCount;
    ++i;
    if (i % delta == 0) {
      alpha -= alpha / alphaDec;
      radius -= radius / kRadiusDec;
      rad = RadiusToRad(radius);
      for (int j = 0; j < rad; ++j) radPower_[j] = RadPower(alpha, rad, j);
    }
  }
}

void TNeuQuant::AlterSingle(int32_t alpha, int i, int32_t b, int32_t g, int32_t r) {
  const int32_t sample[3] = {b, g, r};
  for (int c = 0; c < 3; ++c) channel_[c][i] -= (alpha * (channel_[c][i] - sample[c])) / kInitAlpha;
}

void TNeuQuant::AlterNeighbours(int rad, int i, int32_t b, int32_t g, int32_t r) {
  const int32_t sample[3] = {b, g, r};
  const int lo = std::max(i - rad, -1);
  const int hi = std::min(i + rad, netSize_);
  int j = i + 1, k = i - 1, m = 1;
  while (j < hi || k > lo) {
    const int32_t a = radPower_[m++];
    if (j < hi) {
      for (int c = 0; c < 3; ++c)
        channel_[c][j] -= (a * (channel_[c][j] - sample[c])) / kAlphaRadBias;
      ++j;
    }
    if (k > lo) {
      for (int c = 0; c < 3; ++c)
        channel_[c][k] -= (a * (channel_[c][k] - sample[c])) / kAlphaRadBias;
      --k;
    }
  }
}

// Sorts the network by green and lets netIndex_[v] point into the run of green v (or between the
// neighbouring runs), where the search starts.
void TNeuQuant::BuildIndex() {
  int previous = 0, start = 0;
  for (int i = 0; i < netSize_; ++i) {
    int smallPos = i;
    int32_t smallVal = network_[i][1];
    for (int j = i + 1; j < netSize_; ++j) {
      if (network_[j][1] < smallVal) {
        smallPos = j;
        smallVal = network_[j][1];
      }
    }
    if (smallPos != i) std::swap(network_[i], network_[smallPos]);
    if (smallVal != previous) {
      netIndex_[previous] = (start + i) / 2;
      for (int v = previous + 1; v < smallVal; ++v) netIndex_[v] = i;
      previous = smallVal;
      start = i;
    }
  }
  netIndex_[previous] = (start + netSize_ - 1) / 2;
  for (int v = previous + 1; v < 256; ++v) netIndex_[v] = netSize_ - 1;
}

int32_t TNeuQuant::Search(int b, int g, int r) const {
  int32_t bestDist = 1000, best = -1;
  // Weighs one neuron whose green lies `gap` beyond g in the walking direction; false once the
  // green gap alone reaches the best distance, which ends that direction.
  auto weigh = [&](const TNeuron& n, int32_t gap) {
    if (gap >= bestDist) return false;
    int32_t dist = std::abs(gap) + std::abs(n[0] - b);
    if (dist < bestDist) {
      dist += std::abs(n[2] - r);
      if (dist < bestDist) {
        bestDist = dist;
        best = n[3];
      }
    }
    return true;
  };
  int i = netIndex_[g], j = i - 1;
  while (i < netSize_ || j >= 0) {
    if (i < netSize_) i = weigh(network_[i], network_[i][1] - g) ? i + 1 : netSize_;
    if (j >= 0) j = weigh(network_[j], g - network_[j][1]) ? j - 1 : -1;
  }
  return best;
}

// A neuron can be nearest (Manhattan distance) to some colour of a cube only if its smallest
// distance to the cube is no more than the largest distance of the best-placed neuron; a cube's
// list therefore only needs the neurons of the list of an enclosing cube. Neurons that pass this
// test and still never win are left in: with answers remembered by colour, a list is built about
// once for every six lookups, so weeding them out cost more than comparing them.
void TNeuQuant::BuildCandidates(int b, int g, int r) const {
  auto cellOf = [b, g, r](int shift) {
    const int perAxis = 256 >> shift;
    return (b >> shift) + ((g >> shift) + (r >> shift) * perAxis) * perAxis;
  };
  std::vector<TCandidate> list;
  auto filter = [&](int shift, const TCandidate* from, int fromCount) {
    const int size = 1 << shift;
    const int lo[3] = {b >> shift << shift, g >> shift << shift, r >> shift << shift};
    int32_t nearest[256];
    int32_t bound = 1 << 30;
    for (int k = 0; k < fromCount; ++k) {
      const int v[3] = {from[k].b, from[k].g, from[k].r};
      int32_t near = 0, far = 0;
      for (int c = 0; c < 3; ++c) {
        const int l = lo[c], h = lo[c] + size - 1;
        near += v[c] < l ? l - v[c] : v[c] > h ? v[c] - h : 0;
        far += std::max(v[c] - l, h - v[c]);
      }
      nearest[k] = near;
      bound = std::min(bound, far);
    }
    list.clear();
    for (int k = 0; k < fromCount; ++k)
      if (nearest[k] <= bound) list.push_back(from[k]);
  };

  constexpr int kLast = static_cast<int>(kLevelShifts.size()) - 1;
  {
    // Find the innermost level already built for this colour, then build the levels inside it.
    int level = kLast - 1;
    while (level >= 0 && levels_[level].start[cellOf(kLevelShifts[level])] < 0) --level;
    if (level < 0) {
      std::vector<TCandidate> all(static_cast<size_t>(netSize_));
      for (int p = 0; p < netSize_; ++p) {
        const TNeuron& n = network_[p];
        all[p] = {static_cast<uint8_t>(n[0]), static_cast<uint8_t>(n[1]),
                  static_cast<uint8_t>(n[2]), static_cast<uint8_t>(n[3]), static_cast<int16_t>(p)};
      }
      filter(kLevelShifts[0], all.data(), netSize_);
      level = 0;
      TCellLists& first = levels_[0];
      const int cell = cellOf(kLevelShifts[0]);
      first.start[cell] = static_cast<int32_t>(first.pool.size());
      first.count[cell] = static_cast<uint16_t>(list.size());
      first.pool.insert(first.pool.end(), list.begin(), list.end());
    }
    for (; level < kLast; ++level) {
      const TCellLists& outer = levels_[level];
      const int outerCell = cellOf(kLevelShifts[level]);
      filter(kLevelShifts[level + 1], outer.pool.data() + outer.start[outerCell],
             outer.count[outerCell]);
      TCellLists& inner = levels_[level + 1];
      const int cell = cellOf(kLevelShifts[level + 1]);
      if (level + 1 < kLast) {
        inner.start[cell] = static_cast<int32_t>(inner.pool.size());
        inner.count[cell] = static_cast<uint16_t>(list.size());
        inner.pool.insert(inner.pool.end(), list.begin(), list.end());
      } else {
        inner.start[cell] = static_cast<int32_t>(blocks_.size());
        inner.count[cell] = static_cast<uint16_t>((list.size() + 3) / 4);
        for (size_t k = 0; k < list.size(); k += 4) {
          TBlock block;
          for (size_t lane = 0; lane < 4; ++lane) {
            const TCandidate& c = list[k + lane < list.size() ? k + lane : 0];
            block.b[lane] = c.b;
            block.g[lane] = c.g;
            block.r[lane] = c.r;
            block.position[lane] = c.position;
            block.index[lane] = c.index;
          }
          blocks_.push_back(block);
        }
      }
    }
  }
}

// Same answer as Search: the network search returns, among the neurons at the smallest distance,
// the one it meets first while stepping alternately up from netIndex_[g] and down from below it.
// Distance, visiting rank and palette index are packed into one key, so the smallest key wins.
inline int32_t TNeuQuant::Lookup(int32_t b, int32_t g, int32_t r) const {
  const int32_t start = netIndex_[g];
  constexpr int kShift = kLevelShifts.back(), kPerAxis = 256 >> kShift;
  const TCellLists& fine = levels_.back();
  const int cell = (b >> kShift) + ((g >> kShift) + (r >> kShift) * kPerAxis) * kPerAxis;
  if (fine.start[cell] < 0) BuildCandidates(b, g, r);
  const TBlock* block = blocks_.data() + fine.start[cell];
  const int count = fine.count[cell];
  const TLanes vb = {b, b, b, b}, vg = {g, g, g, g}, vr = {r, r, r, r};
  const TLanes vstart = {start, start, start, start};
  TULanes best = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (const TBlock* const end = block + count; block != end; ++block) {
    const TLanes dist = Abs(Load<TLanes>(block->b.data()) - vb) +
                        Abs(Load<TLanes>(block->g.data()) - vg) +
                        Abs(Load<TLanes>(block->r.data()) - vr);
    const TLanes up = Load<TLanes>(block->position.data()) - vstart;
    const TLanes below = up >> 31;  // -1 for neurons met on the way down
    const TLanes rank = ((up ^ below) << 1) - below;
    const TULanes key =
        (TULanes)dist << 20 | (TULanes)rank << 8 | (TULanes)Load<TLanes>(block->index.data());
    best = (TULanes)Select((TLanes)(key < best), (TLanes)key, (TLanes)best);
  }
  const uint32_t least = std::min(std::min(best[0], best[1]), std::min(best[2], best[3]));
  return static_cast<int32_t>(least & 0xFF);
}

namespace {

// Fibonacci hashing spreads neighbouring colours over the memo; black has slot 0.
inline size_t MemoSlot(uint32_t number, int bits) { return (number * 0x9E3779B1u) >> (32 - bits); }

}  // namespace

inline int32_t TNeuQuant::Remembered(uint32_t number) const {
  uint32_t& word = memo_[MemoSlot(number, kMemoBits)];
  if (word >> 8 == number) return static_cast<int32_t>(word & 0xFF);
  const int32_t index = Lookup(number & 0xFF, (number >> 8) & 0xFF, number >> 16);
  word = number << 8 | static_cast<uint32_t>(index);
  return index;
}

int32_t TNeuQuant::ColorIndex(TBgr c) const {
  const uint8_t bgr[3] = {c.b, c.g, c.r};
  uint8_t index = 0;
  MapPixels(bgr, 1, &index);
  return index;
}

void TNeuQuant::MapPixels(const uint8_t* bgr, int count, uint8_t* out) const {
  uint32_t last = lastColor_;
  int32_t index = lastIndex_;
  for (int x = 0; x < count; ++x, bgr += 3) {
    const uint32_t number = static_cast<uint32_t>(bgr[2]) << 16 | bgr[1] << 8 | bgr[0];
    if (number != last) {
      last = number;
      index = Remembered(number);
    }
    out[x] = static_cast<uint8_t>(index);
  }
  lastColor_ = last;
  lastIndex_ = index;
}

}  // namespace clipmint
