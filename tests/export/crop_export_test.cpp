// The crop end to end: real FFmpeg decoding, the GIF read back by giflib and compared with the
// same crop and scaling made by the ffmpeg tool on this machine, on a plain, a turned and an
// anamorphic video (the crop is in the pixels a player shows), and with the export of a video
// cut to the crop beforehand, in both quality modes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "export/crop_rect.h"
#include "export/export_limits.h"
#include "export/export_settings.h"
#include "support/export_setup.h"
#include "support/gif_composite.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using test::FixturePath;
using test::TempDir;

TEST(CropExport, MatchesTheFfmpegToolsCropAndScale) {
  const std::string lanczos = ":flags=lanczos+accurate_rnd+full_chroma_int";
  struct Case {
    const char* name;
    const char* video;
    TCropRect crop;
    int width, height;
    bool best;
    std::string reference;  // the ffmpeg tool's filters for the same picture
    double minPsnr;
  } const cases[] = {
      {"reduced best",
       "rgb_ffv1.mkv",
       {12, 9, 40, 30},
       20,
       15,
       true,
       "crop=40:30:12:9,scale=20:15" + lanczos,
       30},
      {"unscaled standard", "rgb_ffv1.mkv", {5, 30, 50, 18}, 50, 18, false, "crop=50:18:5:30", 30},
      {"enlarged best",
       "rgb_ffv1.mkv",
       {0, 0, 16, 12},
       48,
       36,
       true,
       "crop=16:12:0:0,scale=48:36" + lanczos,
       30},
      // Stored 64 x 36 and turned: shown 36 x 64.
      {"turned", "rot90.mp4", {8, 12, 20, 40}, 20, 40, true, "crop=20:40:8:12", 30},
      // 180 x 144 stored, shown 256 x 144; the tool widens first, so it resamples twice.
      {"anamorphic",
       "anamorphic.m2v",
       {64, 36, 128, 72},
       64,
       36,
       true,
       "scale=256:144" + lanczos + ",crop=128:72:64:36,scale=64:36" + lanczos,
       25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path out = dir / "crop.gif";
    TFFDecoder decoder;
    ASSERT_TRUE(test::OpenVideo(decoder, FixturePath(c.video)));
    TExportParams params = test::SmallGif(out, c.width, c.height, 8);
    params.Crop = c.crop;
    params.BestQuality = c.best;
    const int32_t written = test::ExportRun().Run(decoder, params);
    ASSERT_GT(written, 0);

    const auto gif = test::ReadGifWithGiflib(out);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->screenWidth, c.width);
    EXPECT_EQ(gif->screenHeight, c.height);
    const std::vector<test::ShownPicture> shown = test::CompositeGif(*gif);
    const size_t frameBytes = 4 * static_cast<size_t>(c.width) * c.height;
    const std::vector<uint8_t> reference = test::FfmpegPictures(FixturePath(c.video), c.reference);
    // Pictures the same as the one before (a still corner) are one frame that lasts longer:
    // then the first picture is compared, else every one.
    const size_t pictures = reference.size() / frameBytes;
    ASSERT_EQ(reference.size(), pictures * frameBytes);
    ASSERT_GE(shown.size(), 1u);
    const size_t compared = shown.size() == pictures ? pictures : 1;
    for (size_t k = 0; k < compared; ++k) {
      const std::vector<uint8_t> expected(reference.begin() + k * frameBytes,
                                          reference.begin() + (k + 1) * frameBytes);
      EXPECT_GT(test::RgbaPsnr(shown[k].rgba, expected), c.minPsnr) << "frame " << k;
    }
  }
}

// The crop is read in place by the one resample: the GIF of a cropped video is, byte for byte, the
// GIF of a video that holds only the crop (cut losslessly by the ffmpeg tool), in both modes.
TEST(CropExport, EqualsTheExportOfTheCroppedVideo) {
  TempDir dir;
  const fs::path cut = dir / "cut.mkv";
  const std::string make = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" +
                           FixturePath("rgb_ffv1.mkv").string() +
                           "' -vf crop=40:30:12:9 -c:v ffv1 -pix_fmt bgr0 '" + cut.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  for (const bool best : {false, true}) {
    SCOPED_TRACE(best ? "best" : "standard");
    auto run = [&](const fs::path& video, const char* name, std::optional<TCropRect> crop) {
      TFFDecoder decoder;
      EXPECT_TRUE(test::OpenVideo(decoder, video));
      TExportParams params = test::SmallGif(dir / name, 30, 17, 6);
      params.Crop = crop;
      params.BestQuality = best;
      EXPECT_EQ(test::ExportRun().Run(decoder, params), 5);
      return test::ReadFileBytes(dir / name);
    };
    const std::vector<uint8_t> cropped =
        run(FixturePath("rgb_ffv1.mkv"), "cropped.gif", TCropRect{12, 9, 40, 30});
    EXPECT_FALSE(cropped.empty());
    EXPECT_TRUE(cropped == run(cut, "cut.gif", std::nullopt));
  }
}

// Every size choice works on the crop: a preset is a share of it, a blank custom side is its side.
TEST(CropExport, SizesAreWorkedOutOnTheCrop) {
  TGifControls controls;
  controls.SizeIndex = 1;  // 50 %
  const TCropRect crop{10, 20, 600, 400};
  TExportParams p = ExportParamsFromControls(controls, 1920, 1080, crop);
  EXPECT_EQ(p.OutWidth, 300);
  EXPECT_EQ(p.OutHeight, 200);
  EXPECT_EQ(p.Crop, crop);
  controls.SizeIndex = kSizeCustomIndex;
  controls.CustomWidth = 0;
  controls.CustomHeight = 100;
  p = ExportParamsFromControls(controls, 1920, 1080, crop);
  EXPECT_EQ(p.OutWidth, 600);
  EXPECT_EQ(p.OutHeight, 100);
  EXPECT_FALSE(ExportParamsFromControls(controls, 1920, 1080).Crop);

  // The memory check plans the resample on the crop too: a tall strip cut to a square is
  // scaled far taller than the whole picture would be.
  controls.CustomWidth = controls.CustomHeight = 2000;
  controls.ResizeIndex = rrCut;
  const TCropRect strip{0, 0, 10, 1000};
  EXPECT_GT(ExportWorkingBytes(1000, 1000, ExportParamsFromControls(controls, 1000, 1000, strip)),
            ExportWorkingBytes(1000, 1000, ExportParamsFromControls(controls, 1000, 1000)) * 10);
}

}  // namespace
}  // namespace clipmint
