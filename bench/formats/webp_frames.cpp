// Writes every frame of an animated WebP as libwebp's animation decoder composes it: raw RGBA
// canvases one after another on stdout, "WIDTH HEIGHT FRAMES" on stderr. The ffmpeg tool of
// Debian 12 cannot decode animated WebP, so the bench measures WebP's pictures through this.
#include <webp/demux.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder, &info)) return 1;
  int frames = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) return 1;
    std::fwrite(pixels, 4, size_t{info.canvas_width} * info.canvas_height, stdout);
    ++frames;
  }
  std::fprintf(stderr, "%u %u %d\n", info.canvas_width, info.canvas_height, frames);
  WebPAnimDecoderDelete(decoder);
  return 0;
}
