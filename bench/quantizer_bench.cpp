// Colour quantizer: building the palette of one frame, and building it plus mapping every pixel
// (what the GIF writer does per frame), for the variance split at 64 colours and the neural
// network at 256 colours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "gif/color_quantizer.h"

namespace clipmint {
namespace {

// Smooth gradients and soft shapes with sensor-like noise: tens of thousands of distinct colours,
// spread like those of a decoded video frame.
TImageBitmap NaturalFrame(int width, int height) {
  TImageBitmap image(width, height, pf24RGB);
  uint32_t seed = 2024;
  for (int y = 0; y < height; ++y) {
    uint8_t* p = image.Row(y);
    for (int x = 0; x < width; ++x, p += 3) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) % 13) - 6;
      const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
      const double blob = std::exp(-((fx - 0.6) * (fx - 0.6) + (fy - 0.4) * (fy - 0.4)) * 12);
      p[0] =
          static_cast<uint8_t>(std::clamp(static_cast<int>(200 * fy + 40 * blob) + noise, 0, 255));
      p[1] = static_cast<uint8_t>(
          std::clamp(static_cast<int>(90 + 120 * fx * fy + 60 * blob) + noise, 0, 255));
      p[2] =
          static_cast<uint8_t>(std::clamp(static_cast<int>(230 * fx + 25 * blob) - noise, 0, 255));
    }
  }
  return image;
}

void Quantize(benchmark::State& state, int method, int colors, bool map) {
  const TImageBitmap frame =
      NaturalFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int saved = QuantizerMethod;
  QuantizerMethod = method;
  std::array<TBgr, 256> palette{};
  for (auto _ : state) {
    TColorQuantizer q(frame, colors, palette.data());
    if (map) {
      int64_t sum = 0;
      for (int y = 0; y < frame.Height(); ++y) {
        const uint8_t* p = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x, p += 3) sum += q.ColorIndex({p[0], p[1], p[2]});
      }
      benchmark::DoNotOptimize(sum);
    }
    benchmark::DoNotOptimize(palette);
  }
  QuantizerMethod = saved;
  state.SetItemsProcessed(state.iterations() * frame.Width() * frame.Height());
}

void BM_VarianceSplit64(benchmark::State& s) { Quantize(s, 1, 64, false); }
void BM_VarianceSplit64Map(benchmark::State& s) { Quantize(s, 1, 64, true); }
void BM_NeuQuant256(benchmark::State& s) { Quantize(s, 0, 256, false); }
void BM_NeuQuant256Map(benchmark::State& s) { Quantize(s, 0, 256, true); }

#define FRAMES Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_VarianceSplit64)->FRAMES;
BENCHMARK(BM_VarianceSplit64Map)->FRAMES;
BENCHMARK(BM_NeuQuant256)->FRAMES;
BENCHMARK(BM_NeuQuant256Map)->FRAMES;

}  // namespace
}  // namespace clipmint

BENCHMARK_MAIN();
