#include "gif/neuquant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

TNeuQuant::TNeuQuant(const TImageBitmap& image, int colorCount, int sampleFactor, TBgr* palette)
    : netSize_(colorCount),
      network_(static_cast<size_t>(colorCount)),
      freq_(static_cast<size_t>(colorCount)),
      bias_(static_cast<size_t>(colorCount), 0),
      radPower_(static_cast<size_t>(colorCount / 8), 0) {
  for (int i = 0; i < netSize_; ++i) {
    const int32_t v = i * 4096 / netSize_;
    network_[i] = {v, v, v, 0};
    freq_[i] = 65536 / netSize_;
  }
  Learn(image, sampleFactor);
  for (int i = 0; i < netSize_; ++i) {
    TNeuron& n = network_[i];
    for (int c = 0; c < 3; ++c) n[c] = std::min(255, (n[c] + 8) / 16);
    n[3] = i;
    palette[i] = {static_cast<uint8_t>(n[0]), static_cast<uint8_t>(n[1]),
                  static_cast<uint8_t>(n[2])};
  }
  BuildIndex();
  memoKeys_.assign(size_t{1} << kMemoBits, 0xFFFFFFFFu);
  memoValues_.assign(size_t{1} << kMemoBits, 0);
}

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
    const int winner = Contest(b, g, r);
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

// Finds the closest neuron (by distance less the bias that favours rarely chosen ones), ages every
// neuron's frequency and rewards the truly closest one.
int TNeuQuant::Contest(int32_t b, int32_t g, int32_t r) {
  int32_t bestDist = 2147483647, bestBiasDist = 2147483647;
  int bestPos = 0, bestBiasPos = 0;
  for (int i = 0; i < netSize_; ++i) {
    const TNeuron& n = network_[i];
    const int32_t dist = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
    if (dist < bestDist) {
      bestDist = dist;
      bestPos = i;
    }
    // The bias is shifted as an unsigned value: a negative bias becomes a large bonus.
    const int32_t biasDist = dist - static_cast<int32_t>(static_cast<uint32_t>(bias_[i]) >> 12);
    if (biasDist < bestBiasDist) {
      bestBiasDist = biasDist;
      bestBiasPos = i;
    }
    const int32_t betaFreq = freq_[i] >> 10;
    freq_[i] -= betaFreq;
    bias_[i] = WrapAdd(bias_[i], betaFreq * 1024);
  }
  freq_[bestPos] = WrapAdd(freq_[bestPos], 64);
  bias_[bestPos] = WrapAdd(bias_[bestPos], -65536);
  return bestBiasPos;
}

void TNeuQuant::AlterSingle(int32_t alpha, int i, int32_t b, int32_t g, int32_t r) {
  TNeuron& n = network_[i];
  n[0] -= (alpha * (n[0] - b)) / kInitAlpha;
  n[1] -= (alpha * (n[1] - g)) / kInitAlpha;
  n[2] -= (alpha * (n[2] - r)) / kInitAlpha;
}

void TNeuQuant::AlterNeighbours(int rad, int i, int32_t b, int32_t g, int32_t r) {
  const int lo = std::max(i - rad, -1);
  const int hi = std::min(i + rad, netSize_);
  int j = i + 1, k = i - 1, m = 1;
  while (j < hi || k > lo) {
    const int32_t a = radPower_[m++];
    if (j < hi) {
      TNeuron& n = network_[j++];
      n[0] -= (a * (n[0] - b)) / kAlphaRadBias;
      n[1] -= (a * (n[1] - g)) / kAlphaRadBias;
      n[2] -= (a * (n[2] - r)) / kAlphaRadBias;
    }
    if (k > lo) {
      TNeuron& n = network_[k--];
      n[0] -= (a * (n[0] - b)) / kAlphaRadBias;
      n[1] -= (a * (n[1] - g)) / kAlphaRadBias;
      n[2] -= (a * (n[2] - r)) / kAlphaRadBias;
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
  int i = netIndex_[g], j = i - 1;
  while (i < netSize_ || j >= 0) {
    if (i < netSize_) {
      const TNeuron& n = network_[i];
      int32_t dist = n[1] - g;
      if (dist >= bestDist) {
        i = netSize_;
      } else {
        ++i;
        dist = std::abs(dist) + std::abs(n[0] - b);
        if (dist < bestDist) {
          dist += std::abs(n[2] - r);
          if (dist < bestDist) {
            bestDist = dist;
            best = n[3];
          }
        }
      }
    }
    if (j >= 0) {
      const TNeuron& n = network_[j];
      int32_t dist = g - n[1];
      if (dist >= bestDist) {
        j = -1;
      } else {
        --j;
        dist = std::abs(dist) + std::abs(n[0] - b);
        if (dist < bestDist) {
          dist += std::abs(n[2] - r);
          if (dist < bestDist) {
            bestDist = dist;
            best = n[3];
          }
        }
      }
    }
  }
  return best;
}

int32_t TNeuQuant::ColorIndex(TBgr c) const {
  const uint32_t number = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
  const size_t slot = (number * 2654435761u) >> (32 - kMemoBits);
  if (memoKeys_[slot] != number) {
    memoKeys_[slot] = number;
    memoValues_[slot] = static_cast<uint8_t>(Search(c.b, c.g, c.r));
  }
  return memoValues_[slot];
}

}  // namespace clipmint
