// The per-frame image work of an export: the BGRA copy and the fast-linear resampling.
#include <benchmark/benchmark.h>

#include "export/fit_stage.h"
#include "export/image_ops.h"

namespace clipmint {
namespace {

// A fixed seed makes every run fill Pixels with the same bytes. Each byte is the top byte of the
// next LCG state, all four channels alike.
TFrameBitmap Noise(int width, int height) {
  TFrameBitmap frame;
  frame.SetSize(width, height);
  uint32_t state = 12345;
  for (uint8_t& b : frame.Pixels) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return frame;
}

void BM_CopyFrame(benchmark::State& state) {
  const TFrameBitmap frame =
      Noise(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TImageBitmap image;
  // The destination lives outside the loop, so every iteration after the first copies into an
  // image that already has its size.
  for (auto _ : state) {
    CopyFrameToImage(frame, image);
    benchmark::DoNotOptimize(image.Bits());
  }
}
BENCHMARK(BM_CopyFrame)->Args({640, 480})->Args({1280, 720});

// range: source width, height, destination width, height.
void BM_Resample(benchmark::State& state) {
  const TFrameBitmap frame =
      Noise(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TImageBitmap source;
  CopyFrameToImage(frame, source);
  for (auto _ : state) {
    // ResampleBitmap changes the image it is given, so each iteration resamples a fresh copy of
    // the full-size source. That copy is inside the timed part.
    TImageBitmap image = source;
    ResampleBitmap(image, static_cast<int32_t>(state.range(2)),
                   static_cast<int32_t>(state.range(3)));
    benchmark::DoNotOptimize(image.Bits());
  }
}
// Cases include 5x and 2x downscales, a height-only halving (1280x720 to 1280x360) and one
// upscale.
BENCHMARK(BM_Resample)
    ->Args({640, 480, 128, 96})
    ->Args({640, 480, 320, 240})
    ->Args({1280, 720, 256, 144})
    ->Args({1280, 720, 640, 360})
    ->Args({1280, 720, 1280, 360})
    ->Args({320, 240, 640, 480});

// The decoder's BGRA picture straight to the output size, as the standard export takes it.
void BM_ResampleBgra(benchmark::State& state) {
  const TFrameBitmap frame =
      Noise(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TImageBitmap image;
  for (auto _ : state) {
    // Reads the frame's BGRA bytes directly, with no CopyFrameToImage step before the resample.
    ResampleBgraToImage(frame.Pixels.data(), frame.Width, frame.Height, image,
                        static_cast<int32_t>(state.range(2)), static_cast<int32_t>(state.range(3)));
    benchmark::DoNotOptimize(image.Bits());
  }
}
BENCHMARK(BM_ResampleBgra)
    ->Args({1280, 720, 640, 360})
    ->Args({1920, 1080, 384, 216})
    ->Args({1920, 1080, 960, 540})
    ->Args({640, 480, 320, 240});

}  // namespace
}  // namespace clipmint

BENCHMARK_MAIN();
