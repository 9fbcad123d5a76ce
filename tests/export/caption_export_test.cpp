// The caption end to end: real decoding, the caption drawn by libass, the GIF read back by giflib.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "export/caption_stage.h"
#include "support/export_setup.h"
#include "support/gif_composite.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using test::FixturePath;
using test::TempDir;

// Where the caption wholly covers the picture, the GIF shows the same pixels in every frame (in
// best quality exactly: it stores them as unchanged; in the standard mode, whose palette is
// each frame's own, close to the caption's colours); everywhere it does not touch, the GIF stays
// close to the one without it. With crop and direction too.
TEST(CaptionExport, CaptionPixelsStayPutAndTheRestStaysClose) {
  constexpr int kWidth = 120, kHeight = 90;
  struct Case {
    const char* name;
    bool best;
    TDirection direction;
    std::optional<TCropRect> crop;
    const char* text;
  } const cases[] = {
      {"standard", false, TDirection::Forward, std::nullopt, "Clipmint 动图"},
      {"best", true, TDirection::Forward, std::nullopt, "Clipmint 動画"},
      {"best, cropped, back and forth", true, TDirection::Bounce, TCropRect{20, 10, 120, 90},
       "往復 ok"},
      {"standard, cropped, backward", false, TDirection::Backward, TCropRect{40, 30, 80, 60},
       "Back"},
  };
  TCaptionRenderer renderer((test::BinDir() / "LibAV").string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto run = [&](const char* name, const std::string& text) {
      TFFDecoder decoder;
      EXPECT_TRUE(test::OpenVideo(decoder, FixturePath("h264_gop10.mp4")));
      TExportParams params = test::SmallGif(dir / name, kWidth, kHeight, 6);
      params.BestQuality = c.best;
      params.Direction = c.direction;
      params.Crop = c.crop;
      params.CaptionText = text;
      params.CaptionSizePercent = 20;
      EXPECT_GT(test::ExportRun().Run(decoder, params, 0, 400000), 0);
      const auto gif = test::ReadGifWithGiflib(dir / name);
      EXPECT_TRUE(gif);
      return gif ? test::CompositeGif(*gif) : std::vector<test::ShownPicture>{};
    };
    std::vector<test::ShownPicture> with = run("with.gif", c.text);
    std::vector<test::ShownPicture> without = run("without.gif", "");
    ASSERT_GE(with.size(), 5u);
    ASSERT_EQ(with.size(), without.size());

    const TCaptionPicture caption = renderer.Render({c.text, false, 20, 0xFFFFFF}, kWidth, kHeight);
    int covered = 0;
    double error = 0;  // the standard mode's distance from the caption's colours, summed
    for (size_t p = 0; p < static_cast<size_t>(kWidth) * kHeight; ++p) {
      bool touched = false, whole = true;
      for (size_t ch = 0; ch < 3; ++ch) {
        const int black = caption.OnBlack[p * 3 + ch], white = caption.OnWhite[p * 3 + ch];
        touched = touched || white - black != 255;
        whole = whole && white == black;
      }
      if (whole) {
        ++covered;
        for (size_t k = 0; k < with.size(); ++k)
          for (size_t ch = 0; ch < 3; ++ch) {
            const uint8_t shown = with[k].rgba[p * 4 + ch];
            if (c.best)
              ASSERT_EQ(shown, with[0].rgba[p * 4 + ch]) << "pixel " << p << " frame " << k;
            else  // rgba against the caption's b, g, r
              error += std::abs(shown - caption.OnBlack[p * 3 + 2 - ch]);
          }
      }
      // What the caption does not touch is compared as it is; its own pixels are left alike.
      if (touched)
        for (auto* gif : {&with, &without})
          for (test::ShownPicture& k : *gif) std::fill_n(k.rgba.begin() + p * 4, 4, 0);
    }
    if (!c.best) {
      EXPECT_LT(error / (3.0 * covered * with.size()), 20);
    }
    EXPECT_GT(covered, 100);
    for (size_t k = 0; k < with.size(); ++k)
      EXPECT_GT(test::RgbaPsnr(with[k].rgba, without[k].rgba), 28) << "frame " << k;
  }
}

}  // namespace
}  // namespace clipmint
