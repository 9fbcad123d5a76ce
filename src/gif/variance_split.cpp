#include "gif/variance_split.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace clipmint {

TVarianceSplit::TVarianceSplit(const TImageBitmap& image, int colorCount, TBgr* palette) {
  std::vector<uint32_t> histogram(32768, 0);
  pixelCount_ = static_cast<double>(image.Width()) * image.Height();
  const size_t rowBytes = image.RowBytes();
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* p = image.Row(y);
    for (size_t i = 0; i < rowBytes; i += 3) ++histogram[CellOf(p[i + 2], p[i + 1], p[i])];
  }

  // The first box spans the whole cube, whatever the data covers.
  TBox first;
  first.count = static_cast<int64_t>(image.Width()) * image.Height();
  first.hi = {32, 32, 32};
  for (int cell = 0; cell < 32768; ++cell) {
    const uint32_t h = histogram[cell];
    if (h == 0) continue;
    const std::array<uint8_t, 3> at = {static_cast<uint8_t>(cell >> 10),
                                       static_cast<uint8_t>((cell >> 5) & 31),
                                       static_cast<uint8_t>(cell & 31)};
    cells_.push_back({at, h});
    for (int axis = 0; axis < 3; ++axis) first.marginal[axis][at[axis]] += h;
  }
  first.last = cells_.size();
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
// Returns the last cell value of the lower half, or -1 when the axis cannot be cut.
int TVarianceSplit::FindCut(const TBox& box, int axis, int64_t& lowerCount) const {
  const int lo = box.lo[axis], hi = box.hi[axis];
  if (hi <= lo + 1) return -1;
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
  if (bestCount == 0 || bestCount == n) return -1;
  lowerCount = bestCount;
  return best;
}

// Cuts along the axis whose halves leave the least variance; on equal sums red goes before green
// and green before blue. Axes that cannot be cut do not compete.
bool TVarianceSplit::SplitBox(size_t index) {
  const TBox& box = boxes_[index];
  TBox lower[3], upper[3];
  int cut[3];
  int64_t lowerCount[3] = {};
  bool any = false;
  for (int a = 0; a < 3; ++a) {
    cut[a] = FindCut(box, a, lowerCount[a]);
    if (cut[a] < 0) continue;
    any = true;
    lower[a].lo = upper[a].lo = box.lo;
    lower[a].hi = upper[a].hi = box.hi;
    lower[a].hi[a] = cut[a] + 1;
    upper[a].lo[a] = cut[a] + 1;
    lower[a].count = lowerCount[a];
    upper[a].count = box.count - lowerCount[a];
  }
  if (!any) return false;

  // One walk over the box's cells gives the marginals of the three lower halves; each upper half
  // holds the rest of the box's. Sums of counts, so exactly what a walk per half would give.
  for (size_t i = box.first; i < box.last; ++i) {
    const TCell& cell = cells_[i];
    for (int a = 0; a < 3; ++a) {
      if (cut[a] < 0 || cell.at[a] > cut[a]) continue;
      for (int axis = 0; axis < 3; ++axis) lower[a].marginal[axis][cell.at[axis]] += cell.count;
    }
  }

  double sum[3] = {};
  for (int a = 0; a < 3; ++a) {
    if (cut[a] < 0) continue;
    for (int m = 0; m < 3; ++m)
      for (int v = 0; v < 32; ++v)
        upper[a].marginal[m][v] = box.marginal[m][v] - lower[a].marginal[m][v];
    for (TBox* half : {&lower[a], &upper[a]}) {
      for (int x = 0; x < 3; ++x) {
        int l = half->lo[x], u = half->hi[x];
        while (l < u && half->marginal[x][l] == 0) ++l;
        while (u > l && half->marginal[x][u - 1] == 0) --u;
        half->lo[x] = l;
        half->hi[x] = u;
      }
      ComputeStatistics(*half);
    }
    sum[a] = lower[a].score + upper[a].score;
  }
  int chosen = -1;
  for (int a = 0; a < 3 && chosen < 0; ++a) {
    if (cut[a] < 0) continue;
    bool smallest = true;
    for (int o = 0; o < 3; ++o)
      if (o != a && cut[o] >= 0 && sum[a] > sum[o]) smallest = false;
    if (smallest) chosen = a;
  }
  if (chosen < 0) return false;
  const auto middle =
      std::partition(cells_.begin() + static_cast<ptrdiff_t>(box.first),
                     cells_.begin() + static_cast<ptrdiff_t>(box.last),
                     [&](const TCell& cell) { return cell.at[chosen] <= cut[chosen]; });
  lower[chosen].first = box.first;
  lower[chosen].last = upper[chosen].first = static_cast<size_t>(middle - cells_.begin());
  upper[chosen].last = box.last;
  boxes_[index] = lower[chosen];
  boxes_.push_back(upper[chosen]);
  return true;
}

}  // namespace clipmint
