// Helpers shared by every test executable: fixture paths, scratch folders and a GIF reader built
// on giflib, so that our files are checked by a decoder we did not write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace clipmint::test {

std::filesystem::path FixturePath(const std::string& name);
std::filesystem::path BinDir();
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The standard output of a shell command, as bytes (empty when it cannot be run).
std::vector<uint8_t> CommandOutput(const std::string& command);

// The pictures of `input` as the ffmpeg tool of this machine shows them after `filter` (none
// when empty), as raw `pixelFormat` bytes, the first `frames` of them (all when 0). Pictures
// made by floating-point filters or SIMD-dispatched scalers differ a little from one CPU to
// another, so tests compare with what the tool makes here and now, never with stored bytes.
std::vector<uint8_t> FfmpegPictures(const std::filesystem::path& input, const std::string& filter,
                                    const std::string& pixelFormat = "rgba", int frames = 0);

// Peak signal-to-noise ratio of the colour channels of two RGBA pictures, in dB (99 when equal).
double RgbaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// A fresh folder under the system's temp folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct GifColor {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const GifColor&, const GifColor&) = default;
};

struct GifFrameInfo {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int delay = 0;  // 1/100 s; -1 when the frame has no graphic control extension
  int disposal = 0;
  int transparentIndex = -1;  // -1 = none
  bool userInput = false;
  std::vector<GifColor> localPalette;  // empty when the frame has no local colour table
  std::vector<uint8_t> indices;        // width × height, display order
  // The palette in force (local, else global).
  const std::vector<GifColor>& Palette(const struct GifFile& file) const;
};

struct GifFile {
  int screenWidth = 0, screenHeight = 0;
  int backgroundIndex = 0;
  int colorResolution = 0;
  std::vector<GifColor> globalPalette;
  int loopExtensions = 0;  // count of NETSCAPE2.0 application extensions
  int loopCount = -1;      // from the (first) loop extension; -1 when absent
  std::vector<GifFrameInfo> frames;
};

// Reads a GIF with giflib's DGifSlurp; nullopt (with the giflib error in *error) when it fails.
std::optional<GifFile> ReadGifWithGiflib(const std::filesystem::path& path,
                                         std::string* error = nullptr);

// The frames' delays in 1/100 s, in file order.
std::vector<int> GifDelays(const GifFile& gif);

// One pass of the animation as a reader plays it, in 1/100 s: a frame held for ever (65535) is
// no part of it.
int64_t GifPlayTimeCs(const GifFile& gif);

}  // namespace clipmint::test
