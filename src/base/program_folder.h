// The folder the running executable lies in: the program's own files are found relative to it
// (the codec libraries, see video/video_decoder.h; languages, help and Options.ini, see
// settings/app_paths.h).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace clipmint {

// The executable's folder, ending in "/", as Linux names it in /proc/self/exe (links resolved);
// should that be unreadable, the working folder stands in.
inline std::string ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string dir = ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace clipmint
