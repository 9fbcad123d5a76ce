// The steps of --max-size: sizes first, then colours, every other choice kept.
#include "export/size_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clipmint {
namespace {

// Each step as "WxH/colours".
std::vector<std::string> Describe(const std::vector<TGifControls>& steps, int w, int h) {
  std::vector<std::string> out;
  for (const TGifControls& c : steps) {
    const TExportParams p = ExportParamsFromControls(c, w, h);
    out.push_back(std::to_string(p.OutWidth) + "x" + std::to_string(p.OutHeight) + "/" +
                  std::to_string(1 << p.OutColorBits));
  }
  return out;
}

TEST(SizeLimitSteps, PresetsThenTenPercentStepsThenColours) {
  struct Case {
    const char* name;
    TGifControls chosen;
    std::vector<std::string> steps;
  };
  TGifControls half;  // 50 %, 16 colours
  half.SizeIndex = 1;
  half.ColorIndex = 2;
  TGifControls custom;  // 400 x 300 fit, 8 colours
  custom.SizeIndex = kSizeCustomIndex;
  custom.CustomWidth = 400;
  custom.CustomHeight = 300;
  custom.ResizeIndex = 1;
  custom.ColorIndex = 1;
  const Case cases[] = {
      {"50 % of 1000x600: presets, 2-point steps of the 20 % size, a tenth of 50 %",
       half,
       {"500x300/16", "333x200/16", "250x150/16", "200x120/16", "180x108/16", "160x96/16",
        "140x84/16", "120x72/16", "100x60/16", "80x48/16", "60x36/16", "50x30/16", "50x30/8",
        "50x30/4"}},
      {"custom: ten steps of 10 %, then colours",
       custom,
       {"400x300/8", "360x270/8", "320x240/8", "280x210/8", "240x180/8", "200x150/8", "160x120/8",
        "120x90/8", "80x60/8", "40x30/8", "40x30/4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto steps = SizeLimitSteps(c.chosen, 1000, 600);
    EXPECT_EQ(Describe(steps, 1000, 600), c.steps);
    for (const TGifControls& s : steps) {
      EXPECT_EQ(s.SpeedIndex, c.chosen.SpeedIndex);
      EXPECT_EQ(s.FrameCountIndex, c.chosen.FrameCountIndex);
      EXPECT_EQ(s.Loop, c.chosen.Loop);
    }
    if (c.chosen.SizeIndex == kSizeCustomIndex) {
      for (const TGifControls& s : steps) EXPECT_EQ(s.ResizeIndex, c.chosen.ResizeIndex);
    }
  }
}

TEST(SizeLimitSteps, TinyVideosNeverGoBelowOnePixelNorRepeatAStep) {
  TGifControls c;
  c.SizeIndex = 0;
  c.ColorIndex = 0;
  EXPECT_EQ(Describe(SizeLimitSteps(c, 4, 3), 4, 3),
            (std::vector<std::string>{"4x3/4", "2x2/4", "1x1/4"}));
}

}  // namespace
}  // namespace clipmint
