// The steps of a size limit: the lossy level, then the size, then pictures kept, then colours,
// then the strongest lossy level, every other choice kept; and the search over them, on a model
// of file sizes whose whole exports may come out larger than their estimates.
#include "export/size_limit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace clipmint {
namespace {

TEST(SizeLimitSteps, EachStepGivesUpALittleInTheOrderOfTheCheapest) {
  struct Case {
    const char* name;
    TGifControls chosen;
    int videoWidth, videoHeight;
    std::string smallest;  // "WxH, colours, keep every, lossy"
  };
  TGifControls half;  // 50 %, 16 colours
  half.SizeIndex = 1;
  half.ColorIndex = 2;
  TGifControls custom;  // 400 x 300 fit, 8 colours, one picture in 2, lossy 80
  custom.SizeIndex = kSizeCustomIndex;
  custom.CustomWidth = 400;
  custom.CustomHeight = 300;
  custom.ResizeIndex = 1;
  custom.ColorIndex = 1;
  custom.FrameCountIndex = 1;
  custom.Lossy = 80;
  TGifControls wide;  // 100 % of a strip: the height stops at 16 pixels, the width alike
  wide.SizeIndex = 0;
  const Case cases[] = {
      {"50 % of 1000x600", half, 1000, 600, "50x30, 4, 10, 100"},
      {"custom 400x300 fit", custom, 1000, 600, "40x30, 4, 10, 100"},
      {"a strip 1000x100", wide, 1000, 100, "160x16, 4, 10, 100"},
      {"a column 90x1000", wide, 90, 1000, "16x178, 4, 10, 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TGifControls> steps = SizeLimitSteps(c.chosen, c.videoWidth, c.videoHeight);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.front(), c.chosen);
    const TExportParams base = ExportParamsFromControls(c.chosen, c.videoWidth, c.videoHeight);
    std::set<std::tuple<int, int, int, int, int>> seen;
    // Which knob a step turned: 0 lossy up to 60, 1 size, 2 pictures, 3 colours, 4 lossy 100.
    int phase = 0;
    TExportParams before = base;
    for (size_t i = 1; i < steps.size(); ++i) {
      const TExportParams p = ExportParamsFromControls(steps[i], c.videoWidth, c.videoHeight);
      EXPECT_TRUE(
          seen.insert({p.OutWidth, p.OutHeight, p.OutColorBits, p.KeepEvery, p.Lossy}).second)
          << "step " << i << " repeats one";
      const int turned =
          p.OutWidth != before.OutWidth || p.OutHeight != before.OutHeight ? 1
          : p.KeepEvery != before.KeepEvery                                ? 2
          : p.OutColorBits != before.OutColorBits
              ? 3
              : (p.Lossy > 60 && before.Lossy >= 60 && i + 1 == steps.size() ? 4 : 0);
      EXPECT_GE(turned, phase) << "step " << i;
      phase = std::max(phase, turned);
      EXPECT_LE(p.OutWidth, before.OutWidth);
      EXPECT_LE(p.OutHeight, before.OutHeight);
      // The aspect stays within rounding, down to the smallest size, and a size step is at
      // most 1 % of the chosen size, so the last step that fits lies close to the limit.
      EXPECT_LE(std::abs(p.OutWidth * base.OutHeight - p.OutHeight * base.OutWidth),
                base.OutWidth + base.OutHeight);
      if (turned == 1) {
        EXPECT_LE(before.OutWidth - p.OutWidth, base.OutWidth / 100 + 1);
        EXPECT_LE(before.OutHeight - p.OutHeight, base.OutHeight / 100 + 1);
      }
      if (turned == 0) {
        EXPECT_LE(p.Lossy - before.Lossy, 2);
      }
      EXPECT_GE(p.Lossy, before.Lossy);
      EXPECT_EQ(p.SpeedPercent, base.SpeedPercent);
      EXPECT_EQ(p.Loop, base.Loop);
      // A preset becomes a stretched custom size; a custom one keeps its rule.
      if (c.chosen.SizeIndex == kSizeCustomIndex) {
        EXPECT_EQ(p.ResizeRule, base.ResizeRule);
      }
      before = p;
    }
    EXPECT_EQ(std::to_string(before.OutWidth) + "x" + std::to_string(before.OutHeight) + ", " +
                  std::to_string(1 << before.OutColorBits) + ", " +
                  std::to_string(before.KeepEvery) + ", " + std::to_string(before.Lossy),
              c.smallest);
  }
}

TEST(SizeLimitSteps, TinyVideosNeverGoBelowOnePixelNorRepeatAStep) {
  TGifControls c;
  c.SizeIndex = 0;
  c.ColorIndex = 0;
  c.FrameCountIndex = kFrameCountChoice.Count() - 1;
  const std::vector<TGifControls> steps = SizeLimitSteps(c, 4, 3);
  std::vector<int> lossy;
  for (const TGifControls& s : steps) {
    const TExportParams p = ExportParamsFromControls(s, 4, 3);
    EXPECT_EQ(p.OutWidth, 4);
    EXPECT_EQ(p.OutHeight, 3);
    lossy.push_back(p.Lossy);
  }
  std::vector<int> expected;
  for (int level = 0; level <= 60; level += 2) expected.push_back(level);
  expected.push_back(100);
  EXPECT_EQ(lossy, expected);
}

// Bytes that shrink with every knob the steps turn, as real GIFs do.
int64_t ModelBytes(const TExportParams& p) {
  return static_cast<int64_t>(static_cast<double>(p.OutWidth) * p.OutHeight * p.OutColorBits /
                              p.KeepEvery * (1.0 - p.Lossy / 250.0));
}

TEST(SizeLimitSearch, AimsByEstimatesAndNeverKeepsAFileAboveTheLimit) {
  TGifControls chosen;
  chosen.SizeIndex = 0;
  chosen.FrameCountIndex = 0;
  chosen.ColorIndex = kColorChoice.Count() - 1;
  const TImageSize shown{640, 360};
  const int64_t full = ModelBytes(ExportParamsFromControls(chosen, shown.Width, shown.Height));
  struct Case {
    const char* name;
    double limitShare;  // of the chosen export's bytes
    double realToEstimate;
    TSizeLimitSearch::TOutcome outcome;
    int mostWrites;
  };
  using O = TSizeLimitSearch::TOutcome;
  const Case cases[] = {
      {"the choices fit", 1.2, 1.0, O::Fits, 1},
      {"estimates right", 0.3, 1.0, O::Fits, 1},
      {"estimates low: one miss corrects them", 0.3, 1.25, O::Fits, 2},
      {"estimates high: a larger step is tried once", 0.05, 0.6, O::Fits, 2},
      {"below the smallest choice's estimate", 1e-6, 1.0, O::TooLarge, 0},
      {"the smallest choice written misses", 0.0004, 3.0, O::TooLarge, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto limit = static_cast<int64_t>(static_cast<double>(full) * c.limitShare);
    std::vector<TExportParams> estimated;
    TSizeLimitSearch search(
        chosen, shown, TSizeLimit{limit, {}},
        [&](const TGifControls& g) {
          return ExportParamsFromControls(g, shown.Width, shown.Height);
        },
        [&](const TExportParams& p) {
          estimated.push_back(p);
          return std::optional<TGifEstimate>(TGifEstimate{.Bytes = ModelBytes(p)});
        });
    TSizeLimitSearch::TOutcome outcome = search.Aim();
    for (const TExportParams& p : estimated) EXPECT_TRUE(p.SizeLimited);
    int writes = 0;
    int64_t kept = -1;
    while (outcome == O::Fits || outcome == O::TryNext) {
      const TExportParams p = search.Params();
      EXPECT_TRUE(p.SizeLimited);
      const auto bytes =
          static_cast<int64_t>(static_cast<double>(ModelBytes(p)) * c.realToEstimate);
      ++writes;
      outcome = search.Written(bytes);
      if (outcome == O::Fits) {
        kept = bytes;
        break;
      }
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_LE(writes, c.mostWrites);
    if (c.outcome != O::Fits) continue;
    EXPECT_LE(kept, limit);
    // Where the chosen export does not fit, the budget is used.
    if (c.limitShare < 1) {
      EXPECT_GE(static_cast<double>(kept), 0.9 * static_cast<double>(limit));
    }
  }
}

// Estimates low for the larger steps and high for the smaller ones: after a file above the limit
// and then one far below it, the larger step tried is never one at or before a step written too
// large (those are larger still).
TEST(SizeLimitSearch, NeverGoesBackToAStepWrittenTooLarge) {
  TGifControls chosen;
  chosen.SizeIndex = 0;
  chosen.ColorIndex = kColorChoice.Count() - 1;
  const TImageSize shown{640, 360};
  const int64_t limit =
      ModelBytes(ExportParamsFromControls(chosen, shown.Width, shown.Height)) * 3 / 10;
  using O = TSizeLimitSearch::TOutcome;
  TSizeLimitSearch search(
      chosen, shown, TSizeLimit{limit, {}},
      [&](const TGifControls& g) { return ExportParamsFromControls(g, shown.Width, shown.Height); },
      [](const TExportParams& p) {
        return std::optional<TGifEstimate>(TGifEstimate{.Bytes = ModelBytes(p)});
      });
  ASSERT_EQ(search.Aim(), O::Fits);
  const int32_t firstWidth = search.Params().OutWidth;
  std::optional<size_t> lastTooLarge;
  for (int writes = 1;; ++writes) {
    ASSERT_LE(writes, 4);
    if (lastTooLarge) {
      EXPECT_GT(search.Step(), *lastTooLarge);
    }
    const TExportParams p = search.Params();
    const double realToEstimate = p.OutWidth >= firstWidth ? 1.5 : 0.5;
    const auto bytes = static_cast<int64_t>(static_cast<double>(ModelBytes(p)) * realToEstimate);
    if (bytes > limit) lastTooLarge = std::max(lastTooLarge.value_or(0), search.Step());
    const O outcome = search.Written(bytes);
    if (outcome == O::TryNext) continue;
    EXPECT_EQ(outcome, O::Fits);
    EXPECT_LE(bytes, limit);
    break;
  }
  EXPECT_TRUE(lastTooLarge.has_value());
}

TEST(SizeLimitSearch, StopsWhenCancelledWhileAiming) {
  int asked = 0;
  TSizeLimitSearch search(
      TGifControls{}, {320, 240}, TSizeLimit{1, {}},
      [](const TGifControls& g) { return ExportParamsFromControls(g, 320, 240); },
      [&](const TExportParams&) {
        ++asked;
        return std::optional<TGifEstimate>(TGifEstimate{.Bytes = 1000000});
      },
      [&] { return asked >= 1; });
  EXPECT_EQ(search.Aim(), TSizeLimitSearch::TOutcome::Stopped);
  EXPECT_EQ(asked, 1);
}

// Fit for and --max-size: the smaller limit holds; a service's picture cap shrinks only what
// exceeds it, keeping the aspect.
TEST(SizeLimit, TheSmallerLimitHoldsAndThePictureCapKeepsTheAspect) {
  struct Case {
    const char* name;
    int32_t fitFor;
    std::optional<int64_t> maxBytes;
    std::optional<int64_t> bytes;  // none: no limit
    int capWidth, capHeight;
  };
  const int32_t emoji = static_cast<int32_t>(std::size(gif_choice_lists::kFitTargets));
  const Case cases[] = {
      {"none", 0, std::nullopt, std::nullopt, 0, 0},
      {"--max-size alone", 0, 5000, 5000, 0, 0},
      {"discord", 1, std::nullopt, 10'000'000, 0, 0},
      {"x, with a larger --max-size", 3, 20'000'000, 15'000'000, 1280, 1080},
      {"emoji, with a smaller --max-size", emoji, 100'000, 100'000, 128, 128},
      {"typed", kFitForCustomIndex, std::nullopt, 2'500'000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGifControls g;
    g.FitForIndex = c.fitFor;
    g.FitForKB = 2500;
    const std::optional<TSizeLimit> limit = ChosenSizeLimit(g, c.maxBytes);
    ASSERT_EQ(limit.has_value(), c.bytes.has_value());
    if (!limit) continue;
    EXPECT_EQ(limit->Bytes, *c.bytes);
    EXPECT_EQ(limit->Cap.Width, c.capWidth);
    EXPECT_EQ(limit->Cap.Height, c.capHeight);
  }

  struct CapCase {
    const char* name;
    TGifControls chosen;
    TImageSize shown, cap;
    int width, height;
    TResizeRule rule;
  };
  TGifControls full;
  full.SizeIndex = 0;
  TGifControls fit;  // 400 x 400 fit
  fit.SizeIndex = kSizeCustomIndex;
  fit.CustomWidth = fit.CustomHeight = 400;
  fit.ResizeIndex = 1;
  const CapCase caps[] = {
      {"within the cap", full, {1000, 800}, {1280, 1080}, 1000, 800, rrNone},
      {"too wide", full, {1920, 1080}, {1280, 1080}, 1280, 720, rrStretch},
      {"too tall", full, {720, 1280}, {128, 128}, 72, 128, rrStretch},
      {"a custom fit keeps its rule", fit, {1920, 1080}, {128, 128}, 128, 128, rrFit},
  };
  for (const CapCase& c : caps) {
    SCOPED_TRACE(c.name);
    const TGifControls capped = CapPictureSize(c.chosen, c.shown, c.cap);
    const TExportParams p = ExportParamsFromControls(capped, c.shown.Width, c.shown.Height);
    EXPECT_EQ(p.OutWidth, c.width);
    EXPECT_EQ(p.OutHeight, c.height);
    if (c.rule == rrNone)
      EXPECT_EQ(capped, c.chosen);
    else
      EXPECT_EQ(p.ResizeRule, c.rule);
  }
}

}  // namespace
}  // namespace clipmint
