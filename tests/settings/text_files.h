// Small text-file helpers for the settings tests: files are written and compared as bytes.
#pragma once

#include <QString>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace clipmint::test {

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  WriteFileBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::string ReadText(const std::filesystem::path& p) {
  const auto bytes = ReadFileBytes(p);
  return std::string(bytes.begin(), bytes.end());
}

inline QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace clipmint::test
