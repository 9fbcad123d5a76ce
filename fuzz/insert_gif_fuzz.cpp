// Inserts a small frame into whatever bytes the fuzzer makes up. The first two bytes choose the
// frame index and the frame's colour depth and transparency; the rest is the file.
#include <cstdlib>
#include <cstring>

#include "fuzz_file.h"
#include "gif/gif_writer.h"
#include "gif/image_io.h"

using namespace clipmint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int index = static_cast<int8_t>(data[0]) % 8;
  const int bits = (data[1] & 7) + 1;
  const bool alpha = data[1] & 0x80;
  const std::string& path = fuzz::ScratchFile();
  fuzz::WriteBytes(path, data + 2, size - 2);
  const std::vector<uint8_t> before(data + 2, data + size);

  TImageBitmap img(3, 2, pf24RGB);
  for (int i = 0; i < 18; ++i) img.Bits()[i] = static_cast<uint8_t>(i * 37 + data[1]);
  if (alpha) {
    img.CreateAlpha(255);
    img.AlphaRow(1)[2] = 0;
  }
  TIOParams params;
  params.ColorBits = bits;
  params.GifFrameIndex = index;
  bool abort = false;
  TGifProgress progress{nullptr, nullptr, &abort};
  const int32_t count = InsertGifImage(path, img, params, progress);
  const std::vector<uint8_t> after = fuzz::ReadBytes(path);
  // A stopped insertion changes nothing; a rewrite is a GIF89a file ending in its trailer.
  if (abort && (after != before || count != 0)) std::abort();
  if (after != before &&
      (after.size() < 14 || std::memcmp(after.data(), "GIF89a", 6) != 0 || after.back() != 0x3B))
    std::abort();
  if (!abort) SetGifLoop(path, 0, params.GifScreenWidth, params.GifScreenHeight);
  return 0;
}
