#include "video/ff_library.h"

#include <dlfcn.h>

#include <filesystem>

namespace clipmint::ff {
namespace {

struct TLibraryName {
  const char* name;
  int major;
};

// Load order follows the dependencies, so that each library finds the ones it needs already in
// the process (the dynamic linker matches them by soname) even when they came from the folder.
constexpr TLibraryName kLibraries[kAvLibraryCount] = {
    {"avutil", LIBAVUTIL_VERSION_MAJOR},     {"swscale", LIBSWSCALE_VERSION_MAJOR},
    {"avcodec", LIBAVCODEC_VERSION_MAJOR},   {"avformat", LIBAVFORMAT_VERSION_MAJOR},
    {"avfilter", LIBAVFILTER_VERSION_MAJOR},
};

void* OpenLibrary(const std::string& folder, const std::string& soname, bool useSystemPath) {
  if (!folder.empty()) {
    const std::filesystem::path path = std::filesystem::path(folder) / soname;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    }
  }
  if (!useSystemPath) return nullptr;
  return dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

std::string AvLibrarySoname(TAvLibrary library) {
  return std::string("lib") + kLibraries[library].name + ".so." +
         std::to_string(kLibraries[library].major);
}

bool TAvLibraries::Load(const std::string& folder, bool useSystemPath) {
  if (loaded_) return true;
  for (int i = 0; i < kAvLibraryCount; ++i) {
    void* handle = OpenLibrary(folder, AvLibrarySoname(static_cast<TAvLibrary>(i)), useSystemPath);
    if (!handle) {
      Release();
      return false;
    }
    handles_.push_back(handle);
  }
  bool complete = true;
#define CLIPMINT_AV_RESOLVE(lib, name)                                            \
  api_.name = reinterpret_cast<decltype(api_.name)>(dlsym(handles_[lib], #name)); \
  complete = complete && api_.name != nullptr;
  CLIPMINT_AV_FUNCTIONS(CLIPMINT_AV_RESOLVE)
#undef CLIPMINT_AV_RESOLVE
  if (!complete) {
    Release();
    return false;
  }
  loaded_ = true;
  // Nothing of FFmpeg's reaches the console: failures come back as return values.
  api_.av_log_set_level(AV_LOG_QUIET);
  return true;
}

void TAvLibraries::Release() {
  loaded_ = false;
  api_ = TAvApi{};
  while (!handles_.empty()) {
    dlclose(handles_.back());
    handles_.pop_back();
  }
}

}  // namespace clipmint::ff
