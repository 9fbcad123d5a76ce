#include "gif/variance_split.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace clipmint {

TVarianceSplit::TVarianceSplit(const TImageBitmap& image, int colorCount, TBgr* palette)
    : histogram_(32768, 0) {
  pixelCount_ = static_cast<double>(image.Width()) * image.Height();
  const size_t rowBytes = image.RowBytes();
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* p = image.Row(y);
    for (size_t i = 0; i < rowBytes; i += 3) ++histogram_[CellOf(p[i + 2], p[i + 1], p[i])];
  }

  // The first box spans the whole cube, whatever the data covers.
  TBox first;
  first.count = static_cast<int64_t>(image.Width()) * image.Height();
  first.hi = {32, 32, 32};
  for (int cell = 0; cell < 32768; ++cell) {
    const uint32_t h = histogram_[cell];
    if (h == 0) continue;
    first.marginal[kRed][cell >> 10] += h;
    first.marginal[kGreen][(cell >> 5) & 31] += h;
    first.marginal[kBlue][cell & 31] += h;
  }
  ComputeStatistics(first);
  initialScore_ = first.score;
  boxes_.reserve(static_cast<size_t>(colorCount));
  boxes_.push_back(first);

  while (static_cast<int>(boxes_.size()) < colorCount) {
    size_t pick = boxes_.size();
    double pickScore = 0;
    for (size_t i = 0; i < boxes_.size(); ++i) {
      if (boxes_[i].score > pickScore) {
        pick = i;
        pickScore = boxes_[i].score;
      }
    }
    if (pick == boxes_.size()) break;
    if (!SplitBox(pick)) boxes_[pick].score = 0;
  }

  for (size_t i = 0; i < boxes_.size(); ++i) {
    const TBox& box = boxes_[i];
    palette[i] = {static_cast<uint8_t>(RoundHalfEven<int>(box.mean[kBlue]) * 8),
                  static_cast<uint8_t>(RoundHalfEven<int>(box.mean[kGreen]) * 8),
                  static_cast<uint8_t>(RoundHalfEven<int>(box.mean[kRed]) * 8)};
    for (int r = box.lo[kRed]; r < box.hi[kRed]; ++r)
      for (int g = box.lo[kGreen]; g < box.hi[kGreen]; ++g)
        for (int b = box.lo[kBlue]; b < box.hi[kBlue]; ++b)
          table_[r << 10 | g << 5 | b] = static_cast<uint8_t>(i);
  }
}

// Sum of the three axes' squared deviations, relative to the whole image, so that scores of
// boxes of different sizes compare directly.
void TVarianceSplit::ComputeStatistics(TBox& box) const {
  box.score = 0;
  if (box.count == 0) return;
  const double count = static_cast<double>(box.count);
  for (int axis = 0; axis < 3; ++axis) {
    double s1 = 0, s2 = 0;
    for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
      const double h = box.marginal[axis][v];
      s1 += v * h;
      s2 += static_cast<double>(v) * v * h;
    }
    const double mean = s1 / count;
    box.mean[axis] = mean;
    box.score += s2 - mean * mean * count;
  }
  box.score = box.score / pixelCount_;
}

// The cut is searched only between the midpoints of (lower bound, mean) and (mean, upper bound);
// the running mean starts at the first candidate, which biases cuts towards the populated side.
bool TVarianceSplit::SplitAxis(const TBox& box, int axis, TBox& lower, TBox& upper) const {
  const int lo = box.lo[axis], hi = box.hi[axis];
  if (hi <= lo + 1) return false;
  const auto& h = box.marginal[axis];
  const int64_t n = box.count;
  const double m = box.mean[axis];
  const int start = RoundHalfEven<int>((lo + m) / 2);
  // The mean never exceeds hi - 1, so the count is complete before the end passes the box; the
  // bound only guards the marginal's range.
  const int end = std::min(RoundHalfEven<int>((m + hi) / 2), hi - 1);
  int64_t sum = 0;
  for (int v = lo; v < start; ++v) sum += h[v];
  int best = start;
  int64_t bestCount = n;
  double bestScore = -1, acc = 0;
  for (int v = start; v <= end; ++v) {
    sum += h[v];
    if (sum == n) break;
    acc += static_cast<double>(h[v]) * v / static_cast<double>(n);
    const double score =
        static_cast<double>(sum) / static_cast<double>(n - sum) * ((m - acc) * (m - acc));
    if (score > bestScore) {
      best = v;
      bestCount = sum;
      bestScore = score;
    }
  }
  if (bestCount == 0 || bestCount == n) return false;

  lower = TBox{};
  upper = TBox{};
  lower.lo = upper.lo = box.lo;
  lower.hi = upper.hi = box.hi;
  lower.hi[axis] = best + 1;
  upper.lo[axis] = best + 1;
  lower.count = bestCount;
  upper.count = n - bestCount;
  for (int r = box.lo[kRed]; r < box.hi[kRed]; ++r) {
    for (int g = box.lo[kGreen]; g < box.hi[kGreen]; ++g) {
      const uint32_t* row = &histogram_[r << 10 | g << 5];
      for (int b = box.lo[kBlue]; b < box.hi[kBlue]; ++b) {
        const uint32_t c = row[b];
        if (c == 0) continue;
        const int coord[3] = {r, g, b};
        TBox& half = coord[axis] <= best ? lower : upper;
        half.marginal[kRed][r] += c;
        half.marginal[kGreen][g] += c;
        half.marginal[kBlue][b] += c;
      }
    }
  }
  for (TBox* half : {&lower, &upper}) {
    for (int a = 0; a < 3; ++a) {
      int l = half->lo[a], u = half->hi[a];
      while (l < u && half->marginal[a][l] == 0) ++l;
      while (u > l && half->marginal[a][u - 1] == 0) --u;
      half->lo[a] = l;
      half->hi[a] = u;
    }
    ComputeStatistics(*half);
  }
  return true;
}

// Cuts along the axis whose halves leave the least variance; on equal sums red goes before green
// and green before blue. Axes that cannot be cut do not compete.
bool TVarianceSplit::SplitBox(size_t index) {
  TBox lower[3], upper[3];
  bool ok[3];
  double sum[3];
  for (int a = 0; a < 3; ++a) {
    ok[a] = SplitAxis(boxes_[index], a, lower[a], upper[a]);
    sum[a] = ok[a] ? lower[a].score + upper[a].score : 0;
  }
  int chosen = -1;
  for (int a = 0; a < 3 && chosen < 0; ++a) {
    if (!ok[a]) continue;
    bool smallest = true;
    for (int o = 0; o < 3; ++o)
      if (o != a && ok[o] && sum[a] > sum[o]) smallest = false;
    if (smallest) chosen = a;
  }
  if (chosen < 0) return false;
  boxes_[index] = lower[chosen];
  boxes_.push_back(upper[chosen]);
  return true;
}

}  // namespace clipmint
