// A size limit: the steps an export takes to keep a GIF under it, in the order that costs the
// least quality per byte saved (bench/README.md, "Lossy LZW": a lossy level of 60 saves 11 to
// 69 % for a few dB in the standard mode; "Size limits": at the same budget a smaller picture
// keeps 1 to 16 dB more than fewer colours): the user's choices first, then the lossy level
// raised in steps of 2 to 60, then the output size in steps of 1 % of the chosen size down to
// the smallest size, then one picture in more (up to 1 in 10), then fewer colours (down to 4),
// and last the strongest lossy level. Every step keeps the aspect; every other choice stays as
// chosen. The steps are fine so that the last one that fits lies close to the limit.
// TSizeLimitSearch walks those steps for both front ends: estimates aim at the first step that
// fits, whole exports confirm it, and a miss aims again with the estimate corrected by the
// export's real size, so that few whole exports are needed; a file far below the limit (the
// estimate high) has a larger step tried once the same way, never one already written too
// large, the step that fitted kept to come back to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "export/export_settings.h"
#include "export/size_estimate.h"

namespace clipmint {

// The controls to try, in order; the first is `chosen` itself, the last the smallest choice
// (kSizeLimitFloor). A step that would give the same export as the one before it is left out.
std::vector<TGifControls> SizeLimitSteps(const TGifControls& chosen, int32_t videoWidth,
                                         int32_t videoHeight);

// The smallest choice, for --help and the message of a limit it misses.
inline constexpr const char* kSizeLimitFloor =
    "a tenth of the size (at least 16 pixels on the shorter side, the aspect kept), one picture "
    "in 10, 4 colours, --lossy 100";

// An estimate "fits" when it leaves this share of the limit free, for the estimate's error.
inline constexpr double kSizeLimitMargin = 0.03;
// A GIF below this share of the limit leaves budget unused: the search tries a larger step once.
inline constexpr double kSizeLimitAim = 0.9;

// A limit to keep an export within: its bytes, and the largest picture (0 x 0: any).
struct TSizeLimit {
  int64_t Bytes = 0;
  TImageSize Cap;
};

// The limit the controls' "Fit for" chooses, and `maxBytes` (--max-size) beside it, the smaller
// holding; nullopt for none.
std::optional<TSizeLimit> ChosenSizeLimit(const TGifControls& controls,
                                          std::optional<int64_t> maxBytes = std::nullopt);

// `chosen` with its output size brought within `cap` (aspect kept) where it exceeds it.
TGifControls CapPictureSize(const TGifControls& chosen, TImageSize shown, TImageSize cap);

class TSizeLimitSearch {
 public:
  // The checked parameters of a step's controls, as the front end prepares any export.
  using TParamsFor = std::function<TExportParams(const TGifControls&)>;
  // The estimate of an export with these parameters; nullopt when none could be made.
  using TEstimate = std::function<std::optional<TGifEstimate>(const TExportParams&)>;

  enum class TOutcome {
    Fits,      // Params() is the step to write (Aim), or the file written fits (Written)
    TryNext,   // Written: too large, or far below the limit; Params() is now another step to write
    TooLarge,  // even the smallest choice misses the limit: nothing is to be kept
    Stopped,   // cancelled while estimating
  };

  // `shown`: the size every size choice starts from (ShownSize). The steps start from `chosen`
  // within the limit's picture cap.
  TSizeLimitSearch(const TGifControls& chosen, TImageSize shown, TSizeLimit limit,
                   TParamsFor paramsFor, TEstimate estimate, TCancelTest cancelled = {});

  // Finds the first step whose estimate fits with a margin; TooLarge when the smallest choice's
  // estimate is clearly above the limit, before anything is written.
  TOutcome Aim();
  // After the whole export of Params() wrote `bytes`.
  TOutcome Written(int64_t bytes);

  // The step to write; its parameters say it is under a limit (repeats merge). Step 0 is the
  // chosen export, within the picture cap.
  size_t Step() const { return step_; }
  const TGifControls& Controls() const { return steps_[step_]; }
  TExportParams Params() const;
  int64_t Limit() const { return limit_; }
  // The smallest choice's estimated bytes, known once Aim said TooLarge.
  int64_t SmallestEstimate() const { return estimates_.back() ? estimates_.back()->Bytes : 0; }
  // The estimate of the step to write, where one was made: after Aim, what the step is chosen
  // by when no whole export confirms it.
  const std::optional<TGifEstimate>& StepEstimate() const { return estimates_[step_]; }

 private:
  // The estimate of step `i`, asked once.
  std::optional<int64_t> Estimate(size_t i);
  // The first step in [from, to] whose estimate times `correction` fits (else `to`); Stopped or
  // Fits.
  TOutcome AimWithin(size_t from, size_t to, double correction);
  bool Cancelled() const { return cancelled_ && cancelled_(); }

  std::vector<TGifControls> steps_;
  std::vector<std::optional<TGifEstimate>> estimates_;
  std::vector<bool> estimated_;
  size_t step_ = 0;
  bool climbed_ = false;            // a larger step was tried after one far below the limit
  std::optional<size_t> fallback_;  // the step that fitted before that try
  size_t fitsFrom_ = 0;             // the steps before it wrote files above the limit
  int64_t limit_;
  TParamsFor paramsFor_;
  TEstimate estimate_;
  TCancelTest cancelled_;
};

// TSizeLimitSearch's estimate by the size estimate on `decoder` (the video open) for `clip`;
// `helper` (may be null) has the same video open for a second thread. The steps that differ only
// in the lossy level or the colours reuse the sample's pictures.
TSizeLimitSearch::TEstimate EstimatesOf(TVideoDecoder& decoder, const TEstimateClip& clip,
                                        TCancelTest cancelled,
                                        std::unique_ptr<TVideoDecoder> helper = nullptr);

}  // namespace clipmint
