// Animated WebP from clipmint-cli, read back by decoders we did not write: libwebp's animation
// decoder and, with the window built, Qt's image reader. And the command line's format rules and
// estimates for every format.
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/test_support.h"

#ifdef CLIPMINT_TEST_QT
#include <QImage>
#include <QImageReader>
#endif

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::FfmpegPictures;
using test::FixturePath;
using test::IsGif;
using test::kCli;
using test::ReadFileBytes;
using test::RunCli;
using test::TempDir;

// A WebP as libwebp's animation decoder shows it: every frame composed on the canvas.
struct DecodedWebp {
  int width = 0, height = 0, loopCount = -1;
  std::vector<std::vector<uint8_t>> frames;  // RGBA canvases
  std::vector<int> durationsMs;
};

std::optional<DecodedWebp> DecodeWebp(const fs::path& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  const WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
  options.color_mode = MODE_RGBA;
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
      WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) return std::nullopt;
  DecodedWebp webp;
  webp.width = static_cast<int>(info.canvas_width);
  webp.height = static_cast<int>(info.canvas_height);
  webp.loopCount = static_cast<int>(info.loop_count);
  const size_t frameBytes = size_t{4} * info.canvas_width * info.canvas_height;
  int previous = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    uint8_t* pixels = nullptr;
    int timestamp = 0;  // where the frame ends
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp)) return std::nullopt;
    webp.frames.emplace_back(pixels, pixels + frameBytes);
    webp.durationsMs.push_back(timestamp - previous);
    previous = timestamp;
  }
  return webp;
}

class WebpExportTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kCli)) GTEST_SKIP() << "clipmint-cli is not built";
  }
  TempDir dir_;
};

// The five different pictures of the FFV1 fixture at their own size: lossless gives the
// source's pixels exactly, lossy stays close; durations follow the 25 fps time line; Loop off
// plays once and needs no held frame.
TEST_F(WebpExportTest, ReadsBackWithLibwebpAndQt) {
  const fs::path video = FixturePath("rgb_ffv1.mkv");
  const std::vector<uint8_t> source = FfmpegPictures(video, "");
  constexpr int kW = 64, kH = 48, kFrames = 5;
  ASSERT_EQ(source.size(), size_t{4} * kW * kH * kFrames);
  struct Case {
    std::vector<std::string> args;
    // 99: exact. Lossy frames of this tiny test card (sharp coloured edges, halved chroma) stay
    // near 19 dB; a swapped channel or shifted row falls far below.
    double minPsnr;
    int loopCount;
  } cases[] = {
      {{"--lossless"}, 99, 0},
      {{}, 17, 0},
      {{"--no-loop", "--colors", "4"}, 17, 1},  // colours mean nothing for WebP
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const fs::path out = dir_ / "out.webp";
    fs::remove(out);
    std::vector<std::string> args = {video.string(), "-o",           out.string(), "--size",
                                     "100",          "--keep-every", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(dir_, args);
    ASSERT_EQ(r.code, 0) << r.err;

    const std::optional<DecodedWebp> webp = DecodeWebp(out);
    ASSERT_TRUE(webp);
    EXPECT_EQ(webp->width, kW);
    EXPECT_EQ(webp->height, kH);
    EXPECT_EQ(webp->loopCount, c.loopCount);
    ASSERT_EQ(webp->frames.size(), size_t{kFrames});
    EXPECT_EQ(webp->durationsMs, std::vector<int>(kFrames, 40));
    const size_t frameBytes = size_t{4} * kW * kH;
    for (size_t k = 0; k < kFrames; ++k) {
      const std::vector<uint8_t> expected(source.begin() + k * frameBytes,
                                          source.begin() + (k + 1) * frameBytes);
      if (c.minPsnr >= 99)
        EXPECT_TRUE(webp->frames[k] == expected) << "frame " << k;
      else
        EXPECT_GE(test::RgbaPsnr(webp->frames[k], expected), c.minPsnr) << "frame " << k;
    }
#ifdef CLIPMINT_TEST_QT
    QImageReader qt(QString::fromStdString(out.string()));
    ASSERT_TRUE(qt.canRead()) << qt.errorString().toStdString();
    EXPECT_EQ(qt.imageCount(), kFrames);
    // Qt counts the repeats after the first pass (-1: for ever).
    EXPECT_EQ(qt.loopCount(), c.loopCount == 0 ? -1 : c.loopCount - 1);
    for (size_t k = 0; k < kFrames; ++k) {
      const QImage image = qt.read().convertToFormat(QImage::Format_RGBA8888);
      ASSERT_EQ(image.size(), QSize(kW, kH));
      EXPECT_EQ(qt.nextImageDelay(), 40);
      std::vector<uint8_t> pixels;
      for (int y = 0; y < kH; ++y)
        pixels.insert(pixels.end(), image.constScanLine(y), image.constScanLine(y) + 4 * kW);
      EXPECT_TRUE(pixels == webp->frames[k]) << "frame " << k;
    }
#endif
  }
}

// The format follows the extension; --format names it where there is none; the two must agree;
// a folder takes INPUT-NAME.<ext>; --max-size is for GIFs.
TEST_F(WebpExportTest, FormatFollowsTheNameOrTheOption) {
  const std::string video = FixturePath("fps30.mp4").string();
  fs::create_directory(dir_ / "folder");
  // What the file is, by its first bytes.
  auto formatOf = [](const fs::path& p) -> std::string {
    if (!fs::exists(p)) return "";
    if (DecodeWebp(p)) return "webp";
    if (IsGif(p)) return "gif";
    const std::vector<uint8_t> bytes = ReadFileBytes(p);
    if (bytes.size() > 8 && std::string(bytes.begin() + 4, bytes.begin() + 8) == "ftyp")
      return "mp4";
    return "?";
  };
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string written;  // under the test folder; empty: nothing
    std::string format;
  } cases[] = {
      {{"-o", "a.webp"}, 0, "a.webp", "webp"},
      {{"-o", "b.WEBP"}, 0, "b.WEBP", "webp"},
      {{"-o", "c.gif"}, 0, "c.gif", "gif"},
      {{"-o", "d", "--format", "webp"}, 0, "d", "webp"},
      {{"-o", "e.out"}, 0, "e.out", "gif"},
      {{"-o", "f.webp", "--format", "webp"}, 0, "f.webp", "webp"},
      {{"-o", "g.gif", "--format", "webp"}, 2, "", ""},
      {{"-o", "h.webp", "--format", "gif"}, 2, "", ""},
      {{"-o", "i.webp", "--format", "png"}, 2, "", ""},
      {{"-o", "j.webp", "--max-size", "1M"}, 2, "", ""},
      {{"-o", "folder", "--format", "webp"}, 0, "folder/fps30.webp", "webp"},
      {{"-o", "folder/"}, 0, "folder/fps30.gif", "gif"},
      {{"-o", "k.MP4"}, 0, "k.MP4", "mp4"},
      {{"-o", "l", "--format", "mp4"}, 0, "l", "mp4"},
      {{"-o", "m.mp4", "--format", "gif"}, 2, "", ""},
      {{"-o", "n.gif", "--format", "mp4"}, 2, "", ""},
      {{"-o", "folder", "--format", "mp4"}, 0, "folder/fps30.mp4", "mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {video, "--end", "0.3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(dir_, args, dir_.Path().string());
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.code != 0) {
      EXPECT_FALSE(fs::exists(dir_ / c.args[1]));
      EXPECT_NE(r.err.find("clipmint-cli: "), std::string::npos);
      continue;
    }
    EXPECT_EQ(formatOf(dir_ / c.written), c.format);
  }
}

// The estimate of a WebP or an MP4 comes from encoding that format: exact for a short clip,
// close for a sampled one (rough for H.264, whose key frames take most of the bytes), and the
// JSON result names the format.
TEST_F(WebpExportTest, EstimateAndJsonKnowTheFormat) {
  const std::string video = FixturePath("hd720.mp4").string();
  const struct {
    std::string format;
    double sampledTolerance;
  } formats[] = {{"webp", 0.25}, {"mp4", 0.5}};
  for (const auto& f : formats) {
    for (const std::string end : {"0.4", "2"}) {
      SCOPED_TRACE(f.format + " to " + end);
      const fs::path out = dir_ / ("e." + f.format);
      const std::vector<std::string> common = {video, "--end", end, "--size", "25", "--json", "-q"};
      std::vector<std::string> estimateArgs = common;
      estimateArgs.insert(estimateArgs.end(), {"--estimate", "--format", f.format});
      const CliResult e = RunCli(dir_, estimateArgs);
      ASSERT_EQ(e.code, 0) << e.err;
      std::vector<std::string> exportArgs = common;
      exportArgs.insert(exportArgs.end(), {"-o", out.string()});
      const CliResult x = RunCli(dir_, exportArgs);
      ASSERT_EQ(x.code, 0) << x.err;
      const std::string named = "\"format\":\"" + f.format + "\"";
      EXPECT_NE(e.out.find(named), std::string::npos) << e.out;
      EXPECT_NE(x.out.find(named), std::string::npos) << x.out;
      const auto number = [](const std::string& json, const std::string& key) {
        const size_t at = json.find("\"" + key + "\":");
        return at == std::string::npos ? -1.0 : std::stod(json.substr(at + key.size() + 3));
      };
      const double estimated = number(e.out, "bytes");
      const auto actual = static_cast<double>(fs::file_size(out));
      EXPECT_EQ(number(x.out, "bytes"), actual);
      const bool exact = e.out.find("\"exact\":true") != std::string::npos;
      EXPECT_NEAR(estimated, actual, exact ? 0 : actual * f.sampledTolerance);
      EXPECT_EQ(number(e.out, "frames"), number(x.out, "frames"));
      if (f.format == "webp") {
        EXPECT_EQ(number(e.out, "frames"), static_cast<double>(DecodeWebp(out)->frames.size()));
      }
    }
  }
}

// Two browser engines from Debian, Chromium and Firefox, read the WebP with their own decoders:
// every frame with the duration libwebp reads, looping for ever; and play the MP4 to its end with
// ffprobe's size, duration and picture count. At 150 % speed a 25 fps clip's pictures fall
// 26 2/3 ms apart, so the durations are uneven milliseconds.
class BrowserCheckTest : public WebpExportTest, public testing::WithParamInterface<const char*> {};

TEST_P(BrowserCheckTest, ReadsTheWebpAndPlaysTheMp4) {
  const std::string video = FixturePath("h264_gop10.mp4").string();
  const fs::path webp = dir_ / "clip.webp", mp4 = dir_ / "clip.mp4";
  for (const fs::path& out : {webp, mp4}) {
    const CliResult r = RunCli(dir_, {video, "-o", out.string(), "--size", "50", "--keep-every",
                                      "1", "--speed", "150", "--end", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  const std::string source = fs::path(CLIPMINT_SOURCE_DIR).string();
  const std::vector<uint8_t> said = test::CommandOutput(
      source + "/tests/support/browser-eval " + GetParam() + " '" + source +
      "/tests/export/browser_check.html' '" + webp.string() + "' '" + mp4.string() + "'");
  std::istringstream lines(std::string(said.begin(), said.end()));
  std::string webpWord, repeats, durations, mp4Word, size;
  int frames = 0, played = 0;
  double seconds = 0;
  lines >> webpWord >> frames >> repeats >> durations >> mp4Word >> size;
  ASSERT_EQ(webpWord + mp4Word, "webpmp4") << std::string(said.begin(), said.end());

  const std::optional<DecodedWebp> decoded = DecodeWebp(webp);
  ASSERT_TRUE(decoded);
  std::string expected;
  for (int ms : decoded->durationsMs)
    expected += (expected.empty() ? "" : ",") + std::to_string(ms);
  EXPECT_EQ(frames, static_cast<int>(decoded->frames.size()));
  EXPECT_EQ(durations, expected);
  EXPECT_NE(std::adjacent_find(decoded->durationsMs.begin(), decoded->durationsMs.end(),
                               std::not_equal_to<>()),
            decoded->durationsMs.end());
  EXPECT_EQ(repeats, "Infinity");

  if (size == "refused") {
    int code = 0;
    lines >> code;
    GTEST_SKIP() << GetParam() << " read the WebP but cannot play an H.264 MP4 here (media error "
                 << code << "); its MP4 check did not run";
  }
  lines >> seconds >> played;
  std::string probedSize =
      test::Probe(mp4, "-select_streams v:0 -show_entries stream=width,height");
  std::replace(probedSize.begin(), probedSize.end(), ',', 'x');
  probedSize.erase(probedSize.find_last_not_of("\n") + 1);
  EXPECT_EQ(size, probedSize);
  // Firefox gives the duration in whole milliseconds.
  EXPECT_NEAR(seconds,
              std::strtod(test::Probe(mp4, "-show_entries format=duration").c_str(), nullptr),
              0.001);
  EXPECT_EQ(played, test::ProbeFrames(mp4));
}

INSTANTIATE_TEST_SUITE_P(Engines, BrowserCheckTest, testing::Values("chromium", "firefox"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace clipmint
