// clipmint-cli with several inputs: one GIF per input in a folder, jobs side by side, the exit
// code of the first failure in command-line order, refusals before anything is written, Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using namespace test;

class CliBatchTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kCli)) GTEST_SKIP() << "clipmint-cli is not built";
    fs::create_directory(Gifs());
  }
  fs::path Gifs() const { return dir_ / "gifs"; }
  std::vector<std::string> Args(std::vector<std::string> inputs,
                                const std::vector<std::string>& more) const {
    for (std::string& input : inputs)
      if (!input.empty() && input[0] != '/') input = FixturePath(input).string();
    inputs.insert(inputs.end(), more.begin(), more.end());
    return inputs;
  }
  TempDir dir_;
};

// Each GIF is byte for byte what a run with that input alone writes; the summary names them all.
TEST_F(CliBatchTest, OneGifPerInputAsEachAloneWouldWriteIt) {
  const std::vector<std::string> inputs = {"h264_gop10.mp4", "mpeg4.avi", "vp9.webm"};
  const std::vector<std::string> settings = {"--end", "0.6", "--colors", "32"};
  std::vector<std::string> more = {"-o", Gifs().string() + "/", "--jobs", "2"};
  more.insert(more.end(), settings.begin(), settings.end());
  const CliResult r = RunCli(dir_, Args(inputs, more));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("3 inputs: 3 done"), std::string::npos) << r.out;
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const fs::path gif = Gifs() / (fs::path(input).stem().string() + ".gif");
    EXPECT_NE(r.out.find(FixturePath(input).string() + " -> " + gif.string()), std::string::npos)
        << r.out;
    std::vector<std::string> alone = {"-o", (dir_ / "alone.gif").string()};
    alone.insert(alone.end(), settings.begin(), settings.end());
    ASSERT_EQ(RunCli(dir_, Args({input}, alone)).code, 0);
    EXPECT_TRUE(IsGif(gif));
    EXPECT_TRUE(ReadText(gif) == ReadText(dir_ / "alone.gif"));
  }
}

// Every input is tried; the exit code is that of the first failing input on the command line,
// whichever job ended first.
TEST_F(CliBatchTest, ExitCodeOfTheFirstFailureInCommandLineOrder) {
  // From 1.5 s: h264_gop10.mp4 (2 s) has pictures, mpeg4.avi (1 s) none, random.mp4 is no video.
  const struct {
    std::vector<std::string> inputs;
    int code;
  } cases[] = {
      {{"h264_gop10.mp4", "mpeg4.avi", "random.mp4"}, 5},
      {{"random.mp4", "mpeg4.avi", "h264_gop10.mp4"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs.front());
    fs::remove_all(Gifs());
    fs::create_directory(Gifs());
    const CliResult r =
        RunCli(dir_, Args(c.inputs, {"-o", Gifs().string(), "--start", "1.5", "--jobs", "3"}));
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_TRUE(IsGif(Gifs() / "h264_gop10.gif"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Gifs()), {}), 1);
    for (const char* line :
         {"3 inputs: 1 done, 2 not done", "no picture in the clip", "not a readable video"})
      EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
}

// A plan that cannot work is refused whole, before any input is read or file written.
TEST_F(CliBatchTest, RefusedBeforeAnythingIsWritten) {
  fs::create_directory(dir_ / "other");
  fs::copy_file(FixturePath("h264_gop10.mp4"), dir_ / "other" / "h264_gop10.mkv");
  // A video that happens to carry the name another input's GIF would take.
  fs::copy_file(FixturePath("mpeg4.avi"), Gifs() / "h264_gop10.gif");
  const std::string gifs = Gifs().string();
  const struct {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {"same name twice",
       Args({"h264_gop10.mp4", (dir_ / "other" / "h264_gop10.mkv").string()},
            {"-o", (dir_ / "other").string()}),
       2, "would both write"},
      {"over an input",
       Args({"h264_gop10.mp4", (Gifs() / "h264_gop10.gif").string()}, {"-o", gifs}), 2,
       "would overwrite the input"},
      {"several into one file", Args({"h264_gop10.mp4", "mpeg4.avi"}, {"-o", gifs + "/x.gif"}), 2,
       "existing folder"},
      {"several to standard output", Args({"h264_gop10.mp4", "mpeg4.avi"}, {"-o", "-"}), 2,
       "one input"},
      {"no such folder", Args({"h264_gop10.mp4"}, {"-o", (dir_ / "none").string() + "/"}), 6,
       "no such folder"},
      {"no jobs", Args({"h264_gop10.mp4", "mpeg4.avi"}, {"-o", gifs, "--jobs", "0"}), 2, "--jobs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult r = RunCli(dir_, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(Gifs()), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "other"), {}), 1);
    EXPECT_FALSE(fs::exists(dir_ / "none"));
  }
  EXPECT_EQ(ReadText(Gifs() / "h264_gop10.gif"), ReadText(FixturePath("mpeg4.avi")));
}

// Ctrl-C that reaches only the run itself (as a script's kill would) is passed on: the running
// job keeps the frames written so far, the next one never starts.
TEST_F(CliBatchTest, InterruptStopsTheRunningJobAndStartsNoMore) {
  const fs::path video = dir_ / "long.mp4";
  const std::string make =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
      "testsrc2=size=320x240:rate=25:duration=10 -c:v libx264 -preset "
      "ultrafast -g 25 " +
      video.string();
  ASSERT_EQ(std::system(make.c_str()), 0);
  fs::copy_file(video, dir_ / "later.mp4");
  const std::string out = (dir_ / "stdout.txt").string();
  const pid_t pid =
      test::SpawnCli({video.string(), (dir_ / "later.mp4").string(), "-o", Gifs().string(),
                      "--jobs", "1", "--size", "100", "--keep-every", "1", "--colors", "256"},
                     out, "/dev/null");
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  auto started = [&] {
    std::error_code ec;
    return fs::file_size(Gifs() / "long.gif", ec) > 0 && !ec;
  };
  while (std::chrono::steady_clock::now() < deadline && !started())
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  kill(pid, SIGINT);
  EXPECT_EQ(test::WaitExit(pid), 130);
  EXPECT_TRUE(IsGif(Gifs() / "long.gif"));
  EXPECT_FALSE(fs::exists(Gifs() / "later.gif"));
  const std::string summary = ReadText(out);
  EXPECT_NE(summary.find("cancelled"), std::string::npos) << summary;
  EXPECT_NE(summary.find("not started"), std::string::npos) << summary;
}

// Whether process `pid` has ended (gone, or a zombie nobody has reaped yet).
bool Ended(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z';
}

// A run killed outright takes its jobs with it: each stops as after Ctrl-C, leaving a complete GIF
// of the frames so far, instead of running on as an orphan to the end of its video.
TEST_F(CliBatchTest, KilledRunEndsItsJobs) {
  const fs::path video = dir_ / "a.mp4";
  ASSERT_TRUE(MakeLongVideo(video));
  fs::copy_file(video, dir_ / "b.mp4");
  const pid_t pid =
      SpawnCli({video.string(), (dir_ / "b.mp4").string(), "-o", Gifs().string(), "--jobs", "2",
                "--size", "100", "--keep-every", "1", "--colors", "256"},
               "/dev/null", "/dev/null");
  ASSERT_GT(pid, 0);
  // Both jobs have frames in their GIFs.
  ASSERT_TRUE(WaitFor(pid, [&] { return IsGif(Gifs() / "a.gif") && IsGif(Gifs() / "b.gif"); }));
  std::vector<pid_t> jobs;
  std::istringstream children(
      ReadText("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t child = 0; children >> child;) jobs.push_back(child);
  ASSERT_EQ(jobs.size(), 2u);
  kill(pid, SIGKILL);
  EXPECT_EQ(WaitExit(pid), 128 + SIGKILL);
  for (const pid_t job : jobs)
    EXPECT_TRUE(WaitFor(job, [&] { return Ended(job); }) || Ended(job)) << job;
  for (const char* name : {"a.gif", "b.gif"}) {
    SCOPED_TRACE(name);
    const auto gif = ReadGifWithGiflib(Gifs() / name);
    ASSERT_TRUE(gif);
    EXPECT_LT(gif->frames.size(), 500u);  // the whole video would be 500
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(Gifs()), {}), 2);
}

}  // namespace
}  // namespace clipmint
