// A file's size for people, in the units the desktop's file managers show: SI, 1 kB = 1,000
// bytes, 1 MB = 1,000,000. The window's estimate and result and clipmint-cli all say sizes
// through this one rule, so the same file has the same size everywhere.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "base/numeric.h"

namespace clipmint {

// "999 B", "125 kB", "2.5 MB", "1.2 GB": whole kilobytes, tenths above, each rounded half to even
// and carried into the next unit where it reaches 1,000 (999,500 bytes is "1.0 MB", never
// "1000 kB"). `decimalPoint` is the language's decimal sign. Negative sizes give "0 B".
inline std::string FormatByteSize(int64_t bytes, char decimalPoint = '.') {
  if (bytes < 1000) return std::to_string(bytes < 0 ? 0 : bytes) + " B";
  const int64_t kilobytes = DivideHalfEven(bytes, 1000);
  if (kilobytes < 1000) return std::to_string(kilobytes) + " kB";
  static constexpr const char* kUnits[] = {"MB", "GB", "TB", "PB", "EB"};
  int64_t unit = 1000000;
  size_t u = 0;
  int64_t tenths = DivideHalfEven(bytes, unit / 10);
  while (tenths >= 10000 && u + 1 < std::size(kUnits)) {
    unit *= 1000;
    ++u;
    tenths = DivideHalfEven(bytes, unit / 10);
  }
  return std::to_string(tenths / 10) + decimalPoint + std::to_string(tenths % 10) + " " + kUnits[u];
}

}  // namespace clipmint
