#include "support/test_support.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "clipmint-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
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
  if (DGifSlurp(gif) != GIF_OK) {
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
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& img = gif->SavedImages[i];
    GifFrameInfo f;
    f.left = img.ImageDesc.Left;
    f.top = img.ImageDesc.Top;
    f.width = img.ImageDesc.Width;
    f.height = img.ImageDesc.Height;
    f.interlaced = img.ImageDesc.Interlace;
    f.localPalette = ToPalette(img.ImageDesc.ColorMap);
    // giflib de-interlaces while slurping, so RasterBits are in display order.
    f.indices.assign(img.RasterBits, img.RasterBits + static_cast<size_t>(f.width) * f.height);
    f.delay = -1;
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      bool hasGcb = false;
      for (int e = 0; e < img.ExtensionBlockCount; ++e)
        if (img.ExtensionBlocks[e].Function == GRAPHICS_EXT_FUNC_CODE) hasGcb = true;
      if (hasGcb) {
        f.delay = gcb.DelayTime;
        f.disposal = gcb.DisposalMode;
        f.transparentIndex = gcb.TransparentColor;
        f.userInput = gcb.UserInputFlag;
      }
    }
    for (int e = 0; e < img.ExtensionBlockCount; ++e) {
      const ExtensionBlock& ext = img.ExtensionBlocks[e];
      if (ext.Function == APPLICATION_EXT_FUNC_CODE && ext.ByteCount == 11 &&
          std::memcmp(ext.Bytes, "NETSCAPE2.0", 11) == 0) {
        ++file.loopExtensions;
        if (file.loopCount < 0 && e + 1 < img.ExtensionBlockCount &&
            img.ExtensionBlocks[e + 1].ByteCount >= 3) {
          const auto* b = img.ExtensionBlocks[e + 1].Bytes;
          file.loopCount = b[1] | (b[2] << 8);
        }
      }
    }
    file.frames.push_back(std::move(f));
  }
  DGifCloseFile(gif, &err);
  return file;
}

}  // namespace clipmint::test
