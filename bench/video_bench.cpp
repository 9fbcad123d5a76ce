// Video decoding: what one press of a navigation key costs on H.264 camera-like clips (720p and
// 1080p, a key frame every 2 s, B-frames as x264 makes them by default). Each figure includes the
// conversion of the picture to BGRA, as the window does it for every frame it shows.
//
// The clips are made at start-up with the ffmpeg tool in a temp folder, or taken from
// $CLIPMINT_VIDEO_BENCH_DIR (bench/video_compare.sh makes them once for both sides).
// Second argument of each benchmark: decoder threads, 0 = FFmpeg's choice with frame threading,
// 1 = one thread, 2 = slice threading only.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "video/ff_decoder.h"

namespace fs = std::filesystem;
using namespace clipmint;

namespace {

constexpr const char* kClips[] = {"h264_720p.mp4", "h264_1080p.mp4"};
constexpr const char* kSizes[] = {"1280x720", "1920x1080"};
constexpr int kSeconds = 8;
fs::path gClipDir;

// 10-bit HEVC at 1080p, the same pictures tagged as HLG (what phones record) and untagged (SDR):
// the render of one picture, with and without the tone mapping, for its cost per picture.
constexpr const char* kHdrClips[] = {"hevc10_sdr_1080p.mp4", "hevc10_hlg_1080p.mp4"};
constexpr const char* kHdrTags[] = {"",
                                    ":colorprim=bt2020:transfer=arib-std-b67:colormatrix=bt2020nc "
                                    "-color_primaries bt2020 -color_trc arib-std-b67 "
                                    "-colorspace bt2020nc"};

bool MakeClips(const fs::path& dir) {
  for (int i = 0; i < 2; ++i) {
    const fs::path out = dir / kHdrClips[i];
    if (fs::exists(out)) continue;
    const std::string cmd =
        std::string(
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=1920x1080:rate=25:duration=0.4 -vf noise=alls=8:allf=t "
            "-c:v libx265 -pix_fmt yuv420p10le -x265-params crf=24:log-level=error") +
        kHdrTags[i] + " " + out.string();
    if (std::system(cmd.c_str()) != 0) return false;
  }
  for (int i = 0; i < 2; ++i) {
    const fs::path out = dir / kClips[i];
    if (fs::exists(out)) continue;
    const std::string cmd =
        std::string("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=") +
        kSizes[i] + ":rate=25:duration=" + std::to_string(kSeconds) +
        " -vf noise=alls=8:allf=t -c:v libx264 -preset veryfast -crf 23 -g 50 -pix_fmt yuv420p " +
        out.string();
    if (std::system(cmd.c_str()) != 0) return false;
  }
  return true;
}

struct TOpenClip {
  TFFDecoder decoder;
  TFrameBitmap bitmap;
  bool ok = false;

  explicit TOpenClip(const benchmark::State& state) {
    const int threads = static_cast<int>(state.range(1));
    decoder.SetDecoderThreads(threads == 1 ? 1 : 0, threads == 0);
    ok = decoder.BindCodecLibraries("") &&
         decoder.OpenMedia((gClipDir / kClips[state.range(0)]).string()) && decoder.ReadNextFrame();
  }
  void Rewind() {
    decoder.SeekTo(kSeekBackward, 0);
    decoder.ReadNextFrame();
  }
};

void Label(benchmark::State& state) {
  static const char* modes[] = {"frame threads", "1 thread", "slice threads"};
  state.SetLabel(std::string(state.range(0) == 0 ? "720p " : "1080p ") + modes[state.range(1)]);
}

// Repeats one decoder step, rewinding (untimed) whenever the step reports the end.
void RunSteps(benchmark::State& state, bool (TFFDecoder::*step)(), bool render) {
  TOpenClip clip(state);
  if (!clip.ok) return state.SkipWithError("cannot open the clip");
  for (auto _ : state) {
    if (!(clip.decoder.*step)()) {
      state.PauseTiming();
      clip.Rewind();
      state.ResumeTiming();
    }
    if (render) clip.decoder.RenderFrameTo(clip.bitmap);
  }
  Label(state);
}

void BM_ForwardStep(benchmark::State& state) { RunSteps(state, &TFFDecoder::ReadNextFrame, true); }
// The decode alone, to split a forward step into decoding and conversion.
void BM_DecodeOnly(benchmark::State& state) { RunSteps(state, &TFFDecoder::ReadNextFrame, false); }
void BM_KeyFrameJump(benchmark::State& state) {
  RunSteps(state, &TFFDecoder::JumpToNextKeyFrame, true);
}

// Walking back picture by picture through whole groups of pictures: the average over every
// distance from the key frame.
void BM_StepBack(benchmark::State& state) {
  TOpenClip clip(state);
  if (!clip.ok) return state.SkipWithError("cannot open the clip");
  auto toEnd = [&] {
    clip.decoder.SeekTo(kSeekBackward, kSeconds * 1000000LL);
    while (clip.decoder.ReadNextFrame()) {
    }
  };
  toEnd();
  for (auto _ : state) {
    if (clip.decoder.FrameTime() <= 0) {
      state.PauseTiming();
      toEnd();
      state.ResumeTiming();
    }
    clip.decoder.StepBackOneFrame();
    clip.decoder.RenderFrameTo(clip.bitmap);
  }
  Label(state);
}

// A drag of the track-bar thumb: seek near a time, decode up to it, show it. The first variant
// seeks as the window does (to the key frame at or after the time), the second lands exactly.
template <uint8_t kFlags>
void BM_SeekAndDecode(benchmark::State& state) {
  TOpenClip clip(state);
  if (!clip.ok) return state.SkipWithError("cannot open the clip");
  uint32_t lcg = 12345;
  for (auto _ : state) {
    lcg = lcg * 1664525u + 1013904223u;
    const int64_t target = static_cast<int64_t>(lcg % (kSeconds * 1000u - 500u)) * 1000;
    if (!clip.decoder.SeekTo(kFlags, target) && !clip.decoder.SeekTo(kSeekBackward, target))
      continue;
    while (clip.decoder.ReadNextFrame() && clip.decoder.FrameTime() < target) {
    }
    clip.decoder.RenderFrameTo(clip.bitmap);
  }
  Label(state);
}

// Renders the same decoded picture again and again: the conversion to BGRA alone, for the SDR
// clip, and tone mapping plus conversion for the HLG one.
void BM_RenderPicture(benchmark::State& state) {
  TFFDecoder decoder;
  TFrameBitmap bitmap;
  if (!decoder.BindCodecLibraries("") ||
      !decoder.OpenMedia((gClipDir / kHdrClips[state.range(0)]).string()) ||
      !decoder.ReadNextFrame())
    return state.SkipWithError("cannot open the clip");
  for (auto _ : state) decoder.RenderFrameTo(bitmap);
  state.SetLabel(state.range(0) == 0 ? "1080p 10-bit SDR" : "1080p 10-bit HLG, tone-mapped");
}
BENCHMARK(BM_RenderPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Args(benchmark::internal::Benchmark* b) {
  for (int clip : {0, 1})
    for (int threads : {0, 1, 2}) b->Args({clip, threads});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ForwardStep)->Apply(Args);
BENCHMARK(BM_DecodeOnly)->Apply(Args);
BENCHMARK(BM_KeyFrameJump)->Apply(Args);
BENCHMARK(BM_StepBack)->Apply(Args);
BENCHMARK_TEMPLATE(BM_SeekAndDecode, kSeekDefault)->Name("BM_SeekAndDecode/window")->Apply(Args);
BENCHMARK_TEMPLATE(BM_SeekAndDecode, kSeekBackward)->Name("BM_SeekAndDecode/exact")->Apply(Args);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::error_code ec;
  fs::path temp;
  if (const char* dir = std::getenv("CLIPMINT_VIDEO_BENCH_DIR")) {
    gClipDir = dir;
  } else {
    temp = fs::temp_directory_path() / ("clipmint-video-bench-" + std::to_string(getpid()));
    fs::create_directories(temp, ec);
    gClipDir = temp;
  }
  if (!MakeClips(gClipDir)) {
    fprintf(stderr, "cannot make the benchmark clips with the ffmpeg tool\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!temp.empty()) fs::remove_all(temp, ec);
  return 0;
}
