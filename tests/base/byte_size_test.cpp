#include "base/byte_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace clipmint {
namespace {

// SI units, rounding carried into the next unit, the language's decimal sign.
TEST(ByteSize, SiUnitsRoundedAndCarried) {
  struct Case {
    int64_t bytes;
    char point;
    const char* text;
  };
  const Case cases[] = {
      {0, '.', "0 B"},
      {999, '.', "999 B"},
      {1000, '.', "1 kB"},
      {125340, '.', "125 kB"},  // not the 122 "kB" of 1024-byte units
      {127500, '.', "128 kB"},
      {999499, '.', "999 kB"},
      {999500, '.', "1.0 MB"},
      {1572864, '.', "1.6 MB"},
      {28200000, ',', "28,2 MB"},
      {999950000, '.', "1.0 GB"},
      {std::numeric_limits<int64_t>::max(), '.', "9.2 EB"},
      {-5, '.', "0 B"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes, c.point), c.text) << c.bytes;
}

}  // namespace
}  // namespace clipmint
