/*
 * Tests how the GIF window's controls become export parameters: preset sizes scaled from the
 * video, custom sizes and resize rules, defaults, out-of-range positions clamped to the nearest
 * list item, and custom fields filled from a preset.
 */
#include "export/export_settings.h"

#include <gtest/gtest.h>

namespace clipmint {
namespace {

// Controls with their defaults, except for the size position.
TGifControls Size(int32_t sizeIndex) {
  TGifControls c;
  c.SizeIndex = sizeIndex;
  return c;
}

TEST(ExportSettings, PresetSizesRoundHalfToEven) {
  struct Case {
    int32_t sizeIndex, videoW, videoH, outW, outH;
    TResizeRule rule;
  };
  // Presets divide the video's sides by 1 to 5 and round half to even: 1281 / 2 = 640.5 gives 640,
  // while 1283 / 2 = 641.5 gives 642. A side never drops below 1, since 2 / 5 = 0.4 still gives 1.
  // Only the unscaled preset uses rrNone.
  const Case cases[] = {
      {0, 1280, 720, 1280, 720, rrNone},   {1, 1280, 720, 640, 360, rrStretch},
      {2, 1280, 720, 427, 240, rrStretch}, {3, 1280, 720, 320, 180, rrStretch},
      {4, 1280, 720, 256, 144, rrStretch}, {1, 1281, 720, 640, 360, rrStretch},
      {1, 1283, 721, 642, 360, rrStretch}, {4, 2, 2, 1, 1, rrStretch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sizeIndex << ": " << c.videoW << "x" << c.videoH);
    const TExportParams p = ExportParamsFromControls(Size(c.sizeIndex), c.videoW, c.videoH);
    EXPECT_EQ(p.OutWidth, c.outW);
    EXPECT_EQ(p.OutHeight, c.outH);
    EXPECT_EQ(p.ResizeRule, c.rule);
    EXPECT_TRUE(p.FileName.empty());
  }
}

TEST(ExportSettings, CustomSizeAndRule) {
  TGifControls c = Size(kSizeCustomIndex);
  c.CustomWidth = 400;
  c.CustomHeight = 300;
  // The resize position maps straight onto TResizeRule, 0, 1 and 2 in order.
  for (int32_t rule : {0, 1, 2}) {
    c.ResizeIndex = rule;
    const TExportParams p = ExportParamsFromControls(c, 1280, 720);
    EXPECT_EQ(p.OutWidth, 400);
    EXPECT_EQ(p.OutHeight, 300);
    EXPECT_EQ(p.ResizeRule, static_cast<TResizeRule>(rule));
  }
  // A zero or blank side takes the video's size on that side.
  c.CustomWidth = 0;
  c.CustomHeight = 100;
  TExportParams p = ExportParamsFromControls(c, 1280, 720);
  EXPECT_EQ(p.OutWidth, 1280);
  EXPECT_EQ(p.OutHeight, 100);
  c.CustomWidth = 50;
  c.CustomHeight = -3;
  p = ExportParamsFromControls(c, 1280, 720);
  EXPECT_EQ(p.OutWidth, 50);
  EXPECT_EQ(p.OutHeight, 720);
}

TEST(ExportSettings, DefaultsAndClampedPositions) {
  const TExportParams d = ExportParamsFromControls(TGifControls{}, 640, 480);
  EXPECT_EQ(d.OutWidth, 128);
  EXPECT_EQ(d.OutHeight, 96);
  EXPECT_EQ(d.KeepEvery, 4);
  EXPECT_EQ(d.OutColorBits, 6);
  EXPECT_TRUE(d.Loop);

  // Nothing chosen (-1) or a stored position beyond the list lands on the nearest item:
  // never a divisor, KeepEvery or colour depth of 0, never a speed factor of 0.4.
  TGifControls low{-1, -1, -1, -1, -1, false, 0, 0};
  const TExportParams lo = ExportParamsFromControls(low, 640, 480);
  EXPECT_EQ(lo.OutWidth, 640);
  EXPECT_EQ(lo.ResizeRule, rrNone);
  EXPECT_EQ(lo.KeepEvery, 1);
  EXPECT_EQ(lo.OutColorBits, 2);
  EXPECT_FALSE(lo.Loop);

  // A position of 99 clamps to the last item; for size that is the custom entry, so the custom
  // sides 10 x 20 are used.
  TGifControls high{99, 99, 99, 99, 99, true, 10, 20};
  const TExportParams hi = ExportParamsFromControls(high, 640, 480);
  EXPECT_EQ(hi.OutWidth, 10);
  EXPECT_EQ(hi.OutHeight, 20);
  EXPECT_EQ(hi.ResizeRule, rrCut);
  EXPECT_EQ(hi.KeepEvery, 10);
  EXPECT_EQ(hi.OutColorBits, 8);
  EXPECT_EQ(hi.SpeedPercent, 200);
  EXPECT_EQ(lo.SpeedPercent, 50);
  EXPECT_EQ(d.SpeedPercent, 100);
}

TEST(ExportSettings, CustomFieldsFollowThePreset) {
  auto f = CustomFieldsForPreset(3, 1280, 720);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Width, 320);
  EXPECT_EQ(f->Height, 180);
  EXPECT_EQ(f->ResizeIndex, 0);
  f = CustomFieldsForPreset(2, 1280, 720);
  EXPECT_EQ(f->Width, 427);
  // An unknown video size of -1 gives zero fields, and the custom position itself has no preset to
  // copy.
  f = CustomFieldsForPreset(1, -1, -1);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Width, 0);
  EXPECT_EQ(f->Height, 0);
  EXPECT_FALSE(CustomFieldsForPreset(kSizeCustomIndex, 1280, 720));
}

}  // namespace
}  // namespace clipmint
