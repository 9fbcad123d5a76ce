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
  auto fail = [&](const char* what) -> std::optional<GifFile> {
    if (error) *error = GifErrorString(gif->Error) ? GifErrorString(gif->Error) : what;
    DGifCloseFile(gif, &err);
    return std::nullopt;
  };
  GifFile file;
  file.screenWidth = gif->SWidth;
  file.screenHeight = gif->SHeight;
  file.backgroundIndex = gif->SBackGroundColor;
  file.colorResolution = gif->SColorResolution;
  file.globalPalette = ToPalette(gif->SColorMap);
  // Records are walked one by one rather than with DGifSlurp, which (in giflib 5.2) reads past
  // the end of an extension that has no data sub-block, such as an empty comment.
  GraphicsControlBlock gcb{};
  bool hasGcb = false;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return fail("record failed");
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return fail("image descriptor failed");
      GifFrameInfo f;
      f.left = gif->Image.Left;
      f.top = gif->Image.Top;
      f.width = gif->Image.Width;
      f.height = gif->Image.Height;
      f.interlaced = gif->Image.Interlace;
      f.localPalette = ToPalette(gif->Image.ColorMap);
      f.indices.assign(static_cast<size_t>(f.width) * f.height, 0);
      // Lines arrive in coded order; interlaced ones are put back in display order here.
      std::vector<int> rows;
      if (f.interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
          for (int y = start[pass]; y < f.height; y += step[pass]) rows.push_back(y);
      } else {
        for (int y = 0; y < f.height; ++y) rows.push_back(y);
      }
      for (int y : rows)
        if (DGifGetLine(gif, f.indices.data() + static_cast<size_t>(y) * f.width, f.width) ==
            GIF_ERROR)
          return fail("image data failed");
      f.delay = -1;
      if (hasGcb) {
        f.delay = gcb.DelayTime;
        f.disposal = gcb.DisposalMode;
        f.transparentIndex = gcb.TransparentColor;
        f.userInput = gcb.UserInputFlag;
      }
      hasGcb = false;
      file.frames.push_back(std::move(f));
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return fail("extension failed");
      bool loop = false;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        DGifExtensionToGCB(ext[0], ext + 1, &gcb);
        hasGcb = true;
      }
      if (code == APPLICATION_EXT_FUNC_CODE && ext && ext[0] == 11 &&
          std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0) {
        ++file.loopExtensions;
        loop = true;
      }
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return fail("extension data failed");
        if (loop && ext && ext[0] >= 3 && file.loopCount < 0) file.loopCount = ext[2] | (ext[3] << 8);
        loop = false;
      }
    }
  }
  DGifCloseFile(gif, &err);
  return file;
}

}  // namespace clipmint::test
