// The size and memory limits an export is checked against before it writes anything.
#include "export/export_limits.h"

#include <gtest/gtest.h>

namespace clipmint {
namespace {

TExportParams Params(int32_t width, int32_t height, TResizeRule rule = rrStretch) {
  TExportParams p;
  p.OutWidth = width;
  p.OutHeight = height;
  p.ResizeRule = rule;
  return p;
}

TEST(ExportLimits, GifSidesFromOneTo65535) {
  EXPECT_TRUE(GifSizeFits(Params(1, 1)));
  EXPECT_TRUE(GifSizeFits(Params(65535, 65535)));
  EXPECT_FALSE(GifSizeFits(Params(70000, 16)));
  EXPECT_FALSE(GifSizeFits(Params(16, 65536)));
  EXPECT_FALSE(GifSizeFits(Params(0, 16)));
}

// The estimate covers what an export holds; sizes from everyday use stay far below any limit,
// and the sizes that exhausted memory lie above the cap.
TEST(ExportLimits, WorkingMemoryGrowsWithEveryStage) {
  constexpr uint64_t kMiB = 1 << 20;
  // 20 % of a full-HD video: a few dozen megabytes.
  EXPECT_LT(ExportWorkingBytes(1920, 1080, Params(384, 216)), 100 * kMiB);
  // Peaks measured with clipmint-cli (RSS above the bare process) stay below the estimate:
  // 3840 x 2160 decoded at 16 x 16 took 144 MiB, 4000 x 4000 from 160 x 120 took 115 MiB.
  EXPECT_GT(ExportWorkingBytes(3840, 2160, Params(16, 16)), 144 * kMiB);
  EXPECT_GT(ExportWorkingBytes(160, 120, Params(4000, 4000)), 115 * kMiB);
  TExportParams best = Params(2000, 2000);
  best.BestQuality = true;  // measured: 154 MiB
  EXPECT_GT(ExportWorkingBytes(160, 120, best), 154 * kMiB);
  EXPECT_GT(ExportWorkingBytes(1, 1, Params(65535, 65535)), kExportMemoryCap);
  // Cut scales a 70000 x 16 picture to 437500 x 100 before it crops to 100 x 100; Fit to
  // 100 x 1 before it pads.
  const uint64_t cut = ExportWorkingBytes(70000, 16, Params(100, 100, rrCut));
  const uint64_t fit = ExportWorkingBytes(70000, 16, Params(100, 100, rrFit));
  EXPECT_GT(cut, 437500ULL * 100 * 3);
  EXPECT_LT(fit, 437500ULL * 100);
  // Going backward or back and forth, the kept pictures are held at the GIF's size: 500 of a
  // clip of 1000 at 1 in 2. A clip too long for memory is refused before anything is written.
  TExportParams back = Params(500, 500);
  back.KeepEvery = 2;
  const uint64_t forward = ExportWorkingBytes(160, 120, back, 1000);
  for (const TDirection direction : {TDirection::Backward, TDirection::Bounce}) {
    back.Direction = direction;
    EXPECT_GE(ExportWorkingBytes(160, 120, back, 1000) - forward, 500ULL * 500 * 500 * 3);
    EXPECT_EQ(CheckExportSize(back, 160, 120, 100000000).Refusal, TSizeRefusal::Memory);
  }
}

// The one check both front ends ask: a refusal with its numbers, or the parameters with the
// warning for sides few programs open. The custom size stands for what the window's fields or
// --size give.
TEST(ExportLimits, PreparationRefusesOrWarns) {
  const uint64_t limitMiB = (ExportMemoryLimit() + (1 << 20) - 1) >> 20;
  struct Case {
    int32_t videoWidth, videoHeight, width, height;
    bool best;
    TSizeRefusal refusal;
    bool rarelyRead;
  } cases[] = {
      {160, 120, 160, 120, false, TSizeRefusal::None, false},
      {20000, 100, 20000, 100, false, TSizeRefusal::None, true},
      {160, 120, 70000, 100, false, TSizeRefusal::Impossible, false},
      {8000, 8000, 8000, 8000, true, TSizeRefusal::Memory, false},
  };
  for (const Case& c : cases) {
    TGifControls controls;
    controls.SizeIndex = kSizeChoice.Count() - 1;
    controls.CustomWidth = c.width;
    controls.CustomHeight = c.height;
    controls.BestQuality = c.best;
    const TExportPreparation p = PrepareExport(controls, c.videoWidth, c.videoHeight, 1);
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(p.Refusal, c.refusal);
    EXPECT_EQ(p.Refused(), c.refusal != TSizeRefusal::None);
    EXPECT_EQ(p.RarelyRead, c.rarelyRead);
    EXPECT_EQ(p.Params.OutWidth, c.width);
    EXPECT_EQ(p.Params.BestQuality, c.best);
    if (c.refusal == TSizeRefusal::Memory) {
      EXPECT_EQ(p.LimitMiB, limitMiB);
      EXPECT_EQ(p.NeedMiB, (ExportWorkingBytes(8000, 8000, p.Params) + (1 << 20) - 1) >> 20);
      EXPECT_GT(p.NeedMiB, p.LimitMiB);
    }
  }
}

}  // namespace
}  // namespace clipmint
