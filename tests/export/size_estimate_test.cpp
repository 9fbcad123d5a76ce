// The size estimate against real exports of real videos.
#include "export/size_estimate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "export/gif_time_line.h"
#include "support/export_setup.h"
#include "support/test_support.h"
#include "video/ff_decoder.h"

namespace clipmint {
namespace {

class SizeEstimateTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::OpenVideo(decoder_, test::FixturePath("h264_gop10.mp4")));
    params_ = test::SmallGif(dir_ / "real.gif", 40, 30, 6);
    params_.KeepEvery = 2;
  }
  // Exports the clip for real into dir_; returns the file.
  std::string Export(const TEstimateClip& clip) {
    test::ExportRun().Run(decoder_, params_, clip.ClipStart, clip.ClipEnd);
    return params_.FileName;
  }
  TFFDecoder decoder_;
  TExportParams params_;
  test::TempDir dir_;
};

// A short clip is encoded whole: the estimate is the export, to the byte.
TEST_F(SizeEstimateTest, ShortClipsAreExact) {
  for (const bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "loop" : "once");
    params_.Loop = loop;
    const TEstimateClip clip{400000, 1000000, 40000};
    const auto estimate = EstimateGifSize(decoder_, clip, params_);
    ASSERT_TRUE(estimate);
    EXPECT_TRUE(estimate->Exact);

    const std::string real = Export(clip);
    const auto gif = test::ReadGifWithGiflib(real);
    ASSERT_TRUE(gif);
    EXPECT_EQ(estimate->Bytes, static_cast<int64_t>(std::filesystem::file_size(real)));
    EXPECT_EQ(estimate->Frames, static_cast<int32_t>(gif->frames.size()));
    EXPECT_EQ(estimate->Width, gif->screenWidth);
    EXPECT_EQ(estimate->DurationCs, test::GifPlayTimeCs(*gif));
  }
}

// The whole video is sampled: close to the real size; frame count and duration exactly the
// export's, on videos of even, 29.97 fps and variable timing.
TEST_F(SizeEstimateTest, LongClipsAreSampled) {
  struct Case {
    const char* file;
    int32_t keepEvery;
    int32_t speed;
    bool loop;
  };
  const Case cases[] = {
      {"h264_gop10.mp4", 1, 100, true}, {"h264_gop10.mp4", 3, 150, false},
      {"ntsc.mp4", 1, 100, true},       {"ntsc.mp4", 2, 50, false},
      {"vfr.mkv", 1, 100, false},       {"vfr.mkv", 2, 125, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " 1/" << c.keepEvery << " " << c.speed << " %"
                                    << (c.loop ? " loop" : " once"));
    ASSERT_TRUE(decoder_.OpenMedia(test::FixturePath(c.file).string()));
    params_.KeepEvery = c.keepEvery;
    params_.SpeedPercent = c.speed;
    params_.Loop = c.loop;
    const int64_t duration = decoder_.QueryFileInfo().DurationUs;
    const TEstimateClip clip{0, duration, FrameDuration(decoder_.QueryVideoInfo()), true};
    const auto estimate = EstimateGifSize(decoder_, clip, params_);
    ASSERT_TRUE(estimate);
    EXPECT_FALSE(estimate->Exact);

    const std::string real = Export(clip);
    const auto gif = test::ReadGifWithGiflib(real);
    ASSERT_TRUE(gif);
    EXPECT_EQ(estimate->Frames, static_cast<int32_t>(gif->frames.size()));
    EXPECT_EQ(estimate->DurationCs, test::GifPlayTimeCs(*gif));
    if (c.keepEvery == 1 && std::string(c.file) == "h264_gop10.mp4") {
      EXPECT_NEAR(estimate->Bytes / static_cast<double>(std::filesystem::file_size(real)), 1.0,
                  0.15);
    }
  }
}

// A second decoder and the kept sample pictures change how fast, never what: along a walk of
// changes, some of which reuse the pictures (colours, loop, lossy level, direction, format) and
// some of which cannot (size, keeping, speed, best quality's scaler), every answer equals the
// one a lone decoder gives from nothing.
TEST_F(SizeEstimateTest, HelperAndKeptPicturesGiveTheSameAnswer) {
  TFFDecoder helper;
  ASSERT_TRUE(test::OpenVideo(helper, test::FixturePath("h264_gop10.mp4")));
  TEstimateSamples samples;
  const TEstimateClip clip{0, 1960000, 40000, false};
  struct Step {
    const char* change;
    std::function<void(TExportParams&)> apply;
  };
  const Step steps[] = {
      {"start", [](TExportParams&) {}},
      {"colours", [](TExportParams& p) { p.OutColorBits = 8; }},
      {"loop", [](TExportParams& p) { p.Loop = false; }},
      {"lossy", [](TExportParams& p) { p.Lossy = 60; }},
      {"backward", [](TExportParams& p) { p.Direction = TDirection::Backward; }},
      {"size", [](TExportParams& p) { p.OutWidth = 32; }},
      {"keep every", [](TExportParams& p) { p.KeepEvery = 3; }},
      {"speed", [](TExportParams& p) { p.SpeedPercent = 200; }},
      {"best quality", [](TExportParams& p) { p.BestQuality = true; }},
      {"webp", [](TExportParams& p) { p.Format = TOutputFormat::Webp; }},
      {"colours again", [](TExportParams& p) { p.OutColorBits = 3; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply(params_);
    const auto alone = EstimateGifSize(decoder_, clip, params_);
    const auto aided =
        EstimateGifSize(decoder_, clip, params_, {}, {.Helper = &helper, .Samples = &samples});
    ASSERT_TRUE(alone && aided);
    EXPECT_FALSE(alone->Exact);
    EXPECT_EQ(aided->Bytes, alone->Bytes);
    EXPECT_EQ(aided->Frames, alone->Frames);
    EXPECT_EQ(aided->DurationCs, alone->DurationCs);
  }
  // Pictures kept for one clip are not those of another.
  const TEstimateClip shorter{0, 1600000, 40000, false};
  EXPECT_EQ(EstimateGifSize(decoder_, shorter, params_, {}, {.Samples = &samples})->Bytes,
            EstimateGifSize(decoder_, shorter, params_)->Bytes);
}

TEST_F(SizeEstimateTest, CancelStopsIt) {
  TFFDecoder helper;
  ASSERT_TRUE(test::OpenVideo(helper, test::FixturePath("h264_gop10.mp4")));
  for (TVideoDecoder* second :
       {static_cast<TVideoDecoder*>(nullptr), static_cast<TVideoDecoder*>(&helper)}) {
    SCOPED_TRACE(second ? "two threads" : "one thread");
    int asked = 0;
    const auto estimate = EstimateGifSize(decoder_, TEstimateClip{0, 2000000, 40000, true}, params_,
                                          [&] { return ++asked > 2; }, {.Helper = second});
    EXPECT_FALSE(estimate);
    EXPECT_EQ(asked, 3);  // stopped at the first question answered yes
  }
}

}  // namespace
}  // namespace clipmint
