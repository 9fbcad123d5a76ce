// GIF encoding: our LZW coder against giflib's encoder on the same index buffers, WriteGif end to
// end on one export-sized frame, and appending frames to an animation (plain insertion against
// the export writer).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gif/gif_export_writer.h"
#include "gif/gif_file.h"
#include "gif/gif_lzw.h"
#include "gif/gif_writer.h"
#include "gif/image_io.h"

using namespace clipmint;

namespace {

constexpr int kWidth = 640, kHeight = 480;

// Noise: every index independent. Natural: smooth bands with dithering-like jitter, the way a
// quantized video frame looks.
std::vector<uint8_t> MakeIndices(int bits, bool natural) {
  // A fixed seed gives every run and both coders the very same buffers, so their out_bytes
  // counters compare directly.
  std::mt19937 rng(42);
  const int colours = 1 << bits;
  std::vector<uint8_t> v(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // In natural mode this draw is overwritten below, but it still advances the generator.
      int i = static_cast<int>(rng() % colours);
      if (natural) {
        // Bands change every 24 columns and 18 rows, plus a slow term from x·y; at x = 48, y = 36
        // the base is 2 + 2 + 0 = 4, taken modulo the colour count.
        const int base = (x / 24 + y / 18 + (x * y) / 9000) % colours;
        // About one pixel in eight steps to the next index, wrapping from the last colour back to
        // 0.
        i = rng() % 8 == 0 ? (base + 1) % colours : base;
      }
      v[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(i);
    }
  return v;
}

const std::vector<uint8_t>& Indices(int bits, bool natural) {
  // Built on first use and shared by every benchmark; indexed [natural][bits], so bits must stay
  // within 0..8, and an empty vector marks a buffer not yet made.
  static std::vector<uint8_t> cache[2][9];
  auto& v = cache[natural][bits];
  if (v.empty()) v = MakeIndices(bits, natural);
  return v;
}

// A natural-looking true-colour frame: gradients, a few shapes, mild noise.
TImageBitmap MakeFrame(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  TImageBitmap img(w, h, pf24RGB);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = img.Row(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const int n = static_cast<int>(rng() % 9) - 4;
      // A disc centred at (w/3, h/2) with radius h/3: for 640 × 480, centre (213, 240) and radius
      // 160, filled with a flat green tone.
      const bool disc = (x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < h * h / 9;
      p[0] = static_cast<uint8_t>(std::clamp(disc ? 40 + n : x * 255 / w + n, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(disc ? 180 + n : y * 255 / h + n, 0, 255));
      // The blue diagonal shifts by 7 per seed, so frames made with different seeds differ.
      p[2] =
          static_cast<uint8_t>(std::clamp((x + y + static_cast<int>(seed) * 7) % 256 + n, 0, 255));
    }
  }
  return img;
}

void BM_GifLzwCompress(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const auto& indices = Indices(bits, state.range(1) != 0);
  size_t out = 0;
  for (auto _ : state) {
    TByteOStream stream;
    // Reserving twice the input keeps buffer growth out of the timing for any output up to that
    // size.
    stream.Bytes().reserve(indices.size() * 2);
    GifLzwCompress(stream, kWidth, kHeight, bits, indices.data(), false);
    out = stream.Bytes().size();
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
  // Throughput counts input indices, not output bytes, so rows for our coder and giflib share one
  // scale.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(indices.size()));
  state.counters["out_bytes"] = static_cast<double>(out);
}

// The lossy coder on the same buffers, at a level: the palette is a ramp, so that neighbouring
// indices lie close in colour as a quantizer's do.
void BM_GifLzwCompressLossy(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  std::vector<uint8_t> ramp;
  for (int i = 0; i < (1 << bits); ++i)
    for (int c = 0; c < 3; ++c) ramp.push_back(static_cast<uint8_t>(i * 255 / ((1 << bits) - 1)));
  const TGifLossy lossy{static_cast<int>(state.range(2)), ramp.data(), 1 << bits, -1};
  std::vector<uint8_t> indices;
  size_t out = 0;
  for (auto _ : state) {
    // A fresh copy of the cached buffer and a new stream are made with timing paused, so each
    // round codes the same indices and only the coder is timed.
    state.PauseTiming();
    indices = Indices(bits, state.range(1) != 0);
    TByteOStream stream;
    stream.Bytes().reserve(indices.size() * 2);
    state.ResumeTiming();
    GifLzwCompressLossy(stream, kWidth, kHeight, bits, indices.data(), false, lossy);
    out = stream.Bytes().size();
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(indices.size()));
  state.counters["out_bytes"] = static_cast<double>(out);
}
// Level 0 against 60 on natural 8-bit indices, then level 60 on noise and on 6 bits.
BENCHMARK(BM_GifLzwCompressLossy)
    ->ArgNames({"bits", "natural", "level"})
    ->Args({8, 1, 0})
    ->Args({8, 1, 60})
    ->Args({8, 0, 60})
    ->Args({6, 1, 60});

// giflib's output callback: appends each block to the vector given as UserData and reports all of
// it written.
int CollectOutput(GifFileType* gif, const GifByteType* data, int len) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}

// giflib's encoder on the same buffer: screen and image descriptors, then the pixels.
void BM_GiflibEncode(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  std::vector<uint8_t> indices = Indices(bits, state.range(1) != 0);
  // One colour map of 1 << bits entries, made outside the loop and freed after it.
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  size_t out = 0;
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    bytes.reserve(indices.size() * 2);
    int err = 0;
    GifFileType* gif = EGifOpen(&bytes, CollectOutput, &err);
    EGifPutScreenDesc(gif, kWidth, kHeight, bits, 0, map);
    EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
    // The whole frame goes in one call, width × height indices long.
    if (EGifPutLine(gif, indices.data(), kWidth * kHeight) != GIF_OK) state.SkipWithError("giflib");
    EGifCloseFile(gif, &err);
    out = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  GifFreeMapObject(map);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(indices.size()));
  state.counters["out_bytes"] = static_cast<double>(out);
}

// Four cases, 8 and 6 bits each on noise and on natural buffers, applied to both coders so their
// rows pair up.
void LzwArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bits", "natural"});
  for (int bits : {8, 6})
    for (int natural : {0, 1}) b->Args({bits, natural});
}
BENCHMARK(BM_GifLzwCompress)->Apply(LzwArgs);
BENCHMARK(BM_GiflibEncode)->Apply(LzwArgs);

// One 640 × 480 frame quantized, mapped and coded, as the export writes it.
void BM_WriteGif(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  // The frame is made once with seed 1; each iteration times quantizing, mapping and coding.
  const TImageBitmap frame = MakeFrame(kWidth, kHeight, 1);
  for (auto _ : state) {
    TIOParams params;
    params.ColorBits = bits;
    bool abort = false;
    // The abort flag stays false, so no run stops early.
    TGifProgress progress{nullptr, nullptr, &abort};
    TByteOStream out;
    WriteGif(out, frame, params, progress);
    benchmark::DoNotOptimize(out.Bytes().data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteGif)->ArgName("bits")->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

// An animation of n 160 × 120 frames: every plain insertion rewrites the whole file (twice), the
// export writer only the new frame and the tail.
void BM_AppendFrames(benchmark::State& state) {
  const bool exportWriter = state.range(0) != 0;
  const int kFrames = static_cast<int>(state.range(1));
  std::vector<TImageBitmap> frames;
  // Eight distinct frames, reused in turn through i % 8.
  for (int i = 0; i < 8; ++i) frames.push_back(MakeFrame(160, 120, static_cast<unsigned>(i)));
  // The process id in the name keeps concurrent runs off each other's file.
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("clipmint-bench-" + std::to_string(getpid()) + ".gif"))
                               .string();
  for (auto _ : state) {
    // A new image object and writer each iteration start a fresh animation; on the plain path
    // frame 0 creates the file and later frames are inserted at index i.
    TImageIO io;
    io.Params().ColorBits = 6;
    TGifExportWriter writer;
    for (int i = 0; i < kFrames; ++i) {
      io.AttachImage(&frames[i % frames.size()]);
      if (exportWriter) {
        writer.WriteFrame(io, file, i);
      } else if (i == 0) {
        io.SaveGifFile(file);
      } else {
        io.Params().GifFrameIndex = i;
        io.InsertGifFrame(file);
      }
    }
  }
  // Removed once, after all iterations.
  std::filesystem::remove(file);
  // Counting every frame makes the reported rate frames per second.
  state.SetItemsProcessed(state.iterations() * kFrames);
}
// Both writers at 50 and at 200 frames, showing how each scales with length.
BENCHMARK(BM_AppendFrames)
    ->ArgNames({"export_writer", "frames"})
    ->ArgsProduct({{0, 1}, {50, 200}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
