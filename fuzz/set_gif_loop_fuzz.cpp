// Runs the loop pass over whatever bytes the fuzzer makes up. The first six bytes are the loop
// count and the screen size asked for; the rest is the file.
#include <cstdlib>
#include <cstring>

#include "fuzz_file.h"
#include "gif/gif_writer.h"

using namespace clipmint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint16_t loop = static_cast<uint16_t>(data[0] | (data[1] << 8));
  const int32_t width = static_cast<int16_t>(data[2] | (data[3] << 8));
  const int32_t height = data[4] | (data[5] << 8);
  const std::string& path = fuzz::ScratchFile();
  fuzz::WriteBytes(path, data + 6, size - 6);
  const std::vector<uint8_t> before(data + 6, data + size);
  SetGifLoop(path, loop, width, height);
  const std::vector<uint8_t> after = fuzz::ReadBytes(path);
  if (after == before) return 0;
  // Changed: a GIF89a header whose colour table is followed by our loop extension.
  if (after.size() < 13 + 19 || std::memcmp(after.data(), "GIF89a", 6) != 0) std::abort();
  const size_t table = (after[10] & 0x80) ? 3u << ((after[10] & 7) + 1) : 0;
  const auto ext = GifLoopExtension(loop);
  if (after.size() < 13 + table + ext.size() ||
      std::memcmp(after.data() + 13 + table, ext.data(), ext.size()) != 0)
    std::abort();
  return 0;
}
