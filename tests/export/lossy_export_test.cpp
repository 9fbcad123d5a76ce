// Lossy LZW end to end, in both quality modes: real FFmpeg decoding, the GIF read back by giflib,
// by FFmpeg's own GIF decoder and (when the window is built) by Qt.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/export_setup.h"
#include "support/gif_composite.h"
#include "support/test_support.h"

#ifdef CLIPMINT_TEST_QT
#include <QImage>
#include <QImageReader>
#endif

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The lossless RGB fixture at its own size in 256 colours: every decoder shows the same pictures,
// a level never makes the file larger than the exact one, and the pictures stay within a floor
// of the exact export's PSNR against the source.
TEST(LossyExport, DecodersAgreeAndTheErrorStaysBounded) {
  constexpr int kW = 64, kH = 48, kPictures = 5;
  constexpr size_t kFrameBytes = 4 * kW * kH;
  const fs::path video = test::FixturePath("rgb_ffv1.mkv");
  const std::vector<uint8_t> source = test::FfmpegPictures(video, "");
  ASSERT_EQ(source.size(), kPictures * kFrameBytes);
  struct Level {
    int lossy;
    double maxPsnrLoss;  // dB below the exact export, on every picture
  };
  const Level levels[] = {{0, 0}, {60, 10}, {100, 16}};
  for (bool best : {false, true}) {
    uintmax_t exactBytes = 0;
    std::vector<double> exactPsnr;
    for (const Level& level : levels) {
      SCOPED_TRACE(::testing::Message()
                   << (best ? "best" : "standard") << " lossy " << level.lossy);
      TempDir dir;
      const fs::path out = dir / "lossy.gif";
      TFFDecoder decoder;
      ASSERT_TRUE(test::OpenVideo(decoder, video));
      TExportParams params = test::SmallGif(out, kW, kH, 8);
      params.BestQuality = best;
      params.Lossy = level.lossy;
      ASSERT_EQ(test::ExportRun().Run(decoder, params), kPictures);

      const auto gif = test::ReadGifWithGiflib(out);
      ASSERT_TRUE(gif);
      const std::vector<test::ShownPicture> shown = test::CompositeGif(*gif);
      ASSERT_EQ(shown.size(), static_cast<size_t>(kPictures));
      const std::vector<uint8_t> byFfmpeg = test::FfmpegPictures(out, "");
      ASSERT_EQ(byFfmpeg.size(), kPictures * kFrameBytes);
#ifdef CLIPMINT_TEST_QT
      QImageReader qt(QString::fromStdString(out.string()));
#endif
      const uintmax_t bytes = fs::file_size(out);
      if (level.lossy == 0) exactBytes = bytes;
      EXPECT_LE(bytes, exactBytes);
      for (size_t k = 0; k < kPictures; ++k) {
        SCOPED_TRACE(k);
        const auto at = static_cast<ptrdiff_t>(k * kFrameBytes);
        EXPECT_TRUE(std::equal(shown[k].rgba.begin(), shown[k].rgba.end(), byFfmpeg.begin() + at));
#ifdef CLIPMINT_TEST_QT
        const QImage image = qt.read().convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(image.width(), kW);
        for (int y = 0; y < kH; ++y)
          ASSERT_TRUE(std::equal(image.constScanLine(y), image.constScanLine(y) + 4 * kW,
                                 shown[k].rgba.begin() + 4 * kW * y));
#endif
        const double psnr = test::RgbaPsnr(
            shown[k].rgba,
            std::vector<uint8_t>(source.begin() + at, source.begin() + at + kFrameBytes));
        if (level.lossy == 0) exactPsnr.push_back(psnr);
        // An exact export that is lossless (few colours) counts as 50 dB.
        EXPECT_GE(psnr, std::min(exactPsnr[k], 50.0) - level.maxPsnrLoss);
      }
    }
  }
}

}  // namespace
}  // namespace clipmint
