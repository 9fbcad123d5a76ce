#include "export/export_driver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "export/export_limits.h"
#include "export/fit_stage.h"
#include "export/frame_road.h"
#include "export/gif_time_line.h"
#include "export/image_ops.h"
#include "export/picture_handoff.h"
#include "support/export_setup.h"
#include "support/test_support.h"
#include "video/ff_decoder.h"

namespace clipmint {
namespace {

using test::ScriptedDecoder;

// A picture whose every pixel is distinct enough to tell crops apart: blue = x, green = y.
TImageBitmap Gradient(int width, int height) {
  TImageBitmap image(width, height, pf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.Row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x ^ y);
    }
  return image;
}

TEST(ResizeExportFrame, Rules) {
  struct Case {
    const char* name;
    TResizeRule rule;
    int width, height;
    int pictureW, pictureH;  // the resampled picture inside the canvas
    int left, top;           // where it sits (negative: cropped by that much)
    // Stored width of the 1280 x 720 picture: below 1280 its pixels are wider than high, and
    // every size comes from 1280 x 720 while the stored pixels are resampled once.
    int storedW = 1280;
  };
  const Case cases[] = {
      {"fit, wide into square", rrFit, 400, 400, 400, 225, 0, 87},
      {"fit, height fixed on a near tie", rrFit, 427, 240, 426, 240, 0, 0},
      {"fit, equal ratios", rrFit, 320, 180, 320, 180, 0, 0},
      {"cut, wide into square", rrCut, 400, 400, 711, 400, -155, 0},
      {"cut, equal ratios", rrCut, 320, 180, 320, 180, 0, 0},
      {"stretch", rrStretch, 100, 100, 100, 100, 0, 0},
      {"none", rrNone, 100, 100, 1280, 720, 0, 0},
      {"wide pixels, none", rrNone, 100, 100, 1280, 720, 0, 0, 960},
      {"wide pixels, fit", rrFit, 400, 400, 400, 225, 0, 87, 960},
      {"wide pixels, cut", rrCut, 400, 400, 711, 400, -155, 0, 960},
      {"wide pixels, stretch keeps the shown width for 0", rrStretch, 0, 100, 1280, 100, 0, 0, 960},
      {"wide pixels, stored at the output size", rrStretch, 960, 720, 960, 720, 0, 0, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TImageBitmap source = Gradient(c.storedW, 720);
    TImageBitmap image = source;
    ResizeExportFrame(
        image, TBgr{255, 255, 255}, c.width, c.height, c.rule, c.storedW == 1280 ? 0 : 1280,
        c.storedW == 1280 ? 0 : 720,
        [](TImageBitmap& target, int32_t w, int32_t h) { ResampleBitmap(target, w, h); });
    TImageBitmap picture = source;
    ResampleBitmap(picture, c.pictureW, c.pictureH, rfFastLinear);

    const int canvasW = c.rule == rrNone || c.width == 0 ? 1280 : c.width;
    const int canvasH = c.rule == rrNone ? 720 : c.height;
    ASSERT_EQ(image.Width(), canvasW);
    ASSERT_EQ(image.Height(), canvasH);
    const bool padded = c.pictureW < canvasW || c.pictureH < canvasH;
    EXPECT_EQ(image.HasAlpha(), padded);
    for (int y = 0; y < canvasH; y += 3)
      for (int x = 0; x < canvasW; x += 5) {
        const int px = x - c.left, py = y - c.top;
        const bool inside = px >= 0 && py >= 0 && px < c.pictureW && py < c.pictureH;
        ASSERT_EQ(image.Alpha(x, y), inside ? 255 : 0) << x << "," << y;
        ASSERT_EQ(image.PixelColor(x, y),
                  (inside ? picture.PixelColor(px, py) : TBgr{255, 255, 255}))
            << x << "," << y;
      }
  }
}

TEST(CopyFrameToImage, KeepsColourBytesAndDropsTheFourth) {
  TFrameBitmap frame;
  frame.SetSize(2, 2);
  for (size_t i = 0; i < frame.Pixels.size(); ++i) frame.Pixels[i] = static_cast<uint8_t>(i * 10);
  TImageBitmap image(5, 5, pf24RGB);
  image.CreateAlpha(0);  // left by an earlier padded frame
  CopyFrameToImage(frame, image);
  ASSERT_EQ(image.Width(), 2);
  ASSERT_EQ(image.Height(), 2);
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_EQ(std::vector<uint8_t>(image.Bits(), image.Bits() + 12),
            (std::vector<uint8_t>{0, 10, 20, 40, 50, 60, 80, 90, 100, 120, 130, 140}));
}

TEST(FrameRoad, StandardFrameParameters) {
  test::TempDir dir;
  TExportParams params;
  params.FileName = (dir / "f.gif").string();
  params.OutWidth = 4;
  params.OutHeight = 4;
  params.ResizeRule = rrFit;
  params.OutColorBits = 2;
  params.Loop = false;
  TFrameBitmap wide;
  wide.SetSize(8, 2);
  TExportView view;
  TFrameRoad road(params, view);
  road.WriteFrame(0, wide, 70000);  // stored modulo 65536
  EXPECT_EQ(view.IO.Params().ColorBits, 2);
  EXPECT_EQ(view.IO.Params().ChannelCount, 1);
  EXPECT_TRUE(view.IO.Params().GifUseTransparency);  // the writer's own, for the padding
  road.WriteFrame(1, wide, kHeldFrameDelay);
  EXPECT_EQ(view.IO.Params().GifDelay, -1);
  EXPECT_EQ(view.IO.Params().GifScreenWidth, 4);

  const auto gif = test::ReadGifWithGiflib(params.FileName);
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 2u);
  EXPECT_EQ(gif->frames[0].delay, 70000 - 65536);
  EXPECT_EQ(gif->frames[1].delay, 65535);
  for (const auto& f : gif->frames) {
    EXPECT_EQ(f.transparentIndex, 3);  // the last of 4 entries
    // Rows 0 and 3 are padding; the black picture fills rows 1 and 2.
    EXPECT_EQ(f.indices[0], 3);
    EXPECT_EQ(f.indices[12], 3);
    EXPECT_NE(f.indices[4], 3);
  }
}

// Also when the writing runs on its own thread: the decoder then stops a few pictures on.
TEST(ExportGif, WriteErrorsReachTheCallerAfterTheCleanUp) {
  ScriptedDecoder decoder = ScriptedDecoder::Regular(200, 40000, 5);
  test::ExportRun run;
  test::TempDir dir;
  const TExportParams params = test::SmallGif(dir / "missing-folder" / "out.gif", 1, 1, 6);
  EXPECT_ANY_THROW(run.Run(decoder, params, 0, 199 * 40000));
  EXPECT_EQ(run.host.log, (std::vector<std::string>{"begin", "show", "hide", "current", "end"}));
  // The decoder stops once the pictures in flight are taken: those handed to the writer, the
  // frames prepared ahead (one a core) with the one being written, and the one it holds.
  const int inFlight = TPictureHandoff::kMaxPictures + FramesAhead(params, true) + 2;
  EXPECT_LT(decoder.FrameTime(), inFlight * 40000);
}

TEST(ExportGif, CancelledExportLeavesACompleteFile) {
  ScriptedDecoder decoder = ScriptedDecoder::Regular(10, 40000, 5);
  test::ExportRun run;
  run.host.cancelFromEventCall = 4;  // during the third picture's pass
  test::TempDir dir;
  TExportParams params = test::SmallGif(dir / "out.gif", 1, 1, 6);
  params.Loop = false;
  EXPECT_EQ(run.Run(decoder, params, 0, 9 * 40000), 3);
  EXPECT_EQ(run.host.log, (std::vector<std::string>{"begin", "show", "hide", "current", "end"}));
  const auto gif = test::ReadGifWithGiflib(params.FileName);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames.size(), 3u);
  // 25 pictures a second: 4 cs each, the last one's included; no held frame after a Cancel.
  for (const auto& f : gif->frames) EXPECT_EQ(f.delay, 4);
}

// A picture repeated: the standard mode writes one frame per picture, as specified; best
// quality, a lossy level or a size limit makes one frame of the repeats with their delays added (on
// both write routes, and into the frame held at the end of a clip played once).
TEST(ExportGif, RepeatedPicturesBecomeOneFrameWhereTheModeAllows) {
  std::vector<ScriptedDecoder::Picture> pictures;
  for (const int shade : {0, 0, 0, 80, 160, 160, 240, 240, 240, 240})
    pictures.push_back({static_cast<int64_t>(pictures.size()) * 40000, pictures.empty(), shade});
  struct Case {
    const char* name;
    bool best;
    int lossy;
    bool loop;
    TGifWriteRoute route;
    std::vector<int> delays;
    bool limited = false;
  };
  const std::vector<int> merged = {12, 4, 8, 16};
  const Case cases[] = {
      {"standard", false, 0, true, TGifWriteRoute::Linear, std::vector<int>(10, 4)},
      {"standard, lossy", false, 60, true, TGifWriteRoute::Linear, merged},
      {"standard, lossy, insertion", false, 60, true, TGifWriteRoute::Insertion, merged},
      {"best", true, 0, true, TGifWriteRoute::Linear, merged},
      {"best, played once", true, 0, false, TGifWriteRoute::Linear, {12, 4, 8, 65535}},
      {"standard, lossy, played once", false, 60, false, TGifWriteRoute::Linear, {12, 4, 8, 65535}},
      {"standard, size limit alone", false, 0, true, TGifWriteRoute::Linear, merged, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDecoder decoder(pictures);
    test::ExportRun run;
    run.view.Route = c.route;
    test::TempDir dir;
    TExportParams params = test::SmallGif(dir / "out.gif", 8, 8, 6);
    params.BestQuality = c.best;
    params.Lossy = c.lossy;
    params.Loop = c.loop;
    params.SizeLimited = c.limited;
    EXPECT_EQ(run.Run(decoder, params, 0, 9 * 40000), 10);
    const auto gif = test::ReadGifWithGiflib(params.FileName);
    ASSERT_TRUE(gif);
    EXPECT_EQ(test::GifDelays(*gif), c.delays);
  }
}

}  // namespace
}  // namespace clipmint

namespace clipmint {
namespace {

// The linear route must leave exactly the bytes of SaveGifFile + InsertGifFrame, frame by frame,
// and writing on a second thread the bytes of writing on the caller's.
TEST(ExportGif, LinearAndInsertionRoutesWriteTheSameBytes) {
  struct Case {
    const char* name;
    TResizeRule rule;
    int width, height, keepEvery, lastPicture;
    bool loop;
  };
  const Case cases[] = {
      {"looping stretch", rrStretch, 40, 30, 2, 49, true},
      {"fit with padding, held final frame after a skipped picture", rrFit, 40, 40, 4, 46, false},
      {"held final frame on a kept picture", rrCut, 30, 40, 3, 45, false},
      {"one picture, held", rrStretch, 16, 12, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::vector<std::vector<uint8_t>> outputs;
    for (const auto& [route, oneThread] :
         {std::pair{TGifWriteRoute::Linear, false}, std::pair{TGifWriteRoute::Insertion, false},
          std::pair{TGifWriteRoute::Linear, true}}) {
      TFFDecoder decoder;
      ASSERT_TRUE(test::OpenVideo(decoder, test::FixturePath("h264_gop10.mp4")));
      test::ExportRun run;
      run.view.Route = route;
      run.view.OneThread = oneThread;
      TExportParams params = test::SmallGif(dir / ("out" + std::to_string(outputs.size()) + ".gif"),
                                            c.width, c.height, 4);
      params.ResizeRule = c.rule;
      params.KeepEvery = c.keepEvery;
      params.Loop = c.loop;
      run.Run(decoder, params, 0, c.lastPicture * 40000);
      outputs.push_back(test::ReadFileBytes(params.FileName));
    }
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_TRUE(outputs[0] == outputs[1]);
    EXPECT_TRUE(outputs[0] == outputs[2]);
  }
}

}  // namespace
}  // namespace clipmint
