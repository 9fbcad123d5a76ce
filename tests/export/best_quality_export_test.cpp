// The best-quality export end to end: real FFmpeg decoding and scaling, the GIF read back by
// giflib, by FFmpeg's own GIF decoder and (when the window is built) by Qt.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "export/export_driver.h"
#include "support/export_setup.h"
#include "support/gif_composite.h"
#include "support/test_support.h"
#include "video/ff_decoder.h"

#ifdef CLIPMINT_TEST_QT
#include <QImage>
#include <QImageReader>
#endif

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using test::CompositeGif;
using test::FfmpegPictures;
using test::FixturePath;
using test::ShownPicture;
using test::TempDir;

struct Export {
  TExportParams params;
  int32_t written = 0;
};

Export RunBestExport(const fs::path& video, const fs::path& out, int width, int height,
                     TResizeRule rule, int64_t clipEnd) {
  TFFDecoder decoder;
  EXPECT_TRUE(test::OpenVideo(decoder, video));
  Export e;
  e.params = test::SmallGif(out, width, height, 8);
  e.params.ResizeRule = rule;
  e.params.BestQuality = true;
  e.written = test::ExportRun().Run(decoder, e.params, 0, clipEnd);
  return e;
}

// The lossless RGB fixture, scaled down and up: giflib, FFmpeg and Qt
// show the same pixels, and those are the source scaled by FFmpeg's own filter, within the
// quantizer's error.
TEST(BestQualityExport, DecodersAgreeAndMatchTheScaledSource) {
  struct Case {
    const char* name;
    int width, height;
    const char* reference;  // FFmpeg's scaling of the source to the same size
  };
  const Case cases[] = {
      {"reduced", 32, 24, "scale=32:24:flags=lanczos+accurate_rnd+full_chroma_int"},
      {"enlarged", 100, 75, "scale=100:75:flags=lanczos+accurate_rnd+full_chroma_int"},
      {"unscaled", 64, 48, ""},
  };
  const fs::path video = FixturePath("rgb_ffv1.mkv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path out = dir / "best.gif";
    const Export e = RunBestExport(video, out, c.width, c.height, rrStretch, 4 * 40000);
    ASSERT_EQ(e.written, 5);

    const auto gif = test::ReadGifWithGiflib(out);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->frames.size(), 5u);
    const std::vector<ShownPicture> shown = CompositeGif(*gif);
    const size_t frameBytes = 4 * static_cast<size_t>(c.width) * c.height;

    const std::vector<uint8_t> byFfmpeg = FfmpegPictures(out, "");
    ASSERT_EQ(byFfmpeg.size(), 5 * frameBytes);
    const std::vector<uint8_t> reference = FfmpegPictures(video, c.reference);
    ASSERT_EQ(reference.size(), 5 * frameBytes);
#ifdef CLIPMINT_TEST_QT
    QImageReader qt(QString::fromStdString(out.string()));
#endif
    for (size_t k = 0; k < 5; ++k) {
      SCOPED_TRACE(k);
      const std::vector<uint8_t> fromFfmpeg(byFfmpeg.begin() + k * frameBytes,
                                            byFfmpeg.begin() + (k + 1) * frameBytes);
      EXPECT_TRUE(shown[k].rgba == fromFfmpeg);
#ifdef CLIPMINT_TEST_QT
      const QImage image = qt.read().convertToFormat(QImage::Format_RGBA8888);
      ASSERT_EQ(image.width(), c.width);
      std::vector<uint8_t> fromQt;
      for (int y = 0; y < image.height(); ++y)
        fromQt.insert(fromQt.end(), image.constScanLine(y), image.constScanLine(y) + 4 * c.width);
      EXPECT_TRUE(shown[k].rgba == fromQt);
#endif
      std::vector<uint8_t> source(reference.begin() + k * frameBytes,
                                  reference.begin() + (k + 1) * frameBytes);
      EXPECT_GT(test::RgbaPsnr(shown[k].rgba, source), 30.0);
    }
  }
}

// Fit pads with transparent pixels in best mode too, and a single picture is a plain GIF.
TEST(BestQualityExport, FitPaddingStaysTransparent) {
  TempDir dir;
  const fs::path out = dir / "fit.gif";
  RunBestExport(FixturePath("rgb_ffv1.mkv"), out, 40, 40, rrFit, 40000);
  const auto gif = test::ReadGifWithGiflib(out);
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 2u);
  const std::vector<ShownPicture> shown = CompositeGif(*gif);
  // 64 x 48 into 40 x 40: 40 x 30 at rows 5 to 34.
  for (const ShownPicture& s : shown)
    for (int y = 0; y < 40; ++y) {
      const bool inside = y >= 5 && y < 35;
      ASSERT_EQ(s.rgba[4 * (y * 40 + 20) + 3], inside ? 255 : 0) << y;
    }
}

TEST(BestQualityExport, CancelLeavesACompleteFile) {
  TFFDecoder decoder;
  ASSERT_TRUE(test::OpenVideo(decoder, FixturePath("h264_gop10.mp4")));
  test::ExportRun run;
  run.host.cancelFromEventCall = 6;
  TempDir dir;
  TExportParams params = test::SmallGif(dir / "out.gif", 80, 60, 6);
  params.Loop = false;
  params.BestQuality = true;
  const int32_t written = run.Run(decoder, params, 0, 49 * 40000);
  EXPECT_EQ(run.host.log, (std::vector<std::string>{"begin", "show", "hide", "current", "end"}));
  EXPECT_GE(written, 2);
  EXPECT_LT(written, 50);
  const auto gif = test::ReadGifWithGiflib(params.FileName);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames.size(), static_cast<size_t>(written));
  for (const auto& f : gif->frames) EXPECT_EQ(f.delay, 4);  // no held frame after a Cancel
}

TEST(BestQualityExport, WriteErrorsReachTheCallerAfterTheCleanUp) {
  test::ScriptedDecoder decoder = test::ScriptedDecoder::Regular(10, 40000, 5);
  test::ExportRun run;
  TempDir dir;
  TExportParams params = test::SmallGif(dir / "missing-folder" / "out.gif", 1, 1, 6);
  params.BestQuality = true;
  EXPECT_THROW(run.Run(decoder, params, 0, 9 * 40000), std::system_error);
  EXPECT_EQ(run.host.log, (std::vector<std::string>{"begin", "show", "hide", "current", "end"}));
  EXPECT_FALSE(fs::exists(params.FileName));
}

}  // namespace
}  // namespace clipmint
