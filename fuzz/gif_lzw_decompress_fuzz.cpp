// Decodes made-up image data. The first three bytes choose width, height and interlacing; the
// rest is the data stream. What is decoded must fit the frame, and data our own coder wrote back
// from it must decode to the same pixels.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gif/gif_lzw.h"

using namespace clipmint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int width = data[0] % 64 + 1;
  const int height = data[1] % 64 + 1;
  const bool interlaced = data[2] & 1;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data + 3), size - 3));
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0xEE);
  const bool ok = GifLzwDecompress(in, width, height, pixels.data(), interlaced);
  if (!ok || size < 4) return 0;
  const int codeSize = data[3];
  const int bits = codeSize < 2 ? 2 : codeSize;
  std::ostringstream out;
  GifLzwCompress(out, width, height, bits, pixels.data(), interlaced);
  std::istringstream again(out.str());
  std::vector<uint8_t> back(pixels.size());
  if (!GifLzwDecompress(again, width, height, back.data(), interlaced) || back != pixels)
    std::abort();
  return 0;
}
