/*
 * Implements the shared test helpers: file I/O that throws on failure, the output of a shell
 * command (used to get reference pictures from the ffmpeg tool), a PSNR over colour channels, and
 * self-deleting temp folders. It also holds a giflib-based reader that copies DGifSlurp's result
 * into the plain GifFile structures the tests inspect. After a successful open, the reader closes
 * the giflib handle on both the failure and the success path.
 */
#include "support/test_support.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace clipmint::test {

namespace fs = std::filesystem;

fs::path FixturePath(const std::string& name) { return fs::path(CLIPMINT_FIXTURES_DIR) / name; }

fs::path BinDir() { return fs::path(CLIPMINT_BIN_DIR); }

std::vector<uint8_t> ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> CommandOutput(const std::string& command) {
  std::vector<uint8_t> out;
  // The stream is closed with pclose when the pointer goes out of scope, which also waits for the
  // command to finish.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  uint8_t buffer[65536];
  // Reads in 64 KiB chunks until fread returns 0, at end of output or on a read error alike.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
    out.insert(out.end(), buffer, buffer + n);
  return out;
}

std::vector<uint8_t> FfmpegPictures(const fs::path& input, const std::string& filter,
                                    const std::string& pixelFormat, int frames) {
  return CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i '" + input.string() +
                       "' -fps_mode passthrough " + (filter.empty() ? "" : "-vf '" + filter + "'") +
                       (frames > 0 ? " -frames:v " + std::to_string(frames) : "") +
                       " -f rawvideo -pix_fmt " + pixelFormat + " -");
}

double RgbaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  size_t n = 0;
  // Only the length both pictures share is compared, and every fourth byte (alpha) is skipped.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
    ++n;
  }
  // Equal pictures would divide by zero, hence the fixed 99. Example: three colour bytes with one
  // off by 1 give sum 1, n 3, so 10·log10(65025·3) ≈ 52.9 dB.
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / sum);
}

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern string must be writable and
  // becomes the folder's path.
  std::string pattern = (fs::temp_directory_path() / "clipmint-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are restored first so remove_all can enter folders a test made unreadable.
  // Errors land in ec, so the destructor never throws.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

const std::vector<GifColor>& GifFrameInfo::Palette(const GifFile& file) const {
  return localPalette.empty() ? file.globalPalette : localPalette;
}

namespace {

std::vector<GifColor> ToPalette(const ColorMapObject* map) {
  std::vector<GifColor> out;
  if (!map) return out;
  for (int i = 0; i < map->ColorCount; ++i)
    out.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return out;
}

}  // namespace

std::optional<GifFile> ReadGifWithGiflib(const fs::path& path, std::string* error) {
  int err = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
  if (!gif) {
    if (error) *error = GifErrorString(err) ? GifErrorString(err) : "open failed";
    return std::nullopt;
  }
  // DGifSlurp itself, as programs built on giflib read: it gives up on files that a record-by-
  // record walk would still get through (an extension without any data sub-block, for one).
  if (DGifSlurp(gif) == GIF_ERROR) {
    if (error) *error = GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "slurp failed";
    DGifCloseFile(gif, &err);
    return std::nullopt;
  }
  GifFile file;
  file.screenWidth = gif->SWidth;
  file.screenHeight = gif->SHeight;
  file.backgroundIndex = gif->SBackGroundColor;
  file.colorResolution = gif->SColorResolution;
  file.globalPalette = ToPalette(gif->SColorMap);
  // Counts every NETSCAPE2.0 application block, but takes the loop count only from the first one.
  // The count comes from the following sub-block's bytes 1 and 2, low byte first: for bytes {1, 5,
  // 0} that is 5.
  auto countLoops = [&file](const ExtensionBlock* blocks, int count) {
    for (int i = 0; i < count; ++i) {
      const ExtensionBlock& b = blocks[i];
      if (b.Function != APPLICATION_EXT_FUNC_CODE || b.ByteCount != 11 ||
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) != 0)
        continue;
      ++file.loopExtensions;
      if (i + 1 < count && blocks[i + 1].Function == CONTINUE_EXT_FUNC_CODE &&
          blocks[i + 1].ByteCount >= 3 && file.loopCount < 0)
        file.loopCount = blocks[i + 1].Bytes[1] | (blocks[i + 1].Bytes[2] << 8);
    }
  };
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    countLoops(image.ExtensionBlocks, image.ExtensionBlockCount);
    GifFrameInfo f;
    f.left = image.ImageDesc.Left;
    f.top = image.ImageDesc.Top;
    f.width = image.ImageDesc.Width;
    f.height = image.ImageDesc.Height;
    f.interlaced = image.ImageDesc.Interlace;
    f.localPalette = ToPalette(image.ImageDesc.ColorMap);
    // DGifSlurp has already put interlaced rows back in display order.
    f.indices.assign(image.RasterBits, image.RasterBits + static_cast<size_t>(f.width) *
                                                              static_cast<size_t>(f.height));
    GraphicsControlBlock gcb{};
    // Stays -1 when the frame has no graphics control block. Disposal, transparency and user input
    // then keep their defaults.
    f.delay = -1;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      f.delay = gcb.DelayTime;
      f.disposal = gcb.DisposalMode;
      f.transparentIndex = gcb.TransparentColor;
      f.userInput = gcb.UserInputFlag;
    }
    file.frames.push_back(std::move(f));
  }
  // Extension blocks that follow the last image are kept on the file rather than on a frame, so
  // they are counted here.
  countLoops(gif->ExtensionBlocks, gif->ExtensionBlockCount);
  DGifCloseFile(gif, &err);
  return file;
}

std::vector<int> GifDelays(const GifFile& gif) {
  std::vector<int> delays;
  delays.reserve(gif.frames.size());
  for (const auto& f : gif.frames) delays.push_back(f.delay);
  return delays;
}

int64_t GifPlayTimeCs(const GifFile& gif) {
  int64_t duration = 0;
  // A delay of 65535 counts as a hold for ever and adds nothing. Delays 10, 65535, 4 give 14.
  for (const auto& f : gif.frames) duration += f.delay == 65535 ? 0 : f.delay;
  return duration;
}

}  // namespace clipmint::test
