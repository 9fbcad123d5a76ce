#include "export/size_limit.h"

#include <algorithm>
#include <utility>

#include "base/numeric.h"

namespace clipmint {

namespace {

constexpr int32_t kSmallestPercent = 10;
// Pixels on the shorter side, where the chosen size has that many.
constexpr int32_t kFloorSide = 16;
constexpr int32_t kFirstLossy = 60;
// Fine steps, so that the last one that fits lies close to the limit: a lossy level of 2 or 1 %
// of the width and height changes a file by a few per cent at most.
constexpr int32_t kLossyStep = 2;
constexpr int32_t kSizeStepPercent = 1;

// The share of the chosen size the steps go down to: a tenth, but the shorter side keeps the
// floor's pixels, so that a strip keeps its shape.
double SmallestScale(int32_t width, int32_t height) {
  const int32_t shorter = std::min(width, height);
  return std::clamp(static_cast<double>(kFloorSide) / shorter, kSmallestPercent / 100.0, 1.0);
}

int32_t Scaled(int32_t side, double scale) {
  return std::max(RoundHalfEven(static_cast<double>(side) * scale), 1);
}

}  // namespace

std::vector<TGifControls> SizeLimitSteps(const TGifControls& chosen, int32_t videoWidth,
                                         int32_t videoHeight) {
  std::vector<TGifControls> steps;
  auto add = [&](const TGifControls& c) {
    if (!steps.empty()) {
      const TExportParams a = ExportParamsFromControls(steps.back(), videoWidth, videoHeight);
      const TExportParams b = ExportParamsFromControls(c, videoWidth, videoHeight);
      if (a.OutWidth == b.OutWidth && a.OutHeight == b.OutHeight &&
          a.OutColorBits == b.OutColorBits && a.KeepEvery == b.KeepEvery && a.Lossy == b.Lossy)
        return;
    }
    steps.push_back(c);
  };

  TGifControls last = chosen;
  add(last);
  for (int32_t level = kLossyStep; level <= kFirstLossy; level += kLossyStep) {
    last.Lossy = std::max(kLossyChoice.Clamp(chosen.Lossy), level);
    add(last);
  }

  // A preset's size becomes a custom one, stretched to exactly that size.
  const TExportParams base = ExportParamsFromControls(chosen, videoWidth, videoHeight);
  const bool custom = std::clamp(chosen.SizeIndex, 0, kSizeCustomIndex) == kSizeCustomIndex;
  const double smallest = SmallestScale(base.OutWidth, base.OutHeight);
  for (int32_t percent = 100 - kSizeStepPercent;; percent -= kSizeStepPercent) {
    const double scale = std::max(percent / 100.0, smallest);
    last.SizeIndex = kSizeCustomIndex;
    last.CustomWidth = Scaled(base.OutWidth, scale);
    last.CustomHeight = Scaled(base.OutHeight, scale);
    last.ResizeIndex = custom ? chosen.ResizeIndex : 0;
    add(last);
    if (scale <= smallest) break;
  }

  for (int32_t keep = kFrameCountChoice.Clamp(chosen.FrameCountIndex) + 1;
       keep < kFrameCountChoice.Count(); ++keep) {
    last.FrameCountIndex = keep;
    add(last);
  }
  for (int32_t colors = kColorChoice.Clamp(chosen.ColorIndex) - 1; colors >= 0; --colors) {
    last.ColorIndex = colors;
    add(last);
  }
  last.Lossy = kLossyChoice.Max;
  add(last);
  return steps;
}

std::optional<TSizeLimit> ChosenSizeLimit(const TGifControls& controls,
                                          std::optional<int64_t> maxBytes) {
  std::optional<TSizeLimit> limit;
  if (const TFitTarget* target = FitTargetAt(controls.FitForIndex))
    limit = TSizeLimit{target->Bytes, {target->MaxWidth, target->MaxHeight}};
  else if (controls.FitForIndex == kFitForCustomIndex)
    limit = TSizeLimit{int64_t{kFitForCustomChoice.Clamp(controls.FitForKB)} * 1000, {}};
  if (maxBytes && (!limit || *maxBytes < limit->Bytes)) {
    if (!limit) limit.emplace();
    limit->Bytes = *maxBytes;
  }
  return limit;
}

TGifControls CapPictureSize(const TGifControls& chosen, TImageSize shown, TImageSize cap) {
  if (cap.Width <= 0 || cap.Height <= 0) return chosen;
  const TExportParams p = ExportParamsFromControls(chosen, shown.Width, shown.Height);
  if (p.OutWidth <= cap.Width && p.OutHeight <= cap.Height) return chosen;
  const double scale = std::min(static_cast<double>(cap.Width) / p.OutWidth,
                                static_cast<double>(cap.Height) / p.OutHeight);
  TGifControls capped = chosen;
  capped.ResizeIndex = chosen.SizeIndex == kSizeCustomIndex ? chosen.ResizeIndex : 0;
  capped.SizeIndex = kSizeCustomIndex;
  capped.CustomWidth = std::clamp(static_cast<int32_t>(p.OutWidth * scale), 1, cap.Width);
  capped.CustomHeight = std::clamp(static_cast<int32_t>(p.OutHeight * scale), 1, cap.Height);
  return capped;
}

TSizeLimitSearch::TSizeLimitSearch(const TGifControls& chosen, TImageSize shown, TSizeLimit limit,
                                   TParamsFor paramsFor, TEstimate estimate, TCancelTest cancelled)
    : steps_(SizeLimitSteps(CapPictureSize(chosen, shown, limit.Cap), shown.Width, shown.Height)),
      estimates_(steps_.size()),
      estimated_(steps_.size(), false),
      limit_(limit.Bytes),
      paramsFor_(std::move(paramsFor)),
      estimate_(std::move(estimate)),
      cancelled_(std::move(cancelled)) {}

TExportParams TSizeLimitSearch::Params() const {
  TExportParams params = paramsFor_(steps_[step_]);
  params.SizeLimited = true;
  return params;
}

std::optional<int64_t> TSizeLimitSearch::Estimate(size_t i) {
  if (!estimated_[i]) {
    TExportParams params = paramsFor_(steps_[i]);
    params.SizeLimited = true;
    estimates_[i] = estimate_(params);
    estimated_[i] = true;
  }
  return estimates_[i] ? std::optional<int64_t>(estimates_[i]->Bytes) : std::nullopt;
}

TSizeLimitSearch::TOutcome TSizeLimitSearch::AimWithin(size_t from, size_t to, double correction) {
  const double allowed = static_cast<double>(limit_) * (1.0 - kSizeLimitMargin);
  // The files shrink from step to step, so the first that fits is found by halving; an estimate
  // that could not be made counts as too large.
  size_t lo = std::min(from, to), hi = to;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const std::optional<int64_t> bytes = Estimate(mid);
    if (Cancelled()) return TOutcome::Stopped;
    if (bytes && static_cast<double>(*bytes) * correction <= allowed)
      hi = mid;
    else
      lo = mid + 1;
  }
  step_ = lo;
  return TOutcome::Fits;
}

TSizeLimitSearch::TOutcome TSizeLimitSearch::Aim() {
  step_ = 0;
  const std::optional<int64_t> chosen = Estimate(0);
  if (Cancelled()) return TOutcome::Stopped;
  if (chosen && static_cast<double>(*chosen) <= limit_ * (1.0 - kSizeLimitMargin))
    return TOutcome::Fits;
  // The smallest choice must look within reach of the limit before a file is touched.
  const std::optional<int64_t> smallest = Estimate(steps_.size() - 1);
  if (Cancelled()) return TOutcome::Stopped;
  if (smallest && *smallest * (1.0 - 2 * kSizeLimitMargin) > static_cast<double>(limit_))
    return TOutcome::TooLarge;
  return AimWithin(1, steps_.size() - 1, 1.0);
}

TSizeLimitSearch::TOutcome TSizeLimitSearch::Written(int64_t bytes) {
  // The estimate of the step written was off by the ratio of the real size to it; the steps
  // around it are likely off alike.
  const std::optional<TGifEstimate>& aimed = estimates_[step_];
  const double correction = aimed && aimed->Bytes > 0
                                ? static_cast<double>(bytes) / static_cast<double>(aimed->Bytes)
                                : 1.0;
  if (bytes <= limit_) {
    // Far below the limit the estimates were high (repeated pictures they could not foresee):
    // once, a larger step is tried with them corrected, this one kept to come back to.
    if (climbed_ || step_ <= fitsFrom_ || bytes >= kSizeLimitAim * static_cast<double>(limit_))
      return TOutcome::Fits;
    climbed_ = true;
    const size_t written = step_;
    const TOutcome outcome = AimWithin(fitsFrom_, written, correction);
    if (outcome != TOutcome::Fits || step_ == written) return outcome;
    fallback_ = written;
    return TOutcome::TryNext;
  }
  if (fallback_) {
    step_ = *fallback_;
    fallback_.reset();
    return TOutcome::TryNext;
  }
  if (step_ + 1 >= steps_.size()) return TOutcome::TooLarge;
  fitsFrom_ = step_ + 1;
  const TOutcome outcome = AimWithin(step_ + 1, steps_.size() - 1, std::max(1.0, correction));
  return outcome == TOutcome::Fits ? TOutcome::TryNext : outcome;
}

TSizeLimitSearch::TEstimate EstimatesOf(TVideoDecoder& decoder, const TEstimateClip& clip,
                                        TCancelTest cancelled,
                                        std::unique_ptr<TVideoDecoder> helper) {
  struct TAids {
    std::unique_ptr<TVideoDecoder> Helper;
    TEstimateSamples Samples;
  };
  auto aids = std::make_shared<TAids>();
  aids->Helper = std::move(helper);
  return [&decoder, clip, cancelled = std::move(cancelled), aids](const TExportParams& params) {
    return EstimateGifSize(decoder, clip, params, cancelled,
                           {.Helper = aids->Helper.get(), .Samples = &aids->Samples});
  };
}

}  // namespace clipmint
