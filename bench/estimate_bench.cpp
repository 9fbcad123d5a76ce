// The window's live estimate on a 1080p H.264 clip: the wall time from a change of the choices to
// the answer, with the worker's decoders already on the file (as they stay between changes).
// Side by side in interleaved rounds: one decoder on one thread as before; a second decoder
// decoding half of the sample on a second thread; and that with the sample's pictures kept from
// the estimate of the defaults (what the window has after a change of the colours, the loop or
// the lossy level). Medians of the rounds, the load average beside them, and the CPU time of the
// two-thread estimate (all threads), which a busy machine does not stretch as it does the wall
// time: on a quiet machine with two cores the answer comes after about half of it. The aim is an
// answer within 0.5 s. The clip is made with the ffmpeg tool unless one is given:
// estimate_bench [video.mp4|"" [rounds]].
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_size.h"
#include "export/export_settings.h"
#include "export/size_estimate.h"
#include "video/ff_decoder.h"
#include "video/video_rules.h"

using namespace clipmint;
namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as soon as it is measured
  const fs::path dir = fs::temp_directory_path() / "clipmint-estimate-bench";
  fs::create_directories(dir);
  const bool given = argc > 1 && *argv[1];  // "" for the made clip with a count of rounds
  const std::string video = given ? argv[1] : (dir / "1080p-30s.mp4").string();
  if (!given && !fs::exists(video)) {
    const std::string make =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1920x1080:rate=25:duration=30 -vf noise=alls=8:allf=t -c:v libx264 "
        "-preset veryfast -crf 23 -g 50 -pix_fmt yuv420p " +
        video;
    if (std::system(make.c_str()) != 0) return 1;
  }
  const std::string libraries = (fs::path(CLIPMINT_BIN_DIR) / "LibAV").string();
  // Slice threads only, as the window's worker opens its decoders: frame threads would hold
  // back every run's first picture by a picture per thread.
  TFFDecoder decoder;
  decoder.SetDecoderThreads(0, false);
  if (!decoder.BindCodecLibraries(libraries) || !decoder.OpenMedia(video)) return 1;
  const TVideoStreamInfo info = decoder.QueryVideoInfo();
  const int64_t duration = decoder.QueryFileInfo().DurationUs;

  struct Change {
    const char* name;
    TGifControls controls;
    int64_t endUs;  // the end mark; the video's duration for none
  };
  const Change changes[] = {
      {"no marks, the defaults", {}, duration},
      {"end mark at 10 s", {}, 10000000},
      {"every picture", {.FrameCountIndex = 0}, duration},
      {"50 %", {.SizeIndex = 1}, duration},
      {"256 colours", {.ColorIndex = 6}, duration},
      {"no loop", {.Loop = false}, duration},
      {"lossy 60", {.Lossy = 60}, duration},
      {"best quality", {.BestQuality = true}, duration},
  };
  TFFDecoder helper;
  helper.SetDecoderThreads(0, false);
  if (!helper.BindCodecLibraries(libraries) || !helper.OpenMedia(video)) return 1;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  // The part every estimate spends on the pictures' times, read from the packets.
  std::vector<int64_t> times;
  const auto read = std::chrono::steady_clock::now();
  decoder.ReadPictureTimes(0, duration, times);
  std::printf("%s: %dx%d, %.1f s; its %zu picture times read in %.3f s; %d rounds\n",
              fs::path(video).filename().c_str(), info.FrameWidth, info.FrameHeight, duration / 1e6,
              times.size(), Seconds(read), rounds);
  std::printf("load average before: %s\n\n", LoadAverage().c_str());
  std::printf(
      "| change | frames | estimate | s, one thread | s, two threads | CPU s, two threads | s, "
      "pictures kept |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  const TExportParams defaults = ExportParamsFromControls({}, info.FrameWidth, info.FrameHeight);
  for (const Change& c : changes) {
    const TExportParams params =
        ExportParamsFromControls(c.controls, info.FrameWidth, info.FrameHeight);
    const TEstimateClip clip{0, c.endUs, FrameDuration(info), c.endUs == duration};
    std::vector<double> one, two, cpu, kept;
    std::optional<TGifEstimate> estimate;
    for (int r = 0; r < rounds; ++r) {
      auto start = std::chrono::steady_clock::now();
      estimate = EstimateGifSize(decoder, clip, params);
      one.push_back(Seconds(start));
      start = std::chrono::steady_clock::now();
      const double cpuStart = CpuSeconds();
      (void)EstimateGifSize(decoder, clip, params, {}, {.Helper = &helper});
      two.push_back(Seconds(start));
      cpu.push_back(CpuSeconds() - cpuStart);
      // The window's worker estimated the defaults before this change.
      TEstimateSamples samples;
      (void)EstimateGifSize(decoder, TEstimateClip{0, duration, FrameDuration(info), true},
                            defaults, {}, {.Helper = &helper, .Samples = &samples});
      start = std::chrono::steady_clock::now();
      (void)EstimateGifSize(decoder, clip, params, {}, {.Helper = &helper, .Samples = &samples});
      kept.push_back(Seconds(start));
    }
    if (!estimate) return 1;
    std::printf("| %s | %d | %s | %.2f | %.2f | %.2f | %.2f |\n", c.name, estimate->Frames,
                FormatByteSize(estimate->Bytes).c_str(), Median(one), Median(two), Median(cpu),
                Median(kept));
  }
  std::printf("\nload average after: %s\n", LoadAverage().c_str());
  return 0;
}
