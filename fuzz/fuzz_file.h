// A scratch file for the fuzz targets: the GIF routines under test work on files by name.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace clipmint::fuzz {

inline const std::string& ScratchFile() {
  // The path is made once, on the first call. mkstemp creates the file so the name is unique; its
  // descriptor is closed at once because the targets open the file by name.
  static const std::string path = [] {
    std::string pattern = "/tmp/clipmint-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    // At exit the handler calls ScratchFile again, which returns the already-built path rather
    // than making a new file.
    std::atexit([] { std::remove(ScratchFile().c_str()); });
    return pattern;
  }();
  return path;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  // Truncating means a shorter input leaves no bytes from an earlier run. A failed write aborts
  // the fuzz run.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace clipmint::fuzz
