// MP4 from clipmint-cli, read back by tools we did not write: ffprobe tells the stream, the
// pictures' times and the frame count, and the file's own boxes show the moov atom in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::FixturePath;
using test::kCli;
using test::Probe;
using test::ReadFileBytes;
using test::RunCli;
using test::TempDir;

// The video pictures' presentation times in seconds, as ffprobe shows them.
std::vector<double> PictureTimes(const fs::path& file) {
  std::istringstream lines(
      Probe(file, "-select_streams v:0 -show_entries frame=best_effort_timestamp_time"));
  std::vector<double> times;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) times.push_back(std::strtod(line.c_str(), nullptr));
  return times;
}

// The top-level boxes of an MP4, in file order.
std::vector<std::string> TopLevelBoxes(const fs::path& file) {
  const std::vector<uint8_t> bytes = ReadFileBytes(file);
  std::vector<std::string> boxes;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    uint64_t size = (uint64_t{bytes[at]} << 24) | (uint64_t{bytes[at + 1]} << 16) |
                    (uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
    boxes.emplace_back(bytes.begin() + static_cast<long>(at) + 4,
                       bytes.begin() + static_cast<long>(at) + 8);
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | bytes[at + static_cast<size_t>(i)];
    }
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

double JsonNumber(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":");
  return at == std::string::npos ? -1.0 : std::stod(json.substr(at + key.size() + 3));
}

class Mp4ExportTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kCli)) GTEST_SKIP() << "clipmint-cli is not built";
  }
  TempDir dir_;
};

// Every kept picture keeps its own time divided by the speed: 60 fps stays 60 fps (no GIF
// shortest delay), 29.97 fps and a variable rate stay exact; the last picture lasts one step.
// Backward and back and forth show each picture as long as going forward, on rising times.
TEST_F(Mp4ExportTest, PicturesKeepTheirOwnTimes) {
  struct Case {
    std::string video;
    int keepEvery;
    int speed;
    std::string direction = "forward";
  } cases[] = {
      {"fps60.mp4", 1, 100},         {"fps60.mp4", 1, 200}, {"ntsc.mp4", 2, 50},
      {"vfr.mkv", 1, 100},           {"vfr.mkv", 3, 150},   {"vfr.mkv", 1, 100, "backward"},
      {"vfr.mkv", 2, 200, "bounce"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.video + " keep " + std::to_string(c.keepEvery) + " speed " +
                 std::to_string(c.speed) + " " + c.direction);
    const fs::path video = FixturePath(c.video);
    const fs::path out = dir_ / "out.mp4";
    fs::remove(out);
    const CliResult r =
        RunCli(dir_, {video.string(), "-o", out.string(), "--size", "100", "--keep-every",
                      std::to_string(c.keepEvery), "--speed", std::to_string(c.speed),
                      "--direction", c.direction, "--json", "-q"});
    ASSERT_EQ(r.code, 0) << r.err;

    const std::vector<double> source = PictureTimes(video);
    ASSERT_FALSE(source.empty());
    std::vector<double> forward;
    for (size_t i = 0; i < source.size(); i += static_cast<size_t>(c.keepEvery))
      forward.push_back((source[i] - source[0]) * 100 / c.speed);
    const size_t n = forward.size();
    ASSERT_GE(n, 3u);
    std::vector<double> shows;  // how long each forward picture shows
    for (size_t i = 0; i + 1 < n; ++i) shows.push_back(forward[i + 1] - forward[i]);
    shows.push_back(shows.back());
    std::vector<size_t> order;
    if (c.direction != "backward")
      for (size_t i = 0; i < n; ++i) order.push_back(i);
    if (c.direction == "backward")
      for (size_t i = n; i-- > 0;) order.push_back(i);
    if (c.direction == "bounce")
      for (size_t i = n - 2; i >= 1; --i) order.push_back(i);
    std::vector<double> expected;
    double at = 0;
    for (const size_t position : order) {
      expected.push_back(at);
      at += shows[position];
    }
    // The last frame, whatever its picture, shows as long as the one before it.
    const double end = 2 * expected.back() - expected[expected.size() - 2];

    const std::vector<double> written = PictureTimes(out);
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < written.size(); ++i)
      EXPECT_NEAR(written[i] - written[0], expected[i], 2.5e-5) << "picture " << i;
    const double duration =
        std::strtod(Probe(out, "-show_entries format=duration").c_str(), nullptr);
    EXPECT_NEAR(duration, end, 1e-3);
    EXPECT_EQ(test::ProbeFrames(out), static_cast<int>(expected.size()));
    EXPECT_EQ(JsonNumber(r.out, "frames"), static_cast<double>(expected.size()));
    EXPECT_EQ(JsonNumber(r.out, "duration_cs"), std::round(end * 100));
  }
}

// What the file is: H.264 in yuv420p with the moov atom before the data, no sound even from a
// video with some, sides rounded down to even (and said so); colours, Loop and the GIF quality
// are accepted and change nothing of that.
TEST_F(Mp4ExportTest, StreamIsH264Yuv420pFaststartWithoutSound) {
  struct Case {
    std::vector<std::string> args;
    std::string size;  // "WxH" ffprobe shows
    bool rounded;
  } cases[] = {
      {{"--size", "100"}, "160,120", false},
      {{"--size", "33x21", "--colors", "4", "--no-loop", "--quality", "best"}, "32,20", true},
      {{"--size", "1x1", "--crf", "40"}, "2,2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const fs::path out = dir_ / "out.mp4";
    fs::remove(out);
    std::vector<std::string> args = {FixturePath("h264_audio.mkv").string(), "-o", out.string(),
                                     "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(dir_, args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Probe(out, "-show_entries stream=codec_type,codec_name,pix_fmt,width,height"),
              "h264,video," + c.size + ",yuv420p\n");
    const std::vector<std::string> boxes = TopLevelBoxes(out);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(mdat, boxes.end());
    EXPECT_LT(moov, mdat) << testing::PrintToString(boxes);
    EXPECT_NE(r.out.find(std::string("\"rounded_to_even\":") + (c.rounded ? "true" : "false")),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err.find("rounded down to even") != std::string::npos, c.rounded) << r.err;
  }
}

// Where the FFmpeg libraries hold no H.264 encoder (emptied or a non-H.264 one named through
// CLIPMINT_H264_ENCODERS; the libraries themselves are the real ones) an MP4 is refused with exit
// 4 before anything is written: an existing file keeps its bytes, standard output stays empty and
// the estimate refuses too. A name the libraries lack is passed over for the next.
TEST_F(Mp4ExportTest, NoH264EncoderRefusesBeforeWriting) {
  struct Case {
    const char* encoders;
    bool written;
  } cases[] = {{"", false}, {"mpeg4", false}, {"nosuch,libx264", true}};
  const std::string video = FixturePath("h264_gop10.mp4").string();
  const fs::path out = dir_ / "out.mp4";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("CLIPMINT_H264_ENCODERS=") + c.encoders);
    setenv("CLIPMINT_H264_ENCODERS", c.encoders, 1);
    test::WriteFileBytes(out, {'o', 'l', 'd'});
    const CliResult file = RunCli(dir_, {video, "-o", out.string(), "--end", "0.5"});
    const CliResult piped = RunCli(dir_, {video, "-o", "-", "--format", "mp4", "--end", "0.5"});
    const CliResult estimate = RunCli(dir_, {video, "--format", "mp4", "--estimate"});
    unsetenv("CLIPMINT_H264_ENCODERS");
    if (c.written) {
      EXPECT_EQ(file.code, 0) << file.err;
      const std::vector<uint8_t> bytes = ReadFileBytes(out);
      const std::string x264 = "x264 - core";  // libx264's own note in the stream
      EXPECT_NE(std::search(bytes.begin(), bytes.end(), x264.begin(), x264.end()), bytes.end());
      continue;
    }
    for (const CliResult* r : {&file, &piped, &estimate}) {
      EXPECT_EQ(r->code, 4) << r->err;
      EXPECT_NE(r->err.find("no H.264 encoder, so no MP4 can be written"), std::string::npos)
          << r->err;
    }
    EXPECT_EQ(ReadFileBytes(out), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(piped.out, "");
  }
}

// The constant rate factor sets the quality: a lower one keeps more and takes more bytes.
TEST_F(Mp4ExportTest, CrfTradesBytesForQuality) {
  const std::string video = FixturePath("hd720.mp4").string();
  auto bytes = [&](const std::string& crf) {
    const fs::path out = dir_ / ("crf" + crf + ".mp4");
    const CliResult r = RunCli(dir_, {video, "-o", out.string(), "--size", "50", "--crf", crf});
    EXPECT_EQ(r.code, 0) << r.err;
    return fs::exists(out) ? fs::file_size(out) : 0;
  };
  EXPECT_GT(bytes("18"), bytes("23"));
  EXPECT_GT(bytes("23"), bytes("35"));
  for (const std::string bad : {"52", "-1", "x"}) {
    const CliResult r = RunCli(dir_, {video, "-o", (dir_ / "bad.mp4").string(), "--crf", bad});
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_FALSE(fs::exists(dir_ / "bad.mp4"));
  }
}

}  // namespace
}  // namespace clipmint
